"""The command line `razozar-stats`: keygen, encrypt, compute, decrypt, and demo, which chains them.

Every mistake a user can make ends in one line `error: ...` on standard error and exit status 1
(2 for a malformed command line); a failed --check ends in status 1 too.
"""

from __future__ import annotations

import argparse
import json
import os
import sys
from collections.abc import Sequence
from pathlib import Path

from . import __version__
from .errors import UserError
from .keys import generate_key, read_key, short_id


def _names(text: str) -> list[str]:
    names = [name.strip() for name in text.split(",")]
    if not all(names):
        raise argparse.ArgumentTypeError(f"{text!r} is not a comma-separated list of column names")
    return names


def _positive(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        value = 0
    if value < 1:
        raise argparse.ArgumentTypeError(f"{text!r} is not a positive whole number")
    return value


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="razozar-stats",
        description="Column statistics of an encrypted table, computed on Dask by a party without the key.",
    )
    parser.add_argument("--version", action="version", version=f"razozar-stats {__version__}")
    steps = parser.add_subparsers(dest="step", required=True, metavar="STEP")

    keygen = steps.add_parser("keygen", help="the owner: make a new secret key file")
    keygen.add_argument("key", type=Path, help="the key file to create (readable by its owner only)")

    encrypt = steps.add_parser("encrypt", help="the owner: encrypt numeric columns of a CSV or Parquet table")
    encrypt.add_argument("table", type=Path, help="the clear table (.csv, .parquet or .pq)")
    encrypt.add_argument("--key", type=Path, required=True, help="the owner's key file (from keygen)")
    encrypt.add_argument("--columns", type=_names, required=True, help="comma-separated numeric columns to encrypt")
    encrypt.add_argument("--group-keys", type=_names, default=[], help="comma-separated columns kept in clear to group by")
    encrypt.add_argument("--output", type=Path, help="the encrypted table (default: TABLE.encrypted.parquet)")
    encrypt.add_argument("--precision", type=int, default=2, help="fraction digits kept of float columns, 0 to 19 (default 2)")
    encrypt.add_argument("--threads", type=_positive, help="encryption threads (default: one per core)")
    encrypt.add_argument("--row-group-rows", type=_positive, help="rows per row group, the unit of work of compute")
    encrypt.add_argument("--progress", action="store_true", help="show a progress bar")
    encrypt.add_argument("--report", type=Path, help=argparse.SUPPRESS)  # the demo's measurements

    compute = steps.add_parser("compute", help="the computing party: the encrypted statistics, on Dask")
    compute.add_argument("table", type=Path, help="the encrypted table")
    compute.add_argument("--output", type=Path, help="the results file (default: TABLE.results.json)")
    compute.add_argument("--group-by", type=_names, help="comma-separated group keys (default: all of the table's)")
    compute.add_argument("--scheduler", help="address of a running Dask scheduler (default: a new local cluster)")
    compute.add_argument(
        "--timeout", type=_positive, default=20, help="seconds to wait for the scheduler to answer (default 20)"
    )
    compute.add_argument("--workers", type=_positive, default=2, help="worker processes of the local cluster (default 2)")
    compute.add_argument("--progress", action="store_true", help="show a progress bar")
    compute.add_argument("--report", type=Path, help=argparse.SUPPRESS)

    decrypt = steps.add_parser("decrypt", help="the owner: decrypt and print the statistics")
    decrypt.add_argument("results", type=Path, help="the results file of compute")
    decrypt.add_argument("--key", type=Path, required=True, help="the owner's key file")
    decrypt.add_argument("--check", type=Path, metavar="TABLE", help="compare with the statistics of the clear TABLE")
    decrypt.add_argument("--format", choices=("table", "json", "csv"), default="table", help="output format (default table)")
    decrypt.add_argument("--report", type=Path, help=argparse.SUPPRESS)

    demo = steps.add_parser("demo", help="every step on a synthetic table, checked, with a table of costs")
    demo.add_argument("--rows", type=_positive, default=100_000, help="rows of the synthetic table (default 100,000)")
    demo.add_argument("--threads", type=_positive, help="encryption threads (default: one per core)")
    demo.add_argument("--workers", type=_positive, default=2, help="worker processes (default 2)")
    demo.add_argument("--directory", type=Path, help="keep the files here (default: a temporary directory)")
    demo.add_argument("--json", type=Path, help="also write the step table as JSON to this file")
    return parser


