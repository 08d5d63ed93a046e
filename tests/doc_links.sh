#!/bin/sh
# Every link and picture of the documents (README.md, CONTRIBUTING.md,
# docs/*.md) outside code blocks names a file of the tree, relative to the
# document, and every #anchor a heading of its document (as GitHub makes
# anchors: lower case, punctuation but - and _ dropped, spaces as -).
#   doc_links.sh ROOT
set -eu
cd "$1"
awk '
  function slug(text) {
    text = tolower(text)
    gsub(/[!-,.\/:-@[-^`{-~]/, "", text)
    gsub(/ /, "-", text)
    return text
  }
  function folder(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "." }
  # a/b/../c as a/c, ./a as a.
  function tidy(path,   parts, n, i, out, kept, k) {
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "." || parts[i] == "") continue
      if (parts[i] == ".." && k > 0 && kept[k] != "..") { k--; continue }
      kept[++k] = parts[i]
    }
    out = ""
    for (i = 1; i <= k; i++) out = out (i > 1 ? "/" : "") kept[i]
    return out
  }
  FNR == 1 { fenced = 0 }
  /^```/ { fenced = !fenced; next }
  fenced { next }
  /^#+ / { heading = $0; sub(/^#+ /, "", heading); anchors[FILENAME "#" slug(heading)] = 1 }
  {
    line = $0
    while (match(line, /\]\([^)]+\)/)) {
      target = substr(line, RSTART + 2, RLENGTH - 3)
      line = substr(line, RSTART + RLENGTH)
      if (target ~ /^(https?|mailto):/) continue
      links[++count] = FILENAME ":" FNR ": " target
      file = target; anchor = ""
      if (index(target, "#")) { file = substr(target, 1, index(target, "#") - 1); anchor = substr(target, index(target, "#") + 1) }
      path = file == "" ? FILENAME : tidy(folder(FILENAME) "/" file)
      wantFile[count] = path; wantAnchor[count] = anchor
    }
  }
  END {
    bad = 0
    for (i = 1; i <= count; i++) {
      if (system("test -e \"" wantFile[i] "\"") != 0) { print links[i] ": no such file " wantFile[i]; bad = 1; continue }
      if (wantAnchor[i] != "" && !((wantFile[i] "#" wantAnchor[i]) in anchors)) { print links[i] ": no such heading"; bad = 1 }
    }
    if (count == 0) { print "the documents have no links"; bad = 1 }
    exit bad
  }
' README.md CONTRIBUTING.md docs/*.md
