"""The three steps together give exactly the statistics of the clear computation."""

from __future__ import annotations

import random
from dataclasses import dataclass
from pathlib import Path

import pyarrow.parquet as pq
import pytest

from column_statistics.cli import main
from column_statistics.compute import compute_statistics
from column_statistics.crypto import Ciphertext, SecretContext, read_secret_context
from column_statistics.decrypt import DecryptedColumn, decrypt_results
from column_statistics.encrypt import encrypt_table
from column_statistics.table import EncryptedColumn, fixed_point, public_context_path

from .known_tables import KEY, KnownTable, make_known_table

ROWS = 2000
ROW_GROUP_ROWS = 300
NUMERIC_COLUMNS = ["integers", "huge", "price"]


@dataclass(frozen=True)
class Pipeline:
    """A known table taken through all three steps."""

    known: KnownTable
    original: Path
    secret: Path
    encrypted: Path
    results: Path
    decrypted: dict[str, DecryptedColumn]


def run_pipeline(directory: Path, known: KnownTable, original: Path, scheduler: str) -> Pipeline:
    secret = directory / "owner" / "secret_context.bin"
    secret.parent.mkdir()
    encrypted = directory / "known.encrypted.parquet"
    results = directory / "known.results.json"
    encrypt_table(
        original,
        encrypted,
        secret,
        known.numeric_columns,
        [KEY],
        precision=known.precision,
        threads=2,
        row_group_rows=ROW_GROUP_ROWS,
        progress=False,
    )
    compute_statistics(encrypted, results, scheduler=scheduler, progress=False)
    decrypted = decrypt_results(results, read_secret_context(secret))
    return Pipeline(
        known, original, secret, encrypted, results, {d.statistics.column.name: d for d in decrypted}
    )


PIPELINE_CASES = [("parquet", 2), ("csv", 3)]


@pytest.fixture(scope="module", params=PIPELINE_CASES, ids=[f"{f}-precision-{p}" for f, p in PIPELINE_CASES])
def pipeline(
    request: pytest.FixtureRequest, tmp_path_factory: pytest.TempPathFactory, scheduler_address: str
) -> Pipeline:
    file_format, precision = request.param
    directory = tmp_path_factory.mktemp(file_format)
    known = make_known_table(ROWS, precision)
    return run_pipeline(directory, known, known.write(directory / f"known.{file_format}"), scheduler_address)


@pytest.mark.parametrize("name", NUMERIC_COLUMNS)
def test_decrypted_sums_are_those_of_the_clear_values(pipeline: Pipeline, name: str) -> None:
    expected = pipeline.known.expected(name)
    statistics = pipeline.decrypted[name].statistics
    assert (statistics.count, statistics.total, statistics.sum_of_squares) == (
        expected.count,
        expected.total,
        expected.sum_of_squares,
    )
    assert statistics.groups == {KEY: expected.groups}


def test_the_integers_reach_beyond_64_bits(pipeline: Pipeline) -> None:
    huge = pipeline.decrypted["huge"].statistics
    assert huge.column.kind == "integer"
    assert abs(huge.total) > 2**64 and huge.sum_of_squares > 2**200


def test_floats_are_held_at_the_chosen_precision(pipeline: Pipeline) -> None:
    column = pipeline.decrypted["price"].statistics.column
    assert (column.kind, column.precision) == ("float", pipeline.known.precision)


@pytest.mark.parametrize("name", NUMERIC_COLUMNS)
def test_the_mean_divided_under_encryption_is_close_to_the_exact_mean(pipeline: Pipeline, name: str) -> None:
    decrypted = pipeline.decrypted[name]
    expected = pipeline.known.expected(name)
    exact_mean = expected.total / 10**decrypted.statistics.column.precision / expected.count
    assert decrypted.encrypted_mean == pytest.approx(exact_mean, rel=1e-12)


def test_each_stored_value_is_a_ciphertext_in_binary_form_in_row_groups_of_the_chosen_size(
    pipeline: Pipeline,
) -> None:
    parquet = pq.ParquetFile(pipeline.encrypted)
    sizes = [parquet.metadata.row_group(i).num_rows for i in range(parquet.metadata.num_row_groups)]
    assert sizes == [ROW_GROUP_ROWS] * (ROWS // ROW_GROUP_ROWS) + [ROWS % ROW_GROUP_ROWS]
    assert public_context_path(pipeline.encrypted).exists()
    context = read_secret_context(pipeline.secret)
    stored = parquet.read(columns=["huge"]).column(0).to_pylist()
    decrypted = [None if raw is None else context.decrypt_int(Ciphertext.from_bytes(raw)) for raw in stored]
    assert decrypted == pipeline.known.held["huge"]


def _decrypt_with_check(pipeline: Pipeline, original: Path) -> int:
    return main(
        ["decrypt", str(pipeline.results), "--secret-context", str(pipeline.secret), "--check", str(original)]
    )


def test_check_passes_on_the_original_table(pipeline: Pipeline, capsys: pytest.CaptureFixture[str]) -> None:
    status = _decrypt_with_check(pipeline, pipeline.original)
    output = capsys.readouterr().out
    assert status == 0, output
    assert "every statistic agrees" in output


@pytest.mark.parametrize("name", NUMERIC_COLUMNS)
def test_check_fails_when_one_clear_value_differs(
    pipeline: Pipeline, name: str, tmp_path: Path, capsys: pytest.CaptureFixture[str]
) -> None:
    first = pipeline.known.held[name][0]
    assert first is not None
    changed = pipeline.known.changed(name, 0, first + 1).write(tmp_path / pipeline.original.name)
    status = _decrypt_with_check(pipeline, changed)
    output = capsys.readouterr().out
    assert status == 1
    assert "DIFFERS" in output and "statistic(s) differ" in output


PRECISIONS = [0, 1, 2, 3, 6]


@pytest.mark.parametrize("precision", PRECISIONS, ids=[f"precision-{p}" for p in PRECISIONS])
def test_fixed_point_is_the_integer_a_float_ciphertext_holds(precision: int) -> None:
    context = SecretContext(128)
    context.set_precision(precision)
    column = EncryptedColumn("x", "float", precision)
    generator = random.Random(precision)
    halves = [(2 * k + 1) / 2 / 10**precision for k in range(-20, 20)]  # ties, where binary has them exactly
    values = [*halves, 1.005, 0.615, -0.615, *(generator.uniform(-1e6, 1e6) for _ in range(300))]
    for value in values:
        assert context.decrypt_int(context.encrypt(value)) == fixed_point(value, column), value
