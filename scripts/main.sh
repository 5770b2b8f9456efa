#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh), then runs the main job, the demo of the razozar-stats tool
# installed in .venv: a table of 100,000 rows encrypted by its owner, its column statistics computed
# on a local Dask cluster that never sees the key, then decrypted and every statistic checked against
# the clear table, with a table of what each step cost.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
.venv/bin/razozar-stats demo
