#!/usr/bin/env bash
# Installs everything, then runs the main example: a computation delegated to a second process.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
python3 examples/delegated_statistics.py
