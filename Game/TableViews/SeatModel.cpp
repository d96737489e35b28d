/*
 * Keeps the record of one seat and creates its card list on first use, so AddCard, ClearCards and
 * Cards work in any order without a setup call.
 */
#include "Game/TableViews/SeatModel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/Table/Screens/SeatPlayerState.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace Game::TableViews
{
bool SeatModel::IsLocalPlayer() const
{
    // An empty seat is not the local player, whatever the signed-in name is.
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
    // Empties the list but keeps the object, so a reference handed out by Cards stays valid and
    // then shows no cards.
    cards->clear();
}

const CardList& SeatModel::Cards()
{
    // Even a read may create the list, which is why this method is not const; a caller without
    // cards gets an empty list, not a null.
    if (!cards)
        cards = std::make_unique<CardList>();
    return *cards;
}

std::string SeatModel::ToString() const
{
    // The values are passed by position, so their order here has to fit the format text.
    return FormatComposite(GameLiterals::TableViews::kSeatModelFormat,
                           { "Table2SeatModel", std::to_string(seatNumber), playerName, displayName, PlainNumberText(stack), PlainNumberText(bet),
                             PlainNumberText(winnings) });
}

ScriptClass* SeatModelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2SeatModel"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<SeatModel>(image, "", "Table2SeatModel", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddField(klass, "seatNumber", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&SeatModel::seatNumber));
    return klass;
}
} // namespace Game::TableViews
