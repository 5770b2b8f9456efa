"""The statistics the tool reports, held exactly, and their text in full.

Sums are exact integers in the column's fixed point; mean and variance are exact fractions of them,
and the standard deviation is the square root of the variance. A figure prints exactly when its
decimal expansion ends; otherwise (and for irrational roots) it is rounded to EXTRA_DIGITS digits
beyond the column's own precision. The integer part is always printed in full.
"""

from __future__ import annotations

import math
from dataclasses import dataclass
from fractions import Fraction

from .table import GroupKey

# Fraction digits beyond the column's precision for figures whose decimal expansion does not end.
EXTRA_DIGITS = 20

STATISTICS = ("count", "sum", "mean", "variance", "standard_deviation")
GROUP_STATISTICS = ("count", "sum", "mean")


@dataclass(frozen=True)
class Figure:
    """One statistic of a column, or of one group of it. `value` is exact; for the standard
    deviation it is the variance, whose square root is the figure."""

    column: str
    statistic: str
    value: Fraction | None
    group_by: str | None = None
    group: GroupKey = None

    @property
    def is_root(self) -> bool:
        return self.statistic == "standard_deviation"

    def text(self, precision: int) -> str:
        if self.value is None:
            return ""
        if self.is_root:
            return root_text(self.value, precision + EXTRA_DIGITS)
        return decimal_text(self.value, precision + EXTRA_DIGITS)

    def label(self) -> str:
        name = self.statistic.replace("_", " ")
        if self.statistic == "variance":
            name = "variance (n - 1)"
        if self.group_by is None:
            return name
        return f"{name} where {self.group_by} = {group_text(self.group)}"


def group_text(key: GroupKey) -> str:
    return "(missing)" if key is None else str(key)


def _terminating_digits(denominator: int) -> int | None:
    """The fraction digits of 1/denominator's decimal expansion, or None if it does not end."""
    twos = fives = 0
    while denominator % 2 == 0:
        denominator //= 2
        twos += 1
    while denominator % 5 == 0:
        denominator //= 5
        fives += 1
    return max(twos, fives) if denominator == 1 else None


def _scaled_text(scaled: int, digits: int) -> str:
    """scaled / 10^digits as a decimal."""
    sign = "-" if scaled < 0 else ""
    whole, fraction = divmod(abs(scaled), 10**digits)
    return f"{sign}{whole}" + (f".{fraction:0{digits}d}" if digits else "")


def decimal_text(value: Fraction, digits: int) -> str:
    """`value` in full when its expansion ends, else rounded (half to even) to `digits` fraction digits."""
    exact = _terminating_digits(value.denominator)
    if exact is not None:
        return _scaled_text(value.numerator * 10**exact // value.denominator, exact)
    return _scaled_text(round(value * 10**digits), digits)


def root_text(square: Fraction, digits: int) -> str:
    """The square root of `square` (>= 0), exactly when it is a terminating decimal, else rounded
    (half up) to `digits` fraction digits."""
    numerator_root, denominator_root = math.isqrt(square.numerator), math.isqrt(square.denominator)
    if numerator_root**2 == square.numerator and denominator_root**2 == square.denominator:
        root = Fraction(numerator_root, denominator_root)
        if _terminating_digits(root.denominator) is not None:
            return decimal_text(root, digits)
    # floor(sqrt(x) * 10^(digits+1)) from floor(x * 10^(2 digits + 2)), then rounded on its last digit
    floor_root = math.isqrt(square.numerator * 10 ** (2 * digits + 2) // square.denominator)
    return _scaled_text((floor_root + 5) // 10, digits)


def column_figures(
    column: str,
    scale: int,
    count: int,
    total: int,
    sum_of_squares: int,
    groups: dict[str, dict[GroupKey, tuple[int, int]]],
) -> list[Figure]:
    """The figures of a column from its decrypted fixed-point sums (total and sum of squares are
    scaled by scale and scale^2)."""
    mean = None if count == 0 else Fraction(total, scale * count)
    variance = (
        None if count < 2 else Fraction(count * sum_of_squares - total * total, count * (count - 1) * scale * scale)
    )
    figures = [
        Figure(column, "count", Fraction(count)),
        Figure(column, "sum", Fraction(total, scale)),
        Figure(column, "mean", mean),
        Figure(column, "variance", variance),
        Figure(column, "standard_deviation", variance),
    ]
    for name, by_key in groups.items():
        for key, (group_count, group_total) in sorted(by_key.items(), key=lambda item: (item[0] is None, str(item[0]))):
            figures += [
                Figure(column, "count", Fraction(group_count), name, key),
                Figure(column, "sum", Fraction(group_total, scale), name, key),
                Figure(column, "mean", Fraction(group_total, scale * group_count), name, key),
            ]
    return figures
