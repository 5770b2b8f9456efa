"""Shared fixtures of the tests of the encrypted column statistics: a cluster on the loopback."""

from __future__ import annotations

import sys
from collections.abc import Iterator
from pathlib import Path

import pytest

# The application's package sits in examples/; worker processes started by Dask inherit this path.
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from local_cluster import start_cluster  # noqa: E402


@pytest.fixture(scope="session")
def scheduler_address() -> Iterator[str]:
    """The address of a cluster shared by the tests that do not harm it."""
    with start_cluster() as cluster:
        yield str(cluster.scheduler_address)
