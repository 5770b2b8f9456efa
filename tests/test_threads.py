"""Threads sharing contexts and ciphertexts: heavy calls let other threads run, results are those
of a serial run, set_precision racing an operation waits or applies to later calls and is never
refused, and a daemon thread inside an operation does not bring the interpreter down when it
exits."""

import gc
import inspect
import itertools
import logging
import operator
import re
import subprocess
import sys
import threading
import time
from collections import deque
from concurrent.futures import ThreadPoolExecutor
from fractions import Fraction
from pathlib import Path

import pytest

import razozar
from held_decrypt import DecryptHeldInHandler

bindings = razozar.small_glwe_bindings

THREADS = 4
ROUNDS = 3


def workload(secret, public, ciphertexts, i):
    """One task: every operation that runs without the interpreter lock, on shared objects, with
    the results decrypted. The same task gives the same answers whatever runs beside it."""
    a, b = ciphertexts[i % len(ciphertexts)], ciphertexts[(3 * i + 1) % len(ciphertexts)]
    product = public.mul(a, b)
    read_back = bindings.Ciphertext.from_json(product.as_json())
    from_bytes = bindings.Ciphertext.from_bytes(bytes(secret.add(a, b).as_bytes()))
    quotient = secret.div_by_scalar(secret.encrypt(float(i)), 4.0)
    copy = bindings.PublicContext.from_bytes(public.as_bytes())
    return (
        secret.decrypt_int(read_back),
        secret.decrypt_int(from_bytes),
        secret.decrypt_int(public.sub(a, b)),
        secret.decrypt_float(quotient),
        secret.decrypt_int(secret.encrypt(-i * 10**600)),
        secret.decrypt_int(copy.mul(secret.encrypt(i), b)),
        secret.as_public().get_precision(),
    )


def expected(values, i):
    a, b = values[i % len(values)], values[(3 * i + 1) % len(values)]
    return (a * b, a + b, a - b, i / 4.0, -i * 10**600, i * b, 2)


def test_threads_sharing_a_context_compute_the_serial_results(secret, public):
    values = [7, -3, 2**1000, -(2**900) + 5, 0, 123456789]
    ciphertexts = [secret.encrypt(v) for v in values]
    tasks = range(THREADS * ROUNDS * 2)
    start = threading.Barrier(THREADS)

    def task(i):
        if i < THREADS:
            start.wait()  # the first round starts together
        return workload(secret, public, ciphertexts, i)

    with ThreadPoolExecutor(max_workers=THREADS) as pool:
        results = list(pool.map(task, tasks))
    assert results == [expected(values, i) for i in tasks]


@pytest.mark.parametrize("operation", ["SecretContext", "mul", "div_by_scalar", "SecretContext.from_json"])
def test_other_threads_run_while_a_thread_is_inside_heavy_calls(secret, operation):
    # With the interpreter's forced switching pushed out of reach, the main thread gets turns while
    # the worker is alive only if the worker's calls give up the interpreter lock. The calls are the
    # longer ones: a thread waiting for the lock may wake only after a short call has ended and its
    # caller has taken the lock back.
    c = secret.encrypt(3)
    text = secret.as_json()
    call = {
        "SecretContext": lambda: bindings.SecretContext(128),
        "mul": lambda: secret.mul(c, c),
        "div_by_scalar": lambda: secret.div_by_scalar(c, 3.0),
        "SecretContext.from_json": lambda: bindings.SecretContext.from_json(text),
    }[operation]

    def work():
        for _ in range(300):
            call()

    previous = sys.getswitchinterval()
    sys.setswitchinterval(100)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        turns = 0
        while worker.is_alive():
            turns += 1
            time.sleep(0)  # gives the lock back at once
        worker.join()
    finally:
        sys.setswitchinterval(previous)
    assert turns > 30


