"""SecretContext: creation, encryption and decryption, evaluation, precision, public contexts and
the stored forms."""

import json

import pytest
from hypothesis import example, given, settings
from hypothesis import strategies as st

from conftest import HALF_P1, P1, bindings

# --- Creation ------------------------------------------------------------------------------------


def test_creation_gives_default_precision(fresh_secret):
    assert isinstance(fresh_secret, bindings.SecretContext)
    assert fresh_secret.get_precision() == 2


CREATION_FAILURES = [
    ("64 bits", 64, ValueError, "^Only 128 bits of security is currently supported$"),
    ("256 bits", 256, ValueError, "^Only 128 bits of security is currently supported$"),
    ("negative", -128, OverflowError, None),
    ("beyond 64 bits", 2**64 + 128, OverflowError, None),
    ("text", "128", TypeError, "^argument 'security_bits': "),
    ("float", 128.0, TypeError, "^argument 'security_bits': "),
]


@pytest.mark.parametrize(
    "bits, error, message", [c[1:] for c in CREATION_FAILURES], ids=[c[0] for c in CREATION_FAILURES]
)
def test_creation_refuses_other_levels_and_types(bits, error, message):
    with pytest.raises(error, match=message):
        bindings.SecretContext(bits)


def test_creation_accepts_any_index_object():
    class Bits:
        def __index__(self):
            return 128

    assert bindings.SecretContext(Bits()).get_precision() == 2


# --- Integers ------------------------------------------------------------------------------------

INTEGERS = [
    ("zero", 0),
    ("one", 1),
    ("minus one", -1),
    ("two to the 64", 2**64),
    ("minus two to the 64", -(2**64)),
    ("odd beyond 64 bits", 2**100 + 7),
    ("below one int digit", 2**30 - 1),
    ("one int digit", 2**30),
    ("minus two int digits", -(2**60)),
    ("largest long", 2**63 - 1),
    ("beyond long", 2**63),
    ("below smallest long", -(2**63) - 1),
    ("largest", HALF_P1 - 1),
    ("smallest", -(HALF_P1 + 1)),
]


@pytest.mark.parametrize("value", [c[1] for c in INTEGERS], ids=[c[0] for c in INTEGERS])
def test_integers_round_trip(secret, value):
    ciphertext = secret.encrypt(value)
    assert ciphertext.is_exact()
    assert secret.decrypt_int(ciphertext) == value


def test_half_p1_is_accepted_but_comes_back_reduced(secret):
    assert secret.decrypt_int(secret.encrypt(HALF_P1)) == HALF_P1 - P1


@pytest.mark.parametrize("value", [HALF_P1 + 1, -(HALF_P1 + 2), 2**4096], ids=["above", "below", "far above"])
def test_integers_out_of_range_are_refused(secret, value):
    with pytest.raises(ValueError, match="^encoding error: OutOfRange$"):
        secret.encrypt(value)


def test_booleans_int_subclasses_and_index_objects_encrypt_as_integers(secret):
    class Seven:
        def __index__(self):
            return 7

    class Big(int):
        pass

    assert secret.decrypt_int(secret.encrypt(True)) == 1
    assert secret.encrypt(True).is_exact()
    assert secret.decrypt_int(secret.encrypt(Seven())) == 7
    assert secret.decrypt_int(secret.encrypt(Big(-(2**90)))) == -(2**90)


@settings(max_examples=40, deadline=None)
@given(st.integers(min_value=-(HALF_P1 + 1), max_value=HALF_P1 - 1))
@example(-(2**2047))
@example(2**64 - 1)
def test_any_integer_in_range_round_trips(secret, value):
    assert secret.decrypt_int(secret.encrypt(value)) == value


BOUND = 2**1000


@settings(max_examples=30, deadline=None)
@given(st.integers(-BOUND, BOUND), st.integers(-BOUND, BOUND))
@example(0, 0)
@example(-1, 2**64)
def test_integer_arithmetic_matches_python(secret, a, b):
    ca, cb = secret.encrypt(a), secret.encrypt(b)
    assert secret.decrypt_int(secret.add(ca, cb)) == a + b
    assert secret.decrypt_int(secret.sub(ca, cb)) == a - b
    assert secret.decrypt_int(secret.mul(ca, cb)) == a * b


# --- Floats --------------------------------------------------------------------------------------

