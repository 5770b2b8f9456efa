"""The clear table: reading it, the kind of each numeric column, and its values in fixed point.

Integers are encrypted exactly. Floats are encrypted in fixed point with the column's precision
(fraction digits): x is held as round(x * 10^precision). Every statistic is computed on those held
integers, so the encrypted and the clear computations agree exactly.
"""

from __future__ import annotations

import math
import re
from dataclasses import dataclass
from decimal import ROUND_HALF_UP, Decimal
from pathlib import Path
from typing import Any, Literal, Sequence

import pyarrow as pa
import pyarrow.compute as pc
import pyarrow.csv as pa_csv
import pyarrow.parquet as pq

from .errors import UserError, where

ColumnKind = Literal["integer", "float"]

# A group key as the results file holds it: a JSON scalar.
GroupKey = str | int | float | bool | None

# Integers are limited so that the sum of squares of up to 2^40 of them stays inside the library's
# exact range (about 2^2047); beyond it results would wrap around silently.
MAX_INTEGER_BITS = 1000

# A float's scaled value must stay below 2^64, else the library saturates it silently.
MAX_SCALED_FLOAT = 2.0**64

# The most fraction digits with which 1.0 still fits below 2^64 once scaled.
MAX_PRECISION = 19

# The key of the Parquet schema metadata that marks (and describes) an encrypted table.
ENCRYPTED_TABLE_KEY = b"razozar_stats.encrypted_table"

_INTEGER_TEXT = re.compile(r"[+-]?[0-9]+")


@dataclass(frozen=True)
class EncryptedColumn:
    """A numeric column and how its values are held: integers exactly, floats in fixed point."""

    name: str
    kind: ColumnKind
    precision: int  # fraction digits of a float column; 0 for integers

    @property
    def scale(self) -> int:
        return int(10**self.precision)

    def as_dict(self) -> dict[str, Any]:
        return {"name": self.name, "kind": self.kind, "precision": self.precision}

    @staticmethod
    def from_dict(document: dict[str, Any]) -> EncryptedColumn:
        kind = document["kind"]
        if kind not in ("integer", "float"):
            raise ValueError(f"unknown column kind {kind!r}")
        return EncryptedColumn(str(document["name"]), kind, int(document["precision"]))


def _shown(text: str) -> str:
    """The offending text as a message quotes it: long texts cut to their start."""
    return repr(text if len(text) <= 40 else text[:40] + "...")


def _table_names(path: Path) -> list[str]:
    suffix = path.suffix.lower()
    if suffix == ".csv":
        try:
            with pa_csv.open_csv(path) as reader:
                return list(reader.schema.names)
        except FileNotFoundError:
            raise UserError(f"{path}: no such table") from None
        except (pa.ArrowException, OSError, UnicodeDecodeError) as error:
            raise UserError(f"{path} is not a readable CSV table ({_first_line(error)})") from None
    if suffix in (".parquet", ".pq"):
        try:
            schema = pq.read_schema(path)
        except FileNotFoundError:
            raise UserError(f"{path}: no such table") from None
        except (pa.ArrowException, OSError) as error:
            raise UserError(f"{path} is not a Parquet table ({_first_line(error)})") from None
        if ENCRYPTED_TABLE_KEY in (schema.metadata or {}):
            raise UserError(f"{path} is an encrypted table; this step takes the clear table")
        return list(schema.names)
    raise UserError(f"{path}: unknown table format {path.suffix!r} (expected .csv, .parquet or .pq)")


def _first_line(error: BaseException) -> str:
    return str(error).strip().splitlines()[0] if str(error).strip() else type(error).__name__


def read_clear_table(path: Path, numeric_columns: Sequence[str], key_columns: Sequence[str]) -> pa.Table:
    """The named columns of a CSV or Parquet table. CSV numbers are read as text and parsed here,
    so integers of any size stay exact."""
    names = _table_names(path)
    for name in [*numeric_columns, *key_columns]:
        if name not in names:
            raise UserError(f"{path}: no column {name!r} (its columns: {', '.join(names)})")
        if names.count(name) > 1:
            raise UserError(f"{path}: {names.count(name)} columns are named {name!r}")
    wanted = list(dict.fromkeys([*numeric_columns, *key_columns]))
    try:
        if path.suffix.lower() == ".csv":
            options = pa_csv.ConvertOptions(
                column_types={name: pa.string() for name in numeric_columns},
                include_columns=wanted,
                strings_can_be_null=True,
            )
            return pa_csv.read_csv(path, convert_options=options)
        return pq.read_table(path, columns=wanted)
    except (pa.ArrowException, OSError) as error:
        raise UserError(f"{path}: cannot read the table ({_first_line(error)})") from None


