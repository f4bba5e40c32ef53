#!/usr/bin/env bash
# The one place that decides whether and how this machine runs the Wine side:
# the demo under Wine, the end-to-end tests, the loader comparison, check-demo
# and the benchmark. It starts Wine's 32-bit loader, a 32-bit x86 program:
# natively where the kernel runs such programs, else under QEMU's user-mode
# emulator (scripts/qemu-i386.sh), and says in one line which route it took and why.
#
# MENUPATCH_WINE chooses:
#   auto      (the default) natively where the kernel runs 32-bit programs, else
#             emulated, else go without Wine, with the reason
#   native    natively only
#   emulated  under the emulator, even where the kernel runs 32-bit programs
#   off       go without Wine, as if it could not run (to try that path anywhere)
#   required  natively or emulated; neither is an error (for a release build)
#
#   wine-probe.sh             exit 0: use Wine, the route's line on stdout;
#                             1: go without it, the reason on stdout;
#                             2: the route chosen cannot run (or an unknown setting), on stderr
#   wine-probe.sh --route     as above, but on exit 0 the route first (native or
#                             emulated), on a line of its own before the route's line
#   wine-probe.sh --announce  the route's line, or the reason for going without, exit 0;
#                             exit 2 as above
#   wine-probe.sh --root-needed
#                             for MENUPATCH_WINE_FROM naming a root: exit 0 where that
#                             Wine could run here, so its root is worth making; 1 with
#                             the reason where no route could (nothing is made to find out)
#   wine-probe.sh --need WHAT WHY
#                             for what has nothing to fall back to: exit 0 with Wine;
#                             otherwise the reason and why WHAT cannot go on, on stderr, exit 1
#
# MENUPATCH_WINE_ROUTE, once a run has probed (scripts/run-tests.sh), carries the
# route to the many Wine commands of that run, so that each does not probe again.
# MENUPATCH_WINE_LOADER names another loader to start, for the tests of this script.
#
# MENUPATCH_WINE_FROM chooses which Wine (scripts/wine-from.sh).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mode="${MENUPATCH_WINE:-auto}"
source "$root/scripts/wine-from.sh"

still_works="What still works here: building the DLL and both checkers, the native tests (the
plug-in's logic against a recording fake of the game, menupatch-check on game executables and
on a fake running game, the executable reader's loader rules), the shape, package and
reproducibility checks, the fuzzing corpora, and a dry run of the plug-in's attach sequence
(make demo). What needs Wine: loading the DLL into the substitute host, the Windows checker's
tests, the comparison with Wine's loader, make check-demo and make bench."

installed() {
  if $rooted; then
    local made
    made=$(bash "$root/scripts/wine-root.sh" path "$from")
    if [ ! -e "$made$loader" ]; then
      echo "The root of $from's Wine is not made ($made): MENUPATCH_WINE_FROM=$from scripts/install-deps.sh"
      echo "makes it with mmdebstrap, from Debian's packages."
      return 1
    fi
    return 0
  fi
  if ! command -v wine >/dev/null 2>&1 || [ ! -e "$loader" ]; then
    echo "Wine is not installed here, or not its 32-bit part (${loader} is missing):"
    echo "scripts/install-deps.sh installs wine and wine32:i386 on Debian and Ubuntu."
    return 1
  fi
}

# Whether the kernel runs 32-bit x86 code at all: a static i386 program of
# our own (scripts/qemu-noreplace.c's) started natively. WoW64 needs the
# kernel's 32-bit mode as much as a 32-bit loader does.
runs_32_bit_code() {
  local probe
  probe=$(bash "$root/scripts/qemu-i386.sh" probe 2>/dev/null) || return 0
  "$probe" >/dev/null 2>&1 </dev/null
  [ $? -ne 126 ]
}

