#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh), then runs the main job in .venv: a table of 100,000 rows
# encrypted by its owner, its column statistics computed on a local Dask cluster that never sees the
# secret context, then decrypted and checked against the clear computation.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
.venv/bin/python examples/encrypted_statistics.py demo
