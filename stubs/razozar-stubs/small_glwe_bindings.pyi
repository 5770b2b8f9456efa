"""The classes of razozar: ``SecretContext``, ``PublicContext`` and ``Ciphertext``.

Reach them as attributes (``razozar.small_glwe_bindings.SecretContext``); this is not a module
that can be imported by its dotted name.

Every error of the library raises ``ValueError`` carrying the library's text, unchanged; the texts
named below are the ones a caller can meet. An argument of the wrong type raises ``TypeError``
("argument 'c1': ..."); an integer argument outside its range raises ``OverflowError``.

Security: the scheme adds no noise. Anyone who knows one plaintext and its ciphertext can compute
the secret and decrypt everything encrypted under the same context, and a public context holds
such pairs by construction. See the README's security notes before handing anything out.

Pickling and copying: all three classes pickle through their binary form (``as_bytes``), at every
pickle protocol from 2, so they can be sent to ``multiprocessing`` and
``concurrent.futures.ProcessPoolExecutor`` workers. Loading a pickle rebuilds the object with
``from_bytes``; a damaged payload raises ``ValueError`` with the reader's text. As with any pickle,
load only data you trust: a pickle can run arbitrary code.
"""

import builtins
from collections.abc import Callable
from typing import Any, Self, SupportsFloat, SupportsIndex, TypeAlias, final

_Real: TypeAlias = SupportsFloat | SupportsIndex

@final
class SecretContext:
    """The owner's context: encrypts, decrypts, evaluates, and hands out public contexts.

    It holds the secret key. Its JSON and binary forms, and its pickle, carry the secret key in
    full: whoever reads them can decrypt everything encrypted under this context.
    """

    def __new__(cls, security_bits: SupportsIndex) -> Self:
        """A new context with fresh keys and a generator seeded from the operating system.

        :param security_bits: the security level in bits; only ``128`` exists.
        :raises ValueError: "Only 128 bits of security is currently supported" for any other level.
        :raises OverflowError: for a level outside 0 to 2**64 - 1.
        """

    @staticmethod
    def from_bytes(bytes: builtins.bytes) -> SecretContext:
        """Reads the binary form written by ``as_bytes`` (pass ``bytes(context.as_bytes())``).

        The context gets a freshly seeded generator; its precision is the stored one.

        :param bytes: a ``bytes`` object (not a ``bytearray`` or a list).
        :raises ValueError: "io error: unexpected end of file" for input cut short; "tag for enum
            is not valid, found N" for a damaged optional field; "coulde not create CRT engine"
            when the stored basis does not make an engine.
        :raises TypeError: when ``bytes`` is not a ``bytes`` object.
        """

    @staticmethod
    def from_json(json: str) -> SecretContext:
        """Reads the JSON form written by ``as_json``.

        The context gets a freshly seeded generator; its precision is the stored one.

        :raises ValueError: the JSON reader's text, ending in " at line L column C".
        :raises TypeError: when ``json`` is not a ``str``.
        """

    def encrypt(self, plaintext: _Real) -> Ciphertext:
        """Encrypts an integer exactly, or a float in fixed point at this context's precision.

        :param plaintext: anything with an integer value (``int``, ``bool``, an ``__index__``
            object) is encrypted as an integer; otherwise anything convertible to ``float``.
        :returns: an exact ciphertext for an integer, one at level ``get_precision()`` for a float.
        :raises ValueError: "encoding error: OutOfRange" for an integer beyond about +-2**2047;
            "Unsupported plaintext type" for anything that is neither an integer nor a float.
        """

    def decrypt_float(self, ciphertext: Ciphertext) -> float:
        """Decrypts to a float, placing the decimal point by the ciphertext's level.

        :raises ValueError: "missing crt engine" for a context read back without its basis.
        """

    def decrypt_int(self, ciphertext: Ciphertext) -> int:
        """Decrypts to an integer; a float ciphertext gives its scaled integer (1.5 at level 2
        gives 150).

        :raises ValueError: "missing crt engine" for a context read back without its basis.
        """

    def partial_decrypt(self, ciphertext: Ciphertext) -> Ciphertext:
        """A placeholder: returns a copy of the ciphertext and logs a warning."""

    def add(self, c1: Ciphertext, c2: Ciphertext) -> Ciphertext:
        """The encrypted sum; the levels are aligned first.

        :raises ValueError: "evaluation error: ..." for operands the evaluator refuses.
        """

    def sub(self, c1: Ciphertext, c2: Ciphertext) -> Ciphertext:
        """The encrypted difference c1 - c2; the levels are aligned first.

        :raises ValueError: "evaluation error: ..." for operands the evaluator refuses.
        """

    def mul(self, c1: Ciphertext, c2: Ciphertext) -> Ciphertext:
        """The encrypted product; its level is the sum of the operands' levels.

        :raises ValueError: "evaluation error: LevelOverflow" when that sum does not fit in 64
            bits; "evaluation error: ..." for other operands the evaluator refuses.
        """

    def div_by_scalar(self, c1: Ciphertext, scalar: _Real) -> Ciphertext:
        """The encrypted quotient c1 / scalar, by a plain number (never exact).

        :raises ValueError: "evaluation error: DivisionByZero" for a zero scalar;
            "evaluation error: TUConversion" when the reciprocal does not fit in 64 bits (a
            precision of 10 or more, or a very small scalar).
        """

    def as_bytes(self) -> list[int]:
        """The binary form, as a list of ints 0 to 255. It contains the secret key."""

    def as_json(self) -> str:
        """The compact JSON form. It contains the secret key."""

    def set_precision(self, precision: SupportsIndex) -> None:
        """Sets the fraction digits of later float encryptions; stored unchecked.

        :raises OverflowError: outside 0 to 2**64 - 1.
        :raises RuntimeError: "Already borrowed" when called from a log handler while another
            call on this context is in progress.
        """

    def get_precision(self) -> int:
        """The fraction digits of float encryptions (2 for a new context)."""

    def as_public(self) -> PublicContext:
        """A new public context for delegating arithmetic; this context is unchanged.

        The public context has no secret key, but it is no protection: it carries encryptions of
        1.0 and of -1, values anyone knows, from which its holder can compute the secret and
        decrypt every ciphertext of this context. Hand it only to a party you trust with the data.
        It starts at precision 2 with a new generator.

        :raises ValueError: "missing crt basis" (or another context-creation text) for a context
            read back without its basis.
        """

    def __reduce__(self) -> tuple[Callable[[builtins.bytes], SecretContext], tuple[builtins.bytes]]:
        """Pickles through the binary form: the pickle carries the secret key exactly as
        ``as_bytes`` does, so treat it as the key itself. Loading it gives a context with the same
        keys and precision and a freshly seeded generator."""

    def __copy__(self) -> SecretContext:
        """An independent copy (the same as a deep copy) with a freshly seeded generator."""

    def __deepcopy__(self, memo: Any) -> SecretContext:
        """An independent copy with a freshly seeded generator."""

