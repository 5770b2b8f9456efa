"""The owner's first step: encrypt the numeric columns of a table into a Parquet file.

The clear table is read whole: its numbers are small. Its ciphertexts, about 160 times larger
than 64-bit values, are made in chunks by a pool of threads and written in order, one row group at
a time, so their memory stays bounded by the row groups in flight, not by the table. Encryption
runs without the interpreter lock, so the pool's threads encrypt on every core at once.
"""

from __future__ import annotations

import math
import os
import time
from collections import deque
from concurrent.futures import Future, ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Iterator, Sequence

import pyarrow as pa
import pyarrow.parquet as pq
from tqdm import tqdm

from .crypto import SecretContext, ciphertext_bytes, load_or_create_secret_context
from .files import publish, temporary_sibling, write_atomically
from .table import (
    LAYOUT_METADATA_KEY,
    EncryptedColumn,
    TableLayout,
    column_kind,
    public_context_path,
    python_values,
    read_table,
)

# Rows per encryption task: small enough to spread a row group over the threads, large enough
# that handing a task to a thread costs little next to encrypting it.
CHUNK_ROWS = 256

# Ciphertext bytes per row group. A row group is the unit of work of the compute step and is held
# in memory whole, so it should be a few megabytes, not a few gigabytes.
ROW_GROUP_BYTES = 16 * 2**20

# Integers are limited so that sums of squares of up to 2^40 of them stay far inside the library's
# exact range (about 2^2047); larger results would wrap around silently.
MAX_INTEGER_BITS = 1000

# A float's scaled value must stay below 2^64, else the library saturates it silently.
MAX_SCALED_FLOAT = 2.0**64

# The most fraction digits with which 1.0 still fits below 2^64 once scaled.
MAX_PRECISION = 19


@dataclass(frozen=True)
class EncryptReport:
    """What the encrypt step did, for the summary line and the demo's throughput table."""

    rows: int
    columns: int
    threads: int
    row_groups: int
    seconds: float
    ciphertexts: int
    bytes_on_disk: int

    @property
    def rows_per_second(self) -> float:
        return self.rows / self.seconds if self.seconds > 0 else math.inf


@dataclass(frozen=True)
class _Chunk:
    row_group: int
    start: int
    stop: int


def available_cores() -> int:
    return len(os.sched_getaffinity(0))


def encrypt_table(
    source: Path,
    destination: Path,
    secret_context_path: Path,
    columns: Sequence[str],
    group_keys: Sequence[str] = (),
    precision: int = 2,
    threads: int | None = None,
    row_group_rows: int | None = None,
    progress: bool = True,
) -> EncryptReport:
    """Encrypts `columns` of `source` into `destination`, with `group_keys` in clear.

    The secret context is read from `secret_context_path`, or made and stored there if the file does
    not exist. The public context is written beside `destination`.
    """
    _check_column_names(columns, group_keys)
    if not 0 <= precision <= MAX_PRECISION:
        raise ValueError(f"the precision must be from 0 to {MAX_PRECISION} fraction digits")
    if threads is not None and threads < 1:
        raise ValueError("the number of threads must be at least 1")
    if row_group_rows is not None and row_group_rows < 1:
        raise ValueError("the number of rows per row group must be at least 1")
    started = time.perf_counter()
    table = read_table(source, columns, group_keys)
    layout = TableLayout(
        tuple(_encrypted_column(name, table.column(name), precision) for name in columns),
        tuple(group_keys),
    )
    context = load_or_create_secret_context(secret_context_path)
    context.set_precision(precision)

    if row_group_rows is None:
        row_group_rows = _default_row_group_rows(context, len(columns))
    thread_count = threads or available_cores()
    temporary = temporary_sibling(destination)
    try:
        row_groups = _write_encrypted(
            table, layout, context, temporary, row_group_rows, thread_count, progress
        )
        publish(temporary, destination)
    except BaseException:
        temporary.unlink(missing_ok=True)
        raise
    write_atomically(public_context_path(destination), context.as_public().as_bytes())
    ciphertexts = sum(table.column(c.name).length() - table.column(c.name).null_count for c in layout.columns)
    return EncryptReport(
        rows=table.num_rows,
        columns=len(columns),
        threads=thread_count,
        row_groups=row_groups,
        seconds=time.perf_counter() - started,
        ciphertexts=ciphertexts,
        bytes_on_disk=destination.stat().st_size,
    )


def _check_column_names(columns: Sequence[str], group_keys: Sequence[str]) -> None:
    if not columns:
        raise ValueError("name at least one column to encrypt")
    named = [*columns, *group_keys]
    repeated = sorted({name for name in named if named.count(name) > 1})
    if repeated:
        raise ValueError(f"column {repeated[0]!r} is named more than once")


def _encrypted_column(name: str, column: pa.ChunkedArray[Any], precision: int) -> EncryptedColumn:
    kind = column_kind(name, column)
    return EncryptedColumn(name, kind, precision if kind == "float" else 0)


