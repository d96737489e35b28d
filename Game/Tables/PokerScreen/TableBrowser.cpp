/*
 * Fetches a game kind's tables, narrows and orders them for the list view, and takes a picked
 * table through sign-in and room join to the table scene. A request drops the stored list, and its
 * answer stores a new one and filters it; later changes on the filter panel work again on that
 * stored list without asking the service. A picked table is written to the game selection first
 * and then passed to the listeners, among them the join component, which waits for the login in a
 * coroutine. The script classes at the end must be registered under the method names that the
 * event subscriptions look up.
 */
#include "Game/Tables/PokerScreen/TableBrowser.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/SmallHelpers.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/WebListClient.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Network/ConnectionHandOver.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/PokerScreen/TableBrowserScene.h"
#include "Game/Tables/PokerScreen/TableListView.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ServerClient/Transport/Requests.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <unicode/locid.h>
#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <set>

namespace Game::TableViews
{
namespace tablebrowser_detail
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TableBrowserTexts;

icu::UnicodeString Unicode(const std::string& text) { return icu::UnicodeString::fromUTF8(text); }

std::string Utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The root locale keeps the result the same on every device: "MINI" becomes "mini", while Turkish
// rules would give a dotless i and a category that no longer matches.
std::string LowerCaseRoot(const std::string& text)
{
    icu::UnicodeString u = Unicode(text);
    u.toLower(icu::Locale::getRoot());
    return Utf8(u);
}

// Names order as people read them, the same in every language the player picks.
bool NameBefore(const std::string& a, const std::string& b)
{
    // Made once, on the first comparison, and kept, since a sort calls this many times. If ICU
    // can't supply the collator the pointer stays null, and names are then compared byte by byte,
    // which puts "Zeta" before "alpha"; the collator puts "alpha" first.
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    if (!collator)
        return a < b;
    UErrorCode status = U_ZERO_ERROR;
    return collator->compareUTF8(a, b, status) == UCOL_LESS;
}

// Null when the record is of another type, which is how the callers tell the kinds of table apart.
template<class Record>
const Record* As(const TableInfo& table)
{
    return dynamic_cast<const Record*>(&table);
}

bool Contains(const std::vector<std::string>& categories, const char* category)
{
    return std::find(categories.begin(), categories.end(), std::string(category)) != categories.end();
}

// Stable, so records with equal keys keep the order of the sort before. ApplyFilter builds on this
// by sorting several times, with the last sort weighing most. Descending swaps the operands
// instead of reversing the list, so ties keep their order there as well.
template<class Key>
void OrderBy(std::vector<TableInfoPtr>& list, Key key, bool descending = false)
{
    std::stable_sort(list.begin(), list.end(), [&](const TableInfoPtr& a, const TableInfoPtr& b) {
        return descending ? key(*b) < key(*a) : key(*a) < key(*b);
    });
}

template<class Record>
void OrderByAmounts(std::vector<TableInfoPtr>& list, const std::vector<std::string>& categories, double (*first)(const TableInfo&),
                    double (*third)(const TableInfo&))
{
    // With both categories chosen the third amount is sorted last and decides, and the first
    // amount only orders tables whose third amounts are equal.
    if (Contains(categories, lit::kCategoryFirst))
        OrderBy(list, first);
    if (Contains(categories, lit::kCategoryThird))
        OrderBy(list, third);
}

bool Connected(const LoginFlow* flow) { return flow != nullptr && flow->GetClient() != nullptr && flow->GetClient()->IsConnected(); }
} // namespace tablebrowser_detail

// ---- Keys ---------------------------------------------------------------------------------------

std::string TableBrowserKeys::ByNameAndMark(const TableInfo& table)
{
    namespace lit = GameLiterals::TableBrowserTexts;
    return table.name + (table.marked ? lit::kMarkSuffixA : lit::kMarkSuffixB);
}

// A record of another type counts as 0, so in a mixed list it sorts ahead of positive amounts
// instead of failing.
double TableBrowserKeys::BySingleFirstAmount(const TableInfo& table)
{
    const auto* single = tablebrowser_detail::As<SingleAmountTableInfo>(table);
    return single != nullptr ? single->amountA : 0.0;
}

double TableBrowserKeys::BySingleThirdAmount(const TableInfo& table)
{
    const auto* single = tablebrowser_detail::As<SingleAmountTableInfo>(table);
    // The third amount is the low end of the range; amount B, the second, has no sort key here.
    return single != nullptr ? single->rangeLow : 0.0;
}

