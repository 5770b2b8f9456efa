"""The command line: encrypt, compute, decrypt, and demo, which chains them."""

from __future__ import annotations

import argparse
import sys
from pathlib import Path
from typing import Sequence

from .compute import compute_statistics
from .decrypt import decrypt_and_report
from .demo import run_demo
from .encrypt import encrypt_table


def _names(text: str) -> list[str]:
    return [name.strip() for name in text.split(",") if name.strip()]


def _positive(text: str) -> int:
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError(f"{text} is not a positive number")
    return value


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="encrypted_statistics.py",
        description="Statistics of encrypted table columns, computed without the secret context.",
    )
    steps = parser.add_subparsers(dest="step", required=True)

    encrypt = steps.add_parser("encrypt", help="the owner: encrypt numeric columns of a CSV or Parquet table")
    encrypt.add_argument("table", type=Path, help="the clear table (.csv, .parquet or .pq)")
    encrypt.add_argument("--columns", type=_names, required=True, help="comma-separated columns to encrypt")
    encrypt.add_argument(
        "--group-keys", type=_names, default=[], help="comma-separated columns kept in clear to group by"
    )
    encrypt.add_argument(
        "--secret-context", type=Path, required=True, help="the owner's secret context; made if missing"
    )
    encrypt.add_argument(
        "--output", type=Path, help="the encrypted Parquet file (default: TABLE.encrypted.parquet)"
    )
    encrypt.add_argument(
        "--precision", type=int, default=2, help="fraction digits kept of float columns (default 2)"
    )
    encrypt.add_argument("--threads", type=_positive, help="encryption threads (default: one per core)")
    encrypt.add_argument(
        "--row-group-rows", type=_positive, help="rows per row group (default: about 16 MiB of ciphertexts)"
    )
    encrypt.add_argument("--no-progress", action="store_true", help="no progress bar")

    compute = steps.add_parser(
        "compute", help="the computing party: statistics of an encrypted table on Dask"
    )
    compute.add_argument("table", type=Path, help="the encrypted Parquet file")
    compute.add_argument("--output", type=Path, help="the results file (default: TABLE.results.json)")
    compute.add_argument("--public-context", type=Path, help="default: the file written beside the table")
    compute.add_argument(
        "--group-by", type=_names, help="comma-separated key columns (default: every key column)"
    )
    compute.add_argument(
        "--scheduler", help="address of a running Dask scheduler (default: a new local cluster)"
    )
    compute.add_argument(
        "--workers", type=_positive, default=2, help="worker processes of the local cluster (default 2)"
    )
    compute.add_argument("--no-progress", action="store_true", help="no progress bar")

    decrypt = steps.add_parser("decrypt", help="the owner: decrypt and print the results")
    decrypt.add_argument("results", type=Path, help="the results file of the compute step")
    decrypt.add_argument("--secret-context", type=Path, required=True, help="the owner's secret context")
    decrypt.add_argument(
        "--check", type=Path, metavar="TABLE", help="compare with the clear computation on TABLE"
    )

    demo = steps.add_parser("demo", help="all three steps on a synthetic table, with --check")
    demo.add_argument(
        "--rows", type=_positive, default=100_000, help="rows of the synthetic table (default 100,000)"
    )
    demo.add_argument("--threads", type=_positive, help="encryption threads (default: one per core)")
    demo.add_argument("--workers", type=_positive, default=2, help="worker processes (default 2)")
    demo.add_argument("--directory", type=Path, help="keep the files here (default: a temporary directory)")
    demo.add_argument("--no-progress", action="store_true", help="no progress bars")
    return parser


def _run(arguments: argparse.Namespace) -> int:
    if arguments.step == "encrypt":
        table: Path = arguments.table
        output = arguments.output or table.with_name(table.stem + ".encrypted.parquet")
        encrypted = encrypt_table(
            table,
            output,
            arguments.secret_context,
            arguments.columns,
            arguments.group_keys,
            precision=arguments.precision,
            threads=arguments.threads,
            row_group_rows=arguments.row_group_rows,
            progress=not arguments.no_progress,
        )
        print(
            f"encrypted {encrypted.rows:,} rows of {encrypted.columns} column(s) with {encrypted.threads} thread(s)"
            f" in {encrypted.seconds:.2f} s: {encrypted.rows_per_second:,.0f} rows/s; wrote {output}"
        )
        return 0
    if arguments.step == "compute":
        source: Path = arguments.table
        results = arguments.output or source.with_name(
            source.stem.removesuffix(".encrypted") + ".results.json"
        )
        computed = compute_statistics(
            source,
            results,
            group_by=arguments.group_by,
            scheduler=arguments.scheduler,
            workers=arguments.workers,
            progress=not arguments.no_progress,
            public_context=arguments.public_context,
        )
        print(
            f"computed on {computed.rows:,} rows with {computed.workers} worker(s) in {computed.seconds:.2f} s"
            f" ({computed.rows_per_second:,.0f} rows/s once the cluster was up); wrote {results}"
        )
        return 0
    if arguments.step == "decrypt":
        return 1 if decrypt_and_report(arguments.results, arguments.secret_context, arguments.check) else 0
    return (
        1
        if run_demo(
            arguments.rows,
            arguments.threads,
            arguments.workers,
            arguments.directory,
            not arguments.no_progress,
        )
        else 0
    )


def main(argv: Sequence[str] | None = None) -> int:
    """Runs one step; returns the exit status (1 on an error or a failed check)."""
    arguments = _parser().parse_args(argv)
    try:
        return _run(arguments)
    except (ValueError, OSError) as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
