#!/usr/bin/env bash
# The command-line programs as a person meets them, with the programs of a built tree (CTest runs
# it from the plain build; no Release tree is built).
#   scripts/command-line-tests.sh ToolUsage <build dir>   every option each tool accepts is taken
#                                                          and listed in its --help
#   scripts/command-line-tests.sh RunPlayer <build dir>   scripts/run-player.sh's help, bad options,
#                                                          taken ports, failing servers, run folders
#                                                          and the missing display
#   scripts/command-line-tests.sh FuzzRun <build dir>     scripts/fuzz-run.sh fails a search that
#                                                          meets a UBSan report (the fuzz build)
# Ports: only 127.0.0.1, each one the system picked free (port 0).
set -uo pipefail
case_name=$1
build=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
holders=()
cleanup() { [ ${#holders[@]} -eq 0 ] || kill "${holders[@]}" 2> /dev/null; wait 2> /dev/null; rm -rf "$work"; }
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
# expect <what> <wanted status> <status> <text file> <text it must hold>...
expect() {
  local what=$1 wanted=$2 status=$3 file=$4 text
  shift 4
  [ "$status" = "$wanted" ] || { fail "$what: exit status $status, not $wanted"; sed 's/^/  | /' "$file" >&2; }
  for text in "$@"; do
    grep -qF -- "$text" "$file" || { fail "$what: no '$text' in its output"; sed 's/^/  | /' "$file" >&2; }
  done
}
# free_ports <count>: ports the system chose free, one a line (closed again, so a server may take them).
free_ports() {
  python3 -c '
import socket, sys
held = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in held: s.bind(("127.0.0.1", 0))
print("\n".join(str(s.getsockname()[1]) for s in held))' "$1"
}

tool_usage() {
  # Each row: program, then one call that holds the option under test and ends with --help (the
  # option must be taken, and the usage it prints must name it).
  local rows=(
    "GameServer|--port|--port 0"
    "GameServer|--host|--host 127.0.0.1"
    "GameServer|--realm|--realm tables"
    "GameServer|--reconnect|--reconnect 30"
    "GameServer|--user|--user ann:secret"
    "GameServer|--legacy-port|--legacy-port -1"
    "GameServer|--http-port|--http-port -1"
    "GameServer|--tunnel-port|--tunnel-port -1"
    "GameServer|--websocket-port|--websocket-port 0"
    "GameServer|--room|--room Lounge"
    "GameServer|--seed|--seed 7"
    "GameServer|--dealer-room|--dealer-room Dealer:holdem"
    "GameServer|bots=|--dealer-room Dealer:tableb,50,100,2000,10000,seats=9,bots=0/6/7"
    "GameServer|--balance|--balance ann:30000"
    "GameWebService|--port|--port 0"
    "GameWebService|--host|--host 127.0.0.1"
    "GameWebService|--version|--version 1.2"
    "GameWebService|--zone|--zone poker"
    "GameWebService|--account|--account ann:secret:250"
    "GameWebService|--room-port|--room-port 9339"
    "GameWebService|--newer-room-port|--newer-room-port 9933"
    "Player|--data|--data somewhere"
    "Player|--headless|--headless"
    "Player|--frames|--frames 3"
    "Player|--seconds|--seconds 2"
    "Player|--quit-on|--quit-on done"
    "Player|--quit-when|--quit-when done.flag"
    "Player|--pace-holds|--pace-holds"
    "Player|--frame-time|--frame-time 0.5"
    "Player|--report-clock|--frame-time 0.5 --report-clock 2"
    "Player|--screenshot|--screenshot a.png@Home+3"
    "Player|--tap|--tap 1,2@3"
    "Player|--window|--window 960x720"
    "Player|--tap-space|--tap-space 640x480"
    "Player|--hold|--hold ready@4"
    "Player|--snapshot-every|--snapshot-every 60 shots"
    "Player|--audio-wav|--audio-wav a.wav"
    "Player|--pause|--pause 5,1"
    "Player|--picture-folder|--picture-folder pictures"
    "Player|--web-servers|--web-servers http://127.0.0.1:1"
    "Player|--connectivity-url|--connectivity-url http://127.0.0.1:1/api/network-check"
    "Player|--game-server|--game-server 127.0.0.1:1"
    "Player|--open-url|--open-url orvexpoker://signin"
    "Player|--newer-game-port|--newer-game-port 9933"
    "Player|--verbose|--verbose"
  )
  local row program option call path status
  for row in "${rows[@]}"; do
    IFS='|' read -r program option call <<< "$row"
    case $program in Player) path=$build/Classes/Player ;; *) path=$build/Tools/$program ;; esac
    # shellcheck disable=SC2086
    timeout 20 "$path" $call --help > "$work/out" 2>&1; status=$?
    expect "$program $call --help" 0 "$status" "$work/out" "usage: $program" "$option"
  done
  # An unknown option: refused with status 2, named, with the usage.
  for program in GameServer GameWebService Player; do
    case $program in Player) path=$build/Classes/Player ;; *) path=$build/Tools/$program ;; esac
    timeout 20 "$path" --no-such-option 1 > "$work/out" 2>&1; status=$?
    expect "$program --no-such-option" 2 "$status" "$work/out" "'--no-such-option'" "usage: $program"
  done
  # A dealer room's bot seats past its seats, one seat twice, or at a banker room, and a
  # three-card room of more seats than its screen shows: refused.
  for call in "Dealer:holdem,bots=0/6" "Dealer:tableb,seats=9,bots=6/6" "Dealer:banker,bots=0/6/7" "Dealer:holdem,bots=0,5,10,200,2000" "Dealer:threecard,seats=7"; do
    timeout 20 "$build/Tools/GameServer" --port 0 --legacy-port -1 --http-port -1 --tunnel-port -1 --dealer-room "$call" > "$work/out" 2>&1; status=$?
    expect "GameServer --dealer-room $call" 2 "$status" "$work/out" "'--dealer-room'" "usage: GameServer"
  done
  # The Player's refusals end on where its options are listed.
  for call in "--no-such-option" "--frames many" "--data"; do
    # shellcheck disable=SC2086
    timeout 20 "$build/Classes/Player" $call > "$work/out" 2>&1; status=$?
    expect "Player $call" 2 "$status" "$work/out" "'Player --help' lists the options"
    [ "$(tail -n 1 "$work/out")" = "Player: options refused; 'Player --help' lists the options it takes" ] ||
      fail "Player $call ends on '$(tail -n 1 "$work/out")'"
  done
  # The Player asked for no --headless where no display is reachable: it runs headless and says so.
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$build/Classes/Player" --data "$build/Content/Data" --frames 1 > "$work/out" 2>&1
  expect "Player without --headless and without a display" 0 "$?" "$work/out" "no display reachable" "running headless" "Player: 1 frames"
  # The archive builder's options, taken in a build that succeeds; a misspelt one or a bad block
  # size is refused rather than read as a file's name or as 0.
  local tool=$build/Tools/ArchiveTool
  printf 'node bytes' > "$work/node.txt"
  timeout 20 "$tool" --help > "$work/out" 2>&1; status=$?
  expect "ArchiveTool --help" 0 "$status" "$work/out" "usage: ArchiveTool" dump build --stored --lz4 --block --help
  for call in "--stored" "--lz4" "--block 4096" "--stored --block 1"; do
    # shellcheck disable=SC2086
    timeout 20 "$tool" build "$work/a.archive" $call "$work/node.txt=node.txt" > "$work/out" 2>&1; status=$?
    expect "ArchiveTool build $call" 0 "$status" "$work/out"
    timeout 20 "$tool" dump "$work/a.archive" > "$work/out" 2>&1; status=$?
    expect "ArchiveTool dump after build $call" 0 "$status" "$work/out" "node.txt"
  done
  for call in "--lz5" "--block" "--block 12x" "--block 0" "--block -1"; do
    # shellcheck disable=SC2086
    timeout 20 "$tool" build "$work/b.archive" "$work/node.txt" $call > "$work/out" 2>&1; status=$?
    expect "ArchiveTool build $call" 2 "$status" "$work/out" "usage: ArchiveTool"
  done
}

