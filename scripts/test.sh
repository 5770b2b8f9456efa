#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh), then runs every test: the C++ core's GoogleTest suite; its
# tests of threads sharing a context, under the thread sanitizer; the readers' fuzz targets for a
# bounded number of runs; on the default interpreter (.venv) the Python suite, the type stubs' check
# and the tests of razozar-stats and the examples; the Python suite on every other supported CPython present, each in its
# own environment under build/ with the module built by a plain `pip install .`; the Python suite
# with the int conversion of interpreters newer than the tested ones; and the self-contained wheel.
# At the end it says which interpreters ran and which were absent, and what each stage cost.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/interpreters.sh

stage_times=()
# run_stage NAME COMMAND...: runs one stage and records its wall time.
run_stage() {
  local name=$1 start=$SECONDS
  shift
  echo "=== $name"
  "$@"
  stage_times+=("$(printf '%5ds  %s' $((SECONDS - start)) "$name")")
}

cpp_suite() {
  source scripts/build-env.sh
  # Release, as the module is built, so that the compiler cache serves the core to both.
  local build_dir=build/core-tests
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAZOZAR_BUILD_TESTS=ON >/dev/null
  cmake --build "$build_dir"
  ctest --test-dir "$build_dir" --output-on-failure -j 2
}

# The tests of threads sharing one context and one generator, built again with the thread
# sanitizer (which cannot share a build with the address sanitizer of the fuzz targets).
thread_sanitizer_suite() {
  source scripts/build-env.sh
  local build_dir=build/tsan
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAZOZAR_TSAN=ON \
        -DRAZOZAR_BUILD_TESTS=ON >/dev/null
  cmake --build "$build_dir"
  TSAN_OPTIONS=halt_on_error=1 "$build_dir/core/talix_core_tests" \
    --gtest_filter='ContextThreads.*:SimpleRandomGenerator.Concurrent*'
}

# python_suite VENV_DIR PYTHON [pip install options for the module]: the Python suite in an
# environment with only what the suite needs.
python_suite() {
  local venv=$1 python=$2
  shift 2
  bash scripts/python-venv.sh "$python" "$venv" scripts/requirements-test.txt "$@"
  "$venv/bin/python" -m pytest -q tests
}

run_stage "setup" bash scripts/setup.sh
run_stage "C++ suite" cpp_suite
run_stage "C++ threads under the thread sanitizer" thread_sanitizer_suite
run_stage "fuzz targets, bounded runs" bash scripts/fuzz.sh

default_version=$(python_version_of .venv/bin/python)
run_stage "Python suite on $default_version (default, .venv)" .venv/bin/python -m pytest -q tests
run_stage "type stubs and examples' types" bash scripts/check_types.sh .venv/bin/python
run_stage "razozar-stats and the examples (razozar-stats/tests, examples/tests)" .venv/bin/python -m pytest -q razozar-stats/tests examples/tests
ran=("$(python_full_version_of .venv/bin/python) (default)")
absent=()
for version in "${supported_python_versions[@]}"; do
  [ "$version" = "$default_version" ] && continue
  if python=$(find_python "$version"); then
    run_stage "Python suite on $version" python_suite "build/venv-$version" "$python"
    ran+=("$(python_full_version_of "$python")")
  else
    absent+=("$version")
  fi
done

# Interpreters newer than the last tested one convert ints through the public API; that path is
# tested on the last tested one.
newest=${supported_python_versions[-1]}
if python=$(find_python "$newest"); then
  run_stage "Python suite on $newest with the public int API" python_suite "build/venv-$newest-public-int-api" \
    "$python" --config-settings=cmake.define.RAZOZAR_PUBLIC_INT_API=ON \
    --config-settings=build-dir="build/$newest-public-int-api"
fi

run_stage "wheel" bash scripts/test-wheel.sh

echo "=== Summary"
printf -v ran_list '%s, ' "${ran[@]}"
printf -v absent_list '%s, ' "${absent[@]}"
absent_list=${absent_list%, }
echo "Python suite ran on CPython ${ran_list%, }"
echo "Supported CPython absent: ${absent_list:-none}"
printf '%s\n' "${stage_times[@]}"
echo "All tests passed."
