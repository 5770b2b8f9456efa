"""Column statistics in fixed point: the shape that the decrypted and the clear results share.

Every sum is an integer in the column's fixed point: a sum holds sum(x) * scale and a sum of
squares sum(x^2) * scale^2, with scale = 10^precision. Mean, variance and standard deviation are
derived from them exactly, with fractions.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from decimal import Context, Decimal
from fractions import Fraction
from typing import Sequence

from .table import EncryptedColumn, GroupKey, fixed_point


@dataclass(frozen=True)
class GroupSum:
    """The number of values and their fixed-point sum in one group."""

    count: int
    total: int


@dataclass(frozen=True)
class ColumnStatistics:
    """The statistics of one column; groups maps a key column to its groups by key value."""

    column: EncryptedColumn
    count: int
    total: int
    sum_of_squares: int
    groups: dict[str, dict[GroupKey, GroupSum]] = field(default_factory=dict)

    def sum(self) -> Fraction:
        return Fraction(self.total, self.column.scale)

    def mean(self) -> Fraction | None:
        return None if self.count == 0 else self.sum() / self.count

    def variance(self) -> Fraction | None:
        """The sample variance (dividing by count - 1), from the sum and the sum of squares."""
        if self.count < 2:
            return None
        n = self.count
        scaled = Fraction(n * self.sum_of_squares - self.total * self.total, n * (n - 1))
        return scaled / (self.column.scale * self.column.scale)

    def standard_deviation(self) -> Decimal | None:
        variance = self.variance()
        if variance is None:
            return None
        context = Context(prec=40)
        return context.sqrt(context.divide(Decimal(variance.numerator), Decimal(variance.denominator)))


def plain_statistics(
    column: EncryptedColumn,
    values: Sequence[int | float | None],
    keys: dict[str, Sequence[GroupKey]],
) -> ColumnStatistics:
    """The statistics computed in the clear; `keys` holds each key column's value per row."""
    count = total = sum_of_squares = 0
    groups: dict[str, dict[GroupKey, GroupSum]] = {name: {} for name in keys}
    for row, value in enumerate(values):
        if value is None:
            continue
        held = fixed_point(value, column)
        count += 1
        total += held
        sum_of_squares += held * held
        for name, key_values in keys.items():
            key = key_values[row]
            previous = groups[name].get(key, GroupSum(0, 0))
            groups[name][key] = GroupSum(previous.count + 1, previous.total + held)
    return ColumnStatistics(column, count, total, sum_of_squares, groups)