# Why a root's Wine cannot run here whatever its root holds; empty where it may.
# A root's Wine runs only natively: under QEMU's user mode, Debian 13's loader,
# position-independent with no preloader, is loaded at 0x400000, where the game's
# executable is based, and WoW64 runs 32-bit code inside its own 64-bit process.
why_no_root_route() {
  $rooted || return 0
  if [ "$mode" = emulated ]; then
    echo "MENUPATCH_WINE=emulated: Debian 13's Wine in its root runs only natively (under QEMU's user mode its"
    echo "loader would take 0x400000, the game's own base; WoW64 runs 32-bit code inside its 64-bit process)."
  elif ! runs_32_bit_code; then
    echo "This kernel does not run 32-bit x86 programs, and Debian 13's Wine in its root runs only natively"
    echo "(under QEMU's user mode its loader would take 0x400000, the game's own base; WoW64 needs the"
    echo "kernel's 32-bit mode): its root is not made here."
  fi
}

# Why the loader does not start natively; empty when it does.
why_not_native() {
  local output status
  if $wow64 && ! runs_32_bit_code; then
    cat <<WHY
This kernel does not run 32-bit x86 code, so Wine in WoW64 mode cannot run the game's
32-bit programs either (the kernel's 32-bit mode is off: WSL 1, gVisor, or a kernel
with IA32 emulation off; add ia32_emulation=1 to its command line where it was built so).
WHY
    return
  fi
  if $rooted && ! runs_32_bit_code; then
    echo "This kernel does not run 32-bit x86 programs, so Wine's 32-bit loader in its root cannot start natively."
    return
  fi
  output=$("${inroot[@]}" "$loader" --version 2>&1 </dev/null)
  status=$?
  [ $status -eq 0 ] && return
  case "$output" in
    *"Exec format error"*)
      cat <<WHY
This kernel does not run 32-bit x86 programs, so Wine cannot start natively: its 32-bit
loader (${loader}) fails with "Exec format error". The usual reasons: WSL 1 (use
WSL 2); a sandbox such as gVisor; a VM or a kernel with IA32 emulation off (where the
kernel was built with it off by default, add ia32_emulation=1 to its command line).
WHY
      ;;
    *)
      echo "Wine's 32-bit loader (${loader}) does not start here (exit status ${status}):"
      printf '%s\n' "$output" | head -n 3
      ;;
  esac
}

# Why the loader does not start under the emulator; empty when it does.
why_not_emulated() {
  local output status
  if $wow64; then
    echo "QEMU's user mode cannot stand in for Wine in WoW64 mode, which runs 32-bit code inside its 64-bit process."
    return
  fi
  # A loader that is position-independent (Debian 13's has no preloader to
  # hold the low addresses) QEMU's user mode loads at 0x400000, the game's own
  # base: the game would be moved, and no place the plug-in knows would hold.
  if $rooted && [ "$(od -An -tu2 -j16 -N2 "$(bash "$root/scripts/wine-root.sh" path "$from")$loader" | tr -d ' ')" = 3 ]; then
    echo "QEMU's user mode loads this Wine's loader (position-independent, with no preloader) at 0x400000, where"
    echo "the game's executable is based: the game would be moved, and it runs under emulation only moved."
    return
  fi
  output=$(bash "$root/scripts/qemu-i386.sh" run "${inroot[@]}" "$loader" --version 2>&1 </dev/null)
  status=$?
  [ $status -eq 0 ] && return
  if [ $status -eq 125 ]; then
    echo "QEMU's user-mode emulation cannot stand in: $(printf '%s\n' "$output" | head -n 1)"
  else
    echo "Wine's 32-bit loader does not start under QEMU's user-mode emulation either (exit status ${status}):"
    printf '%s\n' "$output" | head -n 3
  fi
}

# Which Wine, in words: "the machine's", or the root's with its version.
which_wine() {
  local kind=""
  $wow64 && kind=", in WoW64 mode alone"
  if [ "$from" = machine ]; then
    echo "the machine's Wine$kind"
  elif [ "$from" = machine-chroot ]; then
    echo "the machine's Wine $(bash "$root/scripts/wine-root.sh" wine machine)$kind, in a root of its own (a chroot of binds)"
  else
    echo "Debian 13's Wine $(bash "$root/scripts/wine-root.sh" wine "$from")$kind, in a private root"
  fi
}

emulated_line() {
  local qemu version
  qemu=$(bash "$root/scripts/qemu-i386.sh" find)
  version=$("$qemu" --version | head -n 1 | sed -E 's/^qemu-i386 version ([^ ]+).*/\1/')
  echo "Wine: emulated ($1): $(which_wine), its 32-bit side under QEMU's user-mode emulator" \
       "(qemu-i386 $version), registered for i386 programs only in a private namespace."
}

