#!/usr/bin/env bash
# Sets razozar up on a Debian machine: installs the system packages it builds with (when missing),
# then the virtual environment .venv at the repository root, holding the development tools of
# scripts/requirements-dev.txt (nox among them) and the module built from this tree. The interpreter
# is the one given; without one, .venv keeps the interpreter it has (python3 for a new .venv). The
# interpreter's own site-packages is left alone, so Debian's python3 (marked externally managed) works too.
# Usage: bash scripts/setup.sh [PYTHON]
set -euo pipefail
cd "$(dirname "$0")/.."
venv=.venv
python=${1:-}
if [ -z "$python" ]; then
  if [ -x "$venv/bin/python" ]; then python=$venv/bin/python; else python=python3; fi
fi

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

# A virtual environment's python is a link to its interpreter.
interpreter=$("$python" -c 'import os, sys; print(os.path.realpath(sys.executable))')
if [ "$(realpath "$venv/bin/python" 2>/dev/null)" != "$interpreter" ]; then
  rm -rf "$venv"
  "$interpreter" -m venv "$venv"
fi
pip=("$venv/bin/python" -m pip --disable-pip-version-check --quiet)
"${pip[@]}" install -r scripts/requirements-dev.txt
# Built with .venv's own scikit-build-core into build/<wheel tag>; an unchanged tree rebuilds nothing.
source scripts/build-env.sh
"${pip[@]}" install --no-build-isolation --no-deps --force-reinstall .
# The statistics tool, on the module just built.
"${pip[@]}" install --no-deps --force-reinstall ./razozar-stats