def _default_row_group_rows(context: SecretContext, column_count: int) -> int:
    ciphertext_size = len(ciphertext_bytes(context.encrypt(0)))
    return max(CHUNK_ROWS, ROW_GROUP_BYTES // (column_count * ciphertext_size) // CHUNK_ROWS * CHUNK_ROWS)


def _chunks(rows: int, row_group_rows: int) -> Iterator[_Chunk]:
    """Splits the rows into row groups, and each row group into chunks that do not cross it."""
    for row_group, group_start in enumerate(range(0, rows, row_group_rows)):
        group_stop = min(group_start + row_group_rows, rows)
        for start in range(group_start, group_stop, CHUNK_ROWS):
            yield _Chunk(row_group, start, min(start + CHUNK_ROWS, group_stop))


def _output_schema(table: pa.Table, layout: TableLayout) -> pa.Schema:
    fields = [table.schema.field(name) for name in layout.group_keys]
    fields += [pa.field(column.name, pa.binary()) for column in layout.columns]
    return pa.schema(fields, metadata={LAYOUT_METADATA_KEY: layout.as_json().encode()})


def _write_encrypted(
    table: pa.Table,
    layout: TableLayout,
    context: SecretContext,
    path: Path,
    row_group_rows: int,
    thread_count: int,
    progress: bool,
) -> int:
    """Encrypts with `thread_count` threads and writes the row groups in order; returns their count."""
    schema = _output_schema(table, layout)
    keys = list(layout.group_keys)
    ciphertext_columns = [column.name for column in layout.columns]
    # Ciphertexts are random-looking: compressing them or keeping their minimum and maximum gains
    # nothing. Page checksums let the compute step tell a damaged file from a damaged ciphertext.
    # pyarrow takes a list of columns for use_dictionary, where its type stubs allow a bool only.
    options: dict[str, Any] = {"use_dictionary": keys}
    writer = pq.ParquetWriter(
        path,
        schema,
        compression={**{name: "snappy" for name in keys}, **{name: "none" for name in ciphertext_columns}},
        write_statistics=keys,
        write_page_checksum=True,
        **options,
    )
    # Enough tasks queued to keep every thread busy, few enough to bound the memory in flight.
    window = 4 * thread_count
    in_flight: deque[tuple[_Chunk, Future[list[pa.Array[Any]]]]] = deque()
    pending: list[list[pa.Array[Any]]] = []
    written = 0
    with (
        writer,
        ThreadPoolExecutor(thread_count) as pool,
        tqdm(total=table.num_rows, unit="rows", desc="encrypt", disable=not progress, unit_scale=True) as bar,
    ):

        def take_oldest() -> None:
            nonlocal written
            chunk, future = in_flight.popleft()
            pending.append(future.result())
            bar.update(chunk.stop - chunk.start)
            if chunk.stop == min((chunk.row_group + 1) * row_group_rows, table.num_rows):
                group_start = chunk.row_group * row_group_rows
                clear = table.select(keys).slice(group_start, chunk.stop - group_start)
                encrypted = [
                    pa.concat_arrays([piece[i] for piece in pending]) for i in range(len(layout.columns))
                ]
                arrays: list[pa.Array[Any] | pa.ChunkedArray[Any]] = [clear.column(name) for name in keys]
                arrays += encrypted
                writer.write_table(pa.Table.from_arrays(arrays, schema=schema), row_group_size=clear.num_rows)
                pending.clear()
                written += 1

        try:
            for chunk in _chunks(table.num_rows, row_group_rows):
                rows = table.slice(chunk.start, chunk.stop - chunk.start)
                in_flight.append((chunk, pool.submit(_encrypt_chunk, context, layout, rows, chunk.start)))
                if len(in_flight) >= window:
                    take_oldest()
            while in_flight:
                take_oldest()
        except BaseException:
            for _, future in in_flight:
                future.cancel()
            raise
    return written


def _encrypt_chunk(
    context: SecretContext, layout: TableLayout, rows: pa.Table, first_row: int
) -> list[pa.Array[Any]]:
    """The binary ciphertexts of each encrypted column of `rows`; nulls stay null."""
    return [
        pa.array(
            [
                (
                    None
                    if value is None
                    else ciphertext_bytes(context.encrypt(_checked(column, value, first_row + row)))
                )
                for row, value in enumerate(python_values(column.name, rows.column(column.name), column.kind))
            ],
            type=pa.binary(),
        )
        for column in layout.columns
    ]


def _checked(column: EncryptedColumn, value: int | float, row: int) -> int | float:
    """`value` if the library holds it exactly (integers) or to the column's precision (floats)."""
    if isinstance(value, int):
        if value.bit_length() > MAX_INTEGER_BITS:
            raise ValueError(
                f"column {column.name!r}, row {row}: the integer has more than {MAX_INTEGER_BITS} bits"
            )
    elif not math.isfinite(value) or abs(value) * column.scale >= MAX_SCALED_FLOAT:
        raise ValueError(
            f"column {column.name!r}, row {row}: {value!r} does not fit in fixed point"
            f" with {column.precision} fraction digits"
        )
    return value
