#!/usr/bin/env bash
# Writes dist/menupatch-VERSION.zip: the DLL, menupatch-check.exe, the text for
# players, the changelog, the licence and SHA256SUMS, texts with Windows line
# ends, in a folder of their own (menupatch-VERSION/), as downloaded archives
# keep theirs. File dates are pinned so that the same files give the same zip.
# usage: package.sh DLL CHECKER VERSION [OUT_DIR]
set -euo pipefail
dll="$1"
checker="$2"
version="$3"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(cd "${4:-$root/dist}" && pwd)"
stage=$(mktemp -d /tmp/menupatch-package-XXXXXX)
trap 'rm -rf "$stage"' EXIT

name="menupatch-$version"
dir="$stage/$name"
mkdir "$dir"
cp "$dll" "$dir/menupatch.dll"
cp "$checker" "$dir/menupatch-check.exe"
texts=$(mktemp -d /tmp/menupatch-texts-XXXXXX)
trap 'rm -rf "$stage" "$texts"' EXIT
bash "$root/scripts/players-texts.sh" windows "$version" "$texts"
sed 's/$/\r/' "$texts/README.txt" > "$dir/README.txt"
sed 's/$/\r/' "$texts/CHANGELOG.txt" > "$dir/CHANGELOG.txt"
sed 's/$/\r/' "$root/LICENSE" > "$dir/LICENSE.txt"
files="menupatch.dll menupatch-check.exe README.txt CHANGELOG.txt LICENSE.txt"
(cd "$dir" && sha256sum $files > SHA256SUMS)
TZ=UTC touch -d "2000-01-01 00:00:00" "$dir"/* "$dir"

zip_path="$out/$name.zip"
rm -f "$zip_path"
# The folder's entry first, then its files in a fixed order.
(cd "$stage" && TZ=UTC zip -q -X "$zip_path" "$name/" $(for f in $files SHA256SUMS; do echo "$name/$f"; done))
echo "$zip_path"
(cd "$dir" && cat SHA256SUMS)
(cd "$out" && sha256sum "$(basename "$zip_path")")
