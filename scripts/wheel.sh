#!/usr/bin/env bash
# Makes the sdist and, from it, a self-contained wheel for every supported CPython present (3.10 to
# 3.13), in dist/: the nox sessions sdist and wheel-3.X (noxfile.py). Each wheel is built as
# `python -m build` does and repaired by auditwheel, which copies GMP and simdjson into it and gives
# it the widest manylinux tag its symbols allow. Sets the machine up first (scripts/setup.sh,
# which keeps .venv's interpreter). Prints the sdist and the wheels last.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >&2
.venv/bin/nox -s sdist wheel >&2
ls dist/razozar-*
