"""Forked processes: a child's random generator never continues its parent's stream, and a fork
at any moment leaves the child free to use every context.

Two encryptions under one mask give away the difference of their plaintexts without any key, so
every mask drawn in a parent and in its forked children must differ. A fork copies the parent's
locks and per-context gates but only the thread that forked, so the child must not wait for reads
or changes that the parent's other threads had in progress.
"""

import contextlib
import json
import logging
import multiprocessing
import os
import signal
import sys
import threading
import time
import traceback

import pytest

from conftest import bindings
from held_decrypt import DECRYPT_LOGGER, DecryptHeldInHandler

TRIALS = 20
CHILD_SECONDS = 20  # far beyond what a child's few calls take, even on a loaded machine

ENCRYPTIONS_PER_PROCESS = 4

# The context the 'fork' workers inherit; set by the test before the pool starts.
inherited_context = None


def mask_of(ciphertext):
    return tuple(json.loads(ciphertext.as_json())["bm"][1])


def masks_of_new_encryptions(context, count=ENCRYPTIONS_PER_PROCESS):
    return [mask_of(context.encrypt(i)) for i in range(count)]


def masks_in_inherited_context(_task):
    return masks_of_new_encryptions(inherited_context)


def masks_in_forked_child(context):
    """Forks; the child encrypts and writes its masks back through a pipe."""
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        status = 1
        try:
            os.close(read_end)
            with os.fdopen(write_end, "w") as out:
                json.dump(masks_of_new_encryptions(context), out)
            status = 0
        finally:
            os._exit(status)
    os.close(write_end)
    with os.fdopen(read_end) as received:
        masks = [tuple(mask) for mask in json.load(received)]
    _, status = os.waitpid(pid, 0)
    assert os.waitstatus_to_exitcode(status) == 0
    return masks


def test_forked_children_and_their_parent_draw_distinct_masks(fresh_secret):
    masks = masks_of_new_encryptions(fresh_secret, 1)  # the parent's buffer now holds unused words
    masks += masks_in_forked_child(fresh_secret)
    masks += masks_in_forked_child(fresh_secret)
    masks += masks_of_new_encryptions(fresh_secret)
    assert len(masks) == 1 + 3 * ENCRYPTIONS_PER_PROCESS
    assert len(set(masks)) == len(masks)


def test_a_read_back_context_is_fork_safe_too(fresh_secret):
    context = bindings.SecretContext.from_bytes(bytes(fresh_secret.as_bytes()))
    masks = masks_of_new_encryptions(context, 1)
    masks += masks_in_forked_child(context) + masks_of_new_encryptions(context)
    assert len(set(masks)) == len(masks)


@pytest.mark.skipif("fork" not in multiprocessing.get_all_start_methods(), reason="no fork on this platform")
def test_multiprocessing_fork_workers_draw_distinct_masks(fresh_secret, monkeypatch):
    monkeypatch.setattr(sys.modules[__name__], "inherited_context", fresh_secret)
    masks = masks_of_new_encryptions(fresh_secret, 1)
    with multiprocessing.get_context("fork").Pool(3) as pool:
        for worker_masks in pool.map(masks_in_inherited_context, range(6), chunksize=1):
            masks += worker_masks
    masks += masks_of_new_encryptions(fresh_secret)
    assert len(masks) == 1 + 7 * ENCRYPTIONS_PER_PROCESS
    assert len(set(masks)) == len(masks)


# --- A fork at any moment -------------------------------------------------------------------------


def wait_for_child(pid):
    """Fails if the child fails or is still running after CHILD_SECONDS (it is then killed)."""
    deadline = time.monotonic() + CHILD_SECONDS
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            assert os.waitstatus_to_exitcode(status) == 0, "the forked child failed"
            return
        time.sleep(0.005)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    pytest.fail(f"the forked child still ran after {CHILD_SECONDS} s")


def exit_child_after(body):
    """In a forked child: runs body() and exits, with status 0 only if it succeeded."""
    status = 1
    try:
        body()
        status = 0
    except BaseException:
        traceback.print_exc()
    finally:
        os._exit(status)


def run_in_forked_child(body):
    """Forks; the child runs body() and exits. Fails as wait_for_child does."""
    pid = os.fork()
    if pid == 0:
        exit_child_after(body)
    wait_for_child(pid)


