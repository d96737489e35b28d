#!/usr/bin/env bash
# Builds the benchmark programs optimised (Release, in build/bench; the test build is -O1) and
# runs each of them, printing its ratio summary; the full output goes to build/bench/<Name>.log.
# Each program runs our code beside its peer in one process, and the repetitions of all its
# benchmarks run in a shuffled order, so that a burst of load on a shared machine falls on
# ours and the peer alike; the fastest repetition of each is kept. The ratios hold up on a
# busy machine better than the times do; the load average is printed with each program.
# Usage: scripts/bench.sh [name-pattern]   (e.g. 'Memory|Thread'; default: every program)
#   ORVEX_BENCH_REPETITIONS=n  repeat each benchmark n times and keep the fastest (default 5)
#   ORVEX_JOBS=n               build jobs (default: the processors)
# A program whose target line (RatioReporter's PrintTarget: "target missed: <figure> at most|at
# least <target> -- <name>") misses by less than a fifth while the load average, at its start or
# end, was over the processor count is run once more, and both runs' summaries are printed: on a
# loaded machine such a miss is as likely the load's as the code's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-packages.sh

jobs=${ORVEX_JOBS:-$(nproc)}
pattern=${1:-.}
repetitions=${ORVEX_BENCH_REPETITIONS:-5}
dir=build/bench

mkdir -p "$dir"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEX_BUILD_BENCHMARKS=ON -DORVEX_BUILD_TESTS=OFF \
  > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; exit 1; }
programs=$(sed -n 's/^orvex_benchmark(\([A-Za-z0-9]*\) .*/\1/p' Benchmarks/CMakeLists.txt | grep -E "$pattern" || true)
[ -n "$programs" ] || { echo "no benchmark program matches '$pattern'" >&2; exit 1; }
# The build's own output goes to its log; the console says what is being built and how far it is
# (a build from nothing takes many minutes), one line each tenth of the way.
echo "bench: building $(echo $programs | wc -w) benchmark programs in $dir (Release, $jobs jobs; output in $dir/build.log)"
# shellcheck disable=SC2086
cmake --build "$dir" -j "$jobs" --target $programs 2>&1 | tee "$dir/build.log" \
  | awk '/^\[[0-9]+\/[0-9]+\]/ { split(substr($1, 2, length($1) - 2), a, "/"); step = int(a[1] * 10 / a[2]);
         if (step > last) { last = step; printf "bench: build %d%% (%s of %s steps)\n", step * 10, a[1], a[2]; fflush() } }' \
  || { tail -40 "$dir/build.log"; exit 1; }
echo "bench: built"

# The 1-minute load average.
load1() { cut -d' ' -f1 /proc/loadavg; }
# Runs the program into its log; false when it failed.
run() {
  "$dir/Benchmarks/$1" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true --benchmark_color=false > "$2" 2>&1
}
summary() { sed -n '/^== Ratios ==$/,$p' "$1" | tail -n +2; }
# The number of the summary's target lines that missed by less than a fifth of the target.
near_misses() {
  summary "$1" | awk '$1 == "target" && $2 == "missed:" {
      figure = $3 + 0; target = $6 + 0
      if ($4 " " $5 == "at most") near = target > 0 && figure <= target * 1.2
      else near = figure > 0 && figure * 1.2 >= target
      if (near) n++
    } END { print n + 0 }'
}

cores=$(nproc)
status=0
for program in $programs; do
  log="$dir/$program.log"
  before=$(load1)
  echo "== $program (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
  if run "$program" "$log"; then
    summary "$log"
    after=$(load1)
    near=$(near_misses "$log")
    if [ "$near" -gt 0 ] && awk -v a="$before" -v b="$after" -v c="$cores" 'BEGIN { exit !(a > c || b > c) }'; then
      echo
      echo "-- $program again: $near figure(s) missed by under 20% at load average $before-$after on $cores processors (load average now: $(cut -d' ' -f1-3 /proc/loadavg); first run: $log)"
      if run "$program" "$dir/$program.rerun.log"; then
        summary "$dir/$program.rerun.log"
      else
        tail -20 "$dir/$program.rerun.log"
        echo "$program failed on its second run (full output: $dir/$program.rerun.log)" >&2
        status=1
      fi
    fi
  else
    tail -20 "$log"
    echo "$program failed (full output: $log)" >&2
    status=1
  fi
  echo
done
exit $status
