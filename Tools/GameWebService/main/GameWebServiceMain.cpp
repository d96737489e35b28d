// GameWebService: the game's web services for the demo run. Listens on 127.0.0.1 (port 8090
// unless --port says otherwise) and runs until SIGINT or SIGTERM.
//   GameWebService [--port N] [--host A.B.C.D] [--version TEXT] [--zone NAME]
//                  [--account NAME:PASSWORD[:BALANCE]]... [--room-port N] [--newer-room-port N] [--ledger-file PATH]
//                  [--tables-file PATH]
// --room-port is the older game server's port the lobby's rooms are on (9339 by default);
// --newer-room-port the newer server's, which adds a kind-4 room on it; --ledger-file the file the
// game server keeps its ledger's balances in, which the accounts' balances are then answered from;
// --tables-file the file the game server writes its rooms and seated players in, which the lobby's
// lists are then answered from.
#include "Tools/GameServer/ServiceProgram.h"
#include "Tools/GameWebService/GameWebService.h"
#include "Tools/GameWebService/LobbyAnswers.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Every option the parser below accepts, one line each (--help prints it; a bad option prints it
// on the error stream).
void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "usage: GameWebService [OPTION VALUE]...\n"
                      "  --port N                           the port to listen on (8090; 0: any free port)\n"
                      "  --host A.B.C.D                     the address to listen on (127.0.0.1)\n"
                      "  --version TEXT                     the version the version check answers\n"
                      "  --zone NAME                        the zone the sign-in answers\n"
                      "  --account NAME:PASSWORD[:BALANCE]  an account (may be repeated)\n"
                      "  --room-port N                      the older game server's port the lobby's rooms are on (9339)\n"
                      "  --newer-room-port N                the newer game server's port, which adds a kind-4 room on it\n"
                      "  --ledger-file PATH                 the game server's ledger file: the accounts' balances come from it\n"
                      "  --tables-file PATH                 the game server's tables file: the lobby lists its rooms and seated players\n"
                      "  -h, --help                         this text\n");
}

int Usage(const char* option)
{
    std::fprintf(stderr, "GameWebService: cannot take the option '%s' (an unknown option, a missing value or a bad one)\n", option);
    PrintUsage(stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    gamewebservice::GameWebServiceOptions options;
    options.port = 8090;
    std::vector<gamewebservice::Account> accounts;
    // Each option but --help takes its value.
    for (int i = 1; i < argc; i += 2)
    {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help" || arg == "-h")
        {
            PrintUsage(stdout);
            return 0;
        }
        if (!value)
            return Usage(argv[i]);
        long port = 0;
        if (arg == "--port" && gameserver::ParseWholeNumber(value, 0, 65535, &port))
            options.port = uint16_t(port);
        else if (arg == "--room-port" && gameserver::ParseWholeNumber(value, 1, 65535, &port))
            options.roomPort = int32_t(port);
        else if (arg == "--newer-room-port" && gameserver::ParseWholeNumber(value, 1, 65535, &port))
            options.newerRoomPort = int32_t(port);
        else if (arg == "--host")
            options.host = value;
        else if (arg == "--version")
            options.version = value;
        else if (arg == "--zone")
            options.zone = value;
        else if (arg == "--ledger-file" && *value)
            options.ledgerFile = value;
        else if (arg == "--tables-file" && *value)
            options.tablesFile = value;
        else if (gamewebservice::Account account; arg == "--account" && gamewebservice::ParseAccountOption(value, &account))
            accounts.push_back(std::move(account));
        else
            return Usage(argv[i]);
    }

    gameserver::StopSignals signals;

    gamewebservice::GameWebService service(options);
    gamewebservice::AddLobbyAnswerPaths(service);
    for (auto& account : accounts)
        service.AddAccount(std::move(account));
    std::string error;
    if (!service.Start(&error))
    {
        std::fprintf(stderr, "GameWebService: cannot listen on %s:%u: %s\n", options.host.c_str(), unsigned(options.port),
                     error.c_str());
        return 1;
    }
    std::printf("GameWebService: listening on %s\n", service.BaseUrl().c_str());
    std::fflush(stdout);
    std::printf("GameWebService: %s, shutting down\n", signals.Wait());
    service.Stop();
    return 0;
}
