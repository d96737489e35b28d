#!/usr/bin/env bash
# The main command: installs the packages, builds everything optimised with its content, starts
# the local game web service and game server and runs one of the game's roads in the Player
# (or the engine's showcase). `scripts/run-player.sh --help` says what each mode does.
#
# Why it is built so:
# - Each run writes into a folder of its own (<build>/runs/<time>-<pid>, `latest` points at the
#   newest), so a second run never overwrites the first one's logs and screenshots.
# - The ports are checked before any server starts, and each server must say it listens within
#   10 s: a port held by another program, or a server that fails at start-up, ends the run at
#   once with the reason on the console. A Player started against a server that never came up
#   (or against an older run's servers still on the ports) fails later with far less clear
#   messages, such as an empty room list.
# - The Player's output goes to the run's player.log; the console shows the scenes the road
#   reaches, the warnings and errors (each once) and the summary line; --verbose makes the Player
#   write its packet dumps and message trees too, and shows it all.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: scripts/run-player.sh [MODE] [OPTIONS] [-- PLAYER OPTIONS...]

Installs the Debian packages, builds the Player, the local servers and the content (Release, in
build/release), starts the local game web service and game server on 127.0.0.1 and runs one of
the game's roads in the Player, headless. Both servers stop when the Player ends.

The default (--game), in order: the build (a few seconds when nothing changed, about 20
minutes on 4 cores from nothing); the two servers (about a second); the Player's first road, about a minute: the
sign-in screen, which signs the demo account "ANN" in; the home screen, whose first game tile
("Hold'em Tables") it taps; that game's lobby with its room list, where it taps quick join; the hold'em table of a
dealer room, where it takes the first free seat (the upper left one: the two bots sit at the
bottom) and answers every turn with the call button for a minute of real hands against them,
sitting there again after a bust (the account starts this road with three top buy-ins)
(screenshots sign-in.png, home.png, lobby.png, table.png, snapshots in table-a2/), ending with
the Player's summary line; then the dealer road (--dealer, below) on fresh servers, so that it
starts from the account's starting balance again, ending with its own summary line.

Modes (one):
  --game          the default road, then the dealer road (as above)
  --dealer        the dealer room (the "Card Rooms" tile's lobby, its "Dealer 1" row, the hold'em
                  room of the newer server): a seat with the top buy-in typed in, a chat line typed and
                  sent, then each turn played as its buttons show, over twenty-odd quick hands
                  against two bots: folds, checks and calls, raises with the slider, a stand-up
                  from the menu called off by sit back, an all in; then the leave to that lobby; a
                  snapshot (picture, texts and rectangles) every 60 frames in dealer/
  --table-screen  the first table screen: seat 4, the buy-in's confirm, a check, the showdown
  --three-card    the three-card table screen in a dealer room (ante 10, buy-ins 400-4,000, three
                  bots, one at the upper middle seat): seat 3, the buy-in, then a minute of real hands in which the player
                  checks or calls and folds, then leaves; a snapshot every 60 frames in three-card/
  --table-b       table B in a dealer room (blinds 50/100, buy-ins 2,000-10,000, as the lobby's
                  row): quick join, the first free seat, then a minute of real hold'em hands
                  against three bots (seats 0, 6 and 7 of nine) in which the player calls,
                  raises with the slider and folds; a snapshot every 60 frames in table-b/
  --table-a       the banker table (the third tile's lobby, "Banker", quick join): the bottom seat, then
                  six rounds of the banker game against the house's bank and three bots, a 500
                  bet with the betting panel's chip each round; a shot at the fourth round's
                  payout (table-a-payout.png), a snapshot every 60 frames in table-a/
  --table-c       table C in a dealer room of its kind (bets 100-5,000, buy-ins 2,000-10,000, the
                  kind-4 lobby's three-card row on the older server): seat 2, then rounds of
                  three cards against the house's bank and two bots, a 500 bet with the betting
                  panel's chip and confirm, then its repeat each round; a shot at the first
                  round's result (table-c-result.png), a snapshot every 60 frames in table-c/
  --second-table  the table browser's first row, the second table in a dealer room (blinds
                  10/20, buy-ins 1,000-5,000, two bots): seat 4, the buy-in, then a minute of real
                  hands in which the player calls, raises with the slider and folds; a snapshot
                  every 60 frames in second-table/
  --room4         room 4 against its table (two cards against the house, two bots): seat 2,
                  then five rounds bet through the bet entry, the option toggles and the bar's
                  bet, each shown with the show-hand button (room4-result.png)
  --rooms         the card rooms 1, 5 and 2, one Player run each; room 1 against the dealer:
                  seat 2, then three rounds of 1,000 chip bets, standing, each played out to
                  its payout (room1.png, room1-round2.png); room 5 as --room5 for half a minute
                  (room5-buy-in.png, room5.png, snapshots in room5/); room 2's five rounds as
                  --room-two (room2-round1.png ... room2-round5.png)
  --room-three    room 3: the wallet, seat 1 and five rounds of 1,000 chip bets played to their payouts
  --room5         room 5 against its table (ante 10, bets from 20, two bots): seat 3, the buy-in,
                  then a minute of rounds in which the player checks or calls and folds; a
                  snapshot every 60 frames in room5/
  --room-two      room 2: seat 1 and five rounds against the dealer's banker and two bots, each a
                  1,000 bet, the hand laid into its rows by taps, the submission and the result
  --room1-newer   room 1 over the newer client, with a second Player signed in as "BOB"
  --engine-demo   the engine's showcase scene, 300 frames, no servers (engine-demo.png)

Options:
  -h, --help       this text
  -v, --verbose    the Player's whole output on the console and in player.log, with the server
                   clients' packet dumps and message trees; without it the log has the Player's
                   other lines and the console the scenes, warnings and errors
  --no-build       neither install packages nor build: run the programs already in the build folder
  --build-dir DIR  the build folder (default build/release)
  --runs-dir DIR   where each run's folder goes (default <build>/runs)
  --web-port N     the game web service's port (default 8090)
  --older-port N   the older game server's port (default 9339)
  --newer-port N   the newer game server's port (default 9933)
  --http-port N    the game server's HTTP port (default 8080)
  --               everything after it goes to the Player, e.g. -- --frames 1000,
                   -- --screenshot FILE@FRAME or -- --window 960x720 (the window's size, 640x480
                   without it; the roads' taps follow it) (see build/release/Classes/Player --help)

Environment: ORVEX_WINDOWED=1 shows the Player in a window (an error when no display is
reachable); ORVEX_DEMO_PASSWORD the demo accounts' password (default "demo"); ORVEX_DATA the
showcase's data folder (default <build>/Content/Data).

Output: <build>/runs/<time>-<pid>/ (<build>/runs/latest is the newest run that started its
road) holds the screenshots, player.log (the Player's whole output), web.log and server.log
(--game: web-dealer.log and server-dealer.log for the dealer road, which starts on fresh servers
from the account's starting balance); two runs never share one.
Exit status: 0 when every road played; 1 when a road did not (its servers stopped or the
connection to them was lost, the Player failed, the road never reached its table, the table
refused its seat, or the road stalled on a hold), the last line naming the road and why; 2 for
a bad option (one of the script's, or one after -- that the Player refuses: both said before
anything starts); 1 when a port is taken, a server fails to start or a window is asked for
without a display.
EOF
}

fail_usage() { # fail_usage <message>: the message, the usage, exit 2
  echo "run-player: $1" >&2
  usage >&2
  exit 2
}

mode=game
verbose=0
build_it=1
build=build/release
runs=
web_port=8090
older_port=9339
newer_port=9933
http_port=8080
player_args=()
port_value() { # port_value <option> <value>
  [[ "$2" =~ ^[0-9]+$ ]] && [ "$2" -ge 1 ] && [ "$2" -le 65535 ] || fail_usage "$1 takes a port of 1 to 65535, not '$2'"
}
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    -v | --verbose) verbose=1 ;;
    --no-build) build_it=0 ;;
    --game) mode=game ;;
    --table-screen | --three-card | --table-b | --table-a | --table-c | --dealer | --rooms | --second-table | --room-three | --room-two | --room5 | --room4 | --room1-newer)
      mode=${1#--} ;;
    --engine-demo) mode=demo ;;
    --build-dir | --runs-dir | --web-port | --older-port | --newer-port | --http-port)
      [ $# -ge 2 ] || fail_usage "$1 needs a value"
      case "$1" in
        --build-dir) build=$2 ;;
        --runs-dir) runs=$2 ;;
        --web-port) port_value "$1" "$2"; web_port=$2 ;;
        --older-port) port_value "$1" "$2"; older_port=$2 ;;
        --newer-port) port_value "$1" "$2"; newer_port=$2 ;;
        --http-port) port_value "$1" "$2"; http_port=$2 ;;
      esac
      shift ;;
    --) shift; player_args=("$@"); break ;;
    *) fail_usage "unknown option '$1' (options for the Player go after --)" ;;
  esac
  shift
