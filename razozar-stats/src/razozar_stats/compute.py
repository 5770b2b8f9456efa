"""The computing party's step: the sums of the encrypted columns, on a Dask cluster.

It holds the public context only. Each row group of the encrypted table is one task, which reads
its rows and returns partial sums (count, sum, sum of squares, and count and sum per group); the
partials are merged in a tree of tasks. A task never raises: a damaged cell or an unreadable file
comes back as a message in its result, so the workers log no traceback and the command prints one
line. Workers read the table by its absolute path: they must see the same file system.
"""

from __future__ import annotations

import functools
import itertools
import json
import logging
import resource
import time
import uuid
from base64 import b64encode
from collections.abc import Callable, Iterable, Iterator, Sequence
from contextlib import contextmanager
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any

import distributed
import pyarrow as pa
import pyarrow.parquet as pq
from tqdm import tqdm

from .encrypted_table import EncryptedTable, TableLayout, open_encrypted_table
from .errors import UserError, where
from .files import output_file
from .keys import Ciphertext, PublicContext
from .table import EncryptedColumn, GroupKey, group_key

# Partial results merged by one task of the reduction tree.
FAN_IN = 4

# The only address the default cluster listens on: nothing leaves the machine.
LOOPBACK = "127.0.0.1"

RESULTS_FORMAT = "razozar-stats results 1"


@dataclass
class ColumnSums:
    """The sums of one column over some rows, as `bytes(ct)`; None before the first value."""

    count: int = 0
    total: bytes | None = None
    sum_of_squares: bytes | None = None
    # key column -> key value -> (number of values, their sum)
    groups: dict[str, dict[GroupKey, tuple[int, bytes]]] = field(default_factory=dict)


@dataclass
class Partial:
    """A task's result: the sums per column, or the message of what went wrong."""

    columns: dict[str, ColumnSums] = field(default_factory=dict)
    error: str | None = None


@dataclass(frozen=True)
class ComputeReport:
    rows: int
    row_groups: int
    workers: int
    scheduler: str
    seconds: float  # from the first task submitted to the results written
    setup_seconds: float  # reading the table's description and reaching (or starting) the cluster
    worker_peak_bytes: int  # the largest peak resident memory of a worker process
    worker_cpu_seconds: float  # the processor time the workers spent on this run's tasks


_new_client: Callable[..., distributed.Client] = distributed.Client
_new_local_cluster: Callable[..., distributed.LocalCluster] = distributed.LocalCluster
_as_completed: Callable[[list[distributed.Future[Partial]]], Iterable[distributed.Future[Partial]]] = (
    distributed.as_completed
)


@functools.lru_cache(maxsize=4)
def _public_context(raw: bytes) -> PublicContext:
    """One public context per worker process, read once rather than once per task."""
    return PublicContext.from_bytes(raw)


class _CellError(Exception):
    pass


def _column_sums(
    context: PublicContext,
    path: str,
    column: EncryptedColumn,
    cells: list[bytes | None],
    keys: dict[str, list[GroupKey]],
    first_row: int,
) -> ColumnSums:
    """The sums of one column's cells; the hot loop of the step, so its calls are bound once."""
    add, mul, read = context.add, context.mul, Ciphertext.from_bytes
    exact = column.kind == "integer"
    total: Ciphertext | None = None
    squares: Ciphertext | None = None
    count = 0
    groups: dict[str, dict[GroupKey, list[Any]]] = {name: {} for name in keys}
    key_lists = [(groups[name], key_values) for name, key_values in keys.items()]
    for offset, raw in enumerate(cells):
        if raw is None:
            continue
        try:
            value = read(raw)
            if value.is_exact() != exact:
                held = "an integer" if exact is False else "a float"
                raise _CellError(f"{where(path, column.name, first_row + offset)}: {held} ciphertext in a column of {column.kind}s")
            square = mul(value, value)
            if total is None or squares is None:
                total, squares = value, square
            else:
                total, squares = add(total, value), add(squares, square)
            for by_key, key_values in key_lists:
                group = by_key.get(key_values[offset])
                if group is None:
                    by_key[key_values[offset]] = [1, value]
                else:
                    group[0] += 1
                    group[1] = add(group[1], value)
        except ValueError as error:  # unreadable, or read back and refused by the arithmetic
            raise _CellError(f"{where(path, column.name, first_row + offset)}: damaged ciphertext ({error})") from None
        count += 1
    return ColumnSums(
        count,
        None if total is None else bytes(total),
        None if squares is None else bytes(squares),
        {name: {k: (n, bytes(s)) for k, (n, s) in by_key.items()} for name, by_key in groups.items()},
    )


