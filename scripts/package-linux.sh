#!/usr/bin/env bash
# Writes dist/menupatch-VERSION-linux-x86_64.tar.gz: the plug-in (the game
# under Wine or Proton loads the same DLL), the Linux menupatch-check, the text
# for players, the changelog, the licence and SHA256SUMS. Owners, dates and
# order are pinned so that the same files give the same archive.
# usage: package-linux.sh DLL CHECKER VERSION [OUT_DIR]
set -euo pipefail
dll="$1"
checker="$2"
version="$3"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(cd "${4:-$root/dist}" && pwd)"
stage=$(mktemp -d /tmp/menupatch-package-XXXXXX)
trap 'rm -rf "$stage"' EXIT

name="menupatch-$version-linux-x86_64"
mkdir "$stage/$name"
cp "$dll" "$stage/$name/menupatch.dll"
cp "$checker" "$stage/$name/menupatch-check"
chmod 0755 "$stage/$name/menupatch-check"
bash "$root/scripts/players-texts.sh" linux "$version" "$stage/$name"
cp "$root/LICENSE" "$stage/$name/LICENSE.txt"
(cd "$stage/$name" && sha256sum menupatch.dll menupatch-check README.txt CHANGELOG.txt LICENSE.txt > SHA256SUMS)

archive="$out/$name.tar.gz"
(cd "$stage" && tar --sort=name --mtime="2000-01-01 00:00:00 UTC" --owner=0 --group=0 --numeric-owner \
    --mode='u+rwX,go+rX,go-w' -cf - "$name" | gzip -9 -n > "$archive")
echo "$archive"
(cd "$stage/$name" && cat SHA256SUMS)
(cd "$out" && sha256sum "$(basename "$archive")")
