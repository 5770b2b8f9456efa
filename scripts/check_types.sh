#!/usr/bin/env bash
# Checks the type stubs: stubtest compares them with the built module, and the examples and razozar-stats must pass
# mypy --strict against them.
# Usage: scripts/check_types.sh PYTHON, the interpreter of an environment where razozar and mypy
# are installed (python3 -m pip install "mypy>=2.4,<3").
set -euo pipefail
python="${1:?usage: scripts/check_types.sh PYTHON}"
# A path made absolute (not resolved: a virtual environment's python is a link), for running elsewhere.
[[ "$python" == */* ]] && python="$(cd "$(dirname "$python")" && pwd)/$(basename "$python")"
cd "$(dirname "$0")/.."

# As a user runs it: from outside the source tree (an empty directory, which also takes mypy's
# cache), against the installed module and stubs.
outside=$(mktemp -d)
trap 'rm -rf "$outside"' EXIT
(cd "$outside" && "$python" -m mypy.stubtest razozar)

"$python" -m mypy --strict examples razozar-stats/src razozar-stats/tests
