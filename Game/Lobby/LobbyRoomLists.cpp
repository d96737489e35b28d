// The lobby's room lists: the builders (one family over the seven lists: a builder walks its room
// table in the table's order and creates or updates one row per room), the refills that rewrite
// the rows in a new order, and the sort handlers.
#include "Game/Lobby/LobbyController.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Lobby/RoomRows.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/RoomJoinFlow0.h"
#include "Game/Network/RoomJoinFlows.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/UIFramework/Components/BuyInPanel.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <type_traits>
#include <memory>
#include <vector>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace RowLit = GameLiterals::Lobby;

namespace
{
// An engine object must be alive, a plain one (a table, a record) present.
template<class T>
T* RowNeed(T* object)
{
    // The pointer test alone decides for plain types. An engine object that has been destroyed can
    // still be reached through a non-null pointer, so for those types IsAlive replaces the answer.
    // Callers dereference the result at once and rely on the raise not returning here.
    bool present = object != nullptr;
    if constexpr (std::is_base_of_v<api::Object, T>)
        present = IsAlive(object);
    if (!present)
        RaiseNullReferenceError();
    return object;
}

// The new script string is a temporary that lives until the end of the whole statement, so the
// pointer from Get() stays valid while set_text runs.
void RowText(const ScriptRef<ui::Text>& text, const std::string& value) { RowNeed(text.Get())->set_text(ScriptStringNew(value.c_str()).Get()); }

// The two overloads let one template serve both kinds of table: list 0 is keyed by number, the
// others by text. The result is also the row object's name, so room 17 of list 0 sits in a child
// named "17".
std::string KeyText(int32_t key) { return std::to_string(key); }
const std::string& KeyText(const std::string& key) { return key; }

// The direct child of that name. Find reads '/' as a path separator, so a name holding one is
// looked for among the children themselves.
ScriptRef<api::Transform> DirectChild(api::Transform* parent, const std::string& name)
{
    if (name.find('/') == std::string::npos)
        return parent->Find(ScriptStringNew(name.c_str()).Get());
    // Compares whole names child by child and takes the first match. When nothing matches, an
    // empty reference goes back, which callers must test with IsAlive before use.
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        ScriptRef<api::Transform> child = parent->GetChild(i);
        if (ScriptStringToUtf8(child->get_name().Get()) == name)
            return child;
    }
    return ScriptRef<api::Transform>();
}

const api::Color kStripe{ 221.0f / 255.0f, 226.0f / 255.0f, 1.0f, 1.0f };
const api::Color kBlack{ 0.0f, 0.0f, 0.0f, 1.0f };
const api::Color kWhite{ 1.0f, 1.0f, 1.0f, 1.0f };

// How a status label's colour is set: not at all, or black when open and white when full.
enum class StatusColour
{
    Keep,
    BlackOpenWhiteFull,
};

// Some records hold their seat count as a number and others as text; the overloads hide the
// difference from the templates. Text that does not parse raises a format error, which ends the
// walk in progress and leaves later rows as they were.
int32_t SeatCount(int32_t seats) { return seats; }
int32_t SeatCount(const std::string& seats)
{
    const std::optional<int32_t> value = ParseDecimalInt32(seats);
    if (!value)
        RaiseFormatError(seats);
    return *value;
}

std::string SeatText(int32_t seats) { return std::to_string(seats); }
const std::string& SeatText(const std::string& seats) { return seats; }
// List 1's players of the room's seats, as its open test counts them: a row of a nine-seat table
// read "3/6" beside an open status, six seats the table does not have. Six stands for a record
// that carries no seat count (the older server's list of the kind names none).
std::string List1PlayersText(const TableRecord1& room)
{
    // Three players with six seats recorded give "3", the separator and "6". A seat count of zero
    // or less falls back to kList1Seats.
    return std::to_string(room.players) + RowLit::kCountSeparator + std::to_string(room.maxPlayers > 0 ? room.maxPlayers : RowLit::kList1Seats);
}

// Removes every occurrence of the marker from the shown name and shows the badge; a name
// without it leaves the badge as it is.
void ApplyNameMarker(RoomRow& row, const char* marker)
{
    // The name is read back from the label, not from the record, so the room's name must already
    // have been written to the row when this is called.
    ui::Text* name = RowNeed(row.nameText.Get());
    std::string shown = ScriptStringToUtf8(name->get_text().Get());
    if (shown.find(marker) == std::string::npos)
        return;
    const std::string mark = marker;
    // The search resumes at the place just erased, because the text after the marker has moved
    // there; starting further on would miss a second marker standing directly behind the first.
    for (size_t at = shown.find(mark); at != std::string::npos; at = shown.find(mark, at))
        shown.erase(at, mark.size());
    name->set_text(ScriptStringNew(shown.c_str()).Get());
    RowNeed(row.markBadge.Get())->SetActive(true);
}

void ShowStripe(RoomRow& row, int32_t index)
{
    // Only odd positions are coloured: rows 1, 3 and 5 get the stripe, while an even row keeps
    // whatever background it has.
    if (index % 2 == 1)
        RowNeed(row.get_gameObject()->GetComponent<ui::Image>().Get())->set_color(kStripe);
}

// What a status cell shows. The sprite is borrowed from one of the controller's images, labelKey
// is a localization key and not the shown text, and an empty colour means the label keeps the one
// it has.
struct StatusLook
{
    api::Sprite* sprite;
    const char* labelKey;
    std::optional<api::Color> colour;
};

