"""Documents forged far beyond what this library writes are refused, or read and used, cheaply.

The readers bound big integers by kind (a modulus at most 20,480 bits, a prime at most 8,196 bits,
every other value at most 20,480 bits), so no operation on anything read costs much more than on a
genuine document.
"""

import json

import pytest

from conftest import bindings


# Base-2^32 digits of 2^bits - 1: every bit set.
def all_ones(bits):
    return [0xFFFFFFFF] * (bits // 32)


def test_a_public_context_with_a_250000_digit_modulus_is_refused(public):
    document = json.loads(public.as_json())
    document["parameters"]["q"] = all_ones(32 * 250_000)
    refusal = r"^invalid value: modulus of 8000000 bits, expected an integer of at most 20480 bits at line 1 col"
    with pytest.raises(ValueError, match=refusal):
        bindings.PublicContext.from_json(json.dumps(document, separators=(",", ":")))


def test_a_secret_context_with_a_basis_of_4_mbit_numbers_is_refused(secret):
    document = json.loads(secret.as_json())
    document["crt_basis"] = [all_ones(1 << 22), all_ones(1 << 22)]
    refusal = r"^invalid value: prime of 4194304 bits, expected an integer of at most 8196 bits at line 1 col"
    with pytest.raises(ValueError, match=refusal):
        bindings.SecretContext.from_json(json.dumps(document, separators=(",", ":")))


def test_adding_ciphertexts_at_level_0_and_the_largest_level_is_computed(secret, public):
    low = secret.encrypt(5)
    document = json.loads(secret.encrypt(1.0).as_json())
    document["lv"] = 2**64 - 1
    high = bindings.Ciphertext.from_json(json.dumps(document))
    total = public.add(low, high)
    assert json.loads(total.as_json())["lv"] == 2**64 - 1
    assert secret.decrypt_float(total) == 0.0  # 2^64 - 1 fraction digits: far below the smallest double
