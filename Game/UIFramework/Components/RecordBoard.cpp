/*
 * Shows record lists read from the game's web service, either split over tabs or as one ranked
 * panel. SelectTab marks a tab and calls ShowTab, whose Download coroutine fetches and parses the
 * text, builds a BoardRecord array and hands it to that tab's RecordBoardList. The list object is
 * then activated, and its OnEnable fills the sections, so the records must be set before the
 * activation. The selected tab's name lives in one static string shared by the boards.
 * RankedRecordPanel takes a ready array in OnShow instead and downloads nothing.
 * RegisterRecordBoardClasses has to run first, because the record class is looked up by name.
 */
#include "Game/UIFramework/Components/RecordBoard.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Shared/StaticInstancePanel.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/TabMarks.h"
#include "Game/UIFramework/Components/WebRecordLists.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Web/WWW.h"
#include "UI/Graphics/Image.h"

#include <unordered_map>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::UIFramework;

namespace
{

void PlayBoardClick() { SoundController::GetInstance()->PlaySound(1, false, 0.0f); }

// Looked up by name at each call, so it finds the class once RegisterRecordBoardClasses has
// registered it under this same empty namespace and name.
ScriptClass* BoardRecordClass() { return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "BoardRecord"); }

// A null string reads as empty text, so callers can compare and display record fields without null
// checks of their own.
std::string BoardText(const ScriptRef<ScriptString>& text) { return text ? ScriptStringToUtf8(text.Get()) : std::string(); }

// A label that is absent or destroyed is skipped, which lets a row prefab leave out labels it does
// not need.
void ShowBoardText(api::UI::Text* text, const std::string& value)
{
    if (IsAlive(text))
        text->set_text(ScriptStringNew(value.c_str()).Get());
}

// A new row of the prefab under parent, at the prefab's local position, or the null-reference
// error when the prefab has no row view.
ScriptRef<BoardItemView> NewBoardRow(api::Transform* parent, api::GameObject* prefab)
{
    ScriptRef<api::GameObject> made = ResourceUtil::InstantiateUnder(parent, prefab);
    ScriptRef<BoardItemView> row = made ? made->GetComponent<BoardItemView>() : ScriptRef<BoardItemView>();
    // One check covers a failed instantiation and an absent view, since row is null in both cases.
    // Past it, made is known to be set.
    if (!IsAlive(row.Get()))
        RaiseNullReferenceError();
    made->get_transform()->set_localPosition(prefab->get_transform()->get_localPosition());
    return row;
}

// Tab -> its list's path; the lists by tab, the first one shown and the others hidden in order.
int BoardTabIndex(const std::string& tab)
{
    // The result indexes the tab names, the path table and the list order alike, so those tables
    // must keep the same order. Callers have to test for -1 before indexing.
    for (int i = 0; i < 3; ++i)
        if (tab == lit::kBoardTabNames[i])
            return i;
    return -1;
}
} // namespace

// ---- BoardRecord --------------------------------------------------------------------------------------

ScriptRef<BoardRecord> BoardRecord::New(const std::string& first, const std::string& second, const std::string& sectionCode, const std::string& amountText)
{
    // The section code comes before the amount here, while a downloaded line has the amount third
    // and the section fourth.
    ScriptRef<BoardRecord> record = api::NewScriptObject<BoardRecord>(BoardRecordClass());
    record->first = ScriptStringNew(first.c_str());
    record->second = ScriptStringNew(second.c_str());
    record->sectionCode = ScriptStringNew(sectionCode.c_str());
    record->amountText = ScriptStringNew(amountText.c_str());
    return record;
}

// ---- RecordBoardList ----------------------------------------------------------------------------------

