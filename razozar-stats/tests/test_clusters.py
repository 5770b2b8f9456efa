"""The round as a user runs it, through the installed `razozar-stats` command: on the local
cluster that compute starts, and on a scheduler and a worker started by the `dask` command from
other directories.

On the local cluster every Python process of each step (the command and the workers it starts)
loads an audit hook through sitecustomize, which records each process, each opening of the key
file, and each socket address off the loopback: compute must never open the key and stay on the
loopback, while the same hook must see encrypt open it.
"""

from __future__ import annotations

import json
import os
import subprocess
import sys
import time
from collections.abc import Iterator
from pathlib import Path

import pytest

from .known import KEY, make_known_table
from .test_round import assert_matches

BIN = Path(sys.executable).parent


AUDIT_HOOK = """
import ipaddress
import os
import sys

_log = os.open(os.environ["AUDIT_LOG"], os.O_WRONLY | os.O_APPEND | os.O_CREAT)
_key = os.path.realpath(os.environ["AUDIT_KEY"])


def _record(text):
    os.write(_log, (text + "\\n").encode())


def _is_loopback(host):
    try:
        return host == "localhost" or ipaddress.ip_address(host).is_loopback
    except ValueError:
        return False


def _hook(event, args):
    if event == "open" and isinstance(args[0], (str, bytes, os.PathLike)):
        if os.path.realpath(os.fsdecode(args[0])) == _key:
            _record(f"key opened by {os.getpid()}")
    elif event in ("socket.bind", "socket.connect", "socket.sendto") and isinstance(args[-1], tuple):
        _record(f"{'loopback' if _is_loopback(args[-1][0]) else 'elsewhere'} {event} {args[-1]!r}")


_record(f"process {os.getpid()}")
sys.addaudithook(_hook)
"""


def razozar_stats(*arguments: object, cwd: Path, audit: Path | None = None, key: Path | None = None) -> subprocess.CompletedProcess[str]:
    """Runs the installed command; with `audit`, under the hook, which logs to that file."""
    environment = dict(os.environ)
    if audit is not None:
        hook_directory = audit.parent / "hook"
        hook_directory.mkdir(exist_ok=True)
        (hook_directory / "sitecustomize.py").write_text(AUDIT_HOOK)
        environment.update(PYTHONPATH=str(hook_directory), AUDIT_LOG=str(audit), AUDIT_KEY=str(key))
    return subprocess.run(
        [str(BIN / "razozar-stats"), *map(str, arguments)],
        capture_output=True, text=True, timeout=180, cwd=cwd, env=environment,
    )


def audit_lines(log: Path, kind: str) -> list[str]:
    return [line for line in log.read_text().splitlines() if line.startswith(kind)]


def whole_round(directory: Path, scheduler: list[str], audited: bool = False) -> None:
    """keygen, encrypt, compute (with `scheduler` options), decrypt --check in JSON; asserts every figure."""
    known = make_known_table(200, precision=2, seed=11)
    owner, party = directory / "owner", directory / "party"
    owner.mkdir()
    party.mkdir()
    table = known.write_csv(owner / "t.csv")
    steps = [
        ("keygen", owner / "k.key"),
        ("encrypt", table, "--key", owner / "k.key", "--columns", ",".join(known.columns), "--group-keys", KEY,
         "--row-group-rows", 50, "--output", party / "t.encrypted.parquet"),
        ("compute", party / "t.encrypted.parquet", *scheduler),
    ]
    for step in steps:
        log = directory / f"{step[0]}.audit" if audited else None
        done = razozar_stats(*step, cwd=party, audit=log, key=owner / "k.key")
        assert done.returncode == 0 and done.stderr == "", done.stderr
    if audited:
        compute_log = directory / "compute.audit"
        assert len(audit_lines(compute_log, "process")) >= 3, "the hook must run in the command and both workers"
        assert audit_lines(compute_log, "key opened") == []
        assert audit_lines(compute_log, "loopback") != [], "the hook must see the cluster's sockets"
        assert audit_lines(compute_log, "elsewhere") == []
        assert audit_lines(directory / "encrypt.audit", "key opened") != [], "the hook must see the owner read the key"
    assert sorted(p.name for p in party.iterdir()) == ["t.encrypted.parquet", "t.results.json"]
    decrypted = razozar_stats("decrypt", party / "t.results.json", "--key", owner / "k.key", "--format", "json",
                              "--check", table, cwd=owner)
    assert decrypted.returncode == 0, decrypted.stderr
    document = json.loads(decrypted.stdout)
    assert document["check"]["agrees"] is True
    assert_matches(known, document)


def test_the_round_on_the_local_cluster_that_compute_starts_never_opens_the_key_off_the_loopback(
    tmp_path: Path,
) -> None:
    whole_round(tmp_path, ["--workers", "2"], audited=True)


@pytest.fixture
def dask_cli_scheduler(tmp_path_factory: pytest.TempPathFactory) -> Iterator[str]:
    """`dask scheduler` and `dask worker` on 127.0.0.1, each started in a directory of its own."""
    scheduler_directory = tmp_path_factory.mktemp("scheduler")
    worker_directory = tmp_path_factory.mktemp("worker")
    scheduler_file = scheduler_directory / "scheduler.json"
    environment = {**os.environ, "PYTHONPATH": ""}
    scheduler = subprocess.Popen(
        [str(BIN / "dask"), "scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
         "--scheduler-file", str(scheduler_file)],
        cwd=scheduler_directory, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
    )
    worker = None
    try:
        deadline = time.monotonic() + 60
        while not scheduler_file.exists():
            assert time.monotonic() < deadline and scheduler.poll() is None, "the scheduler did not start"
            time.sleep(0.2)
        address = json.loads(scheduler_file.read_text())["address"]
        worker = subprocess.Popen(
            [str(BIN / "dask"), "worker", address, "--host", "127.0.0.1", "--nworkers", "2", "--nthreads", "1",
             "--no-dashboard"],
            cwd=worker_directory, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        )
        import distributed

        with distributed.Client(address, timeout=30) as client:  # type: ignore[no-untyped-call]
            client.wait_for_workers(2, timeout=60)
        yield address
    finally:
        for process in (worker, scheduler):
            if process is not None:
                process.terminate()
                try:
                    process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def test_the_round_on_a_scheduler_and_workers_started_by_the_dask_command(
    tmp_path: Path, dask_cli_scheduler: str
) -> None:
    whole_round(tmp_path, ["--scheduler", dask_cli_scheduler])


def test_an_unreachable_scheduler_is_one_line(tmp_path: Path) -> None:
    known = make_known_table(5)
    key = tmp_path / "k.key"
    table = known.write_csv(tmp_path / "t.csv")
    assert razozar_stats("keygen", key, cwd=tmp_path).returncode == 0
    assert razozar_stats("encrypt", table, "--key", key, "--columns", "small", cwd=tmp_path).returncode == 0
    done = razozar_stats("compute", tmp_path / "t.encrypted.parquet", "--scheduler", "tcp://127.0.0.1:9", "--timeout", 1, cwd=tmp_path)
    assert done.returncode == 1
    assert done.stderr.startswith("error: cannot reach the Dask scheduler at tcp://127.0.0.1:9") and done.stderr.count("\n") == 1
    assert not (tmp_path / "t.results.json").exists()
