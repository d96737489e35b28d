/*
 * Fills history lists with rows copied from a prefab, from web answers or from records already in
 * memory. WebHistoryView runs a query in a coroutine, splits the answer into records and fields,
 * and shows them in listA for queries A and C or in listB for query B, hiding the other list.
 * HistoryListView rebuilds its rows from its own records on Refresh. Both write through helpers
 * that skip absent labels but raise on missing fields and on amounts that are not numbers; the web
 * view logs such a failure while building rows, whereas HistoryListView passes it on to its
 * caller.
 */
#include "Game/UIFramework/Components/HistoryLists.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/WebRecordLists.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/StringDictionary.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Web/TextEncoding.h"
#include "ScriptApi/Web/WWW.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::UIFramework;

namespace
{
// ShowSummary puts this colour on rows with an odd index, but ShowTable puts it on rows with an
// even index and makes the odd ones clear. Changing it affects both lists.
const api::Color kHistoryOddRowColour(4.0f / 255.0f, 77.0f / 255.0f, 85.0f / 255.0f, 1.0f);
const api::Color kHistoryListOddRowColour(60.0f / 255.0f, 46.0f / 255.0f, 106.0f / 255.0f, 1.0f);
// Alpha 0 makes the row image fully transparent, so whatever lies behind the row shows through.
const api::Color kHistoryClearRowColour(0.0f, 0.0f, 0.0f, 0.0f);

// A null script string reads as empty text, so callers need no null test of their own.
std::string HistoryText(const ScriptRef<ScriptString>& text) { return text ? ScriptStringToUtf8(text.Get()) : std::string(); }

// A label that is absent or destroyed is skipped, so a prefab may leave labels out. The value is
// worked out before the call, though: a bad amount still raises even when there is no label to
// show it.
void ShowHistoryText(ui::Text* text, const std::string& value)
{
    if (IsAlive(text))
        text->set_text(ScriptStringNew(value.c_str()).Get());
}

void ShowHistoryObject(api::GameObject* object, bool shown)
{
    if (IsAlive(object))
        object->SetActive(shown);
}

// Gives null when the child or its Text component is absent, which ShowHistoryText accepts. The
// parent itself must exist.
ui::Text* HistoryChildText(api::GameObject* parent, const char* name)
{
    ScriptRef<api::Transform> child = parent->get_transform()->Find(ScriptStringNew(name).Get());
    return IsAlive(child.Get()) ? child->get_gameObject()->GetComponent<ui::Text>().Get() : nullptr;
}

// A field of the record, or the failure a row needs it for (the rows made so far stay).
const std::string& HistoryField(const std::vector<std::string>& fields, size_t index)
{
    if (index >= fields.size())
        RaiseIndexOutOfRangeException("Index was outside the bounds of the array.");
    // The reference points into the caller's vector and is valid only while that vector lives
    // unchanged.
    return fields[index];
}

// Turns an amount field into its display text. Text that does not parse raises a format error
// carrying that text, so the log line tells which value was wrong.
std::string FormattedHistoryField(const std::string& text)
{
    const std::optional<std::string> formatted = ParseAndFormat(text);
    if (!formatted)
        RaiseFormatError(std::string(lit::kRecordAmountNotANumber) + text);
    return *formatted;
}

void PlayHistoryClick() { SoundController::GetInstance()->PlaySound(1, false, 0.0f); }

// Runs a row's build; a record it cannot show ends the list there with one error line.
template<class F>
bool BuildHistoryRows(F&& build)
{
    // Catches every kind of failure, so it reaches neither the coroutine nor the user. On false
    // the callers skip the step that activates the list; a list that was already active stays
    // active with the rows made so far.
    try
    {
        build();
        return true;
    }
    catch (...)
    {
        LogCurrentFailure();
        return false;
    }
}
} // namespace

// Gives null for a missing array or an index past its end, so a row prefab with fewer labels
// simply shows fewer columns.
ui::Text* HistoryRow::TextAt(size_t index) const
{
    if (!texts || index >= ScriptArrayLength(texts.Get()))
        return nullptr;
    return static_cast<ui::Text*>(texts->At<ScriptObject*>(index));
}

// ---- WebHistoryView -----------------------------------------------------------------------------------