std::optional<std::string> RecordBoardList::SectionTitle(const std::string& code)
{
    // Built once, on the first call, and kept for the life of the process. The position of a code
    // in the table decides below how its title is looked up.
    static const std::unordered_map<std::string, int> sections = [] {
        std::unordered_map<std::string, int> table(9);
        for (int i = 0; i < 9; ++i)
            table.emplace(lit::kBoardSectionCodes[i], i);
        return table;
    }();
    const auto found = sections.find(code);
    if (found == sections.end())
        return std::nullopt;
    // The first five codes have their own localisation keys; the last four serve as their own
    // keys. For example, S1 at index 0 uses kBoardSectionKeys[0], while S6 at index 5 is looked up
    // as "S6".
    return Localization::Get(found->second < 5 ? lit::kBoardSectionKeys[found->second] : code);
}

// Activation is what draws the list. Records set while the object is already active stay undrawn
// until it is switched off and on again, or Fill is called.
void RecordBoardList::OnEnable() { Fill(); }

void RecordBoardList::Fill()
{
    if (!IsAlive(sectionsRoot.Get()))
        return;
    // Hiding comes first, and a section is shown again when a record matches it, so sections
    // without records end up hidden.
    ResourceUtil::SetChildrenActive(sectionsRoot.Get(), false);
    ScriptRef<api::Transform> root = sectionsRoot->get_transform();
    // A list that was never given records counts as empty: its sections are still hidden and
    // cleared.
    const size_t count = records ? ScriptArrayLength(records.Get()) : 0;
    for (int32_t s = 0; s < root->get_childCount(); ++s)
    {
        ScriptRef<api::GameObject> section = root->GetChild(s)->get_gameObject();
        ScriptRef<BoardSection> holder = section->GetComponent<BoardSection>();
        // Raising here stops the whole fill. Sections before this one are already filled, and
        // those after it stay hidden with their old rows.
        if (!IsAlive(holder.Get()) || !IsAlive(holder->container.Get()))
            RaiseNullReferenceError();
        ScriptRef<api::GameObject> container = holder->container->get_gameObject();
        // Old rows must go before new ones are made, because the background pass below picks rows
        // by child index counted from 0.
        ResourceUtil::DestroyChildren(container.Get());
        // The section object's name in the scene is its code, so renaming the object changes which
        // records it receives.
        const std::string name = ScriptStringToUtf8(section->get_name().Get());
        // The whole array is scanned once for each section. Rows therefore keep the array's order
        // within a section, and a record whose code names no section gets no row.
        for (size_t i = 0; i < count; ++i)
        {
            auto* record = static_cast<BoardRecord*>(records->At<ScriptObject*>(i));
            // Null elements are passed over, and the code must equal the object name exactly, case
            // included.
            if (record == nullptr || BoardText(record->sectionCode) != name)
                continue;
            section->SetActive(true);
            // Overwritten for each row, so after the fill lastItem is the last row made. A fill
            // that makes no row leaves the earlier value in place.
            lastItem = NewBoardRow(container->get_transform().Get(), itemPrefab.Get());
            ShowBoardText(lastItem->secondText.Get(), BoardText(record->second));
            ShowBoardText(lastItem->firstText.Get(), BoardText(record->first));
            // A section named outside the nine codes still gets its rows; their title label then
            // keeps the prefab's text.
            if (const std::optional<std::string> title = SectionTitle(name))
                ShowBoardText(lastItem->sectionTitle.Get(), *title);
            ShowBoardText(lastItem->amountText.Get(), BoardText(record->amountText));
            // A copy of an inactive prefab starts inactive, so the row is switched on here, once
            // its texts are set.
            lastItem->get_gameObject()->SetActive(true);
        }
        ScriptRef<api::Transform> rows = container->get_transform();
        // Starts at 1 and steps by 2: with three rows, row 1 gets its background switched on,
        // while rows 0 and 2 keep the prefab's state. A row without an image is skipped.
        for (int32_t r = 1; r < rows->get_childCount(); r += 2)
            if (ScriptRef<ui::Image> background = rows->GetChild(r)->get_gameObject()->GetComponent<ui::Image>())
                background->set_enabled(true);
    }
}

// ---- TabbedRecordBoard --------------------------------------------------------------------------------

