#!/usr/bin/env bash
# Installs the packages, builds everything (optimised), builds the content and runs the game's
# road headless: the local game web service (127.0.0.1:8090, one account "ANN" whose password
# ORVEX_DEMO_PASSWORD sets, "demo" by default) and the local game server start, then the Player
# from the game's start scene, opened with an address that signs that account in: the sign-in
# screen, then the home screen, whose first game tile a tap opens: the lobby with its room list.
# A tap on quick join leads through the loading scene to the hold'em table of a dealer room, where
# a tap on the bottom seat takes a seat and the call button answers every turn of the real hands
# the room's two bots play (a minute of real time; snapshots in build/release/screenshots/table-a2).
# It writes their screenshots (sign-in.png, home.png, lobby.png and table.png in
# build/release/screenshots)
# and ends with the Player's summary line; both servers stop with it
# (their logs: build/release/game-road-*.log). Set ORVEX_WINDOWED=1 for a window.
#   --game          the same road (later options go to the Player, e.g. --frames 1000)
#   --table-screen  the road into the first table screen instead: the home screen's kind-4 tile,
#                   the kind-4 lobby's first row (the newer game server's table room), the table
#                   screen, a tap on seat 4 and the buy-in dialog's confirm, then the check once
#                   the turn is on (table-screen.png, table-screen-seated.png and, after the
#                   scripted showdown, table-screen-showdown.png)
#   --three-card    the road into the three-card table screen instead: the home screen's kind-4
#                   tile, the kind-4 lobby's last row (the newer game server's three-card room),
#                   a tap on seat 1, the buy-in dialog's confirm, a check and the leave
#                   (three-card.png and three-card-played.png)
#   --table-b       the road into table B instead: the home screen's kind-1 tile, quick join in its
#                   lobby (the game server gets the room quick join names), the own seat's button,
#                   then the call button four times, a turn apart (table-b-cards.png with the own
#                   cards, table-b-flop.png with the flop)
#   --second-table  the road into the second table instead: the home screen's "Cash tables" tile
#                   (left of the play button), the table browser's "All" and its first row (the
#                   newer game server's "Second table"), where the player is seated and dealt
#                   (second-table.png)
#   --room4         the road into room 4 instead: the home screen's kind-4 tile, the kind-4 lobby's
#                   row of the fourth room's table (the older game server's "Room 4 tiles"), a tap on
#                   seat 2, then the show-hand button once the tiles are dealt (room4.png, and
#                   room4-shown.png with the seat's two tiles face up)
#   --dealer        the road against the game server's dealer room instead: the home screen's
#                   kind-4 tile, the lobby's names' column twice (A first) and its dealer row, the
#                   table screen, a tap on seat 4 and the buy-in dialog's confirm, then the first
#                   action button every 10 frames for a minute of real time, so the player checks
#                   and calls through real hands against the room's two bots; a snapshot (picture
#                   and texts) every 60 frames in build/release/screenshots/dealer. --game plays
#                   this road too, after its own
#   --engine-demo   the engine's showcase scene instead, for 300 frames
#   --rooms         the roads into the card rooms 1, 5 and 2 instead: the home screen's kind-4 tile,
#                   two taps on the lobby's name column (the rooms in name order), the card room's
#                   row (on the older server); then in room 1 a tap on seat 2 and the served opening
#                   deal (room1.png), in room 5 a tap on seat 3, the buy-in panel (room5-buy-in.png)
#                   and its confirm, the three dealt cards (room5.png), in room 2 a tap on seat 1 and
#                   the thirteen cards on the arrange panel (room2.png)
#   --room-three    the road into room 3 instead: the home screen's kind-4 tile, the kind-4 lobby's
#                   dealer row (the older server's dealer room, listed last), the wallet's open
#                   button and its close button, a tap on seat 1, the 1,000 chip and the bet's send
#                   (room3.png, room3-wallet.png with the wallet's balance, room3-dealt.png with the
#                   dealt card)
#   --room1-newer   the road into room 1 over the newer client instead: a second Player signs in as
#                   BOB, takes the kind-4 lobby's row of the newer server's first card room and
#                   seat 7, and stays; then the home screen's kind-4 tile, two taps on the lobby's
#                   name column and the same row, room 1 rebuilt from the server's snapshot with
#                   BOB's dealt cards (room1-newer.png), a tap on seat 5 and the served opening deal
#                   (room1-newer-dealt.png)
# Every other argument goes to the Player (e.g. --screenshot FILE, FILE@FRAME or FILE@SCENE+N).
set -euo pipefail
mode=game
case "${1:-}" in
  --game) shift ;;
  --table-screen) mode=table-screen; shift ;;
  --three-card) mode=three-card; shift ;;
  --table-b) mode=table-b; shift ;;
  --dealer) mode=dealer; shift ;;
  --engine-demo) mode=demo; shift ;;
  --rooms) mode=rooms; shift ;;
  --second-table) mode=second-table; shift ;;
  --room-three) mode=room-three; shift ;;
  --room4) mode=room4; shift ;;
  --room1-newer) mode=room1-newer; shift ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-packages.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEX_BUILD_TESTS=OFF > /dev/null
