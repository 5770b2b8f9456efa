"""The clear side of a table: reading it, the kinds of its numeric columns, their fixed-point values.

Integers are encrypted exactly, whatever their size. Floats are encrypted as fixed-point numbers
with a chosen number of fraction digits (the column's precision): a float x is held as the integer
round(x * 10^precision). Every statistic of this application is computed on those integers, so the
encrypted and the clear computations agree exactly, not just approximately.
"""

from __future__ import annotations

import json
from dataclasses import dataclass
from decimal import ROUND_HALF_UP, Decimal
from pathlib import Path
from typing import Any, Literal, Sequence

import pyarrow as pa
import pyarrow.csv as pa_csv
import pyarrow.parquet as pq

ColumnKind = Literal["integer", "float"]

# A group key as it appears in the results file: a JSON scalar.
GroupKey = str | int | float | bool | None

# The key of the Parquet schema metadata that describes the encrypted columns.
LAYOUT_METADATA_KEY = b"razozar.encrypted_columns"


@dataclass(frozen=True)
class EncryptedColumn:
    """A numeric column of the source table and how its values are encrypted."""

    name: str
    kind: ColumnKind
    precision: int  # fraction digits of a float column; 0 for integers

    @property
    def scale(self) -> int:
        """The factor between a value and the integer its ciphertext holds."""
        return int(10**self.precision)


@dataclass(frozen=True)
class TableLayout:
    """Which columns of an encrypted table hold ciphertexts and which are clear group keys."""

    columns: tuple[EncryptedColumn, ...]
    group_keys: tuple[str, ...]

    def as_json(self) -> str:
        return json.dumps(
            {
                "columns": [{"name": c.name, "kind": c.kind, "precision": c.precision} for c in self.columns],
                "group_keys": list(self.group_keys),
            }
        )

    @staticmethod
    def from_json(text: str | bytes) -> TableLayout:
        document = json.loads(text)
        columns = tuple(
            EncryptedColumn(str(c["name"]), _kind(c["kind"]), int(c["precision"]))
            for c in document["columns"]
        )
        return TableLayout(columns, tuple(str(key) for key in document["group_keys"]))


def _kind(text: object) -> ColumnKind:
    if text == "integer":
        return "integer"
    if text == "float":
        return "float"
    raise ValueError(f"unknown column kind {text!r}")


def read_layout(encrypted_table: Path) -> TableLayout:
    """Reads the layout that the encrypt step stored in an encrypted Parquet file's metadata."""
    metadata = pq.read_schema(encrypted_table).metadata or {}
    if LAYOUT_METADATA_KEY not in metadata:
        raise ValueError(f"{encrypted_table} is not an encrypted table: its schema has no column layout")
    return TableLayout.from_json(metadata[LAYOUT_METADATA_KEY])


def public_context_path(encrypted_table: Path) -> Path:
    """Where the encrypt step writes the public context of an encrypted table: beside it."""
    return encrypted_table.with_name(encrypted_table.stem + ".public_context.bin")


def read_table(path: Path, numeric_columns: Sequence[str], other_columns: Sequence[str]) -> pa.Table:
    """Reads the named columns of a CSV or Parquet table.

    CSV columns to be encrypted are read as text and parsed here, so that integers of any size stay
    exact (a CSV reader would turn integers beyond 64 bits into doubles).
    """
    wanted = [*numeric_columns, *other_columns]
    suffix = path.suffix.lower()
    if suffix == ".csv":
        options = pa_csv.ConvertOptions(
            column_types={name: pa.string() for name in numeric_columns},
            include_columns=wanted,
            strings_can_be_null=True,
        )
        try:
            return pa_csv.read_csv(path, convert_options=options)
        except pa.ArrowInvalid as error:
            raise ValueError(f"{path}: {error}") from error
    if suffix in (".parquet", ".pq"):
        present = set(pq.read_schema(path).names)
        missing = [name for name in wanted if name not in present]
        if missing:
            raise ValueError(f"{path} has no column {missing[0]!r}")
        return pq.read_table(path, columns=wanted)
    raise ValueError(f"{path}: unknown table format (expected .csv, .parquet or .pq)")


def _is_integer_literal(text: str) -> bool:
    digits = text.strip().removeprefix("-").removeprefix("+")
    return digits.isdecimal()


def column_kind(name: str, column: pa.ChunkedArray[Any]) -> ColumnKind:
    """Integers for integer types, decimals without fraction digits and integer texts; else floats."""
    data_type = column.type
    if pa.types.is_integer(data_type):
        return "integer"
    if pa.types.is_decimal(data_type):
        return "integer" if data_type.scale == 0 else "float"
    if pa.types.is_floating(data_type):
        return "float"
    if pa.types.is_string(data_type) or pa.types.is_large_string(data_type):
        texts = column.drop_null().to_pylist()
        return "integer" if all(_is_integer_literal(str(text)) for text in texts) else "float"
    raise ValueError(f"column {name!r} has type {data_type}, which is not numeric")


def python_values(
    name: str, column: pa.Array[Any] | pa.ChunkedArray[Any], kind: ColumnKind
) -> list[int | float | None]:
    """The values of a numeric column as Python ints (integer kind) or floats; None for nulls."""
    convert = int if kind == "integer" else float
    values: list[int | float | None] = []
    for value in column.to_pylist():
        if value is None:
            values.append(None)
            continue
        try:
            values.append(convert(value))
        except (TypeError, ValueError) as error:
            raise ValueError(f"column {name!r}: {value!r} is not a number") from error
    return values


def fixed_point(value: int | float, column: EncryptedColumn) -> int:
    """The integer that the ciphertext of `value` holds.

    Floats are scaled in double precision and rounded half away from zero, as the library's
    encryption does (1.005 becomes 100 at precision 2, since 1.005 * 100 is 100.4999... in binary).
    """
    if column.kind == "integer":
        return int(value)
    scaled = Decimal(float(value) * float(column.scale))
    return int(scaled.to_integral_value(rounding=ROUND_HALF_UP))


def group_key(value: object) -> GroupKey:
    """A clear key value as the results file holds it: JSON scalars as they are, anything else as text."""
    if value is None or isinstance(value, (str, int, float, bool)):
        return value
    return str(value)
