"""Tables with known statistics: made of integers, so the expected results need no code under test."""

from __future__ import annotations

import random
from dataclasses import dataclass, field, replace
from decimal import Decimal
from pathlib import Path
from typing import ClassVar

import pyarrow as pa
import pyarrow.parquet as pq

from column_statistics.statistics import GroupSum
from column_statistics.table import GroupKey

KEY = "region"
REGIONS: tuple[str | None, ...] = ("north", "south", "east", None)


@dataclass
class Expected:
    """A column's statistics computed straight from the integers the table was made of."""

    count: int = 0
    total: int = 0
    sum_of_squares: int = 0
    groups: dict[GroupKey, GroupSum] = field(default_factory=dict)

    def add(self, held: int, key: GroupKey) -> None:
        self.count += 1
        self.total += held
        self.sum_of_squares += held * held
        previous = self.groups.get(key, GroupSum(0, 0))
        self.groups[key] = GroupSum(previous.count + 1, previous.total + held)


@dataclass(frozen=True)
class KnownTable:
    """A clear table made of integers: a key, two integer columns and a float column.

    `held` gives, per numeric column and row, the integer its ciphertext must hold (None for a
    null): the value itself for integers, k for a float k / 10^precision. So the statistics are
    known without the code under test.
    """

    keys: list[str | None]
    held: dict[str, list[int | None]]
    precision: int

    FLOAT_COLUMN: ClassVar[str] = "price"

    @property
    def numeric_columns(self) -> list[str]:
        return list(self.held)

    def expected(self, name: str) -> Expected:
        expected = Expected()
        for key, value in zip(self.keys, self.held[name]):
            if value is not None:
                expected.add(value, key)
        return expected

    def values(self, name: str) -> list[int | float | None]:
        if name != self.FLOAT_COLUMN:
            return list(self.held[name])
        return [None if k is None else k / 10**self.precision for k in self.held[name]]

    def changed(self, name: str, row: int, held: int) -> KnownTable:
        column = list(self.held[name])
        column[row] = held
        return replace(self, held={**self.held, name: column})

    def write(self, path: Path) -> Path:
        """Writes the table as Parquet (integers beyond 64 bits as decimals) or as CSV, by suffix."""
        if path.suffix == ".parquet":
            table = pa.table(
                {
                    KEY: pa.array(self.keys, pa.string()),
                    "integers": pa.array(self.values("integers"), pa.int64()),
                    "huge": pa.array(
                        [None if v is None else Decimal(v) for v in self.values("huge")], pa.decimal128(38, 0)
                    ),
                    "price": pa.array(self.values("price"), pa.float64()),
                }
            )
            pq.write_table(table, path)
            return path
        lines = [",".join([KEY, *self.numeric_columns])]
        for row, key in enumerate(self.keys):
            cells = [
                "" if v is None else repr(v)
                for v in (self.values(name)[row] for name in self.numeric_columns)
            ]
            lines.append(",".join([key or "", *cells]))
        path.write_text("\n".join(lines) + "\n")
        return path


def make_known_table(rows: int, precision: int, seed: int = 14) -> KnownTable:
    """Keys with some nulls, 62-bit integers, integers between 2^64 and 2^100, floats k / 10^precision.

    Every 11th value of each numeric column is null.
    """
    generator = random.Random(seed)
    columns = {
        "integers": [generator.randint(-(2**62), 2**62) for _ in range(rows)],
        "huge": [generator.choice((-1, 1)) * generator.randint(2**64, 2**100) for _ in range(rows)],
        "price": [generator.randint(-(10**9), 10**9) for _ in range(rows)],
    }
    held: dict[str, list[int | None]] = {
        name: [None if row % 11 == 5 else value for row, value in enumerate(values)]
        for name, values in columns.items()
    }
    return KnownTable([generator.choice(REGIONS) for _ in range(rows)], held, precision)
