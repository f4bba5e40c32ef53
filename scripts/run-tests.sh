#!/usr/bin/env bash
# Runs the built test trees with CTest and closes with one summary: passed,
# failed and skipped over all of them. Where Wine cannot run, the tests under
# Wine are skipped and the summary says why; where it runs, a skipped test is a
# failure, so that nothing is left out unseen. With MENUPATCH_WINE_FROM=all the
# tests under Wine run again under each other Wine (scripts/wine-from.sh), in
# the last tree, each in a prefix of its own; one that cannot run here is left
# out, with the reason.
# usage: run-tests.sh JOBS TREE...
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$1"
shift
every_wine=false
if [ "${MENUPATCH_WINE_FROM:-machine}" = all ]; then
  every_wine=true
  export MENUPATCH_WINE_FROM=machine
fi

wine=0
reason=$(bash "$root/scripts/wine-probe.sh" --route) || wine=$?
[ $wine -le 1 ] || exit 2
if [ $wine -eq 0 ]; then
  # Every Wine command of this run takes the same route without probing again.
  export MENUPATCH_WINE_ROUTE="${reason%%$'\n'*}"
  reason="${reason#*$'\n'}"
fi

passed=0
failed=0
skipped=0
status=0
skipped_list=$(mktemp)
probe_errors=$(mktemp)
trap 'rm -f "$skipped_list" "$probe_errors"' EXIT
# One CTest run of TREE (with CTest's other words), added to the counts.
ctest_run() {
  local tree="$1" log="$2"
  shift 2
  mkdir -p "$tree/Testing"
  (cd "$tree" && ctest --output-on-failure -j "$jobs" "$@") 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  # One line per test: "N/M Test #K: name .... Passed", "***Skipped", "***Failed", ...
  results=$(grep -aE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$log")
  ran=$(printf '%s\n' "$results" | grep -ac 'Test' || true)
  ok=$(printf '%s\n' "$results" | grep -acE ' Passed +[0-9.]+ sec' || true)
  skip=$(printf '%s\n' "$results" | grep -acE '\*\*\*Skipped +[0-9.]+ sec' || true)
  printf '%s\n' "$results" | grep -aE '\*\*\*Skipped' | sed -E 's/.*Test +#[0-9]+: ([^ ]+) .*/\1/' >> "$skipped_list"
  passed=$((passed + ok))
  skipped=$((skipped + skip))
  failed=$((failed + ran - ok - skip))
}

# Every JSON answer the tests get is kept here, and held to the published
# schema once they have all run (tests/scripts/check_json_answers.py).
export MENUPATCH_JSON_ANSWERS="$root/build/json-answers"
rm -rf "$MENUPATCH_JSON_ANSWERS"
mkdir -p "$MENUPATCH_JSON_ANSWERS"

for tree in "$@"; do
  ctest_run "$tree" "$tree/Testing/ctest-output.txt"
done

# The tests under Wine again, under each other Wine.
routes=()
if $every_wine && [ $wine -eq 0 ]; then
  for other in machine-chroot debian13 debian13-wow64; do
    found=0
    said=$(MENUPATCH_WINE_FROM=$other MENUPATCH_WINE_ROUTE= bash "$root/scripts/wine-probe.sh" --route 2>"$probe_errors") ||
      found=$?
    if [ $found -ne 0 ]; then
      # Its reason, without what still works here, which the machine's line said;
      # where a forced route makes it an error, the reason is on stderr.
      said="${said%%What still works*}$(cat "$probe_errors")"
      routes+=("Under $other's Wine: left out here. $(printf '%s' "$said" | tr '\n' ' ' | sed 's/ *$//')")
      continue
    fi
    echo
    echo "${said#*$'\n'}"
    last="${*: -1}"
    before=$((passed + failed + skipped))
    MENUPATCH_WINE_FROM=$other MENUPATCH_WINE_ROUTE="${said%%$'\n'*}" MENUPATCH_WINEPREFIX="$root/build/wineprefix-$other" \
      ctest_run "$last" "$last/Testing/ctest-output-$other.txt" -L e2e
    routes+=("Under $other's Wine ($(( passed + failed + skipped - before )) tests): ${said#*$'\n'}")
  done
fi
# The JSON answers of every run above, as one test more.
echo
if /usr/bin/python3 "$root/tests/scripts/check_json_answers.py" "$root/docs/menupatch-check.schema.json" \
    "$MENUPATCH_JSON_ANSWERS"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi
grep -ah "^seed \|^random hosts:\|^loader layouts:" "${@/%//Testing/Temporary/LastTest.log}" 2>/dev/null || true

echo
echo "tests: $passed passed, $failed failed, $skipped skipped"
[ $wine -eq 0 ] || echo "Skipped: every test under Wine."
echo "$reason"
for line in "${routes[@]}"; do echo "$line"; done
if [ $wine -eq 0 ] && [ $skipped -ne 0 ]; then
  echo "Wine runs here, so no test may be skipped; these were:"
  sed 's/^/  /' "$skipped_list"
  status=1
fi
[ $failed -eq 0 ] || status=1
exit $status
