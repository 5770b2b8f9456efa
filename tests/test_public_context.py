"""PublicContext: evaluation on ciphertexts made elsewhere, precision and the stored forms."""

import json

import pytest

from conftest import bindings

EVALUATIONS = [
    ("add", lambda p, s: p.add(s.encrypt(3), s.encrypt(1.25)), 4.25),
    ("sub", lambda p, s: p.sub(s.encrypt(1.5), s.encrypt(2)), -0.5),
    ("mul", lambda p, s: p.mul(s.encrypt(1.5), s.encrypt(2.0)), 3.0),
    ("div_by_scalar", lambda p, s: p.div_by_scalar(s.encrypt(1.0), 4.0), 0.25),
    ("keywords", lambda p, s: p.div_by_scalar(scalar=-2.0, c1=s.encrypt(1.0)), -0.5),
]


@pytest.mark.parametrize("compute, expected", [e[1:] for e in EVALUATIONS], ids=[e[0] for e in EVALUATIONS])
def test_public_evaluation_is_decrypted_by_the_secret_context(secret, public, compute, expected):
    assert secret.decrypt_float(compute(public, secret)) == expected


def test_public_integer_arithmetic_is_exact(secret, public):
    a, b = 2**200 + 1, -(2**150)
    product = public.mul(secret.encrypt(a), secret.encrypt(b))
    assert product.is_exact()
    assert secret.decrypt_int(product) == a * b


def test_public_context_cannot_encrypt_or_decrypt(public):
    assert not hasattr(public, "encrypt")
    assert not hasattr(public, "decrypt_int")
    assert not hasattr(public, "as_public")


def test_public_evaluation_errors(secret, public):
    with pytest.raises(ValueError, match="^evaluation error: DivisionByZero$"):
        public.div_by_scalar(secret.encrypt(1.0), 0.0)
    with pytest.raises(TypeError, match=r"^PublicContext\.add\(\) missing 1 required positional argument: 'c2'$"):
        public.add(secret.encrypt(1))


def test_precision_is_stored_and_written(secret):
    public = secret.as_public()
    public.set_precision(11)
    assert public.get_precision() == 11
    assert json.loads(public.as_json())["parameters"]["fp"] == 11
    with pytest.raises(OverflowError):
        public.set_precision(-1)


def test_document_has_no_basis(public):
    assert '"crt_basis":null' in public.as_json()


def test_json_round_trip_writes_the_same_text(public):
    text = public.as_json()
    assert bindings.PublicContext.from_json(text).as_json() == text


def test_bytes_round_trip_takes_bytes_directly(public):
    data = public.as_bytes()
    assert isinstance(data, bytes)
    assert bindings.PublicContext.from_bytes(data).as_json() == public.as_json()


def test_context_read_back_still_evaluates(secret, public):
    restored = bindings.PublicContext.from_bytes(public.as_bytes())
    assert secret.decrypt_float(restored.mul(secret.encrypt(0.5), secret.encrypt(3))) == 1.5


def test_a_secret_document_is_not_a_public_one(secret):
    with pytest.raises(ValueError):
        bindings.PublicContext.from_json(secret.as_json())