done

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# A window needs a display: asked for without one, the run stops here rather than quietly
# running headless (the Player itself falls back to headless with a line saying so).
headless=--headless
if [ "${ORVEX_WINDOWED:-0}" = 1 ]; then
  headless=
  display_reachable() {
    if [ -n "${WAYLAND_DISPLAY:-}" ] && [ -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY" ]; then return 0; fi
    [ -n "${DISPLAY:-}" ] || return 1
    if command -v xdpyinfo > /dev/null; then xdpyinfo > /dev/null 2>&1; else return 0; fi
  }
  if ! display_reachable; then
    echo "run-player: ORVEX_WINDOWED=1 asks for a window, but no display is reachable (DISPLAY='${DISPLAY:-}'," \
      "WAYLAND_DISPLAY='${WAYLAND_DISPLAY:-}'): run without ORVEX_WINDOWED for a headless run, or start a display" \
      "(e.g. xvfb-run -a bash scripts/run-player.sh)" >&2
    exit 1
  fi
fi

if [ $build_it = 1 ]; then
  bash scripts/install-packages.sh
  echo "run-player: building $build (Release)"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEX_BUILD_TESTS=OFF > /dev/null
  cmake --build "$build" -j "$(nproc)"
  # The content tool's target writes the data folders into the build tree.
  if cmake --build "$build" --target help | grep -q '^ContentBuilder'; then
    cmake --build "$build" -j "$(nproc)" --target ContentBuilder
  fi
fi
player=$build/Classes/Player
[ -x "$player" ] || { echo "run-player: no Player in $build (build it, or drop --no-build)" >&2; exit 1; }
# The options after -- are the Player's: it is asked to take them (with --help, which runs
# nothing) before any server starts or any run folder is made, so that a misspelt one ends the
# run at once with the Player's reason and where its options are listed (its usage would be
# filtered off the console), and `latest` stays on the last run that started.
if [ ${#player_args[@]} -gt 0 ] && ! refused=$("$player" --help "${player_args[@]}" 2>&1 > /dev/null); then
  grep '^Player: ' <<< "$refused" >&2 || true
  echo "run-player: the options after -- go to the Player; $player --help lists them" >&2
  exit 2
fi

# The run's own folder. `latest` follows the newest run that started its road (mark_latest, once
# its servers listen): a run that stops before, on a port another run's server took, leaves it
# on the run that plays.
make_run_folder() {
  runs=${runs:-$build/runs}
  run=$runs/$(date +%Y%m%d-%H%M%S)-$$
  shots=$run
  mkdir -p "$run"
  echo "run-player: this run's screenshots and logs: $run"
}
previous_latest=
mark_latest() {
  # Renamed into place, so that two runs starting together never see a half-made link.
  previous_latest=$(readlink "$runs/latest" 2> /dev/null || true)
  ln -s "$(basename "$run")" "$runs/.latest-$$" && mv -Tf "$runs/.latest-$$" "$runs/latest"
}
unmark_latest() {
  # A Player that ended before its first scene did not start the run's road: `latest` goes back
  # to the run it named before (unless another run has taken it since).
  [ "$(readlink "$runs/latest" 2> /dev/null)" = "$(basename "$run")" ] || return 0
  if [ -n "$previous_latest" ]; then
    ln -s "$previous_latest" "$runs/.latest-$$" && mv -Tf "$runs/.latest-$$" "$runs/latest"
  else
    rm -f "$runs/latest"
  fi
}

# The Player's output: all of it into player.log (or the log named); the console gets the
# scenes reached, each distinct warning or error once (at most 30 of them) and the summary.
# Left to the log: the server clients' packet dumps (written with --verbose only), the lines
# under their Info and Debug lines (a hex dump "72 65 ... <tab>refused..." and the tree of its values,
# "<tab>(text) c: t2.refused", where a reply's name is a word the filter looks for), and the
# Player's note of each hold that waited ("--hold ... seen after N frames held"); a hold that
# never saw its text ("not seen in") stays; and the lines of the graphics driver's extension
# list, which the log cuts into pieces of 1,023 characters ("GL_KHR_no_error" is a name there).
console_filter() {
  awk -v logfile="$1" '
    /^Player: --hold .* seen after [0-9]+ frames held(, going on at frame [0-9]+)?$/ { next }
    /^ ?[A-Za-z0-9_]*( +(GL|EGL|GLX)_[A-Za-z0-9_]+)+ *[A-Za-z0-9_]*$/ { next }
    /^Player: / { print; fflush(); next }
    /^\t/ || /^([0-9A-F][0-9A-F] +)+\t/ { next }
    tolower($0) ~ /(^|[^a-z])(error|warning|fail|failed|cannot|exception|refused|lost)([^a-z]|$)/ {
      if (seen[$0]++) next
      if (++shown <= 30) { print; fflush() }
      else if (shown == 31) { print "run-player: more warnings and errors in " logfile; fflush() }
    }'
}
verbose_player=() # the Player's own --verbose, for a Player the roads start beside run_player
[ $verbose = 0 ] || verbose_player=(--verbose)
run_player() { # run_player <log> <Player arguments...>
  # The Player's packet dumps and message trees only with --verbose (they buried the road's own
  # lines in the log); the console is filtered.
  local log=$1 status=0; shift
  if [ $verbose = 1 ]; then
    "$player" --verbose "$@" 2>&1 | tee -a "$log" || status=${PIPESTATUS[0]}
  else
    "$player" "$@" 2>&1 | tee -a "$log" | console_filter "$log" || status=${PIPESTATUS[0]}
  fi
  return "$status"
}

if [ "$mode" = demo ]; then
  data=${ORVEX_DATA:-$build/Content/Data}
  [ -f "$data/globalgamemanagers" ] || { echo "run-player: no data folder in $data (set ORVEX_DATA to one)" >&2; exit 1; }
  make_run_folder
  mark_latest
  status=0
  # Frames of 1/60 s, as the roads run: the shot is the one Content/Reference/EngineDemo.png holds.
  run_player "$run/player.log" --data "$data" $headless --frames 300 --frame-time 0.0166667 --screenshot "$shots/engine-demo.png" "${player_args[@]}" || status=$?
  [ "$status" = 0 ] || grep -q "^Player: scene " "$run/player.log" || unmark_latest
  exit "$status"
fi

road=$build/Content/GameRoad
[ -f "$road/globalgamemanagers" ] || { echo "run-player: no game-road content in $road" >&2; exit 1; }
web_service=$build/Tools/GameWebService
game_server=$build/Tools/GameServer

# Ports: each must be free on 127.0.0.1 before a server starts on it.
port_taken() { # port_taken <port>: whether a listener could not bind it (as the servers bind)
  ! python3 - "$1" <<'PY' 2> /dev/null
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.close()
PY
}
check_port() { # check_port <port> <what> <option>
  port_taken "$1" || return 0
  local holder=""
  command -v ss > /dev/null && holder=$(ss -ltnpH "sport = :$1" 2> /dev/null \
    | sed -n 's/.*users:(("\([^"]*\)",pid=\([0-9]*\).*/\1 (pid \2)/p' | head -1 || true)
  echo "run-player: port $1 ($2) on 127.0.0.1 is taken${holder:+ by $holder}: stop the program that holds it" \
    "(an earlier run?), or choose another port with $3" >&2
  exit 1
}
check_port "$web_port" "the game web service" --web-port
check_port "$older_port" "the older game server" --older-port
check_port "$newer_port" "the newer game server" --newer-port
check_port "$http_port" "the game server's HTTP port" --http-port
make_run_folder

# The servers: each started, then waited for until it says it listens; one that exits first
# ends the run with its last log lines.
pids=()
server_names=()
server_logs=()
others=() # other programs of the run (a second Player), stopped with the servers
stop_servers() {
  [ $((${#pids[@]} + ${#others[@]})) -eq 0 ] || kill "${pids[@]}" "${others[@]}" 2> /dev/null || true
  wait 2> /dev/null || true
  pids=() server_names=() server_logs=() others=()
}
trap stop_servers EXIT
start_server() { # start_server <log> <program> <arguments...>
  local log=$1 name i status
  shift
  name=$(basename "$1")
  "$@" > "$log" 2>&1 &
  pids+=($!)
  server_names+=("$name")
  server_logs+=("$log")
  for ((i = 0; i < 100; i++)); do
    grep -qs "listening on" "$log" && return 0
    if ! kill -0 "${pids[-1]}" 2> /dev/null; then
      status=0
      wait "${pids[-1]}" || status=$?
      echo "run-player: $name exited at start-up (status $status); the last lines of $log:" >&2
      tail -n 5 "$log" | sed 's/^/  /' >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "run-player: $name did not say it listens within 10 s; the last lines of $log:" >&2
  tail -n 5 "$log" | sed 's/^/  /' >&2
  exit 1
}

password=${ORVEX_DEMO_PASSWORD:-demo}
encoded=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$password")
# What each road's servers hold. The accounts carry no balance: the web service starts them at
# the game server ledger's own starting figure, so the header and the tables agree. The rooms the roads join: the newer server's three-card room, and
# the table room every kind's quick join answers with (the web service's first room not full);
# a dealer room of real hold'em hands with two bots, its decks fixed by the seed, at a quick pace
# (bots answer in a tenth of a second, 0.8 s between hands; a hand shown down keeps its pots on
# the felt for 2 s before the payout, so that the pot's badge shows them); room 4's table room.
web_args=(--port "$web_port" --room-port "$older_port" --account "ANN:$password" --newer-room-port "$newer_port")
server_rooms=(--room "Three card 2" --room "Royal Flush" --room "Second table" --seed 7 --dealer-room "Dealer 1:holdem" --room "Dealer room 1" --room "Room 4 tiles"
  --bot-delay 100 --hand-pause 800 --showdown-pause 2000)
dealer_rooms=(--seed 7 --dealer-room "Dealer 1:holdem" --bot-delay 100 --hand-pause 800 --showdown-pause 2000)
case "$mode" in
  # The card rooms on the older server. The lobby lists them alone (the roads' web service is
  # given no newer server's rooms: their rows' figures are the demo set's, nobody's).
  rooms | room5 | room-two)
    web_args=(--port "$web_port" --room-port "$older_port" --account "ANN:$password")
    server_rooms=(--room "Card room 1" --room "Card room 5" --room "Card room 2") ;;
  room1-newer)
    web_args+=(--account "BOB:$password")
    server_rooms=(--room "First room newer") ;;
  # Rooms 3 and 4 on the older server, each road's room alone: its lobby lists that row, with the
  # bots its table seats (the web service is given no newer server's rooms: these roads join none).
  room-three)
    web_args=(--port "$web_port" --room-port "$older_port" --account "ANN:$password")
    server_rooms=(--room "Dealer room 1") ;;
  room4)
    web_args=(--port "$web_port" --room-port "$older_port" --account "ANN:$password")
    server_rooms=(--room "Room 4 tiles") ;;
  # Table B's quick join lands in a dealer room of table B's kind, at the lobby row's stakes.
  table-b) server_rooms=(--room "Three card 2" --seed 7 --dealer-room "Royal Flush:tableb,50,100,2000,10000,seats=9,bots=0/6/7" --room "Second table" --room "Room 4 tiles") ;;
  # The kind-2 lobby's quick join lands in a banker room: the house's bank and three bots.
  table-a) server_rooms=(--seed 5 --dealer-room "Royal Flush:banker") ;;
  # The kind-4 lobby's three-card row on the older server joins a dealer room of table C's game,
  # the one room its lobby lists (no newer server's rooms: their rows' figures are nobody's).
  table-c)
    web_args=(--port "$web_port" --room-port "$older_port" --account "ANN:$password")
    server_rooms=(--seed 5 --dealer-room "Three card 1:tablec") ;;
  # The first table screen's road joins the newer server's scripted table, one of its own rooms.
  table-screen) server_rooms=() ;;
  # The three-card road's dealer room alone, beside the newer server's scripted table; the
  # second table's room is a dealer room, its stakes those of its row; bots at seats 0, 1 and 3.
  three-card) server_rooms=(--seed 7 --dealer-room "Three card 2:threecard,10,400,4000,bots=0/1/3") ;;
  second-table) server_rooms=(--room "Three card 2" --room "Royal Flush" --dealer-room "Second table:holdem,10,20,1000,5000"
    --seed 7 --dealer-room "Dealer 1:holdem" --room "Dealer room 1" --room "Room 4 tiles") ;;
  # The default road's quick join lands in a dealer room: real hold'em hands with two bots, at
  # the stakes and buy-ins the lobby's row and the table's title show.
  # The dealer road's servers run its dealer room alone, beside the newer server's scripted
  # table: its lobby lists the two with the seats the server counts there.
  dealer) server_rooms=("${dealer_rooms[@]}") ;;
  game) server_rooms=(--room "Three card 2" --dealer-room "Royal Flush:holdem,50,100,2000,10000" --room "Second table" --seed 7 --dealer-room "Dealer 1:holdem" --room "Dealer room 1" --room "Room 4 tiles"
    --bot-delay 100 --hand-pause 800 --showdown-pause 2000) ;;