void ShowStatus(RoomRow& row, const StatusLook& look)
{
    ui::Image* status = RowNeed(row.statusImage.Get());
    status->set_sprite(look.sprite);
    api::Transform* holder = status->get_transform().Get();
    // The label has to be the status image's first child. The count is tested first so that a
    // status image without children fails as a missing object instead of asking for child 0 of
    // none.
    if (holder->get_childCount() == 0)
        RaiseNullReferenceError();
    ui::Text* label = RowNeed(holder->GetChild(0)->GetComponent<ui::Text>().Get());
    label->set_text(ScriptStringNew(Localization::Get(look.labelKey).c_str()).Get());
    if (look.colour)
        label->set_color(*look.colour);
}

template<class Flow>
Flow* JoinFlowOf(api::GameObject* row)
{
    // Turns both a missing component and a destroyed one into a plain null, so the callers can try
    // one flow type after another in their conditions.
    ScriptRef<Flow> flow = row->GetComponent<Flow>();
    return IsAlive(flow.Get()) ? flow.Get() : nullptr;
}

// The row's join flow (its list's member on the prefab) joins the room the row shows now, at the
// row's address: a refill moves rooms between rows. A new row's tap runs the join. A row without
// a flow has nothing to connect.
template<class Record>
void ConnectJoinFlow(RoomRow& row, const Record& room, bool created)
{
    // The address comes from the row, not from the record. A caller that wants the room's own
    // address in the flow has to write row.host and row.port before calling this.
    api::GameObject* object = row.get_gameObject().Get();
    api::MonoBehaviour* join = nullptr;
    // Shared by all the branches: it copies the address and remembers which flow was found, so
    // that the listener at the end can be attached without knowing the flow's type.
    auto address = [&row, &join](auto* flow) {
        flow->Host = ScriptStringNew(row.host.c_str());
        flow->Port = row.port;
        join = flow;
    };
    // Lists 0 and 3 are told apart by record type at compile time, because their flows take values
    // the others lack. The remaining records share one branch, which asks the row at run time
    // which flow it carries.
    if constexpr (std::is_same_v<Record, TableRecord0>)
    {
        if (RoomJoinFlow0* flow = JoinFlowOf<RoomJoinFlow0>(object))
        {
            address(flow);
            // The private rooms' view lists rooms made with a code: their tables ask for it.
            flow->Locked = LobbyController::alternateStatusMode;
        }
        (void)room;
    }
    else if constexpr (std::is_same_v<Record, TableRecord4>)
    {
        if (RoomJoinFlow4* flow = JoinFlowOf<RoomJoinFlow4>(object))
        {
            address(flow);
            // The join reads the record's amounts: the row shows 1,000 and more abbreviated.
            flow->RecordFirstStake = room.amountA;
            flow->RecordSecondStake = room.amountB;
            flow->RecordLimit = room.amountC;
            flow->HasRecordAmounts = true;
        }
    }
    else if (RoomJoinFlow1* flow = JoinFlowOf<RoomJoinFlow1>(object))
        address(flow);
    else if (RoomJoinFlow2* flow = JoinFlowOf<RoomJoinFlow2>(object))
        address(flow);
    else if (RoomJoinFlow5* flow = JoinFlowOf<RoomJoinFlow5>(object))
        address(flow);
    // Kinds 6 and 7 join by the room's stored name, which the refill does not copy into the row.
    else if (RoomJoinFlow6* flow = JoinFlowOf<RoomJoinFlow6>(object))
    {
        address(flow);
        flow->RoomName = ScriptStringNew(room.RoomName.c_str());
    }
    else if (RoomJoinFlow7* flow = JoinFlowOf<RoomJoinFlow7>(object))
    {
        address(flow);
        flow->RoomName = ScriptStringNew(room.RoomName.c_str());
    }
    // Listeners added in code stay with the object they were added to: each copy of the prefab
    // gets its own, once.
    if (created && join != nullptr)
        if (ScriptRef<ui::Button> button = object->GetComponent<ui::Button>(); IsAlive(button.Get()))
            Kit::OnClick(button.Get(), join, "Join");
}

// The open or full look of lists 1 to 6.
StatusLook PlainStatus(const LobbyController& lobby, bool open, StatusColour colour)
{
    // Only the image that is needed is looked up, so a missing full image does not matter for an
    // open room. The label colour stays empty under Keep, which ShowStatus takes as no change.
    api::Sprite* sprite = RowNeed((open ? lobby.openStatusImage : lobby.fullStatusImage).Get())->get_sprite().Get();
    std::optional<api::Color> shown;
    if (colour == StatusColour::BlackOpenWhiteFull)
        shown = open ? kBlack : kWhite;
    return { sprite, open ? RowLit::kStatusOpenKey : RowLit::kStatusFullKey, shown };
}

