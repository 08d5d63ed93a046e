#!/bin/sh
# Builds and runs a project outside the tree against this one:
#   run.sh [--gl-only] BUILD SOURCE CXX PROGRAM [ARGUMENTS...]
# installs the built tree BUILD into a temporary prefix, configures SOURCE
# with the compiler CXX (no language standard set) and CMAKE_PREFIX_PATH at
# that prefix (TESSKIT_SOURCE_DIR names this source tree, for projects that
# add it with add_subdirectory), builds it and runs its PROGRAM. --gl-only
# also checks that PROGRAM links no window-system library (GLX, EGL, libGL).
set -eu
gl_only=
if [ "$1" = --gl-only ]; then
  gl_only=1
  shift
fi
build="$1" source="$2" cxx="$3" program="$4"
shift 4
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > /dev/null
if ! cmake -S "$source" -B "$work/build" -DCMAKE_CXX_COMPILER="$cxx" \
     -DCMAKE_PREFIX_PATH="$work/prefix" -DTESSKIT_SOURCE_DIR="$root" > "$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  exit 1
fi
cmake --build "$work/build" -j 4 > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
if [ -n "$gl_only" ]; then
  needed="$(readelf -d "$work/build/$program" | grep NEEDED)"
  if echo "$needed" | grep -E 'libGLX|libEGL|libGL\.so'; then
    echo "$program links a window-system library:"
    echo "$needed"
    exit 1
  fi
fi
"$work/build/$program" "$@"