esac
# The game server keeps its ledger's balances in a file of the run that the web service answers
# the account's balance from: one account, one balance, on the home screen and at the tables.
# The default road's account starts with three top buy-ins: its seat takes one, so that after a
# bust the balance still buys the seat it sits again in (the other roads start at the ledger's own
# figure, one top buy-in).
start_balance=()
[ "$mode" != game ] || start_balance=(--balance "ANN:30000")
# The lobbies of every road but the second table's list the tables the game server runs, with the
# players it has seated at each (the server writes them in the run's tables file, the web service
# answers the lobby from it): the quick joins of the default road and tables B and A tap no row,
# the other roads tap their room's row where the lobby draws it (lobby_row_taps).
start_servers() { # start_servers <the logs' suffix>
  local tables=()
  case "$mode" in game | dealer | table-screen | three-card | room1-newer | room-three | room4 | rooms | room5 | room-two | table-b | table-a | table-c) tables=(--tables-file "$run/tables$1.txt") ;; esac
  start_server "$run/web$1.log" "$web_service" "${web_args[@]}" --ledger-file "$run/ledger$1.txt" "${tables[@]}"
  start_server "$run/server$1.log" "$game_server" --port "$newer_port" --legacy-port "$older_port" --http-port "$http_port" \
    --tunnel-port "$http_port" --ledger-file "$run/ledger$1.txt" "${tables[@]}" "${start_balance[@]}" "${server_rooms[@]}"
}
start_servers ""
mark_latest

