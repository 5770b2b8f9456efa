"""Ciphertext: exactness and the stored forms, including damaged documents."""

import json

import pytest

from conftest import bindings


def compact(document):
    return json.dumps(document, separators=(",", ":"))


KINDS = [
    ("integer", lambda s: s.encrypt(12345678901234567890), True),
    ("float", lambda s: s.encrypt(2.75), False),
    ("sum of integers", lambda s: s.add(s.encrypt(1), s.encrypt(2)), True),
    ("product of integers", lambda s: s.mul(s.encrypt(3), s.encrypt(-4)), True),
    ("product with a float", lambda s: s.mul(s.encrypt(3), s.encrypt(0.5)), False),
    ("quotient", lambda s: s.div_by_scalar(s.encrypt(6), 3.0), False),
]
KIND_IDS = [k[0] for k in KINDS]


@pytest.mark.parametrize("make, exact", [k[1:] for k in KINDS], ids=KIND_IDS)
def test_is_exact_exactly_when_there_is_no_level(secret, make, exact):
    ciphertext = make(secret)
    assert ciphertext.is_exact() is exact
    assert (json.loads(ciphertext.as_json())["lv"] is None) is exact


@pytest.mark.parametrize("make, exact", [k[1:] for k in KINDS], ids=KIND_IDS)
def test_json_round_trip_gives_back_the_ciphertext(secret, make, exact):
    ciphertext = make(secret)
    text = ciphertext.as_json()
    restored = bindings.Ciphertext.from_json(text)
    assert restored.as_json() == text
    assert restored.is_exact() is exact
    assert secret.decrypt_float(restored) == secret.decrypt_float(ciphertext)


@pytest.mark.parametrize("make, exact", [k[1:] for k in KINDS], ids=KIND_IDS)
def test_bytes_round_trip_gives_back_the_ciphertext(secret, make, exact):
    ciphertext = make(secret)
    data = ciphertext.as_bytes()
    assert isinstance(data, list)
    restored = bindings.Ciphertext.from_bytes(bytes(data))
    assert restored.as_json() == ciphertext.as_json()


def test_json_form_shape(secret):
    document = json.loads(secret.encrypt(1.5).as_json())
    assert list(document) == ["dg", "bm", "lv"]
    assert document["dg"] == 1 and document["lv"] == 2 and len(document["bm"]) == 2


def test_missing_level_reads_as_absent(secret):
    ciphertext = secret.encrypt(9)
    document = json.loads(ciphertext.as_json())
    del document["lv"]
    assert bindings.Ciphertext.from_json(compact(document)).as_json() == ciphertext.as_json()


def test_trailing_bytes_are_ignored(secret):
    ciphertext = secret.encrypt(3)
    data = bytes(ciphertext.as_bytes()) + b"trailing"
    assert bindings.Ciphertext.from_bytes(data).as_json() == ciphertext.as_json()


@pytest.mark.parametrize("method", ["add", "sub", "mul"])
def test_degree_zero_ciphertext_is_an_evaluation_error(secret, method):
    document = json.loads(secret.encrypt(5).as_json())
    document["dg"] = 0
    damaged = bindings.Ciphertext.from_json(compact(document))
    with pytest.raises(ValueError) as raised:
        getattr(secret, method)(damaged, secret.encrypt(1))
    assert str(raised.value) == "evaluation error: Arithmetic(DegreeMismatch)"