double TableBrowserKeys::ByRangeFirstAmount(const TableInfo& table)
{
    const auto* range = tablebrowser_detail::As<RangeAmountTableInfo>(table);
    return range != nullptr ? range->amountA : 0.0;
}

double TableBrowserKeys::ByRangeThirdAmount(const TableInfo& table)
{
    const auto* range = tablebrowser_detail::As<RangeAmountTableInfo>(table);
    return range != nullptr ? range->rangeLow : 0.0;
}

// Both texts are case folded, so "RIVER" finds "Riverside". ICU's indexOf reports no match for an
// empty pattern, so an empty search would match no table; ApplyFilter skips the call in that case.
bool TableBrowserKeys::NameMatches(const TableInfo& table, const std::string& search)
{
    icu::UnicodeString name = tablebrowser_detail::Unicode(table.name);
    icu::UnicodeString wanted = tablebrowser_detail::Unicode(search);
    name.foldCase();
    wanted.foldCase();
    return name.indexOf(wanted) >= 0;
}

// ---- TableBrowser -------------------------------------------------------------------------------

std::shared_ptr<std::vector<TableInfoPtr>> TableBrowser::GetTables() const
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return tables;
}

// Adds the note component for the two table kinds, each a class of its own with its fixed text.
// The header is requested for whatever kind is selected, and ShowKindHeader leaves it alone when
// it has no entry for that kind.
void TableBrowser::Setup()
{
    namespace lit = GameLiterals::TableBrowserTexts;
    const int32_t kind = GameSelection::Instance().GetGameKind();
    if (kind == WebLists::kKindTablesA || kind == WebLists::kKindTablesB)
    {
        if (kind == WebLists::kKindTablesA)
            get_gameObject()->AddComponent<TableKindNote11>()->text = lit::kKind11Text;
        else
            get_gameObject()->AddComponent<TableKindNote12>()->text = lit::kKind12Text;
    }
    if (TableBrowserFilters* panel = GetFilters())
        panel->ShowKindHeader(kind);
}

// Runs on each enable, so a kind chosen while the browser was off is picked up then. When the
// panel sits on the browser's own object, hiding it deactivates the browser too.
void TableBrowser::UpdateFiltersVisibility()
{
    const int32_t kind = GameSelection::Instance().GetGameKind();
    if (TableBrowserFilters* panel = GetFilters())
        panel->Show(kind == WebLists::kKindTablesA || kind == WebLists::kKindTablesB);
}

TableBrowserFilters* TableBrowser::GetFilters()
{
    // Looked up again whenever the stored reference is unset or destroyed. Callers must still
    // expect null when the object has no panel.
    if (!IsAlive(filters.Get()))
        filters = GetComponent<TableBrowserFilters>();
    return IsAlive(filters.Get()) ? filters.Get() : nullptr;
}

bool TableBrowser::IsShown() { return get_enabled() && get_gameObject()->get_activeInHierarchy(); }

// Does nothing while the browser is disabled or inactive, or when the sender is gone, and in these
// cases the list already held stays.
void TableBrowser::RequestTables(OrvexEngine::Object* sender)
{
    if (!IsShown())
        return;
    const int32_t kind = GameSelection::Instance().GetGameKind();
    if (!IsAlive(sender))
        return;
    const std::string category = tablebrowser_detail::LowerCaseRoot(ScriptStringToUtf8(sender->get_name().Get()));
    // Dropped before the request goes out, so a filter change made while waiting shows an empty
    // list, not the previous category's tables.
    tables = nullptr;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // The answer may come after the browser is destroyed, so the callback holds a reference and
    // checks it before use.
    ScriptRef<TableBrowser> self(this);
    WebLists::WebListClient::RequestWithExtra(this, kind, category, -1, 1, std::string(), [self](WebLists::TableListResponse& result) {
        if (IsAlive(self.Get()))
            self->OnTablesReceived(&result);
    });
}

