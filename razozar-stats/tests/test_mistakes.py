"""Every user mistake: exit status 1 (2 for a malformed command line), one line `error: ...` naming
the file and, where they apply, the column, the data row (from 1) and the offending text; no
traceback; and no output file, not even a partial one."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
from collections.abc import Callable
from dataclasses import dataclass
from pathlib import Path

import pyarrow as pa
import pyarrow.parquet as pq
import pytest

from razozar_stats.keys import generate_key

from .helpers import run

CSV = "region,price,n\nnorth,1.5,1\nsouth,2.25,2\nnorth,abc,3\neast,4,4\n"


@dataclass(frozen=True)
class Files:
    """An owner's directory (clear tables, keys) and a shared one (what the steps write)."""

    owner: Path
    shared: Path
    key: Path
    other_key: Path
    clear_csv: Path
    clear_parquet: Path
    encrypted: Path
    results: Path


@pytest.fixture(scope="module")
def files(tmp_path_factory: pytest.TempPathFactory, scheduler: str) -> Files:
    owner, shared = tmp_path_factory.mktemp("owner"), tmp_path_factory.mktemp("shared")
    key, other_key = owner / "owner.key", owner / "other.key"
    generate_key(key)
    generate_key(other_key)
    clear_csv = owner / "t.csv"
    clear_csv.write_text(CSV.replace("abc", "3.5"))
    clear_parquet = owner / "t.parquet"
    pq.write_table(pa.table({"region": ["north", "south"], "price": [1.5, 2.25], "n": [1, 2]}), clear_parquet)
    encrypted, results = shared / "t.encrypted.parquet", shared / "t.results.json"
    from razozar_stats.cli import main

    assert main(["encrypt", str(clear_csv), "--key", str(key), "--columns", "price,n", "--group-keys", "region",
                 "--output", str(encrypted), "--row-group-rows", "2"]) == 0
    assert main(["compute", str(encrypted), "--scheduler", scheduler, "--output", str(results)]) == 0
    return Files(owner, shared, key, other_key, clear_csv, clear_parquet, encrypted, results)


def _damaged(files: Files, directory: Path) -> Path:
    """The encrypted table with the ciphertext of column n, data row 3, cut short."""
    table = pq.read_table(files.encrypted)
    cells = [bytes(cell or b"") for cell in table.column("n").to_pylist()]
    cells[2] = cells[2][:100]
    damaged = table.set_column(table.schema.get_field_index("n"), "n", pa.array(cells, pa.binary()))
    path = directory / "damaged.encrypted.parquet"
    pq.write_table(damaged, path, row_group_size=2)
    return path


def _text(directory: Path, name: str, content: str) -> Path:
    (directory / name).write_text(content)
    return directory / name


