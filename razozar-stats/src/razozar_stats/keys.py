"""The owner's secret context on disk, and the key identifier every written file records.

The identifier is the SHA-256 of the secret context's binary form: it tells keys apart and
reveals nothing of them. Messages show its first SHORT_ID_DIGITS hex digits.
"""

from __future__ import annotations

import hashlib
from dataclasses import dataclass
from pathlib import Path

import razozar

from .errors import UserError
from .files import output_file, read_bytes

SecretContext = razozar.small_glwe_bindings.SecretContext
PublicContext = razozar.small_glwe_bindings.PublicContext
Ciphertext = razozar.small_glwe_bindings.Ciphertext

# The only security level the library offers.
SECURITY_BITS = 128

SHORT_ID_DIGITS = 16


def short_id(key_id: str) -> str:
    return key_id[:SHORT_ID_DIGITS]


def key_id_of(raw: bytes) -> str:
    return hashlib.sha256(raw).hexdigest()


@dataclass(frozen=True)
class OwnerKey:
    path: Path
    context: SecretContext
    key_id: str


def generate_key(path: Path) -> str:
    """Writes a new secret context to `path`, readable by its owner only; returns its identifier."""
    raw = bytes(SecretContext(SECURITY_BITS))
    with output_file(path, mode=0o600, replace=False) as temporary:
        temporary.write_bytes(raw)
    return key_id_of(raw)


def read_key(path: Path) -> OwnerKey:
    """Reads a secret context written by `generate_key`; anything else is a UserError naming `path`."""
    raw = read_bytes(path, "key file")
    try:
        context = SecretContext.from_bytes(raw)
    except ValueError:
        context = None
    # The reader ignores bytes after the context, so a key is only what writes back identically.
    if context is None or bytes(context) != raw:
        raise UserError(f"{path} is not a secret context (a key file made by `razozar-stats keygen`)")
    return OwnerKey(path, context, key_id_of(raw))