// The walk every builder shares: one row per room, created from the prefab or found by name.
template<class Row, class Directory, class Fill>
void BuildRows(LobbyController& lobby, int32_t list, const std::shared_ptr<Directory>& table, Fill fill)
{
    // Both the table and the list's content object must exist before the first row is touched. The
    // walk only adds or updates: rows whose rooms have left the table are not removed here.
    Directory* directory = RowNeed(table.get());
    api::Transform* parent = RowNeed(lobby.listContents[size_t(list)].Get());
    int32_t index = 0;
    for (auto& [key, record] : directory->Tables)
    {
        auto* room = RowNeed(record.get());
        const std::string name = KeyText(key);
        // The key's text is a row's identity. Running a builder twice updates the same rows
        // because this lookup finds them by the name set at creation, so code that moves a room to
        // another row has to rename that row too.
        ScriptRef<api::Transform> found = DirectChild(parent, name);
        if (!IsAlive(found.Get()))
        {
            api::GameObject* prefab = RowNeed(lobby.rowPrefabs[size_t(list)].Get());
            ScriptRef<api::GameObject> made = ResourceUtil::InstantiateUnder(parent, prefab);
            RowNeed(made.Get());
            Row* row = RowNeed(made->GetComponent<Row>().Get());
            // The prefab's local position is copied explicitly, so the new row's offset within the
            // list does not depend on how instantiation under a parent places it.
            made->get_transform()->set_localPosition(prefab->get_transform()->get_localPosition());
            made->set_name(ScriptStringNew(name.c_str()).Get());
            fill(*row, key, *room, true, index);
            // Activation comes after the fill, so a prefab kept inactive becomes visible only once
            // its texts, status and join flow are set.
            made->SetActive(true);
        }
        else
            fill(*RowNeed(found->GetComponent<Row>().Get()), key, *room, false, index);
        // The index counts rooms in the table's order, for new and existing rows alike, and serves
        // the stripes. It is not the row's position among the children.
        ++index;
    }
}

template<class Record>
std::string PlayersText(const Record& room, const char* separator)
{
    return std::to_string(room.players) + separator + SeatText(room.maxPlayers);
}

// The abbreviated pair (amountA / amountB) and the third amount alone (lists 1 to 6), kept in
// the controller's amount texts as the rows show them.
template<class Record>
void WritePairAndThird(LobbyController& lobby, RoomRow& row, const Record& room)
{
    // These controller fields are overwritten for each row, so after a walk they hold the amounts
    // of the last room written, not those of a particular choice.
    lobby.amountTextA = AbbreviateAmount(room.amountA);
    lobby.amountTextB = AbbreviateAmount(room.amountB);
    RowText(row.pairText, lobby.amountTextA + RowLit::kPairSeparator + lobby.amountTextB);
    lobby.amountTextC = AbbreviateAmount(room.amountC);
    RowText(row.amountCText, lobby.amountTextC);
}

// List 0's two abbreviated pairs.
void WriteTwoPairs(LobbyController& lobby, RoomRow& row, const TableRecord0& room)
{
    // Same scratch fields as for the other lists, plus a fourth: A and B form the first pair, C
    // and D the second.
    lobby.amountTextA = AbbreviateAmount(room.amountA);
    lobby.amountTextB = AbbreviateAmount(room.amountB);
    RowText(row.pairText, lobby.amountTextA + RowLit::kPairSeparator + lobby.amountTextB);
    lobby.amountTextC = AbbreviateAmount(room.amountC);
    lobby.amountTextD = AbbreviateAmount(room.amountD);
    RowText(row.secondPairText, lobby.amountTextC + RowLit::kPairSeparator + lobby.amountTextD);
}
} // namespace

std::string LobbyController::RowAmountText(double value) { return AbbreviateAmount(value); }

void LobbyController::BuildRoomList0()
{
    BuildRows<RoomRow0>(*this, 0, NetworkEvents::GetInstance()->IdCatalogueA, [this](RoomRow& row, int32_t key, TableRecord0& room, bool created, int32_t index) {
        // The id is written only at creation. An existing row was found by this same key, so its
        // id text already matches unless a refill has moved rooms, and the refill writes the id
        // itself.
        if (created)
            RowText(row.idText, std::to_string(key));
        RowText(row.nameText, room.RoomName);
        ApplyNameMarker(row, RowLit::kNameMarkB);
        WriteTwoPairs(*this, row, room);
        RowText(row.playersText, PlayersText(room, RowLit::kPairSeparator));
        row.host = room.Host;
        row.port = room.Port;
        ConnectJoinFlow(row, room, created);
        ShowStripe(row, index);
        // Open means at least one free seat: 5 players of 9 is open, 9 of 9 is full. In the
        // alternate mode an open room borrows the full sprite and is told apart by its flagged
        // label, with the label's colour left alone.
        const bool open = room.players < room.maxPlayers;
        if (open && alternateStatusMode)
            ShowStatus(row, { RowNeed(fullStatusImage.Get())->get_sprite().Get(), RowLit::kStatusFlaggedKey, std::nullopt });
        else if (open)
            ShowStatus(row, { RowNeed(openStatusImage.Get())->get_sprite().Get(), created ? RowLit::kStatusOpenKey : RowLit::kStatusOpenBKey, kBlack });
        else
            ShowStatus(row, { RowNeed(fullStatusImage.Get())->get_sprite().Get(), RowLit::kStatusFullKey, std::nullopt });
    });
}

