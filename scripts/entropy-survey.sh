#!/usr/bin/env bash
# The figures behind the checker's threshold for "encrypted or compressed": the
# byte entropy of windows of each size over the code of every PE file on this
# machine (Wine's, mingw-w64's and any other), over the same files packed by
# UPX, over compressed files, and over the PE files encrypted with a keystream.
# usage: entropy-survey.sh NATIVE_BUILD_DIR
# MENUPATCH_SURVEY_TREE: another folder to survey as if it were the machine's root.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
survey="$(cd "$1" && pwd)/entropy_survey"
tree="${MENUPATCH_SURVEY_TREE:-}"
work="$root/build/entropy-survey"
rm -rf "$work"
mkdir -p "$work/packed"
# The first N lines: read to the end, so that what writes them is never cut off
# (under pipefail, head's early exit would fail the survey when there are more).
first() { awk -v n="$1" 'NR <= n'; }
# Files under folders that may be missing or partly unreadable: what is found is the sample.
found() { find "$@" 2>/dev/null || true; }
# PE files by their first two bytes, under the folders packages install to.
found "$tree/usr" "$tree/opt" -xdev -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.drv' -o -iname '*.sys' \
     -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.acm' -o -iname '*.ax' -o -iname '*.efi' \) |
  while read -r file; do [ "$(head -c 2 "$file" 2>/dev/null)" = MZ ] && echo "$file"; done > "$work/pe.txt"
# Some 32-bit programs packed by UPX, as a packer's compressed code.
upx=$(bash "$root/scripts/upx.sh" find) || upx=""
if [ -n "$upx" ]; then
  { grep -i 'i386-windows/.*\.exe$' "$work/pe.txt" || true; } | first 150 | while read -r file; do
    "$upx" -q -q -o "$work/packed/$(basename "$file")" "$file" >/dev/null 2>&1 || true
  done
fi
{
  sed 's/^/code /' "$work/pe.txt"
  find "$work/packed" -type f | sed 's/^/packed /'
  found "$tree/usr" -xdev -type f \( -name '*.gz' -o -name '*.xz' -o -name '*.bz2' \) -size +8k | first 3000 |
    sed 's/^/compressed /'
  first 400 < "$work/pe.txt" | sed 's/^/encrypted /'
} > "$work/list.txt"
echo "the entropy of file bytes, by window size (bench/entropy_survey.cpp):"
"$survey" < "$work/list.txt"
[ -n "$upx" ] || echo "(no UPX 4 here: nothing packed was measured; scripts/upx.sh fetch takes it)"
rm -rf "$work"
