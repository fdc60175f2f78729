#!/usr/bin/env bash
# Builds the map data into the program's folder: the seven outline files
# from the GSHHG shorelines, borders and rivers that gmt reads, and
# "prefix.dat" from the DXCC country file, and that country file itself
# ("cty.dat", for call signs and the heading list). Work whose outputs are newer than
# their sources and tools is skipped.
#
#   tools/data/build-data.sh BUILD_DIR [RESOLUTION]
#
# RESOLUTION (or the variable VORNEL_RESOLUTION) is one of GSHHG's
# c (crude), l (low), i (intermediate, the default), h (high), f (full).
# Without one, the outline files keep the resolution they were built at.
set -euo pipefail

die() {
  echo "build-data: $*" >&2
  exit 1
}

[ $# -ge 1 ] && [ $# -le 2 ] || die "usage: build-data.sh BUILD_DIR [c|l|i|h|f]"
[ -d "$1" ] || die "no folder $1: build the program first (make build)"
build=$(cd "$1" && pwd)
stamp=$build/outlines.stamp
res=${2:-${VORNEL_RESOLUTION:-}}
if [ -z "$res" ]; then
  res=$(sed -n 's/^GSHHG resolution \([clihf]\)$/\1/p' "$stamp" 2> /dev/null || true)
  res=${res:-i}
fi
case $res in
  c | l | i | h | f) ;;
  *) die "unknown resolution '$res': use c, l, i, h or f" ;;
esac
script=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")
outline_tool=$build/vornel-build-outlines
prefix_tool=$build/vornel-build-prefixes
for tool in "$outline_tool" "$prefix_tool"; do
  [ -x "$tool" ] || die "$tool is missing: build the program first (make build)"
done

cty=/usr/share/hamradio-files/cty.dat
[ -r "$cty" ] || die "$cty not found: install the Debian package hamradio-files"
command -v gmt > /dev/null || die "gmt not found: install the Debian packages gmt, gmt-gshhg and gmt-dcw"

# True when every output exists and is newer than every input.
up_to_date() {
  local outputs=$1 inputs=$2 o i
  for o in $outputs; do
    [ -f "$o" ] || return 1
    for i in $inputs; do
      [ -e "$i" ] || continue
      [ "$i" -nt "$o" ] && return 1
    done
  done
  return 0
}

# ---------------------------------------------------------------- prefix.dat
if up_to_date "$build/prefix.dat" "$cty $prefix_tool $script"; then
  echo "build-data: prefix.dat is up to date"
else
  "$prefix_tool" --cty "$cty" --out "$build/prefix.dat"
fi

# ------------------------------------------------------------------- cty.dat
if up_to_date "$build/cty.dat" "$cty"; then
  echo "build-data: cty.dat is up to date"
else
  cp "$cty" "$build/cty.dat.tmp"
  mv -f "$build/cty.dat.tmp" "$build/cty.dat"
  echo "build-data: copied $cty to $build/cty.dat"
fi

# ------------------------------------------------------------- outline files
outlines=""
for f in coast island country mapper state lake river; do outlines="$outlines $build/$f.pnt"; done
gshhg=$(gmt get DIR_GSHHG 2> /dev/null || true)
dcw=$(gmt get DIR_DCW 2> /dev/null || true)
sources=""
for f in "$gshhg/binned_GSHHS_$res.nc" "$gshhg/binned_border_$res.nc" "$gshhg/binned_border_f.nc" \
  "$gshhg/binned_river_$res.nc"; do
  sources="$sources $f"
done
[ -n "$dcw" ] && sources="$sources $dcw/dcw-gmt.nc"

if [ "$(cat "$stamp" 2> /dev/null || true)" = "GSHHG resolution $res" ] &&
  up_to_date "$outlines $stamp" "$sources $outline_tool $script"; then
  echo "build-data: outline files are up to date (resolution $res)"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" # gmt leaves its history file in the current folder

# gmt coast -M dumps multi-segment lon/lat text, cut at bin boundaries.
# Shoreline levels: 1 land, 2 lakes, 3 islands in lakes. Border levels:
# 1 national, 2 states and provinces (those outside the USA are dropped by
# the builder with the USA's polygon). Rivers: 1 permanent major,
# 2 additional major.
dump() {
  dump_at "$res" "$@"
}
dump_at() {
  local at=$1 name=$2
  shift 2
  if ! gmt coast -Rd -D"$at" -M "$@" > "$name.txt" 2> "$name.err"; then
    cat "$name.err" >&2
    die "gmt coast $* failed: are the Debian packages gmt-gshhg and gmt-dcw installed?"
  fi
}
echo "build-data: reading GSHHG at resolution $res with gmt"
dump shores -W -A0/1/1 &
p1=$!
dump lakes -W -A0/2/2 &
p2=$!
dump lake-islands -W -A0/3/3 &
p3=$!
dump borders -N1 &
p4=$!
# State borders at the lower resolutions leave out whole stretches (a
# straight border crossing a bin without a vertex in it), so they always
# come from the full resolution; in whole minutes it costs little.
dump_at f states -N2 &
p5=$!
dump rivers -I1 -I2 &
p6=$!
dump usa -EUS &
p7=$!
for p in $p1 $p2 $p3 $p4 $p5 $p6 $p7; do wait "$p" || exit 1; done
[ -s shores.txt ] || die "gmt gave no shorelines at resolution $res: is the Debian package gmt-gshhg installed?"
[ -s usa.txt ] || die "gmt gave no outline of the USA: is the Debian package gmt-dcw installed?"

"$outline_tool" --out "$build" --shores shores.txt --lakes lakes.txt --lakes lake-islands.txt \
  --borders borders.txt --states states.txt --states-within usa.txt --rivers rivers.txt
echo "GSHHG resolution $res" > "$stamp"
