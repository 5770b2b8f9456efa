#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh), then runs every test: the C++ core's GoogleTest suite; its
# tests of threads sharing a context, under the thread sanitizer; the readers' fuzz targets for a
# bounded number of runs; then the Python side through nox (noxfile.py): the sdist and a wheel per
# supported CPython present, the Python suite against each wheel in a fresh environment of its own
# interpreter, the sdist installed by pip on 3.12, the module with the int conversion of interpreters
# newer than the tested ones, and the type stubs; last, the tests of razozar-stats and of the examples
# in .venv.
# At the end it names the wheels and interpreters tested, and what each stage cost.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_times=()
# run_stage NAME COMMAND...: runs one stage and records its wall time.
run_stage() {
  local name=$1 start=$SECONDS
  shift
  echo "=== $name"
  "$@"
  stage_times+=("$(printf '%5ds  %s' $((SECONDS - start)) "$name")")
}

# build_preset PRESET: configures and builds a CMake preset (CMakePresets.json).
build_preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
}

cpp_suite() {
  build_preset core-tests
  ctest --preset core-tests
}

# The tests of threads sharing one context and one generator, and of the mutex a fork leaves free,
# under the thread sanitizer.
thread_sanitizer_suite() {
  build_preset tsan
  TSAN_OPTIONS=halt_on_error=1 build/tsan/core/talix_thread_tests \
    --gtest_filter='ContextThreads.*:SimpleRandomGenerator.Concurrent*:ForkSafeMutex.*'
}

# nox_stage NAME SESSION...: nox sessions as one stage, their results kept for the summary.
reports=build/nox-reports
nox_stage() {
  local name=$1
  shift
  run_stage "$name" .venv/bin/nox --report "$reports/${1%%-*}.json" -s "$@"
}

run_stage "setup" bash scripts/setup.sh
source scripts/build-env.sh
run_stage "C++ suite" cpp_suite
run_stage "C++ threads under the thread sanitizer" thread_sanitizer_suite
run_stage "fuzz targets, bounded runs" bash scripts/fuzz.sh
rm -rf "$reports"
mkdir -p "$reports"
nox_stage "sdist, and a wheel from it per interpreter (nox)" sdist wheel
nox_stage "Python suite against each wheel (nox)" tests
nox_stage "sdist installed by pip, Python suite (nox)" sdist_install
nox_stage "Python suite with the public int API (nox)" public_int_api
nox_stage "type stubs and examples' types (nox)" types
run_stage "razozar-stats and the examples (razozar-stats/tests, examples/tests, .venv)" \
  .venv/bin/python -m pytest -q razozar-stats/tests examples/tests

echo "=== Summary"
echo "Built and tested: $(cd dist && echo razozar-*)"
echo "Python sessions (nox):"
.venv/bin/python scripts/summarize_nox_reports.py "$reports"/*.json
echo "Stages:"
printf '%s\n' "${stage_times[@]}"
echo "All tests passed."