# The Player's options every road shares: a fixed clock step a frame, so the screenshots show the
# same frames on any machine, and the local servers (the network check reads the local web
# service's check page in place of the game's fixed connectivity page).
# The roads' taps are written for the Player's own 640x480 window: with -- --window WxH they go
# where the same controls lie in that window.
net=(--data "$road" $headless --frame-time 0.0166667 --tap-space 640x480 --web-servers "http://127.0.0.1:$web_port"
     --connectivity-url "http://127.0.0.1:$web_port/api/network-check"
     --game-server "127.0.0.1:$older_port" --newer-game-port "$newer_port")
sign_in=(--open-url "orvexpoker://signin?user=ANN&password=$encoded")
# The canvases lay the game out at 640x480 scaled by the smaller of the window's two ratios and
# stretch over the rest of the longer side, so a control anchored to an edge stays at that edge,
# while --tap-space moves a tap about the window's centre: in a wider window (1280x720: 853 canvas
# pixels across) a tap written 10 pixels in from the right edge lands 106 pixels short of it.
# edge_tap gives a tap on an edge's control the room the window adds on that side.
window=(640 480)
for ((i = 0; i + 1 < ${#player_args[@]}; i++)); do
  if [ "${player_args[i]}" = --window ]; then IFS=x read -r window[0] window[1] <<< "${player_args[i + 1]}"; fi
done
edge_x=0
edge_y=0
if [ $((window[0] * 480)) -gt $((window[1] * 640)) ]; then
  edge_x=$(((window[0] * 480 / window[1] - 640) / 2))
else
  edge_y=$(((window[1] * 640 / window[0] - 480) / 2))
fi
edge_tap() { # edge_tap <X,Y> <sides>: the tap at X,Y (written for 640x480) on a control anchored to the
  # sides named (any of left, right, top, bottom), where that control lies in this run's window
  local x=${1%,*} y=${1#*,}
  case " $2 " in *" right "*) x=$((x + edge_x)) ;; *" left "*) x=$((x - edge_x)) ;; esac
  case " $2 " in *" bottom "*) y=$((y + edge_y)) ;; *" top "*) y=$((y - edge_y)) ;; esac
  echo "$x,$y"
}
log=$run/player.log