@pytest.mark.parametrize("looping", ["main thread", "newer thread"])
def test_a_thread_gets_turns_while_another_loops_on_mul(secret, looping):
    """The main thread, the interpreter's oldest, and a thread started after it: whichever loops on
    mul lets the other run, whatever its place among the interpreter's threads."""
    c = secret.encrypt(3)
    done = threading.Event()
    turns = []

    def loop_on_mul():
        for _ in range(300):
            secret.mul(c, c)
        done.set()

    def count_turns():
        while not done.is_set():
            turns.append(None)
            time.sleep(0)  # gives the lock back at once

    in_main, in_thread = (loop_on_mul, count_turns) if looping == "main thread" else (count_turns, loop_on_mul)
    previous = sys.getswitchinterval()
    sys.setswitchinterval(100)
    try:
        other = threading.Thread(target=in_thread)
        other.start()
        in_main()
        other.join()
    finally:
        sys.setswitchinterval(previous)
    assert len(turns) > 30


def test_contexts_made_and_read_in_threads_work(secret):
    text = secret.as_json()

    def task(i):
        made = bindings.SecretContext(128) if i % 2 else bindings.SecretContext.from_json(text)
        return made.decrypt_int(made.mul(made.encrypt(i), made.encrypt(i + 1)))

    with ThreadPoolExecutor(max_workers=THREADS) as pool:
        assert list(pool.map(task, range(2 * THREADS))) == [i * (i + 1) for i in range(2 * THREADS)]


def test_set_precision_racing_encryption_applies_to_whole_calls(fresh_secret):
    """Every float encryption runs entirely at one precision or the other: it decrypts to 1/3
    rounded to 2 or to 5 digits, never to a mixture; and no set_precision is refused."""
    done = threading.Event()
    levels = []

    def encrypt_thirds():
        while not done.is_set():
            levels.append(fresh_secret.decrypt_float(fresh_secret.encrypt(1 / 3)))

    worker = threading.Thread(target=encrypt_thirds)
    worker.start()
    try:
        for k in range(1000):
            fresh_secret.set_precision(5 if k % 2 else 2)
    finally:
        done.set()
        worker.join()
    assert levels
    assert set(levels) <= {0.33, 0.33333}
    assert fresh_secret.get_precision() == 5


def test_a_change_waits_for_the_reads_in_progress(fresh_secret):
    """A log handler inside a running decrypt sees the precision the call started with, even after
    another thread has asked for a change; the change applies once the call is over."""
    with DecryptHeldInHandler(fresh_secret) as held:
        changer = threading.Thread(target=fresh_secret.set_precision, args=(5,))
        changer.start()
        changer.join(0.2)
        assert changer.is_alive()
    changer.join()
    assert held.precision_seen and set(held.precision_seen) == {2}
    assert fresh_secret.get_precision() == 5


def test_a_read_that_starts_while_a_change_waits_sees_the_change(fresh_secret):
    """A change waiting for a read in progress goes before the reads that start after it."""
    thirds = []
    with DecryptHeldInHandler(fresh_secret):
        changer = threading.Thread(target=fresh_secret.set_precision, args=(7,))
        changer.start()
        time.sleep(0.1)  # the change is now waiting for the held decrypt
        reader = threading.Thread(target=lambda: thirds.append(fresh_secret.decrypt_float(fresh_secret.encrypt(1 / 3))))
        reader.start()
        reader.join(0.2)
        assert reader.is_alive()
    changer.join()
    reader.join()
    assert thirds == [0.3333333]


class CountingHandler(logging.Handler):
    def __init__(self):
        super().__init__(level=5)
        self.count = 0

    def emit(self, record):
        self.count += 1


@pytest.fixture
def trace_logging():
    """Trace records of every module wanted, and counted, for the duration of a test."""
    logger = logging.getLogger("talix")
    handler = CountingHandler()
    old_level = logger.level
    logger.addHandler(handler)
    logger.setLevel(5)
    yield handler
    logger.setLevel(old_level)
    logger.removeHandler(handler)


