#!/usr/bin/env bash
# Installs the packages, builds every test program and runs all tests; then the sanitizer
# steps: the thread tests under ThreadSanitizer and all tests under AddressSanitizer + UBSan.
# Usage: scripts/test.sh [--quick]   (--quick: the plain test build only)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-packages.sh

jobs=$(nproc)
quick=0
[ "${1:-}" = "--quick" ] && quick=1

configure() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=OrvexTest "$@" > "$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; exit 1; }
}

mkdir -p build
configure build/test -DORVEX_BUILD_BENCHMARKS=ON
cmake --build build/test -j "$jobs"
(cd build/test && ctest -j "$jobs" --output-on-failure --timeout 300 --no-tests=error)

# The Player in a window on a virtual X server: after 30 frames its window must show the first
# scene's clear colour (read back from the window, written as PNG, checked pixel by pixel).
shot=build/test/window-check.png
rm -f "$shot"
if ! timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" build/test/Classes/Player --data build/test/Content/Data \
    --frames 30 --screenshot "$shot" > build/test/window-check.log 2>&1 || grep -q "no window" build/test/window-check.log; then
  tail -40 build/test/window-check.log
  echo "window check: the Player did not run in a window" >&2
  exit 1
fi
python3 scripts/check-window-colour.py "$shot" Content/PlayerContent.txt

if [ $quick -eq 0 ]; then
  # Thread code under ThreadSanitizer: allocators, stream buffer, job system, locks, client queues.
  thread_tests=$(grep -vE '^\s*(#|$)' scripts/thread-tests.txt | paste -sd'|')
  configure build/tsan -DORVEX_SANITIZE=thread
  cmake --build build/tsan -j "$jobs" --target RuntimeTests ServerClientTests ToolsTests ShellTests
  (cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan-suppressions.txt" \
    ctest -j "$jobs" --output-on-failure --timeout 600 --no-tests=error \
      -L 'RuntimeTests|ServerClientTests|ToolsTests|ShellTests' -R "$thread_tests")

  # Memory errors: everything under AddressSanitizer and UBSan.
  configure build/asan -DORVEX_SANITIZE=address
  cmake --build build/asan -j "$jobs"
  (cd build/asan && ASAN_OPTIONS="detect_leaks=0" UBSAN_OPTIONS="print_stacktrace=1" \
    ctest -j "$jobs" --output-on-failure --timeout 600)

  # Parsers of outside data: every fuzz target runs a bounded time from its seed corpus.
  CC=clang CXX=clang++ configure build/fuzz -DORVEX_SANITIZE=fuzzer -DORVEX_FUZZ=ON -DORVEX_BUILD_TESTS=OFF
  cmake --build build/fuzz -j "$jobs"
  if [ -s build/fuzz/fuzz-targets.txt ]; then
    while read -r target corpora; do
      work=$(mktemp -d)
      echo "fuzzing $(basename "$target") for ${ORVEX_FUZZ_SECONDS:-30}s"
      # shellcheck disable=SC2086
      "$target" -max_total_time="${ORVEX_FUZZ_SECONDS:-30}" -rss_limit_mb=2048 -print_final_stats=1 \
        "$work" $corpora > "build/fuzz/$(basename "$target").log" 2>&1 \
        || { tail -60 "build/fuzz/$(basename "$target").log"; exit 1; }
      rm -rf "$work"
    done < build/fuzz/fuzz-targets.txt
  fi
fi
