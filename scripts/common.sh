# Shared by scripts/demo and scripts/test: installs what is missing and builds.
# Safe to run again: installed packages and an up-to-date build are left alone.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"

PACKAGES=(g++ cmake make libglew-dev freeglut3-dev libgl1-mesa-dri xvfb xauth x11-utils
          libx11-dev libpng-dev libgtest-dev libglm-dev libbenchmark-dev valgrind)
PACKAGES+=(libegl-dev libegl-mesa0) # tessview renders offscreen through EGL

install_missing() {
  local missing=()
  for pkg in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure DIR [cmake options]: once per build folder.
configure() {
  local dir="$1"
  shift
  [ -f "$dir/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$dir" "$@"
}

# build [targets]: the normal Release build in build/.
build() {
  configure "$BUILD" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$BUILD" -j "$(nproc)" ${1:+--target "$@"}
}

# Runs a command inside a virtual X server with a 24-bit screen.
in_xvfb() {
  xvfb-run -a -s "-screen 0 1024x768x24" "$@"
}

have_display() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}
