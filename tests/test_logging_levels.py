"""Whether a record is wanted follows logging's configuration as it changes (setLevel on any
logger, logging.disable, handlers), though the module answers it without asking Python in the
middle of an operation, also where logging gives no notice of changes; records made without the
interpreter lock arrive from the thread that made them."""

import logging
import subprocess
import sys
import threading

import pytest

DECRYPT = "talix.cypher.small_glwe.crt_1d_lwe.cypher"
SIGNED = "talix.cypher.small_glwe.crt_1d_lwe.encoding.signed"
API = "talix.api.ziruv"


class Recorder(logging.Handler):
    def __init__(self):
        super().__init__(level=1)
        self.records = []

    def emit(self, record):
        self.records.append(record)

    def names(self):
        return {(r.name, r.getMessage()) for r in self.records}


@pytest.fixture
def recorder():
    """A handler on "talix" that keeps every record; every level it changes is put back."""
    handler = Recorder()
    top = logging.getLogger("talix")
    touched = {name: logging.getLogger(name).level for name in ("talix", DECRYPT, SIGNED, API)}
    top.addHandler(handler)
    yield handler
    top.removeHandler(handler)
    for name, level in touched.items():
        logging.getLogger(name).setLevel(level)
    logging.disable(logging.NOTSET)


def decrypt_and_partial(secret):
    ciphertext = secret.encrypt(3)
    secret.decrypt_int(ciphertext)
    secret.partial_decrypt(ciphertext)


# (loggers set to level 5, records expected among those of decrypt_int and partial_decrypt)
LEVEL_CASES = [
    ([], {(API, "partial decryption is unsupported for now, returning same ciphertext")}),
    ([DECRYPT], {(DECRYPT, "decrypting"), (API, "partial decryption is unsupported for now, returning same ciphertext")}),
    (
        ["talix"],
        {
            (DECRYPT, "decrypting"),
            (SIGNED, "signed decoding"),
            (SIGNED, "signed encoding"),
            (API, "partial decryption is unsupported for now, returning same ciphertext"),
        },
    ),
]


@pytest.mark.parametrize(
    ("traced", "wanted"),
    LEVEL_CASES,
    ids=["warnings only by default", "one module's traces", "every module's traces"],
)
def test_records_follow_the_levels_set_on_loggers(secret, recorder, traced, wanted):
    for name in traced:
        logging.getLogger(name).setLevel(5)
    decrypt_and_partial(secret)
    assert wanted <= recorder.names()
    traced_modules = {name for name, _ in recorder.names() if name != API}
    assert all(any(m == t or m.startswith(t + ".") for t in traced) for m in traced_modules)


def test_a_level_raised_again_stops_the_records(secret, recorder):
    logging.getLogger("talix").setLevel(5)
    decrypt_and_partial(secret)
    assert (DECRYPT, "decrypting") in recorder.names()
    recorder.records.clear()
    logging.getLogger("talix").setLevel(logging.ERROR)
    decrypt_and_partial(secret)
    assert recorder.records == []


def test_logging_disable_stops_every_record_until_undone(secret, recorder):
    logging.disable(logging.CRITICAL)
    decrypt_and_partial(secret)
    assert recorder.records == []
    logging.disable(logging.NOTSET)
    decrypt_and_partial(secret)
    assert [r.levelno for r in recorder.records] == [logging.WARNING]


def test_a_child_logger_set_before_it_exists_in_logging_is_honoured(secret, recorder):
    """A level set on a logger the module has not logged to yet still applies to its records."""
    name = "talix.cypher.small_glwe.crt_1d_lwe.encoding.float"
    logging.getLogger(name).setLevel(5)
    secret.encrypt(2.5)
    assert (name, "float encoding inplace") in recorder.names()


def test_records_made_without_the_interpreter_lock_come_from_the_calling_thread(secret, recorder):
    logging.getLogger(DECRYPT).setLevel(5)
    ciphertext = secret.encrypt(9)
    worker = threading.Thread(target=secret.decrypt_int, args=(ciphertext,), name="decrypting-worker")
    worker.start()
    worker.join()
    threads = {r.threadName for r in recorder.records if r.name == DECRYPT}
    assert threads == {"decrypting-worker"}



