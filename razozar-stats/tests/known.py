"""Tables whose statistics are known without the tool: made from the integers each value holds.

A float column's value k / 10^precision is held as k, an integer as itself; the expected figures
are computed here with exact fractions and Python's `statistics`, never with the tool's formulas.
"""

from __future__ import annotations

import random
import statistics
from dataclasses import dataclass
from decimal import Context, Decimal
from fractions import Fraction
from pathlib import Path

KEY = "region"
REGIONS: tuple[str | None, ...] = ("north", "south", "east", None)


@dataclass(frozen=True)
class KnownTable:
    """Columns of held integers (None for a missing value), their precision (None for integer
    columns) and a key column."""

    keys: list[str | None]
    held: dict[str, list[int | None]]
    precision: dict[str, int | None]

    @property
    def columns(self) -> list[str]:
        return list(self.held)

    def value_text(self, name: str, held: int) -> str:
        p = self.precision[name]
        return str(held) if p is None else repr(held / 10**p)

    def scale(self, name: str) -> int:
        return int(10 ** (self.precision[name] or 0))

    def write_csv(self, path: Path) -> Path:
        lines = [",".join([KEY, *self.columns])]
        for row, key in enumerate(self.keys):
            cells = ["" if self.held[n][row] is None else self.value_text(n, self.held[n][row]) for n in self.columns]  # type: ignore[arg-type]
            lines.append(",".join([key or "", *cells]))
        path.write_text("\n".join(lines) + "\n")
        return path

    def numbers(self, name: str) -> list[Fraction]:
        return [Fraction(h, self.scale(name)) for h in self.held[name] if h is not None]

    def expected(self, name: str) -> dict[str, Fraction | None]:
        """count, sum, mean and variance (n - 1) of the column, straight from its numbers."""
        numbers = self.numbers(name)
        return {
            "count": Fraction(len(numbers)),
            "sum": sum(numbers, Fraction(0)),
            "mean": statistics.mean(numbers) if numbers else None,
            "variance": statistics.variance(numbers) if len(numbers) > 1 else None,
        }

    def expected_groups(self, name: str) -> dict[str | None, tuple[int, Fraction]]:
        groups: dict[str | None, list[Fraction]] = {}
        scale = self.scale(name)
        for key, held in zip(self.keys, self.held[name]):
            if held is not None:
                groups.setdefault(key, []).append(Fraction(held, scale))
        return {key: (len(members), sum(members, Fraction(0))) for key, members in groups.items()}


def standard_deviation_digits(variance: Fraction, places: int) -> Decimal:
    """sqrt(variance) to `places` fraction digits, by the decimal module at ample precision."""
    context = Context(prec=len(str(variance.numerator)) + places + 50)
    root = context.sqrt(context.divide(Decimal(variance.numerator), Decimal(variance.denominator)))
    return root.quantize(Decimal(1).scaleb(-places), context=context)


def make_known_table(rows: int, precision: int = 2, seed: int = 7) -> KnownTable:
    """Small integers, 62-bit integers, integers of up to 1,000 bits, and floats; every 7th value missing."""
    generator = random.Random(seed)
    columns = {
        "small": [generator.randint(-50, 50) for _ in range(rows)],
        "wide": [generator.randint(-(2**62), 2**62) for _ in range(rows)],
        "huge": [generator.choice((-1, 1)) * generator.randint(2**990, 2**1000 - 1) for _ in range(rows)],
        "price": [generator.randint(-(10**9), 10**9) for _ in range(rows)],
    }
    held = {
        name: [None if row % 7 == 3 else value for row, value in enumerate(values)] for name, values in columns.items()
    }
    return KnownTable(
        [generator.choice(REGIONS) for _ in range(rows)],
        held,
        {"small": None, "wide": None, "huge": None, "price": precision},
    )