cmake --build build/release -j "$(nproc)"
# The content tool's target writes the data folders into the build tree.
if cmake --build build/release --target help | grep -q '^ContentBuilder'; then
  cmake --build build/release -j "$(nproc)" --target ContentBuilder
fi
headless=--headless
[ "${ORVEX_WINDOWED:-0}" = 1 ] && headless=
player=build/release/Classes/Player
if [ "$mode" = demo ]; then
  data=${ORVEX_DATA:-build/release/Content/Data}
  [ -f "$data/globalgamemanagers" ] || { echo "run-player: no data folder in $data (set ORVEX_DATA to one)" >&2; exit 1; }
  exec "$player" --data "$data" $headless --frames 300 "$@"
fi
road=build/release/Content/GameRoad
[ -f "$road/globalgamemanagers" ] || { echo "run-player: no game-road content in $road" >&2; exit 1; }
shots=build/release/screenshots
mkdir -p "$shots"
password=${ORVEX_DEMO_PASSWORD:-demo}
build/release/Tools/GameWebService --port 8090 --account "ANN:$password:25000" --newer-room-port 9933 > build/release/game-road-web.log 2>&1 &
web=$!
# The rooms the roads join: the newer server's three-card room, and the table room every
# kind's quick join answers with (the web service's first room not full); and a dealer room of
# real hold'em hands with two bots, its decks fixed by the seed; and room 4's table room.
# The default road's quick join lands in the hold'em table of a dealer room of that name, where the
# room's bots play real hands; the other roads keep the scripted table room.
quick_room=(--room "Royal Flush")
if [ "$mode" = game ]; then quick_room=(--dealer-room "Royal Flush:holdem"); fi
build/release/Tools/GameServer --room "Three card 2" "${quick_room[@]}" --room "Second table" --seed 7 --dealer-room "Dealer 1:holdem" --room "Dealer room 1" --room "Room 4 tiles" > build/release/game-road-server.log 2>&1 &
server=$!
trap 'kill "$web" "$server" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
sleep 1
encoded=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$password")
# The card rooms' roads: their rows follow "Ace Lounge" in name order (the taps of the Player tests
# GameScreens.TheKind4Lobbys...CardRoomRowLeadsIntoRoom...).
if [ "$mode" = rooms ]; then
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  build/release/Tools/GameServer --room "Card room 1" --room "Card room 5" --room "Card room 2" > build/release/game-road-server.log 2>&1 &
  server=$!
  sleep 1
  road=(--data "$road" $headless --frame-time 0.0166667 --web-servers http://127.0.0.1:8090 --game-server 127.0.0.1:9339
        --open-url "orvexpoker://signin?user=ANN&password=$encoded" --tap "95,274@Home+160" --tap "100,167@Lobby+190" --tap "100,167@Lobby+210")
  "$player" "${road[@]}" --frames 1400 --tap "254,230@Lobby+230" --tap "84,316@Room1+36" --screenshot "$shots/room1.png@Room1+240" "$@"
  "$player" "${road[@]}" --frames 1400 --tap "254,296@Lobby+230" --tap "200,110@Room5+36" --screenshot "$shots/room5-buy-in.png@Room5+60" \
    --tap "370,312@Room5+72" --screenshot "$shots/room5.png@Room5+360" "$@"
  "$player" "${road[@]}" --frames 1400 --tap "254,263@Lobby+230" --tap "136,432@Room2+36" --screenshot "$shots/room2.png@Room2+360" "$@"
  exit
