// Fuzz target: the replies of the older server's hold'em table (A2, data objects) and banker
// table (A, JSON) on the scenes the game builds for them (TableControllerAScenes). An even first
// byte feeds table A2 a data object made of the lines "key=value" that follow
// (Testing/FuzzReplies.h); an odd first byte feeds table A the JSON text after it. The runtime's
// failures on bad replies are expected (each reply ends where its failure arises); a crash or a
// sanitizer report is a finding. A frame runs after each reply, so the sequences and tweens the
// reply started go on.
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/TableDirectories.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Tables/OlderClient/TableControllerA.h"
#include "Game/Tables/OlderClient/TableControllerA2.h"
#include "Game/Tables/OlderClient/TableControllerAScenes.h"
#include "Game/Tables/OlderClient/Testing/FuzzReplies.h"
#include "Game/Testing/CanvasSceneClasses.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Core/Logging.h"
#include "ServerClient/Legacy/LegacyJson.h"

#include <memory>
#include <string>

namespace tablesaanda2fuzz
{
bool Silence(const LogEntry&, void*) { return true; }

struct Built
{
    gametest::GameScope scope;
    Game::TableControllerA2* a2 = nullptr;
    Game::TableControllerA* a = nullptr;
};

Built& Tables()
{
    // Made once and kept: the tables stand for the whole run.
    static Built* built = [] {
        AddLogListener(&Silence, nullptr);
        gametest::RegisterCanvasSceneClasses();
        auto* made = new Built();
        Game::PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
        auto room = std::make_shared<Game::TableRecord0>();
        room->Label = "Fuzz table";
        room->amountA = 5.0;
        room->amountB = 10.0;
        Game::NetworkEvents::GetInstance()->currentRoom = room;
        ScriptRef<OrvexEngine::GameObject> a2Root = made->scope.MakeObject("Table");
        made->a2 = Game::BuildTableA2Screen(a2Root.Get(), a2Root.Get());
        ScriptRef<OrvexEngine::GameObject> aRoot = made->scope.MakeObject("Table2");
        made->a = Game::BuildTableAScreen(aRoot.Get(), aRoot.Get());
        // Both start (their listeners, the room's lines) before the first reply.
        made->scope.Frames(2, 0.02);
        return made;
    }();
    return *built;
}
} // namespace tablesaanda2fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace tf = tablesaanda2fuzz;
    tf::Built& tables = tf::Tables();
    const bool fed = fuzzreplies::FeedReply(
        data, size,
        [&](const LegacyDataObjectPtr& object) {
            tables.a2->OnExtensionResponse(std::any(object), GameLiterals::TableA2::LitFormatDataObject);
        },
        [&](const std::string& text) {
            auto json = std::make_shared<LegacyJsonObject>();
            json->document.Parse(text.c_str());
            tables.a->OnExtensionResponse(std::any(json), GameLiterals::TableA::LitFormatJson);
        });
    if (fed)
        tables.scope.Frame(0.02);
    return 0;
}