FLOATS = [("three and a quarter", 3.25), ("minus seven", -7.0), ("one hundredth", 0.01), ("zero", 0.0)]


@pytest.mark.parametrize("value", [c[1] for c in FLOATS], ids=[c[0] for c in FLOATS])
def test_floats_round_trip_at_precision_two(secret, value):
    ciphertext = secret.encrypt(value)
    assert not ciphertext.is_exact()
    assert secret.decrypt_float(ciphertext) == value


UNREPRESENTABLE_FLOATS = [
    ("nan", float("nan")),
    ("infinity", float("inf")),
    ("minus infinity", float("-inf")),
    ("1e18 scales to 1e20, above 2**64", 1e18),
    ("2**64 / 100 scales to exactly 2**64", 2.0**64 / 100),
]


@pytest.mark.parametrize("value", [c[1] for c in UNREPRESENTABLE_FLOATS], ids=[c[0] for c in UNREPRESENTABLE_FLOATS])
def test_floats_without_a_64_bit_scaled_form_are_refused(secret, value):
    with pytest.raises(ValueError, match="^encoding error: OutOfRange$"):
        secret.encrypt(value)


def test_the_largest_scaled_float_below_2_to_the_64_round_trips(fresh_secret):
    fresh_secret.set_precision(0)
    value = 2.0**64 - 2048
    assert fresh_secret.decrypt_int(fresh_secret.encrypt(value)) == 2**64 - 2048
    assert fresh_secret.decrypt_int(fresh_secret.encrypt(-value)) == -(2**64 - 2048)


def test_unsupported_plaintext_hides_the_conversion_errors(secret):
    with pytest.raises(ValueError, match="^Unsupported plaintext type$") as raised:
        secret.encrypt("1.5")
    assert raised.value.__cause__ is None and raised.value.__context__ is None


def test_float_decrypted_as_integer_is_scaled(secret):
    assert secret.decrypt_int(secret.encrypt(1.5)) == 150


def test_integer_decrypted_as_float(secret):
    assert secret.decrypt_float(secret.encrypt(-7)) == -7.0


def test_level_travels_with_the_ciphertext(fresh_secret):
    ciphertext = fresh_secret.encrypt(1.5)
    fresh_secret.set_precision(4)
    assert fresh_secret.decrypt_float(ciphertext) == 1.5


# --- Evaluation ----------------------------------------------------------------------------------

EVALUATIONS = [
    ("3 + 1.25", lambda s: s.add(s.encrypt(3), s.encrypt(1.25)), 4.25),
    ("1.5 * 2.0", lambda s: s.mul(s.encrypt(1.5), s.encrypt(2.0)), 3.0),
    ("1.0 / 4.0", lambda s: s.div_by_scalar(s.encrypt(1.0), 4.0), 0.25),
    ("1.0 / -2.0", lambda s: s.div_by_scalar(s.encrypt(1.0), -2.0), -0.5),
    ("3 / -2.0", lambda s: s.div_by_scalar(s.encrypt(3), -2.0), -1.5),
    ("2.5 - 4", lambda s: s.sub(s.encrypt(2.5), s.encrypt(4)), -1.5),
]


@pytest.mark.parametrize("compute, expected", [e[1:] for e in EVALUATIONS], ids=[e[0] for e in EVALUATIONS])
def test_evaluation_examples(secret, compute, expected):
    assert secret.decrypt_float(compute(secret)) == expected


def test_subtraction_at_precision_four(fresh_secret):
    fresh_secret.set_precision(4)
    difference = fresh_secret.sub(fresh_secret.encrypt(1.5), fresh_secret.encrypt(0.0001))
    assert fresh_secret.decrypt_float(difference) == 1.4999


def test_division_results_are_not_exact(secret):
    assert not secret.div_by_scalar(secret.encrypt(8), 2.0).is_exact()


def test_division_by_zero_is_an_evaluation_error(secret):
    with pytest.raises(ValueError, match="^evaluation error: DivisionByZero$") as raised:
        secret.div_by_scalar(secret.encrypt(1.0), 0.0)
    assert raised.value.__cause__ is None


def test_a_nan_divisor_is_refused_and_an_infinite_one_gives_zero(secret):
    with pytest.raises(ValueError, match="^evaluation error: TUConversion$"):
        secret.div_by_scalar(secret.encrypt(1.0), float("nan"))
    for divisor in (float("inf"), float("-inf")):
        assert secret.decrypt_float(secret.div_by_scalar(secret.encrypt(3.0), divisor)) == 0.0


