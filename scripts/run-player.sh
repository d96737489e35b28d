#!/usr/bin/env bash
# Installs the packages, builds the main program (optimised) and runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-packages.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEX_BUILD_TESTS=OFF > /dev/null
cmake --build build/release -j "$(nproc)" --target Player
exec build/release/Classes/Player "$@"
