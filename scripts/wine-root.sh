#!/usr/bin/env bash
# Wines other than the machine's, each in a private root under the project's
# cache, made from Debian's packages with mmdebstrap: nothing goes onto the
# machine but mmdebstrap itself, and its apt sources and packages stay as they
# are. A command runs inside a root in a mount namespace of its own, with the
# machine's /proc, /sys, /dev, /tmp and the project's folder at their own
# paths, so that the tests' files and the prefix are where they are outside.
#
#   wine-root.sh make NAME       make the root if it is not made yet
#   wine-root.sh path NAME       its folder, on stdout
#   wine-root.sh wine NAME       its Wine's version, on stdout
#   wine-root.sh run NAME CMD... CMD inside it (as root, or in a user namespace)
#
# NAME: debian13        Debian 13's Wine 10, its 32-bit side and its 64-bit one
#       debian13-wow64  the same with its 32-bit Linux side taken away (the
#                       32-bit loader, wineserver32, i386-unix) and the 32-bit
#                       Windows DLLs where wine64 looks for them: Wine in
#                       WoW64 mode alone, as distributions move to
#       machine         the machine's own Wine: a root of nothing but binds of
#                       the machine's /usr and /etc (read-only), made in a moment
#                       and fetching nothing, so that every machine that runs
#                       Wine runs a game in a root of its own
# MENUPATCH_CACHE: the cache folder (default .cache/ of the project).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${MENUPATCH_CACHE:-$root/.cache}/wine-roots"
source "$root/scripts/debian-mirror.sh"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

folder() { echo "$cache/$1"; }

known() {
  case "$1" in
    debian13|debian13-wow64|machine) return 0 ;;
    *) echo "wine-root.sh: no root named '$1' (debian13, debian13-wow64, machine)" >&2; return 2 ;;
  esac
}

# The folders the machine's root binds in, and its old top folders: links into
# a merged /usr as links, folders of their own as binds.
machine_tops() { local top; for top in /bin /sbin /lib /lib32 /lib64 /libx32; do [ -e "$top" ] && echo "$top"; done; }

# A Debian 13 root is made once its Wine, bubblewrap and mount (for the tests' worlds
# inside it) are there; the machine's once its folders are.
made_already() {
  local made
  made="$(folder "$1")"
  if [ "$1" = machine ]; then [ -d "$made/usr" ]; else [ -e "$made/usr/bin/wine" ] && [ -e "$made/usr/bin/bwrap" ] && [ -e "$made/usr/bin/mount" ]; fi
}

make_root() {
  local name="$1" made
  made="$(folder "$name")"
  made_already "$name" && return 0
  mkdir -p "$cache"
  if [ "$name" = machine ]; then
    rm -rf "$made.new"
    mkdir -p "$made.new"/{usr,etc,proc,sys,dev,tmp} || return 1
    local top
    for top in $(machine_tops); do
      if [ -L "$top" ]; then ln -s "$(readlink "$top")" "$made.new$top"; else mkdir "$made.new$top"; fi
    done
    mv "$made.new" "$made"
    return 0
  fi
  if [ "$name" = debian13-wow64 ]; then
    make_root debian13 || return 1
    # Hard links: the same files, none of them changed, the 32-bit side left out.
    rm -rf "$made.new"
    cp -al "$(folder debian13)" "$made.new" || return 1
    rm -rf "$made.new/usr/lib/i386-linux-gnu/wine/i386-unix" "$made.new/usr/lib/wine/wine" \
           "$made.new/usr/lib/wine/wineserver32" "$made.new/usr/lib/x86_64-linux-gnu/wine/i386-windows"
    cp -al "$made.new/usr/lib/i386-linux-gnu/wine/i386-windows" "$made.new/usr/lib/x86_64-linux-gnu/wine/i386-windows"
    rm -rf "$made"
    mv "$made.new" "$made"
    return 0
  fi
  if ! command -v mmdebstrap >/dev/null 2>&1; then
    echo "mmdebstrap makes the root of Debian 13's Wine: scripts/install-deps.sh installs it" >&2
    return 1
  fi
  local mirror
  mirror=$(debian_mirror) || return 1
  echo "making a root of Debian 13 with its Wine in $made (about 430 MB to fetch, 2 GB on disk)"
  rm -rf "$made.new"
  # As root it mounts what it needs; as another user, in a user namespace of its own.
  local mode=root
  [ "$(id -u)" -eq 0 ] || mode=unshare
  mmdebstrap --quiet --mode="$mode" --variant=apt --architectures=amd64,i386 \
    --include=wine,wine32:i386,wine64,bubblewrap,mount --aptopt='APT::Install-Recommends "false"' \
    trixie "$made.new" "deb [signed-by=$keyring] $mirror trixie main" >"$cache/$name.log" 2>&1 ||
    { echo "mmdebstrap could not make the root:" >&2; tail -n 5 "$cache/$name.log" >&2; rm -rf "$made.new"; return 1; }
  rm -rf "$made"
  mv "$made.new" "$made"
}

# Inside the new mount namespace: the machine's folders mounted into the root,
# then the root made the command's.
inside() {
  local made="$1"
  shift
  local place
  # The root a mount of its own, as a container's is: a sandbox made inside it
  # (bubblewrap) moves its root, which Linux allows only from a mount.
  mount --bind "$made" "$made" || exit 125
  if [ "$made" = "$(folder machine)" ]; then
    for place in /usr /etc $(machine_tops); do
      [ -L "$place" ] && continue
      mount --rbind "$place" "$made$place" && mount -o remount,bind,ro "$made$place" || exit 125
    done
  fi
  for place in /proc /sys /dev; do mount --rbind "$place" "$made$place" || exit 125; done
  for place in /tmp "$root"; do
    mkdir -p "$made$place" && mount --bind "$place" "$made$place" || exit 125
  done
  exec chroot "$made" /usr/bin/env --chdir="$PWD" "$@"
}

# The version of the root's Wine package.
wine_version() {
  local status=/var/lib/dpkg/status
  [ "$1" = machine ] || status="$(folder "$1")$status"
  sed -n 's/^Version: //p' <(grep -A8 '^Package: wine$' "$status") | head -n 1
}

run() {
  local name="$1" made
  shift
  made="$(folder "$name")"
  # The machine's root fetches nothing: made where it is first wanted.
  [ "$name" != machine ] || make_root machine || exit 125
  made_already "$name" || { echo "the root $name is not made: wine-root.sh make $name" >&2; exit 125; }
  local as=()
  [ "$(id -u)" -eq 0 ] || as=(--map-root-user)
  exec unshare "${as[@]}" --mount --propagation private -- "$BASH" "$0" inside "$made" "$@"
}

case "${1:-}" in
  make) known "${2:-}" && make_root "$2" ;;
  path) known "${2:-}" && folder "$2" ;;
  wine) known "${2:-}" && wine_version "$2" ;;
  run) known "${2:-}" && { name="$2"; shift 2; run "$name" "$@"; } ;;
  inside) shift; inside "$@" ;;
  *) echo "usage: wine-root.sh make|path|wine|run NAME [COMMAND...]" >&2; exit 2 ;;
esac
