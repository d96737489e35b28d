// GameServer: the local game server for the demo run. Listens on 127.0.0.1 (port 9933 unless
// --port says otherwise) and runs until SIGINT or SIGTERM.
//   GameServer [--port N] [--host A.B.C.D] [--realm NAME] [--reconnect SECONDS] [--user NAME:PASSWORD]...
//              [--legacy-port N] [--http-port N]   (the older text protocol, 9339 and 8080; -1 turns one off)
//              [--tunnel-port N]   (the binary protocol's HTTP tunnel, 8080: shared with the older one; -1 off)
//              [--websocket-port N]   (the binary protocol's WebSocket endpoint; off unless given)
//              [--room NAME]...   (one more table room of nine seats, after the built-in ones)
//              [--seed N]   (the dealer tables' decks: one seed, one run of hands; default 1)
//              [--ledger-file PATH]   (every balance written there as it changes, for the web service)
//              [--tables-file PATH]   (the rooms and each table's seated players, for the web service)
//              [--balance NAME:AMOUNT]...   (the balance a user starts with; 10000 unless given)
//              [--dealer-room NAME:KIND[,STAKES,MIN,MAX][,seats=N][,bots=A/B/...]]...   (a dealer room, KIND holdem, tableb
//                                              (hold'em for the older client's table B) or threecard: six
//                                              seats, two bots, blinds 5/10 or ante 10, buy-ins 200-2000,
//                                              30 s turns; or banker: eight seats round the house's bank,
//                                              three bots, bets 100-5000, buy-ins 2000-10000, 10 s to bet;
//                                              or tablec: table C's three cards a seat against the bank,
//                                              six seats, two bots, the same bets and buy-ins;
//                                              STAKES the blinds SB,BB, or the three-card game's ANTE;
//                                              then ,seats=N and ,bots=A/B/... for the seat count
//                                              and the bots' seats, from 0, of a hold'em or
//                                              three-card room)
//              [--bot-delay MS] [--hand-pause MS]   (every dealer room's bot answer time and pause
//                                                    between hands, for a quicker demo)
//              [--showdown-pause MS]   (how long every dealer room's pots stay on the table before
//                                       a showdown's payout, and each street of an all-in hand waits)
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/ServiceProgram.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using gameserver::ParseWholeNumber;

