"""The compute step, run as the computing party would run it, never opens the secret context and
uses no network address but the loopback.

Every Python process of the run (the command and the cluster's workers it starts) loads an audit
hook through sitecustomize, which records each process it is loaded in, each opening of the secret
context file, and each socket address that is not on the loopback interface.
"""

from __future__ import annotations

import os
import subprocess
import sys
from collections.abc import Sequence
from dataclasses import dataclass
from pathlib import Path

import pytest

from column_statistics.encrypt import encrypt_table

from .known_tables import KEY, make_known_table

EXAMPLES = Path(__file__).resolve().parents[1]
COMMAND = EXAMPLES / "encrypted_statistics.py"

AUDIT_HOOK = """
import ipaddress
import os
import sys

_log = os.open(os.environ["AUDIT_LOG"], os.O_WRONLY | os.O_APPEND | os.O_CREAT)
_secret = os.path.realpath(os.environ["AUDIT_SECRET"])


def _record(text):
    os.write(_log, (text + "\\n").encode())


def _is_loopback(host):
    if host == "localhost":
        return True
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return False


def _hook(event, args):
    if event == "open" and isinstance(args[0], (str, bytes, os.PathLike)):
        if os.path.realpath(os.fsdecode(args[0])) == _secret:
            _record(f"secret opened by {os.getpid()}")
    elif event in ("socket.bind", "socket.connect", "socket.sendto"):
        address = args[-1]
        if isinstance(address, tuple):
            where = "loopback" if _is_loopback(address[0]) else "elsewhere"
            _record(f"{where} {event} {address!r} by {os.getpid()}")


_record(f"process {os.getpid()}")
sys.addaudithook(_hook)
"""


@dataclass(frozen=True)
class Audit:
    processes: set[str]
    secret_opened: list[str]
    loopback_addresses: list[str]
    other_addresses: list[str]


@dataclass(frozen=True)
class Parties:
    original: Path
    secret: Path
    encrypted: Path
    results: Path
    hook_directory: Path


@pytest.fixture(scope="module")
def parties(tmp_path_factory: pytest.TempPathFactory) -> Parties:
    owner = tmp_path_factory.mktemp("owner")
    shared = tmp_path_factory.mktemp("shared")
    known = make_known_table(400, precision=2)
    original = known.write(owner / "known.parquet")
    secret = owner / "secret_context.bin"
    encrypted = shared / "known.encrypted.parquet"
    encrypt_table(
        original,
        encrypted,
        secret,
        known.numeric_columns,
        [KEY],
        row_group_rows=100,
        progress=False,
    )
    hook_directory = tmp_path_factory.mktemp("hook")
    (hook_directory / "sitecustomize.py").write_text(AUDIT_HOOK)
    return Parties(original, secret, encrypted, shared / "known.results.json", hook_directory)


def run_audited(parties: Parties, arguments: Sequence[str], log: Path) -> Audit:
    environment = {
        **os.environ,
        # Ahead of any path already given (a sanitized build of the module, for instance).
        "PYTHONPATH": os.pathsep.join(
            [str(parties.hook_directory), str(EXAMPLES), *filter(None, [os.environ.get("PYTHONPATH")])]
        ),
        "AUDIT_LOG": str(log),
        "AUDIT_SECRET": str(parties.secret),
    }
    completed = subprocess.run(
        [sys.executable, str(COMMAND), *arguments],
        env=environment,
        capture_output=True,
        text=True,
        timeout=300,
    )
    assert completed.returncode == 0, completed.stderr
    lines = log.read_text().splitlines()
    return Audit(
        processes={line for line in lines if line.startswith("process ")},
        secret_opened=[line for line in lines if line.startswith("secret opened")],
        loopback_addresses=[line for line in lines if line.startswith("loopback ")],
        other_addresses=[line for line in lines if line.startswith("elsewhere ")],
    )


def test_compute_never_opens_the_secret_context_and_stays_on_the_loopback(
    parties: Parties, tmp_path: Path
) -> None:
    audit = run_audited(
        parties,
        ["compute", str(parties.encrypted), "--workers", "2", "--no-progress"],
        tmp_path / "audit.log",
    )
    assert parties.results.exists()
    assert len(audit.processes) >= 3, "the hook must run in the command and in both workers"
    assert audit.secret_opened == []
    assert audit.loopback_addresses != [], "the hook must see the cluster's sockets"
    assert audit.other_addresses == []


def test_the_audit_sees_the_owner_open_the_secret_context(parties: Parties, tmp_path: Path) -> None:
    arguments = [
        "encrypt",
        str(parties.original),
        "--columns",
        "integers",
        "--secret-context",
        str(parties.secret),
        "--output",
        str(tmp_path / "again.parquet"),
        "--no-progress",
    ]
    audit = run_audited(parties, arguments, tmp_path / "audit.log")
    assert audit.secret_opened != []
