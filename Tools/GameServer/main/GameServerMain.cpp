// GameServer: the local game server for the demo run. Listens on 127.0.0.1 (port 9933 unless
// --port says otherwise) and runs until SIGINT or SIGTERM.
//   GameServer [--port N] [--host A.B.C.D] [--realm NAME] [--reconnect SECONDS] [--user NAME:PASSWORD]...
//              [--legacy-port N] [--http-port N]   (the older text protocol, 9339 and 8080; -1 turns one off)
//              [--tunnel-port N]   (the binary protocol's HTTP tunnel, 8080: shared with the older one; -1 off)
//              [--websocket-port N]   (the binary protocol's WebSocket endpoint; off unless given)
//              [--room NAME]...   (one more table room of nine seats, after the built-in ones)
//              [--seed N]   (the dealer tables' decks: one seed, one run of hands; default 1)
//              [--dealer-stakes NAME:SMALL/BIG:MIN/MAX]...   (a dealer room's blinds, or its ante alone, and buy-ins)
//              [--dealer-room NAME:KIND]...   (a dealer room, KIND holdem or threecard: six seats,
//                                              two bots, blinds 5/10 or ante 10, buy-ins 200-2000, 30 s turns)
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/ServiceProgram.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using gameserver::ParseWholeNumber;

// "NAME:KIND": a dealer room of the kind, added to the room list.
bool DealerRoom(const std::string& text, gameserver::GameServerOptions* options)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    const std::string kind = text.substr(colon + 1);
    gameserver::RoomConfig room;
    room.name = text.substr(0, colon);
    room.group = "tables";
    room.maxUsers = 9;
    room.dealer = true;
    room.table.bots = 2;
    if (kind == "threecard")
    {
        room.table.kind = gameserver::TableKind::ThreeCard;
        room.table.ante = 10;
    }
    else if (kind != "holdem")
        return false;
    options->rooms.push_back(room);
    return true;
}

// "NAME:STAKE:MIN/MAX": the stakes of a dealer room added before (STAKE the blinds SMALL/BIG of
// hold'em, the ante of the three-card game), so that they agree with the room's record in the
// lobby's lists.
bool DealerStakes(const std::string& text, gameserver::GameServerOptions* options)
{
    const size_t last = text.rfind(':');
    const size_t middle = last == std::string::npos || last == 0 ? std::string::npos : text.rfind(':', last - 1);
    if (middle == std::string::npos || middle == 0)
        return false;
    const std::string name = text.substr(0, middle), stake = text.substr(middle + 1, last - middle - 1), buyIns = text.substr(last + 1);
    auto pair = [](const std::string& part, int64_t* a, int64_t* b) {
        const size_t slash = part.find('/');
        return slash != std::string::npos && ParseWholeNumber(part.substr(0, slash).c_str(), 1, 100000000, a) &&
               ParseWholeNumber(part.substr(slash + 1).c_str(), 1, 100000000, b) && *a <= *b;
    };
    int64_t low = 0, high = 0;
    if (!pair(buyIns, &low, &high))
        return false;
    for (gameserver::RoomConfig& room : options->rooms)
    {
        if (!room.dealer || room.name != name)
            continue;
        int64_t small = 0, big = 0;
        if (room.table.kind == gameserver::TableKind::ThreeCard ? !ParseWholeNumber(stake.c_str(), 1, 100000000, &small)
                                                                : !pair(stake, &small, &big))
            return false;
        if (room.table.kind == gameserver::TableKind::ThreeCard)
            room.table.ante = small;
        else
        {
            room.table.smallBlind = small;
            room.table.bigBlind = big;
        }
        room.table.minBuyIn = low;
        room.table.maxBuyIn = high;
        return true;
    }
    return false;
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
                      "  --dealer-room NAME:KIND   a dealer room, KIND holdem or threecard (may be repeated)\n"
                      "  --dealer-stakes NAME:STAKE:MIN/MAX   a dealer room's blinds SMALL/BIG (or three-card ante) and buy-ins\n"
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
            options.rooms.push_back({ value, "tables", 9, "" });
        else if (arg == "--realm" && value)
            options.realm = value;
        else if (arg == "--reconnect" && value && ParseWholeNumber(value, 0, 3600, &number))
            options.reconnectionSeconds = int32_t(number);
        else if (arg == "--seed" && value && ParseWholeNumber(value, 0, 2147483647, &number))
            options.seed = uint64_t(number);
        else if (arg == "--dealer-room" && value)
        {
            if (!DealerRoom(value, &options))
                return Usage(argv[i]);
        }
        else if (arg == "--dealer-stakes" && value)
        {
            if (!DealerStakes(value, &options))
                return Usage(argv[i]);
        }
        else if (arg == "--user" && value && std::strchr(value, ':'))
        {
            const std::string pair = value;
            const size_t colon = pair.find(':');
            options.passwords[pair.substr(0, colon)] = pair.substr(colon + 1);
        }
        else
            return Usage(argv[i]);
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