std::optional<std::string> WebHistoryView::TranslateCode(const std::optional<std::string>& code)
{
    // Built once, on the first call. The position of a code in kHistoryCodes also selects its key
    // in kHistoryCodeKeys, so the two arrays must stay in the same order. If a code is listed
    // twice, its first position counts.
    static const std::unordered_map<std::string, size_t> codes = [] {
        std::unordered_map<std::string, size_t> table;
        for (size_t i = 0; i < std::size(lit::kHistoryCodes); ++i)
            table.emplace(lit::kHistoryCodes[i], i);
        return table;
    }();
    if (!code)
        return code;
    // A code without an entry comes back unchanged, so the player sees the raw code rather than an
    // empty cell.
    const auto found = codes.find(*code);
    if (found == codes.end())
        return code;
    const std::string word = Localization::Get(lit::kHistoryCodeKeys[found->second]);
    // The code at position 2 is the one whose translation is re-cased: lower case first, then a
    // capital first letter, so WIN would become Win. An empty translation is returned before that
    // step.
    if (found->second == 2)
        return word.empty() ? word : GameUtility::CapitalizeFirst(LowerCaseRoot(word));
    return word;
}

std::string WebHistoryView::QueryAddress(char query)
{
    // Query B takes its key from the name of the game object this view sits on, so renaming that
    // object changes what is asked for. A and C use recordKey, where null counts as empty. The
    // encoding keeps characters such as & or / in a key from changing the address.
    if (query == 'B')
        return WebRecordService::Address(std::string(lit::kHistoryPathBFirst) + PercentEncode(ScriptStringToUtf8(get_gameObject()->get_name().Get())) +
                                         lit::kHistoryPathBSecond);
    return WebRecordService::Address(std::string(query == 'A' ? lit::kHistoryPathA : lit::kHistoryPathC) + PercentEncode(HistoryText(recordKey)));
}

void WebHistoryView::StartQueryA() { StartCoroutine(Query('A')); }
void WebHistoryView::StartQueryB() { StartCoroutine(Query('B')); }
void WebHistoryView::StartQueryC() { StartCoroutine(Query('C')); }

// Shared body of the three queries: show the loading display, send, wait, hide it, then hand the
// answer to ShowTable or ShowSummary. After a failed request neither is called, so the lists keep
// their former content.
ScriptCoroutine WebHistoryView::Query(char query)
{
    UIManager::GetInstance()->ShowLoading(false, true);
    // The header carries the session's stored header value, as every web request of the session
    // does: it is sent, never written to a log.
    ScriptRef<api::StringDictionary> headers = api::StringDictionary::New();
    headers->set_Item(ScriptStringNew(GameLiterals::Services::kSessionHeaderName).Get(),
                      ScriptStringNew(SessionManager::GetInstance()->GetSessionHeader().c_str()).Get());
    // The body is a single zero byte and says nothing about the query, which is carried entirely
    // by the address.
    const uint8_t zero = 0;
    ScriptRef<api::WWW> request =
        api::WWW::New(ScriptStringNew(QueryAddress(query).c_str()).Get(), api::NewByteArray(&zero, 1).Get(), headers.Get());
    // Hands control back between checks, so the game keeps running while the request is under way.
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    // Hidden before the result is looked at, so the loading display also goes away after a failed
    // request or an answer that cannot be shown.
    UIManager::GetInstance()->HideLoading(false);
    ScriptRef<ScriptString> error = request->get_error();
    // Null and empty error texts both mean success. A failed query B is dropped without a log
    // line; A and C log theirs.
    const bool failed = error && error->m_Length > 0;
    if (failed && query != 'B')
        api::Debug::LogError(error.Get());
    if (!failed)
    {
        // Copied into a std::string, so the text no longer depends on the request when that is
        // disposed of.
        const std::string answer = HistoryText(request->get_text());
        if (query == 'B')
            ShowTable(answer);
        else
            ShowSummary(query, answer);
    }
    request->Dispose();
}

