#!/usr/bin/env bash
# Installs the packages, then builds and runs the two sanitizer builds: the thread tests under
# ThreadSanitizer (GCC, which also makes it the run's GCC warnings-as-errors check of the code it
# compiles), and one clang build under AddressSanitizer + UBSan that builds everything (the
# Player, the tools, the benchmarks) and runs every test, the window check and every fuzz target.
# The full run has no plain build: every test runs under AddressSanitizer + UBSan, and a third
# compilation of the tree would only run them again unchecked (docs/ci-costs.md).
# Each step's wall and CPU time (user + sys of all it ran) and each test step's count of tests
# are printed at the end, with the lines of C++ and the minutes per 1,000 lines, and written to
# build/step-times.txt (docs/ci-costs.md says what the steps cost and why they are so).
# Usage: scripts/test.sh [--quick] [--plain] [--headers]   (--quick: the plain GCC build, all its
# tests and the window check only, the quick check for a developer; --plain: a full run that also
# builds and tests the plain build first; --headers: also check that every header compiles on its
# own, scripts/check-headers.sh). ORVEX_JOBS sets the job count (default: every core);
# ORVEX_SMALL_DISK=1 removes the ThreadSanitizer folder once its tests pass (as .ci/run asks). The
# test programs CMakeLists.txt names in ORVEX_ONE_PROCESS_PROGRAMS run whole in one process in a
# shuffled order: ORVEX_TEST_SEED chooses the order (default 1, printed with the step; the same
# seed replays the same order), the other programs run each test in a process of its own. The fuzz step replays a
# fixed search: ORVEX_FUZZ_SEED (default 1; 0 picks a new random seed each run, for exploring)
# and ORVEX_FUZZ_RUNS inputs per target (default 10000), with ORVEX_FUZZ_SECONDS (default 120)
# as each target's time limit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mkdir -p build

