"""Keys on purpose: keygen makes one readable by its owner only and never overwrites; every file
written records the key's identifier, which decrypt compares with its own key."""

from __future__ import annotations

import hashlib
import json
import stat
from pathlib import Path

import pyarrow.parquet as pq
import pytest

from razozar_stats import __version__

from .helpers import run


def test_keygen_writes_a_new_key_for_its_owner_only_and_refuses_to_overwrite(
    tmp_path: Path, capfd: pytest.CaptureFixture[str]
) -> None:
    first, second = tmp_path / "a.key", tmp_path / "b.key"
    assert run(capfd, "keygen", first).status == 0
    made = run(capfd, "keygen", second)
    assert made.status == 0
    assert stat.S_IMODE(first.stat().st_mode) == 0o600
    assert first.read_bytes() != second.read_bytes()
    assert hashlib.sha256(second.read_bytes()).hexdigest()[:16] in made.out
    content = first.read_bytes()
    refused = run(capfd, "keygen", first)
    assert refused.status == 1 and "already exists" in refused.err
    assert first.read_bytes() == content
    assert sorted(p.name for p in tmp_path.iterdir()) == ["a.key", "b.key"]


def test_the_encrypted_table_and_the_results_record_the_key_id(
    tmp_path: Path, capfd: pytest.CaptureFixture[str], key: Path, scheduler: str
) -> None:
    table = tmp_path / "t.csv"
    table.write_text("k,x\na,1\nb,2\n")
    encrypted, results = tmp_path / "t.encrypted.parquet", tmp_path / "t.results.json"
    assert run(capfd, "encrypt", table, "--key", key, "--columns", "x", "--group-keys", "k").status == 0
    assert run(capfd, "compute", encrypted, "--scheduler", scheduler).status == 0
    key_id = hashlib.sha256(key.read_bytes()).hexdigest()
    metadata = pq.read_schema(encrypted).metadata
    assert json.loads(metadata[b"razozar_stats.encrypted_table"])["key_id"] == key_id
    assert json.loads(results.read_text())["key_id"] == key_id
    assert key.read_bytes() not in encrypted.read_bytes()


def test_version(capfd: pytest.CaptureFixture[str]) -> None:
    shown = run(capfd, "--version")
    assert shown.status == 0 and shown.out.strip() == f"razozar-stats {__version__}" and __version__ != "0+unknown"
