#!/usr/bin/env bash
# Every option a program's --help lists is described in its manual page.
#
#   packaging/check-manual.sh PROGRAM MANUAL_PAGE
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: check-manual.sh PROGRAM MANUAL_PAGE" >&2; exit 2; }
program=$1 page=$2
options=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
[ -n "$options" ] || { echo "check-manual: $program --help lists no options" >&2; exit 1; }
missing=""
for o in $options; do
  # roff writes a dash as \- (inside the name too, or not); the name ends
  # there (--out is not --outline).
  name=${o#--}
  name=${name//-/(\\\\-|-)}
  grep -qE -- "\\\\-\\\\-${name}([^a-z0-9\\]|\\\\[^-]|$)" "$page" || missing="$missing $o"
done
if [ -n "$missing" ]; then
  echo "check-manual: $(basename "$page") does not describe:$missing" >&2
  exit 1
fi
echo "check-manual: $(basename "$page") describes all $(echo "$options" | wc -l) options of $(basename "$program")"
