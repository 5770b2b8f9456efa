"""The one kind of error a user can act on: its message is printed as `error: MESSAGE`."""

from __future__ import annotations

from pathlib import Path


class UserError(Exception):
    """A mistake in the input or the command; the message names the file and where in it."""


def where(path: Path | str, column: str | None = None, row: int | None = None) -> str:
    """`FILE`, `FILE: column 'x'` or `FILE: column 'x', row N` (N counts data rows from 1)."""
    text = str(path)
    if column is not None:
        text += f": column {column!r}"
        if row is not None:
            text += f", row {row}"
    return text
