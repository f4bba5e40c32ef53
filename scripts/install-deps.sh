#!/usr/bin/env bash
# Installs what the build and the tests need and this machine lacks (Debian).
set -euo pipefail

missing=()
need() { # need COMMAND-or-PATH PACKAGE
  if ! command -v "$1" >/dev/null 2>&1 && [ ! -e "$1" ]; then missing+=("$2"); fi
}
need cmake cmake
need make make
need g++ g++
need /usr/include/gtest/gtest.h libgtest-dev
need i686-w64-mingw32-g++-win32 g++-mingw-w64-i686
need wine wine
# Where the machine's only Wine is a 64-bit one that runs 32-bit programs itself
# (WoW64 mode alone, Wine 9 and later), that is all the tests need.
wow64_only=false
if [ ! -e /usr/lib/wine/wine ] && [ -x /usr/lib/wine/wine64 ]; then
  major=$(/usr/lib/wine/wine64 --version 2>/dev/null | sed -nE 's/^wine-([0-9]+).*/\1/p')
  [ "${major:-0}" -ge 9 ] && wow64_only=true
fi
$wow64_only || need /usr/lib/wine/wine wine32:i386
# Wine's server as a 64-bit program: where Wine's 32-bit side runs under QEMU, the
# server still runs natively, and must, for QEMU's user mode has no ptrace, by
# which the server reads another program's memory (ReadProcessMemory).
need /usr/lib/wine/wineserver64 wine64
need /usr/include/nlohmann/json.hpp nlohmann-json3-dev
# Other launchers' files, which lead their desktop entries to the game: Lutris's
# games database (SQLite) and configs (YAML), Bottles' bottle.yml; static
# libraries both, for the Linux checker is one file that needs nothing.
need /usr/include/yaml-cpp/yaml.h libyaml-cpp-dev
need /usr/include/sqlite3.h libsqlite3-dev
# The JSON answers the tests get, held to the published schema (draft 2020-12).
need /usr/lib/python3/dist-packages/jsonschema/__init__.py python3-jsonschema
# A sandbox as Flatpak makes one, and a container as Steam's runtime does, for the tests
# of a game run in a world of its own.
need bwrap bubblewrap
need zip zip
# The shells a player pastes a command into, which the commands tests run it in.
need dash dash
need zsh zsh
# The roots of other Wines (scripts/wine-root.sh) are made by mmdebstrap, the one
# thing they put onto the machine; only where such a Wine could run here.
root_wine=""
case "${MENUPATCH_WINE_FROM:-machine}" in
  all) root_wine=debian13-wow64 ;;
  debian13|debian13-wow64) root_wine="$MENUPATCH_WINE_FROM" ;;
esac
need unzip unzip
need clang-14 clang-14
need /usr/lib/llvm-14/bin/ld.lld lld-14
# libFuzzer and the sanitizers' runtimes for clang 14
need "$(ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null | head -n 1)" libclang-rt-14-dev

# Where the kernel cannot run Wine's 32-bit side, QEMU's user-mode emulator runs
# it: fetched from Debian's backports, checked against Debian's keyring, into the
# project's cache when the machine has none that will do (scripts/qemu-i386.sh).
need /usr/share/keyrings/debian-archive-keyring.gpg debian-archive-keyring

install_missing() {
  [ ${#missing[@]} -ne 0 ] || return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  case " ${missing[*]} " in
    *:i386*) $sudo dpkg --add-architecture i386 ;;
  esac
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  missing=()
}
install_missing

# Zydis' decoder, which menupatch-check measures code with: its sources, built into both checkers.
bash "$(dirname "$0")/zydis.sh" fetch || { echo "menupatch-check cannot be built without Zydis' sources" >&2; exit 1; }

# utf8proc, by which the checkers count a text's columns as a terminal does: its sources, built into both.
bash "$(dirname "$0")/utf8proc.sh" fetch || { echo "menupatch-check cannot be built without utf8proc's sources" >&2; exit 1; }

# UPX 4, which the tests pack the stand-in game with (Debian 12 has only 3.96).
bash "$(dirname "$0")/upx.sh" fetch || echo "without UPX 4 the tests that pack the stand-in game fail" >&2

case "${MENUPATCH_WINE:-auto}" in
  off|native) ;;
  emulated) bash "$(dirname "$0")/qemu-i386.sh" fetch ;;
  *) /usr/lib/wine/wine --version >/dev/null 2>&1 </dev/null || bash "$(dirname "$0")/qemu-i386.sh" fetch || true ;;
esac

# Debian 13's Wine 10, and the same in WoW64 mode alone, in private roots under
# .cache/ (the WoW64 one is hard links into the other): decided first, made only
# where such a Wine could run (the kernel runs 32-bit code), else said why not.
if [ -n "$root_wine" ]; then
  if why=$(MENUPATCH_WINE_FROM="$root_wine" bash "$(dirname "$0")/wine-probe.sh" --root-needed); then
    need mmdebstrap mmdebstrap
    install_missing
    bash "$(dirname "$0")/wine-root.sh" make "$root_wine"
  else
    echo "Debian 13's Wine: $(printf '%s' "$why" | tr '\n' ' ')"
  fi
fi
