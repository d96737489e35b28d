/*
 * Shows a seat's name and cards on a panel and registers the two panel types with the script
 * runtime. A record given to the record panel is copied there, then passed to its detail panel,
 * which copies it again, writes the label and fills the card slots. Since each holds a copy, the
 * caller's record need not outlive the call. The class functions bind the scene's references to
 * the members by offset.
 */
#include "Game/Tables/PokerScreen/TableRecordPanels.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Tables/PokerScreen/PlayerSeatView.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Graphics/Text.h"

namespace Game::TableViews
{
void TableDetailPanel::ShowRecord(const SeatCardsRecord& record)
{
    shown = record;
    get_gameObject()->SetActive(true);
    // The label is optional: without a live one the cards still show.
    if (IsAlive(nameLabel.Get()))
        nameLabel->set_text(ScriptStringNew(record.playerName.c_str()).Get());
    ShowCardFaces(cards, record.cards);
}

void TableDetailPanel::Clear()
{
    shown.reset();
    if (IsAlive(nameLabel.Get()))
        nameLabel->set_text(ScriptStringNew("").Get());
    ShowCardFaces(cards, CardList());
    get_gameObject()->SetActive(false);
}

void TableRecordPanel::AddRecord(const SeatCardsRecord& record) { records.push_back(record); }

void TableRecordPanel::ShowRecord(const SeatCardsRecord* record)
{
    if (record == nullptr)
        shown.reset();
    else
        shown = *record;
    // The copy above is already updated, so what counts as shown is right even with no detail
    // panel to draw it.
    if (!IsAlive(detail.Get()))
        return;
    if (record == nullptr)
        detail->Clear();
    else
        detail->ShowRecord(*record);
}

ScriptClass* TableDetailPanelClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call returns the class registered before instead of adding a second one.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2DetailPanel"))
        return existing;
    // Comes before the cards field, whose type is an array of CardView.
    RegisterCardClasses();
    ScriptClass* klass = api::RegisterScriptClassOf<TableDetailPanel>(image, "", "Table2DetailPanel", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "cards", ScriptTypeOf(SceneArray<CardView>::ArrayClass()), kScriptFieldPublic, ScriptFieldOffset(&TableDetailPanel::cards));
    tableparts::AddReferenceField<api::UI::Text>(klass, "nameLabel", ScriptFieldOffset(&TableDetailPanel::nameLabel));
    return klass;
}

ScriptClass* TableRecordPanelClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2RecordPanel"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<TableRecordPanel>(image, "", "Table2RecordPanel", api::ScriptClassOf<api::MonoBehaviour>());
    // Asking for the detail class here registers it if needed, so callers may use either class
    // function first.
    tableparts::AddReferenceField(klass, "detail", TableDetailPanelClass(), ScriptFieldOffset(&TableRecordPanel::detail));
    return klass;
}
} // namespace Game::TableViews
