"""The computing party's step: statistics of the encrypted columns, on a Dask cluster.

It holds the public context only: it can add, multiply and divide ciphertexts by a plain number,
but neither encrypt nor decrypt. Each row group of the encrypted table is one task, which reads
its rows and returns partial sums; partial results are merged pairwise-and-more in a tree, so no
single task sees all of them and a lost worker costs only its own tasks, which Dask recomputes.

Partial results travel between processes as the library's binary form of their ciphertexts.
"""

from __future__ import annotations

import functools
import itertools
import json
import logging
import math
import time
import uuid
from collections.abc import Callable, Iterable, Iterator
from contextlib import contextmanager
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Sequence

import pyarrow as pa
import pyarrow.parquet as pq
import distributed
from distributed import Client, Future, LocalCluster
from tqdm import tqdm

from .crypto import Ciphertext, PublicContext, ciphertext_bytes
from .files import write_atomically
from .table import EncryptedColumn, GroupKey, TableLayout, group_key, public_context_path, read_layout

# The library divides by multiplying with a reciprocal of 2 * max(precision, 3) decimal digits; 9 is
# the largest precision whose reciprocal of any count still fits in 64 bits, so the mean is good to
# about 18 significant digits.
DIVISION_PRECISION = 9

# Partial results merged by one task of the reduction tree.
FAN_IN = 4

# The only address the default cluster listens on: nothing leaves the machine.
LOOPBACK = "127.0.0.1"

# The version of the results file's layout, checked by the decrypt step.
RESULTS_FORMAT = "razozar encrypted column statistics 1"


class UnreadableCiphertext(ValueError):
    """A stored ciphertext (or the file around it) cannot be read; the message names where."""


@dataclass
class ColumnPartial:
    """The sums of one column over some rows; ciphertexts in binary form, None before the first value."""

    count: int = 0
    total: bytes | None = None
    sum_of_squares: bytes | None = None
    # key column -> key value -> (number of values, their sum)
    groups: dict[str, dict[GroupKey, tuple[int, bytes]]] = field(default_factory=dict)


Partial = dict[str, ColumnPartial]

# distributed's constructors and as_completed carry no annotations; these give them their types.
_new_client: Callable[..., Client] = distributed.Client
_new_local_cluster: Callable[..., LocalCluster] = distributed.LocalCluster
_as_completed: Callable[[list[Future[Partial]]], Iterable[Future[Partial]]] = distributed.as_completed


@dataclass(frozen=True)
class ComputeReport:
    """What the compute step did, for the summary line and the demo's throughput table."""

    rows: int
    row_groups: int
    workers: int
    scheduler: str
    seconds: float  # the whole step, starting the cluster included
    computing_seconds: float  # from the first task submitted to the results written

    @property
    def rows_per_second(self) -> float:
        return self.rows / self.computing_seconds if self.computing_seconds > 0 else math.inf


@functools.lru_cache(maxsize=4)
def _public_context(raw: bytes) -> PublicContext:
    """One public context per worker process, read once rather than once per task."""
    return PublicContext.from_bytes(raw)


def _add(context: PublicContext, left: Ciphertext | None, right: Ciphertext) -> Ciphertext:
    return right if left is None else context.add(left, right)


def _add_stored(context: PublicContext, left: bytes | None, right: bytes | None) -> bytes | None:
    if left is None or right is None:
        return right if left is None else left
    return ciphertext_bytes(context.add(Ciphertext.from_bytes(left), Ciphertext.from_bytes(right)))


def _read_column(path: str, parquet: pq.ParquetFile, row_group: int, name: str, rows: range) -> list[Any]:
    try:
        return list(parquet.read_row_group(row_group, columns=[name]).column(0).to_pylist())
    except (OSError, pa.ArrowException) as error:
        raise UnreadableCiphertext(
            f"{path}: column {name!r}, rows {rows.start} to {rows.stop - 1}: cannot read the row group: {error}"
        ) from error


