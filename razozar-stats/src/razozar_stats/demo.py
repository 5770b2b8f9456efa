"""Every step on a synthetic table, each run as its own process as the parties would run it, with
the check of every statistic and a table of what each step cost.

The working directory has two parts: owner/ holds the clear table and the key; shared/ holds what
the computing party sees (the encrypted table) and the results it sends back. Each step's rows a
second are set beside what its threads or workers do with bare library calls, measured in this
run with as many threads making the calls at once: threads x 10^6 / (sum over the encrypted
columns of one call's microseconds), with `encrypt` for the encrypt step and `mul` for compute.
"""

from __future__ import annotations

import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import asdict, dataclass
from pathlib import Path
from typing import Any

import pyarrow as pa
import pyarrow.parquet as pq

from .encrypt import available_cores
from .keys import SECURITY_BITS, SecretContext

REGIONS = ("north", "south", "east", "west", "centre")
KEY_COLUMN, INTEGER_COLUMN, FLOAT_COLUMN = "region", "quantity", "price"
FLOAT_PRECISION = 2

# A bare measurement: rounds of about BARE_ROUND_SECONDS each, whose median counts, taken once
# before the steps and once after them. On a shared machine a fastest round, or a round of a few
# milliseconds, would describe a quieter moment than the steps ran in.
BARE_ROUND_SECONDS = 0.04
BARE_ROUNDS = 7

# A bare measurement: call name -> one call's (wall-clock, processor) microseconds.
Measurement = dict[str, tuple[float, float]]
WALL, PROCESSOR = 0, 1


@dataclass(frozen=True)
class StepCost:
    step: str
    seconds: float
    rows_per_second: float | None
    peak_bytes: int
    output: str
    output_bytes: int
    bare_rows_per_second: float | None = None
    cpu_seconds: float | None = None  # processor time of the step's process, or of its workers' tasks
    bare_cpu_seconds: float | None = None  # what the bare calls for as many rows take on the processor
    # threads or workers x one thread's bare rate: the ideal of perfect scaling, for comparison
    one_thread_rows_per_second: float | None = None

    @property
    def ratio(self) -> float | None:
        if self.rows_per_second is None or not self.bare_rows_per_second:
            return None
        return self.rows_per_second / self.bare_rows_per_second

    @property
    def ratio_to_one_thread(self) -> float | None:
        if self.rows_per_second is None or not self.one_thread_rows_per_second:
            return None
        return self.rows_per_second / self.one_thread_rows_per_second

    @property
    def cpu_ratio(self) -> float | None:
        """Bare calls' processor time over the step's: how little beyond the library's calls it spends,
        whatever else the machine is running."""
        if not self.cpu_seconds or self.bare_cpu_seconds is None:
            return None
        return self.bare_cpu_seconds / self.cpu_seconds


def make_table(path: Path, rows: int, seed: int = 14) -> None:
    """A reproducible table: a region, an integer quantity and a price with two fraction digits."""
    generator = random.Random(seed)
    table = pa.table(
        {
            KEY_COLUMN: [generator.choice(REGIONS) for _ in range(rows)],
            INTEGER_COLUMN: pa.array([generator.randint(-1_000, 1_000_000) for _ in range(rows)], pa.int64()),
            FLOAT_COLUMN: pa.array([generator.randint(-50_000, 5_000_000) / 100 for _ in range(rows)], pa.float64()),
        }
    )
    pq.write_table(table, path)


def _calls_per_round(call: Any, arguments: tuple[Any, ...]) -> int:
    started = time.perf_counter()
    for _ in range(20):
        call(*arguments)
    return max(20, round(BARE_ROUND_SECONDS / ((time.perf_counter() - started) / 20)))


def _microseconds(pool: ThreadPoolExecutor, parallel: int, call: Any, *arguments: Any) -> tuple[float, float]:
    """One call's wall-clock and processor microseconds while `parallel` threads make it at once."""

    def calls(count: int) -> None:
        for _ in range(count):
            call(*arguments)

    count = _calls_per_round(call, arguments)
    wall, processor = [], []
    for _ in range(BARE_ROUNDS):
        started, started_processor = time.perf_counter(), time.process_time()
        for done in [pool.submit(calls, count) for _ in range(parallel)]:
            done.result()
        wall.append((time.perf_counter() - started) / count * 1e6)
        processor.append((time.process_time() - started_processor) / (parallel * count) * 1e6)
    return statistics.median(wall), statistics.median(processor)


