/*
 * Manages one seat's cards and reaches the seat's scene objects through the table screen of the
 * current context. The screen is looked up again on each call and no object is cached, so a
 * replaced screen is picked up at once. Without a live screen the getters return null, the active
 * queries answer false and the setters do nothing.
 */
#include "Game/Tables/PokerScreen/SeatModel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Tables/FirstScreen/SeatPlayerState.h"
#include "Game/Tables/PokerScreen/PokerTableScreen.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "ScriptApi/Core/GameObject.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace Game::TableViews
{
// The empty check comes first because a free seat's empty name would otherwise match an empty
// signed-in name.
bool SeatModel::IsLocalPlayer() const
{
    return !IsEmpty() && playerName == SignedInPlayerName();
}

void SeatModel::AddCard(const OptionalCard& card)
{
    if (!cards)
        cards = std::make_unique<CardList>();
    cards->push_back(card);
}

void SeatModel::ClearCards()
{
    if (!cards)
        cards = std::make_unique<CardList>();
    cards->clear();
}

// Makes the list on first use, hence not const. The model keeps ownership, and later AddCard and
// ClearCards calls change the same list the caller refers to.
const CardList& SeatModel::Cards()
{
    if (!cards)
        cards = std::make_unique<CardList>();
    return *cards;
}

std::string SeatModel::ToString() const
{
    return FormatComposite(GameLiterals::TableViews::kSeatModelFormat,
                           { "Table2SeatModel", std::to_string(seatNumber), playerName, displayName, PlainNumberText(stack), PlainNumberText(bet),
                             PlainNumberText(winnings) });
}

OrvexEngine::GameObject* SeatModel::GetSeatAnchor()
{
    ScriptRef<PokerTableScreen> screen = ContextView<PokerTableScreen>(Hub().Get());
    return IsAlive(screen.Get()) ? screen->GetSeatAnchor(seatNumber) : nullptr;
}

// Reads the anchor's own flag, so it can be true while a parent object is inactive.
bool SeatModel::IsSeatAnchorActive()
{
    OrvexEngine::GameObject* anchor = GetSeatAnchor();
    return IsAlive(anchor) && anchor->get_activeSelf();
}

void SeatModel::SetSeatAnchorActive(bool active)
{
    if (OrvexEngine::GameObject* anchor = GetSeatAnchor(); IsAlive(anchor))
        anchor->SetActive(active);
}

PlayerSeatView* SeatModel::GetSeatView()
{
    ScriptRef<PokerTableScreen> screen = ContextView<PokerTableScreen>(Hub().Get());
    return IsAlive(screen.Get()) ? screen->GetSeatView(seatNumber) : nullptr;
}

bool SeatModel::IsSeatViewActive()
{
    PlayerSeatView* view = GetSeatView();
    return IsAlive(view) && view->get_gameObject()->get_activeSelf();
}

void SeatModel::SetSeatViewActive(bool active)
{
    if (PlayerSeatView* view = GetSeatView(); IsAlive(view))
        view->get_gameObject()->SetActive(active);
}

// Looking the class up before registering makes repeated calls return the same class.
ScriptClass* SeatModelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2SeatModel"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<SeatModel>(image, "", "Table2SeatModel", MessagingBehaviourClass());
    ScriptAddField(klass, "seatNumber", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&SeatModel::seatNumber));
    return klass;
}
} // namespace Game::TableViews