std::string& TabbedRecordBoard::CurrentTab()
{
    // Handed out by reference, so Start and SelectTab change the remembered tab through it. The
    // initial value is used the first time the function runs.
    static std::string tab = lit::kBoardTabNames[0];
    return tab;
}

void TabbedRecordBoard::Start()
{
    // This has to be a copy: a reference would be emptied by the clear on the next line, and
    // SelectTab would then get an empty name.
    const std::string remembered = CurrentTab();
    CurrentTab().clear();
    ApplyTabSwitches();
    SelectTab(ScriptStringNew(remembered.c_str()).Get());
}

void TabbedRecordBoard::ApplyTabSwitches()
{
    // Tabs A, B and C follow the fourth, first and second game switches.
    const int32_t switches[3] = { GlobalSettings::featureSwitches[3], GlobalSettings::featureSwitches[0], GlobalSettings::featureSwitches[1] };
    if (!IsAlive(tabBar.Get()))
        return;
    // Switch and tab name share the index. With the game switches 1, 0, 0, 1 the local array is {
    // 1, 1, 0 }, so the first two tabs are shown and the third is left as it is.
    for (int i = 0; i < 3; ++i)
        if (switches[i] == 1)
            if (ScriptRef<api::Transform> tab = tabBar->get_transform()->Find(ScriptStringNew(lit::kBoardTabNames[i]).Get()); IsAlive(tab.Get()))
                tab->get_gameObject()->SetActive(true);
}

void TabbedRecordBoard::SelectTab(ScriptString* name)
{
    if (!IsAlive(tabBar.Get()))
        RaiseNullReferenceError();
    ScriptRef<api::Transform> bar = tabBar->get_transform();
    UnmarkTabs(bar.Get(), normalSprite.Get());
    // A null name is stored as empty text, so the code below deals with one string type.
    CurrentTab() = name != nullptr ? ScriptStringToUtf8(name) : std::string();
    ScriptRef<api::Transform> tab = bar->Find(ScriptStringNew(TrimmedTabName(CurrentTab()).c_str()).Get());
    if (!IsAlive(tab.Get()))
        RaiseNullReferenceError();
    MarkTab(tab.Get(), selectedSprite.Get(), true);
    ShowTab(CurrentTab());
}

void TabbedRecordBoard::ShowTab(const std::string& name)
{
    // The click sounds for each tab shown, including the one Start opens. A name outside the table
    // gives an empty path; the request is still sent, and Download then leaves the lists
    // untouched.
    PlayBoardClick();
    const int index = BoardTabIndex(name);
    const std::string path = index >= 0 ? std::string(lit::kBoardPathPrefix) + lit::kBoardPaths[index] : std::string();
    StartCoroutine(Download(path, name));
}