@pytest.mark.parametrize("logged", [False, True], ids=["logging off", "trace records wanted"])
def test_set_precision_is_never_refused_for_overlapping_a_decryption(fresh_secret, logged, request):
    handler = request.getfixturevalue("trace_logging") if logged else None
    ciphertext = fresh_secret.encrypt(42)
    done = threading.Event()
    decrypted = []

    def decrypt_in_a_loop():
        while not done.is_set():
            decrypted.append(fresh_secret.decrypt_int(ciphertext))

    worker = threading.Thread(target=decrypt_in_a_loop)
    worker.start()
    refused = []
    try:
        for k in range(2000):
            try:
                fresh_secret.set_precision(k)
            except RuntimeError as error:
                refused.append(str(error))
    finally:
        done.set()
        worker.join()
    assert refused == []
    assert decrypted and set(decrypted) == {42}
    assert fresh_secret.get_precision() == 1999
    if handler is not None:
        assert handler.count > 0


def test_a_log_handler_may_read_the_context_it_was_called_from(fresh_secret, trace_logging):
    """Re-entering the context from a handler of a record made without the interpreter lock: a
    read goes ahead although another thread's change is pending, a change is refused, and the
    pending change applies once the operation is over."""
    entered = []
    inner = []
    refused = []
    ciphertext = fresh_secret.encrypt(5)
    changer = threading.Thread(target=fresh_secret.set_precision, args=(7,))

    class Reentrant(logging.Handler):
        def emit(self, record):
            if record.getMessage() != "decrypting" or entered:
                return
            entered.append(record.threadName)
            changer.start()
            time.sleep(0.05)  # the change is now waiting for this operation to end
            inner.append(fresh_secret.decrypt_int(ciphertext))
            try:
                fresh_secret.set_precision(9)
            except RuntimeError as error:
                refused.append(str(error))

    handler = Reentrant(level=5)
    logging.getLogger("talix").addHandler(handler)
    try:
        assert fresh_secret.decrypt_int(ciphertext) == 5
    finally:
        logging.getLogger("talix").removeHandler(handler)
        changer.join()
    assert entered == [threading.current_thread().name]
    assert inner == [5]
    assert refused == ["Already borrowed"]
    assert fresh_secret.get_precision() == 7


EXIT_SCRIPT = """
import logging, sys, threading, time
import razozar
logging.getLogger("talix").addHandler(logging.StreamHandler(sys.stdout))
logging.getLogger("talix").setLevel(5 if sys.argv[1] == "trace" else logging.WARNING)
secret = razozar.small_glwe_bindings.SecretContext(128)
ciphertext = secret.encrypt(2**2000)
started = threading.Event()

def work(operation):
    started.set()
    while True:
        operation(ciphertext)

for operation in (secret.decrypt_int, secret.partial_decrypt, secret.decrypt_float):
    threading.Thread(target=work, args=(operation,), daemon=True).start()
started.wait()
time.sleep(0.05)
"""


@pytest.mark.parametrize("level", ["trace", "warning"])
def test_interpreter_exits_cleanly_with_daemon_threads_inside_operations(level):
    def run(_):
        completed = subprocess.run(
            [sys.executable, "-c", EXIT_SCRIPT, level], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120
        )
        return completed.returncode, completed.stderr.decode(errors="replace")[-2000:]

    with ThreadPoolExecutor(max_workers=2) as pool:
        outcomes = list(pool.map(run, range(20)))
    assert outcomes == [(0, "")] * 20


README = Path(__file__).resolve().parents[1] / "README.md"


def readme_lock_lists():
    """The names in backquotes in the first paragraph of the README's section "Threading": those
    before "The cheap calls" run without the interpreter lock, those after keep it. A name stands
    for the method of that name in every class that has it; "SecretContext(128)" is the constructor."""
    section = README.read_text().split("\n## Threading\n", 1)[1]
    paragraph = section.strip().split("\n\n", 1)[0]
    released, kept = paragraph.split("The cheap calls", 1)
    return set(re.findall(r"`([^`]+)`", released)), set(re.findall(r"`([^`]+)`", kept))


