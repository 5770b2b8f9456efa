"""Pickles written by an earlier release still load: each stored object comes back with the same
JSON form, and the stored secret context decrypts the stored ciphertext and what the stored public
context computes from it. The files and the script that wrote them are in tests/data."""

import pickle
from pathlib import Path

import pytest

from conftest import bindings

DATA = Path(__file__).resolve().parent / "data"
# Written by razozar 0.1.0, whose pickles name from_bytes through importlib and operator.
RELEASES = ["pickles-0.1.0"]
PROTOCOLS = [2, 5]
# What write_stored_pickles.py encrypts, and the precision of its secret context.
PLAINTEXT = -1234.567
PRECISION = 3

CLASSES = {
    "secret_context": bindings.SecretContext,
    "public_context": bindings.PublicContext,
    "ciphertext": bindings.Ciphertext,
}


def load(release, name, protocol):
    return pickle.loads((DATA / release / f"{name}.protocol{protocol}.pickle").read_bytes())


@pytest.mark.parametrize("protocol", PROTOCOLS, ids=[f"protocol {p}" for p in PROTOCOLS])
@pytest.mark.parametrize("name", list(CLASSES))
@pytest.mark.parametrize("release", RELEASES)
def test_a_stored_pickle_loads_with_its_json_form(release, name, protocol):
    restored = load(release, name, protocol)
    assert type(restored) is CLASSES[name]
    assert restored.as_json() == (DATA / release / f"{name}.json").read_text()


@pytest.mark.parametrize("protocol", PROTOCOLS, ids=[f"protocol {p}" for p in PROTOCOLS])
@pytest.mark.parametrize("release", RELEASES)
def test_the_stored_objects_work_together(release, protocol):
    secret, public, ciphertext = (load(release, name, protocol) for name in CLASSES)
    assert secret.get_precision() == PRECISION
    assert secret.decrypt_float(ciphertext) == PLAINTEXT
    assert secret.decrypt_float(public.add(ciphertext, ciphertext)) == 2 * PLAINTEXT
    # The stored key still encrypts: a fresh ciphertext comes back through the stored public context.
    assert secret.decrypt_int(public.mul(secret.encrypt(-3), ciphertext)) == 3 * 1234567
