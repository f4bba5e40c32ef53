#!/usr/bin/env bash
# The texts for players that a package carries, for one platform: README.txt
# from packaging/README.txt (its @WINDOWS@ or @LINUX@ parts, this version, and
# packaging/news.txt as what is new), and CHANGELOG.txt from CHANGELOG.md in
# plain words: no maintainers' notes (<!-- -->), no links, no Markdown marks.
# usage: players-texts.sh windows|linux VERSION OUT_DIR
set -euo pipefail
platform="$1"
version="$2"
out="$3"
root="$(cd "$(dirname "$0")/.." && pwd)"

awk -v want="$platform" -v news="$root/packaging/news.txt" '
  BEGIN { keep = 1 }
  /^@WINDOWS@$/ { keep = want == "windows"; next }
  /^@LINUX@$/   { keep = want == "linux"; next }
  /^@END@$/     { keep = 1; next }
  /^@NEWS@$/    { if (keep) while ((getline line < news) > 0) print line; next }
  keep          { print }
' "$root/packaging/README.txt" | sed "s/@VERSION@/$version/g" > "$out/README.txt"

awk '
  # From the first release on: the title and the notes on the format are the maintainers.
  /^## \[/ { started = 1 }
  !started { next }
  /^<!--.*-->$/ { next }
  /^\[[^]]*\]: / { next }
  /^## \[Unreleased\]/ { skipping = 1; next }
  /^## \[/ {
    skipping = 0
    heading = $0
    sub(/^## \[/, "", heading); sub(/\] - /, ", ", heading)
    if (printed) print ""
    print heading; gsub(/./, "=", heading); print heading
    printed = 1
    next
  }
  skipping { next }
  /^### / { sub(/^### /, ""); print $0 ":"; next }
  { gsub(/`/, ""); gsub(/\*\*/, ""); print }
' "$root/CHANGELOG.md" | cat -s | sed '1{/^$/d}' > "$out/CHANGELOG.txt"
