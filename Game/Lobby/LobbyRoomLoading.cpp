// The lobby's room-list loading: the category tabs, the list request to the game's web service
// and its plain-text reply (records separated by '#', fields by ','; field 5 a pair split at
// '/', field 6 host and port split at ':').
#include "Game/Lobby/LobbyController.h"

#include "Game/Components/GameWebRequests.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/WebDownload.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace LoadLit = GameLiterals::Lobby;

namespace
{
// Returns the object it was given, so callers can chain calls on the result; a null or no longer
// alive object raises here instead of being dereferenced.
template<class T>
T* LoadNeed(T* object)
{
    if (!IsAlive(object))
        RaiseNullReferenceError();
    return object;
}

const api::Color kLoadNormalTabLabel{ 197.0f / 255.0f, 126.0f / 255.0f, 242.0f / 255.0f, 1.0f };

// A strict parse: text that is not a decimal integer raises a format error instead of becoming 0.
// In StoreRoomList this ends the loop, with the records before it already in the table.
int32_t LoadInt(const std::string& text)
{
    const std::optional<int32_t> value = ParseDecimalInt32(text);
    if (!value)
        RaiseFormatError(text);
    return *value;
}

// A pair field: the two parts around the separator (a field without one fails the record).
std::pair<std::string, std::string> LoadPair(const std::string& field, char separator)
{
    // Splits at the first separator only: "3/9" gives "3" and "9", "3/9/1" gives "3" and "9/1".
    const size_t at = field.find(separator);
    if (at == std::string::npos)
        RaiseFormatError(field);
    return { field.substr(0, at), field.substr(at + 1) };
}

// What every record carries: name, the amounts, players and host; the seats' text and the id
// field go to each kind's own fields.
struct ListFields
{
    // Kept as text because only kinds 0, 1 and 4 parse it; the other kinds accept a record
    // whatever field 0 holds.
    std::string idField;
    std::string name;
    double amountA = 0.0;
    double amountB = 0.0;
    // Unparsed because kind 0 splits it at '/' into two amounts, while the other kinds read it as
    // one number.
    std::string amountField;
    int32_t players = 0;
    // Kinds 0 and 1 turn this into an integer, the others store the text as it is.
    std::string seats;
    std::string host;
    int32_t port = 0;
};

ListFields ReadListFields(const std::string& record)
{
    const std::vector<std::string> fields = SplitFields(record, ',');
    // Indexes 0 to 6 are read below, so seven fields are the minimum; further fields are ignored.
    if (fields.size() < 7)
        RaiseFormatError(record);
    ListFields out;
    out.idField = fields[0];
    out.name = fields[1];
    out.amountA = GameUtility::ParseNumber(fields[2]);
    out.amountB = GameUtility::ParseNumber(fields[3]);
    out.amountField = fields[4];
    // For "3/9", players becomes 3 and seats stays the text "9". Only the left part must be an
    // integer here.
    const auto [players, seats] = LoadPair(fields[5], '/');
    out.players = LoadInt(players);
    out.seats = seats;
    const auto [host, port] = LoadPair(fields[6], ':');
    out.host = host;
    out.port = LoadInt(port);
    return out;
}

// A template so that each record type with these member names can be filled. The id, amountC and
// maxPlayers are left to the caller, because their source or type differs between kinds.
template<class Record>
void CopyCommon(Record& record, const ListFields& fields)
{
    record.RoomName = fields.name;
    record.amountA = fields.amountA;
    record.amountB = fields.amountB;
    record.players = fields.players;
    record.Host = fields.host;
    record.Port = fields.port;
}

// Takes the pointer by reference, so a table created here stays in the caller's slot. An existing
// table is returned with its contents, and emptying it is up to the caller.
template<class Directory>
Directory& EnsureTable(std::shared_ptr<Directory>& table)
{
    if (!table)
        table = std::make_shared<Directory>();
    return *table;
}

// Lists 2, 4, 5 and 6 (kinds 2, 3, 5, 6, 7): the seat count kept as text, field 0 ignored.
template<class Directory>
void StoreNamedRecord(std::shared_ptr<Directory>& table, const ListFields& fields)
{
    auto record = std::make_shared<typename Directory::RecordType>();
    CopyCommon(*record, fields);
    record->amountC = GameUtility::ParseNumber(fields.amountField);
    record->maxPlayers = fields.seats;
    // The key is read from fields, not from the record, because the record is moved away in the
    // same call.
    EnsureTable(table).Tables.Set(fields.name, std::move(record));
}

// The records of a list reply: trimmed, one trailing '#' dropped, split at '#' (none for an
// empty reply).
std::vector<std::string> ListRecords(const std::string& text)
{
    // Trimming comes first, so that blanks after the last '#' do not hide it: "a#b# " becomes
    // "a#b" and gives two records.
    std::string body = TrimBlanks(text);
    if (!body.empty() && body.back() == '#')
        body.pop_back();
    // Checked again after the pop, so a reply of a lone '#' also counts as empty.
    if (body.empty())
        return {};
    return SplitFields(body, '#');
}

// A kind-0 record: the common fields, the amount pair C/D and the integer seat count.
std::shared_ptr<TableRecord0> Kind0Record(const ListFields& fields, int32_t id)
{
    // The id is a parameter because the list load parses it from field 0, while the details load
    // already knows it.
    auto room = std::make_shared<TableRecord0>();
    room->id = id;
    CopyCommon(*room, fields);
    // For this kind, field 4 must be a pair: "100/200" gives amountC 100 and amountD 200, and a
    // value without '/' raises.
    const auto [amountC, amountD] = LoadPair(fields.amountField, '/');
    room->amountC = GameUtility::ParseNumber(amountC);
    room->amountD = GameUtility::ParseNumber(amountD);
    room->maxPlayers = LoadInt(fields.seats);
    return room;
}
} // namespace

