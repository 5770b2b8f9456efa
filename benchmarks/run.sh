#!/usr/bin/env bash
# The benchmark command: installs the module and the benchmark-only dependencies into the project's
# virtual environment (.venv), builds the raw-GMP floor program, and runs benchmarks/run.py, which
# prints every figure and writes docs/performance.md and docs/performance.png.
# Arguments go to run.py: --rounds N, --cpu K (the CPU to pin to), --quick, --note "...".
set -euo pipefail
cd "$(dirname "$0")/.."

[ -x .venv/bin/python ] || python3 -m venv .venv
.venv/bin/python -m pip install -q --disable-pip-version-check "scikit-build-core>=0.10,<2" -r benchmarks/requirements.txt
.venv/bin/python -m pip install -q --disable-pip-version-check --no-build-isolation .

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAZOZAR_BUILD_BENCHMARKS=ON \
      -DRAZOZAR_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build build/bench --target talix_floor_bench -j 2 >/dev/null

exec .venv/bin/python benchmarks/run.py --floor build/bench/benchmarks/talix_floor_bench "$@"