void LobbyController::BuildRoomList1()
{
    BuildRows<RoomRow1>(*this, 1, NetworkEvents::GetInstance()->NameCatalogueA, [this](RoomRow& row, const std::string&, TableRecord1& room, bool created, int32_t index) {
        RowText(row.nameText, room.RoomName);
        ApplyNameMarker(row, RowLit::kNameMarkA);
        WritePairAndThird(*this, row, room);
        RowText(row.playersText, List1PlayersText(room));
        RowText(row.markValueText, PlainNumberText(room.markValue));
        // The id, host and port are stored on the row before the join flow is connected, since the
        // flow takes its address from the row.
        row.roomId = room.id;
        row.host = room.Host;
        row.port = room.Port;
        ConnectJoinFlow(row, room, created);
        ShowStripe(row, index);
        ShowStatus(row, PlainStatus(*this, room.players < room.maxPlayers, StatusColour::BlackOpenWhiteFull));
    });
}

namespace
{
// Lists 2, 4, 5 and 6: name, the K/M pair and third amount, players of seats.
template<class Record>
void FillCommonRow(LobbyController& lobby, RoomRow& row, const Record& room)
{
    RowText(row.nameText, room.RoomName);
    WritePairAndThird(lobby, row, room);
    RowText(row.playersText, PlayersText(room, RowLit::kCountSeparator));
}
} // namespace

void LobbyController::BuildRoomList2()
{
    BuildRows<RoomRow2>(*this, 2, NetworkEvents::GetInstance()->GroupE.Catalogue, [this](RoomRow& row, const std::string&, TableRecord2& room, bool created, int32_t index) {
        FillCommonRow(*this, row, room);
        // The builder leaves list 2's address to the refill that follows it.
        ConnectJoinFlow(row, room, created);
        // Only a new row is striped by its place in the table; an existing one keeps its
        // background, which the refill's restripe sets by visible position.
        if (created)
            ShowStripe(row, index);
        ShowStatus(row, PlainStatus(*this, room.players < SeatCount(room.maxPlayers), StatusColour::BlackOpenWhiteFull));
    });
}

void LobbyController::BuildRoomList3()
{
    BuildRows<RoomRow3>(*this, 3, NetworkEvents::GetInstance()->GroupF.Catalogue, [this](RoomRow& row, const std::string&, TableRecord4& room, bool created, int32_t index) {
        RowText(row.nameText, room.RoomName);
        if (created)
            WritePairAndThird(*this, row, room);
        else
        {
            RowText(row.pairText, PlainNumberText(room.amountA));
            RowText(row.amountBText, PlainNumberText(room.amountB));
            RowText(row.amountCText, PlainNumberText(room.amountC));
        }
        RowText(row.playersText, PlayersText(room, RowLit::kCountSeparator));
        row.host = room.Host;
        row.port = room.Port;
        row.roomId = room.id;
        ConnectJoinFlow(row, room, created);
        ShowStripe(row, index);
        ShowStatus(row, PlainStatus(*this, room.players < SeatCount(room.maxPlayers), created ? StatusColour::BlackOpenWhiteFull : StatusColour::Keep));
    });
}

void LobbyController::BuildRoomList4()
{
    BuildRows<RoomRow4>(*this, 4, NetworkEvents::GetInstance()->GroupG.Catalogue, [this](RoomRow& row, const std::string&, TableRecord5& room, bool created, int32_t index) {
        FillCommonRow(*this, row, room);
        row.host = room.Host;
        row.port = room.Port;
        ConnectJoinFlow(row, room, created);
        ShowStripe(row, index);
        ShowStatus(row, PlainStatus(*this, room.players < SeatCount(room.maxPlayers), created ? StatusColour::BlackOpenWhiteFull : StatusColour::Keep));
    });
}

namespace
{
// Shared by lists 5 and 6, whose rows also keep the room's full stored name in roomName. The label
// shows that name here unchanged; only the refill strips a marker from what is displayed. The
// directory supplies the record type, so both lists use one fill.
template<class Row, class Directory>
void BuildNamedRows(LobbyController& lobby, int32_t list, const std::shared_ptr<Directory>& table)
{
    BuildRows<Row>(lobby, list, table, [&lobby](RoomRow& row, const std::string&, typename Directory::RecordType& room, bool created, int32_t index) {
        FillCommonRow(lobby, row, room);
        row.roomName = room.RoomName;
        row.host = room.Host;
        row.port = room.Port;
        ConnectJoinFlow(row, room, created);
        ShowStripe(row, index);
        ShowStatus(row, PlainStatus(lobby, room.players < SeatCount(room.maxPlayers), StatusColour::Keep));
    });
}
} // namespace

void LobbyController::BuildRoomList5() { BuildNamedRows<RoomRow5>(*this, 5, NetworkEvents::GetInstance()->GroupH.Catalogue); }

void LobbyController::BuildRoomList6() { BuildNamedRows<RoomRow6>(*this, 6, NetworkEvents::GetInstance()->GroupI.Catalogue); }

// ---- Refill ---------------------------------------------------------------------------------------

