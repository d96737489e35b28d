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

status=0
for program in $programs; do
  echo "== $program (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
  if "$dir/Benchmarks/$program" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true --benchmark_color=false > "$dir/$program.log" 2>&1; then
    sed -n '/^== Ratios ==$/,$p' "$dir/$program.log" | tail -n +2
  else
    tail -20 "$dir/$program.log"
    echo "$program failed (full output: $dir/$program.log)" >&2
    status=1
  fi
  echo
done
exit $status
