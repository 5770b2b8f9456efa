#!/usr/bin/env bash
# The benchmark command: sets the project up (scripts/setup.sh), adds the benchmark-only dependencies
# to its virtual environment (.venv), builds the raw-GMP floor program, and runs benchmarks/run.py, which
# prints every figure and writes docs/performance.md and docs/performance.png.
# Arguments go to run.py: --rounds N, --cpu K (the CPU to pin to), --quick, --note "...".
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh >/dev/null
.venv/bin/python -m pip install -q --disable-pip-version-check -r benchmarks/requirements.txt

source scripts/build-env.sh
cmake --preset bench >/dev/null
cmake --build --preset bench --target talix_floor_bench >/dev/null

exec .venv/bin/python benchmarks/run.py --floor build/bench/benchmarks/talix_floor_bench "$@"