def _ciphertext(path: str, column: EncryptedColumn, row: int, raw: bytes) -> Ciphertext:
    try:
        ciphertext = Ciphertext.from_bytes(raw)
    except ValueError as error:
        raise UnreadableCiphertext(
            f"{path}: column {column.name!r}, row {row}: unreadable ciphertext ({error})"
        ) from error
    if ciphertext.is_exact() != (column.kind == "integer"):
        held = "an integer" if ciphertext.is_exact() else "a float"
        raise UnreadableCiphertext(
            f"{path}: column {column.name!r}, row {row}: {held} ciphertext in a column of {column.kind}s"
        )
    return ciphertext


def partial_statistics(
    path: str,
    row_group: int,
    first_row: int,
    layout_json: str,
    group_by: Sequence[str],
    public_context: bytes,
) -> Partial:
    """The sums of every encrypted column over one row group, whose first row is `first_row`."""
    context = _public_context(public_context)
    layout = TableLayout.from_json(layout_json)
    parquet = pq.ParquetFile(path, page_checksum_verification=True)
    rows = range(first_row, first_row + parquet.metadata.row_group(row_group).num_rows)
    keys = {
        name: [group_key(k) for k in _read_column(path, parquet, row_group, name, rows)] for name in group_by
    }
    partial: Partial = {}
    for column in layout.columns:
        count = 0
        total: Ciphertext | None = None
        squares: Ciphertext | None = None
        groups: dict[str, dict[GroupKey, tuple[int, Ciphertext]]] = {name: {} for name in group_by}
        for offset, raw in enumerate(_read_column(path, parquet, row_group, column.name, rows)):
            if raw is None:
                continue
            row = rows.start + offset
            value = _ciphertext(path, column, row, raw)
            try:
                total = _add(context, total, value)
                squares = _add(context, squares, context.mul(value, value))
                for name, key_values in keys.items():
                    key = key_values[offset]
                    group_count, group_total = groups[name].get(key, (0, None))
                    groups[name][key] = (group_count + 1, _add(context, group_total, value))
            except ValueError as error:
                # A damaged ciphertext can read back and still be refused by the arithmetic.
                raise UnreadableCiphertext(
                    f"{path}: column {column.name!r}, row {row}: cannot compute with the ciphertext ({error})"
                ) from error
            count += 1
        partial[column.name] = ColumnPartial(
            count,
            None if total is None else ciphertext_bytes(total),
            None if squares is None else ciphertext_bytes(squares),
            {
                name: {key: (n, ciphertext_bytes(s)) for key, (n, s) in by_key.items()}
                for name, by_key in groups.items()
            },
        )
    return partial


def merge_partials(public_context: bytes, *partials: Partial) -> Partial:
    """The sums over the rows of all `partials`."""
    context = _public_context(public_context)
    merged: Partial = {}
    for partial in partials:
        for name, part in partial.items():
            into = merged.setdefault(name, ColumnPartial())
            into.count += part.count
            into.total = _add_stored(context, into.total, part.total)
            into.sum_of_squares = _add_stored(context, into.sum_of_squares, part.sum_of_squares)
            for key_column, by_key in part.groups.items():
                target = into.groups.setdefault(key_column, {})
                for key, (count, total) in by_key.items():
                    previous_count, previous_total = target.get(key, (0, None))
                    summed = _add_stored(context, previous_total, total)
                    assert summed is not None
                    target[key] = (previous_count + count, summed)
    return merged


@contextmanager
def connect(scheduler: str | None, workers: int) -> Iterator[Client]:
    """A client of the given scheduler, or of a new cluster of `workers` processes on the loopback."""
    if scheduler is not None:
        with _new_client(scheduler) as client:
            yield client
        return
    with (
        _new_local_cluster(
            n_workers=workers,
            threads_per_worker=1,
            processes=True,
            host=LOOPBACK,
            # The scheduler always serves HTTP (health, metrics); a free port, so runs side by side work.
            dashboard_address=f"{LOOPBACK}:0",
            silence_logs=logging.ERROR,
        ) as cluster,
        _new_client(cluster) as client,
    ):
        yield client


