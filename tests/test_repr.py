"""repr of the three classes, and that no residue or key ever shows in a repr, a log record or an
exception text."""

import copy
import json
import logging
import pickle
import re

import pytest

from conftest import bindings

REPRS = [
    ("exact ciphertext", lambda s: s.encrypt(2**2000), "<Ciphertext exact>"),
    ("float ciphertext", lambda s: s.encrypt(1.5), "<Ciphertext level=2>"),
    ("product of floats", lambda s: s.mul(s.encrypt(1.5), s.encrypt(2.5)), "<Ciphertext level=4>"),
    ("secret context", lambda s: s, "<SecretContext security=128 precision=2>"),
    ("public context", lambda s: s.as_public(), "<PublicContext precision=2>"),
]


@pytest.mark.parametrize("make, expected", [r[1:] for r in REPRS], ids=[r[0] for r in REPRS])
def test_repr_tells_the_kind_and_the_settings(secret, make, expected):
    assert repr(make(secret)) == expected


def test_repr_follows_the_precision(fresh_secret):
    fresh_secret.set_precision(2**64 - 1)
    public = bindings.PublicContext.from_json(fresh_secret.as_public().as_json())
    public.set_precision(7)
    assert repr(fresh_secret) == f"<SecretContext security=128 precision={2**64 - 1}>"
    assert repr(public) == "<PublicContext precision=7>"
    assert repr(fresh_secret.encrypt(0.5)) == f"<Ciphertext level={2**64 - 1}>"


def big_numbers(document):
    """Every digit list in a JSON document, read as the integer it encodes."""
    if isinstance(document, dict):
        return [n for value in document.values() for n in big_numbers(value)]
    if isinstance(document, list) and document and all(isinstance(x, int) for x in document):
        return [sum(digit << (32 * i) for i, digit in enumerate(document))]
    if isinstance(document, list):
        return [n for value in document for n in big_numbers(value)]
    return []


def telltales(*objects):
    """Texts that would betray a residue or a key: each large number in decimal and in hex, and
    each of its 32-bit digits long enough not to turn up by chance."""
    found = set()
    for obj in objects:
        for number in big_numbers(json.loads(obj.as_json())):
            if number >= 10**6:
                found.update({str(number), f"{number:x}", f"{number:X}"})
            found.update(str(number >> (32 * i) & 0xFFFFFFFF) for i in range(number.bit_length() // 32 + 1))
    return {t for t in found if len(t) >= 7}


def failing_calls(secret, ciphertext):
    """Calls that fail on genuine objects and documents cut short or misread."""
    json_text, binary = secret.as_json(), bytes(secret.as_bytes())
    calls = [
        lambda: secret.div_by_scalar(ciphertext, 0.0),
        lambda: secret.div_by_scalar(ciphertext, 1e-300),
        lambda: bindings.PublicContext.from_json(json_text),
        lambda: bindings.PublicContext.from_bytes(binary),
        lambda: bindings.Ciphertext.from_json(json_text),
        lambda: secret.add(ciphertext, secret),
        lambda: secret.encrypt(2**3000),
        lambda: secret.encrypt("secret"),
    ]
    calls += [lambda cut=cut: bindings.SecretContext.from_json(json_text[:cut]) for cut in range(0, len(json_text), 97)]
    calls += [lambda cut=cut: bindings.SecretContext.from_bytes(binary[:cut]) for cut in range(0, len(binary), 97)]
    return calls


def test_no_residue_or_key_in_reprs_log_records_or_exception_texts(fresh_secret, caplog):
    texts = []
    with caplog.at_level(1, logger="talix"):
        ciphertexts = [fresh_secret.encrypt(v) for v in (123456789, -2**600, 3.25)]
        public = fresh_secret.as_public()
        results = [
            fresh_secret.add(ciphertexts[0], ciphertexts[2]),
            public.sub(ciphertexts[1], ciphertexts[0]),
            public.mul(ciphertexts[2], ciphertexts[2]),
            public.div_by_scalar(ciphertexts[1], 7.0),
            fresh_secret.partial_decrypt(ciphertexts[0]),
        ]
        for result in results:
            fresh_secret.decrypt_float(result)
            fresh_secret.decrypt_int(result)
        copies = [copy.deepcopy(fresh_secret), pickle.loads(pickle.dumps(public))]
        for call in failing_calls(fresh_secret, ciphertexts[2]):
            with pytest.raises((ValueError, TypeError)) as raised:
                call()
            texts.append(str(raised.value))
    assert caplog.records, "the operations log at trace level"
    texts += [record.getMessage() for record in caplog.records]
    texts += [repr(obj) for obj in [fresh_secret, public, *ciphertexts, *results, *copies]]

    secrets = telltales(fresh_secret, public, *ciphertexts, *results)
    assert len(secrets) > 100
    leaks = {(text, s) for text in texts for s in secrets if s in text}
    assert leaks == set()


@pytest.mark.parametrize("make", [r[1] for r in REPRS], ids=[r[0] for r in REPRS])
def test_str_is_the_repr(secret, make):
    obj = make(secret)
    assert str(obj) == repr(obj)
    assert re.fullmatch(r"<(Ciphertext|SecretContext|PublicContext)[^<>]*>", repr(obj))
