"""Pickling and copying the three classes: exact round trips through the binary form, fresh
generators, damaged payloads, classes and methods pickled by name, and ciphertexts and tasks handed
between processes."""

import copy
import json
import multiprocessing
import pickle
import random
import sys
from concurrent.futures import ProcessPoolExecutor

try:
    import cloudpickle
except ImportError:  # the test environments of the other interpreters have no Dask
    cloudpickle = None

import pytest

from conftest import bindings

PROTOCOLS = list(range(2, pickle.HIGHEST_PROTOCOL + 1))
PROTOCOL_IDS = [f"protocol {p}" for p in PROTOCOLS]

OBJECTS = [
    ("secret context", lambda s: s),
    ("public context", lambda s: s.as_public()),
    ("exact ciphertext", lambda s: s.encrypt(-(2**300))),
    ("float ciphertext", lambda s: s.encrypt(3.25)),
    ("quotient", lambda s: s.div_by_scalar(s.encrypt(7), 3.0)),
]
OBJECT_IDS = [o[0] for o in OBJECTS]


def binary_form(obj):
    return bytes(obj.as_bytes())


@pytest.mark.parametrize("protocol", PROTOCOLS, ids=PROTOCOL_IDS)
@pytest.mark.parametrize("make", [o[1] for o in OBJECTS], ids=OBJECT_IDS)
def test_pickle_round_trip_is_exact(secret, make, protocol):
    original = make(secret)
    restored = pickle.loads(pickle.dumps(original, protocol=protocol))
    assert type(restored) is type(original)
    assert restored.as_json() == original.as_json()
    assert binary_form(restored) == binary_form(original)


@pytest.mark.parametrize("make", [o[1] for o in OBJECTS], ids=OBJECT_IDS)
def test_a_pickle_carries_the_binary_form(secret, make):
    original = make(secret)
    assert binary_form(original) in pickle.dumps(original, protocol=pickle.HIGHEST_PROTOCOL)


@pytest.mark.parametrize("make", [o[1] for o in OBJECTS], ids=OBJECT_IDS)
def test_bytes_of_an_object_is_its_binary_form(secret, make):
    original = make(secret)
    data = bytes(original)
    assert type(data) is bytes
    assert data == binary_form(original)
    assert type(original).from_bytes(data).as_json() == original.as_json()


def test_bytes_of_a_context_follows_its_precision(fresh_secret):
    public = fresh_secret.as_public()
    for context in (fresh_secret, public):
        context.set_precision(11)
        assert type(context).from_bytes(bytes(context)).get_precision() == 11


@pytest.mark.parametrize("protocol", PROTOCOLS, ids=PROTOCOL_IDS)
def test_secret_context_decrypts_after_the_round_trip(fresh_secret, protocol):
    fresh_secret.set_precision(4)
    restored = pickle.loads(pickle.dumps(fresh_secret, protocol=protocol))
    assert restored.get_precision() == 4
    assert restored.decrypt_float(fresh_secret.encrypt(1.2345)) == 1.2345
    assert fresh_secret.decrypt_int(restored.encrypt(-(2**100))) == -(2**100)


def secret_key_bytes(secret):
    """The digits of the secret key's non-zero residues (the second one is zero), as stored."""
    key = json.loads(secret.as_json())["encryption_key"][0]["s"]
    encoded = [b"".join(digit.to_bytes(4, "little") for digit in residue) for residue in key if residue]
    assert encoded
    return encoded


@pytest.mark.parametrize("protocol", PROTOCOLS, ids=PROTOCOL_IDS)
def test_pickled_public_context_still_cannot_decrypt(secret, protocol):
    data = pickle.dumps(secret.as_public(), protocol=protocol)
    restored = pickle.loads(data)
    assert not any(hasattr(restored, name) for name in ("encrypt", "decrypt_int", "decrypt_float"))
    assert not any(key in data for key in secret_key_bytes(secret))
    product = restored.mul(secret.encrypt(6), secret.encrypt(-7))
    assert secret.decrypt_int(product) == -42


WRITTEN_FORMS = [("pickle", pickle.dumps), ("bytes", bytes), ("as_bytes", binary_form)]


@pytest.mark.parametrize("write", [w[1] for w in WRITTEN_FORMS], ids=[w[0] for w in WRITTEN_FORMS])
def test_a_secret_context_written_as_bytes_carries_its_secret_key(secret, write):
    data = write(secret)
    assert all(key in data for key in secret_key_bytes(secret))


def masks(ciphertexts):
    return [json.loads(c.as_json())["bm"][1] for c in ciphertexts]