# Step timing: wall time and CPU time (user+sys of every process the step ran) per step.
times_file=$(mktemp)
step_names=(); step_walls=(); step_cpus=(); step_tests=()
# `times` must run in this shell (a subshell counts only its own children), so callers run
# it and cpu_centis only reads its output.
cpu_centis() { # children's user+sys so far, in hundredths of a second
  awk 'NR==2 { t=0; for (i=1;i<=2;i++) { split($i,a,"m"); sub("s","",a[2]); t+=a[1]*60+a[2] } printf "%d\n", t*100 }' "$times_file"
}
now_centis() { local n; n=$(date +%s%N); echo $((n / 10000000)); }
step_wall0=0; step_cpu0=0; step_name=""; step_count=""
step() { # step <name>: ends the running step (if any) and starts the next
  step_end
  times > "$times_file"; step_name=$1; step_wall0=$(now_centis); step_cpu0=$(cpu_centis); step_count=""
  echo "== step: $step_name"
}
step_end() {
  [ -n "$step_name" ] || return 0
  times > "$times_file"
  step_names+=("$step_name"); step_walls+=($(( $(now_centis) - step_wall0 ))); step_cpus+=($(( $(cpu_centis) - step_cpu0 )))
  step_tests+=("$step_count")
  # As it ends, so that a run cut short still shows what its steps cost.
  echo "== step done: $step_name, $(fmt "${step_walls[-1]}") wall, $(fmt "${step_cpus[-1]}") cpu${step_count:+, $step_count tests}"
  step_name=""
}
fmt() { printf '%d:%02d' $(($1 / 6000)) $(($1 / 100 % 60)); }
# The tests a test step ran: each test program run by CTest adds a line "passed skipped failed"
# to the file ORVEX_TEST_TALLY names (Runtime/Testing/TestMain.cpp).
run_ctest() { # run_ctest <build dir> <ctest arguments...>
  local tally=$root/$1/test-tally.txt rc=0
  rm -f "$tally"
  (cd "$1" && shift && ORVEX_TEST_TALLY=$tally ctest "$@") || rc=$?
  if [ -f "$tally" ]; then
    step_count=$(awk '{ p += $1; s += $2; f += $3 } END { printf "%d", p + s + f; if (s) printf " (%d skipped)", s; if (f) printf " (%d failed)", f }' "$tally")
    rm -f "$tally"
  fi
  return $rc
}
cpp_lines() { # the lines of C++ in the tree
  { git ls-files -z '*.cpp' '*.h' '*.c' '*.cc' '*.hpp' '*.inl' '*.def' 2>/dev/null \
      || find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.cc' -o -name '*.hpp' -o -name '*.inl' -o -name '*.def' \) -print0; } \
    | xargs -0 cat 2>/dev/null | wc -l
}
step_report() {
  local status=$?
  step_end
  local i tw=0 tc=0 lines
  lines=$(cpp_lines)
  {
    printf '%-28s %9s %9s  %s\n' "step" "wall" "cpu" "tests"
    for i in "${!step_names[@]}"; do
      printf '%-28s %9s %9s  %s\n' "${step_names[$i]}" "$(fmt "${step_walls[$i]}")" "$(fmt "${step_cpus[$i]}")" "${step_tests[$i]}"
      tw=$((tw + step_walls[i])); tc=$((tc + step_cpus[i]))
    done
    printf '%-28s %9s %9s\n' "total" "$(fmt "$tw")" "$(fmt "$tc")"
    [ "$status" -eq 0 ] || echo "(the run failed: exit status $status)"
    echo "lines of C++: $lines; minutes per 1,000 lines: $(awk -v w="$tw" -v l="$lines" 'BEGIN { if (l > 0) printf "%.3f", w / 6000 / (l / 1000) }') wall, $(awk -v c="$tc" -v l="$lines" 'BEGIN { if (l > 0) printf "%.3f", c / 6000 / (l / 1000) }') cpu"
  } | tee build/step-times.txt
}
trap step_report EXIT

step install
bash scripts/install-packages.sh

jobs=${ORVEX_JOBS:-$(nproc)}
# Mesa's software rasteriser draws in the thread that asks: its own worker threads (one per core)
# only contend with the test programs and Players running side by side, and cost a road's Player
# a tenth more CPU for the same pixels (docs/ci-costs.md).
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
quick=0
plain=0
headers=0
for argument in "$@"; do
  case $argument in
    --quick) quick=1; plain=1 ;;
    --plain) plain=1 ;;
    --headers) headers=1 ;;
    *) echo "scripts/test.sh: unknown argument $argument" >&2; exit 2 ;;
  esac
done
# One shuffle order for the whole run, so that a failure it shows is met again with the same seed.
export ORVEX_TEST_SEED=${ORVEX_TEST_SEED:-1}
echo "tests run in one process are shuffled with seed $ORVEX_TEST_SEED (ORVEX_TEST_SEED=$ORVEX_TEST_SEED replays the order)"

configure() { # dir, extra cmake args...
  local dir=$1; shift
  # Warnings are errors in every CI build (the project's own code; the packages' headers are
  # system headers, docs/compiler-warnings.md).
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=OrvexTest -DORVEX_WERROR=ON "$@" > "$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; exit 1; }
}

# The Player in a window on a virtual X server: after 150 frames of 1/60 s its window must show
# the first scene, its falling cube at rest and the panel opened, and after 210 frames the
# sign-in screen come up over it (read back from the window, written as PNG, checked pixel by
# pixel; the runs are alike but for their length, the clock advancing 1/60 s a frame).
window_check() { # build dir
  local build=$1 frames shot
  for frames in 150 210; do
    shot=$build/window-check-$frames.png
    rm -f "$shot"
    if ! timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" "$build/Classes/Player" --data "$build/Content/Data" \
        --frames $frames --frame-time 0.0166667 --screenshot "$shot" > "$build/window-check-$frames.log" 2>&1 || grep -q "no window" "$build/window-check-$frames.log"; then
      tail -40 "$build/window-check-$frames.log"
      echo "window check: the Player did not run in a window" >&2
      exit 1
    fi
    python3 scripts/check-window-colour.py "$shot" Content/PlayerContent.txt --seconds "$(python3 -c "print($frames / 60)")"
  done
}

