#!/usr/bin/env bash
# Runs one fuzz target: first over every seed, then fuzzing for
# QNF_FUZZ_SECONDS seconds (default 10). New inputs go to a corpus folder
# of the build, never to the seeds; a crash leaves its input in the run's
# artifacts folder, which the failure names.
#   run-target.sh BINARY FUZZ_FOLDER NAME RUNS_FOLDER
set -euo pipefail
binary=$1 fuzz=$2 name=$3 runs=$4
seconds=${QNF_FUZZ_SECONDS:-10}
corpus=$runs/corpus/$name
artifacts=$runs/artifacts/$name
mkdir -p "$corpus" "$artifacts"
options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix="$artifacts/")
[ -f "$fuzz/$name.dict" ] && options+=(-dict="$fuzz/$name.dict")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if ! "$binary" "${options[@]}" "$corpus" "$fuzz/seeds/$name"; then
  echo "fuzz target $name failed; its input is in $artifacts" >&2
  exit 1
fi
