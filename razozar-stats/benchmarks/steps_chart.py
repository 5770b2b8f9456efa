"""Runs `razozar-stats demo` with 1 and with 2 threads and workers and draws rows a second per step.

    .venv/bin/python -m pip install "matplotlib>=3.7,<4"
    .venv/bin/python razozar-stats/benchmarks/steps_chart.py --rows 1000000

Writes each run's step table as JSON and the chart as PNG into docs/ (by default), and prints the
demo's own step tables.
"""

from __future__ import annotations

import argparse
import json
import subprocess
import sys
import tempfile
from pathlib import Path

DOCS = Path(__file__).resolve().parents[2] / "docs"
STEPS = ("encrypt", "compute", "decrypt")


def run_demo(rows: int, parallel: int, report: Path) -> dict[str, object]:
    with tempfile.TemporaryDirectory(prefix="razozar-stats-chart-") as directory:
        subprocess.run(
            [sys.executable, "-m", "razozar_stats", "demo", "--rows", str(rows), "--threads", str(parallel),
             "--workers", str(parallel), "--directory", directory, "--json", str(report)],
            check=True,
        )
    document: dict[str, object] = json.loads(report.read_text())
    return document


def draw(runs: dict[int, dict[str, object]], rows: int, path: Path) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots(figsize=(7, 4))
    width = 0.38
    for index, (parallel, document) in enumerate(sorted(runs.items())):
        steps = {s["step"]: s for s in document["steps"]}  # type: ignore[attr-defined]
        measured = [steps[name]["rows_per_second"] for name in STEPS]
        bare = [steps[name]["bare_rows_per_second"] or 0 for name in STEPS]
        ideal = [steps[name]["one_thread_rows_per_second"] or 0 for name in STEPS]
        positions = [i + (index - 0.5) * width for i in range(len(STEPS))]
        label = f"{parallel} thread{'s' if parallel > 1 else ''} / worker{'s' if parallel > 1 else ''}"
        bars = axes.bar(positions, measured, width, label=label)
        colour = bars.patches[0].get_facecolor()
        axes.scatter(positions[:2], bare[:2], marker="_", s=600, color=colour, zorder=3)
        if parallel > 1:
            axes.scatter(positions[:2], ideal[:2], marker="o", s=12, color=colour, zorder=3)
        for position, value in zip(positions, measured):
            axes.annotate(f"{value:,.0f}", (position, value), ha="center", va="bottom", fontsize=8)
    axes.set_xticks(range(len(STEPS)), STEPS)
    axes.set_ylabel("rows a second")
    axes.set_title(
        f"razozar-stats demo, {rows:,} rows, 2 shared cores\n(dashes: bare library calls by as many"
        " threads at once; dots: that many times one thread alone)",
        fontsize=9,
    )
    axes.legend()
    figure.tight_layout()
    figure.savefig(path, dpi=110)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--output", type=Path, default=DOCS)
    arguments = parser.parse_args()
    runs = {}
    for parallel in (1, 2):
        runs[parallel] = run_demo(arguments.rows, parallel, arguments.output / f"statistics-tool-{parallel}.json")
    draw(runs, arguments.rows, arguments.output / "statistics-tool.png")


if __name__ == "__main__":
    main()