// Handles success and failure on one path: only the message differs, and both hide the loading
// display, replace the stored list and refresh the view. A null result is ignored altogether.
void TableBrowser::OnTablesReceived(WebLists::TableListResponse* result)
{
    namespace lit = GameLiterals::TableBrowserTexts;
    if (result == nullptr)
        return;
    UIManager* ui = UIManager::GetInstance();
    if (result->success)
    {
        if (result->items.empty())
            ui->ShowMessageWithTitle(lit::kEmptyTitle, Localization::Get(lit::kTablesEmptyKey));
    }
    else if (result->code != WebLists::kCancelled)
        ui->ShowMessageWithTitle(lit::kErrorTitle, Localization::Get(result->message.value_or(std::string())));
    ui->HideLoading(true);
    TableBrowserFilters* panel = GetFilters();
    // Cleared before the new list is stored and before the search text is read below, so a new
    // list starts without a name search. The hide-full toggle keeps its state.
    if (panel != nullptr)
        panel->SetSearchText(std::string());
    // A vector of its own, so the list outlives the response; the records themselves are shared
    // with it.
    tables = std::make_shared<std::vector<TableInfoPtr>>(result->items);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // The first showing uses the default category, whatever toggles are on; the panel's own
    // categories come in with its next change.
    const std::vector<std::string> categories{ lit::kCategoryDefault };
    const bool hideFull = panel != nullptr && panel->IsHideFullOn();
    const std::string search = panel != nullptr ? panel->GetSearchText() : std::string();
    ApplyFilter(&categories, hideFull, search);
}

// Works on a copy of the stored list, so each call starts from everything received, and loosening
// a filter brings tables back. The sorts run from weakest to strongest: players, then name, then
// amounts. For example, with the first-amount category alone, two tables with equal amounts are
// ordered by more players first.
void TableBrowser::ApplyFilter(const std::vector<std::string>* categories, bool hideFull, const std::string& search)
{
    namespace d = tablebrowser_detail;
    namespace lit = GameLiterals::TableBrowserTexts;
    TableBrowserFilters* panel = GetFilters();
    TableListView* list = panel != nullptr && IsAlive(panel->listView.Get()) ? panel->listView.Get() : nullptr;
    const std::shared_ptr<std::vector<TableInfoPtr>> stored = GetTables();
    if (!stored || stored->empty())
    {
        // Clears rows from an earlier list, which would otherwise stay on view.
        if (list != nullptr)
            list->Show({});
        return;
    }
    // Null categories stand for one empty text, the same value the panel gives when no toggle is
    // on.
    const std::vector<std::string> none{ std::string() };
    const std::vector<std::string>& wanted = categories != nullptr ? *categories : none;
    std::vector<TableInfoPtr> shown;
    // Null records are dropped here because the keys below dereference each entry.
    for (const TableInfoPtr& table : *stored)
        if (table)
            shown.push_back(table);
    // Always applied, fullest tables first; it is the order that remains wherever the later sorts
    // find ties.
    d::OrderBy(shown, TableBrowserKeys::ByPlayers, true);
    if (d::Contains(wanted, lit::kCategoryName))
        std::stable_sort(shown.begin(), shown.end(), [](const TableInfoPtr& a, const TableInfoPtr& b) {
            return d::NameBefore(TableBrowserKeys::ByNameAndMark(*a), TableBrowserKeys::ByNameAndMark(*b));
        });
    if (hideFull)
        shown.erase(std::remove_if(shown.begin(), shown.end(), [](const TableInfoPtr& t) { return !TableBrowserKeys::IsNotFull(*t); }), shown.end());
    // The first stored record decides which amounts are compared for the whole list. It is taken
    // from the stored list, not the filtered one, so hiding full tables can't change the choice.
    const TableInfoPtr& first = stored->front();
    if (first)
    {
        if (d::As<SingleAmountTableInfo>(*first) != nullptr)
            d::OrderByAmounts<SingleAmountTableInfo>(shown, wanted, TableBrowserKeys::BySingleFirstAmount, TableBrowserKeys::BySingleThirdAmount);
        else if (d::As<RangeAmountTableInfo>(*first) != nullptr)
            d::OrderByAmounts<RangeAmountTableInfo>(shown, wanted, TableBrowserKeys::ByRangeFirstAmount, TableBrowserKeys::ByRangeThirdAmount);
        else
            OrvexEngine::Debug::Log(ScriptStringNew(lit::kUnknownKindMessage).Get());
    }
    if (!search.empty())
        shown.erase(std::remove_if(shown.begin(), shown.end(), [&](const TableInfoPtr& t) { return !TableBrowserKeys::NameMatches(*t, search); }),
                    shown.end());
    // Records with the same text count as one table. The first in the final order stays, so
    // removing duplicates has to follow the sorting.
    std::vector<TableInfoPtr> result;
    std::set<std::string> seen;
    for (const TableInfoPtr& table : shown)
        if (seen.insert(TableBrowserKeys::ByText(*table)).second)
            result.push_back(table);
    if (list != nullptr)
        list->Show(std::move(result));
}