def bare_call_microseconds(encrypting: int, multiplying: int) -> Measurement:
    """One call's wall-clock and processor microseconds: encrypt of an integer and of a float with
    `encrypting` threads calling at once, mul of each with `multiplying` threads. The library releases
    the interpreter lock in both calls, so threads stand for the compute step's worker processes."""
    context = SecretContext(SECURITY_BITS)
    context.set_precision(FLOAT_PRECISION)
    public = context.as_public()
    integer, real = context.encrypt(123_456), context.encrypt(12_345.67)
    with ThreadPoolExecutor(max(encrypting, multiplying)) as pool:
        return {
            "encrypt integer": _microseconds(pool, encrypting, context.encrypt, 123_456),
            "encrypt float": _microseconds(pool, encrypting, context.encrypt, 12_345.67),
            "mul integer": _microseconds(pool, multiplying, public.mul, integer, integer),
            "mul float": _microseconds(pool, multiplying, public.mul, real, real),
        }


def measure_bare(threads: int, workers: int) -> tuple[Measurement, Measurement]:
    """The bare calls with as many threads as the steps have threads and workers, and on one
    thread alone."""
    together = bare_call_microseconds(threads, workers)
    alone = together if threads == workers == 1 else bare_call_microseconds(1, 1)
    return together, alone


def _averaged(measurements: list[Measurement], part: int) -> dict[str, float]:
    return {name: statistics.fmean(m[name][part] for m in measurements) for name in measurements[0]}


def _run_step(arguments: list[str], report: Path) -> tuple[dict[str, Any], int, float, str]:
    """Runs `razozar-stats ARGUMENTS` in a new process; its report, peak memory, processor time
    and standard output."""
    command = [sys.executable, "-m", "razozar_stats", *arguments, "--report", str(report)]
    with subprocess.Popen(command, stdout=subprocess.PIPE, text=True) as process:
        assert process.stdout is not None
        output = process.stdout.read()
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0 and not report.exists():
        raise SystemExit(process.returncode)
    return json.loads(report.read_text()), usage.ru_maxrss * 1024, usage.ru_utime + usage.ru_stime, output


def run_demo(rows: int, threads: int | None, workers: int, directory: Path | None, json_path: Path | None) -> int:
    """Runs every step and prints its costs; returns 0 when every statistic agrees, else 1."""
    if directory is None:
        with tempfile.TemporaryDirectory(prefix="razozar-stats-demo-") as temporary:
            return _run_in(Path(temporary), rows, threads, workers, json_path)
    return _run_in(directory, rows, threads, workers, json_path)


