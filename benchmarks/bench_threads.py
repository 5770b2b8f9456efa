"""The cheap calls' cost and the thread scaling of the heavy ones.

Usage: python3 benchmarks/bench_threads.py [--repeat N] [--calls N]

Prints the median cost of one add and one sub (they hold the interpreter lock), and of one add where
logging's private hook is renamed (a process of its own, whose module then reads logging's levels at
the start of every call), then the throughput
of encrypt and mul with 1 and 2 threads sharing one context through ThreadPoolExecutor (these run
without the interpreter lock) and its ratio to one thread. Each thread runs an equal share of the
calls in a loop of its own, so the pool's own cost per task does not blur the figure. "cores busy"
is the process's CPU time over the wall time: above 1 only when the threads really ran at once,
which shows the lock released even on a machine too loaded for the scaling to show.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time
import timeit
from concurrent.futures import ThreadPoolExecutor

import razozar

bindings = razozar.small_glwe_bindings


def per_call_seconds(statement, repeat):
    timer = timeit.Timer(statement)
    number, _ = timer.autorange()
    return statistics.median(t / number for t in timer.repeat(repeat=repeat, number=number))


# logging as a Python release that renamed the manager's _clear_cache would have it.
LOGGING_HOOK_RENAMED = """
import logging
logging.Manager._levels_changed = logging.Manager._clear_cache
del logging.Manager._clear_cache
"""
ADD_COST = """
import statistics, sys, timeit, razozar
secret = razozar.small_glwe_bindings.SecretContext(128)
c, d = secret.encrypt(123456789), secret.encrypt(-987654321)
timer = timeit.Timer(lambda: secret.add(c, d))
number, _ = timer.autorange()
print(statistics.median(t / number for t in timer.repeat(repeat=int(sys.argv[1]), number=number)))
"""


def add_seconds_with_logging_hook_renamed(repeat):
    command = [sys.executable, "-c", LOGGING_HOOK_RENAMED + ADD_COST, str(repeat)]
    return float(subprocess.run(command, check=True, capture_output=True, text=True).stdout)


def calls_per_second(call, threads, calls, repeat):
    share = calls // threads

    def run_share(_):
        for _ in range(share):
            call()

    rates = []
    busy = []
    with ThreadPoolExecutor(max_workers=threads) as pool:
        for _ in range(repeat):
            start, start_cpu = time.perf_counter(), time.process_time()
            list(pool.map(run_share, range(threads)))
            wall = time.perf_counter() - start
            rates.append(share * threads / wall)
            busy.append((time.process_time() - start_cpu) / wall)
    return statistics.median(rates), statistics.median(busy)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--calls", type=int, default=2000, help="calls per throughput measurement")
    options = parser.parse_args()

    secret = bindings.SecretContext(128)
    c, d = secret.encrypt(123456789), secret.encrypt(-987654321)
    print(f"cores available: {len(os.sched_getaffinity(0))}")
    for name, call in (("add", lambda: secret.add(c, d)), ("sub", lambda: secret.sub(c, d))):
        print(f"{name:8s} {per_call_seconds(call, options.repeat) * 1e6:8.3f} us per call")
    polled = add_seconds_with_logging_hook_renamed(options.repeat)
    print(f"add      {polled * 1e6:8.3f} us per call with logging's levels read at every call")

    for name, call in (("encrypt", lambda: secret.encrypt(123456789)), ("mul", lambda: secret.mul(c, d))):
        one, _ = calls_per_second(call, 1, options.calls, options.repeat)
        two, busy = calls_per_second(call, 2, options.calls, options.repeat)
        print(
            f"{name:8s} 1 thread {one:9.0f}/s   2 threads {two:9.0f}/s   scaling {two / one:5.2f}x"
            f"   cores busy with 2 threads {busy:4.2f}"
        )


if __name__ == "__main__":
    main()
