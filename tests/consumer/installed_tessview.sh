#!/bin/sh
# Installs the built tree BUILD into a temporary prefix and runs the
# installed explorer from its bin/ folder: --help answers with its usage,
# and the mesh scene finds its reader, a module installed apart, with the
# example mesh of EXAMPLES.
set -eu
build="$1"
examples="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > /dev/null
if [ ! -x "$work/prefix/bin/tessview" ]; then
  echo "the install has no bin/tessview:"
  find "$work/prefix" -type f
  exit 1
fi
"$work/prefix/bin/tessview" --help > "$work/help.txt"
grep -q '^Usage:' "$work/help.txt" || { cat "$work/help.txt"; exit 1; }
"$work/prefix/bin/tessview" --render "$work/mesh.png" --scene mesh \
  --mesh "$examples/icosahedron.obj" > "$work/mesh.txt"
grep -q '^primitives: ' "$work/mesh.txt" || { cat "$work/mesh.txt"; exit 1; }
test -s "$work/mesh.png"
# The program without its module: the mesh scene says so, with status 1 (a
# broken installation, not bad usage); other scenes still draw.
mkdir "$work/alone"
cp "$work/prefix/bin/tessview" "$work/alone/tessview"
status=0
"$work/alone/tessview" --render "$work/alone.png" --scene mesh \
  --mesh "$examples/icosahedron.obj" > /dev/null 2> "$work/alone.err" || status=$?
if [ "$status" -ne 1 ] || ! grep -q '^tessview: cannot load the mesh reader: ' "$work/alone.err"; then
  echo "without its module: status $status"; cat "$work/alone.err"; exit 1
fi
"$work/alone/tessview" --render "$work/alone.png" > /dev/null
# The window's module, installed beside the mesh reader, also serves a batch
# run that finds no EGL (its way through GLX); without it that run says so.
if [ -n "${DISPLAY:-}" ]; then
  __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl-vendor.json \
    "$work/prefix/bin/tessview" --render "$work/glx.png" --plain > "$work/glx.txt"
  grep -q '^primitives: ' "$work/glx.txt" || { cat "$work/glx.txt"; exit 1; }
  status=0
  __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl-vendor.json \
    "$work/alone/tessview" --render "$work/alone.png" > /dev/null 2> "$work/alone.err" || status=$?
  if [ "$status" -ne 1 ] || ! grep -q 'cannot load the window: ' "$work/alone.err"; then
    echo "without the window's module: status $status"; cat "$work/alone.err"; exit 1
  fi
fi
