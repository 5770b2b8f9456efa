"""Shared fixtures of the tests of the encrypted column statistics: a cluster on the loopback."""

from __future__ import annotations

from collections.abc import Iterator

import pytest

from .local_cluster import start_cluster


@pytest.fixture(scope="session")
def scheduler_address() -> Iterator[str]:
    """The address of a cluster shared by the tests that do not harm it."""
    with start_cluster() as cluster:
        yield str(cluster.scheduler_address)
