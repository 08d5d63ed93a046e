#!/usr/bin/env bash
# Runs a test program inside an X server of its own, so window tests that
# find their windows by title can run side by side. Xvfb picks a free display
# itself (-displayfd writes its number once the server accepts clients), and
# -noreset keeps it up between the test's connections. The server gets none of
# the test's driver or sanitizer variables. Listing the tests needs no server.
#   own_xvfb.sh PROGRAM [ARGUMENTS...]
set -uo pipefail
for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done
log="$(mktemp)"
coproc XVFB {
  exec env -u LD_PRELOAD -u ASAN_OPTIONS -u LSAN_OPTIONS -u UBSAN_OPTIONS -u GALLIUM_DRIVER \
    -u LIBGL_ALWAYS_SOFTWARE Xvfb -displayfd 1 -screen 0 1024x768x24 -noreset -nolisten tcp \
    2>"$log"
}
server=$XVFB_PID
if ! read -r display <&"${XVFB[0]}"; then
  echo "own_xvfb.sh: Xvfb did not start:" >&2
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
DISPLAY=":$display" "$@"
status=$?
kill "$server"
wait "$server" 2>/dev/null
exit $status