std::string LobbyController::GameKindName(int32_t kind)
{
    // A kind outside the name array yields its digits, for example -1 gives "-1", so the array is
    // never indexed out of range.
    if (kind >= 0 && kind < int32_t(std::size(LoadLit::kGameKindNames)))
        return LoadLit::kGameKindNames[kind];
    return std::to_string(kind);
}

std::string LobbyController::RoomListAddress()
{
    const std::string base = SessionManager::GetInstance()->GetUrl();
    // In this mode the address ignores both kind and category; only useSecondListPath still picks
    // between two fixed endings.
    if (alternateStatusMode)
        return base + (useSecondListPath ? LoadLit::kListUrlFixedA : LoadLit::kListUrlFixedB);
    // Every value is escaped: a category cannot change the path or add a query.
    return base + LoadLit::kListUrlKindPart + EscapeForPath(GameKindName(currentGameKind)) + LoadLit::kListUrlCategoryPart +
           EscapeForPath(currentCategory) + (useSecondListPath ? LoadLit::kListUrlEndA : LoadLit::kListUrlEndB);
}

void LobbyController::SelectCategory(const std::string& category)
{
    // Selecting the current category again neither repaints the tabs nor sends a request.
    if (category == currentCategory)
        return;
    // Stored as given, because RoomListAddress sends this value; the trimming and renaming below
    // only serve to find the tab object.
    currentCategory = category;
    const int32_t kind = currentGameKind;
    const bool named = kind >= 1 && kind <= 7;
    std::string tabName = named ? TrimBlanks(category) : category;
    // The all-rooms filter maps to the default tab for every kind, the alias only for kinds 1 to
    // 7.
    if (tabName == LoadLit::kFilterAllA)
        tabName = LoadLit::kDefaultCategoryTab;
    else if (named && tabName == LoadLit::kCategoryAlias)
        tabName = LoadLit::kCategoryAliasTab;

    api::Transform* tabs = LoadNeed(categoryTabs.Get())->get_transform().Get();
    api::Sprite* normal = LoadNeed(normalTabImage.Get())->get_sprite().Get();
    // Every tab goes back to the normal look first, so the previous selection needs no tracking;
    // the chosen tab is highlighted afterwards and must stay after this loop.
    for (int32_t i = 0; i < tabs->get_childCount(); ++i)
    {
        ScriptRef<api::Transform> tab = tabs->GetChild(i);
        LoadNeed(tab->GetComponent<ui::Image>().Get())->set_sprite(normal);
        if (tab->get_childCount() == 0)
            RaiseNullReferenceError();
        LoadNeed(tab->GetChild(0)->GetComponent<ui::Text>().Get())->set_color(kLoadNormalTabLabel);
    }
    // Tabs are looked up by object name, so tabName must match a child exactly. Without a match
    // LoadNeed raises and no list is requested.
    api::Transform* selected = LoadNeed(tabs->Find(ScriptStringNew(tabName.c_str()).Get()).Get());
    LoadNeed(selected->GetComponent<ui::Image>().Get())->set_sprite(LoadNeed(selectedTabImage.Get())->get_sprite().Get());
    ScriptRef<api::Transform> label;
    // Kind 0 finds its label by name, the other kinds take the first child. A tab without one
    // leaves label empty, and LoadNeed raises below.
    if (kind == 0)
        label = selected->Find(ScriptStringNew(LoadLit::kTabLabel).Get());
    else if (selected->get_childCount() > 0)
        label = selected->GetChild(0);
    LoadNeed(LoadNeed(label.Get())->GetComponent<ui::Text>().Get())->set_color(api::Color(1.0f, 1.0f, 1.0f, 1.0f));

    // Must precede RequestRoomList, which reads this flag to decide whether kind 0's rows are
    // destroyed, and then resets it.
    if (kind == 0)
        clearFirstList = true;
    if (kind >= 0 && kind <= 7)
        RequestRoomList([this](WebDownload& request) { OnRoomListLoaded(request); });
}

