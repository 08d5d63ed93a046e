# Shared by the scripts: installs what is missing, configures and builds, and
# runs CTest suites inside a virtual X server. Safe to run again: installed
# packages and an up-to-date build are left alone.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"

PACKAGES=(g++ cmake make libglew-dev freeglut3-dev libgl1-mesa-dri mesa-vulkan-drivers xvfb
          xauth x11-utils libx11-dev libpng-dev libgtest-dev libglm-dev libbenchmark-dev valgrind)
PACKAGES+=(libegl-dev libegl-mesa0) # tessview renders offscreen through EGL
PACKAGES+=(clang-14) # the package tests also build consumers with clang++; the strict build
PACKAGES+=(libassimp-dev) # tessview reads mesh files through assimp
PACKAGES+=(nlohmann-json3-dev) # tessview --check --report writes JSON
PACKAGES+=(glslang-dev) # the capture stages find main in the preprocessed stage text
PACKAGES+=(glslang-tools) # glslangValidator compiles every stage tessview makes in a test
PACKAGES+=(libosd-dev) # the subdivision scene's patches (OpenSubdiv, CPU)
PACKAGES+=(libimgui-dev pkg-config) # tessview's text (Dear ImGui), found through pkg-config
PACKAGES+=(chromium libxml2-utils) # the report pages' browser tests, xmllint for JUnit XML
PACKAGES+=(libvulkan-dev vulkan-validationlayers libspirv-cross-c-shared-dev glslc) # the Vulkan back end (vk/): loader, validation in tests, SPIR-V layouts, .spv test stages

# Builds use this many jobs (default: one a core); CI gives the builds it
# runs side by side a share each.
BUILD_JOBS="${BUILD_JOBS:-$(nproc)}"

# with_install_lock COMMAND...: runs it while no other script on this machine
# installs anything, so scripts started side by side never run apt-get or
# npm at the same time.
with_install_lock() {
  (
    flock 9
    "$@"
  ) 9>"${TMPDIR:-/tmp}/tesskit-install.lock"
}

install_missing() {
  with_install_lock install_missing_now "$@"
}

install_missing_now() {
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

# The browser tests' npm packages (playwright-core, which drives Debian's
# chromium and never downloads a browser), as the lock file pins them.
install_browser_packages() {
  with_install_lock install_browser_packages_now
}

install_browser_packages_now() {
  [ -d "$ROOT/tests/browser/node_modules/playwright-core" ] && return 0
  # Node.js and npm from Debian only where the machine has none (a Node.js
  # of its own brings npm, and Debian's npm package would conflict with it).
  command -v npm >/dev/null 2>&1 || install_missing_now nodejs npm
  (cd "$ROOT/tests/browser" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
}

# configure DIR [cmake options]: DIR configured with exactly these options.
# The options of the last configuration are kept in DIR/.configure-options;
# a folder configured with other ones (or by hand) starts again from an
# empty cache, so no option of before lingers.
configure() {
  local dir="$1"
  shift
  local stamp="$dir/.configure-options"
  local wanted
  wanted="$(printf '%s\n' "$@")"
  if [ -f "$dir/CMakeCache.txt" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
    return 0
  fi
  if [ -f "$dir/CMakeCache.txt" ]; then
    echo "Configuring $dir again: its options differ from: $*"
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  rm -f "$stamp"
  cmake -S "$ROOT" -B "$dir" "$@"
  printf '%s\n' "$wanted" > "$stamp"
}

# build [targets]: the normal Release build in build/.
build() {
  configure "$BUILD" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$BUILD" -j "$BUILD_JOBS" ${1:+--target "$@"}
}

# Runs a command inside a virtual X server with a 24-bit screen, one of its
# own (tests/own_xvfb.sh): the server picks a free display itself, so suites
# started side by side never race for one as xvfb-run -a's do, and -noreset
# keeps it up between the command's connections.
in_xvfb() {
  "$ROOT/tests/own_xvfb.sh" "$@"
}

have_display() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

# run_suite NAME DIR [VAR=value...] [-- ctest arguments]: CTest in DIR inside
# a virtual X server, with the variables set for the tests alone (the X
# server does not get them). The output also goes to DIR/NAME.log. Prints
# "NAME: N passed, N failed, N skipped" and returns non-zero when a test
# failed or none ran.
run_suite() {
  local name="$1" dir="$2"
  shift 2
  local vars=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    vars+=("$1")
    shift
  done
  [ "${1:-}" = "--" ] && shift
  local log="$dir/$name.log"
  local status=0
  (cd "$dir" && in_xvfb env "${vars[@]}" ctest --output-on-failure -j "$(nproc)" "$@") 2>&1 |
    tee "$log" || status=$?
  local summary total failed skipped
  summary="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1 || true)"
  total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")"
  failed="$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")"
  skipped="$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" || true)"
  if [ -z "$summary" ]; then
    echo "$name: no test ran (log: $log)"
    echo "$name: 0 passed, 1 failed, 0 skipped"
    return 1
  fi
  echo "$name: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
  [ "$status" -eq 0 ] && [ "$failed" -eq 0 ]
}

# zink_vars DIR: the variables that select Mesa's zink (OpenGL on the
# lavapipe Vulkan device) for a test run, with the private runtime folder
# (mode 700, in DIR) that it wants.
zink_vars() {
  local runtime="$1/zink-runtime"
  mkdir -p "$runtime"
  chmod 700 "$runtime"
  echo "GALLIUM_DRIVER=zink LIBGL_ALWAYS_SOFTWARE=1 XDG_RUNTIME_DIR=$runtime"
}