# Each road is judged when its Player ends: it played only when its servers are still up, the
# Player ended well, the road reached its table's scene, the table took its seat and nothing
# stalled. A road that did not play makes the run's status 1, with a last console line naming
# the road and the reason (a road played against nothing looks much like one played well).
failed_roads=()
last_road_failed=0
road_started=0 # whether a Player of this run got as far as its first scene
road_failure() { # road_failure <the road's log part> <its table's scene> <Player status>: the reason, or nothing
  local part=$1 scene=$2 status=$3 i line
  for i in "${!pids[@]}"; do
    if ! kill -0 "${pids[i]}" 2> /dev/null; then
      echo "it lost its server: ${server_names[i]} stopped during the road (its log: ${server_logs[i]})"
      return
    fi
  done
  if grep -qF -e "connection to the table was lost" -e "connection to the game server was lost" "$part"; then
    echo "it lost its server: the connection to the game server was lost"
    return
  fi
  [ "$status" = 0 ] || { echo "the Player exited with status $status"; return; }
  grep -q "^Player: scene $scene " "$part" || { echo "it never reached its table (the scene $scene)"; return; }
  if grep -qF -e "sit-down refused" -e "balance is too low" "$part"; then
    echo "the table refused its seat ('sit-down refused' in $log)"
    return
  fi
  line=$(grep -m 1 "^Player: --hold .* not seen in" "$part" || true)
  [ -z "$line" ] || echo "it stalled: ${line#Player: }"
}
play_road() { # play_road <road> <its table's scene> <Player arguments...>
  local road=$1 scene=$2 from status=0 why part=$run/.road.log
  shift 2
  from=1
  [ ! -f "$log" ] || from=$(($(wc -l < "$log") + 1))
  run_player "$log" "$@" || status=$?
  tail -n +"$from" "$log" > "$part"
  if [ "$status" = 0 ] || grep -q "^Player: scene " "$part"; then
    road_started=1
  elif [ "$road_started" = 0 ]; then
    unmark_latest
  fi
  why=$(road_failure "$part" "$scene" "$status")
  rm -f "$part"
  last_road_failed=0
  if [ -n "$why" ]; then
    failed_roads+=("run-player: the $road road did not play: $why")
    echo "${failed_roads[-1]}" >&2
    last_road_failed=1
  fi
}
# The kind-4 lobby's way to a room's row by its name: the room's row held until it shows, two taps
# on the name column (the first orders the rows by name descending, the second ascending), then
# the row where that order draws it among the rows the web service lists (the first at 197, 33
# apart; six show). A room the list does not hold, or one below the view, ends the run here.
lobby_row_taps() { # lobby_row_taps <room name>
  local index
  index=$(python3 - "http://127.0.0.1:$web_port/api/rooms/ThreeCard/all/list2.txt" "$1" <<'PY'
import sys, urllib.request
body = urllib.request.urlopen(sys.argv[1], timeout=10).read().decode("utf-8")
names = sorted((record.split(",")[1] for record in body.split("#") if record.count(",") >= 6), key=str.lower)
print(names.index(sys.argv[2]) if sys.argv[2] in names else -1)
PY
) || index=-1
  if [ "$index" -lt 0 ] || [ "$index" -ge 6 ]; then
    echo "run-player: the lobby's list does not show a row of \"$1\" (its place: $index)" >&2
    exit 1
  fi
  printf '%s\n' --hold "$1@Lobby+185" --tap "100,167@Lobby+190" --tap "100,167@Lobby+210" --tap "254,$((197 + 33 * index))@Lobby+230"
}
# Card rooms 5 and 2, as --room5 and --room-two play them and --rooms after room 1.
room5_taps() { # room5_taps <last frame>: the room's row, the seat, the buy-in, then a tap every 10
  # frames on the action bar (the first that finds the player's turn plays it): check or call,
  # check or call, fold. The table opens each next round three seconds after its showdown.
  local cycle=(465,448 465,448 350,448) frame step=0
  lobby_row_taps "Card room 5"
  printf '%s\n' --tap "200,110@Room5+36" --screenshot "$shots/room5-buy-in.png@Room5+60" \
    --tap "370,312@Room5+72" --screenshot "$shots/room5.png@Room5+100"
  for ((frame = 120; frame < $1; frame += 10, step++)); do printf '%s\n' --tap "${cycle[step % ${#cycle[@]}]}@Room5+$frame"; done
}
room2_taps() { # room2_taps: the room's row, the seat, then five rounds.
  # The taps of the Player test GameRoom2Road.TheSecondCardRoomPlaysFiveRoundsByTapsEachSettledThroughTheLedger
  # (its frames are 0.1 s, these a sixth of that): each round from its "Round n" (test frame 8, a
  # round every 94): the bet panel's 1,000 chip and confirm, the arrange panel's hand tapped card by
  # card in a legal order of the default seed's deal (the hand's indexes below, by slot), the
  # submission, and a shot of the result.
  local orders=("0 2 6 8 12 1 4 5 9 11 3 7 10" "3 4 7 8 10 0 2 5 9 12 1 6 11" "0 1 4 5 7 2 3 9 10 11 6 8 12"
                "4 6 10 11 12 1 2 5 7 9 0 3 8" "0 1 3 7 11 2 5 6 8 9 4 10 12")
  local round r slot card
  lobby_row_taps "Card room 2"
  printf '%s\n' --tap "160,396@Room2+36"
  for round in 0 1 2 3 4; do
    r=$((8 + 94 * round))
    printf '%s\n' --hold "Round $((round + 1))@Room2+$((r * 6))" --tap "355,238@Room2+$(((r + 2) * 6))" --tap "410,296@Room2+$(((r + 4) * 6))" \
      --hold "By rank@Room2+$(((r + 6) * 6))"
    slot=0
    for card in ${orders[$round]}; do
      printf '%s\n' --tap "$((78 + 38 * card)),360@Room2+$(((r + 8 + 2 * slot) * 6))"
      slot=$((slot + 1))
    done
    printf '%s\n' --tap "520,220@Room2+$(((r + 36) * 6))" --screenshot "$shots/room2-round$((round + 1)).png@Room2+$(((r + 92) * 6))"
  done
}
case "$mode" in
rooms)
  road=("${net[@]}" "${sign_in[@]}" --tap "95,274@Home+160")
  # Room 1 against the dealer, the taps of the Player test
  # GameScreens.TheKind4LobbysFirstCardRoomRowLeadsIntoRoom1WhereFiveRoundsArePlayedAndSettled at a
  # sixth of its step: seat 2, then each round the 1,000 chip and the confirm once the round's line
  # shows and stand once the deal shows the action bar; the server opens the next round once the
  # result has stood.
  taps=$(lobby_row_taps "Card room 1")
  mapfile -t room1 <<< "$taps"
  room1+=(--tap "84,316@Room1+36" --hold "ANN sat down; @Room1+42")
  for round in 0 1 2; do
    f=$((60 + round * 600))
    room1+=(--hold "Round $((round + 1))@Room1+$f" --tap "355,238@Room1+$((f + 30))" --tap "410,296@Room1+$((f + 54))"
      --hold "Hit@Room1+$((f + 66))")
    room1+=(--tap "349,448@Room1+$((f + 300))")
    if [ "$round" = 0 ]; then room1+=(--screenshot "$shots/room1.png@Room1+$((f + 540))"); fi
    if [ "$round" = 1 ]; then room1+=(--screenshot "$shots/room1-round2.png@Room1+$((f + 540))"); fi
  done
  play_road "room 1" Room1 "${road[@]}" --frames 3000 "${room1[@]}" "${player_args[@]}"
  # Room 5's rounds for about half a minute, then room 2's five rounds, each to its result.
  taps=$(room5_taps 2400)
  mapfile -t room5 <<< "$taps"
  play_road "room 5" Room5 "${road[@]}" --frames 2400 --snapshot-every 60 "$shots/room5" "${room5[@]}" "${player_args[@]}"
  taps=$(room2_taps)
  mapfile -t room2 <<< "$taps"
  play_road "room 2" Room2 "${road[@]}" --frames 4000 "${room2[@]}" "${player_args[@]}"
  ;;
room-two)
  taps=$(room2_taps)
  mapfile -t room2 <<< "$taps"
  play_road "room 2" Room2 "${net[@]}" "${sign_in[@]}" --frames 4000 \
    --tap "95,274@Home+160" "${room2[@]}" "${player_args[@]}"
  ;;
room1-newer)
  # Room 1 over the newer client against the local dealer, after the Player test
  # GameScreens.TheKind4LobbysNewerFirstCardRoomRowLeadsIntoRoom1WhereFiveRoundsArePlayedAndSettled:
  # three rounds, each from the bet panel's opening (held until it shows): its 1,000 chip and
  # confirm, then at the player's turn (held until the action bar's "Hit"
  # shows) a stand, and a shot of the result. A second Player, BOB, sits first (server seat 5) and
  # plays his rounds the same way beside ANN and the table's two bots; the dealer deals when both
  # have bet (or at the countdown's end) and opens the next round on its clock, four seconds after
  # the result.
  row=$(lobby_row_taps "First room newer") || exit 1
  mapfile -t row_taps <<< "$row"
  road=("${net[@]}" --tap "95,274@Home+160" "${row_taps[@]}")
  rounds_of() { # the seat's tap, the player's name, the shots' prefix (empty: none)
    local taps=(--tap "$1@Room1+36" --hold "$2 sat down; @Room1+42")
    for round in 0 1 2; do
      f=$((60 + round * 600))
      taps+=(--hold "/Room1 Canvas/BetPanel/Root/Window/Amount@Room1+$((f + 24))" --tap "355,238@Room1+$((f + 30))" --tap "410,296@Room1+$((f + 54))" --hold "Hit@Room1+$((f + 66))"
        --tap-if "Hit@349,448@Room1+$((f + 300))")
      if [ -n "$3" ]; then taps+=(--screenshot "$3-round$((round + 1)).png@Room1+$((f + 420))"); fi
    done
    printf '%s\n' "${taps[@]}"
  }
  mapfile -t bob < <(rounds_of "440,390" BOB "")
  mapfile -t ann < <(rounds_of "582,196" ANN "$shots/room1-newer")
  "$player" "${verbose_player[@]}" "${road[@]}" --open-url "orvexpoker://signin?user=BOB&password=$encoded" --frames 100000000 --seconds 150 \
    "${bob[@]}" > "$run/player-bob.log" 2>&1 &
  others+=($!)
  sleep 15
  play_road "room 1 (newer)" Room1 "${road[@]}" "${sign_in[@]}" --frames 2400 --screenshot "$shots/room1-newer.png@Room1+30" "${ann[@]}" "${player_args[@]}"
  ;;
