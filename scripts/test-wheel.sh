#!/usr/bin/env bash
# Tests the self-contained wheel as a user gets it: builds it (scripts/wheel.sh), checks with
# `auditwheel show` that it needs no library outside its manylinux policy, installs it into a fresh
# virtual environment, checks that the module loads GMP and simdjson from inside the wheel, and runs
# the Python suite against the installed module from a copy of tests/ (and docs/) outside the
# source tree.
set -euo pipefail
cd "$(dirname "$0")/.."
wheel=$(bash scripts/wheel.sh build/wheel/dist | tail -n 1)
echo "wheel: $wheel"

# The platform tag is the last field of the name. auditwheel show names the tag that the libraries
# the wheel still needs from the system allow: a wheel that needs any other library is only
# consistent with plain linux_x86_64.
tag=$(basename "$wheel" .whl)
tag=${tag##*-}
show=$(.venv/bin/auditwheel show "$wheel" | tr -s '[:space:]' ' ')
if [[ $tag != manylinux_* ]] || ! grep -q "consistent with the following platform tag: \"$tag\"" <<<"$show" ||
  grep -q "external shared libraries are required" <<<"$show"; then
  echo "$show"
  echo "auditwheel show: the wheel needs more than its tag $tag allows" >&2
  exit 1
fi
echo "auditwheel show: consistent with $tag, nothing required outside the policy"

venv=build/wheel/venv
rm -rf "$venv"
"$(.venv/bin/python -c 'import sys; print(sys._base_executable)')" -m venv "$venv"
"$venv/bin/python" -m pip install --disable-pip-version-check --quiet -r scripts/requirements-test.txt "$wheel"

# The suite keeps its place beside docs/, whose worked examples of the stored forms it checks.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r tests docs "$copy"
venv_python=$PWD/$venv/bin/python
cd "$copy/tests"
"$venv_python" - <<'PYTHON'
import sys

import razozar

assert razozar.__file__.startswith(sys.prefix), razozar.__file__
with open("/proc/self/maps") as maps:
    loaded = {line.split()[-1] for line in maps if "/lib" in line}
for library in ("libgmp", "libsimdjson"):
    paths = {path for path in loaded if library in path.rsplit("/", 1)[-1]}
    assert paths and all("/razozar.libs/" in path for path in paths), (library, paths)
print("installed:", razozar.__file__, "with", ", ".join(sorted(p.rsplit("/", 1)[-1] for p in loaded if "razozar.libs" in p)))
PYTHON
"$venv_python" -m pytest -q -p no:cacheprovider .
