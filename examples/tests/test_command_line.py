"""The command line: the demo end to end, and precise refusals that leave no file behind."""

from __future__ import annotations

import math
import re
from pathlib import Path

import pyarrow as pa
import pyarrow.parquet as pq
import pytest

from column_statistics.cli import main


def test_the_demo_runs_the_three_steps_and_its_check_passes(
    tmp_path: Path, capsys: pytest.CaptureFixture[str]
) -> None:
    status = main(["demo", "--rows", "1500", "--workers", "2", "--no-progress", "--directory", str(tmp_path)])
    output = capsys.readouterr().out
    assert status == 0, output
    assert "every statistic agrees with the clear computation" in output
    for step in ("encrypt", "compute", "decrypt"):
        assert re.search(rf"^{step} +[0-9.]+ +[0-9,]+  ", output, re.MULTILINE), step  # seconds, rows/s
    assert (tmp_path / "shared" / "sales.results.json").exists()
    assert not list((tmp_path / "shared").glob("*secret*"))


def _table(path: Path, x: float) -> Path:
    table = pa.table({"region": ["north", "south"], "n": pa.array([1, 2], pa.int64()), "x": [1.5, x]})
    pq.write_table(table, path)
    return path


REFUSALS = [
    (["--columns", "nope"], 2.5, "has no column 'nope'", "an unknown column"),
    (["--columns", "region"], 2.5, "column 'region': 'north' is not a number", "a text column"),
    (
        ["--columns", "x"],
        1e18,
        "column 'x', row 1: 1e+18 does not fit in fixed point with 2 fraction digits",
        "a float too large",
    ),
    (["--columns", "x"], math.nan, "column 'x', row 1: nan does not fit in fixed point", "not a number"),
    (
        ["--columns", "n", "--group-keys", "n"],
        2.5,
        "column 'n' is named more than once",
        "a column named twice",
    ),
    (
        ["--columns", "x", "--precision", "-1"],
        2.5,
        "the precision must be from 0 to 19",
        "a negative precision",
    ),
]


@pytest.mark.parametrize(("arguments", "x", "message", "why"), REFUSALS, ids=[r[3] for r in REFUSALS])
def test_encrypt_refuses_with_a_precise_error_and_writes_no_table(
    tmp_path: Path, capsys: pytest.CaptureFixture[str], arguments: list[str], x: float, message: str, why: str
) -> None:
    source = _table(tmp_path / "clear.parquet", x)
    output = tmp_path / "out" / "clear.encrypted.parquet"
    output.parent.mkdir()
    status = main(
        [
            "encrypt",
            str(source),
            *arguments,
            "--secret-context",
            str(tmp_path / "key.bin"),
            "--output",
            str(output),
            "--no-progress",
        ]
    )
    assert status == 1
    assert message in capsys.readouterr().err
    assert list(output.parent.iterdir()) == []


def test_encrypt_refuses_integers_too_large_for_exact_sums(
    tmp_path: Path, capsys: pytest.CaptureFixture[str]
) -> None:
    source = tmp_path / "clear.csv"
    source.write_text(f"n\n1\n{2**1000}\n")
    status = main(
        [
            "encrypt",
            str(source),
            "--columns",
            "n",
            "--secret-context",
            str(tmp_path / "key.bin"),
            "--no-progress",
        ]
    )
    assert status == 1
    assert "column 'n', row 1: the integer has more than 1000 bits" in capsys.readouterr().err


def test_compute_refuses_a_group_key_that_the_table_does_not_have(
    tmp_path: Path, capsys: pytest.CaptureFixture[str]
) -> None:
    source = _table(tmp_path / "clear.parquet", 2.5)
    encrypted = tmp_path / "clear.encrypted.parquet"
    main(
        [
            "encrypt",
            str(source),
            "--columns",
            "n,x",
            "--group-keys",
            "region",
            "--secret-context",
            str(tmp_path / "key.bin"),
            "--output",
            str(encrypted),
            "--no-progress",
        ]
    )
    status = main(["compute", str(encrypted), "--group-by", "n", "--no-progress"])
    assert status == 1
    assert "'n' is not a group-key column" in capsys.readouterr().err
