"""Forked processes: a child's random generator never continues its parent's stream.

Two encryptions under one mask give away the difference of their plaintexts without any key, so
every mask drawn in a parent and in its forked children must differ.
"""

import json
import multiprocessing
import os
import sys

import pytest

from conftest import bindings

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
