#!/usr/bin/env bash
# Installs everything razozar needs on a fresh Debian machine with Python 3.11, then builds and
# installs the Python module. Safe to run again: it skips what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(g++ cmake ninja-build pkg-config libgmp-dev libsimdjson-dev libgtest-dev)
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

python3 -m pip install -q --disable-pip-version-check "scikit-build-core>=0.10,<2" "pytest>=8,<10" "hypothesis>=6,<7"
python3 -m pip install -q --disable-pip-version-check --no-build-isolation .