void WebHistoryView::ShowSummary(char query, const std::string& answer)
{
    // listA is required here and listB is optional; ShowTable has it the other way round. This
    // check lies outside BuildHistoryRows, so its failure is raised to the caller and not just
    // logged.
    if (!IsAlive(listA.Get()))
        RaiseNullReferenceError();
    if (IsAlive(listB.Get()))
        listB->get_gameObject()->SetActive(false);
    const std::string separator = lit::kHistoryTitleSeparator;
    // The title ends with the record key for A and with the text in the input field for C, or with
    // nothing if that field is absent.
    const std::string last = query == 'A' ? HistoryText(recordKey) : (IsAlive(queryInput.Get()) ? HistoryText(queryInput->get_text()) : std::string());
    ShowHistoryText(titleText.Get(), PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName() + separator +
                                  UpperCaseRoot(Localization::Get(query == 'A' ? lit::kHistoryTitleKeyA : lit::kHistoryTitleKeyC)) + separator + last);
    const std::vector<std::string> records = SplitWebRecords(answer);
    HistoryListHolderA* list = listA.Get();
    const bool built = BuildHistoryRows([&] {
        // The last record holds the totals and the ones before it are rows: four records make
        // three rows. With a single record there are no rows, so the container is hidden and just
        // the total is filled in.
        if (records.size() >= 2)
        {
            ShowHistoryObject(list->rowContainer.Get(), true);
            ResourceUtil::DestroyChildren(list->rowContainer.Get());
            if (IsAlive(list->totalsRow.Get()))
            {
                ScriptRef<api::Transform> totals = list->totalsRow->get_transform();
                // Resets the depth to 0 and leaves x and y as the scene placed them.
                const api::Vector3 at = totals->get_localPosition();
                totals->set_localPosition(api::Vector3(at.x, at.y, 0.0f));
            }
            for (size_t i = 0; i + 1 < records.size(); ++i)
            {
                const std::vector<std::string> fields = SplitWebFields(records[i]);
                ScriptRef<api::GameObject> row = ResourceUtil::InstantiateUnder(list->rowContainer->get_transform().Get(), list->rowPrefab.Get());
                if (!row)
                    RaiseNullReferenceError();
                // Rows with an even index keep the prefab's own colour.
                if (i % 2 == 1)
                    if (ScriptRef<ui::Image> image = row->GetComponent<ui::Image>())
                        image->set_color(kHistoryOddRowColour);
                ShowHistoryText(HistoryChildText(row.Get(), lit::kHistoryRowChildren[0]), HistoryField(fields, 0));
                ShowHistoryText(HistoryChildText(row.Get(), lit::kHistoryRowChildren[1]), TranslateCode(HistoryField(fields, 1)).value_or(std::string()));
                ShowHistoryText(HistoryChildText(row.Get(), lit::kHistoryRowChildren[2]), FormattedHistoryField(HistoryField(fields, 2)));
                // Rows are placed by hand, 80 units apart going down: the first three get y = 100,
                // 20 and -60.
                row->get_transform()->set_localPosition(api::Vector3(0.0f, 100.0f - 80.0f * float(i), 0.0f));
                row->SetActive(true);
            }
            // Hidden so that the pattern row does not show among its copies; each copy was
            // switched on by itself above.
            ShowHistoryObject(list->rowPrefab.Get(), false);
        }
        else
            ShowHistoryObject(list->rowContainer.Get(), false);
        // The total is the third field of the last record. If it is missing or not a number, the
        // build counts as failed even though all rows were made.
        const std::vector<std::string> totals = SplitWebFields(records.back());
        if (IsAlive(list->totalsRow.Get()))
            ShowHistoryText(HistoryChildText(list->totalsRow.Get(), lit::kHistoryTotalChild), FormattedHistoryField(HistoryField(totals, 2)));
    });
    if (built)
        list->get_gameObject()->SetActive(true);
}

