#!/usr/bin/env bash
# Sweeps for tests that pass or fail by the order they run in. Each chosen test program runs
# whole in one process, shuffled (--orvex_one_process --gtest_shuffle, as its CTest entry runs
# it), once at each of a list of seeds: a test that fails at one seed but not in a process of its
# own finds another test leaving state behind (docs/test-process-isolation.md). One CTest run
# meets one order (ORVEX_TEST_SEED, default 1); this meets twenty.
# Prints a line per program and seed (pass or fail, with the failing tests' names), then a table
# of programs by seeds, and exits non-zero if any run failed. A failing order is met again with
#   cd <build> && ORVEX_TEST_SEED=<seed> ./<program> --orvex_one_process --gtest_shuffle
# and a filter naming a subset of the tests keeps their order (gtest shuffles all registered
# tests by the seed, then skips the unselected), so the test that leaves the state can be found
# by halving the tests that ran before the failing one.
# Usage: scripts/test-sweep.sh [--build DIR] [--seeds "1 2 3"] [--programs "GameTests UITests"]
#                              [--jobs N] [--logs DIR] [--time-limit SECONDS]
#   --build       the build folder with the test programs (default build/test; the programs and
#                 the content targets must be built: cmake --build DIR --target <program>
#                 PlayerContent GameFlowContent)
#   --seeds       the shuffle seeds (default twenty, among them 1, 7, 4242, 5555, 31337, 90210)
#   --programs    the programs (default every one CMakeLists.txt names in ORVEX_ONE_PROCESS_PROGRAMS)
#   --jobs        runs at once, each a process of its own (default 4). The servers the tests
#                 start take the system's choice of port, so runs of one program do not collide.
#   --logs        where each run's output goes, <program>-<seed>.log (default DIR/test-sweep)
#   --time-limit  each test's limit in seconds (default 300, as CTest's)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=build/test
seeds="1 2 3 7 11 42 99 123 777 1000 2027 4242 5555 8080 12345 27182 31337 65521 90210 99991"
programs=""
jobs=4
logs=""
limit=300
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --seeds) seeds=$2; shift 2 ;;
    --programs) programs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --logs) logs=$2; shift 2 ;;
    --time-limit) limit=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "test-sweep: unknown option $1 (--help lists them)" >&2; exit 2 ;;
  esac
done
if [ -z "$programs" ]; then
  programs=$(sed -n 's/^ *set(ORVEX_ONE_PROCESS_PROGRAMS \(.*\))$/\1/p' CMakeLists.txt | head -n 1)
  [ -n "$programs" ] || { echo "test-sweep: no ORVEX_ONE_PROCESS_PROGRAMS in CMakeLists.txt" >&2; exit 2; }
fi
[ -d "$build" ] || { echo "test-sweep: no build folder $build" >&2; exit 2; }
# The programs run in the build folder, as CTest runs them (their content paths are relative to it).
build=$(cd "$build" && pwd)
[ -n "$logs" ] || logs=$build/test-sweep
mkdir -p "$logs"
logs=$(cd "$logs" && pwd)
case $jobs in ''|*[!0-9]*|0) echo "test-sweep: --jobs takes a count" >&2; exit 2 ;; esac

# One run: its output to <logs>/<program>-<seed>.log, its verdict to <logs>/<program>-<seed>.result
# (first line PASS or FAIL with the count of tests and seconds, then a failing test a line).
run_one() { # run_one <program> <seed>
  local program=$1 seed=$2 log=$logs/$1-$2.log result=$logs/$1-$2.result rc=0 start
  start=$(date +%s)
  if [ ! -x "$build/$program" ]; then
    printf 'FAIL no program at %s\n(not built)\n' "$build/$program" > "$result"
    return
  fi
  (cd "$build" && ORVEX_TEST_SEED=$seed "./$program" --orvex_one_process --gtest_shuffle \
    --orvex_test_time_limit="$limit") > "$log" 2>&1 < /dev/null || rc=$?
  local seconds=$(( $(date +%s) - start ))
  local ran; ran=$(grep -a -o '^\[==========\] [0-9]* tests* from' "$log" | tail -n 1 | awk '{ print $2 }')
  # TestMain names each failure once at the end, "<Suite.Name>: <how>" ("failed in one process",
  # or how a test run apart in a process of its own ended), and a failure of the run as such
  # ("the run in one process failed outside its tests", "the filter ... selects no test").
  local failed; failed=$(grep -a '^\[  FAILED  \] [A-Za-z0-9_/.]*: \|^\[  FAILED  \] the ' "$log" | sed 's/^\[  FAILED  \] //; s/^\([A-Za-z0-9_/.]*\): .*$/\1/' | sort -u)
  if [ "$rc" -eq 0 ]; then
    printf 'PASS %s tests, %ss\n' "${ran:-?}" "$seconds" > "$result"
  else
    if [ -z "$failed" ]; then
      # Ended before its summary (a crash, a signal): the test that was running.
      local last; last=$(grep -a '^\[ RUN      \]' "$log" | tail -n 1 | sed 's/^\[ RUN      \] //')
      failed="ended with status $rc${last:+ during $last}"
    fi
    { printf 'FAIL %s tests, %ss, status %s\n' "${ran:-?}" "$seconds" "$rc"; printf '%s\n' "$failed"; } > "$result"
  fi
}

report() { # report <program> <seed>
  local result=$logs/$1-$2.result
  local head; head=$(head -n 1 "$result")
  printf '%-5s %-18s seed %-6s %s\n' "${head%% *}" "$1" "$2" "${head#* }"
  tail -n +2 "$result" | sed 's/^/        /'
}

echo "test-sweep: $programs"
echo "            at seeds $seeds, $jobs at once, in $build (logs in $logs)"
declare -a queue=()
for program in $programs; do
  for seed in $seeds; do
    rm -f "$logs/$program-$seed.result"
    queue+=("$program $seed")
  done
done
# A pool of $jobs runs; each run's line is printed as it ends.
declare -A running=()
for item in "${queue[@]}"; do
  while [ "${#running[@]}" -ge "$jobs" ]; do
    wait -n 2>/dev/null || true
    for pid in "${!running[@]}"; do
      if ! kill -0 "$pid" 2>/dev/null; then report ${running[$pid]}; unset "running[$pid]"; fi
    done
  done
  run_one $item &
  running[$!]=$item
done
while [ "${#running[@]}" -gt 0 ]; do
  wait -n 2>/dev/null || true
  for pid in "${!running[@]}"; do
    if ! kill -0 "$pid" 2>/dev/null; then report ${running[$pid]}; unset "running[$pid]"; fi
  done
done

# The table: a program a row, a seed a column; "ok", or the count of failing tests.
echo
printf '%-18s' "program \\ seed"
for seed in $seeds; do printf ' %6s' "$seed"; done
echo
failures=0
for program in $programs; do
  printf '%-18s' "$program"
  for seed in $seeds; do
    result=$logs/$program-$seed.result
    if [ -f "$result" ] && head -n 1 "$result" | grep -q '^PASS'; then
      printf ' %6s' ok
    else
      failures=$((failures + 1))
      count=$([ -f "$result" ] && tail -n +2 "$result" | grep -c . || echo 0)
      printf ' %6s' "F$count"
    fi
  done
  echo
done
runs=$(( $(wc -w <<< "$programs") * $(wc -w <<< "$seeds") ))
if [ "$failures" -gt 0 ]; then
  echo "test-sweep: $failures of $runs runs failed (F<n>: n tests failed; the lines above name them)"
  exit 1
fi
echo "test-sweep: all $runs runs passed"