void LobbyController::RequestRoomList(std::function<void(WebDownload&)> onLoaded)
{
    // Built up front from the current kind and category, so later changes to them do not affect
    // this request.
    const std::string address = RoomListAddress();
    UIManager::GetInstance()->ShowLoading(false, true);

    NetworkEvents* events = NetworkEvents::GetInstance();
    const int32_t kind = currentGameKind;
    const int32_t list = ListOfKind(kind);
    if (kind >= 0 && kind <= 7)
    {
        // Tables are emptied before the request starts, so the reply adds to an empty table.
        // IdCatalogueB is the exception: it is only created if missing and keeps its entries.
        switch (kind)
        {
        case 0:
            EnsureTable(events->IdCatalogueA).Tables.clear();
            EnsureTable(events->IdCatalogueB);
            break;
        case 1:
            EnsureTable(events->NameCatalogueA).Tables.clear();
            EnsureTable(events->NameCatalogueB).Tables.clear();
            break;
        case 2:
        case 3: EnsureTable(events->GroupE.Catalogue).Tables.clear(); break;
        case 4: EnsureTable(events->GroupF.Catalogue).Tables.clear(); break;
        case 5: EnsureTable(events->GroupG.Catalogue).Tables.clear(); break;
        case 6: EnsureTable(events->GroupH.Catalogue).Tables.clear(); break;
        default: EnsureTable(events->GroupI.Catalogue).Tables.clear(); break;
        }
        // Kind 0 keeps its rows on a plain reload and loses them only after SelectCategory set the
        // flag; the other kinds clear theirs on each request.
        if (kind != 0 || clearFirstList)
            ResourceUtil::DestroyChildren(LoadNeed(listContents[size_t(list)].Get())->get_gameObject().Get());
        if (kind == 0)
            clearFirstList = false;
    }

    // One list request is tracked at a time, so the previous one is cancelled before its slot is
    // reused.
    if (roomListRequest)
        roomListRequest->Cancel();
    std::shared_ptr<WebDownload> request = WebDownload::Create(address, [this, onLoaded = std::move(onLoaded)](WebDownload& finished) {
        onLoaded(finished);
        // A cancelled request finishes after its successor started: only the tracked request
        // itself may clear the slot.
        if (roomListRequest.get() == &finished)
            roomListRequest.reset();
    });
    // The slot is filled before Start, so a request that finishes at once still finds itself there
    // and clears it.
    roomListRequest = request;
    request->Start(this);
}