void WebHistoryView::ShowTable(const std::string& answer)
{
    if (IsAlive(listA.Get()))
        listA->get_gameObject()->SetActive(false);
    if (!IsAlive(listB.Get()))
        RaiseNullReferenceError();
    HistoryListHolderB* list = listB.Get();
    // Cleared before the answer is examined, so rows of an earlier query never remain under a
    // blank answer.
    ResourceUtil::DestroyChildren(list->rowContainer.Get());
    std::string trimmed = answer;
    // For text made up of blanks the search gives npos, and erasing that many characters empties
    // the string. The trimmed copy serves just for the blank test; the records are split from the
    // answer as received.
    trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
    // A blank answer counts as built without running the build, so the list is shown with no rows.
    const bool built = trimmed.empty() || BuildHistoryRows([&] {
        const std::vector<std::string> records = SplitWebRecords(answer);
        for (size_t i = 0; i < records.size(); ++i)
        {
            const std::string& record = records[i];
            // A record with either marker anywhere in it gets no row but still uses up its index.
            // If the second of three records is hidden, the rows are named 1 and 3 and both have
            // the coloured background, so the stripes need not alternate.
            if (record.find(lit::kHistoryHiddenMarkers[0]) != std::string::npos || record.find(lit::kHistoryHiddenMarkers[1]) != std::string::npos)
                continue;
            ScriptRef<api::GameObject> made = ResourceUtil::InstantiateUnder(list->rowContainer->get_transform().Get(), list->rowPrefab.Get());
            ScriptRef<HistoryRow> row = made ? made->GetComponent<HistoryRow>() : ScriptRef<HistoryRow>();
            if (!IsAlive(row.Get()))
                RaiseNullReferenceError();
            if (IsAlive(row->image.Get()))
                row->image->set_color(i % 2 == 1 ? kHistoryClearRowColour : kHistoryOddRowColour);
            // Every row gets the prefab's position with no offset, so spacing the rows is not done
            // here, unlike in ShowSummary.
            made->get_transform()->set_localPosition(list->rowPrefab->get_transform()->get_localPosition());
            made->set_name(ScriptStringNew(std::to_string(i + 1).c_str()).Get());
            const std::vector<std::string> fields = SplitWebFields(record);
            // The first five fields are shown as received. Together with the ones read below, a
            // record needs at least nine fields; a shorter one ends the list with a logged
            // failure.
            for (size_t f = 0; f < 5; ++f)
                ShowHistoryText(row->TextAt(f), HistoryField(fields, f));
            // The float step can change large amounts: 16777217 becomes 16777216. In the default
            // rounding mode a half goes to the even neighbour, so 2.5 is passed on as 2 and 3.5 as
            // 4.
            const std::optional<double> amount = ReadWebNumber(HistoryField(fields, 5));
            if (!amount)
                RaiseFormatError(std::string(lit::kRecordAmountNotANumber) + fields[5]);
            // The amount field is a single-precision number: it is narrowed before it is rounded.
            ShowHistoryText(row->TextAt(5), GameUtility::FormatNumber(std::nearbyint(static_cast<double>(static_cast<float>(*amount)))));
            const std::string& code = HistoryField(fields, 6);
            ShowHistoryText(row->TextAt(6), TranslateCode(code).value_or(std::string()));
            if (ui::Text* result = row->TextAt(6); IsAlive(result))
            {
                // Compares the raw code, not the translated word, so the colour does not depend on
                // the language. Any code other than the two loss codes turns green, unknown ones
                // included.
                const bool loss = code == lit::kHistoryLossCodes[0] || code == lit::kHistoryLossCodes[1];
                result->set_color(loss ? api::Color(1.0f, 0.0f, 0.0f, 1.0f) : api::Color(0.0f, 1.0f, 0.0f, 1.0f));
            }
            ShowHistoryText(row->TextAt(7), FormattedHistoryField(HistoryField(fields, 7)));
            ShowHistoryText(row->TextAt(8), GameUtility::FormatNumber(GameUtility::ParseNumber(HistoryField(fields, 8))));
            // Reached once all nine fields are written, so a record that fails part way never gets
            // its row switched on here.
            made->SetActive(true);
        }
    });
    if (built)
        list->get_gameObject()->SetActive(true);
}

// ---- HistoryListView ----------------------------------------------------------------------------------

