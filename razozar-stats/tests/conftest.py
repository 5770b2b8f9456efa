"""Shared fixtures: a Dask cluster on the loopback, and the owner's key."""

from __future__ import annotations

import logging
from collections.abc import Iterator
from pathlib import Path

import distributed
import pytest

from razozar_stats.keys import generate_key


@pytest.fixture(scope="session")
def scheduler() -> Iterator[str]:
    """The address of two worker processes on the loopback, shared by the tests that do not harm it."""
    with distributed.LocalCluster(  # type: ignore[no-untyped-call]
        n_workers=2,
        threads_per_worker=1,
        processes=True,
        host="127.0.0.1",
        dashboard_address="127.0.0.1:0",
        silence_logs=logging.ERROR,
    ) as cluster:
        yield str(cluster.scheduler_address)


@pytest.fixture(scope="session")
def key(tmp_path_factory: pytest.TempPathFactory) -> Path:
    path = tmp_path_factory.mktemp("owner") / "owner.key"
    generate_key(path)
    return path
