"""The owner's last step: decrypt the computing party's sums, report every statistic, and check
them against the clear table.

The check recomputes each statistic from the clear values with Python's `statistics` module on
exact fractions, not with the formulas that derive them from the decrypted sums.
"""

from __future__ import annotations

import csv
import io
import json
import statistics
from base64 import b64decode
from dataclasses import dataclass
from fractions import Fraction
from pathlib import Path
from typing import Any

from .compute import RESULTS_FORMAT
from .encrypted_table import TableLayout
from .errors import UserError
from .figures import Figure, column_figures, group_text
from .files import read_bytes
from .keys import Ciphertext, OwnerKey, short_id
from .table import EncryptedColumn, GroupKey, fixed_point, group_key, numeric_values, read_clear_table

FORMATS = ("table", "json", "csv")


@dataclass(frozen=True)
class Results:
    """A results file: the table it describes and its stored sums."""

    path: Path
    document: dict[str, Any]
    layout: TableLayout


@dataclass(frozen=True)
class DecryptedColumn:
    column: EncryptedColumn
    figures: list[Figure]


def read_results(path: Path) -> Results:
    raw = read_bytes(path, "results file")
    if raw.startswith(b"PAR1"):
        raise UserError(f"{path} is a Parquet table, not a results file; compute its statistics first")
    try:
        document = json.loads(raw)
        if document.get("format") != RESULTS_FORMAT:
            raise ValueError
        return Results(path, document, TableLayout.from_dict(document["layout"]))
    except (ValueError, KeyError, TypeError, AttributeError):
        raise UserError(f"{path} is not a results file of `razozar-stats compute`") from None


def _held(key: OwnerKey, results: Path, column: str, what: str, stored: str | None) -> int:
    """The integer a stored sum holds (fixed point for floats); 0 for an empty sum."""
    if stored is None:
        return 0
    try:
        return key.context.decrypt_int(Ciphertext.from_bytes(b64decode(stored, validate=True)))
    except ValueError as error:
        raise UserError(f"{results}: column {column!r}: the {what} is damaged ({error})") from None


def decrypt_results(results: Results, key: OwnerKey) -> list[DecryptedColumn]:
    stored_id = str(results.document.get("key_id"))
    if stored_id != key.key_id:
        raise UserError(
            f"{results.path} was computed under key {short_id(stored_id)}, but {key.path} holds key"
            f" {short_id(key.key_id)}; decrypt with the key that encrypted the table"
        )
    decrypted = []
    try:
        for column in results.layout.columns:
            stored = results.document["columns"][column.name]
            groups = {
                name: {
                    group_key(entry["key"]): (
                        int(entry["count"]),
                        _held(key, results.path, column.name, f"sum where {name} = {entry['key']}", entry["sum"]),
                    )
                    for entry in entries
                }
                for name, entries in stored["groups"].items()
            }
            figures = column_figures(
                column.name,
                column.scale,
                int(stored["count"]),
                _held(key, results.path, column.name, "sum", stored["sum"]),
                _held(key, results.path, column.name, "sum of squares", stored["sum_of_squares"]),
                groups,
            )
            decrypted.append(DecryptedColumn(column, figures))
    except (KeyError, TypeError, AttributeError):
        raise UserError(f"{results.path}: the results file is damaged (an entry is missing)") from None
    return decrypted


def clear_figures(original: Path, decrypted: list[DecryptedColumn]) -> dict[tuple[Any, ...], Fraction | None]:
    """Every figure of `decrypted` computed again from the clear table, by the figure's identity."""
    key_columns = sorted({f.group_by for d in decrypted for f in d.figures if f.group_by is not None})
    table = read_clear_table(original, [d.column.name for d in decrypted], key_columns)
    keys = {name: [group_key(v) for v in table.column(name).to_pylist()] for name in key_columns}
    expected: dict[tuple[Any, ...], Fraction | None] = {}
    for d in decrypted:
        column = d.column
        _, values = numeric_values(original, column.name, table.column(column.name), column.precision)
        present = [(row, Fraction(fixed_point(v, column), column.scale)) for row, v in enumerate(values) if v is not None]
        numbers = [number for _, number in present]
        variance = statistics.variance(numbers) if len(numbers) > 1 else None
        for statistic, value in [
            ("count", Fraction(len(numbers))),
            ("sum", Fraction(sum(fixed_point(v, column) for v in values if v is not None), column.scale)),
            ("mean", statistics.mean(numbers) if numbers else None),
            ("variance", variance),
            ("standard_deviation", variance),
        ]:
            expected[(column.name, statistic, None, None)] = value
        for name, key_values in keys.items():
            by_key: dict[GroupKey, list[Fraction]] = {}
            for row, number in present:
                by_key.setdefault(key_values[row], []).append(number)
            for key, members in by_key.items():
                expected[(column.name, "count", name, key)] = Fraction(len(members))
                expected[(column.name, "sum", name, key)] = statistics.mean(members) * len(members)
                expected[(column.name, "mean", name, key)] = statistics.mean(members)
    return expected


def identity(figure: Figure) -> tuple[Any, ...]:
    return (figure.column, figure.statistic, figure.group_by, figure.group)


@dataclass(frozen=True)
class Line:
    """A figure as reported, with its clear value when checked."""

    figure: Figure
    text: str
    clear: str | None = None
    agrees: bool | None = None