void LobbyController::StoreRoomList(int32_t kind, const std::string& text)
{
    NetworkEvents* events = NetworkEvents::GetInstance();
    for (const std::string& record : ListRecords(text))
    {
        // Leaves before parsing, since the default branch below would otherwise file such records
        // in GroupI's table.
        if (ListOfKind(kind) < 0 || kind == 8)
            continue;
        const ListFields fields = ReadListFields(record);
        switch (kind)
        {
        case 0:
        {
            std::shared_ptr<TableRecord0> room = Kind0Record(fields, LoadInt(fields.idField));
            // Kind 0 is keyed by id, so rooms with equal names stay separate; the other kinds are
            // keyed by name.
            EnsureTable(events->IdCatalogueA).Tables.Set(room->id, room);
            break;
        }
        case 1:
        {
            auto room = std::make_shared<TableRecord1>();
            room->id = LoadInt(fields.idField);
            CopyCommon(*room, fields);
            room->amountC = GameUtility::ParseNumber(fields.amountField);
            room->maxPlayers = LoadInt(fields.seats);
            // The mark counts wherever it appears in the name, not only at its start.
            room->markValue = fields.name.find(LoadLit::kNameMarkA) != std::string::npos ? LoadLit::kMarkValueMarked : LoadLit::kMarkValuePlain;
            EnsureTable(events->NameCatalogueA).Tables.Set(fields.name, room);
            break;
        }
        case 4:
        {
            auto room = std::make_shared<TableRecord4>();
            room->id = LoadInt(fields.idField);
            CopyCommon(*room, fields);
            room->amountC = GameUtility::ParseNumber(fields.amountField);
            room->maxPlayers = fields.seats;
            // The default port only causes a log line; the room is stored either way.
            if (room->Port == LoadLit::kDefaultRoomPort)
                api::Debug::Log(ScriptStringNew((LoadLit::kPortLogA + fields.name + LoadLit::kPortLogB + fields.host).c_str()).Get());
            EnsureTable(events->GroupF.Catalogue).Tables.Set(fields.name, room);
            break;
        }
        case 2:
        case 3: StoreNamedRecord(events->GroupE.Catalogue, fields); break;
        case 5: StoreNamedRecord(events->GroupG.Catalogue, fields); break;
        case 6: StoreNamedRecord(events->GroupH.Catalogue, fields); break;
        default: StoreNamedRecord(events->GroupI.Catalogue, fields); break;
        }
    }
}

// Kinds 2 and 3 share a list, so from kind 3 on the list number is one below the kind: kind 7
// builds list 6.
void LobbyController::BuildListOfKind(int32_t kind)
{
    switch (kind)
    {
    case 0: BuildRoomList0(); break;
    case 1: BuildRoomList1(); break;
    case 2:
    case 3: BuildRoomList2(); break;
    case 4: BuildRoomList3(); break;
    case 5: BuildRoomList4(); break;
    case 6: BuildRoomList5(); break;
    case 7: BuildRoomList6(); break;
    default: break;
    }
}

void LobbyController::OnRoomListLoaded(WebDownload& request)
{
    UIManager* manager = UIManager::GetInstance();
    const std::optional<std::string>& error = request.GetError();
    // Cancellation is not reported as a failure, because RequestRoomList cancels the old request
    // whenever it starts a new one.
    if (error && !error->empty() && *error != GameLiterals::UIFramework::kDownloadCancelledError)
    {
        manager->ShowMessageWithCallback(Localization::Get(LoadLit::kListLoadFailedKey), &LobbyController::ReloadLobby);
        return;
    }
    const std::optional<std::string>& text = request.GetBodyText();
    // A body that is present but empty means there are no rooms. A missing body falls through to
    // the next check, which returns without a message.
    if (text && text->empty())
    {
        manager->ShowMessage(Localization::Get(LoadLit::kNoRoomsKey));
        manager->HideLoading(true);
        return;
    }
    // The loading display is left alone here: after a cancel by RequestRoomList it belongs to the
    // successor.
    if (!text || (error && *error == GameLiterals::UIFramework::kDownloadCancelledError))
        return;
    // Read once, so that storing and building work on the same kind.
    const int32_t kind = currentGameKind;
    StoreRoomList(kind, *text);
    BuildListOfKind(kind);
    manager->HideLoading(true);
    // Set before the sort, so each load starts from the same value whatever an earlier sort left
    // there.
    sortDescending[5] = true;
    SortByPlayers();
}