def compute_statistics(
    table: Path,
    output: Path,
    group_by: Sequence[str] | None = None,
    scheduler: str | None = None,
    workers: int = 2,
    progress: bool = True,
    public_context: Path | None = None,
) -> ComputeReport:
    """Computes the statistics of the encrypted `table` and writes them to `output` (JSON).

    The public context is read from `public_context`, by default the file beside the table. Nothing
    is written unless every task succeeds.
    """
    started = time.perf_counter()
    table = table.resolve()
    layout = read_layout(table)
    keys = list(layout.group_keys if group_by is None else group_by)
    unknown = [name for name in keys if name not in layout.group_keys]
    if unknown:
        raise ValueError(f"{unknown[0]!r} is not a group-key column of {table}")
    if workers < 1:
        raise ValueError("the number of workers must be at least 1")
    context_bytes = (public_context or public_context_path(table)).read_bytes()
    context = PublicContext.from_bytes(context_bytes)
    metadata = pq.read_metadata(table)
    row_counts = [metadata.row_group(i).num_rows for i in range(metadata.num_row_groups)]
    with connect(scheduler, workers) as client:
        computing_started = time.perf_counter()
        merged = _run(client, table, layout, keys, row_counts, context_bytes, progress)
        worker_count = len(client.scheduler_info()["workers"])
        address = str(client.scheduler.address) if client.scheduler is not None else ""
    document = _results_document(context, table, layout, keys, sum(row_counts), merged)
    write_atomically(output, json.dumps(document).encode())
    finished = time.perf_counter()
    return ComputeReport(
        rows=sum(row_counts),
        row_groups=len(row_counts),
        workers=worker_count,
        scheduler=address,
        seconds=finished - started,
        computing_seconds=finished - computing_started,
    )


def _run(
    client: Client,
    table: Path,
    layout: TableLayout,
    keys: list[str],
    row_counts: list[int],
    context_bytes: bytes,
    progress: bool,
) -> Partial:
    """Submits one task per row group and a reduction tree over them; returns the final partial.

    The whole tree is submitted at once, so merges start as soon as their inputs are done.
    """
    run = uuid.uuid4().hex[:12]
    first_rows = [0, *itertools.accumulate(row_counts)]
    partials: list[Future[Partial]] = [
        client.submit(
            partial_statistics,
            str(table),
            i,
            first_rows[i],
            layout.as_json(),
            keys,
            context_bytes,
            key=f"partial-statistics-{run}-{i}",
        )
        for i in range(len(row_counts))
    ]
    level = partials
    depth = 0
    while len(level) > 1:
        level = [
            client.submit(
                merge_partials, context_bytes, *level[i : i + FAN_IN], key=f"merge-partials-{run}-{depth}-{i}"
            )
            for i in range(0, len(level), FAN_IN)
        ]
        depth += 1
    rows_of = {future.key: row_counts[i] for i, future in enumerate(partials)}
    with tqdm(
        total=sum(row_counts), unit="rows", desc="compute", disable=not progress, unit_scale=True
    ) as bar:
        for done in _as_completed(partials):
            done.result()  # raises a row group's error as soon as it happens
            bar.update(rows_of[done.key])
    return level[0].result() if level else merge_partials(context_bytes)


def _stored_json(raw: bytes | None) -> str | None:
    return None if raw is None else Ciphertext.from_bytes(raw).as_json()


def _results_document(
    context: PublicContext, table: Path, layout: TableLayout, keys: list[str], rows: int, merged: Partial
) -> dict[str, Any]:
    context.set_precision(DIVISION_PRECISION)
    columns: dict[str, Any] = {}
    for column in layout.columns:
        part = merged.get(column.name, ColumnPartial())
        mean = None
        if part.total is not None:
            mean = context.div_by_scalar(Ciphertext.from_bytes(part.total), float(part.count)).as_json()
        columns[column.name] = {
            "count": part.count,
            "sum": _stored_json(part.total),
            "sum_of_squares": _stored_json(part.sum_of_squares),
            "mean": mean,
            "groups": {
                name: [
                    {"key": key, "count": count, "sum": _stored_json(total)}
                    for key, (count, total) in part.groups.get(name, {}).items()
                ]
                for name in keys
            },
        }
    return {
        "format": RESULTS_FORMAT,
        "table": table.name,
        "rows": rows,
        "layout": json.loads(layout.as_json()),
        "columns": columns,
    }
