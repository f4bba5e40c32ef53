#!/usr/bin/env bash
# A command in a container of its own, as Steam's runtime runs a Proton game:
# bubblewrap makes a new root that holds the machine's /usr and /etc,
# read-only, and nothing else of its own, with the machine's /proc, /dev, the
# temporary folder (where the tests' game libraries are) and the project's
# folder (its prefix) bound in at their own paths, and each folder that
# --bind names at the path it gives, as a runtime binds a game library in.
#   wine-container.sh [--bind FOLDER PATH]... CMD...
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tmp="${TMPDIR:-/tmp}"
bwrap=(/usr/bin/bwrap --ro-bind /usr /usr --ro-bind /etc /etc)
# A merged /usr has its old folders as links into it; elsewhere they are folders of their own.
for old in /bin /sbin /lib /lib32 /lib64 /libx32; do
  if [ -L "$old" ]; then
    bwrap+=(--symlink "$(readlink "$old")" "$old")
  elif [ -d "$old" ]; then
    bwrap+=(--ro-bind "$old" "$old")
  fi
done
bwrap+=(--proc /proc --dev-bind /dev /dev --bind /tmp /tmp)
[ "$tmp" = /tmp ] || bwrap+=(--bind "$tmp" "$tmp")
bwrap+=(--bind "$root" "$root")
while [ "${1:-}" = --bind ] && [ $# -ge 3 ]; do
  bwrap+=(--bind "$2" "$3")
  shift 3
done
# The command starts where it was asked from, where the container has that folder.
case "$PWD/" in
  /tmp/*|"$tmp"/*|"$root"/*) bwrap+=(--chdir "$PWD") ;;
  *) bwrap+=(--chdir /) ;;
esac
exec "${bwrap[@]}" -- "$@"