// Both strings are taken by value because the routine outlives the call that started it. ShowTab
// passes on a reference to the shared current tab, which another selection may change while this
// download waits; the copy keeps the answer tied to its own tab.
ScriptCoroutine TabbedRecordBoard::Download(std::string path, std::string tab)
{
    UIManager::GetInstance()->ShowLoading(false, true);
    ScriptRef<api::WWW> request = api::WWW::New(ScriptStringNew(WebRecordService::Address(path).c_str()).Get());
    // Yielding an empty reference lets the routine resume on a later frame, so the game keeps
    // running until the request ends.
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    // The overlay is taken down before the answer is examined, so a web error or a refused list
    // cannot leave it on screen.
    UIManager::GetInstance()->HideLoading(true);
    // An error string of zero length counts as success, just like a null one.
    if (ScriptRef<ScriptString> error = request->get_error(); error && error->m_Length > 0)
    {
        api::Debug::LogError(error.Get());
        request->Dispose();
        co_return;
    }
    std::string failure;
    const std::optional<std::vector<BoardRecordFields>> read = ReadBoardRecords(BoardText(request->get_text()), &failure);
    if (!read)
    {
        // The list is refused whole: the format error ends the routine before any list changes
        // (the request is released first, not left to the collector).
        request->Dispose();
        RaiseFormatError(failure);
    }
    ScriptRef<ScriptArray> array = ScriptArrayNew(BoardRecordClass(), read->size());
    for (size_t i = 0; i < read->size(); ++i)
    {
        const BoardRecordFields& r = (*read)[i];
        // The array slot is a raw pointer, so the temporary reference is detached; otherwise its
        // end would release the record that the array now holds.
        array->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(BoardRecord::New(r.first, r.second, r.sectionCode, r.amountText).Get()).Detach();
    }
    // Same order as the tab names, so a tab's index is also the index of its list.
    RecordBoardList* lists[3] = { listA.Get(), listB.Get(), listC.Get() };
    // Shown list, then the two hidden, in the order each tab hides them.
    static constexpr int kOrder[3][3] = { { 0, 1, 2 }, { 1, 0, 2 }, { 2, 1, 0 } };
    // The first entry of a row is the list to show. Tab B has index 1 and takes { 1, 0, 2 }: list
    // B is shown, then A and C are hidden.
    if (const int index = BoardTabIndex(tab); index >= 0)
    {
        const int* order = kOrder[index];
        if (IsAlive(lists[order[0]]))
        {
            // The records go in before the activation, because OnEnable fills from them. If the
            // list is already active, SetActive(true) changes nothing and the old rows stay.
            lists[order[0]]->set_Records(array.Get());
            lists[order[0]]->get_gameObject()->SetActive(true);
        }
        for (int k = 1; k < 3; ++k)
            if (IsAlive(lists[order[k]]))
                lists[order[k]]->get_gameObject()->SetActive(false);
    }
    request->Dispose();
}

void TabbedRecordBoard::OnCommand(ScriptString* command)
{
    if (command == nullptr)
        return;
    const std::string text = ScriptStringToUtf8(command);
    if (text == lit::kBoardOpenCommand)
    {
        // A panel whose held behaviour is active is put away first, so it does not stay open with
        // the board.
        if (StaticInstancePanel* panel = StaticInstancePanel::Instance(); panel != nullptr && panel->IsHeldBehaviourActive())
            panel->HideSelfAndTarget();
        get_gameObject()->SetActive(true);
        UIManager* ui = UIManager::GetInstance();
        ui->HideSecondaryObject(false);
        // The shared object is touched by boards that set this flag, both here and on closing;
        // other boards leave it as it is.
        if (toggleSharedObject)
            ui->SetBoardSharedObjectActive(false);
        ui->screenFlag = true;
    }
    else if (text == lit::kBoardCloseCommand)
    {
        PlayBoardClick();
        get_gameObject()->SetActive(false);
        UIManager* ui = UIManager::GetInstance();
        // The secondary object hidden on opening is not switched on directly; refreshing the
        // header brings it back.
        ui->RefreshPlayerHeader();
        if (toggleSharedObject)
            ui->SetBoardSharedObjectActive(true);
        ui->screenFlag = false;
    }
}

// ---- RankedRecordPanel --------------------------------------------------------------------------------