namespace
{
// Takes its text by value, so the caller's string, often a copy of the record's name, is changed
// only when the result is assigned back.
std::string WithoutMarker(std::string text, const char* marker)
{
    const std::string mark = marker;
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.erase(at, mark.size());
    return text;
}

bool Contains(const std::string& text, const char* marker) { return text.find(marker) != std::string::npos; }

// The name rules of the refill, by list.
enum class NameRule
{
    None,
    List0,      // marker A (badge), then marker D
    List1,      // marker A (badge)
    MarkerC,    // lists 5 and 6: marker C removed, then trimmed
};

// What the refills of lists 1 to 6 share; list 0 has its own below.
struct RefillChoice
{
    // The list number picks the hide-full toggle in ShowRowVisibility, so it must be the list
    // whose rows are being refilled. hideEmpty says whether the one shared hide-empty toggle
    // applies to that list at all.
    int32_t list;
    NameRule name;
    bool hideEmpty;
};

bool ToggleOn(const ScriptRef<ui::Toggle>& toggle) { return RowNeed(toggle.Get())->get_isOn(); }

void ShowRowVisibility(LobbyController& lobby, RoomRow& row, int32_t list, bool full, int32_t players, bool hideEmpty)
{
    // Each refill decides visibility afresh, so a row hidden by an earlier filter or search comes
    // back unless a toggle hides its new room. With hide-full on, 9 of 9 disappears; with
    // hide-empty on, 0 of 9 does, provided the list honours that toggle.
    bool active = true;
    if (ToggleOn(lobby.hideFullToggles[size_t(list)]) && full)
        active = false;
    else if (hideEmpty && ToggleOn(lobby.hideEmptyToggle) && players == 0)
        active = false;
    row.get_gameObject()->SetActive(active);
}

// Writes the first room into the first child, the second into the second, and so on. The children
// stay where they are and only their contents change, which is how a new table order becomes
// visible without moving or creating objects.
template<class Row, class Map, class Write>
void RefillRows(Map& rooms, api::Transform* container, Write write)
{
    RowNeed(container);
    int32_t index = 0;
    for (auto& [key, record] : rooms)
    {
        // There must be at least as many rows as rooms, so the list has to be built first. With
        // too few, the rows already reached keep their new contents and the restripe is not run.
        // Children beyond the last room are not rewritten.
        if (index >= container->get_childCount())
            RaiseNullReferenceError();
        Row* row = RowNeed(container->GetChild(index)->get_gameObject()->template GetComponent<Row>().Get());
        write(*row, key, *RowNeed(record.get()));
        ++index;
    }
    // Runs after all the writes because each write may show or hide its row, and the stripes count
    // visible rows only.
    LobbyController::RestripeRows(container);
}

template<class Row, class Map>
void RefillNamedRows(LobbyController& lobby, Map& rooms, api::Transform* container, const RefillChoice& choice)
{
    RefillRows<Row>(rooms, container, [&lobby, &choice](RoomRow& row, const std::string& key, auto& room) {
        // The row may have shown a marked room before this refill, so the badge is cleared first
        // and lit again only if the new room's name carries the marker.
        if (choice.name == NameRule::List1)
            RowNeed(row.markBadge.Get())->SetActive(false);
        // Works on a copy: the record keeps its marker, which the next refill needs to find again
        // and which the flows that join by stored name still send.
        std::string shown = room.RoomName;
        if (choice.name == NameRule::List1 && Contains(shown, RowLit::kNameMarkA))
        {
            shown = WithoutMarker(shown, RowLit::kNameMarkA);
            row.markBadge->SetActive(true);
        }
        else if (choice.name == NameRule::MarkerC && Contains(shown, RowLit::kNameMarkC))
            shown = TrimBlanks(WithoutMarker(shown, RowLit::kNameMarkC));
        RowText(row.nameText, shown);
        WritePairAndThird(lobby, row, room);
        // The seat number is kept apart from the players text because it decides both the status
        // and the hide-full filter. List 1 has its own branch for its text and its extra value.
        int32_t seats = 0;
        if constexpr (std::is_same_v<std::decay_t<decltype(room)>, TableRecord1>)
        {
            RowText(row.playersText, List1PlayersText(room));
            RowText(row.markValueText, PlainNumberText(room.markValue));
            seats = room.maxPlayers;
        }
        else
        {
            RowText(row.playersText, PlayersText(room, RowLit::kCountSeparator));
            seats = SeatCount(room.maxPlayers);
        }
        row.host = room.Host;
        row.port = room.Port;
        // Passing false refreshes the address for the room now shown without adding a second tap
        // listener; the one added at creation stays with the row object and reads the flow's
        // current values.
        ConnectJoinFlow(row, room, false);
        const bool full = room.players >= seats;
        ShowStatus(row, PlainStatus(lobby, !full, StatusColour::BlackOpenWhiteFull));
        // The row takes the key of the room it now shows, so that builders and filters, which look
        // rows up by name, reach the right one. Two children may briefly share a name during the
        // loop, which does no harm because the refill addresses them by position.
        row.get_gameObject()->set_name(ScriptStringNew(key.c_str()).Get());
        ShowRowVisibility(lobby, row, choice.list, full, room.players, choice.hideEmpty);
    });
}
} // namespace

void LobbyController::RestripeRows(api::Transform* container)
{
    // Counts visible rows, not children. With three rows and the middle one hidden, the first is
    // white and the third gets the stripe, so the colours still alternate on screen. The test uses
    // the row's own active flag, so it also works while the list around it is hidden.
    int32_t active = 0;
    for (int32_t i = 0; i < RowNeed(container)->get_childCount(); ++i)
    {
        ScriptRef<api::Transform> child = container->GetChild(i);
        if (!child->get_gameObject()->get_activeSelf())
            continue;
        RowNeed(child->GetComponent<ui::Image>().Get())->set_color(active % 2 == 0 ? kWhite : kStripe);
        ++active;
    }
}

