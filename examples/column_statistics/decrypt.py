"""The owner's last step: decrypt the computing party's results, print them, and check them.

The sums decrypt exactly (integers, or fixed-point integers for float columns), so mean, variance
and standard deviation are derived from them exactly. The mean that the computing party divided
under encryption is shown beside it; its divisor's reciprocal carries a limited number of digits,
so it is compared with a relative tolerance.
"""

from __future__ import annotations

import json
import math
from dataclasses import dataclass
from decimal import Context, Decimal
from fractions import Fraction
from pathlib import Path
from typing import Any, Sequence

from .compute import RESULTS_FORMAT
from .crypto import Ciphertext, SecretContext, read_secret_context
from .statistics import ColumnStatistics, GroupSum, plain_statistics
from .table import EncryptedColumn, TableLayout, group_key, python_values, read_table

# How far the mean divided under encryption may be from the exact mean, relative to it. The
# library's reciprocal of the count has about 18 significant digits; this leaves room for the
# conversion to a double.
MEAN_RELATIVE_TOLERANCE = 1e-9

# Fraction digits printed for means, variances and standard deviations, beyond the column's own.
EXTRA_DIGITS = 6


@dataclass(frozen=True)
class DecryptedColumn:
    """The decrypted statistics of one column, and the mean divided under encryption."""

    statistics: ColumnStatistics
    encrypted_mean: float | None


@dataclass(frozen=True)
class Row:
    """One line of the printed table; `clear` and `agrees` are None without a check."""

    label: str
    decrypted: str
    clear: str | None = None
    agrees: bool | None = None


def decrypt_results(results: Path, secret_context: SecretContext) -> list[DecryptedColumn]:
    """Decrypts every statistic of a results file written by the compute step."""
    document = json.loads(results.read_text())
    if document.get("format") != RESULTS_FORMAT:
        raise ValueError(f"{results} is not a results file of the compute step")
    layout = TableLayout.from_json(json.dumps(document["layout"]))
    return [
        _decrypt_column(secret_context, column, document["columns"][column.name]) for column in layout.columns
    ]


def _decrypt_held(context: SecretContext, text: str | None) -> int:
    """The integer a stored sum holds (the fixed-point integer for floats); 0 for an empty sum."""
    return 0 if text is None else context.decrypt_int(Ciphertext.from_json(text))


def _decrypt_column(
    context: SecretContext, column: EncryptedColumn, stored: dict[str, Any]
) -> DecryptedColumn:
    groups = {
        name: {
            group_key(entry["key"]): GroupSum(int(entry["count"]), _decrypt_held(context, entry["sum"]))
            for entry in entries
        }
        for name, entries in stored["groups"].items()
    }
    statistics = ColumnStatistics(
        column,
        int(stored["count"]),
        _decrypt_held(context, stored["sum"]),
        _decrypt_held(context, stored["sum_of_squares"]),
        groups,
    )
    mean = None if stored["mean"] is None else context.decrypt_float(Ciphertext.from_json(stored["mean"]))
    return DecryptedColumn(statistics, mean)


def clear_statistics(original: Path, decrypted: Sequence[DecryptedColumn]) -> list[ColumnStatistics]:
    """The same statistics computed in the clear from the original table."""
    columns = [d.statistics.column for d in decrypted]
    key_columns = sorted({name for d in decrypted for name in d.statistics.groups})
    table = read_table(original, [c.name for c in columns], key_columns)
    keys = {name: [group_key(value) for value in table.column(name).to_pylist()] for name in key_columns}
    return [
        plain_statistics(
            d.statistics.column,
            python_values(
                d.statistics.column.name, table.column(d.statistics.column.name), d.statistics.column.kind
            ),
            {name: keys[name] for name in d.statistics.groups},
        )
        for d in decrypted
    ]


def _decimal(value: Fraction | Decimal | None, places: int) -> str:
    if value is None:
        return "-"
    context = Context(prec=200)
    exact = (
        value
        if isinstance(value, Decimal)
        else context.divide(Decimal(value.numerator), Decimal(value.denominator))
    )
    return str(exact.quantize(Decimal(1).scaleb(-places), context=context))


def _fixed(held: int, digits: int) -> str:
    """A fixed-point integer as an exact decimal with `digits` fraction digits."""
    return str(Decimal(held).scaleb(-digits))


