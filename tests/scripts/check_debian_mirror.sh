#!/usr/bin/env bash
# Debian's archive as the machine's apt configuration names it, in either
# format, and never a host the project writes down itself.
# usage: check_debian_mirror.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
work=$(mktemp -d /tmp/menupatch-mirror-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# One apt configuration a case: its files, separated by "@@@ NAME".
case_etc() {
  local name="$1" text="$2" etc="$work/$1" file=""
  mkdir -p "$etc/sources.list.d"
  while IFS= read -r line; do
    case "$line" in
      "@@@ "*) file="$etc/${line#@@@ }"; : > "$file" ;;
      *) printf '%s\n' "$line" >> "$file" ;;
    esac
  done <<< "$text"
  echo "$etc"
}

expect() { # expect NAME URI-or-"none" TEXT
  local name="$1" want="$2" etc got status
  etc=$(case_etc "$name" "$3")
  got=$(MENUPATCH_DEBIAN_MIRROR= bash "$source_dir/scripts/debian-mirror.sh" "$etc" 2>"$work/$name.err")
  status=$?
  if [ "$want" = none ]; then
    [ $status -eq 1 ] && grep -q "no source of Debian's archive in $etc" "$work/$name.err" ||
      fail "$name: expected none, got '$got' (exit $status)"
  else
    [ $status -eq 0 ] && [ "$got" = "$want" ] || fail "$name: expected '$want', got '$got' (exit $status)"
  fi
}

expect deb822 "http://mirror.example/debian" "@@@ sources.list.d/debian.sources
Types: deb
# a comment between the fields: not the end of the stanza
URIs: http://mirror.example/debian/
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main"
expect one_line "http://proxy.local:3142/debian" "@@@ sources.list
# deb http://commented.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://proxy.local:3142/debian bookworm main contrib
deb http://proxy.local:3142/debian-security bookworm-security main"
expect security_first "https://local.example/debian" "@@@ sources.list
deb https://local.example/debian-security trixie-security main
deb-src https://local.example/debian trixie main"
expect disabled_and_other_archives "http://second.example/debian" "@@@ sources.list.d/nodes.sources
Types: deb
URIs: https://packages.example/node
Suites: nodistro
Components: main

@@@ sources.list.d/debian.sources
Enabled: no
Types: deb
URIs: http://first.example/debian
Suites: bookworm

Types: deb
URIs: http://second.example/debian
Suites: stable-backports"
expect ubuntu_only none "@@@ sources.list
deb http://archive.example/ubuntu jammy main universe"
expect nothing none "@@@ sources.list.d/empty.list
"
# The knob wins.
etc=$(case_etc knob "@@@ sources.list
deb http://ignored.example/debian bookworm main")
got=$(MENUPATCH_DEBIAN_MIRROR=http://chosen.example/debian/ bash "$source_dir/scripts/debian-mirror.sh" "$etc")
[ "$got" = "http://chosen.example/debian" ] || fail "knob: got '$got'"

# What fetches names no host of its own: every address comes from the machine
# (its apt sources, npm's configured registry).
hosts=$(cd "$source_dir" && git ls-files -- scripts cmake .ci Makefile CMakeLists.txt 2>/dev/null |
  xargs grep -nIoE '(https?|ftp)://[^/ "]+' 2>/dev/null | grep -vE '://[^/ "]*\.(example|local)(:[0-9]+)?$')
[ -z "$hosts" ] || fail "a host is written into what fetches: $hosts"

[ $failures -eq 0 ] && echo "debian mirror: all cases pass"
exit $((failures != 0))