# Which Wine, in words, where its root may not be made yet to ask its version.
which_wine_unmade() {
  if ! $rooted; then which_wine; return; fi
  echo "Debian 13's Wine$($wow64 && echo " (in WoW64 mode alone)")"
}

# Sets route (native, emulated or empty) and line: the route's one line, or
# one line of why Wine is not used followed by what stands in the way.
decide() {
  route=""
  if [ "$mode" = off ]; then
    line="Wine: not used: MENUPATCH_WINE=off."
    return
  fi
  local missing native="" emulated="" no_root
  no_root=$(why_no_root_route)
  if [ -n "$no_root" ]; then
    line=$(printf 'Wine: not used: %s cannot run here.\n%s' "$(which_wine_unmade)" "$no_root")
    return
  fi
  if ! missing=$(installed); then
    line=$(printf 'Wine: not used: it is not installed here.\n%s' "$missing")
    return
  fi
  case "${MENUPATCH_WINE_ROUTE:-}" in
    native|emulated)
      # A route this run has found already, if this setting allows it.
      if [ -z "${MENUPATCH_WINE_LOADER:-}" ] && { [ "$mode" = auto ] || [ "$mode" = required ] ||
                                                  [ "$mode" = "$MENUPATCH_WINE_ROUTE" ]; }; then
        route="$MENUPATCH_WINE_ROUTE"
        line="Wine: $route (found earlier in this run)."
        return
      fi ;;
  esac
  if [ "$mode" != emulated ]; then
    native=$(why_not_native)
    if [ -z "$native" ]; then
      route=native
      line="Wine: native: $(which_wine): this kernel runs its 32-bit side itself."
      return
    fi
    if [ "$mode" = native ]; then
      line=$(printf 'Wine: not used: it does not start natively.\n%s' "$native")
      return
    fi
  fi
  emulated=$(why_not_emulated)
  if [ -z "$emulated" ]; then
    route=emulated
    if [ "$mode" = emulated ]; then
      line=$(emulated_line "MENUPATCH_WINE=emulated")
    else
      line=$(emulated_line "this kernel does not run 32-bit x86 programs")
    fi
    return
  fi
  if [ -n "$native" ]; then
    line=$(printf 'Wine: not used: it starts neither natively nor under emulation.\n%s\n%s' "$native" "$emulated")
  else
    line=$(printf 'Wine: not used: it does not start under emulation.\n%s' "$emulated")
  fi
}

case "$mode" in
  auto|native|emulated|off|required) ;;
  *)
    echo "MENUPATCH_WINE=${mode}: choose auto (the default), native, emulated, off or required" >&2
    exit 2 ;;
esac

if [ "${1:-}" = --root-needed ]; then
  no_root=$(why_no_root_route)
  [ -z "$no_root" ] && [ "$mode" != off ] && $rooted && exit 0
  [ "$mode" = off ] && no_root="MENUPATCH_WINE=off."
  $rooted || no_root="The machine's Wine needs no root."
  echo "$no_root"
  exit 1
fi

decide
if [ -n "$route" ]; then
  case "${1:-}" in
    --route) printf '%s\n%s\n' "$route" "$line" ;;
    --need) ;;
    *) echo "$line" ;;
  esac
  exit 0
fi
case "$mode" in
  required|native|emulated)
    how=""
    [ "$mode" = native ] && how=" natively"
    [ "$mode" = emulated ] && how=" under emulation"
    { echo "$line"; echo "MENUPATCH_WINE=${mode}: this machine must run Wine${how}, and it cannot."; } >&2
    exit 2 ;;
esac

case "${1:-}" in
  --announce)
    printf '%s\n%s\n' "$line" "$still_works"
    exit 0 ;;
  --need)
    { echo "$line"; echo "${2:-This} needs Wine (${3:-it runs Windows programs}): without it there is nothing honest to show."; } >&2
    exit 1 ;;
  *)
    printf '%s\n%s\n' "$line" "$still_works"
    exit 1 ;;
esac
