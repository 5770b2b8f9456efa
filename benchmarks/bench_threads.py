"""The cheap calls' cost and the thread scaling of the heavy ones.

Usage: python3 benchmarks/bench_threads.py [--repeat N] [--calls N] [--spin-rounds N]

Prints the median cost of one add and one sub (they hold the interpreter lock), then the throughput
of encrypt and mul with 1 and 2 threads sharing one context through ThreadPoolExecutor (these run
without the interpreter lock) and its ratio to one thread. Each thread runs an equal share of the
calls in a loop of its own, so the pool's own cost per task does not blur the figure. "cores busy"
is the process's CPU time over the wall time: above 1 only when the threads really ran at once,
which shows the lock released even on a machine too loaded for the scaling to show.

Last, the same scaling with and without the brief wait for a free interpreter lock before taking it
back (RAZOZAR_LOCK_SPIN=0 turns it off at import): each round runs one process of each, in
alternating order.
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


def heavy_calls():
    secret = bindings.SecretContext(128)
    c, d = secret.encrypt(123456789), secret.encrypt(-987654321)
    return {"encrypt": lambda: secret.encrypt(123456789), "mul": lambda: secret.mul(c, d)}


def scaling_probe(calls, repeat):
    """Prints 'name one-thread-rate two-thread-rate' for each heavy call (run in a child)."""
    for name, call in heavy_calls().items():
        one, _ = calls_per_second(call, 1, calls, repeat)
        two, _ = calls_per_second(call, 2, calls, repeat)
        print(name, one, two)


def scaling_with_and_without_spin(rounds, calls, repeat):
    """{name: {spin setting: [(one-thread rate, two-thread ratio) of each round]}}."""
    samples = {}
    for round_number in range(rounds):
        order = ("1", "0") if round_number % 2 == 0 else ("0", "1")
        for setting in order:
            answer = subprocess.run(
                [sys.executable, __file__, "--probe", "--calls", str(calls), "--repeat", str(repeat)],
                check=True, capture_output=True, text=True, env={**os.environ, "RAZOZAR_LOCK_SPIN": setting},
            )
            for line in answer.stdout.splitlines():
                name, one, two = line.split()
                samples.setdefault(name, {}).setdefault(setting, []).append((float(one), float(two) / float(one)))
    return samples


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--calls", type=int, default=2000, help="calls per throughput measurement")
    parser.add_argument("--spin-rounds", type=int, default=6, help="processes of each lock spin setting")
    parser.add_argument("--probe", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.probe:
        scaling_probe(options.calls, options.repeat)
        return

    secret = bindings.SecretContext(128)
    c, d = secret.encrypt(123456789), secret.encrypt(-987654321)
    print(f"cores available: {len(os.sched_getaffinity(0))}")
    for name, call in (("add", lambda: secret.add(c, d)), ("sub", lambda: secret.sub(c, d))):
        print(f"{name:8s} {per_call_seconds(call, options.repeat) * 1e6:8.3f} us per call")

    for name, call in (("encrypt", lambda: secret.encrypt(123456789)), ("mul", lambda: secret.mul(c, d))):
        one, _ = calls_per_second(call, 1, options.calls, options.repeat)
        two, busy = calls_per_second(call, 2, options.calls, options.repeat)
        print(
            f"{name:8s} 1 thread {one:9.0f}/s   2 threads {two:9.0f}/s   scaling {two / one:5.2f}x"
            f"   cores busy with 2 threads {busy:4.2f}"
        )

    print(f"lock spin on and off, {options.spin_rounds} rounds (medians; 'better' counts the rounds):")
    for name, by_setting in scaling_with_and_without_spin(options.spin_rounds, options.calls, 3).items():
        on, off = by_setting["1"], by_setting["0"]
        better = sum(a[1] > b[1] for a, b in zip(on, off))
        print(
            f"{name:8s} 1 thread on {statistics.median(r for r, _ in on):7.0f}/s off {statistics.median(r for r, _ in off):7.0f}/s"
            f"   2 threads scaling on {statistics.median(x for _, x in on):5.2f}x off {statistics.median(x for _, x in off):5.2f}x"
            f"   on scales better in {better} of {len(on)} rounds"
        )


if __name__ == "__main__":
    main()
