"""The three steps on a synthetic table, checked against the clear computation, with throughputs.

The working directory has two parts, as the parties would: owner/ holds the original table and
the secret context; shared/ holds what the computing party sees (the encrypted table, the public
context) and the results it sends back.
"""

from __future__ import annotations

import random
import tempfile
import time
from pathlib import Path

import pyarrow as pa
import pyarrow.parquet as pq

from .compute import compute_statistics
from .decrypt import decrypt_and_report
from .encrypt import encrypt_table

REGIONS = ("north", "south", "east", "west", "centre")

# The synthetic table's columns: a clear key, an integer column and a float column of cents.
KEY_COLUMN = "region"
INTEGER_COLUMN = "quantity"
FLOAT_COLUMN = "price"
FLOAT_PRECISION = 2


def make_table(path: Path, rows: int, seed: int = 14) -> None:
    """Writes a reproducible table: a region, an integer quantity and a price with two fraction digits."""
    generator = random.Random(seed)
    table = pa.table(
        {
            KEY_COLUMN: [generator.choice(REGIONS) for _ in range(rows)],
            INTEGER_COLUMN: pa.array([generator.randint(-1_000, 1_000_000) for _ in range(rows)], pa.int64()),
            FLOAT_COLUMN: pa.array(
                [generator.randint(-50_000, 5_000_000) / 100 for _ in range(rows)], pa.float64()
            ),
        }
    )
    pq.write_table(table, path)


def run_demo(
    rows: int, threads: int | None, workers: int, directory: Path | None, progress: bool = True
) -> int:
    """Runs encrypt, compute and decrypt --check; returns the number of differing statistics."""
    if directory is None:
        with tempfile.TemporaryDirectory(prefix="razozar-demo-") as temporary:
            return _run_in(Path(temporary), rows, threads, workers, progress)
    return _run_in(directory, rows, threads, workers, progress)


def _run_in(directory: Path, rows: int, threads: int | None, workers: int, progress: bool) -> int:
    started = time.perf_counter()
    owner = directory / "owner"
    shared = directory / "shared"
    owner.mkdir(parents=True, exist_ok=True)
    shared.mkdir(parents=True, exist_ok=True)
    original = owner / "sales.parquet"
    secret = owner / "secret_context.bin"
    encrypted = shared / "sales.encrypted.parquet"
    results = shared / "sales.results.json"
    make_table(original, rows)
    print(f"synthetic table: {rows:,} rows ({KEY_COLUMN}, {INTEGER_COLUMN}, {FLOAT_COLUMN}) in {original}")

    encrypted_report = encrypt_table(
        original,
        encrypted,
        secret,
        [INTEGER_COLUMN, FLOAT_COLUMN],
        [KEY_COLUMN],
        precision=FLOAT_PRECISION,
        threads=threads,
        progress=progress,
    )
    compute_report = compute_statistics(encrypted, results, workers=workers, progress=progress)
    decrypt_started = time.perf_counter()
    differences = decrypt_and_report(results, secret, original=original)
    decrypt_seconds = time.perf_counter() - decrypt_started
    total_seconds = time.perf_counter() - started

    per_value = encrypted_report.bytes_on_disk / max(encrypted_report.ciphertexts, 1)
    print(f"{'step':<9} {'seconds':>8} {'rows/s':>9}  notes")
    print(
        f"{'encrypt':<9} {encrypted_report.seconds:>8.2f} {encrypted_report.rows_per_second:>9,.0f}  "
        f"{encrypted_report.threads} thread(s), {encrypted_report.row_groups} row groups, "
        f"{per_value:,.0f} bytes per encrypted value on disk"
    )
    print(
        f"{'compute':<9} {compute_report.seconds:>8.2f} {compute_report.rows_per_second:>9,.0f}  "
        f"{compute_report.workers} worker(s); rows/s excludes the "
        f"{compute_report.seconds - compute_report.computing_seconds:.1f} s of starting the cluster"
    )
    print(f"{'decrypt':<9} {decrypt_seconds:>8.2f} {rows / decrypt_seconds:>9,.0f}  with the clear check")
    print(f"whole run: {total_seconds:.1f} s")
    return differences