def test_scalar_accepts_integers_and_refuses_text(secret):
    assert secret.decrypt_float(secret.div_by_scalar(secret.encrypt(1.0), 2)) == 0.5
    with pytest.raises(TypeError, match="^argument 'scalar': "):
        secret.div_by_scalar(secret.encrypt(1.0), "2")


@pytest.mark.parametrize("method", ["add", "sub", "mul"])
def test_contexts_are_not_ciphertexts(secret, public, method):
    with pytest.raises(TypeError, match="^argument 'c1': expected Ciphertext, got PublicContext$") as raised:
        getattr(secret, method)(public, secret.encrypt(1))
    assert raised.value.__cause__ is None
    with pytest.raises(TypeError, match="^argument 'c2': "):
        getattr(secret, method)(secret.encrypt(1), 1)


def test_partial_decrypt_returns_an_equal_ciphertext(secret):
    ciphertext = secret.encrypt(5)
    assert secret.partial_decrypt(ciphertext).as_json() == ciphertext.as_json()


# --- Precision -----------------------------------------------------------------------------------


def test_precision_is_stored_and_written(fresh_secret):
    fresh_secret.set_precision(7)
    assert fresh_secret.get_precision() == 7
    assert json.loads(fresh_secret.as_json())["parameters"]["fp"] == 7


PRECISION_FAILURES = [
    ("negative", -1, OverflowError),
    ("beyond 64 bits", 2**64, OverflowError),
    ("text", "3", TypeError),
    ("float", 3.0, TypeError),
]


@pytest.mark.parametrize("value, error", [c[1:] for c in PRECISION_FAILURES], ids=[c[0] for c in PRECISION_FAILURES])
def test_precision_conversion_errors_leave_it_unchanged(fresh_secret, value, error):
    with pytest.raises(error):
        fresh_secret.set_precision(value)
    assert fresh_secret.get_precision() == 2


def test_largest_precision_is_accepted(fresh_secret):
    fresh_secret.set_precision(2**64 - 1)
    assert fresh_secret.get_precision() == 2**64 - 1


# --- Public contexts -----------------------------------------------------------------------------


def test_as_public_leaves_the_receiver_unchanged(fresh_secret):
    fresh_secret.set_precision(5)
    before = fresh_secret.as_json()
    public = fresh_secret.as_public()
    assert isinstance(public, bindings.PublicContext)
    assert public.get_precision() == 2
    assert fresh_secret.as_json() == before
    assert fresh_secret.get_precision() == 5


def test_as_public_twice_gives_independent_contexts(secret):
    first, second = secret.as_public(), secret.as_public()
    assert first.as_json() != second.as_json()
    first.set_precision(6)
    assert second.get_precision() == 2


# --- Stored forms --------------------------------------------------------------------------------


def test_json_round_trip_writes_the_same_text(secret):
    text = secret.as_json()
    restored = bindings.SecretContext.from_json(text)
    assert restored.as_json() == text
    assert restored.decrypt_int(secret.encrypt(-99)) == -99


def test_bytes_round_trip(secret):
    data = secret.as_bytes()
    assert isinstance(data, list) and all(isinstance(b, int) and 0 <= b <= 255 for b in data)
    restored = bindings.SecretContext.from_bytes(bytes(data))
    assert restored.as_json() == secret.as_json()
    assert restored.decrypt_float(secret.encrypt(2.5)) == 2.5


def without_basis(secret):
    document = json.loads(secret.as_json())
    document["crt_basis"] = None
    return bindings.SecretContext.from_json(json.dumps(document, separators=(",", ":")))


def test_context_read_back_without_basis_has_no_engine(secret):
    restored = without_basis(secret)
    ciphertext = secret.encrypt(1)
    failures = [
        (lambda: restored.encrypt(1), "missing crt engine"),
        (lambda: restored.encrypt(1.5), "missing crt engine"),
        (lambda: restored.decrypt_int(ciphertext), "missing crt engine"),
        (lambda: restored.decrypt_float(ciphertext), "missing crt engine"),
        (lambda: restored.as_public(), "missing crt basis"),
    ]
    for call, message in failures:
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == message