table-screen)
  # The taps of the Player tests GameScreens.TheKind4LobbysNewerServerRow... and
  # GameScreens.TheFirstTablesHand...: the fifth tile, the lobby's row of the table, seat 4's
  # button and the dialog's confirm, then the action bar's check.
  row=$(lobby_row_taps "Table 1") || exit 1
  mapfile -t row_taps <<< "$row"
  play_road "table screen" TableScreen "${net[@]}" "${sign_in[@]}" --frames 1800 \
    --screenshot "$shots/home.png@Home+150" --tap "95,274@Home+160" --screenshot "$shots/lobby-kind4.png@Lobby+180" \
    "${row_taps[@]}" --screenshot "$shots/table-screen.png@TableScreen+72" --tap "84,156@TableScreen+90" \
    --tap "370,304@TableScreen+150" --screenshot "$shots/table-screen-seated.png@TableScreen+240" \
    --tap "399,433@TableScreen+264" --screenshot "$shots/table-screen-showdown.png@TableScreen+1200" "${player_args[@]}"
  ;;
three-card)
  # The kind-4 lobby's three-card row, free seat 3 and the buy-in's confirm; then a tap every 10
  # frames (the first that finds the player's turn plays it): check or call, check or call,
  # fold. The dealer's clocks run in real time; at frame 15000 the player leaves, and the road
  # ends a thousand frames later in the lobby. Its real-time limit is only a guard past that: a
  # larger window's frames take longer (at 960x720 sixty seconds ended the road at the table).
  cycle=(399,446 399,446 279,446)
  taps=()
  step=0
  for ((frame = 300; frame < 15000; frame += 10, step++)); do taps+=(--tap "${cycle[step % ${#cycle[@]}]}@ThreeCardScreen+$frame"); done
  row=$(lobby_row_taps "Three card 2") || exit 1
  mapfile -t row_taps <<< "$row"
  play_road "three-card" ThreeCardScreen "${net[@]}" "${sign_in[@]}" --frames 16500 --seconds 150 --snapshot-every 60 "$shots/three-card" \
    --tap "95,274@Home+160" "${row_taps[@]}" --screenshot "$shots/three-card.png@ThreeCardScreen+84" \
    --tap "86,170@ThreeCardScreen+90" --tap "370,304@ThreeCardScreen+150" "${taps[@]}" \
    --tap "25,77@ThreeCardScreen+15000" "${player_args[@]}"
  ;;
second-table)
  # The table browser's first row (the taps of the Player test
  # GameScreens.TheTableListsTileLeadsThroughTheBrowserToTheSecondTable...), free seat 4 and the
  # buy-in's confirm; then a tap every 10 frames (the first that finds the player's turn plays
  # it): call; raise (the raise button, the slider a tenth along, confirm); fold; call.
  cycle=(399,433 519,433 322,326 434,354 279,433 399,433)
  taps=()
  step=0
  for ((frame = 300; frame < 20000; frame += 10, step++)); do taps+=(--tap "${cycle[step % ${#cycle[@]}]}@SecondTable+$frame"); done
  play_road "second table" SecondTable "${net[@]}" "${sign_in[@]}" --frames 20000 --seconds 60 --snapshot-every 60 "$shots/second-table" \
    --tap "105,358@Home+160" --tap "332,78@LobbyTables+30" --tap "320,180@LobbyTables+600" \
    --tap "320,164@SecondTable+120" --tap "370,312@SecondTable+200" --screenshot "$shots/second-table.png@SecondTable+600" \
    "${taps[@]}" "${player_args[@]}"
  ;;
room4)
  # The taps of the Player test
  # GameScreens.TheKind4LobbysFourthRoomRowLeadsIntoRoom4WhereFiveRoundsAreBetThroughItsControls
  # (its frames are 0.1 s, these a sixth of that; here the kind-4 list holds the newer server's
  # rooms too, so the room's row is drawn lower): seat 2, then five rounds, each once its number
  # shows: the bet entry's 100 and 500 chips and confirm; the entry's close, option 2 and the bar's
  # bet; option 2 (left on, bet as the round opened) switched off with the bar's bet; the entry's
  # repeat; the entry's close, option 3 and the bet. Each round's show-hand button once it shows;
  # a shot at the first round's result (room4-result.png).
  rounds=()
  for round in 0 1 2 3 4; do
    b=$((10 + 20 * round))
    at() { echo "@CardRoom4+$((($1) * 6))"; }
    rounds+=(--hold "Round $((round + 1))$(at b)")
    case $round in
      0) rounds+=(--tap "215,238$(at b+3)" --tap "285,238$(at b+4)" --tap "410,296$(at b+6)") ;;
      1) rounds+=(--tap "470,175$(at b+3)" --tap "217,430$(at b+5)" --tap "390,430$(at b+7)") ;;
      2) rounds+=(--tap "217,430$(at b+5)" --tap "390,430$(at b+7)") ;;
      3) rounds+=(--tap "320,296$(at b+3)") ;;
      4) rounds+=(--tap "470,175$(at b+3)" --tap "287,430$(at b+5)" --tap "390,430$(at b+7)") ;;
    esac
    rounds+=(--hold "Show hand$(at b+9)" --tap "582,325$(at b+10)")
    [ "$round" = 0 ] && rounds+=(--hold "RoomController4: the hand's screen is captured$(at b+12)" --screenshot "$shots/room4-result.png$(at b+14)")
  done
  row=$(lobby_row_taps "Room 4 tiles") || exit 1
  mapfile -t row_taps <<< "$row"
  play_road "room 4" CardRoom4 "${net[@]}" "${sign_in[@]}" --frames 2400 \
    --tap "95,274@Home+160" "${row_taps[@]}" --screenshot "$shots/room4.png@CardRoom4+30" \
    --tap "62,194@CardRoom4+36" "${rounds[@]}" --screenshot "$shots/room4-round5.png@CardRoom4+$((124 * 6))" "${player_args[@]}"
  ;;