void TableBrowser::SelectTable(const TableInfoPtr& table)
{
    namespace lit = GameLiterals::TableBrowserTexts;
    if (!table)
        RaiseArgumentNullError(lit::kTableParameter);
    // Such a table leaves the earlier selection in place and reaches no listener.
    if (!table->HasEndpoint())
        return;
    // Set before the listeners run, so that one reading the game selection finds the new table.
    GameSelection::Instance().SetSelectedTable(table);
    // A listener may add or remove listeners: the ones listed now hear this table.
    const std::vector<SelectedListener> listeners = tableSelected;
    for (const SelectedListener& listener : listeners)
        if (listener)
            listener(table);
}

// ---- TableBrowserFilters ------------------------------------------------------------------------

void TableBrowserFilters::Show(bool shown)
{
    get_gameObject()->SetActive(shown);
    if (!shown)
        return;
    // Only showing the panel switches these off; hiding it returns earlier and does not switch
    // them on again.
    for (const ScriptRef<OrvexEngine::Component>& other : hiddenWhileShown)
        if (IsAlive(other.Get()))
            other->get_gameObject()->SetActive(false);
}

void TableBrowserFilters::ShowKindHeader(int32_t kind)
{
    if (!IsAlive(kindHeader.Get()))
        return;
    // The first entry of the kind wins. Without one, the header keeps its present picture and
    // text.
    const auto entry = std::find_if(kindEntries.begin(), kindEntries.end(), [&](const GameKindEntry& e) { return e.kind == kind; });
    if (entry == kindEntries.end())
        return;
    ScriptRef<OrvexEngine::UI::Image> image = kindHeader->GetComponentInChildren<OrvexEngine::UI::Image>();
    ScriptRef<OrvexEngine::UI::Text> text = kindHeader->GetComponentInChildren<OrvexEngine::UI::Text>();
    // Picture and text are looked for separately, so a header without a picture still gets its
    // title.
    if (IsAlive(image.Get()))
        image->set_sprite(entry->icon.Get());
    if (!IsAlive(text.Get()))
        return;
    // The kind's title takes the place of the header's own key: a label that starts after this
    // (the start order of one frame's new behaviours is not fixed) must not write its key back.
    if (ScriptRef<LocalizedText> localized = text->GetComponent<LocalizedText>())
        localized->set_enabled(false);
    text->set_text(ScriptStringNew(UpperCaseRoot(Localization::Get(entry->titleKey)).c_str()).Get());
}

std::vector<std::string> TableBrowserFilters::GetSelectedCategories()
{
    if (IsAlive(categorySelector.Get()) && IsAlive(categorySelector->Group.Get()) && categorySelector->Group->AnyTogglesOn())
    {
        std::vector<std::string> names;
        // The object names are taken as they are, without the lower-casing RequestTables does.
        // ApplyFilter compares them exactly, so a toggle's object name must match the category
        // text letter for letter.
        for (const ScriptRef<OrvexEngine::UI::Toggle>& toggle : categorySelector->Group->ActiveToggles())
            if (IsAlive(toggle.Get()) && toggle->get_isOn())
                names.push_back(ScriptStringToUtf8(toggle->get_gameObject()->get_name().Get()));
        return names;
    }
    return { std::string() };
}

bool TableBrowserFilters::IsHideFullOn() { return IsAlive(hideFullToggle.Get()) && hideFullToggle->get_isOn(); }

std::string TableBrowserFilters::GetSearchText()
{
    return IsAlive(searchField.Get()) ? ScriptStringToUtf8(searchField->get_text().Get()) : std::string();
}

void TableBrowserFilters::SetSearchText(const std::string& text)
{
    if (IsAlive(searchField.Get()))
        searchField->set_text(ScriptStringNew(text.c_str()).Get());
}

// The stored reference is filled in when it is empty or dead, which also makes it available to
// ApplyFilters.
TableBrowser* TableBrowserFilters::GetBrowser()
{
    if (!IsAlive(browser.Get()))
        browser = GetComponent<TableBrowser>();
    return IsAlive(browser.Get()) ? browser.Get() : nullptr;
}

