# Which Wine the Wine scripts use, for scripts that source this (wine-probe.sh,
# wine-run.sh), from MENUPATCH_WINE_FROM:
#   machine         (the default) the machine's own: its 32-bit loader, or, where
#                   it has none and a 64-bit one, Wine in WoW64 mode alone
#   machine-chroot  the machine's own in a root of its own, of binds of the
#                   machine's /usr and /etc, the game's library bound in
#                   (scripts/wine-root.sh): Linux then names the game's files
#                   from that root, as for any runtime's; on every machine
#   debian13        Debian 13's Wine 10, in a private root under .cache/ (scripts/wine-root.sh)
#   debian13-wow64  the same in WoW64 mode alone, its 32-bit Linux side taken away
#   all             each of them in turn (scripts/run-tests.sh); one command takes the machine's
# Sets: from; inroot, the words that run a command in that Wine's world (none
# for the machine's); rooted, true for a Wine of a root of scripts/wine-root.sh; wow64, true where one 64-bit Wine runs the 32-bit programs
# itself; loader, the loader that starts first; prefix_name, its prefix's folder
# under build/. Exits 2 for a name it does not know.
from="${MENUPATCH_WINE_FROM:-machine}"
[ "$from" = all ] && from=machine
inroot=()
rooted=false
case "$from" in
  machine) ;;
  machine-chroot) inroot=(bash "$root/scripts/wine-root.sh" run machine) ;;
  debian13|debian13-wow64) inroot=(bash "$root/scripts/wine-root.sh" run "$from"); rooted=true ;;
  *) echo "MENUPATCH_WINE_FROM=${from}: choose machine (the default), machine-chroot, debian13, debian13-wow64 or all" >&2; exit 2 ;;
esac
wow64=false
[ "$from" = debian13-wow64 ] && wow64=true
if ! $rooted && [ ! -e /usr/lib/wine/wine ] && [ -e /usr/lib/wine/wine64 ] && [ -z "${MENUPATCH_WINE_LOADER:-}" ]; then
  wow64=true
fi
if $wow64; then
  loader="${MENUPATCH_WINE_LOADER:-/usr/lib/wine/wine64}"
else
  loader="${MENUPATCH_WINE_LOADER:-/usr/lib/wine/wine}"
fi
prefix_name=wineprefix
[ "$from" = machine ] || prefix_name="wineprefix-$from"