def _comparable_rows(statistics: ColumnStatistics) -> list[tuple[str, str]]:
    """(label, text) for every statistic that the clear computation also gives."""
    column = statistics.column
    places = column.precision + EXTRA_DIGITS
    rows = [
        ("count", str(statistics.count)),
        ("sum", _fixed(statistics.total, column.precision)),
        ("sum of squares", _fixed(statistics.sum_of_squares, 2 * column.precision)),
        ("mean", _decimal(statistics.mean(), places)),
        ("variance (n - 1)", _decimal(statistics.variance(), places)),
        ("standard deviation", _decimal(statistics.standard_deviation(), places)),
    ]
    for name, by_key in sorted(statistics.groups.items()):
        for key, group in sorted(by_key.items(), key=lambda item: repr(item[0])):
            rows.append((f"count where {name} = {key}", str(group.count)))
            rows.append((f"sum where {name} = {key}", _fixed(group.total, column.precision)))
    return rows


def _encrypted_mean_agrees(encrypted_mean: float | None, exact_mean: Fraction | None) -> bool:
    if encrypted_mean is None or exact_mean is None:
        return encrypted_mean is None and exact_mean is None
    return math.isclose(encrypted_mean, float(exact_mean), rel_tol=MEAN_RELATIVE_TOLERANCE)


def column_rows(decrypted: DecryptedColumn, clear: ColumnStatistics | None) -> list[Row]:
    """The printed lines of one column, compared with the clear statistics when given.

    Statistics derived from the decrypted sums are compared by their printed digits; the mean that
    was divided under encryption is compared with the exact mean within the division's tolerance.
    """
    mean_label = "mean (divided under encryption)"
    encrypted_mean = "-" if decrypted.encrypted_mean is None else repr(decrypted.encrypted_mean)
    decrypted_texts = dict(_comparable_rows(decrypted.statistics))
    if clear is None:
        return [
            *(Row(label, text) for label, text in decrypted_texts.items()),
            Row(mean_label, encrypted_mean),
        ]
    clear_texts = dict(_comparable_rows(clear))
    rows = [
        Row(
            label,
            decrypted_texts.get(label, "-"),
            clear_texts.get(label, "-"),
            decrypted_texts.get(label) == clear_texts.get(label),
        )
        for label in dict.fromkeys([*decrypted_texts, *clear_texts])
    ]
    places = clear.column.precision + EXTRA_DIGITS
    mean_agrees = _encrypted_mean_agrees(decrypted.encrypted_mean, clear.mean())
    return [*rows, Row(mean_label, encrypted_mean, _decimal(clear.mean(), places), mean_agrees)]


def format_column(decrypted: DecryptedColumn, rows: Sequence[Row]) -> str:
    column = decrypted.statistics.column
    kind = "integers" if column.kind == "integer" else f"floats, {column.precision} fraction digits"
    header = (
        ("statistic", "decrypted", "clear", "")
        if rows and rows[0].clear is not None
        else ("statistic", "decrypted")
    )
    cells = [
        (
            (row.label, row.decrypted)
            if row.clear is None
            else (row.label, row.decrypted, row.clear, "ok" if row.agrees else "DIFFERS")
        )
        for row in rows
    ]
    widths = [max(len(line[i]) for line in [header, *cells]) for i in range(len(header))]
    lines = [f"column {column.name} ({kind})"]
    for line in [header, *cells]:
        lines.append("  " + "  ".join(text.ljust(width) for text, width in zip(line, widths)).rstrip())
    return "\n".join(lines)


def decrypt_and_report(results: Path, secret_context_path: Path, original: Path | None = None) -> int:
    """Prints the decrypted statistics (and their check); returns the number of differences."""
    decrypted = decrypt_results(results, read_secret_context(secret_context_path))
    clear: list[ColumnStatistics | None] = (
        list(clear_statistics(original, decrypted)) if original is not None else [None] * len(decrypted)
    )
    differences = 0
    for column, plain in zip(decrypted, clear):
        rows = column_rows(column, plain)
        differences += sum(row.agrees is False for row in rows)
        print(format_column(column, rows))
        print()
    if original is not None:
        print(
            "every statistic agrees with the clear computation"
            if differences == 0
            else f"{differences} statistic(s) differ"
        )
    return differences