namespace tablebrowser_detail
{
// Binds the callback to a registered script method by name and single parameter, so the name
// passed in must be one that TableBrowserFiltersClass registers.
template<class Callback, class Event>
void Listen(TableBrowserFilters* panel, Event* event, const char* method, bool add)
{
    if (event == nullptr)
        return;
    // Removing builds a new callback as well, so it relies on the event matching target and
    // method, not the very object that was added.
    ScriptRef<Callback> callback = Callback::Create(panel, api::FindOwnMethod(TableBrowserFiltersClass(), method, 1));
    if (add)
        event->AddListener(callback.Get());
    else
        event->RemoveListener(callback.Get());
}

// One routine serves both directions, so enabling and disabling cover the same three controls. A
// control that is missing is skipped and the others still work.
void Subscription(TableBrowserFilters* panel, bool add)
{
    if (IsAlive(panel->categorySelector.Get()))
        Listen<api::EventCallback<ScriptArray*>>(panel, panel->categorySelector->ActiveChanged.Get(), "OnCategoryChanged", add);
    if (IsAlive(panel->hideFullToggle.Get()))
        Listen<api::EventCallback<bool>>(panel, panel->hideFullToggle->onValueChanged.Get(), "OnHideFullChanged", add);
    if (IsAlive(panel->searchField.Get()))
        Listen<api::EventCallback<ScriptString*>>(panel, panel->searchField->get_onValueChanged().Get(), "OnSearchChanged", add);
}
} // namespace tablebrowser_detail

void TableBrowserFilters::Subscribe() { tablebrowser_detail::Subscription(this, true); }

void TableBrowserFilters::Unsubscribe() { tablebrowser_detail::Subscription(this, false); }

// Reads all three controls afresh on each change, so it doesn't matter which one raised the event.
// Without a live browser in the field the change has no effect.
void TableBrowserFilters::ApplyFilters()
{
    if (!IsAlive(browser.Get()))
        return;
    const std::vector<std::string> categories = GetSelectedCategories();
    const bool hideFull = IsHideFullOn();
    const std::string search = GetSearchText();
    browser->ApplyFilter(&categories, hideFull, search);
}

// ---- TableBrowserJoin ---------------------------------------------------------------------------

void TableBrowserJoin::Start()
{
    TableBrowser* browser = GetComponent<TableBrowser>().Get();
    if (!IsAlive(browser))
        return;
    ScriptRef<TableBrowserJoin> self(this);
    // The listener stays in the browser's list, so it checks that this component is still alive
    // before using it.
    browser->tableSelected.push_back([self](const TableInfoPtr& table) {
        if (IsAlive(self.Get()))
            self->OnTableSelected(table);
    });
}

void TableBrowserJoin::OnTableSelected(const TableInfoPtr& table)
{
    namespace lit = GameLiterals::TableBrowserTexts;
    if (!table || !table->HasEndpoint())
        return;
    // One join at a time: from here until OnRoomJoined clears the flag, further picks are logged
    // and dropped.
    if (joining)
    {
        OrvexEngine::Debug::LogWarning(ScriptStringNew(lit::kJoinBusyLine).Get());
        return;
    }
    if (LoginFlow::GetInstance() == nullptr)
    {
        OrvexEngine::Debug::LogWarning(ScriptStringNew(lit::kJoinNoFlowLine).Get());
        return;
    }
    // Set before the coroutine starts, so a second pick already meets the check above.
    joining = true;
    OrvexEngine::Debug::Log(ScriptStringNew((lit::kJoinStartLine + table->endpoint->ToString()).c_str()).Get());
    UIManager::GetInstance()->ShowLoading(true, false);
    StartCoroutine(Join(table->endpoint->host, table->endpoint->port, table->name));
}

// The host and room are taken by value because a coroutine keeps its parameters across its waits,
// while references into the table record might not last that long.
ScriptCoroutine TableBrowserJoin::Join(std::string host, int32_t port, std::string room)
{
    LoginFlow* flow = LoginFlow::GetInstance();
    // A live connection to the same host and port is reused. A different port alone, say 9001
    // instead of 9000, is enough to disconnect and connect again.
    if (!tablebrowser_detail::Connected(flow) || flow->host != host || flow->port != port)
    {
        SessionManager* session = SessionManager::GetInstance();
        flow->Disconnect();
        // The account and address are filled in before Connect, and after the old connection is
        // closed.
        flow->userName = PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName();
        flow->password = session->GetLoginCredential();
        flow->roomKey = session->GetLoginCredential();
        flow->host = host;
        flow->port = port;
        flow->Connect();
    }
    else if (!flow->loggedIn)
        flow->Login();
    // Looks the login flow up again on each pass, so the wait copes with an instance that is
    // missing for a while or replaced. The assignment inside the condition also leaves the current
    // instance in flow for the send below.
    while (!(flow = LoginFlow::GetInstance(), flow != nullptr && flow->loggedIn))
        co_yield ScriptRef<ScriptObject>();
    NetworkEvents* events = NetworkEvents::GetInstance();
    ScriptRef<TableBrowserJoin> self(this);
    // Added before the request is sent, so the reply can't arrive ahead of its handler. It is
    // registered under this component, which is the key OnRoomJoined removes it by.
    events->Callback.Add(this, [self](const std::any&) {
        if (IsAlive(self.Get()))
            self->OnRoomJoined();
    });
    RoomJoinRequest request{ RoomReference(room) };
    flow->GetClient()->Send(request);
}