void RankedRecordPanel::OnShow(ScriptObject* data)
{
    ViewBehaviour::OnShow(data);
    if (!IsAlive(content.Get()))
        RaiseNullReferenceError();
    // Emptying comes before the checks on data, so null or data of the wrong class also leaves the
    // panel without its old rows.
    ResourceUtil::DestroyChildren(content->get_gameObject().Get());
    if (data == nullptr)
        return;
    // The class must be exactly the BoardRecord array class. This check is what makes the casts
    // below valid.
    if (data->m_Class != ScriptArrayClassOf(BoardRecordClass()))
        RaiseInvalidCastError(lit::kNotBoardRecords);
    auto* array = static_cast<ScriptArray*>(data);
    for (size_t i = 0; i < ScriptArrayLength(array); ++i)
    {
        auto* record = static_cast<BoardRecord*>(array->At<ScriptObject*>(i));
        // Unlike the tabbed list, which skips null elements, this panel raises. Rows made before
        // that point remain.
        if (record == nullptr)
            RaiseNullReferenceError();
        ScriptRef<BoardItemView> row = NewBoardRow(content->get_transform().Get(), itemPrefab.Get());
        // Index 0 gives "1". The same text becomes the row object's name and its rank label.
        const std::string rank = std::to_string(i + 1);
        row->get_gameObject()->set_name(ScriptStringNew(rank.c_str()).Get());
        ShowBoardText(row->rankText.Get(), rank);
        ShowBoardText(row->firstText.Get(), BoardText(record->first));
        ShowBoardText(row->secondText.Get(), BoardText(record->second));
        // Shows the raw section code, not the localised title that the tabbed list uses.
        ShowBoardText(row->sectionTitle.Get(), BoardText(record->sectionCode));
        // The amount arrives as text and is read back to a number before formatting: "1,500"
        // becomes 1500 and is shown as "1,500". Text that is no number raises after the row has
        // been created, and the rows before it stay.
        const std::optional<double> amount = ReadWebNumber(BoardText(record->amountText));
        if (!amount)
            RaiseFormatError(lit::kRecordAmountNotANumber + BoardText(record->amountText));
        ShowBoardText(row->amountText.Get(), GameUtility::FormatNumber(*amount));
        row->get_gameObject()->SetActive(true);
    }
}

void RankedRecordPanel::OnClose()
{
    PlayBoardClick();
    UIManager::GetInstance()->ClosePanel(lit::kRankedRecordPanelId, nullptr);
}

void RegisterRecordBoardClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // BoardRecord is the first class registered below, so finding it means the work was done and a
    // repeated call returns without adding anything twice.
    if (ScriptClassFromName(image, "", "BoardRecord") != nullptr)
        return;
    const uint32_t pub = kScriptFieldPublic;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    ScriptClass* text = api::ScriptClassOf<ui::Text>();
    ScriptClass* component = api::ScriptClassOf<api::Component>();
    ScriptClass* gameObject = api::ScriptClassOf<api::GameObject>();

    // The order of registration matters: the record and item classes are needed for the list's
    // fields, and the list class for the board's. Each field is tied to its struct member by
    // offset, so a new member needs its own line here to be visible to scripts.
    ScriptClass* record = api::RegisterScriptClassOf<BoardRecord>(image, "", "BoardRecord", nullptr);
    ScriptAddField(record, "first", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&BoardRecord::first));
    ScriptAddField(record, "second", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&BoardRecord::second));
    ScriptAddField(record, "sectionCode", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&BoardRecord::sectionCode));
    ScriptAddField(record, "amountText", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&BoardRecord::amountText));

    ScriptClass* section = api::RegisterScriptClassOf<BoardSection>(image, "", "BoardSection", behaviour);
    ScriptAddField(section, "unused", ScriptTypeOf(api::ScriptClassOf<api::Object>()), pub, ScriptFieldOffset(&BoardSection::unused));
    ScriptAddField(section, "container", ScriptTypeOf(component), pub, ScriptFieldOffset(&BoardSection::container));

    ScriptClass* item = api::RegisterScriptClassOf<BoardItemView>(image, "", "BoardItemView", behaviour);
    ScriptAddField(item, "rankText", ScriptTypeOf(text), pub, ScriptFieldOffset(&BoardItemView::rankText));
    ScriptAddField(item, "firstText", ScriptTypeOf(text), pub, ScriptFieldOffset(&BoardItemView::firstText));
    ScriptAddField(item, "secondText", ScriptTypeOf(text), pub, ScriptFieldOffset(&BoardItemView::secondText));
    ScriptAddField(item, "sectionTitle", ScriptTypeOf(text), pub, ScriptFieldOffset(&BoardItemView::sectionTitle));
    ScriptAddField(item, "amountText", ScriptTypeOf(text), pub, ScriptFieldOffset(&BoardItemView::amountText));

    ScriptClass* list = api::RegisterScriptClassOf<RecordBoardList>(image, "", "RecordBoardList", behaviour);
    ScriptAddField(list, "sectionsRoot", ScriptTypeOf(gameObject), pub, ScriptFieldOffset(&RecordBoardList::sectionsRoot));
    ScriptAddField(list, "itemPrefab", ScriptTypeOf(gameObject), pub, ScriptFieldOffset(&RecordBoardList::itemPrefab));
    // Private and not serialized, since records and lastItem are filled at run time and do not
    // belong in a saved scene.
    ScriptAddField(list, "records", ScriptTypeOf(ScriptArrayClassOf(record)), kScriptFieldPrivate | kScriptFieldNotSerialized,
                   ScriptFieldOffset(&RecordBoardList::records));
    ScriptAddField(list, "lastItem", ScriptTypeOf(item), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&RecordBoardList::lastItem));
    // The engine finds this message by name, so the string must stay "OnEnable" for activation to
    // trigger the fill.
    ScriptAddVoidMethod<RecordBoardList, &RecordBoardList::OnEnable>(list, "OnEnable");
    ScriptAddVoidMethod<RecordBoardList, &RecordBoardList::Fill>(list, "Fill");
    api::AddScriptMethod<&RecordBoardList::set_Records>(list, "set_Records");

    ScriptClass* board = api::RegisterScriptClassOf<TabbedRecordBoard>(image, "", "TabbedRecordBoard", behaviour);
    ScriptClass* sprite = api::ScriptClassOf<api::Sprite>();
    ScriptAddField(board, "unused", ScriptTypeOf(api::ScriptClassOf<api::Object>()), pub, ScriptFieldOffset(&TabbedRecordBoard::unused));
    ScriptAddField(board, "tabBar", ScriptTypeOf(gameObject), pub, ScriptFieldOffset(&TabbedRecordBoard::tabBar));
    ScriptAddField(board, "normalSprite", ScriptTypeOf(sprite), pub, ScriptFieldOffset(&TabbedRecordBoard::normalSprite));
    ScriptAddField(board, "selectedSprite", ScriptTypeOf(sprite), pub, ScriptFieldOffset(&TabbedRecordBoard::selectedSprite));
    ScriptAddField(board, "listA", ScriptTypeOf(list), pub, ScriptFieldOffset(&TabbedRecordBoard::listA));
    ScriptAddField(board, "listB", ScriptTypeOf(list), pub, ScriptFieldOffset(&TabbedRecordBoard::listB));
    ScriptAddField(board, "listC", ScriptTypeOf(list), pub, ScriptFieldOffset(&TabbedRecordBoard::listC));
    ScriptAddField(board, "toggleSharedObject", ScriptTypeOf(c.boolean), pub, ScriptFieldOffset(&TabbedRecordBoard::toggleSharedObject));
    ScriptAddVoidMethod<TabbedRecordBoard, &TabbedRecordBoard::Start>(board, "Start");
    ScriptAddVoidMethod<TabbedRecordBoard, &TabbedRecordBoard::ApplyTabSwitches>(board, "ApplyTabSwitches");
    api::AddScriptMethod<&TabbedRecordBoard::SelectTab>(board, "SelectTab");
    api::AddScriptMethod<&TabbedRecordBoard::OnCommand>(board, "OnCommand");

    ScriptClass* panel = api::RegisterScriptClassOf<RankedRecordPanel>(image, "", "RankedRecordPanel", ViewBehaviourClass());
    ScriptAddField(panel, "content", ScriptTypeOf(component), pub, ScriptFieldOffset(&RankedRecordPanel::content));
    ScriptAddField(panel, "itemPrefab", ScriptTypeOf(gameObject), pub, ScriptFieldOffset(&RankedRecordPanel::itemPrefab));
    // Registered as virtual so that a call made through the base view class reaches this panel's
    // OnShow.
    api::AddScriptMethod<&RankedRecordPanel::OnShow>(panel, "OnShow", kScriptMethodVirtual);
    ScriptAddVoidMethod<RankedRecordPanel, &RankedRecordPanel::OnClose>(panel, "OnClose");
}
} // namespace Game
