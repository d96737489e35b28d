#!/usr/bin/env bash
# Runs one fuzz target its fixed search, as the fuzz step of scripts/test.sh runs each:
#   scripts/fuzz-run.sh <target> [corpus folder...]
# ORVEX_FUZZ_SEED (default 1), ORVEX_FUZZ_RUNS inputs (default 10000), ORVEX_FUZZ_SECONDS the
# time limit (default 120); the log and any failing input go to ORVEX_FUZZ_LOGS (default
# build/asan), named after the target. Exit status 0 when the search ended clean.
# Every sanitizer report fails the run: AddressSanitizer's end the process, and UBSan's (whose
# checks recover, so that the suppressed ones can be let through) are made fatal here too, so a
# run that meets undefined behaviour writes the input and fails instead of printing and going on.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=$1
shift
name=$(basename "$target")
logs=${ORVEX_FUZZ_LOGS:-$root/build/asan}
log="$logs/$name.log"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "fuzzing $name: ${ORVEX_FUZZ_RUNS:-10000} inputs from seed ${ORVEX_FUZZ_SEED:-1}, at most ${ORVEX_FUZZ_SECONDS:-120}s"
# The scheduler's rare features are those seen fewer than 32 times (not 255): as many edges
# reached, in three quarters of the time (docs/ci-costs.md).
if ! UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 suppressions=$root/scripts/ubsan-suppressions.txt" "$target" \
    -seed="${ORVEX_FUZZ_SEED:-1}" -runs="${ORVEX_FUZZ_RUNS:-10000}" -max_total_time="${ORVEX_FUZZ_SECONDS:-120}" \
    -rss_limit_mb=2048 -print_final_stats=1 -entropic_feature_frequency_threshold=32 \
    -artifact_prefix="$logs/$name-" "$work" "$@" > "$log" 2>&1; then
  tail -60 "$log"
  echo "fuzz target $name failed (log: $log)" >&2
  exit 1
fi
