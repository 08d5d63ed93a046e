#!/bin/sh
# Every fenced block that follows a line "<!-- file: PATH -->" in one of the
# documents (README.md, CONTRIBUTING.md, docs/*.md) must be the file PATH of
# the tree, byte for byte; at least one document quotes a file.
#   doc_quotes.sh ROOT
set -eu
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$root"
status=0
quoted=0
for doc in README.md CONTRIBUTING.md docs/*.md; do
  for path in $(sed -n 's/^<!-- file: \(.*\) -->$/\1/p' "$doc"); do
    quoted=1
    awk -v want="$path" '
      $0 == "<!-- file: " want " -->" { state = 1; next }
      state == 1 && /^```/ { state = 2; next }
      state == 2 && /^```$/ { exit }
      state == 2 { print }
    ' "$doc" > "$work/block"
    if ! cmp -s "$work/block" "$path"; then
      echo "$doc's copy of $path is not the file:"
      diff "$work/block" "$path" || true
      status=1
    fi
  done
done
if [ "$quoted" -eq 0 ]; then
  echo "no document quotes a file"
  exit 1
fi
exit $status
