"""The module's performance in one run: every public operation, its raw-GMP floor, thread scaling,
memory per live ciphertext, and two other libraries for the operations they have.

Usage: bash benchmarks/run.sh [--rounds N] [--cpu K] [--quick]
(run.sh installs the benchmark dependencies into .venv, builds the floor program and calls this.)

Single-thread figures are taken on one pinned CPU, interleaved: every round measures each
operation once, then its floor (the C++ program talix_floor_bench, answering on a pipe), then the
other libraries, so that a change of load on the machine touches all of them alike. Each figure is
the median over the rounds of the mean time of one call. The results go to standard output and to
docs/performance.md with a chart in docs/performance.png.
"""

import argparse
import concurrent.futures
import datetime
import multiprocessing
import os
import pathlib
import pickle
import platform
import statistics
import subprocess
import sys
import time
import timeit

import razozar

bindings = razozar.small_glwe_bindings
ROOT = pathlib.Path(__file__).resolve().parent.parent
SAMPLE_SECONDS = 0.02  # the length of one timed sample
# The length of one timed batch of the thread scaling: long enough that a worker starting a few
# milliseconds late, or the host pausing a CPU briefly, moves the figure by a percent or less.
SCALING_BATCH_SECONDS = 1.0
MEMORY_OPERATIONS = ("encrypt", "from_json", "from_bytes", "add", "mul", "div_by_scalar")


def calls_per_sample(call):
    """How many calls make one sample of about SAMPLE_SECONDS (at least one)."""
    start = time.perf_counter()
    call()
    elapsed = max(time.perf_counter() - start, 1e-7)
    return max(1, int(SAMPLE_SECONDS / elapsed))


def seconds_per_call(call, number):
    return timeit.Timer(call).timeit(number=number) / number


