"""Writing files so that readers see either the previous content or the complete new one."""

from __future__ import annotations

import os
import tempfile
from pathlib import Path


def temporary_sibling(path: Path) -> Path:
    """A new, empty, hidden file in the directory of `path`, for content renamed to `path` later.

    It sits in the same directory so that the rename stays on one file system and is atomic.
    """
    descriptor, name = tempfile.mkstemp(prefix=f".{path.name}.", suffix=".partial", dir=path.parent)
    os.close(descriptor)
    return Path(name)


def publish(temporary: Path, path: Path, mode: int = 0o644) -> None:
    """Flushes `temporary` to disk and renames it to `path`."""
    os.chmod(temporary, mode)
    with open(temporary, "rb+") as file:
        os.fsync(file.fileno())
    os.replace(temporary, path)


def write_atomically(path: Path, data: bytes, mode: int = 0o644) -> None:
    """Writes `data` to `path` through a temporary file; a failure leaves `path` as it was."""
    temporary = temporary_sibling(path)
    try:
        temporary.write_bytes(data)
        publish(temporary, path, mode)
    except BaseException:
        temporary.unlink(missing_ok=True)
        raise
