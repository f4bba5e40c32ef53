#!/usr/bin/env bash
# The release zip holds the DLL, menupatch-check.exe, the text for players, the
# changelog, the licence and checksums that verify; the Linux archive holds the
# Linux menupatch-check, the same texts and its checksums. Both pack the same
# way twice.
# usage: check_package.sh DLL CHECKER VERSION LINUX_CHECKER
set -euo pipefail
dll="$1"
checker="$2"
version="$3"
linux_checker="$4"
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
work=$(mktemp -d /tmp/menupatch-package-test-XXXXXX)
trap 'rm -rf "$work"' EXIT

bash "$root/scripts/package.sh" "$dll" "$checker" "$version" "$work" >/dev/null
zip="$work/menupatch-$version.zip"
mkdir "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$zip")
# One folder, as downloaded archives keep their files, and the files in it.
[ "$(cd "$work/unpacked" && ls)" = "menupatch-$version" ] || { echo "FAIL: the zip unpacks $(ls "$work/unpacked")"; exit 1; }
unpacked="$work/unpacked/menupatch-$version"
# A package's folder holds the texts, the DLL and its checker (as the name
# given), the checksums verify, and the binaries are the built ones.
holds_the_builds() {
  local folder="$1" checker_name="$2" built_checker="$3" what="$4"
  [ "$(cd "$folder" && ls | tr '\n' ' ')" = "CHANGELOG.txt LICENSE.txt README.txt SHA256SUMS $checker_name menupatch.dll " ] ||
    { echo "FAIL: the $what holds $(ls "$folder")"; exit 1; }
  (cd "$folder" && sha256sum -c --quiet SHA256SUMS)
  cmp -s "$dll" "$folder/menupatch.dll" || { echo "FAIL: the $what's DLL is not the built one"; exit 1; }
  cmp -s "$built_checker" "$folder/$checker_name" || { echo "FAIL: the $what's checker is not the built one"; exit 1; }
}
holds_the_builds "$unpacked" menupatch-check.exe "$checker" zip
grep -q "menupatch-check" "$unpacked/README.txt" || { echo "FAIL: README.txt does not tell about menupatch-check"; exit 1; }
# The texts every package carries: this version's README, the changelog with an
# entry for it, and the licence as the sources have it.
texts_hold() {
  local folder="$1"
  grep -q "menupatch $version" "$folder/README.txt" || { echo "FAIL: README.txt names no version"; exit 1; }
  grep -q "What's new in $version" "$folder/README.txt" || { echo "FAIL: README.txt says nothing new for $version"; exit 1; }
  grep -q "^$version, [0-9-]*" "$folder/CHANGELOG.txt" || { echo "FAIL: CHANGELOG.txt has no entry for $version"; exit 1; }
  cmp -s "$root/LICENSE" <(tr -d '\r' < "$folder/LICENSE.txt") || { echo "FAIL: LICENSE.txt is not the licence"; exit 1; }
  # For players: no maintainers' notes, no links, no Markdown marks; every README line fits 80 columns.
  ! grep -qE '<!--|\]: |^#|`|\*\*' "$folder/CHANGELOG.txt" || { echo "FAIL: CHANGELOG.txt holds notes, links or marks"; exit 1; }
  [ "$(tr -d '\r' < "$folder/README.txt" | wc -L)" -le 80 ] || { echo "FAIL: README.txt has lines over 80 columns"; exit 1; }
  # What's new comes after what the plug-in does and how to check a game.
  [ "$(grep -n "What's new" "$folder/README.txt" | cut -d: -f1)" -gt "$(grep -n "Does it work with my game" "$folder/README.txt" | cut -d: -f1)" ] ||
    { echo "FAIL: What's new comes before how to check a game"; exit 1; }
}
texts_hold "$unpacked"

# The same files pack into the same zip.
first=$(sha256sum < "$zip")
bash "$root/scripts/package.sh" "$dll" "$checker" "$version" "$work" >/dev/null
[ "$first" = "$(sha256sum < "$zip")" ] || { echo "FAIL: packing twice gives two zips"; exit 1; }
echo "package ok: $(sha256sum < "$zip" | cut -d' ' -f1)"

bash "$root/scripts/package-linux.sh" "$dll" "$linux_checker" "$version" "$work" >/dev/null
archive="$work/menupatch-$version-linux-x86_64.tar.gz"
mkdir "$work/linux"
tar -xzf "$archive" -C "$work/linux"
folder="$work/linux/menupatch-$version-linux-x86_64"
holds_the_builds "$folder" menupatch-check "$linux_checker" "Linux archive"
[ -x "$folder/menupatch-check" ] || { echo "FAIL: the archived checker cannot be run"; exit 1; }
grep -q "Wine or Proton" "$folder/README.txt" || { echo "FAIL: README.txt says nothing of Wine or Proton"; exit 1; }
! grep -qiE "SmartScreen|certutil|double-click|drag " "$folder/README.txt" || { echo "FAIL: the Linux README.txt has Windows' steps"; exit 1; }
texts_hold "$folder"
# Both READMEs list the same options.
options() { grep -oE -- '--[a-z]+' "$1" | sort -u | tr '\n' ' '; }
[ "$(options "$unpacked/README.txt")" = "$(options "$folder/README.txt")" ] ||
  { echo "FAIL: the READMEs list other options: $(options "$unpacked/README.txt") / $(options "$folder/README.txt")"; exit 1; }
first=$(sha256sum < "$archive")
bash "$root/scripts/package-linux.sh" "$dll" "$linux_checker" "$version" "$work" >/dev/null
[ "$first" = "$(sha256sum < "$archive")" ] || { echo "FAIL: packing twice gives two Linux archives"; exit 1; }
echo "linux package ok: $(sha256sum < "$archive" | cut -d' ' -f1)"
