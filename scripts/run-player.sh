#!/usr/bin/env bash
# Installs the packages, builds everything (optimised), builds the content and runs the Player
# on it headless for a few hundred frames. Extra arguments go to the Player
# (e.g. --frames 1000, or leave out --headless by setting ORVEX_WINDOWED=1).
# With --game first, it runs the game's road instead: it starts the local game web service
# (127.0.0.1:8090, one account "ANN" whose password ORVEX_DEMO_PASSWORD sets, "demo" by
# default) and the local game server, then the Player from the game's start scene, opened with
# an address that signs that account in; both servers stop when the Player ends.
set -euo pipefail
game=0
if [ "${1:-}" = --game ]; then game=1; shift; fi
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
if [ "$game" = 0 ]; then
  exec build/release/Classes/Player --data "$data" $mode --frames 300 "$@"
fi
road=build/release/Content/GameRoad
[ -f "$road/globalgamemanagers" ] || { echo "run-player: no game-road content in $road" >&2; exit 1; }
password=${ORVEX_DEMO_PASSWORD:-demo}
build/release/Tools/GameWebService --port 8090 --account "ANN:$password" &
web=$!
build/release/Tools/GameServer &
server=$!
trap 'kill "$web" "$server" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
sleep 1
encoded=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$password")
build/release/Classes/Player --data "$road" $mode --frames 600 --web-servers http://127.0.0.1:8090 \
  --open-url "orvexpoker://signin?user=ANN&password=$encoded" "$@"
