"""The encrypted table: a Parquet file whose encrypted columns hold ciphertexts (`bytes(ct)`) and
whose group-key columns stay in clear. Its schema metadata says which is which, records the key
identifier, and carries the public context the computing party needs."""

from __future__ import annotations

import json
from dataclasses import dataclass
from pathlib import Path
from typing import Any

import pyarrow as pa
import pyarrow.parquet as pq

from .errors import UserError
from .table import ENCRYPTED_TABLE_KEY, EncryptedColumn

PUBLIC_CONTEXT_KEY = b"razozar_stats.public_context"
FORMAT = "razozar-stats encrypted table 1"


@dataclass(frozen=True)
class TableLayout:
    """Which columns hold ciphertexts and which are clear group keys, and under which key."""

    columns: tuple[EncryptedColumn, ...]
    group_keys: tuple[str, ...]
    key_id: str

    def as_dict(self) -> dict[str, Any]:
        return {
            "format": FORMAT,
            "key_id": self.key_id,
            "columns": [column.as_dict() for column in self.columns],
            "group_keys": list(self.group_keys),
        }

    @staticmethod
    def from_dict(document: dict[str, Any]) -> TableLayout:
        return TableLayout(
            tuple(EncryptedColumn.from_dict(c) for c in document["columns"]),
            tuple(str(key) for key in document["group_keys"]),
            str(document["key_id"]),
        )

    def metadata(self, public_context: bytes) -> dict[bytes | str, bytes | str]:
        return {ENCRYPTED_TABLE_KEY: json.dumps(self.as_dict()).encode(), PUBLIC_CONTEXT_KEY: public_context}


@dataclass(frozen=True)
class EncryptedTable:
    path: Path
    layout: TableLayout
    public_context: bytes
    row_counts: list[int]


def open_encrypted_table(path: Path) -> EncryptedTable:
    """Reads the layout, public context and row groups of an encrypted table, or says what `path` is not."""
    try:
        metadata = pq.read_metadata(path)
    except FileNotFoundError:
        raise UserError(f"{path}: no such encrypted table") from None
    except IsADirectoryError:
        raise UserError(f"{path} is a directory, not an encrypted table") from None
    except (pa.ArrowException, OSError):
        raise UserError(f"{path} is not an encrypted table (not a Parquet file)") from None
    stored = metadata.schema.to_arrow_schema().metadata or {}
    if ENCRYPTED_TABLE_KEY not in stored:
        raise UserError(f"{path} is not an encrypted table (a clear Parquet table?); encrypt it first")
    try:
        layout = TableLayout.from_dict(json.loads(stored[ENCRYPTED_TABLE_KEY]))
        public_context = stored[PUBLIC_CONTEXT_KEY]
    except (ValueError, KeyError, TypeError):
        raise UserError(f"{path}: the encrypted table's description is damaged") from None
    row_counts = [metadata.row_group(i).num_rows for i in range(metadata.num_row_groups)]
    return EncryptedTable(path, layout, public_context, row_counts)
