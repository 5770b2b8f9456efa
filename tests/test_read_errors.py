"""Reading the stored forms of the three classes: every damaged document and every wrong argument
type ends in the reader's own text, reaching Python unchanged and without a chained cause."""

import re

import pytest

from conftest import bindings

CLASSES = ["Ciphertext", "PublicContext", "SecretContext"]


# (id, class, the document as text from the session's contexts, the reader's message)
JSON_FAILURES = [
    ("ciphertext missing body and mask", "Ciphertext", lambda s, p: '{"dg":1}', "missing field `bm`"),
    ("ciphertext syntax", "Ciphertext", lambda s, p: "[1", "Problem while parsing a number"),
    (
        "ciphertext duplicate field",
        "Ciphertext",
        lambda s, p: s.encrypt(1).as_json().replace('{"dg":1,', '{"dg":1,"dg":1,'),
        "duplicate field `dg`",
    ),
    (
        "public context with a basis",
        "PublicContext",
        lambda s, p: p.as_json().replace('"crt_basis":null', '"crt_basis":[[7],[5]]'),
        "problem generating CRT engine",
    ),
    ("secret context empty", "SecretContext", lambda s, p: "", "Empty: no JSON found"),
    ("secret context no keys", "SecretContext", lambda s, p: "{}", "missing parameters"),
    ("secret context unknown key", "SecretContext", lambda s, p: '{"x":1}', "unknown key on parsing"),
]


@pytest.mark.parametrize("cls, make, message", [c[1:] for c in JSON_FAILURES], ids=[c[0] for c in JSON_FAILURES])
def test_json_read_errors_reach_python_unchanged(secret, public, cls, make, message):
    with pytest.raises(ValueError) as raised:
        getattr(bindings, cls).from_json(make(secret, public))
    # The position is the JSON reader's business (pinned by the core's tests); the text is ours.
    assert re.fullmatch(re.escape(message) + " at line 1 column [0-9]+", str(raised.value))
    assert raised.value.__cause__ is None


def stored_bytes(cls, secret, public):
    # An integer's ciphertext ends with its level tag 0 (absent).
    stored = {"Ciphertext": secret.encrypt(3), "PublicContext": public, "SecretContext": secret}[cls]
    return bytes(stored.as_bytes())


# (id, class, how the stored bytes are damaged, the reader's message)
BINARY_FAILURES = [
    *[(f"{cls} empty", cls, lambda data: b"", "io error: unexpected end of file") for cls in CLASSES],
    *[(f"{cls} truncated", cls, lambda data: data[:-1], "io error: unexpected end of file") for cls in CLASSES],
    ("Ciphertext level tag 2", "Ciphertext", lambda data: data[:-1] + b"\x02", "tag for enum is not valid, found 2"),
    ("Ciphertext level tag 255", "Ciphertext", lambda data: data[:-1] + b"\xff", "tag for enum is not valid, found 255"),
]


@pytest.mark.parametrize(
    "cls, mutate, message", [c[1:] for c in BINARY_FAILURES], ids=[c[0] for c in BINARY_FAILURES]
)
def test_binary_read_errors_reach_python_unchanged(secret, public, cls, mutate, message):
    with pytest.raises(ValueError) as raised:
        getattr(bindings, cls).from_bytes(mutate(stored_bytes(cls, secret, public)))
    assert str(raised.value) == message
    assert raised.value.__cause__ is None


# (id, the argument, its type's name in the message)
NOT_BYTES = [
    ("list", [0, 1], "list"),
    ("bytearray", bytearray(b"\x00"), "bytearray"),
    ("memoryview", memoryview(b"\x00"), "memoryview"),
    ("str", "text", "str"),
]


@pytest.mark.parametrize("cls", CLASSES)
@pytest.mark.parametrize("data, type_name", [c[1:] for c in NOT_BYTES], ids=[c[0] for c in NOT_BYTES])
def test_from_bytes_takes_only_bytes(cls, data, type_name):
    with pytest.raises(TypeError) as raised:
        getattr(bindings, cls).from_bytes(data)
    assert str(raised.value) == f"argument 'bytes': expected bytes, got {type_name}"
    assert raised.value.__cause__ is None


@pytest.mark.parametrize("cls", CLASSES)
def test_from_json_takes_only_str(cls):
    with pytest.raises(TypeError) as raised:
        getattr(bindings, cls).from_json(b"{}")
    assert str(raised.value) == "argument 'json': expected str, got bytes"
    assert raised.value.__cause__ is None


def test_the_list_that_as_bytes_returns_is_refused_as_is(secret):
    for stored in (secret, secret.encrypt(1)):
        with pytest.raises(TypeError, match="^argument 'bytes': expected bytes, got list$"):
            type(stored).from_bytes(stored.as_bytes())