def _default_output(table: Path, old_suffix: str, new_suffix: str) -> Path:
    stem = table.name.removesuffix(table.suffix).removesuffix(old_suffix)
    return table.with_name(stem + new_suffix)


def _write_report(path: Path | None, report: dict[str, object]) -> None:
    if path is not None:
        path.write_text(json.dumps(report))


def _keygen(arguments: argparse.Namespace) -> int:
    key_id = generate_key(arguments.key)
    print(f"wrote {arguments.key}: a new secret key, id {short_id(key_id)}; keep it, and give it to no one")
    return 0


def _encrypt(arguments: argparse.Namespace) -> int:
    from .encrypt import encrypt_table

    key = read_key(arguments.key)
    output = arguments.output or _default_output(arguments.table, "", ".encrypted.parquet")
    done = encrypt_table(
        arguments.table,
        output,
        key,
        arguments.columns,
        arguments.group_keys,
        precision=arguments.precision,
        threads=arguments.threads,
        row_group_rows=arguments.row_group_rows,
        progress=arguments.progress,
    )
    print(
        f"encrypted {done.rows:,} rows of {len(done.columns)} column(s) with {done.threads} thread(s) in"
        f" {done.seconds:.2f} s ({done.rows / max(done.seconds, 1e-9):,.0f} rows/s); wrote {output}"
        f" ({done.bytes_on_disk:,} bytes, key {short_id(key.key_id)})"
    )
    _write_report(
        arguments.report,
        {
            "rows": done.rows,
            "seconds": done.seconds,
            "threads": done.threads,
            "columns": [c.as_dict() for c in done.columns],
            "bytes": done.bytes_on_disk,
        },
    )
    return 0


def _compute(arguments: argparse.Namespace) -> int:
    from .compute import compute_statistics

    output = arguments.output or _default_output(arguments.table, ".encrypted", ".results.json")
    done = compute_statistics(
        arguments.table,
        output,
        group_by=arguments.group_by,
        scheduler=arguments.scheduler,
        workers=arguments.workers,
        progress=arguments.progress,
        timeout=arguments.timeout,
    )
    print(
        f"computed on {done.rows:,} rows with {done.workers} worker(s) in {done.seconds:.2f} s"
        f" ({done.rows / max(done.seconds, 1e-9):,.0f} rows/s, after {done.setup_seconds:.1f} s reaching the"
        f" cluster); wrote {output}"
    )
    _write_report(
        arguments.report,
        {
            "rows": done.rows,
            "seconds": done.seconds,
            "setup_seconds": done.setup_seconds,
            "workers": done.workers,
            "worker_peak_bytes": done.worker_peak_bytes,
            "worker_cpu_seconds": done.worker_cpu_seconds,
            "bytes": output.stat().st_size,
        },
    )
    return 0


def _decrypt(arguments: argparse.Namespace) -> int:
    import time

    from .decrypt import decrypt_and_report

    started = time.perf_counter()
    text, differing = decrypt_and_report(arguments.results, read_key(arguments.key), arguments.check, arguments.format)
    print(text)
    _write_report(arguments.report, {"seconds": time.perf_counter() - started, "differing": differing})
    return 1 if differing else 0


def _demo(arguments: argparse.Namespace) -> int:
    from .demo import run_demo

    return run_demo(arguments.rows, arguments.threads, arguments.workers, arguments.directory, arguments.json)


STEPS = {"keygen": _keygen, "encrypt": _encrypt, "compute": _compute, "decrypt": _decrypt, "demo": _demo}


def main(argv: Sequence[str] | None = None) -> int:
    """Runs one step; returns the exit status."""
    arguments = _parser().parse_args(argv)
    try:
        return STEPS[arguments.step](arguments)
    except UserError as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    except BrokenPipeError:  # the reader of standard output went away (`| head`): nothing more to say
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1
    except OSError as error:  # the system's own words name the file (a full disk, a permission)
        print(f"error: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("error: interrupted; no output was written", file=sys.stderr)
        return 130
