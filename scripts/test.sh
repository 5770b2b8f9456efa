#!/usr/bin/env bash
# Installs everything, then runs every test: the C++ core's GoogleTest suite and the Python suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build_dir=build/core-tests
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAZOZAR_BUILD_TESTS=ON >/dev/null
cmake --build "$build_dir" -j 2
ctest --test-dir "$build_dir" --output-on-failure -j 2

python3 -m pytest -q tests
