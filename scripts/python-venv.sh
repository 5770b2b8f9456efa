#!/usr/bin/env bash
# Makes a virtual environment with the given interpreter, installs a requirements list into it, and
# builds and installs the module from this tree. Each step is skipped when what it depends on is
# unchanged (the interpreter, the requirements lists, the sources and the build options), so a second
# run is quick. Nothing is written outside the environment and build/.
# Usage: bash scripts/python-venv.sh PYTHON VENV_DIR REQUIREMENTS [pip install options for the module]
# With `--no-build-isolation` the module is built with the environment's own scikit-build-core;
# otherwise pip fetches the build requirements of pyproject.toml, as for a user's `pip install .`.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-env.sh
python=$1 venv=$2 requirements=$3
shift 3

interpreter=$("$python" -c 'import os, sys; print(os.path.realpath(sys.executable), sys.version.split()[0])')
if [ "$(cat "$venv/.razozar-interpreter" 2>/dev/null)" != "$interpreter" ]; then
  rm -rf "$venv"
  "$python" -m venv "$venv"
  echo "$interpreter" >"$venv/.razozar-interpreter"
fi
pip=("$venv/bin/python" -m pip --disable-pip-version-check --quiet)

# The lists include one another, so all of them count.
wanted_requirements="$requirements $(cat scripts/requirements-*.txt | sha256sum)"
if [ "$(cat "$venv/.razozar-requirements" 2>/dev/null)" != "$wanted_requirements" ]; then
  "${pip[@]}" install -r "$requirements"
  echo "$wanted_requirements" >"$venv/.razozar-requirements"
fi

module_stamp=$venv/.razozar-module
# Any change outside the tests, examples, the statistics tool, scripts and generated trees may change the module.
changed_source() {
  find . -mindepth 1 \( -path ./.git -o -path ./build -o -path ./dist -o -path "./$venv" -o -path ./.venv \
    -o -path ./tests -o -path ./examples -o -path ./razozar-stats -o -path ./benchmarks -o -path ./scripts -o -name __pycache__ \
    -o -name '.*_cache' -o -path ./.hypothesis \) -prune -o -newer "$module_stamp" -print -quit
}
if [ ! -e "$module_stamp" ] || [ "$(cat "$module_stamp")" != "$*" ] || [ -n "$(changed_source)" ]; then
  "${pip[@]}" install --no-deps --force-reinstall "$@" .
  echo "$*" >"$module_stamp"
fi
