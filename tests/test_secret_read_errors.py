"""Reading a damaged secret context: the error text names what kind of value was wrong and where,
and never quotes the document, so no digit of the key can reach a log that records the exception.
Public contexts and ciphertexts keep texts that quote the offending value."""

import json
import re

import pytest

from conftest import bindings


@pytest.fixture(scope="module")
def stored(secret):
    """The secret context's text, its key's digits as written, and its bytes."""
    text = secret.as_json()
    key = json.loads(text)["encryption_key"][0]["s"][0]
    written = json.dumps(key, separators=(",", ":"))
    assert written in text
    return text, key, written, bytes(secret.as_bytes())


def key_digits_in(message, key):
    """The digits of the key (five figures or more: shorter ones match positions by chance) in message."""
    return [digit for digit in map(str, key) if len(digit) >= 5 and digit in message]


def replace_once(text, old, new):
    assert old in text
    return text.replace(old, new, 1)


# (id, how the document is damaged given (text, key digits, key as written, first digit), the text
# before " at line L column C")
JSON_DAMAGES = [
    ("key as a string", lambda t, k, w, f: replace_once(t, w, json.dumps(w[1:-1])),
     "invalid type: string, expected a sequence of unsigned 32-bit numbers"),
    ("key as an object", lambda t, k, w, f: replace_once(t, w, '{"k":' + w + "}"),
     "invalid type: map, expected a sequence of unsigned 32-bit numbers"),
    ("key as a float", lambda t, k, w, f: replace_once(t, w, f + ".5"),
     "invalid type: floating point, expected a sequence of unsigned 32-bit numbers"),
    ("key as its first digit", lambda t, k, w, f: replace_once(t, w, f),
     "invalid type: integer, expected a sequence of unsigned 32-bit numbers"),
    ("key digit as a string", lambda t, k, w, f: replace_once(t, "[" + f + ",", '["' + f + '",'),
     "invalid type: string, expected u32"),
    ("key digit as a float", lambda t, k, w, f: replace_once(t, "[" + f + ",", "[" + f + ".25,"),
     "invalid type: floating point, expected u32"),
    ("key digit with an exponent", lambda t, k, w, f: replace_once(t, "[" + f + ",", "[" + f + "e1,"),
     "invalid type: floating point, expected u32"),
    ("negative key digit", lambda t, k, w, f: replace_once(t, "[" + f + ",", "[-" + f + ","),
     "invalid value: integer, expected u32"),
    ("key digit above 32 bits", lambda t, k, w, f: replace_once(t, "[" + f + ",", "[" + f + "00000000000,"),
     "invalid value: integer, expected u32"),
    ("key digit above 64 bits", lambda t, k, w, f: replace_once(t, "[" + f + ",", "[" + f + "0" * 21 + ","),
     "invalid value: integer, expected u32"),
    ("key after the document", lambda t, k, w, f: t + " " + w, "trailing characters"),
    ("key digits after the document", lambda t, k, w, f: t + w[1:-1], "trailing characters"),
    ("key digit as the document", lambda t, k, w, f: f, "invalid type: integer, expected struct Context"),
    ("key as a string document", lambda t, k, w, f: json.dumps(w), "invalid type: string, expected struct Context"),
    ("key digit as a parameter's name", lambda t, k, w, f: replace_once(t, '"fp":', '"' + f + '":1,"fp":'),
     "unknown key on parsing"),
    ("key digit as the precision", lambda t, k, w, f: re.sub(r'"fp":\d+', '"fp":"' + f + '"', t, count=1),
     "invalid type: string, expected u64"),
    ("negative precision", lambda t, k, w, f: re.sub(r'"fp":\d+', '"fp":-' + f, t, count=1),
     "invalid value: integer, expected u64"),
    ("key as the generator", lambda t, k, w, f: replace_once(t, '{"_phantom":null}', json.dumps(w)),
     "invalid type: string, expected anything at all"),
    ("key digit as the parameters", lambda t, k, w, f: replace_once(t, '"parameters":{', '"parameters":' + f + ',"x":{'),
     "invalid type: integer, expected struct Parameters"),
]


