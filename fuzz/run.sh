#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time and prints the
# executions of each. Usage: fuzz/run.sh BUILD-FOLDER SECONDS [JOBS]
# Corpora grow in BUILD-FOLDER/corpus/<target>, seeded from fuzz/corpus and
# the test fixtures; inputs that fail land in BUILD-FOLDER/artifacts.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder}
seconds=${2:-60}
jobs=${3:-$(nproc 2>/dev/null || echo 2)}
targets=(settings outline fields numbers locator prefix country overlays bitmap drawing_run rotator adif utc_time font_cache)

# The readers that take a path write a scratch file per input: a folder in
# memory keeps that from measuring the disk.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

mkdir -p "$build/artifacts"
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  cp -n fuzz/corpus/"$t"/* "$build/corpus/$t/" 2>/dev/null || true
done
cp -n data/fixtures/* "$build/corpus/fields/" 2>/dev/null || true

# Inputs a little longer than any case of interest: a record is 186 bytes,
# numbers and locators are short texts.
max_len() {
  case $1 in
    settings) echo 400 ;;
    numbers | locator | utc_time) echo 128 ;;
    *) echo 4096 ;;
  esac
}

running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
  "$build/fuzz_$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" "$build/corpus/$t" >"$build/fuzz_$t.log" 2>&1 &
  running=$((running + 1))
done
wait

total=0
failed=0
printf '%-16s %14s  %s\n' target executions result
for t in "${targets[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz_$t.log" | tail -1)
  runs=${runs:-0}
  result=ok
  if grep -qE 'ERROR: libFuzzer|ERROR: AddressSanitizer|runtime error|expectation failed' "$build/fuzz_$t.log"; then
    result="FAILED (see $build/fuzz_$t.log)"
    failed=1
  fi
  printf '%-16s %14s  %s\n' "fuzz_$t" "$runs" "$result"
  total=$((total + runs))
done
printf '%-16s %14s\n' total "$total"
exit $failed
