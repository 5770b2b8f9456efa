"""A cluster like the compute step's default one: worker processes on the loopback interface."""

from __future__ import annotations

from typing import Callable

import distributed

from column_statistics.compute import LOOPBACK


def _is_loopback(address: str) -> bool:
    return address.startswith(f"tcp://{LOOPBACK}:")


def start_cluster() -> distributed.LocalCluster:
    """Two worker processes on the loopback interface, as the compute step's default cluster."""
    new_cluster: Callable[..., distributed.LocalCluster] = distributed.LocalCluster
    cluster = new_cluster(
        n_workers=2, threads_per_worker=1, processes=True, host=LOOPBACK, dashboard_address=f"{LOOPBACK}:0"
    )
    workers = cluster.scheduler_info["workers"]
    assert _is_loopback(cluster.scheduler_address) and all(_is_loopback(address) for address in workers)
    return cluster