run_player() {
  local script=$root/scripts/run-player.sh status start
  local common=(--no-build --build-dir "$build" --runs-dir "$work/runs")
  bash "$script" --help > "$work/out" 2>&1; status=$?
  expect "run-player --help" 0 "$status" "$work/out" "usage: scripts/run-player.sh" --game --dealer --engine-demo --verbose --no-build --web-port "runs/latest" \
    "--window 960x720"
  # Each row: the call, then the argument the error must name (a Player option before -- is one).
  local row call named display
  for row in "--deler|--deler" "--game --frames 10|--frames" "stray|stray" "--dealer --verbos|--verbos"; do
    IFS='|' read -r call named <<< "$row"
    # shellcheck disable=SC2086
    bash "$script" $call > "$work/out" 2>&1; status=$?
    expect "run-player $call" 2 "$status" "$work/out" "unknown option '$named'" "usage: scripts/run-player.sh"
  done
  bash "$script" --web-port 70000 > "$work/out" 2>&1; status=$?
  expect "run-player --web-port 70000" 2 "$status" "$work/out" "--web-port takes a port" "'70000'"

  # A port another program holds: the run ends at once, naming the port and its holder, before
  # any server starts (and before any run folder is made).
  local ports taken
  python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen()
print(s.getsockname()[1], flush=True)
time.sleep(60)' > "$work/holder" &
  holders+=($!)
  for _ in $(seq 50); do [ -s "$work/holder" ] && break; sleep 0.1; done
  taken=$(cat "$work/holder")
  mapfile -t ports < <(free_ports 3)
  start=$SECONDS
  timeout 10 bash "$script" "${common[@]}" --web-port "$taken" --older-port "${ports[0]}" --newer-port "${ports[1]}" \
    --http-port "${ports[2]}" > "$work/out" 2>&1; status=$?
  expect "run-player with port $taken taken" 1 "$status" "$work/out" "port $taken" "is taken" "--web-port"
  [ $((SECONDS - start)) -lt 10 ] || fail "run-player with a taken port took $((SECONDS - start)) s"
  [ ! -d "$work/runs" ] || fail "run-player with a taken port made a run folder"

  # A server that fails at start-up (here the game server, whose older port the web service
  # took a moment before): the run ends with the server's own last lines.
  mapfile -t ports < <(free_ports 3)
  timeout 20 bash "$script" "${common[@]}" --web-port "${ports[0]}" --older-port "${ports[0]}" --newer-port "${ports[1]}" \
    --http-port "${ports[2]}" > "$work/out" 2>&1; status=$?
  expect "run-player with a server failing at start-up" 1 "$status" "$work/out" "GameServer exited at start-up" "cannot listen"
  [ ! -e "$work/runs/latest" ] || fail "a run whose server failed at start-up is runs/latest"

  # A road that never reaches its table (here its frames end on the sign-in screen): the run
  # fails, its last line naming the road and why, and it is runs/latest (it started its road).
  mapfile -t ports < <(free_ports 4)
  timeout 60 bash "$script" "${common[@]}" --dealer --web-port "${ports[0]}" --older-port "${ports[1]}" --newer-port "${ports[2]}" \
    --http-port "${ports[3]}" -- --frames 5 > "$work/out" 2>&1; status=$?
  expect "run-player --dealer ending before its table" 1 "$status" "$work/out" "Player: 5 frames"
  [ "$(tail -n 1 "$work/out")" = "run-player: the dealer road did not play: it never reached its table (the scene TableScreen)" ] ||
    fail "a road that never reached its table ends on '$(tail -n 1 "$work/out")'"
  grep -qF "$work/runs/$(readlink "$work/runs/latest")" "$work/out" || fail "runs/latest is not the run that started its road"

  # A Player option after -- that the Player refuses: the run ends at once with the Player's
  # reason and where its options are listed, status 2, no run folder made and `latest` left on
  # the run that started.
  local started folders_before
  started=$(readlink "$work/runs/latest")
  folders_before=$(ls "$work/runs")
  mapfile -t ports < <(free_ports 4)
  timeout 60 bash "$script" "${common[@]}" --dealer --web-port "${ports[0]}" --older-port "${ports[1]}" --newer-port "${ports[2]}" \
    --http-port "${ports[3]}" -- --bogus > "$work/out" 2>&1; status=$?
  expect "run-player -- --bogus" 2 "$status" "$work/out" "Player: unknown option '--bogus'" "'Player --help' lists the options" \
    "$build/Classes/Player --help lists them"
  [ "$(readlink "$work/runs/latest")" = "$started" ] || fail "after a Player option refused, runs/latest is $(readlink "$work/runs/latest"), not $started"
  [ "$(ls "$work/runs")" = "$folders_before" ] || fail "a Player option refused made a run folder"

  # A road whose game server stops under it: the run fails and says the road lost its server.
  mapfile -t ports < <(free_ports 4)
  bash "$script" "${common[@]}" --dealer --web-port "${ports[0]}" --older-port "${ports[1]}" --newer-port "${ports[2]}" \
    --http-port "${ports[3]}" -- --frames 100000 --seconds 6 > "$work/out" 2>&1 &
  local road=$! server=
  for _ in $(seq 100); do
    server=$(ss -ltnpH "sport = :${ports[2]}" 2> /dev/null | sed -n 's/.*"GameServer",pid=\([0-9]*\).*/\1/p' | head -1)
    [ -n "$server" ] && grep -qF "Player: scene" "$work/out" && break
    sleep 0.1
  done
  [ -n "$server" ] && kill "$server"
  wait "$road"; status=$?
  expect "run-player --dealer losing its game server" 1 "$status" "$work/out"
  tail -n 1 "$work/out" | grep -qF "run-player: the dealer road did not play: it lost its server: GameServer stopped during the road" ||
    fail "a road that lost its server ends on '$(tail -n 1 "$work/out")'"

  # The console through a stand-in Player that says what the real one says on the second table's
  # and the dealer's roads: the scenes, a hold that never saw its text, the errors and the
  # summary show; the packet dumps under the server client's Info lines (a reply named
  # "t2.refused" in hex and as a tree of values) and the notes of holds that waited stay in the
  # run's player.log. A stand-in that ends before its first scene leaves `latest` on the run
  # before it.
  local fake=$work/fake-build
  mkdir -p "$fake/Classes" "$fake/Content/Data"
  : > "$fake/Content/Data/globalgamemanagers"
  cat > "$fake/Classes/Player" <<'PLAYER'
#!/usr/bin/env bash
if [ -n "${FAKE_PLAYER_FAILS:-}" ]; then echo "Player: the data folder cannot be read"; exit 1; fi
printf 'Player: scene Start (frame 0)\n'
printf '[ServerClient] Info: Data read: Binary size: 87\n'
printf '72 65 66 75 73 65 64 00 01 70 12 00 03 00 06 73 \trefused..p.....s\n'
printf '{ Content: }\n\n\t(text) c: t2.refused\n\t(object) p: \n\t\t(int) status: 0\n'
printf "Player: --hold '/Table Canvas/ActionBar/Fold/Label' seen after 12 frames held, going on at frame 52\n"
printf "Player: --hold 'Round 2' not seen in 60 s of real time (3600 frames held); going on\n"
printf 'TableNetView: sit-down refused\n'
printf ' GL_EXT_robustness GL_EXT_sRGB_write_control GL_EXT_separate_shader_objects GL_EXT_shader_framebuff\n'
printf 'er_fetch GL_KHR_debug GL_KHR_no_error GL_KHR_robustness GL_OES_rgb8_rgba8\n'
printf 'Player: 300 frames\n'
PLAYER
  chmod +x "$fake/Classes/Player"
  local fake_common=(--no-build --build-dir "$fake" --runs-dir "$work/fake-runs" --engine-demo)
  bash "$script" "${fake_common[@]}" > "$work/out" 2>&1; status=$?
  expect "run-player's console" 0 "$status" "$work/out" "Player: scene Start" "'Round 2' not seen in 60 s" "TableNetView: sit-down refused" \
    "Player: 300 frames"
  for text in "t2.refused" "refused..p" "seen after 12 frames held" "GL_KHR_no_error"; do
    grep -qF -- "$text" "$work/out" && { fail "run-player's console shows '$text'"; sed 's/^/  | /' "$work/out" >&2; }
  done
  started=$(readlink "$work/fake-runs/latest")
  grep -qF "seen after 12 frames held" "$work/fake-runs/$started/player.log" || fail "the notes of holds are not in the run's player.log"
  FAKE_PLAYER_FAILS=1 bash "$script" "${fake_common[@]}" > "$work/out" 2>&1; status=$?
  expect "run-player with a Player failing at start-up" 1 "$status" "$work/out" "the data folder cannot be read"
  [ "$(readlink "$work/fake-runs/latest")" = "$started" ] || fail "a run whose Player failed at start-up is runs/latest"

  # A window without a display: said at once, nothing runs. No display named, or (where the
  # script can ask an X server) one named that nothing serves.
  rm -rf "$work/runs"
  local displays=("-u DISPLAY")
  command -v xdpyinfo > /dev/null && displays+=("DISPLAY=:65000")
  for display in "${displays[@]}"; do
    # shellcheck disable=SC2086
    env -u WAYLAND_DISPLAY $display ORVEX_WINDOWED=1 bash "$script" "${common[@]}" --engine-demo > "$work/out" 2>&1; status=$?
    expect "run-player ORVEX_WINDOWED=1 with env $display" 1 "$status" "$work/out" "ORVEX_WINDOWED=1" "no display is reachable"
  done
  [ ! -d "$work/runs" ] || fail "run-player without a display made a run folder"

  # Two runs at once: each its own folder with its own log and screenshot, `latest` one of them.
  rm -rf "$work/runs"
  local one two
  bash "$script" "${common[@]}" --engine-demo -- --frames 2 > "$work/one" 2>&1 &
  one=$!
  bash "$script" "${common[@]}" --engine-demo -- --frames 2 > "$work/two" 2>&1
  expect "the second of two runs" 0 "$?" "$work/two" "screenshots written: "
  wait "$one"
  expect "the first of two runs" 0 "$?" "$work/one" "screenshots written: "
  local folders=("$work"/runs/2*)
  [ ${#folders[@]} -eq 2 ] || fail "two runs made ${#folders[@]} run folders, not 2"
  local folder
  for folder in "${folders[@]}"; do
    [ -s "$folder/player.log" ] || fail "no player.log in $folder"
    [ -s "$folder/engine-demo.png" ] || fail "no engine-demo.png in $folder"
    grep -qF "$folder" "$work/one" "$work/two" || fail "neither run named its folder $folder"
  done
  [ -d "$work/runs/latest" ] || fail "no runs/latest after two runs"
}

# scripts/fuzz-run.sh as the fuzz step runs it: a clean search passes, and one that meets
# undefined behaviour fails, names the target and keeps the input that did it.
fuzz_run() {
  local fixture=$build/Classes/FuzzRunFixture
  mkdir -p "$work/clean" "$work/bad" "$work/logs"
  printf 'fine' > "$work/clean/seed"
  printf 'UB!!' > "$work/bad/seed"
  ORVEX_FUZZ_LOGS=$work/logs ORVEX_FUZZ_RUNS=2 bash "$root/scripts/fuzz-run.sh" "$fixture" "$work/clean" > "$work/clean.out" 2>&1
  expect "a clean fuzz run" 0 "$?" "$work/clean.out" "fuzzing FuzzRunFixture: 2 inputs"
  ORVEX_FUZZ_LOGS=$work/logs ORVEX_FUZZ_RUNS=2 bash "$root/scripts/fuzz-run.sh" "$fixture" "$work/bad" > "$work/bad.out" 2>&1
  expect "a fuzz run that meets undefined behaviour" 1 "$?" "$work/bad.out" "runtime error: signed integer overflow" \
    "fuzz target FuzzRunFixture failed (log: $work/logs/FuzzRunFixture.log)"
  local kept=("$work"/logs/FuzzRunFixture-crash-*)
  [ -f "${kept[0]}" ] && [ "$(cat "${kept[0]}")" = "UB!!" ] || fail "the failing input was not kept in $work/logs"
}

case $case_name in
  ToolUsage) tool_usage ;;
  RunPlayer) run_player ;;
  FuzzRun) fuzz_run ;;
  *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
[ $failures -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "all passed"