namespace
{
// The record of one kind-0 room among a details reply's records into list 0's table; the
// records of other ids are passed over.
void StoreRoomDetailsRecord(int32_t roomId, const std::string& body)
{
    NetworkEvents* events = NetworkEvents::GetInstance();
    for (const std::string& record : ListRecords(body))
    {
        const std::vector<std::string> fields = SplitFields(record, ',');
        // An id that does not parse compares unequal and is skipped, not raised. Only the matching
        // record goes through the full parse, so malformed records of other rooms do no harm.
        if (fields.empty() || ParseDecimalInt32(fields[0]) != std::optional<int32_t>(roomId))
            continue;
        EnsureTable(events->IdCatalogueA).Tables.Set(roomId, Kind0Record(ReadListFields(record), roomId));
    }
}
} // namespace

// The address does not contain roomId: the reply is a list for filterValueA, and the one room is
// picked out of it afterwards. The table is not cleared, so the other rooms stay.
ScriptCoroutine LobbyController::FetchRoomDetailsRoutine(int32_t roomId)
{
    const std::string address = SessionManager::GetInstance()->GetUrl() + LoadLit::kListUrlKindPart + EscapeForPath(GameKindName(currentGameKind)) +
                                LoadLit::kListUrlCategoryPart + EscapeForPath(filterValueA) + LoadLit::kUrlFilterGPart + "-1";
    ScriptRef<api::WWW> request = api::WWW::New(ScriptStringNew(address.c_str()).Get());
    // Yields an empty reference until the download is done, handing control back each time instead
    // of blocking.
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    if (!RequestError(request.Get()).empty())
    {
        UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(LoadLit::kListLoadFailedKey), &LobbyController::AcceptPopup);
        co_return;
    }
    // The text is copied out before Dispose, because the request must not be read afterwards.
    const std::string body = RequestText(request.Get());
    request->Dispose();
    StoreRoomDetailsRecord(roomId, body);
}

void LobbyController::StoreTextRoomRows(const std::vector<std::string>& rows)
{
    NetworkEvents* events = NetworkEvents::GetInstance();
    for (const std::string& row : rows)
    {
        const std::vector<std::string> fields = SplitFields(row, ',');
        // These rows have their own layout, with fields up to index 12 read below, so
        // ReadListFields cannot be used for them.
        if (fields.size() < 13)
            RaiseFormatError(row);
        auto room = std::make_shared<TableRecord4>();
        room->id = LoadInt(fields[1]);
        int32_t players = 0;
        // The player count is derived from the ';'-separated seats: empty entries and entries
        // containing the skip mark are left out, so "a;;b" without marks counts 2.
        for (const std::string& seat : SplitFields(fields[4], ';'))
            if (!seat.empty() && seat.find(LoadLit::kSeatSkipMark) == std::string::npos)
                ++players;
        room->players = players;
        room->RoomName = fields[6];
        room->extraValue = GameUtility::ParseNumber(fields[8]);
        room->amountA = GameUtility::ParseNumber(fields[10]);
        room->amountB = GameUtility::ParseNumber(fields[11]);
        room->maxPlayers = fields[12];
        // Every room of this list is on the login flow's server.
        LoginFlow* flow = LoginFlow::GetInstance();
        if (flow == nullptr)
            RaiseNullReferenceError();
        room->Host = flow->host;
        room->Port = flow->port;
        // Goes into the same table as kind 4's list reply. Nothing is cleared here, so rows are
        // added to what the table already holds.
        EnsureTable(events->GroupF.Catalogue).Tables.Set(room->RoomName, room);
    }
}

void LobbyController::OnTextRoomRowsLoaded(const std::vector<std::string>& rows)
{
    StoreTextRoomRows(rows);
    // List 3 is built directly, whatever currentGameKind is, because it is the list kind 4 uses
    // and the rows were just stored in that kind's table.
    BuildRoomList3();
    UIManager* manager = UIManager::GetInstance();
    manager->HideLoading(true);
    sortDescending[5] = true;
    SortByPlayers();
    manager->HideLoading(true);
}
} // namespace Game