void HistoryListView::Refresh()
{
    // Nothing in this method is caught: a missing container, a row without HistoryRow or a bad
    // amount goes to the caller, and the rows made before it stay.
    if (!IsAlive(rowContainer.Get()))
        RaiseNullReferenceError();
    // Clearing the rows and setting the title come before the test for records, so a view without
    // records shows its title over an empty list.
    ResourceUtil::DestroyChildren(rowContainer->get_gameObject().Get());
    ShowHistoryObject(hiddenA.Get(), false);
    ShowHistoryObject(hiddenB.Get(), false);
    // One pass over the format: a name that itself holds "{0}" or "{1}" is shown as typed.
    ShowHistoryText(titleText.Get(), FormatComposite(Localization::Get(lit::kHistoryListTitleKey),
                                                     { PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName(), lit::kHistoryListTitleText }));
    if (!records)
        return;
    for (size_t i = 0; i < records->size(); ++i)
    {
        const HistoryRecord& record = (*records)[i];
        // The record whose kind is the marker fills the three total labels and makes no row, but
        // its index is used up: with the marker at index 1 of three, the rows are named 0 and 2
        // and both are clear. Without such a record the labels keep their old text.
        if (record.kind == lit::kHistoryTotalsMarker)
        {
            ShowHistoryText(totalA.Get(), FormattedHistoryField(record.value1));
            ShowHistoryText(totalB.Get(), FormattedHistoryField(record.value2));
            ShowHistoryText(totalC.Get(), FormattedHistoryField(record.value3));
            continue;
        }
        ScriptRef<api::GameObject> made = ResourceUtil::InstantiateUnder(rowContainer->get_transform().Get(), rowPrefab.Get());
        ScriptRef<HistoryRow> row = made ? made->GetComponent<HistoryRow>() : ScriptRef<HistoryRow>();
        if (!IsAlive(row.Get()))
            RaiseNullReferenceError();
        const api::Color colour = i % 2 == 1 ? kHistoryListOddRowColour : kHistoryClearRowColour;
        if (IsAlive(row->image.Get()))
            row->image->set_color(colour);
        // Selectables in the row get the row's colour as their normal colour, to match its stripe.
        // The colour block is a local copy, so the change takes effect only once it is set back.
        for (size_t s = 0; row->selectables && s < ScriptArrayLength(row->selectables.Get()); ++s)
            if (auto* selectable = static_cast<ui::Selectable*>(row->selectables->At<ScriptObject*>(s)); IsAlive(selectable))
            {
                ui::ColorBlock colours = selectable->get_colors();
                colours.m_NormalColor = colour;
                selectable->set_colors(colours);
            }
        made->get_transform()->set_localPosition(rowPrefab->get_transform()->get_localPosition());
        // Named from 0, while the rows of ShowTable are named from 1; code that turns a row name
        // back into a record index must allow for that.
        made->set_name(ScriptStringNew(std::to_string(i).c_str()).Get());
        ShowHistoryText(row->TextAt(0), record.kind);
        ShowHistoryText(row->TextAt(1), FormattedHistoryField(record.value1));
        ShowHistoryText(row->TextAt(2), FormattedHistoryField(record.value2));
        ShowHistoryText(row->TextAt(3), FormattedHistoryField(record.value3));
        // The tag is the kind up to its first space: "abc 12" gives "abc". Without a space, find
        // gives npos and the whole kind is kept.
        row->tag = ScriptStringNew(record.kind.substr(0, record.kind.find(' ')).c_str());
        made->SetActive(true);
    }
}

// Deactivates the view but destroys nothing, so its rows and records remain until the next
// Refresh.
void HistoryListView::Close()
{
    PlayHistoryClick();
    UIManager::GetInstance()->RefreshPlayerHeader();
    get_gameObject()->SetActive(false);
}

