#!/usr/bin/env bash
# Sets razozar up on a Debian machine: installs the system packages it builds with (when missing),
# then makes the virtual environment .venv at the repository root with the given interpreter
# (default python3), holding the development tools of scripts/requirements-dev.txt and the module
# built from this tree. The interpreter's own site-packages is left alone, so Debian's python3
# (marked externally managed) works too. A second run only redoes what changed.
# Usage: bash scripts/setup.sh [PYTHON]
set -euo pipefail
cd "$(dirname "$0")/.."
python=${1:-python3}

# clang-19 and its runtime (libFuzzer) build the fuzz targets of scripts/fuzz.sh.
debian_packages=(g++ cmake ninja-build pkg-config ccache libgmp-dev libsimdjson-dev libgtest-dev clang-19 libclang-rt-19-dev)
# Debian splits venv and the headers out of its own interpreters.
if ! "$python" -c 'import ensurepip, venv' 2>/dev/null ||
  ! "$python" -c 'import os, sys, sysconfig; sys.exit(not os.path.exists(sysconfig.get_paths()["include"] + "/Python.h"))'; then
  debian_packages+=(python3-venv python3-dev)
  version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
  [ "$(python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])' 2>/dev/null)" = "$version" ] ||
    debian_packages+=("python$version-venv" "python$version-dev")
fi
missing=()
for package in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi

bash scripts/python-venv.sh "$python" .venv scripts/requirements-dev.txt --no-build-isolation
.venv/bin/python -m pip install --quiet --disable-pip-version-check ./razozar-stats  # the statistics tool, on the module just built
