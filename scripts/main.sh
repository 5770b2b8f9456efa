#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh), then runs the main example in .venv: a computation delegated
# to a second process.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
.venv/bin/python examples/delegated_statistics.py