READ_BACK = [
    ("pickle", lambda s: pickle.loads(pickle.dumps(s))),
    ("copy", copy.copy),
    ("deepcopy", copy.deepcopy),
]


@pytest.mark.parametrize("read_back", [r[1] for r in READ_BACK], ids=[r[0] for r in READ_BACK])
def test_a_context_read_back_draws_from_a_freshly_seeded_generator(secret, read_back):
    # Copies sharing or repeating the generator's state would draw the same masks.
    first, second = read_back(secret), read_back(secret)
    drawn = masks(context.encrypt(1) for context in (secret, first, second))
    assert len({json.dumps(mask) for mask in drawn}) == 3


COPIES = [("copy", copy.copy), ("deepcopy", copy.deepcopy)]


@pytest.mark.parametrize("duplicate", [c[1] for c in COPIES], ids=[c[0] for c in COPIES])
@pytest.mark.parametrize("make", [o[1] for o in OBJECTS[:2]], ids=OBJECT_IDS[:2])
def test_a_copied_context_is_independent_of_the_original(fresh_secret, make, duplicate):
    original = make(fresh_secret)
    original.set_precision(3)
    duplicated = duplicate(original)
    assert duplicated is not original
    assert duplicated.as_json() == original.as_json()
    duplicated.set_precision(6)
    assert (original.get_precision(), duplicated.get_precision()) == (3, 6)
    original.set_precision(1)
    assert duplicated.get_precision() == 6


def test_deepcopy_of_a_container_keeps_every_object_usable(fresh_secret):
    ciphertext = fresh_secret.encrypt(2.5)
    context, same = copy.deepcopy([fresh_secret, ciphertext])
    # A ciphertext never changes, so its copies may be the object itself.
    assert same is ciphertext and copy.copy(ciphertext) is ciphertext
    assert context is not fresh_secret
    assert context.decrypt_float(context.mul(same, same)) == 6.25


def pickle_with_payload(obj, payload):
    """A pickle of obj's class whose binary form is replaced by payload."""
    rebuild, _ = obj.__reduce__()

    class Forged:
        def __reduce__(self):
            return rebuild, (payload,)

    return pickle.dumps(Forged())


def level_tag_2(data):
    """A float ciphertext ends with the level tag and 8 bytes of level: set the tag to 2."""
    return data[:-9] + b"\x02" + data[-8:]


def huge_count(data):
    """The digit count of the body (after the 8-byte degree) set to 2^63."""
    return data[:8] + (2**63).to_bytes(8, "little") + data[16:]


