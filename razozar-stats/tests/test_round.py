"""The whole round (keygen, encrypt, compute, decrypt) gives every statistic exactly, as computed
independently from the clear numbers."""

from __future__ import annotations

import csv
import io
import json
import random
from decimal import Decimal
from fractions import Fraction
from pathlib import Path
from typing import Any

import pytest

from .helpers import run
from .known import KEY, KnownTable, make_known_table, standard_deviation_digits

# Fraction digits printed beyond the column's precision where a decimal does not end.
EXTRA_DIGITS = 20


def encrypt_and_compute(
    capfd: pytest.CaptureFixture[str], directory: Path, table: Path, key: Path, scheduler: str, columns: list[str], precision: int
) -> Path:
    encrypted, results = directory / "t.encrypted.parquet", directory / "t.results.json"
    step = run(capfd, "encrypt", table, "--key", key, "--columns", ",".join(columns), "--group-keys", KEY,
               "--precision", precision, "--row-group-rows", 64, "--output", encrypted)
    assert step.status == 0, step.err
    step = run(capfd, "compute", encrypted, "--scheduler", scheduler, "--output", results)
    assert step.status == 0, step.err
    return results


def assert_matches(known: KnownTable, document: dict[str, Any]) -> None:
    """Every figure of the JSON report equals the one computed from the clear numbers."""
    for name in known.columns:
        reported = document["columns"][name]
        expected = known.expected(name)
        places = (known.precision[name] or 0) + EXTRA_DIGITS
        assert reported["count"] == expected["count"]
        assert Fraction(reported["sum"]) == expected["sum"]
        assert Fraction(reported["fractions"]["mean"]) == expected["mean"]
        assert abs(Fraction(reported["mean"]) - expected["mean"]) <= Fraction(1, 2 * 10**places)
        assert Fraction(reported["fractions"]["variance"]) == expected["variance"]
        assert abs(Fraction(reported["variance"]) - expected["variance"]) <= Fraction(1, 2 * 10**places)
        assert expected["variance"] is not None
        assert Decimal(reported["standard_deviation"]) == standard_deviation_digits(expected["variance"], places)
        groups = {g["key"]: g for g in reported["groups"][KEY]}
        expected_groups = known.expected_groups(name)
        assert set(groups) == set(expected_groups)
        for group, (count, total) in expected_groups.items():
            assert groups[group]["count"] == count
            assert Fraction(groups[group]["sum"]) == total
            assert abs(Fraction(groups[group]["mean"]) - total / count) <= Fraction(1, 2 * 10**places)


@pytest.fixture(scope="module")
def known() -> KnownTable:
    return make_known_table(300, precision=3)


def test_every_statistic_equals_the_independent_computation_in_each_format(
    tmp_path: Path, capfd: pytest.CaptureFixture[str], known: KnownTable, key: Path, scheduler: str
) -> None:
    table = known.write_csv(tmp_path / "t.csv")
    results = encrypt_and_compute(capfd, tmp_path, table, key, scheduler, known.columns, 3)

    as_json = run(capfd, "decrypt", results, "--key", key, "--format", "json", "--check", table)
    assert as_json.status == 0, as_json.err
    document = json.loads(as_json.out)
    assert document["check"] == {"table": str(table), "agrees": True, "differences": []}
    assert_matches(known, document)

    # The CSV and the table give the same texts as the JSON.
    as_csv = run(capfd, "decrypt", results, "--key", key, "--format", "csv")
    rows = list(csv.DictReader(io.StringIO(as_csv.out)))
    huge = {row["statistic"]: row["value"] for row in rows if row["column"] == "huge" and not row["group_by"]}
    assert huge == {s: str(document["columns"]["huge"][s]) for s in ("count", "sum", "mean", "variance", "standard_deviation")}
    assert len(rows) == sum(5 + 3 * len(known.expected_groups(n)) for n in known.columns)
    as_table = run(capfd, "decrypt", results, "--key", key)
    assert as_table.status == 0
    for row in rows:
        assert row["value"] in as_table.out
    # A 1,000-bit column's sum of squares has about 2,000 bits: its variance is printed in full.
    assert len(document["columns"]["huge"]["variance"].split(".")[0]) > 590


def test_check_exits_1_naming_each_statistic_that_differs(
    tmp_path: Path, capfd: pytest.CaptureFixture[str], known: KnownTable, key: Path, scheduler: str
) -> None:
    table = known.write_csv(tmp_path / "t.csv")
    results = encrypt_and_compute(capfd, tmp_path, table, key, scheduler, ["small"], 3)
    changed = tmp_path / "changed.csv"
    lines = table.read_text().splitlines()
    cells = lines[1].split(",")
    cells[1] = str(int(cells[1]) + 1)
    changed.write_text("\n".join([lines[0], ",".join(cells), *lines[2:]]) + "\n")

    checked = run(capfd, "decrypt", results, "--key", key, "--format", "json", "--check", changed)
    assert checked.status == 1
    differing = {(d["statistic"], d["group"]) for d in json.loads(checked.out)["check"]["differences"]}
    # One value of the first row changed: the column's sum, mean, variance and deviation, and its group's sum and mean.
    group = cells[0] or None
    assert differing == {("sum", None), ("mean", None), ("variance", None), ("standard_deviation", None), ("sum", group), ("mean", group)}
    as_table = run(capfd, "decrypt", results, "--key", key, "--check", changed)
    assert as_table.status == 1 and as_table.out.count("DIFFERS") == 6


@pytest.mark.parametrize("precision", range(20))
def test_floats_at_every_precision_come_back_exactly(
    tmp_path: Path, capfd: pytest.CaptureFixture[str], key: Path, scheduler: str, precision: int
) -> None:
    # Values k / 10^precision with |k| < 2^50 and |value| * 10^precision < 2^64: held exactly as k.
    generator = random.Random(precision)
    bound = min(2**50, int(1.8 * 10**precision))
    held: list[int | None] = [generator.randint(-bound, bound) for _ in range(12)]
    known = KnownTable([generator.choice(["a", "b"]) for _ in held], {"x": held}, {"x": precision})
    table = known.write_csv(tmp_path / "t.csv")
    results = encrypt_and_compute(capfd, tmp_path, table, key, scheduler, ["x"], precision)
    decrypted = run(capfd, "decrypt", results, "--key", key, "--format", "json", "--check", table)
    assert decrypted.status == 0, decrypted.out + decrypted.err
    document = json.loads(decrypted.out)
    assert document["columns"]["x"]["kind"] == "float" and document["columns"]["x"]["precision"] == precision
    assert_matches(known, document)


def test_an_empty_column_and_a_single_value_give_counts_and_no_undefined_figure(
    tmp_path: Path, capfd: pytest.CaptureFixture[str], key: Path, scheduler: str
) -> None:
    table = tmp_path / "t.csv"
    table.write_text("region,x,y\nnorth,,5\nsouth,,\n")
    results = encrypt_and_compute(capfd, tmp_path, table, key, scheduler, ["x", "y"], 2)
    decrypted = run(capfd, "decrypt", results, "--key", key, "--format", "json", "--check", table)
    assert decrypted.status == 0, decrypted.err
    columns = json.loads(decrypted.out)["columns"]
    assert [columns["x"][s] for s in ("count", "sum", "mean", "variance", "standard_deviation")] == [0, "0", None, None, None]
    assert [columns["y"][s] for s in ("count", "sum", "mean", "variance", "standard_deviation")] == [1, "5", "5", None, None]
    assert columns["y"]["groups"][KEY] == [{"key": "north", "count": 1, "sum": "5", "mean": "5"}]