@final
class PublicContext:
    """A context without the secret key: evaluates, but cannot encrypt or decrypt.

    Made by ``SecretContext.as_public`` or read back with ``from_json``/``from_bytes``; it has no
    constructor. Anyone holding it can recover the secret (see ``SecretContext.as_public``).
    """

    def add(self, c1: Ciphertext, c2: Ciphertext) -> Ciphertext:
        """The encrypted sum, as ``SecretContext.add``."""

    def sub(self, c1: Ciphertext, c2: Ciphertext) -> Ciphertext:
        """The encrypted difference c1 - c2, as ``SecretContext.sub``."""

    def mul(self, c1: Ciphertext, c2: Ciphertext) -> Ciphertext:
        """The encrypted product, as ``SecretContext.mul``."""

    def div_by_scalar(self, c1: Ciphertext, scalar: _Real) -> Ciphertext:
        """The encrypted quotient, as ``SecretContext.div_by_scalar``."""

    @staticmethod
    def from_bytes(bytes: builtins.bytes) -> PublicContext:
        """Reads the binary form written by ``as_bytes``.

        :raises ValueError: "io error: unexpected end of file" for input cut short; "tag for enum
            is not valid, found N" for a damaged optional field; "problem generating CRT engine"
            for a document that carries a basis.
        :raises TypeError: when ``bytes`` is not a ``bytes`` object.
        """

    @staticmethod
    def from_json(json: str) -> PublicContext:
        """Reads the JSON form written by ``as_json``.

        :raises ValueError: the JSON reader's text, ending in " at line L column C";
            "problem generating CRT engine" for a document whose "crt_basis" is not null.
        :raises TypeError: when ``json`` is not a ``str``.
        """

    def as_bytes(self) -> bytes:
        """The binary form, as ``bytes`` (which ``from_bytes`` takes directly)."""

    def as_json(self) -> str:
        """The compact JSON form."""

    def set_precision(self, precision: SupportsIndex) -> None:
        """Sets the precision, as ``SecretContext.set_precision``."""

    def get_precision(self) -> int:
        """The precision (2 for a new public context)."""

    def __reduce__(self) -> tuple[Callable[[builtins.bytes], PublicContext], tuple[builtins.bytes]]:
        """Pickles through the binary form. The pickle reveals what the public context does: it
        cannot decrypt, but its holder can recover the secret (see ``SecretContext.as_public``)."""

    def __copy__(self) -> PublicContext:
        """An independent copy (the same as a deep copy)."""

    def __deepcopy__(self, memo: Any) -> PublicContext:
        """An independent copy."""

@final
class Ciphertext:
    """One encrypted number, independent of the context that made it; it never changes.

    Made by the contexts' operations or read back with ``from_json``/``from_bytes``; it has no
    constructor.
    """

    @staticmethod
    def from_bytes(bytes: builtins.bytes) -> Ciphertext:
        """Reads the binary form (pass ``bytes(ciphertext.as_bytes())``); bytes after it are ignored.

        :raises ValueError: "io error: unexpected end of file" for input cut short; "tag for enum
            is not valid, found N" for a damaged level tag.
        :raises TypeError: when ``bytes`` is not a ``bytes`` object.
        """

    @staticmethod
    def from_json(json: str) -> Ciphertext:
        """Reads the JSON form written by ``as_json``.

        :raises ValueError: the JSON reader's text, ending in " at line L column C".
        :raises TypeError: when ``json`` is not a ``str``.
        """

    def is_exact(self) -> bool:
        """True for an integer ciphertext (no level): encryptions of integers and their sums,
        differences and products; False for floats and every quotient."""

    def as_bytes(self) -> list[int]:
        """The binary form, as a list of ints 0 to 255."""

    def as_json(self) -> str:
        """The compact JSON form."""

    def __reduce__(self) -> tuple[Callable[[builtins.bytes], Ciphertext], tuple[builtins.bytes]]:
        """Pickles through the binary form."""

    def __copy__(self) -> Ciphertext:
        """The ciphertext itself: it never changes."""

    def __deepcopy__(self, memo: Any) -> Ciphertext:
        """The ciphertext itself: it never changes."""