void LobbyController::FillRoomRows0(TableDirectory0::MapType& rooms, api::Transform* container)
{
    RefillRows<RoomRow0>(rooms, container, [this](RoomRow& row, int32_t key, TableRecord0& room) {
        // Cleared before the marker test for the same reason as in the other lists: this row may
        // have belonged to a marked room.
        RowNeed(row.markBadge.Get())->SetActive(false);
        std::string shown = room.RoomName;
        if (Contains(shown, RowLit::kNameMarkA))
        {
            shown = WithoutMarker(shown, RowLit::kNameMarkA);
            row.markBadge->SetActive(true);
        }
        // This marker is removed without lighting a badge. It is looked for in the text already
        // freed of the first marker, so a name carrying both loses both.
        if (Contains(shown, RowLit::kNameMarkD))
            shown = WithoutMarker(shown, RowLit::kNameMarkD);
        RowText(row.nameText, shown);
        // Unlike the builder, the refill must write the id each time, since the row may have held
        // another room a moment ago.
        RowText(row.idText, std::to_string(room.id));
        WriteTwoPairs(*this, row, room);
        RowText(row.playersText, PlayersText(room, RowLit::kPairSeparator));
        row.host = room.Host;
        row.port = room.Port;
        ConnectJoinFlow(row, room, false);
        const bool full = room.players >= room.maxPlayers;
        // Fetched ahead of the branches because two of them use it. The full status image must
        // therefore exist even when the room turns out to be open.
        api::Sprite* fullSprite = RowNeed(fullStatusImage.Get())->get_sprite().Get();
        if (full)
        {
            ShowStatus(row, { fullSprite, RowLit::kStatusFullKey, kWhite });
            RowNeed(row.alternateBadge.Get())->SetActive(false);
        }
        else if (!alternateStatusMode)
            ShowStatus(row, { RowNeed(openStatusImage.Get())->get_sprite().Get(), RowLit::kStatusOpenBKey, kBlack });
        else
        {
            ShowStatus(row, { fullSprite, RowLit::kStatusFlaggedKey, std::nullopt });
            row.alternateOpen = true;
            RowNeed(row.alternateBadge.Get())->SetActive(true);
        }
        // Named by the table key, while the id text above comes from the record. The filters look
        // rows up by the key, so the key is what counts here.
        row.get_gameObject()->set_name(ScriptStringNew(std::to_string(key).c_str()).Get());
        ShowRowVisibility(*this, row, 0, full, room.players, true);
    });
}

void LobbyController::FillRoomRows1(TableDirectory1::MapType& rooms, api::Transform* container) { RefillNamedRows<RoomRow1>(*this, rooms, container, { 1, NameRule::List1, true }); }
void LobbyController::FillRoomRows2(TableDirectory2::MapType& rooms, api::Transform* container) { RefillNamedRows<RoomRow2>(*this, rooms, container, { 2, NameRule::None, true }); }
// List 3 is the one list that passes false: its empty rooms stay visible even when the hide-empty
// toggle is on.
void LobbyController::FillRoomRows3(TableDirectory4::MapType& rooms, api::Transform* container) { RefillNamedRows<RoomRow3>(*this, rooms, container, { 3, NameRule::None, false }); }
void LobbyController::FillRoomRows4(TableDirectory5::MapType& rooms, api::Transform* container) { RefillNamedRows<RoomRow4>(*this, rooms, container, { 4, NameRule::None, true }); }
// Lists 5 and 6 strip their marker from the label only; blanks left at the ends are trimmed, and
// only when the marker was present.
void LobbyController::FillRoomRows5(TableDirectory6::MapType& rooms, api::Transform* container) { RefillNamedRows<RoomRow5>(*this, rooms, container, { 5, NameRule::MarkerC, true }); }
void LobbyController::FillRoomRows6(TableDirectory7::MapType& rooms, api::Transform* container) { RefillNamedRows<RoomRow6>(*this, rooms, container, { 6, NameRule::MarkerC, true }); }

// ---- Sorting --------------------------------------------------------------------------------------

