// Fuzz target: the second room's older-client reply handler, its payload classes and its arrange
// panel on random input, over the room built in code (four live seat views, the panel, the card
// faces). The first byte picks the room's command (one of its 21; 21 to 31: none, the text's
// own command stands; from 32: the arrange panel) and the format (JSON or another); the rest is
// the reply's JSON text, which is also read into every payload class of the room. For the panel
// the bytes are its moves (a hand, a card placed, a slot chosen, a sort, a reset, a submission).
// Each input ends with frames that step the sequences its commands started. The runtime's
// failures on bad replies are logged; an escaping failure or a crash is a finding. The target
// registers the native classes the room's objects need itself, as the player does at start-up.
#include "Game/Testing/CanvasSceneClasses.h"
#include "Game/Testing/FuzzGameScripts.h"
#include "Game/Rooms/Room2/Testing/Room2Table.h"

#include "Game/Network/PayloadReader.h"
#include "Game/Rooms/Room1/RoomController1Payloads.h"
#include "Game/Rooms/Room2/RoomController2Payloads.h"
#include "Game/Rooms/Room5/RoomController5Payloads.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/Logging.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace room2fuzz
{
namespace R2 = Game::Room2Literals;

room2testing::Room2Table& Table()
{
    // Made once and kept: the room stands for the whole run.
    static room2testing::Room2Table* table = [] {
        AddLogListener(&gametest::SilentLog, nullptr);
        gametest::RegisterCanvasSceneClasses();
        // The room's clicks and deals play sounds: without the audio classes the sound
        // controller's listener cannot be added, and every sound looked for one among all the
        // objects of the run (most of an input's time).
        AddClassRegistrationFunction(&RegisterAudioClasses);
        return new room2testing::Room2Table();
    }();
    return *table;
}

void Payloads(const std::string& text)
{
    Game::RegisterRoom2PayloadClasses();
    gametest::CheckPayloadRead<Game::ArrangeRoundResetPayload>(text);
    gametest::CheckPayloadRead<Game::ArrangeDealPayload>(text);
    gametest::CheckPayloadRead<Game::HandsRevealedPayload>(text);
    gametest::CheckPayloadRead<Game::ArrangeSeatInfoPayload>(text);
    gametest::CheckPayloadRead<Game::SideBetAcceptedPayload>(text);
    gametest::CheckPayloadRead<Game::SideBetOfferedPayload>(text);
    gametest::CheckPayloadRead<Game::ArrangeRoundNumberPayload>(text);
    gametest::CheckPayloadRead<Game::SeatTakenPayload>(text);
    gametest::CheckPayloadRead<Game::SeatAmountsPayload>(text);
}

// The panel's moves: byte 0 of each pair picks the move, byte 1 its argument.
void PanelMoves(Game::CardArrangePanel& panel, const uint8_t* data, size_t size)
{
    // The panel's showing again (its hand laid out anew) once an input: every panel object's
    // graphics re-register on each showing, the slowest step there is, and a second showing in
    // the same input reaches nothing the first did not.
    bool shownAgain = false;
    for (size_t at = 0; at + 1 < size; at += 2)
    {
        const int32_t argument = int32_t(data[at + 1]) - 2;
        try
        {
            switch (data[at] % 8)
            {
            case 0:
            {
                std::vector<int32_t> cards;
                for (int32_t i = 0; i < 13; ++i)
                    cards.push_back((argument * 7 + i * 11) % 60 - 4);
                panel.SetCards(cards);
                if (!shownAgain)
                {
                    shownAgain = true;
                    panel.get_gameObject()->SetActive(false);
                    panel.get_gameObject()->SetActive(true);
                }
                break;
            }
            case 1: panel.PlaceCard(argument % 16); break;
            case 2: panel.SelectSlot(argument % 16); break;
            case 3: panel.SortByRank(); break;
            case 4: panel.SortBySuit(); break;
            case 5: panel.ResetSlots(); break;
            case 6: panel.Submit(); break;
            default: panel.SendArrangement(); break;
            }
        }
        catch (...)
        {
            // A move the panel's state does not allow raises its error: expected.
        }
    }
}
} // namespace room2fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace F = room2fuzz;
    namespace R2 = Game::Room2Literals;
    room2testing::Room2Table& table = F::Table();
    if (size == 0)
        return 0;
    const int32_t pick = data[0] & 0x3F;
    if (pick >= 32)
    {
        F::PanelMoves(*table.panel, data + 1, size - 1);
        table.scope.Frame(0.02);
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    auto reply = std::make_shared<LegacyJsonObject>();
    reply->document.Parse(text.c_str(), text.size());
    if (reply->document.HasParseError())
        return 0;
    if (pick < R2::kCommandCount && reply->document.IsObject())
    {
        auto& allocator = reply->document.GetAllocator();
        reply->document.RemoveMember("_cmd");
        reply->document.AddMember("_cmd", rapidjson::Value(R2::kCommands[pick], allocator), allocator);
    }
    const std::string& json = JsonValueToText(*reply);
    F::Payloads(json);
    const char* format = (data[0] & 0x40) != 0 ? LegacyLiterals::kXmlFormat : LegacyLiterals::kJsonFormat;
    table.room->OnExtensionResponse(std::any(reply), format);
    // The sequences the command started: reveals, hides, deals and chips run to their ends.
    for (int i = 0; i < 3; ++i)
        table.scope.Frame(2.5);
    return 0;
}