@pytest.mark.parametrize("damage, message", [c[1:] for c in JSON_DAMAGES], ids=[c[0] for c in JSON_DAMAGES])
def test_secret_json_errors_quote_no_digit_of_the_key(stored, damage, message):
    text, key, written, _ = stored
    with pytest.raises(ValueError) as raised:
        bindings.SecretContext.from_json(damage(text, key, written, str(key[0])))
    error = str(raised.value)
    assert re.fullmatch(re.escape(message) + " at line [0-9]+ column [0-9]+", error)
    assert key_digits_in(error, key) == []
    assert not set(error) & set('"`')


def with_u64(data, at, value):
    return data[:at] + value.to_bytes(8, "little") + data[at + 8:]


def binary_damages(data, key):
    """(id, damaged bytes, message) for the secret context's bytes: the key's digit count sits just
    before its digits; before it, the absent enc_of_1's tag and the parameters' "ten" (one digit, 10)."""
    key_bytes = b"".join(digit.to_bytes(4, "little") for digit in key)
    key_at = data.index(key_bytes)
    count_at = key_at - 8
    ten_count_at = count_at - 1 - 4 - 8
    assert data[count_at - 1] == 0 and data[ten_count_at] == 1 and data[ten_count_at + 8] == 10
    # "ten" grown by whole digits until the enc_of_1 tag it pushes along lands on a key byte above 1.
    grown = next(n for n in range(3, len(key)) if key_bytes[4 * n - 9] > 1)
    shadow_count_at = key_at + len(key_bytes) + 8
    basis_tag_at = shadow_count_at + 8 + 4 * int.from_bytes(data[shadow_count_at:shadow_count_at + 8], "little")
    assert data[basis_tag_at] == 1
    key_byte = next(b for b in key_bytes if b > 9)
    end_of_file = "io error: unexpected end of file"
    return [
        ("cut inside the key", data[:key_at + 10], end_of_file),
        ("a key byte as the basis tag", data[:basis_tag_at] + bytes([key_byte]) + data[basis_tag_at + 1:],
         "tag for enum is not valid, found a byte above 1"),
        ("a longer ten: the next tag is read from the key", with_u64(data, ten_count_at, 1 + grown),
         "tag for enum is not valid, found a byte above 1"),
        ("a key count one short", with_u64(data, count_at, len(key) - 1), end_of_file),
        ("a key count of zero", with_u64(data, count_at, 0), end_of_file),
        ("a key count beyond the document", with_u64(data, count_at, 2**64 - 1), end_of_file),
    ]


def test_secret_binary_errors_quote_no_byte_of_the_key(stored):
    _, key, _, data = stored
    for why, damaged, message in binary_damages(data, key):
        with pytest.raises(ValueError) as raised:
            bindings.SecretContext.from_bytes(damaged)
        assert str(raised.value) == message, why
        assert raised.value.__cause__ is None


# (id, class, a document with a value out of place, the text that still quotes it)
PUBLIC_TEXTS = [
    ("public precision as a string", "PublicContext", lambda c, p: re.sub(r'"fp":\d+', '"fp":"12345"', p, count=1),
     'invalid type: string "12345", expected u64'),
    ("public unknown parameter", "PublicContext", lambda c, p: p.replace('"fp":', '"x":1,"fp":', 1),
     'unknown key on parsing: "x"'),
    ("ciphertext negative digit", "Ciphertext", lambda c, p: c.replace('"bm":[[', '"bm":[[-', 1),
     "invalid value: integer `-"),
]


@pytest.mark.parametrize("cls, damage, quoted", [c[1:] for c in PUBLIC_TEXTS], ids=[c[0] for c in PUBLIC_TEXTS])
def test_public_documents_keep_texts_that_quote_the_value(secret, public, cls, damage, quoted):
    with pytest.raises(ValueError) as raised:
        getattr(bindings, cls).from_json(damage(secret.encrypt(5).as_json(), public.as_json()))
    assert str(raised.value).startswith(quoted)


def test_public_binary_tag_still_names_the_byte(public):
    data = bytes(public.as_bytes())
    # The parameters end with the enc_of_1 tag, which a public context's parameters leave absent.
    tag_at = data.index(b"\x01\x00\x00\x00\x00\x00\x00\x00\x0a\x00\x00\x00") + 12
    assert data[tag_at] == 0
    with pytest.raises(ValueError, match="^tag for enum is not valid, found 7$"):
        bindings.PublicContext.from_bytes(data[:tag_at] + b"\x07" + data[tag_at + 1:])
