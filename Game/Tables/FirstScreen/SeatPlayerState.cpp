/*
 * Holds one seat's player data and reaches the matching on-screen parts by seat number. The state
 * keeps no pointer to a view: each lookup asks the given context for its TableView and picks the
 * seat's element from there, and the show and hide methods build on those lookups. The file also
 * registers the button script for an empty seat, which announces a click as a message.
 */
#include "Game/Tables/FirstScreen/SeatPlayerState.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Tables/FirstScreen/PlayerSeatView.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"

namespace Game
{
std::string SignedInPlayerName()
{
    return PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName();
}

// The empty check has to come first, as playerName is optional and is dereferenced right after it.
// The match is by exact name, including case.
bool SeatPlayerState::IsLocalPlayer() const
{
    return !IsEmpty() && *playerName == SignedInPlayerName();
}

// The card list is created on first use, so a seat that was never dealt to can have none.
void SeatPlayerState::AddCard(const ScriptRef<CardEntry>& card)
{
    if (!cards)
        cards.emplace();
    cards->push_back(card);
}

// Leaves an empty list in place rather than no list, even if the seat had none before.
void SeatPlayerState::ClearCards()
{
    if (!cards)
        cards.emplace();
    cards->clear();
}

// Missing names are printed as empty text, so this also works for a seat without a player.
std::string SeatPlayerState::ToString() const
{
    return FormatComposite(GameLiterals::TableScreen::kSeatStateFormat,
                           { "SeatPlayerState", std::to_string(seatNumber), playerName.value_or(""), displayName.value_or(""),
                             GameUtility::FormatNumber(chips), GameUtility::FormatNumber(bet), GameUtility::FormatNumber(won) });
}
OrvexEngine::Component* SeatPlayerState::GetEmptySeatButton(MessageHub* context) const
{
    return tableparts::SeatElement(tableparts::RequiredView<TableView>(context).GetEmptySeatButtons(), seatNumber);
}

// The context must be able to supply a TableView, since the lookup goes through RequiredView on
// every call.
PlayerSeatView* SeatPlayerState::GetSeatView(MessageHub* context) const
{
    return tableparts::SeatElement(tableparts::RequiredView<TableView>(context).GetSeatViews(), seatNumber);
}

bool SeatPlayerState::IsEmptySeatButtonShown(MessageHub* context) const
{
    return tableparts::IsShown(GetEmptySeatButton(context));
}

void SeatPlayerState::SetEmptySeatButtonShown(MessageHub* context, bool shown) const
{
    tableparts::SetShown(GetEmptySeatButton(context), shown);
}

bool SeatPlayerState::IsSeatViewShown(MessageHub* context) const
{
    return tableparts::IsShown(GetSeatView(context));
}

void SeatPlayerState::SetSeatViewShown(MessageHub* context, bool shown) const
{
    tableparts::SetShown(GetSeatView(context), shown);
}

// Passes just the event name; the seat's number stays in the seatNumber field.
void EmptySeatButton::OnClicked()
{
    Send(GameLiterals::TablePresenterTexts::kTableEventSeatClicked);
}

// Repeated calls return the class registered first.
ScriptClass* EmptySeatButtonClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "EmptySeatButton"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<EmptySeatButton>(image, "", "EmptySeatButton", MessagingBehaviourClass());
    ScriptAddField(klass, "seatNumber", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&EmptySeatButton::seatNumber));
    ScriptAddVoidMethod<EmptySeatButton, &EmptySeatButton::OnClicked>(klass, "OnClicked");
    return klass;
}
} // namespace Game
