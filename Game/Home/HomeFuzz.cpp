// Fuzz target: the create answer's reader on random text. An answer that reads must read the
// same way again from its own parts: the room number from its kept text, the port from its
// text, a host without ':' or '#', finite pairs. Any other outcome, or a crash, is a finding.
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Network/NetworkEvents.h"

#include <cmath>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto answer = Game::ParseRoomCreationAnswer(text);
    Game::ParseDecimalInt32(text);
    Game::ParseDecimalDouble(text);
    if (!answer)
        return 0;
    if (Game::ParseDecimalInt32(answer->numberText) != answer->number || Game::ParseDecimalInt32(answer->portText) != answer->port)
        std::abort();
    if (answer->host.find_first_of(":#") != std::string::npos || answer->name.find('#') != std::string::npos)
        std::abort();
    for (double value : { answer->firstLow, answer->firstHigh, answer->secondLow, answer->secondHigh })
        if (!std::isfinite(value))
            std::abort();
    Game::RoomSettings settings;
    Game::FillRoomSettings(settings, *answer);
    if (settings.Number != answer->number || settings.Port != answer->port || settings.Host != answer->host)
        std::abort();
    return 0;
}
