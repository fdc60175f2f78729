#!/bin/bash
# Whole-process comparison on the default map: vornel-render against GMT's
# coast drawing the same azimuthal map into a PNG of the same size. The two
# run in turn, RUNS times each (at least 7); medians and their ratio are
# printed, on all processors and again on two (taskset -c 0,1).
#   bench/compare_gmt.sh [BUILD]   (RUNS=n to change the number of runs)
set -euo pipefail

build=${1:-build}
runs=${RUNS:-9}
(( runs >= 7 )) || runs=7
render="$build/vornel-render"
settings="$build/bench/vornel-default-settings"

for f in "$render" "$settings"; do
  [[ -x $f ]] || { echo "compare_gmt: $f is missing (build first)"; exit 1; }
done
ls "$build"/*.pnt >/dev/null 2>&1 || { echo "compare_gmt: no outline files in $build (make data)"; exit 1; }
if ! command -v gmt >/dev/null || ! command -v gs >/dev/null; then
  echo "compare_gmt: gmt and gs are needed (Debian packages gmt, gmt-gshhg, ghostscript); skipped"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/vornel" "$work/gmt"
"$settings" "$work/vornel"
for f in "$build"/*.pnt; do ln -s "$(realpath "$f")" "$work/vornel/"; done
render=$(realpath "$render")

vornel_map() { "$render" --folder "$work/vornel" --out "$work/vornel/map.png"; }
# Home 63.27 N 17.46 E, whole globe, 10.4 inches at 96 dpi: 1000 pixels.
# A modern-mode session is found by its parent process unless it is named.
gmt_map() {
  (cd "$work/gmt" && export GMT_END_SHOW=off GMT_SESSION_NAME=vornel-bench-$$ &&
    gmt begin map png E96 &&
    gmt coast -JE17.46/63.27/180/10.4i -Rg -Di -W0.25p -N1/0.25p -N2/0.25p -I1/0.25p -I2/0.25p -Bg20 -A0/1/2 &&
    gmt end)
}

# Milliseconds of one run of "$@" (wall clock, the whole process).
time_ms() {
  local t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "compare_gmt: $1 failed" >&2; exit 1; }
  local t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f\n", (b - a) * 1000 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

compare() {
  local label=$1; shift
  local vt=() gt=()
  "$@" bash -c "$(declare -f vornel_map gmt_map); work='$work' render='$render'; vornel_map && gmt_map" >/dev/null 2>&1 ||
    { echo "compare_gmt: a trial run failed"; exit 1; }  # and warms the caches
  for ((i = 0; i < runs; i++)); do
    vt+=("$(time_ms "$@" "$render" --folder "$work/vornel" --out "$work/vornel/map.png")")
    gt+=("$(time_ms "$@" bash -c "$(declare -f gmt_map); work='$work'; gmt_map")")
  done
  local v g
  v=$(printf '%s\n' "${vt[@]}" | median)
  g=$(printf '%s\n' "${gt[@]}" | median)
  awk -v l="$label" -v v="$v" -v g="$g" -v n="$runs" \
    'BEGIN { printf "%-22s vornel-render %8.1f ms   gmt coast %8.1f ms   ratio %6.1f x   (medians of %d)\n", l, v, g, g / v, n }'
}

# GMT's map takes three commands and the shell that runs them; vornel-render
# is one command.
compare "all processors:" env
if command -v taskset >/dev/null && taskset -c 0,1 true 2>/dev/null; then
  compare "two (taskset -c 0,1):" taskset -c 0,1
fi