void TableBrowserJoin::OnRoomJoined()
{
    namespace lit = GameLiterals::TableBrowserTexts;
    NetworkEvents* events = NetworkEvents::GetInstance();
    // Once per join (the list keeps the running handler alive until it returns).
    events->Callback.Remove(this);
    joining = false;
    // The connection is handed over before the scene load is started, so the table scene's side
    // can take it up.
    if (LoginFlow* flow = LoginFlow::FindInstance())
        ConnectionHandOver::TakeFromLoginFlow(*flow);
    LoadSceneAsync(lit::kTableSceneName);
}

// ---- Classes ------------------------------------------------------------------------------------

ScriptClass* TableKindNoteClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The base class stands for all three: it is registered together with the two derived ones, so
    // finding it means they exist as well.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2KindNote"))
        return existing;
    // Registered first because both derived classes need it as their parent.
    ScriptClass* base = api::RegisterScriptClassOf<TableKindNote>(image, "", "Table2KindNote", api::ScriptClassOf<api::MonoBehaviour>());
    api::RegisterScriptClassOf<TableKindNote11>(image, "", "Table2KindNote11", base);
    api::RegisterScriptClassOf<TableKindNote12>(image, "", "Table2KindNote12", base);
    return base;
}

ScriptClass* TableBrowserClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2Browser"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<TableBrowser>(image, "", "Table2Browser", api::ScriptClassOf<api::MonoBehaviour>());
    // The field is registered at the C++ member's own offset, so script access and GetFilters work
    // on the same reference.
    ScriptAddField(klass, "filters", ScriptTypeOf(TableBrowserFiltersClass()), kScriptFieldPublic, ScriptFieldOffset(&TableBrowser::filters));
    ScriptAddVoidMethod<TableBrowser, &TableBrowser::Start>(klass, "Start");
    ScriptAddVoidMethod<TableBrowser, &TableBrowser::OnEnable>(klass, "OnEnable");
    ScriptAddVoidMethod<TableBrowser, &TableBrowser::OnDisable>(klass, "OnDisable");
    api::AddScriptMethod<&TableBrowser::RequestTables>(klass, "RequestTables");
    return klass;
}

ScriptClass* TableBrowserFiltersClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2BrowserFilters"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<TableBrowserFilters>(image, "", "Table2BrowserFilters", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<TableBrowserFilters, &TableBrowserFilters::OnEnable>(klass, "OnEnable");
    ScriptAddVoidMethod<TableBrowserFilters, &TableBrowserFilters::OnDisable>(klass, "OnDisable");
    // Listen finds these three by their text names, so renaming one means changing the name in
    // Subscription too.
    api::AddScriptMethod<&TableBrowserFilters::OnCategoryChanged>(klass, "OnCategoryChanged");
    api::AddScriptMethod<&TableBrowserFilters::OnHideFullChanged>(klass, "OnHideFullChanged");
    api::AddScriptMethod<&TableBrowserFilters::OnSearchChanged>(klass, "OnSearchChanged");
    return klass;
}

ScriptClass* TableBrowserJoinClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2BrowserJoin"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<TableBrowserJoin>(image, "", "Table2BrowserJoin", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<TableBrowserJoin, &TableBrowserJoin::Start>(klass, "Start");
    return klass;
}

// Can be called again, since the class functions shown here return an existing class before
// registering anything. The filters come ahead of the browser, whose field has their type.
void RegisterTableBrowserClasses()
{
    TableKindNoteClass();
    TableBrowserFiltersClass();
    TableBrowserClass();
    TableBrowserJoinClass();
    TableListViewClass();
    TableListRowClass();
    RegisterTableBrowserSceneClasses();
}
} // namespace Game::TableViews