namespace
{
enum class SortKey
{
    Id,
    Name,
    AmountA,
    AmountB,
    AmountC,
    Players,
};

// Names compare in the root locale's collation: letter case and accents order as people read
// them, the same whatever language the player chose.
const icu::Collator* NameCollator()
{
    // Built on first use and kept for the life of the program, since creating a collator is costly
    // and a sort compares many names. If creation fails, the null result is kept as well and is
    // not retried.
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return collator.get();
}

int32_t CompareNames(const std::string& a, const std::string& b)
{
    const icu::Collator* collator = NameCollator();
    // Without a collator the names are ordered by their bytes, which still gives the sort a
    // consistent order, with capital letters ahead of small ones.
    if (collator == nullptr)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compareUTF8(a, b, status);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

template<class Record>
int32_t CompareRooms(const Record& a, const Record& b, SortKey key)
{
    // Compares instead of subtracting, so large values cannot overflow and fractional differences
    // are not lost. Given 3 and 7 it returns -1, given 7 and 3 it returns 1, and equal values give
    // 0.
    auto order = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
    switch (key)
    {
    case SortKey::Id:
        // Records without an id field still compile here and compare as equal, which under the
        // stable sort leaves their order unchanged.
        if constexpr (requires { a.id; })
            return order(a.id, b.id);
        return 0;
    case SortKey::Name: return CompareNames(a.RoomName, b.RoomName);
    case SortKey::AmountA: return order(a.amountA, b.amountA);
    case SortKey::AmountB: return order(a.amountB, b.amountB);
    case SortKey::AmountC: return order(a.amountC, b.amountC);
    case SortKey::Players: return order(a.players, b.players);
    }
    return 0;
}

// Orders the table's dictionary by the key (stable in both directions) and stores the new one.
template<class Directory>
typename Directory::MapType& SortTable(const std::shared_ptr<Directory>& table, SortKey key, bool descending)
{
    Directory* directory = RowNeed(table.get());
    std::vector<typename Directory::MapType::value_type> entries(directory->Tables.begin(), directory->Tables.end());
    // Checked up front because the comparison below dereferences the records freely. A missing one
    // raises before anything is stored, leaving the table in its old order.
    for (const auto& entry : entries)
        RowNeed(entry.second.get());
    std::stable_sort(entries.begin(), entries.end(), [key, descending](const auto& a, const auto& b) {
        // Descending flips the test instead of reversing the sorted result, so ties keep their
        // current order both ways. Values A 5, B 5, C 7 become A, B, C ascending and C, A, B
        // descending. Using >= or <= would break the strict ordering the sort requires.
        const int32_t order = CompareRooms(*a.second, *b.second, key);
        return descending ? order > 0 : order < 0;
    });
    // The entries are set one by one in sorted order, and the refill then walks the map in that
    // same order. This works only as long as the map keeps insertion order.
    typename Directory::MapType sorted;
    for (auto& entry : entries)
        sorted.Set(entry.first, std::move(entry.second));
    directory->Tables = std::move(sorted);
    // The reference points into the directory itself, so it is good for the refill that follows at
    // once but must not be kept past the directory's lifetime.
    return directory->Tables;
}
} // namespace

void LobbyController::SortById()
{
    NetworkEvents* events = NetworkEvents::GetInstance();
    const bool descending = sortDescending[0];
    // Both tables are checked before either is sorted, so a missing second one cannot leave the
    // first reordered on its own.
    RowNeed(events->IdCatalogueA.get());
    RowNeed(events->IdCatalogueB.get());
    TableDirectory0::MapType& rooms = SortTable(events->IdCatalogueA, SortKey::Id, descending);
    // The second table is put in the same order, but its result is dropped: the rows are refilled
    // from the first one.
    SortTable(events->IdCatalogueB, SortKey::Id, descending);
    FillRoomRows0(rooms, listContents[0].Get());
    // The direction flips only after the refill has succeeded, so a sort that raises is tried
    // again in the same direction next time.
    sortDescending[0] = !descending;
}

namespace
{
void SortCurrentList(LobbyController& lobby, SortKey key, size_t flag)
{
    const bool descending = lobby.sortDescending[flag];
    NetworkEvents* events = NetworkEvents::GetInstance();
    auto container = [&lobby](size_t list) { return lobby.listContents[list].Get(); };
    // Game kinds and list numbers differ: kinds 2 and 3 share list 2, so from kind 4 on the list
    // is one less than the kind, and kind 6 fills list 5. Each table must go with its own refill
    // and container, since the refill expects that list's row type.
    switch (LobbyController::currentGameKind)
    {
    case 0: lobby.FillRoomRows0(SortTable(events->IdCatalogueA, key, descending), container(0)); break;
    case 1: lobby.FillRoomRows1(SortTable(events->NameCatalogueA, key, descending), container(1)); break;
    case 2:
    case 3: lobby.FillRoomRows2(SortTable(events->GroupE.Catalogue, key, descending), container(2)); break;
    case 4: lobby.FillRoomRows3(SortTable(events->GroupF.Catalogue, key, descending), container(3)); break;
    case 5: lobby.FillRoomRows4(SortTable(events->GroupG.Catalogue, key, descending), container(4)); break;
    case 6: lobby.FillRoomRows5(SortTable(events->GroupH.Catalogue, key, descending), container(5)); break;
    case 7: lobby.FillRoomRows6(SortTable(events->GroupI.Catalogue, key, descending), container(6)); break;
    default: break;
    }
    lobby.sortDescending[flag] = !descending;
}
} // namespace

// Each key has its own direction flag, 0 being the id sort's. The flags belong to the key and not
// to the list, so sorting one list by name also turns the direction for the next list sorted by
// name.
void LobbyController::SortByName() { SortCurrentList(*this, SortKey::Name, 1); }
void LobbyController::SortByAmountA() { SortCurrentList(*this, SortKey::AmountA, 2); }
void LobbyController::SortByAmountB() { SortCurrentList(*this, SortKey::AmountB, 3); }
void LobbyController::SortByAmountC() { SortCurrentList(*this, SortKey::AmountC, 4); }
void LobbyController::SortByPlayers() { SortCurrentList(*this, SortKey::Players, 5); }

// ---- Row filters --------------------------------------------------------------------------------

namespace
{
// Visits the rooms of the current kind's list (lists 0 to 4): visit(room, key text, full, list),
// full meaning players >= seats. False for a kind neither filter handles. A list whose table was
// never made (no list asked for yet) has no rooms: the search input's typing comes through its
// change event, which a failure here would end before the input shows the character.
template<class Visit>
bool VisitFilteredRooms(Visit visit)
{
    NetworkEvents* events = NetworkEvents::GetInstance();
    const int32_t list = LobbyController::ListOfKind(LobbyController::currentGameKind);
    auto each = [&](const auto& table) {
        if (!table)
            return;
        // Missing records are passed over here, whereas the builders, refills and sorts raise on
        // them.
        for (const auto& [key, room] : table->Tables)
            if (room)
                visit(*room, KeyText(key), room->players >= SeatCount(room->maxPlayers), list);
    };
    switch (LobbyController::currentGameKind)
    {
    case 0: each(events->IdCatalogueA); break;
    case 1: each(events->NameCatalogueA); break;
    case 2:
    case 3: each(events->GroupE.Catalogue); break;
    case 4: each(events->GroupF.Catalogue); break;
    case 5: each(events->GroupG.Catalogue); break;
    // Kinds 6 and 7 end here, so the hide-full filter and the search leave their lists alone and
    // do not restripe them. A handled kind returns true even when no room was visited.
    default: return false;
    }
    return true;
}

// The filters' restripe goes through each child's row component: a child that is not one of the
// list's rows (no row component, or no background image) ends it with a null-reference failure,
// hidden or not, rather than being passed over.
template<class Row>
void RestripeFilteredRows(api::Transform* container)
{
    int32_t active = 0;
    for (int32_t i = 0; i < RowNeed(container)->get_childCount(); ++i)
    {
        Row* row = RowNeed(container->GetChild(i)->GetComponent<Row>().Get());
        ui::Image* background = RowNeed(row->template GetComponent<ui::Image>().Get());
        if (!row->get_gameObject()->get_activeSelf())
            continue;
        background->set_color(active % 2 == 0 ? kWhite : kStripe);
        ++active;
    }
}

void RestripeFilteredList(LobbyController& lobby, int32_t list)
{
    api::Transform* container = RowNeed(lobby.listContents[size_t(list)].Get());
    switch (list)
    {
    case 0: RestripeFilteredRows<RoomRow0>(container); break;
    case 1: RestripeFilteredRows<RoomRow1>(container); break;
    case 2: RestripeFilteredRows<RoomRow2>(container); break;
    case 3: RestripeFilteredRows<RoomRow3>(container); break;
    case 4: RestripeFilteredRows<RoomRow4>(container); break;
    default: break;
    }
}

// Counterpart of WithoutMarker for a std::string part, used by the search to compare names without
// their separator.
std::string WithoutText(std::string text, const std::string& part)
{
    // An empty part is found at every position and erasing it changes nothing, so without this
    // test the loop would never end.
    if (part.empty())
        return text;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
    return text;
}
} // namespace

void LobbyController::ApplyHideFullRooms()
{
    api::Transform* container = nullptr;
    bool hide = false;
    const bool handled = VisitFilteredRooms([&](const TableRecord&, const std::string& key, bool full, int32_t list) {
        // The container and the toggle are looked up on the first room visited and reused for the
        // rest. A list with no rooms therefore does not read the toggle at all.
        if (container == nullptr)
        {
            container = RowNeed(listContents[size_t(list)].Get());
            hide = ToggleOn(hideFullToggles[size_t(list)]);
        }
        // Rooms with a free seat keep their present visibility, so this filter does not bring back
        // rows that a search has hidden.
        if (!full)
            return;
        // Switching the toggle off runs the same path and shows the full rooms again: 9 of 9 is
        // hidden with it on and shown with it off. A room that has no row yet is skipped.
        if (ScriptRef<api::Transform> row = DirectChild(container, key); IsAlive(row.Get()))
            row->get_gameObject()->SetActive(!hide);
    });
    // Needed because the set of visible rows has just changed; the old stripes would leave
    // neighbouring rows in the same colour.
    if (handled)
        RestripeFilteredList(*this, ListOfKind(currentGameKind));
}

void LobbyController::ApplyRoomSearch()
{
    const ScriptRef<ui::InputField>& input = alternateStatusMode ? customSearchInput : searchInput;
    // The alternate mode has its own input field. A null text counts as an empty search.
    ScriptRef<ScriptString> typed = RowNeed(input.Get())->get_text();
    // Upper-cased in the root locale, so the player's language does not change what is found;
    // the names are compared as stored.
    const std::string search = UpperCaseRoot(typed ? ScriptStringToUtf8(typed.Get()) : std::string());
    api::Transform* container = nullptr;
    const bool handled = VisitFilteredRooms([&](const TableRecord& room, const std::string& key, bool full, int32_t list) {
        if (container == nullptr)
            container = RowNeed(listContents[size_t(list)].Get());
        // Full rooms are left to the hide-full toggle; without this, typing would bring back rows
        // that toggle has hidden.
        if (full)
            return;
        // A name made of AB, the separator and CD is found both by ABCD and by the text with its
        // separator. An empty search matches at position 0 of every name, so clearing the input
        // shows each room that is not full.
        const std::string reduced = WithoutText(room.RoomName, RowLit::kResultSeparator);
        if (ScriptRef<api::Transform> row = DirectChild(container, key); IsAlive(row.Get()))
            row->get_gameObject()->SetActive(reduced.find(search) != std::string::npos || room.RoomName.find(search) != std::string::npos);
    });
    if (handled)
        RestripeFilteredList(*this, ListOfKind(currentGameKind));
}
} // namespace Game