def test_no_python_code_runs_for_records_nobody_wants(secret, monkeypatch):
    """With the default configuration the trace records of an operation are dropped without a
    single call into logging."""
    calls = []

    def counted(name):
        original = getattr(logging.Logger, name)

        def method(self, *args, **kwargs):
            calls.append(name)
            return original(self, *args, **kwargs)

        return method

    for name in ("isEnabledFor", "getEffectiveLevel", "log"):
        monkeypatch.setattr(logging.Logger, name, counted(name))
    ciphertext = secret.encrypt(3)
    secret.decrypt_int(secret.add(ciphertext, ciphertext))
    assert calls == []


# Logging as a release of Python might have it: the manager's private _clear_cache renamed, or
# still there but no longer called after a change of level. The module then reads the levels at
# the start of every call, and leaves logging as it found it.
FALLBACK_SCRIPT = """
import logging, sys
logging.Manager._levels_changed = logging.Manager._clear_cache
if sys.argv[1] == "renamed":
    del logging.Manager._clear_cache

def set_level(self, level):
    self.level = logging._checkLevel(level)
    self.manager._levels_changed()

def disable(level=logging.CRITICAL):
    logging.root.manager.disable = level
    logging.root.manager._levels_changed()

logging.Logger.setLevel = set_level
logging.disable = disable

import razozar

assert "_clear_cache" not in vars(logging.Logger.manager)
secret = razozar.small_glwe_bindings.SecretContext(128)
records = []

class Recorder(logging.Handler):
    def emit(self, record):
        records.append((record.name, record.levelno))

def logged_by_decryption(handler_on="talix"):
    records.clear()
    handler = Recorder(level=1)
    logging.getLogger(handler_on).addHandler(handler)
    ciphertext = secret.encrypt(3)
    secret.decrypt_int(ciphertext)
    secret.partial_decrypt(ciphertext)
    logging.getLogger(handler_on).removeHandler(handler)
    return {level for _, level in records}

assert logged_by_decryption() == {logging.WARNING}
logging.getLogger("talix").setLevel(5)
assert logged_by_decryption() == {5, logging.WARNING}
assert logged_by_decryption(handler_on="") == {5, logging.WARNING}
logging.getLogger("talix").setLevel(logging.ERROR)
assert logged_by_decryption() == set()
logging.getLogger("talix").setLevel(logging.NOTSET)
logging.disable(logging.CRITICAL)
assert logged_by_decryption() == set()
logging.disable(logging.NOTSET)
assert logged_by_decryption() == {logging.WARNING}
logging.getLogger("talix.cypher.small_glwe.crt_1d_lwe.cypher").setLevel(5)
assert logged_by_decryption() == {5, logging.WARNING}
assert {name for name, level in records if level == 5} == {"talix.cypher.small_glwe.crt_1d_lwe.cypher"}
print("followed")
"""


@pytest.mark.parametrize("change", ["renamed", "no longer called"])
def test_levels_still_decide_when_logging_gives_no_notice_of_changes(change):
    completed = subprocess.run(
        [sys.executable, "-c", FALLBACK_SCRIPT, change], capture_output=True, text=True, timeout=120
    )
    assert (completed.returncode, completed.stderr, completed.stdout) == (0, "", "followed\n")


def test_handler_changes_decide_where_wanted_records_go(secret, recorder):
    logging.getLogger("talix").setLevel(5)
    other = Recorder()
    logging.getLogger(DECRYPT).addHandler(other)
    decrypt_and_partial(secret)
    logging.getLogger(DECRYPT).removeHandler(other)
    assert (DECRYPT, "decrypting") in other.names()
    other.records.clear()
    decrypt_and_partial(secret)
    assert other.records == []
    assert (DECRYPT, "decrypting") in recorder.names()