END = "io error: unexpected end of file"
DAMAGED = [
    ("empty", lambda s: s.encrypt(1.5), lambda d, s: b"", END),
    ("ciphertext cut short", lambda s: s.encrypt(1.5), lambda d, s: d[:-1], END),
    ("level tag 2", lambda s: s.encrypt(1.5), lambda d, s: level_tag_2(d), "tag for enum is not valid, found 2"),
    ("forged digit count", lambda s: s.encrypt(1.5), lambda d, s: huge_count(d), END),
    ("secret cut short", lambda s: s, lambda d, s: d[: len(d) // 2], END),
    ("public cut short", lambda s: s.as_public(), lambda d, s: d[:-1], END),
    ("a ciphertext as a secret", lambda s: s, lambda d, s: binary_form(s.encrypt(1)), END),
]


@pytest.mark.parametrize("make, damage, message", [d[1:] for d in DAMAGED], ids=[d[0] for d in DAMAGED])
def test_a_damaged_payload_raises_the_readers_error(secret, make, damage, message):
    obj = make(secret)
    data = pickle_with_payload(obj, damage(binary_form(obj), secret))
    with pytest.raises(ValueError) as raised:
        pickle.loads(data)
    assert str(raised.value) == message


@pytest.mark.parametrize("payload", ["text", bytearray(b"\x01"), [1, 0]], ids=["str", "bytearray", "list"])
def test_a_payload_that_is_not_bytes_raises_type_error(secret, payload):
    with pytest.raises(TypeError, match="^argument 'bytes': "):
        pickle.loads(pickle_with_payload(secret.encrypt(1), payload))


@pytest.mark.parametrize("make", [o[1] for o in OBJECTS], ids=OBJECT_IDS)
def test_flipped_bits_give_an_object_or_a_value_error(secret, make):
    obj = make(secret)
    original = binary_form(obj)
    rng = random.Random(20241)
    for _ in range(40):
        damaged = bytearray(original)
        for _ in range(rng.randint(1, 3)):
            damaged[rng.randrange(len(damaged))] ^= 1 << rng.randrange(8)
        try:
            restored = pickle.loads(pickle_with_payload(obj, bytes(damaged)))
        except ValueError:
            continue
        assert type(restored) is type(obj)


# --- Across processes: the public context goes to the workers, the results come back ------------

worker_context = None


def receive_context(context):
    global worker_context
    worker_context = context


def square_plus_self(ciphertext):
    return worker_context.add(worker_context.mul(ciphertext, ciphertext), ciphertext)


@pytest.mark.parametrize("start_method", ["spawn", "fork"])
def test_workers_compute_on_ciphertexts_with_a_shipped_public_context(secret, start_method):
    values = [3, -12, 2**200, 1.25, -0.5]
    encrypted = [secret.encrypt(v) for v in values]
    with ProcessPoolExecutor(
        max_workers=2,
        mp_context=multiprocessing.get_context(start_method),
        initializer=receive_context,
        initargs=(secret.as_public(),),
    ) as pool:
        results = list(pool.map(square_plus_self, encrypted))
    decrypted = [secret.decrypt_int(r) if r.is_exact() else secret.decrypt_float(r) for r in results]
    assert decrypted == [v * v + v for v in values]


# --- By name: classes and methods, and tasks that use them --------------------------------------

# Everything is reached from the submodule by its dotted name and its qualified name, as any
# module's classes and methods are.
NAMED = [
    bindings.SecretContext,
    bindings.PublicContext,
    bindings.Ciphertext,
    bindings.Ciphertext.from_bytes,
    bindings.SecretContext.from_json,
    bindings.SecretContext.decrypt_int,
    bindings.PublicContext.mul,
    bindings.Ciphertext.as_json,
    bindings.Ciphertext.__bytes__,
]


@pytest.mark.parametrize("protocol", PROTOCOLS, ids=PROTOCOL_IDS)
@pytest.mark.parametrize("named", NAMED, ids=[n.__qualname__ for n in NAMED])
def test_classes_and_methods_pickle_by_name(named, protocol):
    data = pickle.dumps(named, protocol=protocol)
    assert pickle.loads(data) is named
    assert b"razozar.small_glwe_bindings" in data
    class_name, _, method_name = named.__qualname__.partition(".")
    found = getattr(sys.modules["razozar.small_glwe_bindings"], class_name)
    assert (getattr(found, method_name) if method_name else found) is named


@pytest.mark.parametrize("make", [o[1] for o in OBJECTS], ids=OBJECT_IDS)
def test_a_pickle_names_from_bytes_through_its_class(secret, make):
    original = make(secret)
    rebuild, (data,) = original.__reduce__()
    assert rebuild is type(original).from_bytes
    assert data == bytes(original)


def decrypt_in_worker(start_method, method, *args):
    context = multiprocessing.get_context(start_method)
    with ProcessPoolExecutor(max_workers=1, mp_context=context) as pool:
        return pool.submit(method, *args).result(timeout=60)


@pytest.mark.parametrize("start_method", ["spawn", "fork"])
def test_an_unbound_method_is_a_task_for_a_process_pool(secret, start_method):
    ciphertext = secret.encrypt(-(2**100))
    assert decrypt_in_worker(start_method, bindings.SecretContext.decrypt_int, secret, ciphertext) == -(2**100)


# A task as a Dask client sends it: a function of a module the workers cannot import, carried by
# value, whose globals hold the submodule itself.
TASK_SOURCE = """
import razozar

bindings = razozar.small_glwe_bindings


def square(public, data):
    ciphertext = bindings.Ciphertext.from_bytes(data)
    return public.mul(ciphertext, ciphertext)
"""


def task_by_value():
    namespace = {"__name__": "a_module_no_worker_can_import"}
    exec(TASK_SOURCE, namespace)
    return cloudpickle.dumps(namespace["square"])


def square_by_reference(public, data):
    ciphertext = bindings.Ciphertext.from_bytes(data)
    return public.mul(ciphertext, ciphertext)


def run_task(task, *args):
    return pickle.loads(task)(*args)


@pytest.mark.parametrize("start_method", ["spawn", "fork"])
def test_a_task_using_the_submodule_runs_in_a_worker(secret, public, start_method):
    # With cloudpickle the task travels by value, else (plain pickle) by reference.
    task = task_by_value() if cloudpickle is not None else pickle.dumps(square_by_reference)
    ciphertext = secret.encrypt(-12345)
    context = multiprocessing.get_context(start_method)
    with ProcessPoolExecutor(max_workers=1, mp_context=context) as pool:
        product = pool.submit(run_task, task, public, bytes(ciphertext)).result(timeout=60)
    assert secret.decrypt_int(product) == 12345**2
