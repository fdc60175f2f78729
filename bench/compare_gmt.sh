#!/bin/bash
# Whole-process comparison on the default map: vornel-render against GMT's
# coast drawing the same azimuthal map into a PNG of the same size. First
# both draw their coasts and national borders alone, in red, and
# bench/coast_agreement.py checks that the two pictures put them in the same
# places (within 2 pixels); then the two draw the whole map in turn, RUNS
# times each (at least 7), and the medians and their ratio are printed, on
# all processors and again on two (taskset -c 0,1). Exits 1 when the coasts
# do not agree or a run fails.
#   bench/compare_gmt.sh [BUILD]   (RUNS=n to change the number of runs)
set -euo pipefail

build=${1:-build}
runs=${RUNS:-9}
(( runs >= 7 )) || runs=7
render="$build/vornel-render"
settings="$build/bench/vornel-default-settings"
agreement="$(dirname "${BASH_SOURCE[0]}")/coast_agreement.py"

for f in "$render" "$settings"; do
  [[ -x $f ]] || { echo "compare_gmt: $f is missing (build first)"; exit 1; }
done
ls "$build"/*.pnt >/dev/null 2>&1 || { echo "compare_gmt: no outline files in $build (make data)"; exit 1; }
if ! command -v gmt >/dev/null || ! command -v gs >/dev/null || ! command -v python3 >/dev/null; then
  echo "compare_gmt: gmt, gs and python3 are needed (Debian packages gmt, gmt-gshhg, ghostscript, python3); skipped"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/vornel" "$work/gmt"
"$settings" "$work/vornel"
for f in "$build"/*.pnt; do ln -s "$(realpath "$f")" "$work/vornel/"; done
render=$(realpath "$render")

# GMT draws on the page of Vornel's default picture: 1000 pixels (750 points
# at 96 dpi) spanning 1.2 times the 20,000 km range on either side of home,
# so the antipode (pi x 6371.29 km away) lies 417.0 pixels from the centre:
# the globe is 834.0 pixels (8.6875 inches) wide and 83.0 pixels (0.8646
# inches) in from the page's edges. Classic mode keeps the page whole
# instead of cropping it to what is drawn. Home is 63.27 N 17.46 E.
# GMT's map takes two commands and the shell that runs them; vornel-render
# is one command.
cat >"$work/gmt.sh" <<'EOF'
# gmt.sh NAME FORMAT LAYER-OPTIONS...: NAME.ps and the picture made of it.
set -e
name=$1 format=$2
shift 2
gmt pscoast -JE17.46/63.27/180/8.68748i -Rg -Di -P -Xa0.864594i -Ya0.864594i --PS_MEDIA=750x750 "$@" >"$name.ps"
gmt psconvert "$name.ps" -T"$format" -E96
EOF
gmt_map=(bash -c 'cd "$0" && exec bash ../gmt.sh map g -W0.25p -N1/0.25p -N2/0.25p -I1/0.25p -I2/0.25p -Bg20 -A0/1/2' "$work/gmt")
vornel_map=("$render" --folder "$work/vornel" --out "$work/vornel/map.png")

# The coasts: the default map's outlines (shorelines and national borders in
# one colour) without grid, rim or other layers, against GMT's shorelines of
# land (level 1) and national borders. The same thin pen as the timed map.
"$render" --folder "$work/vornel" --out "$work/vornel/coast.bmp" --set LinesMeridians=0 --set LinesNone=1 \
  --set BeamHeadings=0 --set HeadingLines=0 --set ShowStates=0 --set ShowLakes=0 --set ShowRivers=0 \
  --set CoastColor=#FF0000 >/dev/null ||
  { echo "compare_gmt: vornel-render failed on the coast picture"; exit 1; }
(cd "$work/gmt" && bash ../gmt.sh coast m -W0.25p,red -N1/0.25p,red -A0/1/1) >/dev/null 2>&1 ||
  { echo "compare_gmt: gmt failed on the coast picture"; exit 1; }
# The disc of the map and 3 pixels more for the pen.
python3 "$agreement" "$work/vornel/coast.bmp" "$work/gmt/coast.ppm" 500 500 420 || coasts=$?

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
  # A trial of each, which also warms the caches.
  { "$@" "${vornel_map[@]}" && "$@" "${gmt_map[@]}"; } >/dev/null 2>&1 ||
    { echo "compare_gmt: a trial run failed"; exit 1; }
  # Each run starts with nothing of the other's waiting to reach the disk:
  # vornel-render syncs its file, and on ext4 that sync also writes out
  # what GMT left unwritten (its PostScript and PNG), 15-150 ms more.
  for ((i = 0; i < runs; i++)); do
    sync
    vt+=("$(time_ms "$@" "${vornel_map[@]}")")
    sync
    gt+=("$(time_ms "$@" "${gmt_map[@]}")")
  done
  local v g
  v=$(printf '%s\n' "${vt[@]}" | median)
  g=$(printf '%s\n' "${gt[@]}" | median)
  awk -v l="$label" -v v="$v" -v g="$g" -v n="$runs" \
    'BEGIN { printf "%-22s vornel-render %8.1f ms   gmt coast %8.1f ms   ratio %6.1f x   (medians of %d)\n", l, v, g, g / v, n }'
}

echo "GMT $(gmt --version), $(nproc) processors"
compare "all processors:" env
if command -v taskset >/dev/null && taskset -c 0,1 true 2>/dev/null; then
  compare "two (taskset -c 0,1):" taskset -c 0,1
fi
exit "${coasts:-0}"
