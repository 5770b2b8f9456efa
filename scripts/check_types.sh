#!/usr/bin/env bash
# Checks the type stubs: stubtest compares them with the built module, and the examples must pass
# mypy --strict against them.
# Usage: scripts/check_types.sh PYTHON, the interpreter of an environment where razozar and mypy
# are installed (python3 -m pip install "mypy>=2.4,<3").
set -euo pipefail
python="${1:?usage: scripts/check_types.sh PYTHON}"
cd "$(dirname "$0")/.."

# stubtest imports every module it has stubs for, and small_glwe_bindings is an attribute of the
# module, never an importable module of its own. It is named under its dotted name in the checking
# process only, so that stubtest compares the classes themselves with their stubs.
"$python" - razozar <<'PYTHON'
import runpy
import sys

import razozar

sys.modules["razozar.small_glwe_bindings"] = razozar.small_glwe_bindings
runpy.run_module("mypy.stubtest", run_name="__main__", alter_sys=True)
PYTHON

"$python" -m mypy --strict examples
