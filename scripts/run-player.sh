#!/usr/bin/env bash
# Installs the packages, builds everything (optimised), builds the content and runs the Player
# on it headless for a few hundred frames. Extra arguments go to the Player
# (e.g. --frames 1000, or leave out --headless by setting ORVEX_WINDOWED=1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-packages.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEX_BUILD_TESTS=OFF > /dev/null
cmake --build build/release -j "$(nproc)"
# The content tool's target writes the data folder into the build tree.
if cmake --build build/release --target help | grep -q '^ContentBuilder'; then
  cmake --build build/release -j "$(nproc)" --target ContentBuilder
fi
data=${ORVEX_DATA:-}
if [ -z "$data" ]; then
  found=$(find build/release -name globalgamemanagers -type f -print -quit 2>/dev/null || true)
  [ -n "$found" ] && data=$(dirname "$found")
fi
if [ -z "$data" ]; then
  echo "run-player: no data folder was built (set ORVEX_DATA to one)" >&2
  exit 1
fi
mode=--headless
[ "${ORVEX_WINDOWED:-0}" = 1 ] && mode=
exec build/release/Classes/Player --data "$data" $mode --frames 300 "$@"
