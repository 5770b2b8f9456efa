# Sourced by the scripts: how every compilation is run. Two jobs at most, and ccache when present.
# CCACHE_BASEDIR makes the compiler commands relative to the repository, so the same core source
# compiled for another interpreter, or from the unpacked sdist under build/, is found in the cache.

export CMAKE_BUILD_PARALLEL_LEVEL=2
# One compiler for every build: left alone, CMake picks c++ while the module's build takes the
# interpreter's recorded compiler name, and ccache keeps the two apart.
export CXX=${CXX:-g++}
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
  CCACHE_BASEDIR=$(pwd -P)
  export CCACHE_BASEDIR
fi