fi
# Room 1 over the newer client: the taps of the Player test
# GameScreens.TheKind4LobbysNewerFirstCardRoomRowRebuildsRoom1FromTheSnapshotWhereATappedSeatIsDealt
# (its frames are 0.1 s, these a sixth of that); the other player there is a test client, here a
# second Player that stays seated for the first one's run.
if [ "$mode" = room1-newer ]; then
  kill "$server" "$web" 2>/dev/null || true
  wait "$server" "$web" 2>/dev/null || true
  build/release/Tools/GameWebService --port 8090 --account "ANN:$password:25000" --account "BOB:$password:25000" --newer-room-port 9933 > build/release/game-road-web.log 2>&1 &
  web=$!
  build/release/Tools/GameServer --room "First room newer" > build/release/game-road-server.log 2>&1 &
  server=$!
  sleep 1
  road=(--data "$road" $headless --frame-time 0.0166667 --web-servers http://127.0.0.1:8090 --game-server 127.0.0.1:9339 --newer-game-port 9933
        --tap "95,274@Home+160" --tap "100,167@Lobby+190" --tap "100,167@Lobby+210" --tap "254,395@Lobby+230")
  "$player" "${road[@]}" --open-url "orvexpoker://signin?user=BOB&password=$encoded" --frames 100000000 --seconds 40 --tap "440,390@Room1+72" &
  other=$!
  trap 'kill "$web" "$server" "$other" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
  sleep 15
  "$player" "${road[@]}" --open-url "orvexpoker://signin?user=ANN&password=$encoded" --frames 1400 --hold "BOB@Room1+54" \
    --screenshot "$shots/room1-newer.png@Room1+60" --tap "582,196@Room1+72" --hold "RoomController1: initial cards@Room1+120" \
    --screenshot "$shots/room1-newer-dealt.png@Room1+420" "$@"
  exit
fi
# A fixed clock step a frame: the screenshots show the same frames on any machine (the sign-in
# screen before its automatic sign-in, the home screen once its balance has counted up, the lobby
# once its rooms have arrived and its jackpot has counted up, the table once the flop is dealt).
# The taps are on the first tile's centre, on quick join and on the bottom seat's button (the
# table screen's road: the fifth tile, the lobby's first row, seat 4's button and the dialog's
# confirm, then the action bar's check, as the Player tests GameScreens.TheKind4LobbysNewerServerRow...
# and GameScreens.TheFirstTablesHand...).
if [ "$mode" = table-screen ]; then
  "$player" --data "$road" $headless --frames 1800 --frame-time 0.0166667 --web-servers http://127.0.0.1:8090 \
    --game-server 127.0.0.1:9339 --newer-game-port 9933 --open-url "orvexpoker://signin?user=ANN&password=$encoded" \
    --screenshot "$shots/home.png@Home+150" --tap "95,274@Home+160" --screenshot "$shots/lobby-kind4.png@Lobby+180" \
    --tap "254,197@Lobby+200" --screenshot "$shots/table-screen.png@TableScreen+72" --tap "84,156@TableScreen+90" \
    --tap "370,304@TableScreen+150" --screenshot "$shots/table-screen-seated.png@TableScreen+240" \
    --tap "399,433@TableScreen+264" --screenshot "$shots/table-screen-showdown.png@TableScreen+1200" "$@"
  exit