def _run_in(directory: Path, rows: int, threads: int | None, workers: int, json_path: Path | None) -> int:
    owner, shared = directory / "owner", directory / "shared"
    owner.mkdir(parents=True, exist_ok=True)
    shared.mkdir(parents=True, exist_ok=True)
    original, key = owner / "sales.parquet", owner / "owner.key"
    encrypted, results = shared / "sales.encrypted.parquet", shared / "sales.results.json"
    for old in (key, encrypted, results):
        old.unlink(missing_ok=True)
    make_table(original, rows)
    print(f"synthetic table: {rows:,} rows ({KEY_COLUMN}, {INTEGER_COLUMN}, {FLOAT_COLUMN}) in {original}", flush=True)
    thread_count = threads or available_cores()
    bare_before = measure_bare(thread_count, workers)
    subprocess.run([sys.executable, "-m", "razozar_stats", "keygen", str(key)], check=True, stdout=subprocess.DEVNULL)

    columns = f"{INTEGER_COLUMN},{FLOAT_COLUMN}"
    encrypt_report, encrypt_peak, encrypt_cpu, _ = _run_step(
        ["encrypt", str(original), "--key", str(key), "--columns", columns, "--group-keys", KEY_COLUMN,
         "--precision", str(FLOAT_PRECISION), "--threads", str(thread_count), "--output", str(encrypted)],
        owner / "encrypt.report.json",
    )
    compute_report, compute_peak, _, _ = _run_step(
        ["compute", str(encrypted), "--workers", str(workers), "--output", str(results)],
        shared / "compute.report.json",
    )
    decrypt_report, decrypt_peak, _, decrypted = _run_step(
        ["decrypt", str(results), "--key", str(key), "--check", str(original)], owner / "decrypt.report.json"
    )
    print(decrypted)
    bare_after = measure_bare(thread_count, workers)
    bare = _averaged([bare_before[0], bare_after[0]], WALL)
    bare_cpu = _averaged([bare_before[0], bare_after[0]], PROCESSOR)
    alone = _averaged([bare_before[1], bare_after[1]], WALL)

    costs = [
        StepCost(
            "encrypt", encrypt_report["seconds"], rows / encrypt_report["seconds"], encrypt_peak,
            encrypted.name, encrypted.stat().st_size,
            thread_count * 1e6 / (bare["encrypt integer"] + bare["encrypt float"]),
            encrypt_cpu,
            rows * (bare_cpu["encrypt integer"] + bare_cpu["encrypt float"]) / 1e6,
            thread_count * 1e6 / (alone["encrypt integer"] + alone["encrypt float"]),
        ),
        StepCost(
            "compute", compute_report["seconds"], rows / compute_report["seconds"],
            max(compute_peak, compute_report["worker_peak_bytes"]), results.name, results.stat().st_size,
            compute_report["workers"] * 1e6 / (bare["mul integer"] + bare["mul float"]),
            compute_report["worker_cpu_seconds"],
            rows * (bare_cpu["mul integer"] + bare_cpu["mul float"]) / 1e6,
            compute_report["workers"] * 1e6 / (alone["mul integer"] + alone["mul float"]),
        ),
        StepCost("decrypt", decrypt_report["seconds"], rows / decrypt_report["seconds"], decrypt_peak, "(stdout)", 0),
    ]
    print(format_costs(costs, bare, alone, thread_count, compute_report))
    if json_path is not None:
        json_path.write_text(
            json.dumps(
                {
                    "rows": rows,
                    "threads": thread_count,
                    "workers": compute_report["workers"],
                    "bare_microseconds": bare,
                    "bare_cpu_microseconds": bare_cpu,
                    "bare_microseconds_one_thread": alone,
                    "bare_microseconds_before_and_after": [bare_before[0], bare_after[0]],
                    "steps": [
                        {**asdict(cost), "ratio": cost.ratio, "cpu_ratio": cost.cpu_ratio, "ratio_to_one_thread": cost.ratio_to_one_thread}
                        for cost in costs
                    ],
                },
                indent=2,
            )
        )
    return 1 if decrypt_report["differing"] else 0


def _mib(size: int) -> str:
    return f"{size / 2**20:,.0f} MiB"


def _listed(microseconds: dict[str, float]) -> str:
    return ", ".join(f"{name} {us:.1f} us" for name, us in microseconds.items())


def format_costs(
    costs: list[StepCost], bare: dict[str, float], alone: dict[str, float], threads: int, compute: dict[str, Any]
) -> str:
    header = ("step", "seconds", "rows/s", "bare rows/s", "ratio", "CPU s", "CPU ratio", "peak memory", "output")
    cells = [
        (
            cost.step,
            f"{cost.seconds:.2f}",
            f"{cost.rows_per_second:,.0f}" if cost.rows_per_second else "",
            f"{cost.bare_rows_per_second:,.0f}" if cost.bare_rows_per_second else "",
            f"{cost.ratio:.2f}" if cost.ratio is not None else "",
            f"{cost.cpu_seconds:.1f}" if cost.cpu_seconds is not None else "",
            f"{cost.cpu_ratio:.2f}" if cost.cpu_ratio is not None else "",
            _mib(cost.peak_bytes),
            f"{cost.output} ({_mib(cost.output_bytes)})" if cost.output_bytes else cost.output,
        )
        for cost in costs
    ]
    widths = [max(len(row[i]) for row in [header, *cells]) for i in range(len(header))]
    lines = [
        "  ".join(text.ljust(w) if i in (0, len(row) - 1) else text.rjust(w) for i, (text, w) in enumerate(zip(row, widths))).rstrip()
        for row in [header, *cells]
    ]
    lines.append(
        f"encrypt: {threads} thread(s); compute: {compute['workers']} worker(s), rows/s after the"
        f" {compute['setup_seconds']:.1f} s of starting the cluster; bare calls with as many threads at once"
        " (before and after): " + _listed(bare)
        + "; ratio: rows/s over bare rows/s (threads or workers x 10^6 / the encrypted columns' us);"
        + " CPU ratio: the bare calls' processor time for as many rows over the step's;"
        + f" one thread alone: {_listed(alone)}, and rows/s over threads or workers x its rate: "
        + ", ".join(f"{cost.step} {cost.ratio_to_one_thread:.2f}" for cost in costs if cost.ratio_to_one_thread)
    )
    return "\n".join(lines)
