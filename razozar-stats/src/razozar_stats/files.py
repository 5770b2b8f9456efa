"""Output files appear whole or not at all: written beside their place, renamed on success."""

from __future__ import annotations

import os
import tempfile
from collections.abc import Iterator
from contextlib import contextmanager
from pathlib import Path

from .errors import UserError


def _temporary_beside(path: Path, mode: int) -> Path:
    if not path.parent.is_dir():
        raise UserError(f"{path}: the directory {path.parent} does not exist")
    try:
        descriptor, name = tempfile.mkstemp(prefix=f".{path.name}.", suffix=".partial", dir=path.parent)
    except OSError as error:
        raise UserError(f"{path}: cannot write there ({error.strerror})") from error
    os.fchmod(descriptor, mode)
    os.close(descriptor)
    return Path(name)


@contextmanager
def output_file(path: Path, mode: int = 0o644, replace: bool = True) -> Iterator[Path]:
    """Yields a temporary path to write; on success it becomes `path`, on any failure it is removed.

    With replace=False an existing `path` is an error, also when it appears while writing.
    """
    if not replace and path.exists():
        raise UserError(f"{path} already exists; it is not overwritten")
    temporary = _temporary_beside(path, mode)
    try:
        yield temporary
        with open(temporary, "rb+") as file:
            os.fsync(file.fileno())
        if replace:
            os.replace(temporary, path)
        else:
            try:
                os.link(temporary, path)  # fails if the name was taken meanwhile
            except FileExistsError:
                raise UserError(f"{path} already exists; it is not overwritten") from None
    finally:
        temporary.unlink(missing_ok=True)


def read_bytes(path: Path, what: str) -> bytes:
    """The content of `path`; a missing or unreadable file is a UserError saying which `what` it is."""
    try:
        return path.read_bytes()
    except FileNotFoundError:
        raise UserError(f"{path}: no such {what}") from None
    except IsADirectoryError:
        raise UserError(f"{path} is a directory, not a {what}") from None
    except OSError as error:
        raise UserError(f"{path}: cannot read the {what} ({error.strerror})") from error