fi
# The three-card screen's road: the taps of the Player test
# GameScreens.TheKind4LobbysNewerThreeCardRowLeadsIntoTheThreeCardScreenWhereAHandIsPlayed.
if [ "$mode" = three-card ]; then
  "$player" --data "$road" $headless --frames 1200 --frame-time 0.0166667 --web-servers http://127.0.0.1:8090 \
    --game-server 127.0.0.1:9339 --newer-game-port 9933 --open-url "orvexpoker://signin?user=ANN&password=$encoded" \
    --tap "95,274@Home+160" --tap "254,395@Lobby+200" --screenshot "$shots/three-card.png@ThreeCardScreen+84" \
    --tap "320,376@ThreeCardScreen+90" --tap "370,304@ThreeCardScreen+150" --tap "399,433@ThreeCardScreen+270" \
    --screenshot "$shots/three-card-played.png@ThreeCardScreen+450" --tap "25,77@ThreeCardScreen+480" "$@"
  exit
fi
# The second table's road: the taps of the Player test
# GameScreens.TheTableListsTileLeadsThroughTheBrowserToTheSecondTable... (its frames are 0.1 s,
# these a sixth of that).
if [ "$mode" = second-table ]; then
  "$player" --data "$road" $headless --frames 2400 --frame-time 0.0166667 --web-servers http://127.0.0.1:8090 \
    --game-server 127.0.0.1:9339 --newer-game-port 9933 --open-url "orvexpoker://signin?user=ANN&password=$encoded" \
    --tap "105,358@Home+160" --tap "200,78@LobbyTables+30" --tap "320,180@LobbyTables+600" \
    --screenshot "$shots/second-table.png@SecondTable+600" "$@"
  exit
fi
# Room 4's road: the taps of the Player test
# GameScreens.TheKind4LobbysFourthRoomRowLeadsIntoRoom4WhereTheSeatIsDealtAndShowsItsTiles (here the
# kind-4 list holds the newer server's rooms too, so the room's row is drawn lower).
if [ "$mode" = room4 ]; then
  "$player" --data "$road" $headless --frames 900 --frame-time 0.0166667 --web-servers http://127.0.0.1:8090 \
    --game-server 127.0.0.1:9339 --newer-game-port 9933 --open-url "orvexpoker://signin?user=ANN&password=$encoded" \
    --tap "95,274@Home+160" --tap "254,428@Lobby+200" --screenshot "$shots/room4.png@CardRoom4+30" \
    --tap "62,186@CardRoom4+36" --tap "582,325@CardRoom4+240" --screenshot "$shots/room4-shown.png@CardRoom4+360" "$@"
  exit
fi
# Table B's taps, as the Player test GameScreens.TheKind1LobbysQuickJoinLeadsToTableB... sends them
# (its frames are 0.1 s, these a sixth of that).
if [ "$mode" = table-b ]; then
  "$player" --data "$road" $headless --frames 1200 --frame-time 0.0166667 --web-servers http://127.0.0.1:8090 \
    --game-server 127.0.0.1:9339 --open-url "orvexpoker://signin?user=ANN&password=$encoded" \
    --tap "245,160@Home+160" --tap "545,428@Lobby+200" --tap "320,390@Table1+30" \
    --screenshot "$shots/table-b-cards.png@Table1+150" --tap "465,448@Table1+180" --screenshot "$shots/table-b-flop.png@Table1+240" \
    --tap "465,448@Table1+270" --tap "465,448@Table1+360" --tap "465,448@Table1+450" "$@"
  exit
