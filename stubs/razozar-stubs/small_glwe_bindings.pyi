"""The classes of razozar: ``SecretContext``, ``PublicContext`` and ``Ciphertext``.

Reach them as attributes (``razozar.small_glwe_bindings.SecretContext``) or import them
(``from razozar.small_glwe_bindings import SecretContext``): importing ``razozar`` enters this
module in ``sys.modules`` under its dotted name.

Every error of the library raises ``ValueError`` carrying the library's text, unchanged; the texts
named below are the ones a caller can meet. An argument of the wrong type raises ``TypeError``
("argument 'c1': ..."); an integer argument outside its range raises ``OverflowError``.

Security: the scheme adds no noise. Anyone who knows one plaintext and its ciphertext can compute
the secret and decrypt everything encrypted under the same context, and a public context holds
such pairs by construction. See the README's security notes before handing anything out.

Pickling and copying: all three classes pickle through their binary form (``bytes(x)``, the
same bytes as ``as_bytes``), at every pickle protocol from 2, so they can be sent to
``multiprocessing`` and ``concurrent.futures.ProcessPoolExecutor`` workers. The classes and their
methods pickle by name, so ``pool.submit(SecretContext.decrypt_int, context, ciphertext)`` works
too. Loading a pickle rebuilds the object with its class's ``from_bytes``; a damaged payload
raises ``ValueError`` with the reader's text. As with any pickle, load only data you trust: a
pickle can run arbitrary code.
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
        """A new context with fresh keys, precision 2 and a generator seeded from the system.

        :param security_bits: the security level in bits; only ``128`` exists.
        :returns: the new context.
        :raises ValueError: "Only 128 bits of security is currently supported" for any other level.
        :raises OverflowError: for a level outside 0 to 2**64 - 1.
        :raises TypeError: for a level that is not an integer.
        """

    @staticmethod
    def from_bytes(bytes: builtins.bytes) -> SecretContext:
        """Reads the binary form that ``as_bytes`` writes.

        :param bytes: the binary form as a ``bytes`` object (``bytes(context.as_bytes())``; a
            list or a ``bytearray`` is refused). Bytes after the document are ignored.
        :returns: the context, with the stored keys and precision and a freshly seeded generator.
        :raises ValueError: "io error: unexpected end of file" for input cut short; "tag for enum
            is not valid, found a byte above 1" for a damaged optional field; "coulde not create
            CRT engine" when the stored basis does not make an engine. No text quotes any byte of
            the document, so none of the key reaches a log.
        :raises TypeError: when ``bytes`` is not a ``bytes`` object.
        """

    @staticmethod
    def from_json(json: str) -> SecretContext:
        """Reads the JSON form that ``as_json`` writes.

        :param json: the JSON text.
        :returns: the context, with the stored keys and precision and a freshly seeded generator.
        :raises ValueError: the JSON reader's text, ending in " at line L column C". It quotes
            nothing of the document: a wrong value is named by its kind only (``invalid type:
            string, expected a sequence``), so no digit of the key reaches a log.
        :raises TypeError: when ``json`` is not a ``str``.
        """

    def encrypt(self, plaintext: _Real) -> Ciphertext:
        """Encrypts an integer exactly, or a float in fixed point at this context's precision.

        :param plaintext: anything with an integer value (``int``, ``bool``, an ``__index__``
            object) is encrypted as an integer; otherwise anything convertible to ``float`` is
            encrypted as round(plaintext * 10**precision).
        :returns: an exact ciphertext for an integer, one at level ``get_precision()`` for a float.
        :raises ValueError: "encoding error: OutOfRange" for an integer beyond about +-2**2047;
            "Unsupported plaintext type" for anything that is neither an integer nor a float;
            "missing crt engine" for a context read back without its basis.
        """

    def decrypt_float(self, ciphertext: Ciphertext) -> float:
        """Decrypts to a float.

        :param ciphertext: a ciphertext of this context.
        :returns: the number, its decimal point placed by the ciphertext's level.
        :raises ValueError: "missing crt engine" for a context read back without its basis;
            "decryption error: ..." for a ciphertext the scheme refuses (a damaged degree).
        :raises TypeError: when ``ciphertext`` is not a ``Ciphertext``.
        """

    def decrypt_int(self, ciphertext: Ciphertext) -> int:
        """Decrypts to an integer.

        :param ciphertext: a ciphertext of this context.
        :returns: the integer; a float ciphertext gives its scaled integer (1.5 at level 2 gives
            150).
        :raises ValueError: "missing crt engine" for a context read back without its basis;
            "decryption error: ..." for a ciphertext the scheme refuses (a damaged degree).
        :raises TypeError: when ``ciphertext`` is not a ``Ciphertext``.
        """

    def partial_decrypt(self, ciphertext: Ciphertext) -> Ciphertext:
        """A placeholder: logs a warning on the logger "talix.api.ziruv".

        :param ciphertext: any ciphertext.
        :returns: a copy of ``ciphertext``.
        :raises TypeError: when ``ciphertext`` is not a ``Ciphertext``.
        """

    def add(self, c1: Ciphertext, c2: Ciphertext) -> Ciphertext:
        """The encrypted sum c1 + c2.

        :param c1: a ciphertext of this context.
        :param c2: a ciphertext of this context.
        :returns: the sum, at the larger of the two levels (the other operand is scaled up).
        :raises ValueError: "evaluation error: ..." for operands the evaluator refuses (a damaged
            degree, a level that does not fit in 64 bits).
        :raises TypeError: when an operand is not a ``Ciphertext``.
        """

    def sub(self, c1: Ciphertext, c2: Ciphertext) -> Ciphertext:
        """The encrypted difference c1 - c2.

        :param c1: a ciphertext of this context.
        :param c2: a ciphertext of this context.
        :returns: the difference, at the larger of the two levels.
        :raises ValueError: "evaluation error: ..." for operands the evaluator refuses.
        :raises TypeError: when an operand is not a ``Ciphertext``.
        """

    def mul(self, c1: Ciphertext, c2: Ciphertext) -> Ciphertext:
        """The encrypted product c1 * c2.

        :param c1: a ciphertext of this context.
        :param c2: a ciphertext of this context.
        :returns: the product, at the sum of the two levels (exact when both are exact).
        :raises ValueError: "evaluation error: LevelOverflow" when that sum does not fit in 64
            bits; "evaluation error: ..." for other operands the evaluator refuses.
        :raises TypeError: when an operand is not a ``Ciphertext``.
        """

    def div_by_scalar(self, c1: Ciphertext, scalar: _Real) -> Ciphertext:
        """The encrypted quotient c1 / scalar.

        :param c1: a ciphertext of this context.
        :param scalar: a plain number, converted to ``float``.
        :returns: the quotient, never exact, at c1's level plus 2 * max(precision, 3) plus the
            level of the context's encryption of 1.0 (2): 1.0 / 3.0 at precision 2 is at level 10.
        :raises ValueError: "evaluation error: DivisionByZero" for a zero scalar;
            "evaluation error: TUConversion" when the reciprocal does not fit in 64 bits (a
            precision of 10 or more, or a very small scalar).
        :raises TypeError: when ``c1`` is not a ``Ciphertext`` or ``scalar`` not a number.
        """

    def as_bytes(self) -> list[int]:
        """The binary form (see docs/formats.md). It contains the secret key.

        :returns: a list of ints 0 to 255; ``bytes()`` of it is what ``from_bytes`` takes.
            ``bytes(context)`` gives the same bytes directly.
        """

    def as_json(self) -> str:
        """The compact JSON form (see docs/formats.md). It contains the secret key.

        :returns: the JSON text.
        """

    def set_precision(self, precision: SupportsIndex) -> None:
        """Sets the fraction digits of later float encryptions; any value is stored unchecked.

        :param precision: an integer from 0 to 2**64 - 1.
        :raises OverflowError: outside that range.
        :raises RuntimeError: "Already borrowed" when called from a log handler while another
            call on this context is in progress.
        """

    def get_precision(self) -> int:
        """:returns: the fraction digits of float encryptions (2 for a new context)."""

    def as_public(self) -> PublicContext:
        """A new public context for delegating arithmetic; this context is unchanged.

        What it reveals: it has no secret key, but it is no protection. It carries encryptions of
        1.0 and of -1, values anyone knows, from which its holder can compute the secret and
        decrypt every ciphertext of this context. Hand it only to a party you trust with the data.

        :returns: a public context at precision 2 with a new generator, whatever this context's
            precision is.
        :raises ValueError: "missing crt basis" (or another context-creation text) for a context
            read back without its basis.
        """

    def __bytes__(self) -> builtins.bytes:
        """``bytes(context)``: the binary form, equal to ``bytes(context.as_bytes())``.

        What it reveals: it contains the secret key, exactly as ``as_bytes`` does.

        :returns: a ``bytes`` object, which ``from_bytes`` takes directly.
        """

    def __reduce__(self) -> tuple[Callable[[builtins.bytes], SecretContext], tuple[builtins.bytes]]:
        """Pickles through the binary form.

        What it reveals: the pickle carries the secret key exactly as ``as_bytes`` does, so treat
        it as the key itself. Loading it gives a context with the same keys and precision and a
        freshly seeded generator.

        :returns: the class's ``from_bytes`` and the binary form, ``bytes(self)``.
        """

    def __copy__(self) -> SecretContext:
        """:returns: an independent copy (a deep one) with a freshly seeded generator."""

    def __deepcopy__(self, memo: Any) -> SecretContext:
        """:returns: an independent copy with a freshly seeded generator; ``memo`` is unused."""

@final
class PublicContext:
    """A context without the secret key: evaluates, but cannot encrypt or decrypt.

    Made by ``SecretContext.as_public`` or read back with ``from_json``/``from_bytes``; it has no
    constructor. Anyone holding it can recover the secret (see ``SecretContext.as_public``).
    """

    def add(self, c1: Ciphertext, c2: Ciphertext) -> Ciphertext:
        """The encrypted sum c1 + c2.

        :param c1: a ciphertext of the secret context that made this one.
        :param c2: a ciphertext of the same context.
        :returns: the sum, at the larger of the two levels.
        :raises ValueError: "evaluation error: ..." for operands the evaluator refuses.
        :raises TypeError: when an operand is not a ``Ciphertext``.
        """

    def sub(self, c1: Ciphertext, c2: Ciphertext) -> Ciphertext:
        """The encrypted difference c1 - c2.

        :param c1: a ciphertext of the secret context that made this one.
        :param c2: a ciphertext of the same context.
        :returns: the difference, at the larger of the two levels.
        :raises ValueError: "evaluation error: ..." for operands the evaluator refuses.
        :raises TypeError: when an operand is not a ``Ciphertext``.
        """

    def mul(self, c1: Ciphertext, c2: Ciphertext) -> Ciphertext:
        """The encrypted product c1 * c2.

        :param c1: a ciphertext of the secret context that made this one.
        :param c2: a ciphertext of the same context.
        :returns: the product, at the sum of the two levels.
        :raises ValueError: "evaluation error: LevelOverflow" when that sum does not fit in 64
            bits; "evaluation error: ..." for other operands the evaluator refuses.
        :raises TypeError: when an operand is not a ``Ciphertext``.
        """

    def div_by_scalar(self, c1: Ciphertext, scalar: _Real) -> Ciphertext:
        """The encrypted quotient c1 / scalar.

        :param c1: a ciphertext of the secret context that made this one.
        :param scalar: a plain number, converted to ``float``.
        :returns: the quotient, never exact.
        :raises ValueError: "evaluation error: DivisionByZero" for a zero scalar;
            "evaluation error: TUConversion" when the reciprocal does not fit in 64 bits.
        :raises TypeError: when ``c1`` is not a ``Ciphertext`` or ``scalar`` not a number.
        """

    @staticmethod
    def from_bytes(bytes: builtins.bytes) -> PublicContext:
        """Reads the binary form that ``as_bytes`` writes.

        :param bytes: the binary form as a ``bytes`` object. Bytes after the document are ignored.
        :returns: the context, with the stored keys and precision and a freshly seeded generator.
        :raises ValueError: "io error: unexpected end of file" for input cut short; "tag for enum
            is not valid, found N" for a damaged optional field; "problem generating CRT engine"
            for a document that carries a basis.
        :raises TypeError: when ``bytes`` is not a ``bytes`` object.
        """

    @staticmethod
    def from_json(json: str) -> PublicContext:
        """Reads the JSON form that ``as_json`` writes.

        :param json: the JSON text.
        :returns: the context, with the stored keys and precision and a freshly seeded generator.
        :raises ValueError: the JSON reader's text, ending in " at line L column C";
            "problem generating CRT engine" for a document whose "crt_basis" is not null.
        :raises TypeError: when ``json`` is not a ``str``.
        """

    def as_bytes(self) -> bytes:
        """The binary form (see docs/formats.md).

        :returns: a ``bytes`` object, which ``from_bytes`` takes directly.
        """

    def as_json(self) -> str:
        """The compact JSON form (see docs/formats.md).

        :returns: the JSON text.
        """

    def set_precision(self, precision: SupportsIndex) -> None:
        """Sets the precision carried by this context; any value is stored unchecked.

        :param precision: an integer from 0 to 2**64 - 1.
        :raises OverflowError: outside that range.
        :raises RuntimeError: "Already borrowed" when called from a log handler while another
            call on this context is in progress.
        """

    def get_precision(self) -> int:
        """:returns: the precision (2 for a new public context)."""

    def __bytes__(self) -> builtins.bytes:
        """``bytes(context)``: the binary form, equal to ``as_bytes()``.

        :returns: a ``bytes`` object, which ``from_bytes`` takes directly.
        """

    def __reduce__(self) -> tuple[Callable[[builtins.bytes], PublicContext], tuple[builtins.bytes]]:
        """Pickles through the binary form.

        What it reveals: what the public context itself does. It cannot decrypt, but its holder
        can recover the secret (see ``SecretContext.as_public``).

        :returns: the class's ``from_bytes`` and the binary form, ``bytes(self)``.
        """

    def __copy__(self) -> PublicContext:
        """:returns: an independent copy (a deep one) with a freshly seeded generator."""

    def __deepcopy__(self, memo: Any) -> PublicContext:
        """:returns: an independent copy with a freshly seeded generator; ``memo`` is unused."""

@final
class Ciphertext:
    """One encrypted number, independent of the context that made it; it never changes.

    Made by the contexts' operations or read back with ``from_json``/``from_bytes``; it has no
    constructor.
    """

    @staticmethod
    def from_bytes(bytes: builtins.bytes) -> Ciphertext:
        """Reads the binary form that ``as_bytes`` writes.

        :param bytes: the binary form as a ``bytes`` object (``bytes(ciphertext.as_bytes())``; a
            list or a ``bytearray`` is refused). Bytes after the document are ignored.
        :returns: the ciphertext.
        :raises ValueError: "io error: unexpected end of file" for input cut short; "tag for enum
            is not valid, found N" for a damaged level tag.
        :raises TypeError: when ``bytes`` is not a ``bytes`` object.
        """

    @staticmethod
    def from_json(json: str) -> Ciphertext:
        """Reads the JSON form that ``as_json`` writes.

        :param json: the JSON text.
        :returns: the ciphertext.
        :raises ValueError: the JSON reader's text, ending in " at line L column C".
        :raises TypeError: when ``json`` is not a ``str``.
        """

    def is_exact(self) -> bool:
        """:returns: True for an integer ciphertext (no level): encryptions of integers and their
        sums, differences and products; False for floats and every quotient."""

    def as_bytes(self) -> list[int]:
        """The binary form (see docs/formats.md).

        :returns: a list of ints 0 to 255; ``bytes()`` of it is what ``from_bytes`` takes.
            ``bytes(ciphertext)`` gives the same bytes directly, at a fraction of the cost.
        """

    def as_json(self) -> str:
        """The compact JSON form (see docs/formats.md).

        :returns: the JSON text.
        """

    def __bytes__(self) -> builtins.bytes:
        """``bytes(ciphertext)``: the binary form, equal to ``bytes(ciphertext.as_bytes())``,
        written straight into a ``bytes`` object (no list in between).

        :returns: a ``bytes`` object, which ``from_bytes`` takes directly.
        """

    def __reduce__(self) -> tuple[Callable[[builtins.bytes], Ciphertext], tuple[builtins.bytes]]:
        """Pickles through the binary form.

        :returns: the class's ``from_bytes`` and the binary form, ``bytes(self)``.
        """

    def __copy__(self) -> Ciphertext:
        """:returns: the ciphertext itself: it never changes."""

    def __deepcopy__(self, memo: Any) -> Ciphertext:
        """:returns: the ciphertext itself: it never changes."""