table-b)
  # The taps follow the Player test GameScreens.TheKind1LobbysQuickJoinLeadsToTableBWhereTheDealers...
  # (its frames are 0.1 s, these a sixth of that; that test seats its bots at 0 and 6 with its own
  # seed, this road at 0, 6 and 7 so that the right seats can be seen taken): the kind-1 tile,
  # quick join, the first free seat (seat 1), then each turn played when the screen shows it (the
  # count of frames holds until the action buttons' "Raise" shows): call; call; raise (the raise
  # button, then the panel's raise of the smallest raise); call; fold; fold. The buttons are tapped
  # along their upper edge, above the pre-action choices that take their place between turns. The
  # buttons and the raise panel (a strip over them at the bottom) stand at the lower right corner.
  # A panel still open a moment after its raise (a raise the panel did not take) is closed: open,
  # it lies over the buttons, and every later tap fell on it until the turn ran out, while the
  # holds went on at once (the panel's own button reads "Raise" too).
  cycle=(call call raise call fold fold)
  call=$(edge_tap 465,432 "right bottom")
  fold=$(edge_tap 350,432 "right bottom")
  raise=$(edge_tap 580,432 "right bottom")
  raise_confirm=$(edge_tap 572,460 "right bottom")
  raise_close=$(edge_tap 474,460 "right bottom")
  b_taps=()
  for ((turn = 0; turn < 200; turn++)); do
    frame=$((120 + turn * 60))
    b_taps+=(--hold "Raise@Table1+$frame")
    case ${cycle[turn % ${#cycle[@]}]} in
      call) b_taps+=(--tap "$call@Table1+$frame") ;;
      fold) b_taps+=(--tap "$fold@Table1+$frame") ;;
      raise) b_taps+=(--tap "$raise@Table1+$frame" --tap "$raise_confirm@Table1+$((frame + 12))"
        --tap-if "/Table1 Canvas/RaisePanel/Window/Close/Label@$raise_close@Table1+$((frame + 30))") ;;
    esac
  done
  play_road "table B" Table1 "${net[@]}" "${sign_in[@]}" --frames 40000 --seconds 60 --snapshot-every 60 "$shots/table-b" \
    --tap "245,160@Home+160" --tap "545,428@Lobby+200" --hold "bot3@Table1+29" --tap "150,378@Table1+30" \
    "${b_taps[@]}" "${player_args[@]}"
  ;;
table-a)
  # The taps of the Player test GameScreens.TheKind2LobbysQuickJoinLeadsToTheBankerTable...: each
  # round, once its number shows, the betting panel's 500 chip and its confirm; the payout's shot
  # once the round's hands are all shown, won or lost: the bank's hand value shows (the bots bet
  # on the server's real-time clock, so the cards a round deals the player differ from run to
  # run: a hold on her win stalled the road whenever she lost that round, and every later
  # round's hold after it).
  rounds=()
  for ((round = 1, frame = 150; round <= 6; round++, frame += 180)); do
    rounds+=(--hold "Round $round@Table2+$frame" --tap "285,238@Table2+$((frame + 6))" --tap "410,296@Table2+$((frame + 12))")
    if [ "$round" = 4 ]; then
      rounds+=(--hold "/Table2 Canvas/Table/Seat3/Value/Text@Table2+$((frame + 18))" --screenshot "$shots/table-a-payout.png@Table2+$((frame + 156))")
    fi
  done
  play_road "table A" Table2 "${net[@]}" "${sign_in[@]}" --frames 2000 --snapshot-every 60 "$shots/table-a" \
    --tap "395,160@Home+160" --tap "545,428@Lobby+200" --tap "320,391@Table2+120" "${rounds[@]}" \
    --hold "Round 7@Table2+$frame" "${player_args[@]}"
  ;;
room5)
  # The kind-4 lobby's card room 5 row in name order, then a minute of rounds.
  taps=$(room5_taps 15000)
  mapfile -t room5 <<< "$taps"
  play_road "room 5" Room5 "${net[@]}" "${sign_in[@]}" --frames 15000 --seconds 60 --snapshot-every 60 "$shots/room5" \
    --tap "95,274@Home+160" "${room5[@]}" "${player_args[@]}"
  ;;
table-c)
  # The taps of the Player test GameScreens.TheKind4LobbysThreeCardRowLeadsToTableCWhereTappedBets...:
  # the kind-4 lobby's three-card row, seat 2's free-seat button; the first round's bet with the
  # betting panel's 500 chip and confirm once the panel shows, the shot at its result once the
  # showdown came in; then, whenever the panel shows (the betting count-down opens it), its
  # repeat of the last bet. The dealer's clocks run in real time.
  c_taps=()
  for ((frame = 420; frame < 40000; frame += 10)); do
    c_taps+=(--tap-if "/Table4 Canvas/BetPanel/Root/Window/Amount@320,296@Table4+$frame")
  done
  taps=$(lobby_row_taps "Three card 1")
  mapfile -t c_lobby <<< "$taps"
  play_road "table C" Table4 "${net[@]}" "${sign_in[@]}" --frames 40000 --seconds 90 --snapshot-every 60 "$shots/table-c" \
    --tap "95,274@Home+160" "${c_lobby[@]}" --tap "84,336@Table4+36" \
    --hold "/Table4 Canvas/BetPanel/Root/Window/Amount@Table4+48" --tap "285,238@Table4+54" --tap "410,296@Table4+60" \
    --hold "Table C: command revealAll@Table4+66" --screenshot "$shots/table-c-result.png@Table4+186" \
    "${c_taps[@]}" "${player_args[@]}"
  ;;
room-three)
  # The taps of the Player test GameScreens.TheKind4LobbysDealerRowLeadsIntoRoom3... (its
  # frames are 0.1 s, these a sixth of that): five rounds from the first deal (test frame 81, a
  # round every 110): the end of the turn (after a draw in rounds 2 and 4), then the end of the
  # turn once more for the next round's bets and its 1,000 chip bet (the third's with a 1,000 side
  # bet beside it).
  # The turn's buttons stand at the bottom's centre, the bet panel at the lower right corner, the
  # wallet's opener at the upper right one (the wallet and the seats at the centre).
  draw=$(edge_tap 216,450 bottom)
  end_turn=$(edge_tap 320,450 bottom)
  chip=$(edge_tap 443,345 "right bottom")
  confirm=$(edge_tap 434,373 "right bottom")
  side_pile=178,280
  rounds=()
  for round in 0 1 2 3 4; do
    d=$((81 + 110 * round))
    [ $((round % 2)) = 1 ] && rounds+=(--tap "$draw@CardRoom3+$(((d + 28) * 6))")
    rounds+=(--tap "$end_turn@CardRoom3+$(((d + 34) * 6))" --screenshot "$shots/room3-round$((round + 1)).png@CardRoom3+$(((d + 60) * 6))")
    [ "$round" = 4 ] && break
    rounds+=(--tap "$end_turn@CardRoom3+$(((d + 92) * 6))" --hold "Round $((round + 2))@CardRoom3+$(((d + 93) * 6))"
             --tap "$chip@CardRoom3+$(((d + 100) * 6))")
    # The third round's bet takes a side bet too: the seat's side pile, then the chip again.
    [ "$round" = 1 ] && rounds+=(--tap "$side_pile@CardRoom3+$(((d + 102) * 6))" --tap "$chip@CardRoom3+$(((d + 103) * 6))"
                                 --screenshot "$shots/room3-side-bet.png@CardRoom3+$(((d + 132) * 6))")
    rounds+=(--tap "$confirm@CardRoom3+$(((d + 105) * 6))")
  done
  row=$(lobby_row_taps "Dealer room 1") || exit 1
  mapfile -t row_taps <<< "$row"
  play_road "room 3" CardRoom3 "${net[@]}" "${sign_in[@]}" --frames 4400 \
    --tap "95,274@Home+160" "${row_taps[@]}" --screenshot "$shots/room3.png@CardRoom3+48" \
    --tap "$(edge_tap 608,84 "right top")@CardRoom3+180" --screenshot "$shots/room3-wallet.png@CardRoom3+216" --tap "524,84@CardRoom3+240" \
    --tap "74,280@CardRoom3+270" --tap "$chip@CardRoom3+450" --tap "$confirm@CardRoom3+480" \
    --hold "RoomController3: DealCards@CardRoom3+486" --screenshot "$shots/room3-dealt.png@CardRoom3+660" "${rounds[@]}" "${player_args[@]}"
  ;;
