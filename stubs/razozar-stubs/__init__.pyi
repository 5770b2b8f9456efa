"""Compute on encrypted numbers: encrypt integers and floats under a secret context, let another
party add, subtract, multiply and divide the ciphertexts without the key, and decrypt the results.

Everything lives in the attribute ``razozar.small_glwe_bindings``; reach the classes through it
(``razozar.small_glwe_bindings.SecretContext``). It is an attribute of this module, not a module
of its own: ``import razozar.small_glwe_bindings`` fails at run time, although type checkers accept
it.

Every error of the library raises ``ValueError`` with its text; an argument of the wrong type
raises ``TypeError`` naming the argument. An internal fault (a broken invariant, never a wrong
argument) raises an exception of the class ``PanicException``, which derives from
``BaseException`` so that ``except Exception`` does not hide it; the class is not an attribute of
the module.
"""

from . import small_glwe_bindings as small_glwe_bindings
