"""The int conversion between Python and the core, on whichever interpreter runs the suite.

Each interpreter stores ints its own way (30-bit digits with the sign in ob_size up to 3.11, in
lv_tag from 3.12, the public native-bytes API after 3.13), so these rows sit where a conversion
could go wrong: digit and limb edges, machine-word limits, the ends of the accepted range, the sign,
and the types that stand for an int. An integer comes back through encrypt and decrypt_int.
"""

import enum

import pytest

from conftest import HALF_P1, P1, bindings


class Colour(enum.IntEnum):
    RED = -(2**70)


class Count(int):
    pass


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


CONVERSIONS = [
    ("zero", 0, 0),
    ("one", 1, 1),
    ("minus one", -1, -1),
    ("largest one-digit", 2**30 - 1, 2**30 - 1),
    ("minus largest one-digit", -(2**30 - 1), -(2**30 - 1)),
    ("smallest two-digit", 2**30, 2**30),
    ("minus smallest two-digit", -(2**30), -(2**30)),
    ("two to the 60", 2**60, 2**60),
    ("minus two to the 60", -(2**60), -(2**60)),
    ("largest int64", 2**63 - 1, 2**63 - 1),
    ("minus largest int64", -(2**63 - 1), -(2**63 - 1)),
    ("smallest int64", -(2**63), -(2**63)),
    ("largest uint64", 2**64 - 1, 2**64 - 1),
    ("two to the 64", 2**64, 2**64),
    ("digits ending on a limb edge", 2**960 - 1, 2**960 - 1),
    ("alternating bits", int("5" * 500, 16), int("5" * 500, 16)),
    ("minus alternating bits", -int("a" * 500, 16), -int("a" * 500, 16)),
    ("largest that comes back", HALF_P1 - 1, HALF_P1 - 1),
    ("half p1 comes back reduced", HALF_P1, HALF_P1 - P1),
    ("minus half p1", -HALF_P1, -HALF_P1),
    ("smallest", -(HALF_P1 + 1), -(HALF_P1 + 1)),
    ("True", True, 1),
    ("False", False, 0),
    ("IntEnum member", Colour.RED, -(2**70)),
    ("int subclass", Count(2**100 + 1), 2**100 + 1),
    ("__index__ object", Index(-(2**200)), -(2**200)),
]


@pytest.mark.parametrize("value, expected", [c[1:] for c in CONVERSIONS], ids=[c[0] for c in CONVERSIONS])
def test_ints_convert_exactly_both_ways(secret, value, expected):
    ciphertext = secret.encrypt(value)
    assert ciphertext.is_exact()
    result = secret.decrypt_int(ciphertext)
    assert type(result) is int
    assert result == expected


NOT_AN_INT = "'float' object cannot be interpreted as an integer$"
NOT_AN_INT_INDEX = r"__index__ returned non-int \(type float\)$"

REFUSALS = [
    ("float", lambda secret: secret.set_precision(2.0), TypeError, "^argument 'precision': " + NOT_AN_INT),
    ("float security level", lambda _: bindings.SecretContext(128.0), TypeError, "^argument 'security_bits': " + NOT_AN_INT),
    ("float __index__ result", lambda secret: secret.set_precision(Index(2.0)), TypeError,
     "^argument 'precision': " + NOT_AN_INT_INDEX),
    ("float __index__ result, encrypted", lambda secret: secret.encrypt(Index(2.0)), ValueError,
     "^Unsupported plaintext type$"),
]


@pytest.mark.parametrize("call, error, message", [c[1:] for c in REFUSALS], ids=[c[0] for c in REFUSALS])
def test_non_ints_are_refused_where_an_int_is_needed(fresh_secret, call, error, message):
    with pytest.raises(error, match=message):
        call(fresh_secret)
    assert fresh_secret.get_precision() == 2
