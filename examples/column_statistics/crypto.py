"""The library's classes under short names, and the owner's secret context on disk."""

from __future__ import annotations

from pathlib import Path

import razozar

from .files import write_atomically

SecretContext = razozar.small_glwe_bindings.SecretContext
PublicContext = razozar.small_glwe_bindings.PublicContext
Ciphertext = razozar.small_glwe_bindings.Ciphertext

# The only security level the library offers.
SECURITY_BITS = 128


def ciphertext_bytes(ciphertext: Ciphertext) -> bytes:
    """The library's binary form of a ciphertext, as stored in an encrypted column."""
    return bytes(ciphertext.as_bytes())


def load_or_create_secret_context(path: Path) -> SecretContext:
    """Reads the owner's secret context, or makes a new one and stores it readable by the owner only.

    Reusing one secret context across tables lets the owner decrypt all their results with it.
    """
    if path.exists():
        return SecretContext.from_bytes(path.read_bytes())
    context = SecretContext(SECURITY_BITS)
    write_atomically(path, bytes(context.as_bytes()), mode=0o600)
    return context


def read_secret_context(path: Path) -> SecretContext:
    return SecretContext.from_bytes(path.read_bytes())