class FloorProcess:
    """The raw-GMP floor program, kept running and asked for one figure at a time."""

    def __init__(self, path):
        self.process = subprocess.Popen(
            [str(path), "--serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True
        )

    def seconds_per_call(self, name, calls):
        self.process.stdin.write(f"{name} {calls}\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer.startswith("error"):
            raise RuntimeError(answer)
        return float(answer)

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def module_operations():
    """(name, call, floors) for every public operation of the module: floors is None, a floor's
    name, or a tuple of names (one row of the report for each)."""
    secret = bindings.SecretContext(128)
    public = secret.as_public()
    c_int, d_int = secret.encrypt(123456789), secret.encrypt(-987654321)
    c_float = secret.encrypt(3.25)
    secret_json, secret_bytes = secret.as_json(), bytes(secret.as_bytes())
    public_json, public_bytes = public.as_json(), public.as_bytes()
    text, data = c_float.as_json(), bytes(c_float.as_bytes())
    return [
        ("SecretContext(128)", lambda: bindings.SecretContext(128), None),
        ("SecretContext.encrypt(int)", lambda: secret.encrypt(123456789), "encrypt"),
        ("SecretContext.encrypt(float)", lambda: secret.encrypt(3.25), None),
        ("SecretContext.decrypt_int", lambda: secret.decrypt_int(c_int), ("decrypt", "decrypt residue")),
        ("SecretContext.decrypt_float", lambda: secret.decrypt_float(c_float), ("decrypt", "decrypt residue")),
        ("SecretContext.partial_decrypt", lambda: secret.partial_decrypt(c_int), None),
        ("SecretContext.add", lambda: secret.add(c_int, d_int), "add"),
        ("SecretContext.sub", lambda: secret.sub(c_int, d_int), "add"),
        ("SecretContext.mul", lambda: secret.mul(c_int, d_int), "mul"),
        ("SecretContext.div_by_scalar", lambda: secret.div_by_scalar(c_float, 4.0), "div_by_scalar"),
        ("SecretContext.set_precision", lambda: secret.set_precision(2), None),
        ("SecretContext.get_precision", lambda: secret.get_precision(), None),
        ("SecretContext.as_public", lambda: secret.as_public(), None),
        ("SecretContext.as_json", lambda: secret.as_json(), None),
        ("SecretContext.as_bytes", lambda: secret.as_bytes(), None),
        ("SecretContext.from_json", lambda: bindings.SecretContext.from_json(secret_json), None),
        ("SecretContext.from_bytes", lambda: bindings.SecretContext.from_bytes(secret_bytes), None),
        ("PublicContext.add", lambda: public.add(c_int, d_int), None),
        ("PublicContext.sub", lambda: public.sub(c_int, d_int), None),
        ("PublicContext.mul", lambda: public.mul(c_int, d_int), None),
        ("PublicContext.div_by_scalar", lambda: public.div_by_scalar(c_float, 4.0), None),
        ("PublicContext.set_precision", lambda: public.set_precision(2), None),
        ("PublicContext.get_precision", lambda: public.get_precision(), None),
        ("PublicContext.as_json", lambda: public.as_json(), None),
        ("PublicContext.as_bytes", lambda: public.as_bytes(), None),
        ("PublicContext.from_json", lambda: bindings.PublicContext.from_json(public_json), None),
        ("PublicContext.from_bytes", lambda: bindings.PublicContext.from_bytes(public_bytes), None),
        ("Ciphertext.is_exact", lambda: c_int.is_exact(), None),
        ("Ciphertext.as_json", lambda: c_float.as_json(), "ciphertext as_json"),
        ("Ciphertext.as_bytes", lambda: c_float.as_bytes(), None),
        ("Ciphertext.from_json", lambda: bindings.Ciphertext.from_json(text), "ciphertext from_json"),
        ("Ciphertext.from_bytes", lambda: bindings.Ciphertext.from_bytes(data), None),
        ("bytes(Ciphertext)", lambda: bytes(c_float), None),
        ("pickle.dumps(Ciphertext)", lambda: pickle.dumps(c_float), None),
    ]


# The rows of the comparison with other libraries: (label, module operation, floor).
COMPARED = [
    ("context creation", "SecretContext(128)", None),
    ("encrypt", "SecretContext.encrypt(int)", "encrypt"),
    ("decrypt", "SecretContext.decrypt_int", "decrypt"),
    ("add", "SecretContext.add", "add"),
    ("mul", "SecretContext.mul", "mul"),
    ("div_by_scalar", "SecretContext.div_by_scalar", "div_by_scalar"),
    ("ciphertext to text/bytes", "Ciphertext.as_json", "ciphertext as_json"),
    ("ciphertext from text/bytes", "Ciphertext.from_json", "ciphertext from_json"),
]


def paillier_operations():
    """python-paillier (with gmpy2) at a 3072-bit modulus, about 128-bit security."""
    from phe import paillier

    public, private = paillier.generate_paillier_keypair(n_length=3072)
    a, b = public.encrypt(123456789), public.encrypt(-987654321)
    f = public.encrypt(3.25)
    return {
        "encrypt": lambda: public.encrypt(123456789),
        "decrypt": lambda: private.decrypt(a),
        "add": lambda: a + b,
        "mul": lambda: a * 7,  # by a plain number: Paillier has no product of two ciphertexts
        "div_by_scalar": lambda: f / 4.0,
    }


def tenseal_operations():
    """TenSEAL's CKKS at its usual 128-bit setting (ring degree 8192), one number per vector."""
    import tenseal as ts

    def new_context():
        context = ts.context(ts.SCHEME_TYPE.CKKS, poly_modulus_degree=8192, coeff_mod_bit_sizes=[60, 40, 40, 60])
        context.global_scale = 2**40
        return context

    context = new_context()
    a, b = ts.ckks_vector(context, [3.25]), ts.ckks_vector(context, [-1.5])
    data = a.serialize()
    return {
        "context creation": new_context,
        "encrypt": lambda: ts.ckks_vector(context, [3.25]),
        "decrypt": lambda: a.decrypt(),
        "add": lambda: a + b,
        "mul": lambda: a * b,
        "div_by_scalar": lambda: a * 0.25,
        "ciphertext to text/bytes": lambda: a.serialize(),
        "ciphertext from text/bytes": lambda: ts.ckks_vector_from(context, data),
    }


def floor_names(floors):
    """The names of the floors an operation is held to (see module_operations)."""
    if floors is None:
        return ()
    return (floors,) if isinstance(floors, str) else floors


def measure_interleaved(operations, floor, others, rounds):
    """Median seconds per call of every operation, floor and other library, interleaved by round."""
    entries = []  # (key, target): a Python call, or the name of a floor
    for name, call, floors in operations:
        entries.append((("module", name), call))
        for floor_name in floor_names(floors):
            entries.append((("floor", floor_name), floor_name))
    for library, calls in others.items():
        for label, call in calls.items():
            entries.append(((library, label), call))

    def measure(target, number):
        if isinstance(target, str):
            return floor.seconds_per_call(target, number)
        return seconds_per_call(target, number)

    numbers = {}
    for key, target in entries:
        if isinstance(target, str):
            first = floor.seconds_per_call(target, 1)
            numbers[key] = max(1, int(SAMPLE_SECONDS / max(first, 1e-7)))
        else:
            numbers[key] = calls_per_sample(target)
    samples = {key: [] for key, _ in entries}
    for round_index in range(rounds):
        for key, target in entries:
            samples[key].append(measure(target, numbers[key]))
        print(f"  round {round_index + 1} of {rounds} done", file=sys.stderr)
    return {key: statistics.median(values) for key, values in samples.items()}


def scaling_workload(name):
    """The call whose throughput is scaled, on a context of its own."""
    secret = bindings.SecretContext(128)
    c, d = secret.encrypt(123456789), secret.encrypt(-987654321)
    return {"encrypt": lambda: secret.encrypt(123456789), "mul": lambda: secret.mul(c, d)}[name]


def timed_batch(call, batch):
    """(start, end) of batch calls, on the clock every process of the machine shares."""
    start = time.perf_counter()
    for _ in range(batch):
        call()
    return start, time.perf_counter()


_process_call = None  # the workload of a process of the reference pool


def _start_process_worker(name):
    global _process_call
    _process_call = scaling_workload(name)


def _process_batch(batch):
    return timed_batch(_process_call, batch)


def batches_per_second(pool, run_batch, count, batch):
    """Calls per second of count batches submitted to pool at once, first start to last end."""
    spans = [future.result() for future in [pool.submit(run_batch, batch) for _ in range(count)]]
    return count * batch / (max(end for _, end in spans) - min(start for start, _ in spans))


def median_ratio(rates, one_thread_rates):
    """The median over the rounds of each round's rate against the one-thread rate of the same
    round: the machine's speed drifts between rounds, far less within one."""
    return statistics.median(rate / one for rate, one in zip(rates, one_thread_rates))


def thread_scaling(rounds):
    """Throughput of encrypt and mul with 1, 2 and all cores, relative to one thread, through a
    ThreadPoolExecutor; and, as the machine's own ceiling, the same work in as many processes."""
    allowed = sorted(os.sched_getaffinity(0))
    counts = sorted({1, min(2, len(allowed)), len(allowed)})
    spawn = multiprocessing.get_context("spawn")
    results = {}
    for name in ("encrypt", "mul"):
        call = scaling_workload(name)
        call()  # a cold first call would make the batch below far too short
        batch = calls_per_sample(call) * int(SCALING_BATCH_SECONDS / SAMPLE_SECONDS)

        def thread_batch(size):
            return timed_batch(call, size)

        threads = {count: [] for count in counts}
        processes = {count: [] for count in counts if count > 1}
        for _ in range(rounds):
            for count in counts:
                os.sched_setaffinity(0, set(allowed[:count]))
                with concurrent.futures.ThreadPoolExecutor(max_workers=count) as pool:
                    batches_per_second(pool, thread_batch, count, 1)  # start the workers before the clock
                    threads[count].append(batches_per_second(pool, thread_batch, count, batch))
                if count in processes:
                    with concurrent.futures.ProcessPoolExecutor(
                            max_workers=count, mp_context=spawn, initializer=_start_process_worker,
                            initargs=(name,)) as pool:
                        batches_per_second(pool, _process_batch, count, 1)
                        processes[count].append(batches_per_second(pool, _process_batch, count, batch))
        os.sched_setaffinity(0, set(allowed))
        results[name] = {
            "one thread per second": statistics.median(threads[1]),
            "threads": {count: median_ratio(values, threads[1]) for count, values in threads.items()},
            "processes": {count: median_ratio(values, threads[1]) for count, values in processes.items()},
        }
    return counts, results


def memory_probe(operation, count):
    """Resident bytes per live ciphertext made by operation, over count of them (run in a child)."""
    secret = bindings.SecretContext(128)
    x, y = secret.encrypt(123456789), secret.encrypt(3.25)
    text, data = x.as_json(), bytes(x.as_bytes())
    make = {
        "encrypt": lambda: secret.encrypt(123456789),
        "from_json": lambda: bindings.Ciphertext.from_json(text),
        "from_bytes": lambda: bindings.Ciphertext.from_bytes(data),
        "add": lambda: secret.add(x, y),
        "mul": lambda: secret.mul(x, y),
        "div_by_scalar": lambda: secret.div_by_scalar(y, 4.0),
    }[operation]

    def resident():
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

    live = [None] * count
    for _ in range(1000):
        make()
    before = resident()
    for i in range(count):
        live[i] = make()
    return (resident() - before) / count


def memory_per_ciphertext(count):
    results = {}
    for operation in MEMORY_OPERATIONS:
        answer = subprocess.run(
            [sys.executable, __file__, "--memory-probe", operation, "--count", str(count)],
            check=True, capture_output=True, text=True,
        )
        results[operation] = float(answer.stdout)
    return results


def microseconds(seconds):
    return "" if seconds is None else f"{seconds * 1e6:,.2f}"


def ratio(a, b):
    return "" if a is None or b is None else f"{a / b:.2f}x"


def write_chart(path, times):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    series = [("razozar", "module"), ("raw-GMP floor", "floor"), ("python-paillier", "phe"), ("TenSEAL", "tenseal")]
    labels = [label for label, _, _ in COMPARED]
    figure, axes = plt.subplots(figsize=(10, 6))
    height = 0.2
    for index, (title, key) in enumerate(series):
        values = [times.get(key, {}).get(label) for label in labels]
        positions = [row + index * height for row in range(len(labels))]
        shown = [(p, v * 1e6) for p, v in zip(positions, values) if v]
        if shown:
            axes.barh([p for p, _ in shown], [v for _, v in shown], height=height, label=title)
    axes.set_xscale("log")
    axes.set_yticks([row + 1.5 * height for row in range(len(labels))])
    axes.set_yticklabels(labels)
    axes.invert_yaxis()
    axes.set_xlabel("microseconds per call (log scale)")
    axes.set_title("razozar against its raw-GMP floor and two other libraries, one pinned CPU")
    axes.legend()
    figure.tight_layout()
    figure.savefig(path, dpi=110)


def table(header, rows):
    """A Markdown table: the first column left-aligned, the others right-aligned."""
    lines = ["| " + " | ".join(header) + " |", "|---|" + "---:|" * (len(header) - 1)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


# Said beside the chart and beside the table of other libraries: their protection differs from razozar's.
SPEED_NOT_PROTECTION = """\
**Speed, not like for like.** python-paillier and TenSEAL keep values confidential from whoever
holds their public key: it encrypts, and only the secret key decrypts. razozar does not: its public
context, or any one ciphertext whose value is known or guessed, gives the secret key away (see
[SECURITY.md](../SECURITY.md)). The figures compare how fast the arithmetic runs, not schemes that
offer the same protection."""


def report(results, arguments, started):
    module, floors, scaling, memory, machine = results
    every_operation = table(
        ["Operation", "µs per call", "floor µs", "ratio to floor"],
        [
            [f"`{name}`" if index == 0 else f"`{name}` ({floor_name} floor)", microseconds(seconds),
             microseconds(floors.get(floor_name)), ratio(seconds, floors.get(floor_name))]
            for name, seconds, held_to in module
            for index, floor_name in enumerate(floor_names(held_to) or (None,))
        ],
    )
    libraries = ("module", "floor", "phe", "tenseal")
    compared = table(
        ["Operation", "razozar µs", "floor µs", "python-paillier µs", "TenSEAL µs"],
        [[label] + [microseconds(values.get(k)) for k in libraries] for label, values in machine["compared"].items()],
    )
    counts, factors = scaling
    parallel = [count for count in counts if count > 1]
    threads = table(
        ["Operation", "one thread, calls/s"] + [f"{count} thread{'s' if count > 1 else ''}" for count in counts]
        + [f"{count} processes" for count in parallel],
        [
            [name, f"{values['one thread per second']:,.0f}"]
            + [f"{values['threads'][count]:.2f}x" for count in counts]
            + [f"{values['processes'][count]:.2f}x" for count in parallel]
            for name, values in factors.items()
        ],
    )
    memory_rows = table(
        ["Made by", "bytes per live ciphertext"], [[operation, f"{value:,.0f}"] for operation, value in memory.items()]
    )
    return f"""# Performance

Measured by `bash benchmarks/run.sh` ({arguments.rounds} rounds) on {started:%Y-%m-%d}: {machine['cpu']},
{machine['cores']} cores, Python {platform.python_version()}; load average {machine['load_before']} before the run
and {machine['load_after']} after it. {machine['note']}

Single-thread figures come from CPU {arguments.cpu} alone, interleaved round by round with their
floors and the other libraries; each is the median over the rounds of the mean time of one call.
The floor (`benchmarks/floor_bench.cpp`) is raw GMP doing only the arithmetic an operation needs,
with the fewest reductions, on the real constants and keys of the 128-bit level: for encrypt
mask·s + m mod Q (the random draw excluded), for decrypt (b − a·s) mod Q centred modulo p₁ (the
positional floor) and, in the second decrypt rows, the same residue computed modulo p₁ alone,
(b − (a mod p₁)(s mod p₁)) mod p₁ centred, with s mod p₁ kept beside the key (the residue floor), for add
two additions each with at most one subtraction of Q, for mul three products (Karatsuba), one
product by the relinearisation key and three reductions, for div_by_scalar the scaling of the
encryption of 1.0 and one mul, and for the ciphertext JSON the digit conversions alone. sub is held
to the floor of add (a subtraction costs what an addition does) and decrypt_float to those of
decrypt_int, the decoding of its double counted against it.

![razozar, its floor and two other libraries](performance.png)

{SPEED_NOT_PROTECTION}

## Every public operation

{every_operation}

## Against other libraries

python-paillier (`phe` with `gmpy2`) at a 3072-bit modulus: its mul is by a plain number (Paillier
has no product of two ciphertexts), its key generation (a prime search of varying length) is left
out, and it has no text form. TenSEAL's CKKS at ring degree 8192 encrypts a vector of 4,096 slots
(here holding one number) and works on approximations; its text/bytes rows are its byte
serialisation. razozar's rows are `encrypt(int)`, `decrypt_int`, and the ciphertext JSON.

{SPEED_NOT_PROTECTION}

{compared}

## Thread scaling

Throughput of calls spread over a `ThreadPoolExecutor` with as many workers as CPUs allowed,
relative to one thread: the median over the rounds of each round's ratio, every batch about
{SCALING_BATCH_SECONDS:g} s long. The processes columns run the same calls in as many separate
processes (a `ProcessPoolExecutor`, each with a context of its own): what the machine itself
allows, with no interpreter lock and no shared generator.

{threads}

## Memory

Resident memory per live ciphertext, over {arguments.memory_count:,} live ones made by each operation.

{memory_rows}
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--floor", type=pathlib.Path, default=ROOT / "build/bench/benchmarks/talix_floor_bench")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--cpu", type=int, default=max(os.sched_getaffinity(0)))
    parser.add_argument("--memory-count", type=int, default=100_000)
    parser.add_argument("--quick", action="store_true", help="three rounds and 20,000 live ciphertexts")
    parser.add_argument("--note", default="", help="a sentence for the report, e.g. about the machine's load")
    parser.add_argument("--out", type=pathlib.Path, default=ROOT / "docs/performance.md")
    parser.add_argument("--memory-probe", help=argparse.SUPPRESS)
    parser.add_argument("--count", type=int, default=100_000, help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if arguments.memory_probe:
        print(memory_probe(arguments.memory_probe, arguments.count))
        return
    if arguments.quick:
        arguments.rounds, arguments.memory_count = 3, 20_000

    started = datetime.datetime.now()
    load_before = "{:.1f}".format(os.getloadavg()[0])
    allowed = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {arguments.cpu})
    floor = FloorProcess(arguments.floor)  # inherits the pinned CPU
    try:
        print(f"measuring on CPU {arguments.cpu}, {arguments.rounds} rounds", file=sys.stderr)
        operations = module_operations()
        others = {"phe": paillier_operations(), "tenseal": tenseal_operations()}
        medians = measure_interleaved(operations, floor, others, arguments.rounds)
    finally:
        floor.close()
        os.sched_setaffinity(0, allowed)
    print("thread scaling", file=sys.stderr)
    scaling = thread_scaling(arguments.rounds)
    print("memory per live ciphertext", file=sys.stderr)
    memory = memory_per_ciphertext(arguments.memory_count)

    module = [(name, medians[("module", name)], floor_name) for name, _, floor_name in operations]
    floors = {key[1]: value for key, value in medians.items() if key[0] == "floor"}
    times = {"module": {}, "floor": {}, "phe": {}, "tenseal": {}}
    for label, name, floor_name in COMPARED:
        times["module"][label] = medians[("module", name)]
        times["floor"][label] = floors.get(floor_name)
        for library in ("phe", "tenseal"):
            times[library][label] = medians.get((library, label))
    machine = {
        "cpu": platform.processor() or platform.machine(),
        "cores": os.cpu_count(),
        "load_before": load_before,
        "load_after": "{:.1f}".format(os.getloadavg()[0]),
        "note": arguments.note,
        "compared": {label: {k: times[k][label] for k in times} for label, _, _ in COMPARED},
    }
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            machine["cpu"] = line.split(":", 1)[1].strip()
            break

    text = report((module, floors, scaling, memory, machine), arguments, started)
    print(text)
    arguments.out.parent.mkdir(parents=True, exist_ok=True)
    arguments.out.write_text(text)
    write_chart(arguments.out.with_suffix(".png"), times)
    print(f"wrote {arguments.out} and {arguments.out.with_suffix('.png')}", file=sys.stderr)


if __name__ == "__main__":
    main()