// Makes the component classes and their fields known to the script runtime by name. Each field is
// tied to the offset of its C++ member, so a member whose type changes must have its entry changed
// too.
void RegisterHistoryListClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // One class stands for all of them: once WebHistoryView exists, a repeated call returns
    // without registering anything twice.
    if (ScriptClassFromName(image, "", "WebHistoryView") != nullptr)
        return;
    const uint32_t pub = kScriptFieldPublic;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    ScriptClass* gameObject = api::ScriptClassOf<api::GameObject>();
    ScriptClass* text = api::ScriptClassOf<ui::Text>();

    // The two holders must be registered before WebHistoryView, because their classes serve as the
    // types of its listA and listB fields.
    ScriptClass* holderA = api::RegisterScriptClassOf<HistoryListHolderA>(image, "", "HistoryListHolderA", behaviour);
    ScriptAddField(holderA, "rowPrefab", ScriptTypeOf(gameObject), pub, ScriptFieldOffset(&HistoryListHolderA::rowPrefab));
    ScriptAddField(holderA, "rowContainer", ScriptTypeOf(gameObject), pub, ScriptFieldOffset(&HistoryListHolderA::rowContainer));
    ScriptAddField(holderA, "totalsRow", ScriptTypeOf(gameObject), pub, ScriptFieldOffset(&HistoryListHolderA::totalsRow));
    ScriptClass* holderB = api::RegisterScriptClassOf<HistoryListHolderB>(image, "", "HistoryListHolderB", behaviour);
    ScriptAddField(holderB, "rowContainer", ScriptTypeOf(gameObject), pub, ScriptFieldOffset(&HistoryListHolderB::rowContainer));
    ScriptAddField(holderB, "rowPrefab", ScriptTypeOf(gameObject), pub, ScriptFieldOffset(&HistoryListHolderB::rowPrefab));

    ScriptClass* row = api::RegisterScriptClassOf<HistoryRow>(image, "", "HistoryRow", behaviour);
    ScriptAddField(row, "image", ScriptTypeOf(api::ScriptClassOf<ui::Image>()), pub, ScriptFieldOffset(&HistoryRow::image));
    ScriptAddField(row, "selectables", ScriptTypeOf(ScriptArrayClassOf(api::ScriptClassOf<ui::Selectable>())), pub, ScriptFieldOffset(&HistoryRow::selectables));
    // The order of this array is the column order. ShowTable writes positions 0 to 8 and
    // HistoryListView positions 0 to 3, so reordering the labels in a prefab moves values to other
    // columns.
    ScriptAddField(row, "texts", ScriptTypeOf(ScriptArrayClassOf(text)), pub, ScriptFieldOffset(&HistoryRow::texts));
    ScriptAddField(row, "tag", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&HistoryRow::tag));

    ScriptClass* view = api::RegisterScriptClassOf<WebHistoryView>(image, "", "WebHistoryView", behaviour);
    ScriptAddField(view, "listA", ScriptTypeOf(holderA), pub, ScriptFieldOffset(&WebHistoryView::listA));
    ScriptAddField(view, "listB", ScriptTypeOf(holderB), pub, ScriptFieldOffset(&WebHistoryView::listB));
    ScriptAddField(view, "titleText", ScriptTypeOf(text), pub, ScriptFieldOffset(&WebHistoryView::titleText));
    ScriptAddField(view, "queryInput", ScriptTypeOf(api::ScriptClassOf<ui::InputField>()), pub, ScriptFieldOffset(&WebHistoryView::queryInput));
    ScriptAddField(view, "recordKey", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&WebHistoryView::recordKey));
    ScriptAddVoidMethod<WebHistoryView, &WebHistoryView::StartQueryA>(view, "StartQueryA");
    ScriptAddVoidMethod<WebHistoryView, &WebHistoryView::StartQueryB>(view, "StartQueryB");
    ScriptAddVoidMethod<WebHistoryView, &WebHistoryView::StartQueryC>(view, "StartQueryC");

    ScriptClass* list = api::RegisterScriptClassOf<HistoryListView>(image, "", "HistoryListView", behaviour);
    ScriptAddField(list, "hiddenA", ScriptTypeOf(gameObject), pub, ScriptFieldOffset(&HistoryListView::hiddenA));
    ScriptAddField(list, "hiddenB", ScriptTypeOf(gameObject), pub, ScriptFieldOffset(&HistoryListView::hiddenB));
    // Declared as a Component, while the holders' containers are GameObjects; that is why Refresh
    // goes through get_gameObject before it clears the rows.
    ScriptAddField(list, "rowContainer", ScriptTypeOf(api::ScriptClassOf<api::Component>()), pub, ScriptFieldOffset(&HistoryListView::rowContainer));
    ScriptAddField(list, "rowPrefab", ScriptTypeOf(gameObject), pub, ScriptFieldOffset(&HistoryListView::rowPrefab));
    ScriptAddField(list, "titleText", ScriptTypeOf(text), pub, ScriptFieldOffset(&HistoryListView::titleText));
    ScriptAddField(list, "totalA", ScriptTypeOf(text), pub, ScriptFieldOffset(&HistoryListView::totalA));
    ScriptAddField(list, "totalB", ScriptTypeOf(text), pub, ScriptFieldOffset(&HistoryListView::totalB));
    ScriptAddField(list, "totalC", ScriptTypeOf(text), pub, ScriptFieldOffset(&HistoryListView::totalC));
    ScriptAddVoidMethod<HistoryListView, &HistoryListView::Refresh>(list, "Refresh");
    ScriptAddVoidMethod<HistoryListView, &HistoryListView::Close>(list, "Close");
    ScriptAddVoidMethod<HistoryListView, &HistoryListView::BuildRows>(list, "BuildRows");
}
} // namespace Game
