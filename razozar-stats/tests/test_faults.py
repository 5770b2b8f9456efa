"""Compute under faults: a worker killed mid-run, and each kind of damaged ciphertext."""

from __future__ import annotations

import json
import logging
import os
import signal
import threading
import time
from collections.abc import Callable, Iterator
from pathlib import Path

import distributed
import pyarrow as pa
import pyarrow.parquet as pq
import pytest

from razozar_stats.compute import compute_statistics

from .helpers import run
from .known import KEY, KnownTable, make_known_table
from .test_round import assert_matches

ROWS, ROW_GROUP_ROWS = 1200, 100


@pytest.fixture(scope="module")
def encrypted(tmp_path_factory: pytest.TempPathFactory, key: Path) -> tuple[KnownTable, Path, Path]:
    directory = tmp_path_factory.mktemp("faults")
    known = make_known_table(ROWS, precision=2, seed=5)
    table = known.write_csv(directory / "t.csv")
    from razozar_stats.cli import main

    output = directory / "t.encrypted.parquet"
    assert main(["encrypt", str(table), "--key", str(key), "--columns", ",".join(known.columns), "--group-keys", KEY,
                 "--row-group-rows", str(ROW_GROUP_ROWS), "--output", str(output)]) == 0
    return known, table, output


@pytest.fixture
def own_cluster() -> Iterator[distributed.Client]:
    """A cluster of its own, since the test harms it, and a client to watch and kill its workers."""
    new_client: Callable[..., distributed.Client] = distributed.Client
    with distributed.LocalCluster(  # type: ignore[no-untyped-call]
        n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1", dashboard_address="127.0.0.1:0",
        silence_logs=logging.ERROR,
    ) as cluster, new_client(cluster) as client:
        yield client


def test_killing_a_worker_during_compute_still_gives_every_statistic(
    encrypted: tuple[KnownTable, Path, Path], own_cluster: distributed.Client, tmp_path: Path,
    key: Path, capfd: pytest.CaptureFixture[str],
) -> None:
    known, table, source = encrypted
    client = own_cluster
    process_ids: dict[str, int] = client.run(os.getpid)
    processing: Callable[[], dict[str, list[str]]] = client.processing
    results = tmp_path / "t.results.json"
    failures: list[BaseException] = []

    def compute() -> None:
        try:
            compute_statistics(source, results, scheduler=str(client.scheduler_info()["address"]))
        except BaseException as error:  # handed to the test's thread
            failures.append(error)

    computing = threading.Thread(target=compute)
    computing.start()
    victim = None
    deadline = time.monotonic() + 60
    while victim is None and computing.is_alive() and time.monotonic() < deadline:
        victim = next((w for w, keys in processing().items() if any("partial-sums-" in str(k) for k in keys)), None)
        time.sleep(0.002)
    assert victim is not None, "the compute ended before a worker could be killed"
    os.kill(process_ids[victim], signal.SIGKILL)
    assert computing.is_alive(), "the kill must land while the compute runs"
    computing.join(timeout=120)
    assert not computing.is_alive() and not failures, failures
    assert process_ids[victim] not in client.run(os.getpid).values()

    decrypted = run(capfd, "decrypt", results, "--key", key, "--format", "json", "--check", table)
    assert decrypted.status == 0, decrypted.err
    assert_matches(known, json.loads(decrypted.out))


DAMAGED_ROW = 3 * ROW_GROUP_ROWS + 51  # counted from 1; no column is missing there

DAMAGES: list[tuple[str, Callable[[bytes, bytes], bytes], str]] = [
    ("small", lambda raw, other: raw[:100], "damaged ciphertext"),
    ("huge", lambda raw, other: b"", "damaged ciphertext"),
    ("wide", lambda raw, other: raw[:-8] + b"\xff" * 8, "damaged ciphertext"),
    ("small", lambda raw, other: other, "a float ciphertext in a column of integers"),
]


@pytest.mark.parametrize(("column", "damage", "message"), DAMAGES, ids=["cut short", "empty", "bad tail", "wrong kind"])
def test_a_damaged_cell_is_named_and_no_results_are_written(
    encrypted: tuple[KnownTable, Path, Path], tmp_path: Path, scheduler: str, capfd: pytest.CaptureFixture[str],
    column: str, damage: Callable[[bytes, bytes], bytes], message: str,
) -> None:
    _, _, source = encrypted
    whole = pq.read_table(source)
    cells = [bytes(c or b"") for c in whole.column(column).to_pylist()]
    other = bytes(whole.column("price").to_pylist()[DAMAGED_ROW - 1] or b"")
    cells[DAMAGED_ROW - 1] = damage(cells[DAMAGED_ROW - 1], other)
    nulls = [c is None for c in whole.column(column).to_pylist()]
    array = pa.array([None if null else c for c, null in zip(cells, nulls)], pa.binary())
    damaged = tmp_path / "d.encrypted.parquet"
    pq.write_table(whole.set_column(whole.schema.get_field_index(column), column, array), damaged,
                   row_group_size=ROW_GROUP_ROWS)
    done = run(capfd, "compute", damaged, "--scheduler", scheduler, "--output", tmp_path / "r.json")
    assert done.status == 1
    assert done.err.startswith(f"error: {damaged}: column '{column}', row {DAMAGED_ROW}: {message}"), done.err
    assert done.err.count("\n") == 1
    assert sorted(p.name for p in tmp_path.iterdir()) == ["d.encrypted.parquet"]
