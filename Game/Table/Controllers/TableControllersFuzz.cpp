// Fuzz target: the replies of the older-client tables B and C on tables built in code (nine seats
// for B, six for C, with the texts, cards, badges, chips and card backs the handlers reach, the
// card libraries, the board, two pot views, the pools and C's deal effect). An even first byte
// feeds table B a data object made of the lines "key=value" that follow ('#' before a value makes
// it a number, '{' opens a nested object under the key, '}' closes it); an odd first byte feeds
// table C the command on the first line and the JSON text after it. The runtime's failures on bad
// replies are expected (each reply ends where its failure arises); a crash or a sanitizer report
// is a finding. A frame runs after each reply, so the sequences the reply started go on.
#include "Game/Testing/CanvasSceneClasses.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Table/Controllers/TableControllerB.h"
#include "Game/Table/Controllers/TableControllerC.h"
#include "Game/Table/Effects/PooledDealEffects.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ObjectModel.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "UI/Graphics/Image.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tablecontrollersfuzz
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;

bool Silence(const LogEntry&, void*) { return true; }

struct Tables
{
    gametest::GameScope scope;
    Game::TableControllerB* b = nullptr;
    Game::TableControllerC* c = nullptr;

    ScriptRef<api::GameObject> Child(const char* name, api::GameObject* parent = nullptr)
    {
        ScriptRef<api::GameObject> child = scope.MakeObject(name);
        if (parent != nullptr)
            child->get_transform()->SetParent(parent->get_transform().Get(), false);
        return child;
    }
    ScriptRef<ui::Text> TextObject(const char* name, api::GameObject* parent = nullptr) { return Child(name, parent)->AddComponent<ui::Text>(); }
    ScriptRef<api::GameObject> Labelled(const char* name)
    {
        ScriptRef<api::GameObject> object = Child(name);
        TextObject(TCL::ChildLabel, object.Get());
        return object;
    }
    Game::SeatView* Seat(int32_t index)
    {
        Game::SeatView* seat = scope.AddScript<Game::SeatView>(gametest::GameClass("SeatView"));
        seat->seatIndex = index;
        seat->nameLabel = TextObject("Name");
        seat->amountLabel = TextObject("Stack");
        seat->winText = TextObject("Win");
        seat->thirdText = TextObject("Third");
        seat->payoutText = TextObject("Payout");
        for (auto& card : seat->cards)
        {
            card = Child("Card");
            card->AddComponent<ui::Image>();
        }
        seat->betLabel = Labelled("Bet");
        for (auto& badge : seat->labelledMarkers)
            badge = Labelled("Badge");
        seat->sitButton = Labelled("Sit");
        seat->chipStack = Child("Chips");
        seat->cardBacks = Child("Backs");
        for (int32_t i = 0; i < 3; ++i)
            Child("Back", seat->cardBacks.Get());
        seat->timerRing = Child("Ring")->AddComponent<ui::Image>();
        for (auto* object : { &seat->occupiedMarker, &seat->timerNode, &seat->winnerNode, &seat->winnerBadge, &seat->foldMarker })
            *object = Child("Node");
        return seat;
    }
    ScriptRef<api::GameObject> Library()
    {
        ScriptRef<api::GameObject> library = Child("Library");
        for (const char* face : { "Ace_Spades", "King_Hearts", "Two_Clubs", "Ten_Diamonds" })
            Child(face, library.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
        return library;
    }

    Tables()
    {
        Game::PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
        for (const char* pool : { TCL::PoolTableCards, TCL::PoolChipsD })
            GameKits::PoolRegistry::Create(Child("Pool").Get(), pool);
        // Both behaviours off: no start-up of their own, their objects active for coroutines.
        b = scope.AddScript<Game::TableControllerB>(gametest::GameClass("TableControllerB"), false);
        b->set_enabled(false);
        b->get_gameObject()->SetActive(true);
        for (int32_t i = 0; i < 9; ++i)
            b->seats.emplace_back(Seat(i));
        b->cardLibrary = Library();
        b->boardCards = Child("Board");
        for (int32_t i = 0; i < 5; ++i)
            Child("Slot", b->boardCards.Get())->AddComponent<ui::Image>();
        b->potViewsParent = Child("Pots");
        for (int32_t i = 0; i < 2; ++i)
        {
            ScriptRef<api::GameObject> pot = Child("Pot", b->potViewsParent.Get());
            TextObject(TCL::ChildPotAmount, pot.Get());
            Child(TCL::ChildPotChips, pot.Get());
        }
        Game::CollectPotViews(b->potViewsParent.Get(), TCL::ChildPotAmount, TCL::ChildPotChips, b->potViews);
        b->raisePanel = ScriptRef<Game::BetPanel>(scope.AddScript<Game::BetPanel>(gametest::GameClass("BetPanel")));
        for (auto* text : { &b->balanceText, &b->titleText, &b->turnPromptText, &b->chargeText, &b->handNumberText })
            *text = TextObject("Text");
        for (auto* object : { &b->actionPanel, &b->preActionPanel, &b->topUpPanel, &b->seatedControls, &b->dealerButton, &b->potChipsObject })
            *object = Child("Panel");
        b->waitNextHandObject = TextObject("Wait");
        b->handNameObject = Labelled("HandName");
        b->bonusObject = Child("Bonus");
        TextObject(TCL::ChildBonusText, b->bonusObject.Get());

        c = scope.AddScript<Game::TableControllerC>(gametest::GameClass("TableControllerC"), false);
        c->set_enabled(false);
        c->get_gameObject()->SetActive(true);
        for (int32_t i = 0; i < 6; ++i)
            c->seats.emplace_back(Seat(i));
        c->cardLibrary = Library();
        c->ownCardBacksObject = Child("OwnBacks");
        for (auto* image : { &c->ownCardImage1, &c->ownCardImage2, &c->ownCardImage3 })
            *image = Child("Own")->AddComponent<ui::Image>();
        c->countdownText = TextObject("Countdown");
        c->countdownMirrorText = TextObject("Mirror");
        c->dealEffect = Child("Deal")->AddComponent<Game::TableCDealEffect>();
        c->dealEffect->cardPrefab = Child("DealtCard");
        c->dealEffect->cardPrefab->AddComponent<ui::Image>();
        c->dealEffect->cardPrefab->SetActive(false);
    }
};

Tables& Built()
{
    // Made once and kept: the tables stand for the whole run.
    static Tables* tables = [] {
        AddLogListener(&Silence, nullptr);
        gametest::RegisterCanvasSceneClasses();
        return new Tables();
    }();
    return *tables;
}

// The lines "key=value" as a data object; '{' after '=' opens a nested object, a line "}" ends it.
LegacyDataObjectPtr ObjectFromLines(const std::string& text, size_t& at, int32_t depth)
{
    auto object = std::make_shared<LegacyDataObject>();
    for (size_t lines = 0; at < text.size() && lines < 200; ++lines)
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line == "}")
            break;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (value == "{" && depth < 4)
            object->Put(key, LegacyValue(ObjectFromLines(text, at, depth + 1)));
        else if (!value.empty() && value[0] == '#')
            object->Put(key, LegacyValue(std::strtod(value.c_str() + 1, nullptr)));
        else
            object->Put(key, LegacyValue(value));
    }
    return object;
}
} // namespace tablecontrollersfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace tf = tablecontrollersfuzz;
    tf::Tables& tables = tf::Built();
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try
    {
        if (data[0] % 2 == 0)
        {
            size_t at = 0;
            tables.b->OnExtensionResponse(std::any(tf::ObjectFromLines(text, at, 0)), tf::TCL::ExtMessageFormat);
        }
        else
        {
            const size_t end = text.find('\n');
            tables.c->HandleCommand(text.substr(0, end), end == std::string::npos ? std::string() : text.substr(end + 1));
        }
    }
    catch (...)
    {
        // The runtime's errors on bad replies are expected.
    }
    tables.scope.Frame(0.02);
    return 0;
}