if [ $plain -eq 1 ]; then
  step "plain configure"
  configure build/test -DORVEX_BUILD_BENCHMARKS=ON
  step "plain build"
  cmake --build build/test -j "$jobs"
  step "plain tests (seed $ORVEX_TEST_SEED)"
  run_ctest build/test -j "$jobs" --output-on-failure --timeout 300 --no-tests=error
  if [ $headers -eq 1 ]; then
    step "header check"
    bash scripts/check-headers.sh build/test
    headers=0
  fi
  step "window check"
  window_check build/test
fi

if [ $quick -eq 0 ]; then
  # Thread code under ThreadSanitizer: allocators, stream buffer, job system, locks, client
  # queues. The build holds only the test files of these tests and the libraries they link, and
  # CTest's entries hold only these tests (cmake/OrvexTestDiscovery.cmake).
  step "tsan configure"
  # Each thread test keeps a process of its own here: the one-process runs are checked plain and
  # under AddressSanitizer.
  configure build/tsan -DORVEX_SANITIZE=thread -DORVEX_TEST_SELECTION="$root/scripts/thread-tests.txt" -DORVEX_ONE_PROCESS_PROGRAMS=""
  step "tsan build"
  cmake --build build/tsan -j "$jobs" --target OrvexTestPrograms
  step "tsan tests"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan-suppressions.txt" \
    run_ctest build/tsan -j "$jobs" --output-on-failure --timeout 600 --no-tests=error
  # On a small disk (ORVEX_SMALL_DISK=1, as .ci/run sets it) the folder goes once its tests
  # passed: the AddressSanitizer build that follows needs the room. A failed run keeps it, and a
  # developer's run keeps it for the next run to build on (docs/ci-costs.md).
  if [ "${ORVEX_SMALL_DISK:-0}" = 1 ]; then
    rm -rf build/tsan
  fi

  # Memory errors and parsers of outside data, from one clang build: every test under
  # AddressSanitizer + UBSan (any UBSan report fails the test), then every fuzz target a
  # bounded time from its seed corpus (the libraries carry the fuzzer's coverage too).
  step "asan configure"
  # A build folder an older run made with GCC keeps its compiler: it is made anew.
  if [ -f build/asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang' build/asan/CMakeCache.txt; then
    rm -rf build/asan
  fi
  CC=clang CXX=clang++ configure build/asan -DORVEX_SANITIZE=address -DORVEX_FUZZ=ON -DORVEX_BUILD_BENCHMARKS=ON
  step "asan build"
  cmake --build build/asan -j "$jobs"
  step "asan tests (seed $ORVEX_TEST_SEED)"
  export ASAN_OPTIONS="detect_leaks=0" UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 suppressions=$root/scripts/ubsan-suppressions.txt"
  run_ctest build/asan -j "$jobs" --output-on-failure --timeout 600 --no-tests=error
  if [ $headers -eq 1 ]; then
    step "header check"
    bash scripts/check-headers.sh build/asan
  fi
  step "window check (AddressSanitizer + UBSan)"
  window_check build/asan
  unset ASAN_OPTIONS UBSAN_OPTIONS

  # The fuzz targets run side by side, one per job, each its own fixed search
  # (scripts/fuzz-run.sh): CI replays the search the last local run made, so a failure there is
  # one a developer can run again.
  step "fuzz runs"
  export ORVEX_FUZZ_SECONDS ORVEX_FUZZ_RUNS ORVEX_FUZZ_SEED
  if [ -s build/asan/fuzz-targets.txt ]; then
    # Last listed first: the list ends with the game's and the servers' targets, which play whole
    # tables an input and take the longest; started first, the quick ones fill in after them and
    # no core is left waiting on one long target at the end.
    tac build/asan/fuzz-targets.txt | xargs -P "$jobs" -L 1 bash scripts/fuzz-run.sh \
      || { echo "fuzz runs: a target failed" >&2; exit 1; }
  fi
fi