def numeric_values(
    path: Path, name: str, column: pa.ChunkedArray[Any], precision: int
) -> tuple[EncryptedColumn, list[int | float | None]]:
    """The column's kind and its values (ints or floats, None where missing), each checked to be
    one the library holds exactly (integers) or to `precision` digits (floats)."""
    data_type = column.type
    if pa.types.is_integer(data_type):
        kind: ColumnKind = "integer"
        values: list[Any] = column.to_pylist()
    elif pa.types.is_floating(data_type):
        kind, values = "float", column.to_pylist()
    elif pa.types.is_decimal(data_type):
        kind = "integer" if data_type.scale == 0 else "float"
        convert = int if kind == "integer" else float
        values = [None if v is None else convert(v) for v in column.to_pylist()]
    elif pa.types.is_string(data_type) or pa.types.is_large_string(data_type):
        kind, values = _parse_texts(path, name, column.to_pylist())
    else:
        raise UserError(f"{where(path, name)} has type {data_type}, which is not numeric")
    encrypted = EncryptedColumn(name, kind, precision if kind == "float" else 0)
    if not _fits_whole(column, encrypted):
        for row, value in enumerate(values, start=1):
            if value is not None:
                _check(path, encrypted, row, value)
    return encrypted, values


def _fits_whole(column: pa.ChunkedArray[Any], encrypted: EncryptedColumn) -> bool:
    """Whether every value of a column of machine numbers fits, told without visiting each in Python."""
    if pa.types.is_integer(column.type):
        return True  # at most 64 bits
    if pa.types.is_floating(column.type) and column.null_count < len(column):
        finite = pc.all(pc.is_finite(column)).as_py()
        largest = pc.max(pc.abs(column)).as_py()
        return bool(finite) and largest is not None and largest * encrypted.scale < MAX_SCALED_FLOAT
    return False


def _parse_texts(path: Path, name: str, texts: list[str | None]) -> tuple[ColumnKind, list[Any]]:
    values: list[Any] = []
    kind: ColumnKind = "integer"
    for row, text in enumerate(texts, start=1):
        stripped = None if text is None else text.strip()
        if not stripped:
            values.append(None)
        elif _INTEGER_TEXT.fullmatch(stripped):
            if len(stripped) > MAX_INTEGER_BITS:  # more digits than bits: too large, and int() would refuse
                raise UserError(
                    f"{where(path, name, row)}: {_shown(stripped)} has more than {MAX_INTEGER_BITS} bits"
                )
            values.append(int(stripped))
        else:
            try:
                values.append(float(stripped))
            except ValueError:
                raise UserError(f"{where(path, name, row)}: {_shown(stripped)} is not a number") from None
            kind = "float"
    if kind == "float":
        values = [None if v is None else float(v) for v in values]
    return kind, values


def _check(path: Path, column: EncryptedColumn, row: int, value: int | float) -> None:
    if isinstance(value, int):
        if value.bit_length() > MAX_INTEGER_BITS:
            raise UserError(
                f"{where(path, column.name, row)}: {_shown(str(value))} has more than {MAX_INTEGER_BITS} bits"
            )
    elif not math.isfinite(value) or abs(value) * column.scale >= MAX_SCALED_FLOAT:
        raise UserError(
            f"{where(path, column.name, row)}: {value!r} does not fit in fixed point"
            f" with {column.precision} fraction digits"
        )


def fixed_point(value: int | float, column: EncryptedColumn) -> int:
    """The integer that the ciphertext of `value` holds. Floats are scaled in double precision and
    rounded half away from zero, as the library's encryption does."""
    if column.kind == "integer":
        return int(value)
    scaled = Decimal(float(value) * float(column.scale))
    return int(scaled.to_integral_value(rounding=ROUND_HALF_UP))


def group_key(value: object) -> GroupKey:
    """A clear key value as the results file holds it: JSON scalars as they are, others as text."""
    if value is None or isinstance(value, (str, int, float, bool)):
        return value
    return str(value)
