"""Compute on encrypted numbers: encrypt integers and floats under a secret context, let another
party add, subtract, multiply and divide the ciphertexts without the key, and decrypt the results.

Everything lives in the submodule ``razozar.small_glwe_bindings``: reach the classes through the
attribute (``razozar.small_glwe_bindings.SecretContext``) or import them from it
(``from razozar.small_glwe_bindings import SecretContext``). The import of ``razozar`` enters the
submodule in ``sys.modules`` under that dotted name, so the classes and their methods pickle by
name; ``razozar`` itself is not a package.

Every error of the library raises ``ValueError`` with its text; an argument of the wrong type
raises ``TypeError`` naming the argument. An internal fault (a broken invariant, never a wrong
argument) raises an exception of the class ``PanicException``, which derives from
``BaseException`` so that ``except Exception`` does not hide it; the class is not an attribute of
the module.
"""

from . import small_glwe_bindings as small_glwe_bindings

__version__: str
"""The distribution's version, the one ``importlib.metadata.version("razozar")`` gives."""