RELEASED, KEPT = readme_lock_lists()
CALLS = [("SecretContext", "SecretContext(128)")] + [
    (cls.__name__, name)
    for cls in (bindings.SecretContext, bindings.PublicContext, bindings.Ciphertext)
    for name in vars(cls)
    if not name.startswith("_")
]


def test_readme_lists_every_call_once():
    assert RELEASED.isdisjoint(KEPT)
    assert RELEASED | KEPT == {name for _, name in CALLS}


# How long the worker's loop lasts: long enough for this thread to be woken and ask for a switch
# on a loaded machine; a thread that waits for the lock while the worker computes is woken only after
# the switch interval plus the system's timer slack, and later still when the cores are busy.
LOOP_SECONDS = 0.05
# Looks at a call that releases the lock before concluding that it does not: a look misses when this
# thread waits for a core through the whole loop, which takes a busy machine.
ATTEMPTS = 8


def seconds_per_call(call, arguments):
    """The mean time of a call, over at least 10 ms of calls after a first one."""
    call(*arguments)
    calls = 0
    start = time.perf_counter()
    while (elapsed := time.perf_counter() - start) < 0.01:
        call(*arguments)
        calls += 1
    return elapsed / calls


def releases_the_lock(call, arguments):
    """Whether call(*arguments) lets another thread run while it works.

    A worker makes the calls in one loop run by C code (deque over starmap), so that between and
    around them it runs no bytecode, the only place where a thread gives the lock up unasked. This
    thread records, each time it holds the lock, how many calls the worker has left. Waiting for the
    lock, it asks for a switch after the switch interval, and the interpreter then hands the lock to
    it at the worker's next release (forced switching): a call that releases the lock lets it see a
    count between the first call and the last; a call that keeps it, never."""
    calls = max(3, min(200_000, int(LOOP_SECONDS / seconds_per_call(call, arguments))))
    pending = itertools.repeat(arguments, calls)
    worker = threading.Thread(target=deque, args=(itertools.starmap(call, pending), 0))
    seen = set()
    previous = sys.getswitchinterval()
    gc.disable()  # a collection could run finalizers' bytecode in the worker
    sys.setswitchinterval(1e-6)
    try:
        worker.start()
        deadline = time.monotonic() + 60
        while worker.is_alive() and time.monotonic() < deadline:
            seen.add(operator.length_hint(pending))
        worker.join(timeout=60)
    finally:
        sys.setswitchinterval(previous)
        gc.enable()
    assert not worker.is_alive()
    return any(0 < left < calls for left in seen)


def arguments_for(parameters, instance, ciphertext):
    """Arguments by parameter name; a reader gets the form its class writes."""
    samples = {
        "c1": ciphertext,
        "c2": ciphertext,
        "ciphertext": ciphertext,
        "plaintext": 123456789,
        "scalar": 4.0,
        "precision": 2,
        "bytes": bytes(instance),
        "json": instance.as_json(),
        "security_bits": 128,
    }
    return tuple(samples[name] for name in parameters)


@pytest.mark.parametrize("owner, name", CALLS, ids=[f"{owner}.{name}" for owner, name in CALLS])
def test_the_calls_the_readme_lists_release_the_lock_and_no_others(fresh_secret, owner, name):
    ciphertext = fresh_secret.encrypt(1.5)
    instance = {
        "SecretContext": fresh_secret,
        "PublicContext": fresh_secret.as_public(),
        "Ciphertext": ciphertext,
    }[owner]
    call = bindings.SecretContext if name == "SecretContext(128)" else getattr(instance, name)
    parameters = list(inspect.signature(call).parameters)
    arguments = arguments_for(parameters, instance, ciphertext)
    listed = name in RELEASED
    # Records that nobody wants cost no Python call, which would give the lock up on its own.
    logging.disable(logging.CRITICAL)
    try:
        # A call that keeps the lock never lets this thread in, so one look is enough; one that
        # releases it may, on a busy machine, be looked at while this thread waits for a core.
        released = any(releases_the_lock(call, arguments) for _ in range(ATTEMPTS if listed else 1))
    finally:
        logging.disable(logging.NOTSET)
    assert released == listed
