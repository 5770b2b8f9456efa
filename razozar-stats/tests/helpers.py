"""Running the command in this process, as a user's shell would, and what it printed."""

from __future__ import annotations

from dataclasses import dataclass

import pytest

from razozar_stats.cli import main


@dataclass(frozen=True)
class Run:
    status: int
    out: str
    err: str


def run(capfd: pytest.CaptureFixture[str], *arguments: object) -> Run:
    """`razozar-stats ARGUMENTS`; a SystemExit (argparse's) counts as the exit status."""
    capfd.readouterr()
    try:
        status = main([str(a) for a in arguments])
    except SystemExit as exit:
        status = int(exit.code or 0)
    captured = capfd.readouterr()
    return Run(status, captured.out, captured.err)