def partial_sums(
    path: str, row_group: int, first_row: int, layout: dict[str, Any], group_by: Sequence[str], public_context: bytes
) -> Partial:
    """The sums of every encrypted column over one row group (its first data row is `first_row`, from 1)."""
    try:
        context = _public_context(public_context)
        columns = TableLayout.from_dict(layout).columns
        parquet = pq.ParquetFile(path, page_checksum_verification=True)
        read = parquet.read_row_group(row_group, columns=[*group_by, *(c.name for c in columns)])
        keys = {name: [group_key(k) for k in read.column(name).to_pylist()] for name in group_by}
        return Partial(
            {
                column.name: _column_sums(context, path, column, read.column(column.name).to_pylist(), keys, first_row)
                for column in columns
            }
        )
    except _CellError as error:
        return Partial(error=str(error))
    except (OSError, pa.ArrowException) as error:
        return Partial(error=f"{path}: the rows from {first_row} on cannot be read on a worker ({error})")
    except Exception as error:  # anything else still reaches the user as one line, not a worker's traceback
        return Partial(error=f"{path}: the rows from {first_row} on: {type(error).__name__}: {error}")


def _add_stored(context: PublicContext, left: bytes | None, right: bytes | None) -> bytes | None:
    if left is None or right is None:
        return right if left is None else left
    return bytes(context.add(Ciphertext.from_bytes(left), Ciphertext.from_bytes(right)))


def merge_partials(public_context: bytes, *partials: Partial) -> Partial:
    """The sums over the rows of all `partials`, or the first error among them."""
    for partial in partials:
        if partial.error is not None:
            return partial
    try:
        context = _public_context(public_context)
        merged: dict[str, ColumnSums] = {}
        for partial in partials:
            for name, part in partial.columns.items():
                into = merged.setdefault(name, ColumnSums())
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
        return Partial(merged)
    except Exception as error:
        return Partial(error=f"merging partial sums: {type(error).__name__}: {error}")


def _warm_up() -> None:
    """Run on every worker before the clock starts: unpickling it imports this module there."""


def _usage() -> tuple[int, float]:
    """This process's peak resident memory (bytes) and processor time so far (seconds)."""
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_maxrss * 1024, usage.ru_utime + usage.ru_stime


@contextmanager
def connect(scheduler: str | None, workers: int, timeout: float) -> Iterator[distributed.Client]:
    """A client of the given scheduler, or of a new cluster of `workers` processes on the loopback."""
    if scheduler is not None:
        try:
            client = _new_client(scheduler, timeout=f"{timeout}s")
        except (OSError, TimeoutError, ValueError) as error:
            raise UserError(f"cannot reach the Dask scheduler at {scheduler} ({error})") from None
        with client:
            yield client
        return
    with (
        _new_local_cluster(
            n_workers=workers,
            threads_per_worker=1,
            processes=True,
            host=LOOPBACK,
            dashboard_address=f"{LOOPBACK}:0",  # a free port, so runs side by side work
            silence_logs=logging.ERROR,
        ) as cluster,
        _new_client(cluster) as client,
    ):
        yield client