fi
# Room 3's road, the taps of the Player test GameScreens.TheKind4LobbysDealerRowLeadsIntoRoomThree...
# (its frames are 0.1 s, these a sixth of that). The dealer row, nobody seated, sorts below the
# rooms with players: the web service starts again without the newer server's rooms, so that the
# row shows above the list's footer.
if [ "$mode" = room-three ]; then
  kill "$web" 2>/dev/null || true
  wait "$web" 2>/dev/null || true
  build/release/Tools/GameWebService --port 8090 --account "ANN:$password:25000" > build/release/game-road-web.log 2>&1 &
  web=$!
  sleep 1
  "$player" --data "$road" $headless --frames 1500 --frame-time 0.0166667 --web-servers http://127.0.0.1:8090 \
    --game-server 127.0.0.1:9339 --open-url "orvexpoker://signin?user=ANN&password=$encoded" \
    --tap "95,274@Home+160" --tap "254,428@Lobby+200" --screenshot "$shots/room3.png@CardRoom3+48" \
    --tap "608,84@CardRoom3+180" --screenshot "$shots/room3-wallet.png@CardRoom3+216" --tap "524,84@CardRoom3+240" \
    --tap "74,280@CardRoom3+270" --tap "443,345@CardRoom3+450" --tap "434,373@CardRoom3+480" \
    --screenshot "$shots/room3-dealt.png@CardRoom3+660" "$@"
  exit
fi
# The dealer road's taps, as the Player test GameScreens.TheKind4LobbysDealerRowLeadsToRealHands...
# sends them (its frames are 0.1 s, these a sixth of that; the dealer's clocks run in real time).
dealer_road() {
  local taps=() frame
  for ((frame = 300; frame < 20000; frame += 10)); do taps+=(--tap "399,433@TableScreen+$frame"); done
  "$player" --data "$road" $headless --frames 20000 --seconds 60 --frame-time 0.0166667 --web-servers http://127.0.0.1:8090 \
    --game-server 127.0.0.1:9339 --newer-game-port 9933 --open-url "orvexpoker://signin?user=ANN&password=$encoded" \
    --snapshot-every 60 "$shots/dealer" --tap "95,274@Home+160" --tap "100,167@Lobby+190" --tap "100,167@Lobby+200" --tap "254,329@Lobby+210" \
    --tap "84,156@TableScreen+90" --tap "370,304@TableScreen+150" "${taps[@]}" "$@"
}
if [ "$mode" = dealer ]; then
  dealer_road "$@"
  exit
fi
# At the table: the bottom seat's tap, the top-up choices' close, then the call button (check or call) every 10 frames for a
# minute of real time, so the player answers every turn of the hands the dealer's bots play; a
# snapshot (picture and texts) every 60 frames in build/release/screenshots/table-a2 (the taps of
# the Player test GameScreens.QuickJoinIntoADealerRoomPlaysHoldemHandsAnsweredByTapsOnTheCallButton).
calls=()
mkdir -p "$shots/table-a2"
for ((frame = 60; frame < 20000; frame += 10)); do calls+=(--tap "465,448@Table+$frame"); done
"$player" --data "$road" $headless --frames 20000 --seconds 60 --frame-time 0.0166667 --web-servers http://127.0.0.1:8090 \
  --game-server 127.0.0.1:9339 --open-url "orvexpoker://signin?user=ANN&password=$encoded" \
  --screenshot "$shots/sign-in.png@Start+90" --screenshot "$shots/home.png@Home+150" \
  --tap "95,160@Home+160" --screenshot "$shots/lobby.png@Lobby+180" \
  --tap "545,428@Lobby+200" --tap "320,390@Table+30" --tap "372,305@Table+70" --screenshot "$shots/table.png@Table+600" \
  --snapshot-every 60 "$shots/table-a2" "${calls[@]}" "$@"
# --game plays the dealer road after its own.
if [ "$mode" = game ]; then
  dealer_road "$@"
fi