def report_lines(decrypted: list[DecryptedColumn], expected: dict[tuple[Any, ...], Fraction | None] | None) -> list[Line]:
    lines = []
    for d in decrypted:
        for figure in d.figures:
            text = figure.text(d.column.precision)
            if expected is None:
                lines.append(Line(figure, text))
                continue
            clear = Figure(figure.column, figure.statistic, expected.get(identity(figure)), figure.group_by, figure.group)
            agrees = identity(figure) in expected and clear.value == figure.value
            lines.append(Line(figure, text, clear.text(d.column.precision), agrees))
        if expected is not None:  # groups that only the clear table has
            seen = {identity(f) for f in d.figures}
            for ident, value in expected.items():
                if ident[0] == d.column.name and ident not in seen:
                    column, statistic, group_by, group = ident
                    missing = Figure(column, statistic, value, group_by, group)
                    lines.append(Line(missing, "", missing.text(d.column.precision), False))
    return lines


def format_table(results: Results, decrypted: list[DecryptedColumn], lines: list[Line]) -> str:
    checked = bool(lines) and lines[0].clear is not None
    out = [f"{results.path}: {results.document.get('rows', 0):,} rows of {results.document.get('table')}, key {short_id(results.layout.key_id)}"]
    for d in decrypted:
        kind = "integers" if d.column.kind == "integer" else f"floats, {d.column.precision} fraction digits"
        header = ("statistic", "decrypted", "clear", "check") if checked else ("statistic", "value")
        cells = [
            (line.figure.label(), line.text, line.clear or "", "ok" if line.agrees else "DIFFERS")
            if checked
            else (line.figure.label(), line.text)
            for line in lines
            if line.figure.column == d.column.name
        ]
        widths = [max(len(row[i]) for row in [header, *cells]) for i in range(len(header))]
        out.append("")
        out.append(f"column {d.column.name} ({kind})")
        for row in [header, *cells]:
            out.append("  " + "  ".join(text.ljust(width) for text, width in zip(row, widths)).rstrip())
    if checked:
        differing = sum(not line.agrees for line in lines)
        out.append("")
        out.append(
            "every statistic agrees with the clear computation"
            if differing == 0
            else f"{differing} statistic(s) differ from the clear computation"
        )
    return "\n".join(out)


def _fraction_text(value: Fraction | None) -> str | None:
    return None if value is None else f"{value.numerator}/{value.denominator}"


def format_json(results: Results, decrypted: list[DecryptedColumn], lines: list[Line], check: Path | None) -> str:
    columns: dict[str, Any] = {}
    for d in decrypted:
        entry: dict[str, Any] = {"kind": d.column.kind, "precision": d.column.precision, "groups": {}, "fractions": {}}
        for line in lines:
            figure = line.figure
            if figure.column != d.column.name:
                continue
            value: Any = int(figure.value) if figure.statistic == "count" and figure.value is not None else (line.text or None)
            if figure.group_by is None:
                entry[figure.statistic] = value
                if figure.statistic in ("mean", "variance"):
                    entry["fractions"][figure.statistic] = _fraction_text(figure.value)
            else:
                groups = entry["groups"].setdefault(figure.group_by, [])
                if not groups or groups[-1]["key"] != figure.group:
                    groups.append({"key": figure.group})
                groups[-1][figure.statistic] = value
        columns[d.column.name] = entry
    document: dict[str, Any] = {
        "results": str(results.path),
        "table": results.document.get("table"),
        "rows": results.document.get("rows"),
        "key_id": results.layout.key_id,
        "columns": columns,
    }
    if check is not None:
        document["check"] = {
            "table": str(check),
            "agrees": all(line.agrees for line in lines),
            "differences": [
                {
                    "column": line.figure.column,
                    "statistic": line.figure.statistic,
                    "group_by": line.figure.group_by,
                    "group": line.figure.group,
                    "decrypted": line.text,
                    "clear": line.clear,
                }
                for line in lines
                if not line.agrees
            ],
        }
    return json.dumps(document, indent=2)


def format_csv(lines: list[Line]) -> str:
    buffer = io.StringIO()
    writer = csv.writer(buffer, lineterminator="\n")
    checked = bool(lines) and lines[0].clear is not None
    writer.writerow(["column", "group_by", "group", "statistic", "value", *(["clear", "agrees"] if checked else [])])
    for line in lines:
        f = line.figure
        row = [f.column, f.group_by or "", "" if f.group_by is None else group_text(f.group), f.statistic, line.text]
        if checked:
            row += [line.clear or "", "yes" if line.agrees else "no"]
        writer.writerow(row)
    return buffer.getvalue().rstrip("\n")


def decrypt_and_report(results_path: Path, key: OwnerKey, check: Path | None, output_format: str) -> tuple[str, int]:
    """The report in `output_format` and the number of statistics that differ from the clear table."""
    results = read_results(results_path)
    decrypted = decrypt_results(results, key)
    expected = None if check is None else clear_figures(check, decrypted)
    lines = report_lines(decrypted, expected)
    differing = sum(line.agrees is False for line in lines)
    if output_format == "json":
        return format_json(results, decrypted, lines, check), differing
    if output_format == "csv":
        return format_csv(lines), differing
    return format_table(results, decrypted, lines), differing
