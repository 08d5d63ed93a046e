#!/bin/sh
# Configures and builds this project with every option that needs more than
# GL and GLEW off, and with freeglut, X11, libpng, GoogleTest, GLM and
# Google Benchmark hidden from find_package; then builds and runs the plain
# consumer against that build's install.
#   library_only.sh CXX
set -eu
cxx="$1"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
hidden=""
for package in GLUT X11 PNG GTest glm benchmark; do
  hidden="$hidden -DCMAKE_DISABLE_FIND_PACKAGE_$package=ON"
done
# shellcheck disable=SC2086
if ! cmake -S "$root" -B "$work/build" -DCMAKE_CXX_COMPILER="$cxx" -DTESSKIT_DEMO=OFF \
     -DTESSKIT_TOOLS=OFF -DTESSKIT_TESSVIEW=OFF -DTESSKIT_TESTS=OFF -DTESSKIT_BENCH=OFF \
     $hidden > "$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  exit 1
fi
cmake --build "$work/build" -j 4 > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
"$here/run.sh" --gl-only "$work/build" "$here/plain" "$cxx" consumer
