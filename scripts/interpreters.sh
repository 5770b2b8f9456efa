# Sourced by the scripts: the supported CPython versions and how to find each on this machine.

# Every version here is built and tested; pyproject.toml's requires-python starts at the first.
supported_python_versions=(3.10 3.11 3.12 3.13)

# Prints the real path of a working CPython of the given minor version ("3.12") that can build
# extensions (its headers are installed), or nothing. It looks on PATH first, then in the usual
# homes of interpreters that are not on PATH: pyenv's versions, uv's, /usr/local and manylinux's /opt/python.
find_python() {
  local version=$1 candidate
  local candidates=("python$version")
  if command -v pyenv >/dev/null 2>&1; then
    candidates+=("$(pyenv prefix "$version" 2>/dev/null)/bin/python$version")
  fi
  candidates+=(
    "${PYENV_ROOT:-$HOME/.pyenv}"/versions/"$version".*/bin/python"$version"
    "$HOME"/.local/share/uv/python/cpython-"$version".*/bin/python"$version"
    /usr/local/bin/python"$version" /usr/bin/python"$version"
    /opt/python/cp"${version/./}"-cp"${version/./}"/bin/python"$version"
  )
  for candidate in "${candidates[@]}"; do
    # pyenv's shims exist for every version but fail unless that version is active: run, don't test -x.
    "$candidate" - "$version" 2>/dev/null <<'EOF' && return 0
import os, platform, sys, sysconfig
wanted = tuple(int(part) for part in sys.argv[1].split("."))
headers = os.path.join(sysconfig.get_paths()["include"], "Python.h")
if platform.python_implementation() != "CPython" or sys.version_info[:2] != wanted or not os.path.exists(headers):
    sys.exit(1)
print(os.path.realpath(sys.executable))
EOF
  done
  return 1
}

# The minor version ("3.11") of an interpreter.
python_version_of() {
  "$1" -c 'import sys; print("%d.%d" % sys.version_info[:2])'
}

# The full version ("3.11.7") of an interpreter.
python_full_version_of() {
  "$1" -c 'import platform; print(platform.python_version())'
}