def compute_statistics(
    table_path: Path,
    output: Path,
    group_by: Sequence[str] | None = None,
    scheduler: str | None = None,
    workers: int = 2,
    progress: bool = False,
    timeout: float = 20,
) -> ComputeReport:
    """Computes the sums of the encrypted table and writes them to `output` (JSON), all or nothing."""
    started = time.perf_counter()
    table = open_encrypted_table(table_path.resolve())
    layout = table.layout
    keys = list(layout.group_keys if group_by is None else group_by)
    for name in keys:
        if name not in layout.group_keys:
            raise UserError(
                f"{table_path}: no group-key column {name!r} (its group keys: {', '.join(layout.group_keys) or 'none'})"
            )
    with connect(scheduler, workers, timeout) as client:
        client.run(_warm_up)
        before = client.run(_usage)
        computing_started = time.perf_counter()
        merged = _run(client, table, keys, progress)
        if merged.error is not None:
            raise UserError(merged.error)
        worker_count = sum(w["nthreads"] for w in client.scheduler_info()["workers"].values())
        after = client.run(_usage)
        address = str(client.scheduler.address) if client.scheduler is not None else ""
    document = _results_document(table, keys, merged)
    with output_file(output) as temporary:
        temporary.write_text(json.dumps(document, indent=1))
    finished = time.perf_counter()
    return ComputeReport(
        rows=sum(table.row_counts),
        row_groups=len(table.row_counts),
        workers=worker_count,
        scheduler=address,
        seconds=finished - computing_started,
        setup_seconds=computing_started - started,
        worker_peak_bytes=max((peak for peak, _ in after.values()), default=0),
        worker_cpu_seconds=sum(after[w][1] - before[w][1] for w in after if w in before),
    )


def _run(client: distributed.Client, table: EncryptedTable, keys: list[str], progress: bool) -> Partial:
    """One task per row group and a reduction tree over them, all submitted at once."""
    run = uuid.uuid4().hex[:12]
    first_rows = [1, *(1 + n for n in itertools.accumulate(table.row_counts))]
    layout = table.layout.as_dict()
    context = table.public_context
    partials = [
        client.submit(
            partial_sums, str(table.path), i, first_rows[i], layout, keys, context, key=f"partial-sums-{run}-{i}"
        )
        for i in range(len(table.row_counts))
    ]
    level = partials
    every = list(partials)
    depth = 0
    while len(level) > 1:
        level = [
            client.submit(merge_partials, context, *level[i : i + FAN_IN], key=f"merge-sums-{run}-{depth}-{i}")
            for i in range(0, len(level), FAN_IN)
        ]
        every += level
        depth += 1
    rows_of = {future.key: table.row_counts[i] for i, future in enumerate(partials)}
    with tqdm(total=sum(table.row_counts), unit="rows", desc="compute", disable=not progress, unit_scale=True) as bar:
        for done in _as_completed(partials):
            result: Partial = done.result()
            if result.error is not None:
                client.cancel(every)  # type: ignore[no-untyped-call]
                return result
            bar.update(rows_of[done.key])
    return level[0].result() if level else merge_partials(context)


def _stored(raw: bytes | None) -> str | None:
    return None if raw is None else b64encode(raw).decode()


def _results_document(table: EncryptedTable, keys: list[str], merged: Partial) -> dict[str, Any]:
    columns: dict[str, Any] = {}
    for column in table.layout.columns:
        sums = merged.columns.get(column.name, ColumnSums())
        columns[column.name] = {
            "count": sums.count,
            "sum": _stored(sums.total),
            "sum_of_squares": _stored(sums.sum_of_squares),
            "groups": {
                name: [
                    {"key": key, "count": count, "sum": _stored(total)}
                    for key, (count, total) in sums.groups.get(name, {}).items()
                ]
                for name in keys
            },
        }
    return {
        "format": RESULTS_FORMAT,
        "key_id": table.layout.key_id,
        "table": table.path.name,
        "rows": sum(table.row_counts),
        "layout": table.layout.as_dict(),
        "columns": columns,
    }
