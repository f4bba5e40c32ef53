#!/usr/bin/env bash
# utf8proc, by which menupatch-check counts the columns a terminal gives a text
# (East Asian wide letters two, combining marks none), built into both checkers
# from Debian 12's source package, as Zydis is: one library, one version, in
# the Windows checker and the Linux one alike. Taken into the project's cache
# with a private apt configuration, never through the machine's sources.
#
#   utf8proc.sh fetch   unless the cache holds it: .cache/utf8proc/src
#   utf8proc.sh path    the folder that holds it, on stdout; exit 1 if not there
#
# MENUPATCH_CACHE names the cache folder (default .cache/ of the project).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${MENUPATCH_CACHE:-$root/.cache}"
folder="$cache/utf8proc"
source "$root/scripts/backports.sh"

there() { [ -f "$folder/src/utf8proc.h" ] && [ -f "$folder/src/utf8proc.c" ] && [ -f "$folder/src/utf8proc_data.c" ]; }

fetch() {
  there && return 0
  local work="$folder/apt" apt
  echo "fetching utf8proc's source from Debian's bookworm into $folder"
  private_apt "$work" "deb-src bookworm" || return 1
  unpack_source "$work" utf8proc "$folder/src" && rm -rf "$work" || return 1
  there && echo "utf8proc: $(sed -n 's/^#define UTF8PROC_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\).*/\2/p' "$folder/src/utf8proc.h" | paste -sd.)"
}

case "${1:-}" in
  fetch) fetch ;;
  path) there && echo "$folder" ;;
  *) echo "usage: utf8proc.sh fetch | path" >&2; exit 2 ;;
esac