# (why, arguments given the files and a scratch directory, expected exit status, texts the line holds)
Arguments = Callable[[Files, Path], list[object]]
MISTAKES: list[tuple[str, Arguments, int, list[str]]] = [
    ("unknown column", lambda f, d: ["encrypt", f.clear_csv, "--key", f.key, "--columns", "prise", "--output", d / "o.parquet"],
     1, ["t.csv: no column 'prise'", "its columns: region, price, n"]),
    ("unknown group key at encrypt", lambda f, d: ["encrypt", f.clear_csv, "--key", f.key, "--columns", "n", "--group-keys", "regio", "--output", d / "o.parquet"],
     1, ["t.csv: no column 'regio'"]),
    ("unknown group key at compute", lambda f, d: ["compute", f.encrypted, "--group-by", "regio", "--output", d / "r.json"],
     1, ["t.encrypted.parquet: no group-key column 'regio'", "its group keys: region"]),
    ("non-numeric cell", lambda f, d: ["encrypt", _text(d, "bad.csv", CSV), "--key", f.key, "--columns", "n,price", "--output", d / "o.parquet"],
     1, ["bad.csv: column 'price', row 3: 'abc' is not a number"]),
    ("two columns of one name", lambda f, d: ["encrypt", _text(d, "two.csv", "a,n,n\nx,1,2\n"), "--key", f.key, "--columns", "n", "--output", d / "o.parquet"],
     1, ["two.csv: 2 columns are named 'n'"]),
    ("a column named twice", lambda f, d: ["encrypt", f.clear_csv, "--key", f.key, "--columns", "n", "--group-keys", "n", "--output", d / "o.parquet"],
     1, ["column 'n' is named more than once"]),
    ("integer beyond 1,000 bits", lambda f, d: ["encrypt", _text(d, "big.csv", f"n\n1\n{2**1000}\n"), "--key", f.key, "--columns", "n", "--output", d / "o.parquet"],
     1, ["big.csv: column 'n', row 2: '10715086071862673209", "...' has more than 1000 bits"]),
    ("float beyond its precision", lambda f, d: ["encrypt", _text(d, "f.csv", "x\n1.5\n1e18\n"), "--key", f.key, "--columns", "x", "--output", d / "o.parquet"],
     1, ["f.csv: column 'x', row 2: 1e+18 does not fit in fixed point with 2 fraction digits"]),
    ("key path that does not exist", lambda f, d: ["encrypt", f.clear_csv, "--key", d / "owner.kye", "--columns", "n", "--output", d / "o.parquet"],
     1, ["owner.kye: no such key file"]),
    ("a file that is not a key", lambda f, d: ["encrypt", f.clear_csv, "--key", f.clear_csv, "--columns", "n", "--output", d / "o.parquet"],
     1, ["t.csv is not a secret context"]),
    ("the results file as a key", lambda f, d: ["decrypt", f.results, "--key", f.results],
     1, ["t.results.json is not a secret context"]),
    ("another owner's key at decrypt", lambda f, d: ["decrypt", f.results, "--key", f.other_key],
     1, ["t.results.json was computed under key", "but ", "other.key holds key"]),
    ("keygen over an existing key", lambda f, d: ["keygen", f.key], 1, ["owner.key already exists"]),
    ("encrypted table to encrypt", lambda f, d: ["encrypt", f.encrypted, "--key", f.key, "--columns", "n", "--output", d / "o.parquet"],
     1, ["t.encrypted.parquet is an encrypted table"]),
    ("clear table to compute", lambda f, d: ["compute", f.clear_parquet, "--output", d / "r.json"],
     1, ["t.parquet is not an encrypted table", "encrypt it first"]),
    ("results to compute", lambda f, d: ["compute", f.results, "--output", d / "r.json"],
     1, ["t.results.json is not an encrypted table (not a Parquet file)"]),
    ("encrypted table to decrypt", lambda f, d: ["decrypt", f.encrypted, "--key", f.key],
     1, ["t.encrypted.parquet is a Parquet table, not a results file"]),
    ("clear table to decrypt", lambda f, d: ["decrypt", f.clear_csv, "--key", f.key],
     1, ["t.csv is not a results file"]),
    ("key to decrypt", lambda f, d: ["decrypt", f.key, "--key", f.key], 1, ["owner.key is not a results file"]),
    ("key as the table to check", lambda f, d: ["decrypt", f.results, "--key", f.key, "--check", f.key],
     1, ["owner.key: unknown table format '.key'"]),
    ("a damaged ciphertext cell", lambda f, d: ["compute", _damaged(f, d), "--output", d / "r.json"],
     1, ["damaged.encrypted.parquet: column 'n', row 3: damaged ciphertext"]),
    ("an unknown option", lambda f, d: ["encrypt", f.clear_csv, "--key", f.key, "--columns", "n", "--colour"], 2, ["unrecognized arguments: --colour"]),
    ("a bad precision", lambda f, d: ["encrypt", f.clear_csv, "--key", f.key, "--columns", "price", "--precision", "20", "--output", d / "o.parquet"],
     1, ["the precision must be from 0 to 19 fraction digits, not 20"]),
]


@pytest.mark.parametrize(("why", "arguments", "status", "texts"), MISTAKES, ids=[m[0] for m in MISTAKES])
def test_a_mistake_ends_in_one_line_and_no_output(
    tmp_path: Path, capfd: pytest.CaptureFixture[str], files: Files, scheduler: str,
    why: str, arguments: Arguments, status: int, texts: list[str],
) -> None:
    given = [str(a) for a in arguments(files, tmp_path)]
    if given[0] == "compute" and "--group-by" not in given:
        given += ["--scheduler", scheduler]
    before = {p: p.stat().st_mtime_ns for d in (tmp_path, files.owner, files.shared) for p in d.iterdir()}
    result = run(capfd, *given)
    assert result.status == status, result.err
    assert result.out == ""
    last = result.err.splitlines()[-1]
    for text in texts:
        assert text in last
    if status == 1:
        assert result.err.count("\n") == 1 and result.err.startswith("error: "), result.err
    after = {p: p.stat().st_mtime_ns for d in (tmp_path, files.owner, files.shared) for p in d.iterdir()}
    assert after == before


def test_a_damaged_cell_found_by_a_worker_of_its_own_cluster_prints_one_line(files: Files, tmp_path: Path) -> None:
    """Run as a user runs it: the command starts its own cluster, whose workers share its stderr."""
    command = shutil.which("razozar-stats", path=os.path.dirname(sys.executable))
    assert command is not None
    completed = subprocess.run(
        [command, "compute", str(_damaged(files, tmp_path)), "--output", str(tmp_path / "r.json")],
        capture_output=True, text=True, timeout=120, cwd=tmp_path,
    )
    assert completed.returncode == 1
    assert completed.stdout == ""
    assert completed.stderr.splitlines() == [
        f"error: {tmp_path / 'damaged.encrypted.parquet'}: column 'n', row 3: damaged ciphertext"
        + completed.stderr.split("damaged ciphertext", 1)[1].rstrip("\n")
    ]
    assert sorted(p.name for p in tmp_path.iterdir()) == ["damaged.encrypted.parquet"]
