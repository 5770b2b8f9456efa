"""Median cost of the int conversion of a 2048-bit integer, both ways, on the running interpreter.

Usage: python benchmarks/bench_int_conversion.py MODULE_DIR [--repeat N] [--loops N]

MODULE_DIR holds the module razozar_int_conversion_bench, built for this interpreter by
scripts/bench-int-conversion.sh (which runs this on every supported interpreter present). Each
figure is the median (and, in brackets, the minimum) over N repeats of the mean time of one
conversion in a C++ loop; "to" is a Python int to the core's big integer, "from" is the big integer
to a new Python int. The minimum is the steadier figure on a loaded machine.
"""

import argparse
import platform
import statistics
import sys

# Integers live modulo the first prime, centred: these are the extremes of the accepted range.
P1 = 2**2048 + 2**217 + 2935
HALF_P1 = P1 // 2
VALUES = {"+2^2047": HALF_P1 - 1, "-2^2047": -(HALF_P1 + 1)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("module_dir")
    parser.add_argument("--repeat", type=int, default=15)
    parser.add_argument("--loops", type=int, default=200_000)
    options = parser.parse_args()
    sys.path.insert(0, options.module_dir)
    import razozar_int_conversion_bench as bench

    version = f"{platform.python_implementation()} {platform.python_version()}"
    for name, value in VALUES.items():
        assert bench.round_trip(value) == value, f"{name} does not survive the round trip"
        times = {
            direction: [timer(value, options.loops) for _ in range(options.repeat)]
            for direction, timer in (("to", bench.to_bigint_ns), ("from", bench.from_bigint_ns))
        }
        times["both"] = [to + back for to, back in zip(times["to"], times["from"])]
        figures = "  ".join(
            f"{direction} {statistics.median(ns):6.1f} ns ({min(ns):6.1f})" for direction, ns in times.items()
        )
        print(f"{version:16} {name}:  {figures}")


if __name__ == "__main__":
    main()