// "NAME:KIND" or "NAME:KIND,STAKES,MIN,MAX", then ",seats=N" and ",bots=A/B/..." if wanted: a
// dealer room of the kind (with those stakes and buy-ins, which the tables file carries to the
// lobby's row of the room, N seats, its bots at seats A, B ...), added to the room list. STAKES are the blinds
// "SB,BB" of the hold'em kinds and the banker table, the ante of the three-card game.
bool DealerRoom(const std::string& text, gameserver::GameServerOptions* options)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string kind = text.substr(colon + 1);
    std::vector<long> given;
    long seats = 0; // 0: the kind's own
    std::vector<int> botSeats;
    if (const size_t comma = kind.find(','); comma != std::string::npos)
    {
        std::string rest = kind.substr(comma + 1) + ",";
        kind.resize(comma);
        for (size_t next; (next = rest.find(',')) != std::string::npos; rest.erase(0, next + 1))
        {
            const std::string item = rest.substr(0, next);
            long number = 0;
            if (item.rfind("seats=", 0) == 0)
            {
                if (!ParseWholeNumber(item.c_str() + std::strlen("seats="), 2, 9, &seats))
                    return false;
            }
            else if (item.rfind("bots=", 0) == 0)
            {
                // "bots=0/6/7": a bot at each of those seats (0-based), one seat a bot.
                std::string list = item.substr(std::strlen("bots=")) + "/";
                for (size_t slash; (slash = list.find('/')) != std::string::npos; list.erase(0, slash + 1))
                {
                    if (!ParseWholeNumber(list.substr(0, slash).c_str(), 0, 8, &number) ||
                        std::find(botSeats.begin(), botSeats.end(), int(number)) != botSeats.end())
                        return false;
                    botSeats.push_back(int(number));
                }
            }
            else if (!seats && botSeats.empty() && ParseWholeNumber(item.c_str(), 1, 1000000000L, &number))
                given.push_back(number); // the stakes and buy-ins come before seats= and bots=
            else
                return false;
        }
    }
    const bool anteGame = kind == "threecard";
    const bool stakesGiven = !given.empty();
    long stakes[4] = { 5, 10, 200, 2000 }; // small blind, big blind, least and most buy-in
    long ante = 10;
    if (stakesGiven)
    {
        if (given.size() != (anteGame ? 3u : 4u))
            return false;
        if (anteGame)
        {
            ante = given[0];
            stakes[2] = given[1];
            stakes[3] = given[2];
        }
        else
            std::copy(given.begin(), given.end(), stakes);
        if (stakes[0] > stakes[1] || stakes[2] > stakes[3] || stakes[2] < (anteGame ? ante : stakes[1]))
            return false;
    }
    gameserver::RoomConfig room;
    room.name = text.substr(0, colon);
    room.group = gameserver::kTableRoomGroup;
    room.maxUsers = 9;
    room.dealer = true;
    room.table.bots = 2;
    room.table.smallBlind = stakes[0];
    room.table.bigBlind = stakes[1];
    room.table.minBuyIn = stakes[2];
    room.table.maxBuyIn = stakes[3];
    if (kind == "threecard")
    {
        room.table.kind = gameserver::TableKind::ThreeCard;
        room.table.ante = ante;
    }
    else if (kind == "tableb")
        room.olderTable = gameserver::OlderTable::B; // hold'em spoken to the older client's table B
    else if (kind == "banker" || kind == "tablec")
    {
        // As the lobby lists its rooms: bets from the big blind, buy-ins of 2,000 to 10,000 (unless
        // the room's stakes are given).
        // Table C plays the same bets with three cards a seat at its six seats, two of them bots.
        room.table.kind = kind == "tablec" ? gameserver::TableKind::BankerThree : gameserver::TableKind::Banker;
        room.table.bots = kind == "tablec" ? 2 : 3;
        room.table.minBet = 100;
        room.table.maxBet = 5000;
        if (!stakesGiven)
        {
            room.table.minBuyIn = 2000;
            room.table.maxBuyIn = 10000;
        }
        room.table.turnMs = 10000;
        room.table.botDelayMs = 1000;
        room.table.handPauseMs = 4000;
    }
    else if (kind != "holdem")
        return false;
    // The bot seats place the hold'em and three-card tables' bots (the banker rooms seat theirs
    // round the bank their own way).
    const bool banker = room.table.kind == gameserver::TableKind::Banker || room.table.kind == gameserver::TableKind::BankerThree;
    if (seats)
    {
        // The three-card screen shows six seats: a seventh would play hands no one sees.
        if (banker || (anteGame && seats > 6))
            return false;
        room.table.seats = int(seats);
    }
    if (!botSeats.empty())
    {
        if (banker || *std::max_element(botSeats.begin(), botSeats.end()) >= room.table.seats)
            return false;
        room.table.botSeats = botSeats;
        room.table.bots = int(botSeats.size());
    }
    options->rooms.push_back(room);
    return true;
}

// Every option the parser below accepts, one line each (--help prints it; a bad option prints it
// on the error stream).
void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "usage: GameServer [OPTION VALUE]...\n"
                      "  --port N                  the newer binary protocol's port (9933; 0: any free port)\n"
                      "  --host A.B.C.D            the address to listen on (127.0.0.1)\n"
                      "  --realm NAME              the realm the server answers for\n"
                      "  --reconnect SECONDS       how long a lost session may come back (0 to 3600)\n"
                      "  --user NAME:PASSWORD      an account of the newer protocol (may be repeated)\n"
                      "  --legacy-port N           the older text protocol's port (9339; -1: off)\n"
                      "  --http-port N             the older protocol's HTTP port (8080; -1: off)\n"
                      "  --tunnel-port N           the binary protocol's HTTP tunnel (8080, shared with the older one; -1: off)\n"
                      "  --websocket-port N        the binary protocol's WebSocket endpoint (off unless given)\n"
                      "  --room NAME               one more table room of nine seats, after the built-in ones (may be repeated)\n"
                      "  --seed N                  the dealer tables' decks: one seed, one run of hands (1)\n"
                      "  --ledger-file PATH        every balance written there as it changes, for the web service\n"
                      "  --tables-file PATH        the rooms and the players seated at each table written there, for the web service\n"
                      "  --balance NAME:AMOUNT     the balance the user starts with (0 to 1000000000; 10000 unless given)\n"
                      "  --dealer-room NAME:KIND[,STAKES,MIN,MAX][,seats=N][,bots=A/B/...]\n"
                      "                            a dealer room, KIND holdem, tableb, threecard,\n"
                      "                            banker or tablec (table C's three-card banker game), with those\n"
                      "                            stakes (the blinds SB,BB, or the three-card game's ANTE) and buy-ins\n"
                      "                            (5,10,200,2000 or 10,200,2000; may be repeated); then ,seats=N\n"
                      "                            (2 to 9, three-card at most 6; 6 by default) and ,bots=A/B/...\n"
                      "                            (the bots' seats from 0, one bot a seat, in place of the two in\n"
                      "                            the lowest free seats;\n"
                      "                            neither for banker or tablec)\n"
                      "  --bot-delay MS            every dealer room's bot answer time (0 to 60000 ms)\n"
                      "  --hand-pause MS           every dealer room's pause between hands (0 to 60000 ms)\n"
                      "  --showdown-pause MS       every dealer room's pause before a showdown's payout and before\n"
                      "                            each street of an all-in hand (0 to 60000 ms; 0 by default)\n"
                      "  -h, --help                this text\n");
}

