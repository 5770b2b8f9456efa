"""The demo (what scripts/main.sh runs): every step in its own process, every statistic checked,
and a table of costs."""

from __future__ import annotations

import json
from pathlib import Path

import pytest

from .helpers import run


def test_the_demo_runs_every_step_checks_every_statistic_and_reports_each_cost(
    tmp_path: Path, capfd: pytest.CaptureFixture[str]
) -> None:
    report = tmp_path / "costs.json"
    done = run(capfd, "demo", "--rows", 1500, "--threads", 2, "--workers", 2, "--directory", tmp_path, "--json", report)
    assert done.status == 0, done.out + done.err
    assert "every statistic agrees with the clear computation" in done.out
    assert "DIFFERS" not in done.out
    costs = json.loads(report.read_text())
    assert [step["step"] for step in costs["steps"]] == ["encrypt", "compute", "decrypt"]
    for step in costs["steps"]:
        assert step["seconds"] > 0 and step["rows_per_second"] == pytest.approx(1500 / step["seconds"])
        assert step["peak_bytes"] > 10 * 2**20
    encrypt, compute = costs["steps"][:2]
    assert encrypt["output_bytes"] == (tmp_path / "shared" / "sales.encrypted.parquet").stat().st_size
    assert encrypt["bare_rows_per_second"] > 0 and compute["bare_rows_per_second"] > 0
    assert encrypt["ratio"] == pytest.approx(encrypt["rows_per_second"] / encrypt["bare_rows_per_second"])
    # Beside the bare calls made by two threads at once, the ideal of two times one thread alone.
    assert set(costs["bare_microseconds_one_thread"]) == set(costs["bare_microseconds"])
    assert compute["ratio_to_one_thread"] == pytest.approx(
        compute["rows_per_second"] / compute["one_thread_rows_per_second"]
    )
    assert compute["cpu_seconds"] > 0
    # What the computing party sees holds no key.
    assert sorted(p.name for p in (tmp_path / "shared").iterdir() if not p.name.endswith(".report.json")) == [
        "sales.encrypted.parquet",
        "sales.results.json",
    ]
