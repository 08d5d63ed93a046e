#!/bin/sh
# Every fenced block that follows a line "<!-- file: PATH -->" in README.md
# must be the file PATH of the tree, byte for byte.
#   readme_files.sh ROOT
set -eu
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
paths="$(sed -n 's/^<!-- file: \(.*\) -->$/\1/p' "$root/README.md")"
if [ -z "$paths" ]; then
  echo "README.md quotes no file"
  exit 1
fi
status=0
for path in $paths; do
  awk -v want="$path" '
    $0 == "<!-- file: " want " -->" { state = 1; next }
    state == 1 && /^```/ { state = 2; next }
    state == 2 && /^```$/ { exit }
    state == 2 { print }
  ' "$root/README.md" > "$work/block"
  if ! cmp -s "$work/block" "$root/$path"; then
    echo "README.md's copy of $path is not the file:"
    diff "$work/block" "$root/$path" || true
    status=1
  fi
done
exit $status