int Usage(const char* option)
{
    std::fprintf(stderr, "GameServer: cannot take the option '%s' (an unknown option, a missing value or a bad one)\n", option);
    PrintUsage(stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    gameserver::GameServerOptions options;
    options.legacyPort = 9339;
    options.legacyHttpPort = 8080;
    options.tunnelPort = 8080; // the binary protocol's tunnel shares the older HTTP port
    long botDelayMs = -1, handPauseMs = -1, showdownPauseMs = -1; // -1: the rooms' own
    // Every option but --help takes a value: a step of two.
    for (int i = 1; i < argc; i += 2)
    {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long number = 0;
        if (arg == "--help" || arg == "-h")
        {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--port" && value && ParseWholeNumber(value, 0, 65535, &number))
            options.port = uint16_t(number);
        else if (arg == "--host" && value)
            options.host = value;
        else if (arg == "--legacy-port" && value && ParseWholeNumber(value, -1, 65535, &number))
            options.legacyPort = int32_t(number);
        else if (arg == "--http-port" && value && ParseWholeNumber(value, -1, 65535, &number))
            options.legacyHttpPort = int32_t(number);
        else if (arg == "--tunnel-port" && value && ParseWholeNumber(value, -1, 65535, &number))
            options.tunnelPort = int32_t(number);
        else if (arg == "--websocket-port" && value && ParseWholeNumber(value, -1, 65535, &number))
            options.webSocketPort = int32_t(number);
        else if (arg == "--room" && value && *value != '\0')
            options.rooms.push_back({ value, gameserver::kTableRoomGroup, 9, "" });
        else if (arg == "--realm" && value)
            options.realm = value;
        else if (arg == "--reconnect" && value && ParseWholeNumber(value, 0, 3600, &number))
            options.reconnectionSeconds = int32_t(number);
        else if (arg == "--seed" && value && ParseWholeNumber(value, 0, 2147483647, &number))
            options.seed = uint64_t(number);
        else if (arg == "--ledger-file" && value && *value)
            options.ledgerFile = value;
        else if (arg == "--tables-file" && value && *value)
            options.tablesFile = value;
        else if (arg == "--dealer-room" && value)
        {
            if (!DealerRoom(value, &options))
                return Usage(argv[i]);
        }
        else if ((arg == "--bot-delay" || arg == "--hand-pause") && value && ParseWholeNumber(value, 0, 60000, &number))
            (arg == "--bot-delay" ? botDelayMs : handPauseMs) = number;
        else if (arg == "--showdown-pause" && value && ParseWholeNumber(value, 0, 60000, &number))
            showdownPauseMs = number;
        else if (arg == "--balance" && value && std::strchr(value, ':') && std::strchr(value, ':') != value &&
                 ParseWholeNumber(std::strchr(value, ':') + 1, 0, 1000000000, &number))
            options.startBalances[std::string(value, std::strchr(value, ':'))] = number;
        else if (arg == "--user" && value && std::strchr(value, ':'))
        {
            const std::string pair = value;
            const size_t colon = pair.find(':');
            options.passwords[pair.substr(0, colon)] = pair.substr(colon + 1);
        }
        else
            return Usage(argv[i]);
    }

    // The pace applies to every dealer room, wherever the option stood.
    for (gameserver::RoomConfig& room : options.rooms)
        if (room.dealer)
        {
            if (botDelayMs >= 0)
                room.table.botDelayMs = botDelayMs;
            if (handPauseMs >= 0)
                room.table.handPauseMs = handPauseMs;
            if (showdownPauseMs >= 0)
                room.table.showdownPauseMs = showdownPauseMs;
        }

    gameserver::StopSignals signals;

    gameserver::GameServer server(options);
    std::string error;
    if (!server.Start(&error))
    {
        std::fprintf(stderr, "GameServer: cannot listen on %s:%u: %s\n", options.host.c_str(), unsigned(options.port),
                     error.c_str());
        return 1;
    }
    std::printf("GameServer: listening on %s:%u (realm %s)\n", options.host.c_str(), unsigned(server.Port()),
                options.realm.c_str());
    std::fflush(stdout);
    std::printf("GameServer: %s, shutting down\n", signals.Wait());
    server.Stop();
    return 0;
}
