#!/usr/bin/env bash
# make bench's surveys take their samples whole on a machine with more files
# than they sample: each runs to its end (no SIGPIPE under pipefail) and hands
# its program exactly as many files of each kind as it samples.
# usage: check_surveys.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
work=$(mktemp -d /tmp/menupatch-survey-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A tree with more of each kind than is sampled: PE files in Wine's folder,
# compressed files of more than 8 KiB (sparse: they cost no disk).
tree="$work/tree"
wine="$tree/usr/lib/i386-linux-gnu/wine/i386-windows"
mkdir -p "$wine" "$tree/usr/share/doc" "$tree/opt"
for i in $(seq 450); do printf 'MZ' > "$wine/program$i.exe"; done
(cd "$tree/usr/share/doc" && truncate -s 9k file{1..3100}.gz)

# The surveys' programs, standing in: how many files of each kind they are
# handed ("code gcc PATH" and "compressed - PATH" to the one, "code PATH" to the other).
build="$work/build"
mkdir -p "$build"
printf '#!/bin/sh\nawk '"'"'{ n[$1 " " $2]++ } END { for (k in n) print k, n[k] }'"'"'\n' > "$build/code_survey"
printf '#!/bin/sh\nawk '"'"'{ n[$1]++ } END { for (k in n) print k, n[k] }'"'"'\n' > "$build/entropy_survey"
chmod +x "$build/code_survey" "$build/entropy_survey"
# Nothing fetched or compiled: no npm, no clang, no UPX in an empty cache.
stubs="$work/stubs"
mkdir -p "$stubs" "$work/cache"
for tool in npm clang++-14; do printf '#!/bin/sh\nexit 1\n' > "$stubs/$tool"; chmod +x "$stubs/$tool"; done

run() { # run SCRIPT: its output in $work/SCRIPT.out
  PATH="$stubs:$PATH" MENUPATCH_SURVEY_TREE="$tree" MENUPATCH_CACHE="$work/cache" \
    bash "$source_dir/scripts/$1.sh" "$build" > "$work/$1.out" 2>&1
  local status=$?
  [ $status -eq 0 ] || fail "$1 ended with $status: $(tail -n 3 "$work/$1.out")"
}
holds() { # holds SCRIPT LINE
  grep -qxF "$2" "$work/$1.out" || fail "$1: no line '$2' in: $(head -c 2000 "$work/$1.out")"
}

run code-survey
holds code-survey "code gcc 450"
holds code-survey "compressed - 300"
run entropy-survey
holds entropy-survey "code 450"
holds entropy-survey "encrypted 400"
holds entropy-survey "compressed 3000"

[ $failures -eq 0 ] && echo "surveys: both run to their end and sample as many as they say"
exit $((failures != 0))
