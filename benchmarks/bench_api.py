"""Median cost of the main calls of the Python API.

Usage: python3 benchmarks/bench_api.py [--repeat N]

Each figure is the median over N repeats of the mean time of one call in a timeit loop. The trivial
calls (get_precision, is_exact) show the bindings' own cost per call: argument matching, receiver
access and result conversion. add() also pays for the check that asks Python's logging whether its
trace record is wanted (not, by default); the last lines show that check and the cost of a trace
record that is wanted.
"""

import argparse
import copy
import logging
import pickle
import statistics
import timeit

import razozar

bindings = razozar.small_glwe_bindings


def median_seconds(statement, repeat, number=None):
    timer = timeit.Timer(statement)
    if number is None:
        number, _ = timer.autorange()
    return statistics.median(t / number for t in timer.repeat(repeat=repeat, number=number))


def format_time(seconds):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6), ("ns", 1e-9)):
        if seconds >= scale:
            return f"{seconds / scale:8.2f} {unit}"
    return f"{seconds / 1e-9:8.2f} ns"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=7)
    repeat = parser.parse_args().repeat

    secret = bindings.SecretContext(128)
    c_int, d_int = secret.encrypt(123456789), secret.encrypt(-987654321)
    c_float = secret.encrypt(3.25)
    text = c_int.as_json()
    data = bytes(c_int.as_bytes())
    pickled = pickle.dumps(c_int)
    talix_logger = logging.getLogger("talix")

    cases = [
        ("SecretContext(128)", lambda: bindings.SecretContext(128)),
        ("encrypt(int)", lambda: secret.encrypt(123456789)),
        ("encrypt(float)", lambda: secret.encrypt(3.25)),
        ("decrypt_int", lambda: secret.decrypt_int(c_int)),
        ("decrypt_float", lambda: secret.decrypt_float(c_float)),
        ("add", lambda: secret.add(c_int, d_int)),
        ("mul", lambda: secret.mul(c_int, d_int)),
        ("div_by_scalar", lambda: secret.div_by_scalar(c_float, 4.0)),
        ("Ciphertext.as_json", lambda: c_int.as_json()),
        ("Ciphertext.from_json", lambda: bindings.Ciphertext.from_json(text)),
        ("Ciphertext.as_bytes", lambda: c_int.as_bytes()),
        ("Ciphertext.from_bytes", lambda: bindings.Ciphertext.from_bytes(data)),
        ("pickle.dumps(ciphertext)", lambda: pickle.dumps(c_int)),
        ("pickle.loads(ciphertext)", lambda: pickle.loads(pickled)),
        ("copy.deepcopy(secret context)", lambda: copy.deepcopy(secret)),
        ("get_precision (bindings only)", lambda: secret.get_precision()),
        ("is_exact (bindings only)", lambda: c_int.is_exact()),
        ("logging isEnabledFor(5) from Python", lambda: talix_logger.isEnabledFor(5)),
    ]
    print(f"median of {repeat} repeats, time per call")
    for name, call in cases:
        print(f"  {name:<38} {format_time(median_seconds(call, repeat))}")

    # A wanted trace record: the handler does nothing, so this is the cost of making the record.
    talix_logger.setLevel(5)
    try:
        wanted = median_seconds(lambda: secret.add(c_int, d_int), repeat)
    finally:
        talix_logger.setLevel(logging.NOTSET)
    print(f"  {'add, trace records wanted':<38} {format_time(wanted)}")


if __name__ == "__main__":
    main()