game | dealer)
  # The dealer road's taps, as the Player test GameScreens.TheKind4LobbysDealerRowLeadsToRealHands...
  # sends them (its frames are 0.1 s, these a sixth of that; the dealer's clocks run in real time):
  # the bottom left seat with the top buy-in typed into the sit-in dialog, a chat line typed and
  # sent, then each turn played once its action bar shows (a hold on the fold button's label):
  # folds, checks or calls (an all-in call folds), raises a tenth along the slider (the raise
  # panel over the action bar's right end: its track at 434,445, its confirm at 613,423 and its
  # amount field at 512,423, where the road test taps them), a stand-up
  # from the menu called off by its sit back, and an all in typed into the raise field; then the
  # leave (after the rebuy offer's cancel when the all in lost everything).
  bar="/Table Canvas/ActionBar"
  turns=(F C F R F F C F F F R F F C F F S F F C F F R F F F C F F F F C F F A)
  dealer_taps=(--tap "104,156@TableScreen+90" --tap "320,238@TableScreen+150" --type "2000@TableScreen+162"
    --tap "370,304@TableScreen+174" --hold "Buy-in range@TableScreen+144"
    --tap "197,419@TableScreen+240" --tap "436,466@TableScreen+264" --type "good luck all@TableScreen+282"
    --tap "595,466@TableScreen+300" --tap "621,466@TableScreen+318")
  frame=420
  for turn in "${turns[@]}"; do
    dealer_taps+=(--hold "$bar/Fold/Label@TableScreen+$frame")
    case "$turn" in
      F) dealer_taps+=(--tap "279,433@TableScreen+$((frame + 6))"); frame=$((frame + 72)) ;;
      C) dealer_taps+=(--tap-if "$bar/FirstAction/Label=C@399,433@TableScreen+$((frame + 6))"
           --tap-if "$bar/FirstAction/Label=ALL IN@279,433@TableScreen+$((frame + 6))"); frame=$((frame + 72)) ;;
      R) dealer_taps+=(--tap "519,433@TableScreen+$((frame + 6))" --tap "434,445@TableScreen+$((frame + 24))"
           --tap "613,423@TableScreen+$((frame + 42))"); frame=$((frame + 108)) ;;
      A) dealer_taps+=(--tap "519,433@TableScreen+$((frame + 6))" --tap "512,423@TableScreen+$((frame + 24))"
           --type "100000@TableScreen+$((frame + 36))" --tap "613,423@TableScreen+$((frame + 54))"); frame=$((frame + 108)) ;;
      S) dealer_taps+=(--tap "61,77@TableScreen+$((frame + 6))" --tap "62,112@TableScreen+$((frame + 48))"
           --hold "/Table Canvas/MenuItems/SitBack/Label@TableScreen+$((frame + 60))" --tap "62,112@TableScreen+$((frame + 66))"
           --tap "61,77@TableScreen+$((frame + 96))"); frame=$((frame + 144)) ;;
    esac
  done
  for ((attempt = 0; attempt < 6; attempt++, frame += 240)); do
    dealer_taps+=(--tap-if "/Table Canvas/SitInDialog/Window/Range@270,304@TableScreen+$((frame + 42))"
      --tap-if "/Table Canvas/Title@25,77@TableScreen+$((frame + 60))")
  done
  # The frame budget: the way to the table, the turns and the leave's attempts (the holds' frames
  # come on top); the real-time bound is there for a run whose turns stop coming.
  dealer_road=("${net[@]}" "${sign_in[@]}" --frames $((frame + 900)) --seconds 120 --snapshot-every 60 "$shots/dealer"
    --tap "95,274@Home+160" "${dealer_taps[@]}")
  if [ "$mode" = game ]; then
    # The taps: the first tile's centre, quick join, the upper left seat's button (the first free
    # one: the bots sit at the bottom and the lower left) and the buy-in panel's close; then the
    # call button every 10 frames for a minute of real hands against the dealer room's bots (a
    # snapshot every 60 frames in table-a2/).
    calls=()
    for ((frame = 60; frame < 20000; frame += 10)); do calls+=(--tap "465,448@Table+$frame"); done
    # A bust stands her up as its hand ends and the free seats' buttons show again: while the
    # upper left seat's shows, it is tapped (every 60 frames, time for the seat's answer to hide
    # it), and the top-up choices the seat opens are closed with their close, as at the start.
    for ((frame = 1200; frame < 20000; frame += 60)); do
      calls+=(--tap-if "/Table Canvas/Table/Seat2/Body/Sit/Label@84,143@Table+$frame"
        --tap-if "/Table Canvas/BuyIn/Close/Label@372,279@Table+$((frame + 30))")
    done
    # The buy-in panel opens when the seat's answer comes, in real time: its close is tapped a few
    # times over the first seconds (where the panel is not, the tap finds the bare felt).
    close_taps=()
    for frame in 70 240 480 960; do close_taps+=(--tap "372,279@Table+$frame"); done
    play_road "default" Table "${net[@]}" "${sign_in[@]}" --frames 20000 --seconds 60 \
      --screenshot "$shots/sign-in.png@Start+90" --screenshot "$shots/home.png@Home+150" \
      --tap "95,160@Home+160" --screenshot "$shots/lobby.png@Lobby+180" \
      --tap "545,428@Lobby+200" --tap "84,143@Table+30" "${close_taps[@]}" --screenshot "$shots/table.png@Table+1500" \
      --snapshot-every 60 "$shots/table-a2" "${calls[@]}" "${player_args[@]}"
    # The dealer road starts from the account's starting balance, as a run of it alone does:
    # fresh servers at the ledger's own figure, whatever the first road won or lost.
    stop_servers
    start_balance=()
    server_rooms=("${dealer_rooms[@]}")
    start_servers -dealer
    echo "run-player: the dealer road, real hands played turn by turn (snapshots in $shots/dealer)"
  fi
  # The dealer room's row, found by its name among the rows these servers' lobby lists.
  taps=$(lobby_row_taps "Dealer 1") || exit 1
  mapfile -t dealer_row <<< "$taps"
  play_road "dealer" TableScreen "${dealer_road[@]}" "${dealer_row[@]}" "${player_args[@]}"
  ;;
esac
# A road that did not play fails the run; when a later road played, the failures are said
# again, so that the run's last line names a road that did not play and why.
if [ ${#failed_roads[@]} -gt 0 ]; then
  [ "$last_road_failed" = 1 ] || printf '%s\n' "${failed_roads[@]}" >&2
  exit 1
fi
