#!/usr/bin/env bash
# The address of Debian's archive as this machine's apt reaches it: the URI of
# its first source of one of Debian's suites (not the security archive), from
# sources.list and sources.list.d, in the one-line (.list) or the deb822
# (.sources) format. A machine behind a local mirror or a proxy's address thus
# fetches from there; apt's own proxy settings apply as they are.
# MENUPATCH_DEBIAN_MIRROR, where set, is taken instead.
#   debian-mirror.sh [APT_ETC]   the URI on stdout (APT_ETC: /etc/apt by default);
#                                exit 1 with the reason on stderr when there is none
# Scripts may also source this file and call debian_mirror [APT_ETC].

debian_mirror() {
  local etc="${1:-/etc/apt}"
  if [ -n "${MENUPATCH_DEBIAN_MIRROR:-}" ]; then
    echo "${MENUPATCH_DEBIAN_MIRROR%/}"
    return 0
  fi
  local files=() file
  [ -f "$etc/sources.list" ] && files+=("$etc/sources.list")
  for file in "$etc"/sources.list.d/*.list "$etc"/sources.list.d/*.sources; do
    [ -f "$file" ] && files+=("$file")
  done
  local uri=""
  [ ${#files[@]} -eq 0 ] || uri=$(awk '
    # A suite of Debian (by code name or by class), or its updates or backports.
    function debian(suite) {
      return suite ~ /^(buster|bullseye|bookworm|trixie|forky|duke|sid|oldoldstable|oldstable|stable|testing|unstable|experimental)(-updates|-backports|-proposed-updates)?$/
    }
    function take(uris, suites, types, enabled,   u, s, i, j) {
      if (found != "" || enabled ~ /^[Nn][Oo]$/ || types !~ /(^|[ \t])deb(-src)?([ \t]|$)/) return
      split(suites, s, /[ \t]+/)
      for (i in s) if (debian(s[i])) { split(uris, u, /[ \t]+/); for (j = 1; j in u; j++) if (u[j] != "") { found = u[j]; return } }
    }
    function flush() { take(uris, suites, types, enabled); uris = suites = types = enabled = "" }
    FNR == 1 { flush(); deb822 = FILENAME ~ /\.sources$/ }
    /^[ \t]*#/ { next }
    { sub(/#.*/, "") }
    deb822 && /^[ \t]*$/ { flush(); next }
    deb822 {
      key = tolower($0); sub(/:.*/, "", key); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
      if (key == "uris") uris = value; else if (key == "suites") suites = value
      else if (key == "types") types = value; else if (key == "enabled") enabled = value
      next
    }
    NF >= 3 {
      line = $0; gsub(/\[[^]]*\]/, "", line); split(line, f, /[ \t]+/)
      n = 0; for (i = 1; i in f; i++) if (f[i] != "") w[++n] = f[i]
      if (n >= 3) take(w[2], w[3], w[1], "")
    }
    END { flush(); print found }
  ' "${files[@]}")
  if [ -z "$uri" ]; then
    echo "no source of Debian's archive in $etc (sources.list, sources.list.d): set MENUPATCH_DEBIAN_MIRROR to its address" >&2
    return 1
  fi
  echo "${uri%/}"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -uo pipefail
  debian_mirror "$@"
fi