@contextlib.contextmanager
def threads_working_on(context, count=2):
    """count threads calling encrypt and mul on context in a loop (both run mostly without the
    interpreter lock) until the block ends."""
    stop = threading.Event()
    c = context.encrypt(5)

    def work():
        while not stop.is_set():
            context.mul(c, context.encrypt(3))

    workers = [threading.Thread(target=work) for _ in range(count)]
    for worker in workers:
        worker.start()
    try:
        yield
    finally:
        stop.set()
        for worker in workers:
            worker.join()


def check_usable(context, precision):
    """The child's calls on an inherited context: a change of precision applies, and values made
    with it decrypt."""
    context.set_precision(precision)
    assert context.get_precision() == precision
    assert context.decrypt_int(context.encrypt(-42)) == -42
    assert context.decrypt_float(context.encrypt(2.5)) == 2.5


# Forking a process with threads is what these tests do on purpose.
fork_with_threads = pytest.mark.filterwarnings("ignore:This process .* is multi-threaded:DeprecationWarning")


@fork_with_threads
def test_a_child_forked_while_calls_are_in_progress_changes_the_context(fresh_secret):
    with threads_working_on(fresh_secret):
        for trial in range(TRIALS):
            with DecryptHeldInHandler(fresh_secret):
                time.sleep(0.001 * (trial % 5))  # forks at varying points of the workers' calls
                run_in_forked_child(lambda: check_usable(fresh_secret, 3 + trial % 10))
    assert fresh_secret.get_precision() == 2


@fork_with_threads
def test_a_child_forked_while_a_change_waits_uses_the_context_as_it_was(fresh_secret):
    def child():
        # The change waiting in the parent never happened here; the child's first call goes ahead.
        assert fresh_secret.decrypt_int(fresh_secret.encrypt(7)) == 7
        assert fresh_secret.get_precision() == 2
        check_usable(fresh_secret, 9)

    for _ in range(TRIALS):
        fresh_secret.set_precision(2)
        with DecryptHeldInHandler(fresh_secret) as held:
            changer = threading.Thread(target=fresh_secret.set_precision, args=(5,))
            changer.start()
            time.sleep(0.02)  # the change is now waiting for the held decrypt
            run_in_forked_child(child)
        changer.join()
        assert set(held.precision_seen) == {2}
        assert fresh_secret.get_precision() == 5


def test_a_child_forked_from_a_handler_inside_a_call_finishes_the_call_and_goes_on(fresh_secret):
    """The forking thread's own read goes on in the child: a handler forks in the middle of a
    decrypt, the child reads the context inside the handler, the decrypt ends there as in the
    parent, and the child's later change of precision goes ahead."""
    ciphertext = fresh_secret.encrypt(5)
    forked = []
    read_inside = []

    class Forking(logging.Handler):
        def emit(self, record):
            if record.getMessage() == "decrypting" and not forked:
                forked.append(os.fork())
                if forked == [0]:
                    read_inside.append(fresh_secret.decrypt_int(ciphertext))

    def child_after_the_call():
        assert (read_inside, value) == ([5], 5)
        check_usable(fresh_secret, 6)

    logger = logging.getLogger(DECRYPT_LOGGER)
    handler = Forking(level=1)
    level = logger.level
    logger.addHandler(handler)
    logger.setLevel(5)
    try:
        value = fresh_secret.decrypt_int(ciphertext)
    finally:
        logger.setLevel(level)
        logger.removeHandler(handler)
    if forked == [0]:
        exit_child_after(child_after_the_call)
    wait_for_child(forked[0])
    assert value == 5


def set_precision_in_inherited_context(precision):
    inherited_context.set_precision(precision)
    assert inherited_context.get_precision() == precision
    return inherited_context.decrypt_int(inherited_context.encrypt(precision))


@pytest.mark.skipif("fork" not in multiprocessing.get_all_start_methods(), reason="no fork on this platform")
@fork_with_threads
def test_fork_pools_change_the_context_while_the_parents_threads_work(fresh_secret, monkeypatch):
    monkeypatch.setattr(sys.modules[__name__], "inherited_context", fresh_secret)
    with threads_working_on(fresh_secret):
        for trial in range(TRIALS):
            with multiprocessing.get_context("fork").Pool(2) as pool:
                precisions = [trial + p for p in range(4)]
                answers = pool.map_async(set_precision_in_inherited_context, precisions, chunksize=1)
                assert answers.get(timeout=CHILD_SECONDS) == precisions
    assert fresh_secret.get_precision() == 2
