#!/usr/bin/env bash
# Times the int conversion of a 2048-bit integer, both ways, on every supported interpreter present:
# the nox session int_conversion_bench (noxfile.py), each interpreter with a Release build of the
# conversion alone (CMake preset int-conversion-bench). --public-int-api times the path of
# interpreters newer than 3.13 instead (on 3.13 only). Other arguments go to
# benchmarks/bench_int_conversion.py (for example --repeat 31).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
exec .venv/bin/nox -s int_conversion_bench -- "$@"
