// Tables B and C built in code for the tests and the fuzz target: nine seats for B, six for C,
// with the texts, cards, badges, chips (their prefab and looks) and card backs the handlers
// reach, a card library of the 52 faces (each its own sprite), the board, two pot views, the
// pools and C's deal effect. Both behaviours are off (no start-up of their own), their objects
// active for coroutines.
#pragma once

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/OlderClient/TableControllerC.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/Effects/PooledDealEffects.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Graphics/Image.h"

namespace builttables
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;

// The constructor does all the work: it makes table B with everything it needs, then table C,
// through the helper methods, which create their objects through scope. Code using the struct can
// reach every part through b and c right after construction.
struct Tables
{
    // Declared first, so it exists before the other members and is destroyed after the references
    // below are dropped.
    gametest::GameScope scope;
    Game::TableControllerB* b = nullptr;
    Game::TableControllerC* c = nullptr;
    // The pooled chips' prefab and looks every seat shares.
    ScriptRef<api::GameObject> chipPrefab;
    // A parent whose three children carry one Image each. Like chipPrefab it is empty until the
    // first Seat call.
    ScriptRef<api::GameObject> chipLooks;

    ScriptRef<api::GameObject> Child(const char* name, api::GameObject* parent = nullptr)
    {
        ScriptRef<api::GameObject> child = scope.MakeObject(name);
        if (parent != nullptr)
            child->get_transform()->SetParent(parent->get_transform().Get(), false);
        return child;
    }
    ScriptRef<ui::Text> TextObject(const char* name, api::GameObject* parent = nullptr) { return Child(name, parent)->AddComponent<ui::Text>(); }
    // Returns the outer object; the Text sits on a child named by TCL::ChildLabel, so that literal
    // and not the name passed in leads to it.
    ScriptRef<api::GameObject> Labelled(const char* name)
    {
        ScriptRef<api::GameObject> object = Child(name);
        TextObject(TCL::ChildLabel, object.Get());
        return object;
    }
    // Builds one seat for either table. The parts are separate objects reached through the seat's
    // fields and are not parented to the seat; only label texts, card backs and chip looks are
    // nested. The index is zero-based.
    Game::SeatView* Seat(int32_t index)
    {
        Game::SeatView* seat = scope.AddScript<Game::SeatView>(gametest::GameClass("SeatView"));
        seat->seatIndex = index;
        seat->nameLabel = TextObject("Name");
        seat->amountLabel = TextObject("Stack");
        seat->winText = TextObject("Win");
        seat->thirdText = TextObject("Third");
        seat->payoutText = TextObject("Payout");
        // Taken by reference, so that each new card object is stored in the seat's own array.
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
        // Seat 0 of table B makes the shared prefab and looks; the other 14 seats (8 more for B, 6
        // for C) find chipPrefab set and reuse both.
        if (!chipPrefab)
        {
            chipPrefab = Child("ChipPrefab");
            chipPrefab->AddComponent<ui::Image>();
            chipLooks = Child("ChipLooks");
            for (int32_t i = 0; i < 3; ++i)
                Child("Look", chipLooks.Get())->AddComponent<ui::Image>();
        }
        seat->chipPrefab = chipPrefab;
        seat->chipSprites = chipLooks;
        // The list holds the fields' addresses, so each pass fills a different field with its own
        // object.
        for (auto* object : { &seat->occupiedMarker, &seat->timerNode, &seat->winnerNode, &seat->winnerBadge, &seat->foldMarker })
            *object = Child("Node");
        return seat;
    }
    ScriptRef<api::GameObject> Library()
    {
        // Each call makes a separate library with new sprites, so B's and C's sprites for the same
        // card are different objects. Pass FaceSprite the library of the table being checked.
        ScriptRef<api::GameObject> library = Child("Library");
        // Suits 1 to 4 times ranks 1 to 13 give the 52 faces. CardFaceName takes the rank first,
        // although the suit is the outer loop.
        for (int32_t suit = 1; suit <= 4; ++suit)
            for (int32_t rank = 1; rank <= 13; ++rank)
                Child(Game::CardFaceName(rank, suit).c_str(), library.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
        return library;
    }
    // The sprite of the library's face of the card.
    api::Sprite* FaceSprite(api::GameObject* library, int32_t rank, int32_t suit)
    {
        // The lookup goes by the name Library gave the child, so both must build it with
        // CardFaceName. For rank 3 of suit 2 both call CardFaceName(3, 2).
        ScriptRef<api::Transform> face = library->get_transform()->Find(ScriptStringNew(Game::CardFaceName(rank, suit).c_str()).Get());
        // A name without a child gives null instead of a failure. A found face needs no check for
        // its Image, since Library adds one to each.
        return face ? face->get_gameObject()->GetComponent<ui::Image>()->get_sprite().Get() : nullptr;
    }

    Tables()
    {
        // The registry is a shared instance, so this name is seen outside this struct as well.
        Game::PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
        // The two pools are registered by name, each on its own object, before either controller
        // is made.
        for (const char* pool : { TCL::PoolTableCards, TCL::PoolChipsD })
            GameKits::PoolRegistry::Create(Child("Pool").Get(), pool);
        // Both behaviours off: no start-up of their own, their objects active for coroutines.
        b = scope.AddScript<Game::TableControllerB>(gametest::GameClass("TableControllerB"), false);
        // Disabled before its object is activated: in the opposite order the activation would find
        // the behaviour enabled and begin its start-up.
        b->set_enabled(false);
        b->get_gameObject()->SetActive(true);
        // Seats are appended in index order, so a seat's position in the vector equals its
        // seatIndex, 0 to 8.
        for (int32_t i = 0; i < 9; ++i)
            b->seats.emplace_back(Seat(i));
        b->cardLibrary = Library();
        b->boardCards = Child("Board");
        for (int32_t i = 0; i < 5; ++i)
            Child("Slot", b->boardCards.Get())->AddComponent<ui::Image>();
        b->potViewsParent = Child("Pots");
        // Each pot gets its amount text and chips child under the names that CollectPotViews is
        // given below.
        for (int32_t i = 0; i < 2; ++i)
        {
            ScriptRef<api::GameObject> pot = Child("Pot", b->potViewsParent.Get());
            TextObject(TCL::ChildPotAmount, pot.Get());
            Child(TCL::ChildPotChips, pot.Get());
        }
        // Must follow the loop above, since the pots and their named children have to exist when
        // they are collected.
        Game::CollectPotViews(b->potViewsParent.Get(), TCL::ChildPotAmount, TCL::ChildPotChips, b->potViews);
        b->raisePanel = ScriptRef<Game::BetPanel>(scope.AddScript<Game::BetPanel>(gametest::GameClass("BetPanel")));
        for (auto* text : { &b->balanceText, &b->titleText, &b->turnPromptText, &b->chargeText, &b->handNumberText })
            *text = TextObject("Text");
        // Also makes potChipsObject, which the chip pile below is added to. Moved after that
        // block, this loop would replace the object with a bare one.
        for (auto* object : { &b->actionPanel, &b->preActionPanel, &b->topUpPanel, &b->seatedControls, &b->dealerButton, &b->potChipsObject })
            *object = Child("Panel");
        // The pot's chip pile, hidden as the scene keeps it.
        ScriptRef<api::GameObject> chipParts = Child("Parts");
        chipParts->SetActive(false);
        // Hidden before the pile is added, so the pile's component arrives on an inactive object.
        b->potChipsObject->SetActive(false);
        Game::tablescenekit::AddChipPile(b->potChipsObject.Get(), Game::tablescenekit::AddChipParts(chipParts.Get()), Child("Pools").Get());
        b->waitNextHandObject = TextObject("Wait");
        b->handNameObject = Labelled("HandName");
        b->bonusObject = Child("Bonus");
        // This text's child has its own name, TCL::ChildBonusText, so Labelled, which uses
        // TCL::ChildLabel, would not fit here.
        TextObject(TCL::ChildBonusText, b->bonusObject.Get());

        c = scope.AddScript<Game::TableControllerC>(gametest::GameClass("TableControllerC"), false);
        // Same order as for B: disable first, then activate.
        c->set_enabled(false);
        c->get_gameObject()->SetActive(true);
        // Indexes 0 to 5, again equal to the positions in the vector. These seats take the chip
        // prefab and looks made for B.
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
        // The template card is switched off once its Image is on it, so it does not show as a card
        // itself.
        c->dealEffect->cardPrefab->SetActive(false);
    }
};
} // namespace builttables
