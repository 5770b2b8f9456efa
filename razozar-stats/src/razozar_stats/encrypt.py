"""The owner's first step: encrypt the numeric columns of a table into an encrypted Parquet table.

The clear values are read and checked first, so a bad cell stops the step before any encryption.
Ciphertexts are made in chunks by a pool of threads (the library releases the interpreter lock
while it encrypts) and written in order, one row group at a time, so the memory in flight stays
bounded by a few row groups, not by the table.
"""

from __future__ import annotations

import os
import time
from collections import deque
from collections.abc import Iterator, Sequence
from concurrent.futures import Future, ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path
from typing import Any

import pyarrow as pa
import pyarrow.parquet as pq
from tqdm import tqdm

from .encrypted_table import TableLayout
from .errors import UserError
from .files import output_file
from .keys import OwnerKey, SecretContext
from .table import MAX_PRECISION, EncryptedColumn, numeric_values, read_clear_table

# Rows per encryption task: enough that handing a task to a thread costs little next to it.
CHUNK_ROWS = 512

# Ciphertext bytes per row group. A row group is one task of the compute step and is held in a
# worker's memory whole, so it should be some megabytes.
ROW_GROUP_BYTES = 8 * 2**20


@dataclass(frozen=True)
class EncryptReport:
    rows: int
    columns: list[EncryptedColumn]
    threads: int
    row_groups: int
    seconds: float
    bytes_on_disk: int


def available_cores() -> int:
    return len(os.sched_getaffinity(0))


def encrypt_table(
    source: Path,
    destination: Path,
    key: OwnerKey,
    columns: Sequence[str],
    group_keys: Sequence[str] = (),
    precision: int = 2,
    threads: int | None = None,
    row_group_rows: int | None = None,
    progress: bool = False,
) -> EncryptReport:
    """Encrypts `columns` of `source` under `key` into `destination`, with `group_keys` in clear."""
    started = time.perf_counter()
    _check_names(columns, group_keys)
    if not 0 <= precision <= MAX_PRECISION:
        raise UserError(f"the precision must be from 0 to {MAX_PRECISION} fraction digits, not {precision}")
    if destination.resolve() == source.resolve():
        raise UserError(f"{destination}: the output would replace the clear table")
    table = read_clear_table(source, columns, group_keys)
    checked = [numeric_values(source, name, table.column(name), precision) for name in columns]
    layout = TableLayout(tuple(column for column, _ in checked), tuple(group_keys), key.key_id)
    values = [column_values for _, column_values in checked]
    context = key.context
    context.set_precision(precision)
    ciphertext_size = len(bytes(context.encrypt(0)))
    if row_group_rows is None:
        per_group = ROW_GROUP_BYTES // (len(columns) * ciphertext_size)
        row_group_rows = max(CHUNK_ROWS, per_group // CHUNK_ROWS * CHUNK_ROWS)
    thread_count = threads or available_cores()
    clear_keys = table.select(list(group_keys))
    schema = pa.schema(
        [clear_keys.schema.field(name) for name in group_keys]
        + [pa.field(column.name, pa.binary()) for column in layout.columns],
        metadata=layout.metadata(bytes(context.as_public())),
    )
    with output_file(destination) as temporary:
        row_groups = _write(temporary, schema, clear_keys, values, context, row_group_rows, thread_count, progress)
    return EncryptReport(
        rows=table.num_rows,
        columns=list(layout.columns),
        threads=thread_count,
        row_groups=row_groups,
        seconds=time.perf_counter() - started,
        bytes_on_disk=destination.stat().st_size,
    )


def _check_names(columns: Sequence[str], group_keys: Sequence[str]) -> None:
    if not columns:
        raise UserError("name at least one column to encrypt (--columns)")
    named = [*columns, *group_keys]
    for name in named:
        if named.count(name) > 1:
            raise UserError(f"column {name!r} is named more than once in --columns and --group-keys")


def _encrypt_chunk(context: SecretContext, values: list[list[Any]], start: int, stop: int) -> list[pa.Array[Any]]:
    encrypt = context.encrypt
    return [
        pa.array([None if v is None else bytes(encrypt(v)) for v in column[start:stop]], type=pa.binary())
        for column in values
    ]


def _row_groups(rows: int, row_group_rows: int) -> Iterator[range]:
    for start in range(0, rows, row_group_rows):
        yield range(start, min(start + row_group_rows, rows))


def _write(
    path: Path,
    schema: pa.Schema,
    clear_keys: pa.Table,
    values: list[list[Any]],
    context: SecretContext,
    row_group_rows: int,
    thread_count: int,
    progress: bool,
) -> int:
    """Encrypts with `thread_count` threads and writes the row groups in order; returns their count."""
    rows = clear_keys.num_rows
    keys = clear_keys.column_names
    # Ciphertexts look random: compressing them or keeping their minimum and maximum gains nothing.
    # Page checksums let the compute step tell a damaged file from a damaged ciphertext.
    options: dict[str, Any] = {"use_dictionary": keys}
    writer = pq.ParquetWriter(
        path,
        schema,
        compression={**{name: "snappy" for name in keys}, **{f.name: "none" for f in schema if f.name not in keys}},
        write_statistics=keys,
        write_page_checksum=True,
        **options,
    )
    # Tasks queued ahead: enough to keep every thread busy, few enough to bound the memory.
    window = 4 * thread_count
    in_flight: deque[tuple[range, list[Future[list[pa.Array[Any]]]]]] = deque()
    written = 0
    with (
        writer,
        ThreadPoolExecutor(thread_count) as pool,
        tqdm(total=rows, unit="rows", desc="encrypt", disable=not progress, unit_scale=True) as bar,
    ):

        def write_oldest() -> None:
            group, futures = in_flight.popleft()
            pieces = [future.result() for future in futures]
            encrypted = [pa.chunked_array([piece[i] for piece in pieces], pa.binary()) for i in range(len(values))]
            clear = clear_keys.slice(group.start, len(group))
            arrays = [clear.column(name) for name in keys] + encrypted
            writer.write_table(pa.Table.from_arrays(arrays, schema=schema), row_group_size=len(group))
            bar.update(len(group))

        try:
            for group in _row_groups(rows, row_group_rows):
                futures = [
                    pool.submit(_encrypt_chunk, context, values, start, min(start + CHUNK_ROWS, group.stop))
                    for start in range(group.start, group.stop, CHUNK_ROWS)
                ]
                in_flight.append((group, futures))
                while sum(len(f) for _, f in in_flight) > window + len(futures) and len(in_flight) > 1:
                    write_oldest()
                    written += 1
            while in_flight:
                write_oldest()
                written += 1
        except BaseException:
            for _, futures in in_flight:
                for future in futures:
                    future.cancel()
            raise
    return written
