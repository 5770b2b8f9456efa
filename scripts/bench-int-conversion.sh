#!/usr/bin/env bash
# Times the int conversion of a 2048-bit integer, both ways, on every supported interpreter present.
# Each interpreter gets a Release build of the conversion alone (build/bench-int-conversion/...).
# --public-int-api times the path of interpreters newer than 3.13 instead (on 3.13 only). Other
# arguments go to benchmarks/bench_int_conversion.py (for example --repeat 31).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/interpreters.sh
source scripts/build-env.sh

versions=("${supported_python_versions[@]}")
variant=layout
if [ "${1:-}" = --public-int-api ]; then
  shift
  versions=(3.13)
  variant=public-int-api
fi
for version in "${versions[@]}"; do
  if ! python=$(find_python "$version"); then
    echo "Python $version: absent"
    continue
  fi
  build_dir=build/bench-int-conversion/$version-$variant
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAZOZAR_BUILD_TESTS=OFF \
    -DRAZOZAR_BUILD_PYTHON=ON -DRAZOZAR_BUILD_BENCHMARKS=ON -DPython_EXECUTABLE="$python" \
    -DRAZOZAR_PUBLIC_INT_API="$([ "$variant" = public-int-api ] && echo ON || echo OFF)" >/dev/null
  cmake --build "$build_dir" --target razozar_int_conversion_bench >/dev/null
  "$python" benchmarks/bench_int_conversion.py "$build_dir/bindings" "$@"
done
