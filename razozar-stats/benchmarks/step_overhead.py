"""What the encrypt and compute steps spend beyond the library's calls, in processor time.

Alternates, in one process, the step's work with the bare calls it makes (one compute task of a row
group against as many `mul` calls; the whole encrypt step on one thread against as many `encrypt`
calls), so that both see the same machine; prints the medians and their ratio.

    .venv/bin/python razozar-stats/benchmarks/step_overhead.py [--rows 20000]
"""

from __future__ import annotations

import argparse
import statistics
import tempfile
import time
from collections.abc import Callable
from pathlib import Path
from typing import Any

import pyarrow.parquet as pq

from razozar_stats.compute import partial_sums
from razozar_stats.demo import FLOAT_COLUMN, FLOAT_PRECISION, INTEGER_COLUMN, KEY_COLUMN, make_table
from razozar_stats.encrypt import encrypt_table
from razozar_stats.encrypted_table import open_encrypted_table
from razozar_stats.keys import Ciphertext, PublicContext, generate_key, read_key

COLUMNS = [INTEGER_COLUMN, FLOAT_COLUMN]


def processor_seconds(work: Callable[[], Any]) -> float:
    started = time.process_time()
    work()
    return time.process_time() - started


def median_ratio(step: Callable[[], Any], bare: Callable[[], Any], rounds: int) -> tuple[float, float]:
    steps, bares = [], []
    for _ in range(rounds):
        steps.append(processor_seconds(step))
        bares.append(processor_seconds(bare))
    return statistics.median(steps), statistics.median(bares)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=20_000)
    parser.add_argument("--rounds", type=int, default=5)
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="razozar-stats-overhead-") as name:
        directory = Path(name)
        source, key_path, encrypted = directory / "t.parquet", directory / "k.key", directory / "t.encrypted.parquet"
        make_table(source, arguments.rows)
        generate_key(key_path)
        key = read_key(key_path)
        clear = pq.read_table(source)
        values = [clear.column(name).to_pylist() for name in COLUMNS]

        def encrypt_step() -> None:
            encrypt_table(source, encrypted, key, COLUMNS, [KEY_COLUMN], precision=FLOAT_PRECISION, threads=1)

        def bare_encrypts() -> None:
            key.context.set_precision(FLOAT_PRECISION)
            for column in values:
                for value in column:
                    key.context.encrypt(value)

        step, bare = median_ratio(encrypt_step, bare_encrypts, arguments.rounds)
        print(f"encrypt step, {arguments.rows:,} rows, 1 thread: {step:.3f} s; bare encrypts {bare:.3f} s;"
              f" ratio {bare / step:.2f}")

        table = open_encrypted_table(encrypted)
        task = (str(table.path), 0, 1, table.layout.as_dict(), [KEY_COLUMN], table.public_context)
        context = PublicContext.from_bytes(table.public_context)
        group = pq.ParquetFile(table.path).read_row_group(0, columns=COLUMNS)
        ciphertexts = [[Ciphertext.from_bytes(c) for c in group.column(name).to_pylist()] for name in COLUMNS]

        def bare_muls() -> None:
            for column in ciphertexts:
                for ciphertext in column:
                    context.mul(ciphertext, ciphertext)

        step, bare = median_ratio(lambda: partial_sums(*task), bare_muls, arguments.rounds)
        print(f"compute task, one row group of {table.row_counts[0]:,} rows: {step:.3f} s; bare muls {bare:.3f} s;"
              f" ratio {bare / step:.2f}")


if __name__ == "__main__":
    main()
