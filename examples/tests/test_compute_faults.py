"""Compute under faults: a worker killed mid-run, damaged ciphertexts, a damaged file."""

from __future__ import annotations

import os
import shutil
import signal
import threading
import time
from collections.abc import Callable, Iterator
from dataclasses import dataclass
from pathlib import Path

import distributed
import pyarrow as pa
import pyarrow.parquet as pq
import pytest

from column_statistics.cli import main
from column_statistics.compute import UnreadableCiphertext, compute_statistics
from column_statistics.crypto import read_secret_context
from column_statistics.decrypt import decrypt_results
from column_statistics.encrypt import encrypt_table
from column_statistics.table import public_context_path

from .known_tables import KEY, KnownTable, make_known_table
from .local_cluster import start_cluster

ROWS = 1200
ROW_GROUP_ROWS = 100


@dataclass(frozen=True)
class Encrypted:
    known: KnownTable
    secret: Path
    table: Path


@pytest.fixture(scope="module")
def encrypted(tmp_path_factory: pytest.TempPathFactory) -> Encrypted:
    directory = tmp_path_factory.mktemp("faults")
    known = make_known_table(ROWS, precision=2)
    secret = directory / "secret_context.bin"
    table = directory / "known.encrypted.parquet"
    encrypt_table(
        known.write(directory / "known.parquet"),
        table,
        secret,
        known.numeric_columns,
        [KEY],
        threads=2,
        row_group_rows=ROW_GROUP_ROWS,
        progress=False,
    )
    return Encrypted(known, secret, table)


def _assert_sums_are_right(encrypted: Encrypted, results: Path) -> None:
    for column in decrypt_results(results, read_secret_context(encrypted.secret)):
        expected = encrypted.known.expected(column.statistics.column.name)
        statistics = column.statistics
        assert (statistics.count, statistics.total, statistics.sum_of_squares) == (
            expected.count,
            expected.total,
            expected.sum_of_squares,
        )
        assert statistics.groups == {KEY: expected.groups}


@pytest.fixture
def own_cluster() -> Iterator[distributed.Client]:
    """A cluster of its own, since the test harms it; and a client to watch and kill its workers."""
    new_client: Callable[..., distributed.Client] = distributed.Client
    with start_cluster() as cluster, new_client(cluster) as client:
        yield client


def test_killing_a_worker_during_compute_still_gives_the_right_answer(
    encrypted: Encrypted, own_cluster: distributed.Client, tmp_path: Path
) -> None:
    client = own_cluster
    process_ids: dict[str, int] = client.run(os.getpid)
    address = str(client.scheduler_info()["address"])
    # distributed leaves this method unannotated: what it returns is the scheduler's tasks per worker.
    processing: Callable[[], dict[str, list[str]]] = client.processing
    results = tmp_path / "results.json"
    failures: list[BaseException] = []

    def compute() -> None:
        try:
            compute_statistics(encrypted.table, results, scheduler=address, progress=False)
        except BaseException as error:  # handed to the test's thread
            failures.append(error)

    computing = threading.Thread(target=compute)
    computing.start()
    victim = None
    deadline = time.monotonic() + 60
    while victim is None and computing.is_alive() and time.monotonic() < deadline:
        for worker, keys in processing().items():
            if any(str(key).startswith("partial-statistics-") for key in keys):
                victim = worker
                break
        else:
            time.sleep(0.002)
    assert victim is not None, "the compute ended before a worker could be killed"
    os.kill(process_ids[victim], signal.SIGKILL)
    assert computing.is_alive(), "the kill must land while the compute runs"
    computing.join(timeout=120)

    assert not computing.is_alive() and not failures, failures
    assert process_ids[victim] not in client.run(os.getpid).values()
    _assert_sums_are_right(encrypted, results)


# The row whose ciphertext is damaged: in the fourth row group, not null in any column.
DAMAGED_ROW = 3 * ROW_GROUP_ROWS + 50


def _truncated(raw: bytes, other: bytes) -> bytes:
    return raw[:100]


def _empty(raw: bytes, other: bytes) -> bytes:
    return b""


def _bad_tag(raw: bytes, other: bytes) -> bytes:
    return raw[:-8] + b"\xff" * 8


def _float_ciphertext(raw: bytes, other: bytes) -> bytes:
    return other


DAMAGES = [
    ("integers", _truncated, "unreadable ciphertext", "cut short"),
    ("huge", _empty, "unreadable ciphertext", "empty"),
    ("integers", _bad_tag, "unreadable ciphertext", "an invalid tag byte"),
    ("price", _bad_tag, "cannot compute with the ciphertext", "the tail of a float ciphertext overwritten"),
    (
        "integers",
        _float_ciphertext,
        "a float ciphertext in a column of integers",
        "the ciphertext of a float",
    ),
]


@pytest.mark.parametrize(("column", "damage", "message", "why"), DAMAGES, ids=[d[3] for d in DAMAGES])
def test_a_damaged_ciphertext_fails_naming_file_column_and_row_and_writes_nothing(
    encrypted: Encrypted,
    scheduler_address: str,
    tmp_path: Path,
    column: str,
    damage: Callable[[bytes, bytes], bytes],
    message: str,
    why: str,
) -> None:
    table = pq.read_table(encrypted.table)
    values = table.column(column).to_pylist()
    original, price = values[DAMAGED_ROW], table.column("price").to_pylist()[DAMAGED_ROW]
    assert isinstance(original, bytes) and isinstance(price, bytes)
    values[DAMAGED_ROW] = damage(original, price)
    damaged = table.set_column(
        table.schema.get_field_index(column), table.schema.field(column), pa.array(values, pa.binary())
    )
    path = tmp_path / "damaged.encrypted.parquet"
    pq.write_table(damaged, path, row_group_size=ROW_GROUP_ROWS)
    shutil.copy(public_context_path(encrypted.table), public_context_path(path))
    results = tmp_path / "damaged.results.json"
    before = sorted(tmp_path.iterdir())

    with pytest.raises(UnreadableCiphertext) as raised:
        compute_statistics(path, results, scheduler=scheduler_address, progress=False)

    assert str(path) in str(raised.value)
    assert f"column {column!r}, row {DAMAGED_ROW}: {message}" in str(raised.value)
    assert sorted(tmp_path.iterdir()) == before


def test_a_damaged_page_fails_naming_file_column_and_rows_and_the_command_exits_non_zero(
    encrypted: Encrypted, scheduler_address: str, tmp_path: Path, capsys: pytest.CaptureFixture[str]
) -> None:
    path = tmp_path / "damaged.encrypted.parquet"
    shutil.copy(encrypted.table, path)
    shutil.copy(public_context_path(encrypted.table), public_context_path(path))
    metadata = pq.ParquetFile(path).metadata
    chunk = metadata.row_group(2).column(metadata.schema.names.index("huge"))
    with open(path, "r+b") as file:
        file.seek(chunk.data_page_offset + chunk.total_compressed_size // 2)
        byte = file.read(1)
        file.seek(-1, os.SEEK_CUR)
        file.write(bytes([byte[0] ^ 0xFF]))
    before = sorted(tmp_path.iterdir())

    status = main(["compute", str(path), "--scheduler", scheduler_address, "--no-progress"])

    error = capsys.readouterr().err
    assert status == 1
    assert str(path) in error and "column 'huge', rows 200 to 299: cannot read the row group" in error
    assert sorted(tmp_path.iterdir()) == before
