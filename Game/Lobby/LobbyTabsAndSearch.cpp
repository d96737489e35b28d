// The lobby's filter tab groups A to G, the search bar of each room list, the custom-rooms view
// of list 0 with its creation form, and the room creation request to the web service.
#include "Game/Lobby/LobbyController.h"

#include "Game/Components/GameWebRequests.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/WebDownload.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TabLit = GameLiterals::Lobby;

namespace lobbytabs
{
// Hands the object back when it is alive and raises the null-reference error otherwise, so a call
// can be chained straight onto the result without a separate check.
template<class T>
T* TabNeed(T* object)
{
    if (!IsAlive(object))
        RaiseNullReferenceError();
    return object;
}
// Unwraps the handle and applies the same check, so controller fields and raw pointers fail in the
// same way.
template<class T>
T* TabNeed(const ScriptRef<T>& object)
{
    return TabNeed(object.Get());
}

// White has two roles: it is the normal label colour of a filter tab and the selected label colour
// of group E's tabs. Changing it affects both looks.
const api::Color kTabWhite{ 1.0f, 1.0f, 1.0f, 1.0f };
const api::Color kTabBlack{ 0.0f, 0.0f, 0.0f, 1.0f };
const api::Color kTabLabelNormal{ 197.0f / 255.0f, 126.0f / 255.0f, 242.0f / 255.0f, 1.0f };

void TabClickSound() { SoundController::GetInstance()->PlaySound(1, false, 0.0f); }

// A tab's look: its image takes the sprite, the text on its first child the colour.
void PaintTab(api::Transform* tab, api::Sprite* sprite, const api::Color& colour)
{
    // The sprite is set before the child check, so a tab without a label already shows its new
    // image when the error is raised.
    TabNeed(tab->GetComponent<ui::Image>())->set_sprite(sprite);
    // GetChild(0) needs a child to exist. This check turns a tab without a label into the same
    // null-reference failure as a missing component.
    if (tab->get_childCount() == 0)
        RaiseNullReferenceError();
    TabNeed(tab->GetChild(0)->GetComponent<ui::Text>())->set_color(colour);
}

// Describes one group for a single SelectInGroup call. The SelectFilter methods fill it by
// position, so reordering or inserting a member silently changes what their braces mean. It owns
// nothing: the pointers refer to the controller's own string and to a live container.
struct TabGroup
{
    std::string* field = nullptr;
    api::GameObject* container = nullptr;
    int32_t first = 0;        // the reset range, inclusive
    int32_t lastFromEnd = 1;  // last index = child count - lastFromEnd (B: fixed)
    int32_t fixedLast = -1;   // >= 0: the range ends there whatever the count
    bool storeFirst = true;   // B to E store before repainting, A, F and G after
    bool tabLooks = false;    // E: the category tabs' looks
};

// Repaints the group for the value (steps 3 to 5); the selected tab missing is the
// null-reference failure after the reset.
void SelectInGroup(LobbyController& lobby, const TabGroup& group, const std::string& value, bool logListZero)
{
    // Storing first means the new value stays in the field even if the repaint fails, and a second
    // call with it then returns early in the SelectFilter method. With the later store, a failure
    // during the reset leaves the old value in place.
    if (group.storeFirst)
        *group.field = value;
    api::Transform* tabs = TabNeed(group.container)->get_transform().Get();
    api::Sprite* normal = TabNeed(group.tabLooks ? lobby.normalTabImage : lobby.normalFilterImage)->get_sprite().Get();
    api::Sprite* selected = TabNeed(group.tabLooks ? lobby.selectedTabImage : lobby.selectedFilterImage)->get_sprite().Get();
    const api::Color normalColour = group.tabLooks ? kTabLabelNormal : kTabWhite;
    const api::Color selectedColour = group.tabLooks ? kTabWhite : kTabBlack;
    if (logListZero)
        api::Debug::Log(ScriptStringNew((TabLit::kFilterCountLog + std::to_string(tabs->get_childCount())).c_str()).Get());
    // With four children, lastFromEnd 1 gives index 3 and lastFromEnd 2 gives index 2, which
    // spares the last tab. An empty container gives -1, so the loop does not run.
    const int32_t last = group.fixedLast >= 0 ? group.fixedLast : tabs->get_childCount() - group.lastFromEnd;
    for (int32_t i = group.first; i <= last; ++i)
        PaintTab(tabs->GetChild(i).Get(), normal, normalColour);
    // The late store still comes before the lookup of the selected tab, so in both orders a value
    // without a tab is stored by the time the failure is raised.
    if (!group.storeFirst)
    {
        *group.field = value;
        if (logListZero)
            api::Debug::Log(ScriptStringNew(value.c_str()).Get());
    }
    // The tab is found by object name, not by the reset range, so a tab outside the range can be
    // marked too. Blanks are trimmed for the lookup only: " 6 " finds the tab "6" while the field
    // keeps " 6 ".
    ScriptRef<api::Transform> tab = tabs->Find(ScriptStringNew(TrimBlanks(value).c_str()).Get());
    PaintTab(TabNeed(tab.Get()), selected, selectedColour);
}

// A per-list group's container for the current kind, or none when its list has none.
api::GameObject* ListContainer(LobbyController::PerList<api::GameObject>& containers, std::initializer_list<int32_t> kinds)
{
    // A kind outside the caller's list yields null, which callers take as nothing to do. A listed
    // kind whose container is missing is an error instead, raised by TabNeed.
    const int32_t kind = LobbyController::currentGameKind;
    for (int32_t k : kinds)
        if (k == kind)
            return TabNeed(containers[size_t(LobbyController::ListOfKind(kind))]);
    return nullptr;
}

// Hides the panel without deactivating it: it turns transparent and stops taking pointer hits. The
// object stays active, so checking its active flag does not tell whether it is shown.
void ShowPanel(OrvexEngine::CanvasGroup* panel, bool shown)
{
    TabNeed(panel)->set_alpha(shown ? 1.0f : 0.0f);
    TabNeed(panel->GetComponent<ui::Image>())->set_raycastTarget(shown);
    panel->set_blocksRaycasts(shown);
}

void SetShown(const ScriptRef<api::GameObject>& object, bool shown) { TabNeed(object)->SetActive(shown); }

// With focus navigation: the button is selected and becomes the hide toggle's left neighbour.
void FocusLink(LobbyController& lobby, size_t list, api::GameObject* button)
{
    // The return comes before any lookup, so with the flag off neither the button's Selectable nor
    // the hide toggle has to exist.
    if (!GlobalSettings::inputFlag)
        return;
    ui::Selectable* selectable = TabNeed(TabNeed(button)->GetComponent<ui::Selectable>());
    selectable->Select();
    ui::Toggle* toggle = TabNeed(lobby.hideFullToggles[list]);
    // The navigation is edited in a local variable, so the new left neighbour takes effect only
    // through set_navigation below.
    ui::Navigation navigation = toggle->get_navigation();
    navigation.set_selectOnLeft(selectable);
    toggle->set_navigation(navigation);
}

// List 0's custom-rooms objects as the search bar leaves them.
void LeaveCustomRooms(LobbyController& lobby)
{
    // Undoes what OpenCustomRooms did to these three objects. OpenSearch and CloseSearch both call
    // it for list 0, since either of them can end the custom-rooms view.
    SetShown(lobby.customRoomsView, false);
    TabNeed(lobby.customRoomsButton)->get_gameObject()->SetActive(true);
    SetShown(lobby.customRoomsObject, false);
}

std::string InputText(const ScriptRef<ui::InputField>& input)
{
    ScriptRef<ScriptString> text = TabNeed(input)->get_text();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}
// The input's length in UTF-16 code units, as the form's minimums count.
int32_t InputLength(const ScriptRef<ui::InputField>& input)
{
    // A character outside the basic plane takes two units, so a name of two such characters has
    // length 4 and passes a minimum of three.
    ScriptRef<ScriptString> text = TabNeed(input)->get_text();
    return text ? text->m_Length : 0;
}
void ClearInput(const ScriptRef<ui::InputField>& input) { TabNeed(input)->set_text(ScriptStringNew("").Get()); }
void ShowInput(const ScriptRef<ui::InputField>& input, bool shown) { TabNeed(input)->get_gameObject()->SetActive(shown); }
} // namespace lobbytabs

// ---- Tab groups ---------------------------------------------------------------------------------

void LobbyController::SelectFilterA(const std::string& value)
{
    namespace lt = lobbytabs;
    // Choosing the stored value again does nothing. Code that needs a repaint for an unchanged
    // value must empty the field first, as CloseSearch does.
    if (filterValueA == value)
        return;
    api::GameObject* container = lt::ListContainer(filterGroupA, { 0, 1, 2, 3, 4, 5, 6, 7 });
    if (container == nullptr)
        return;
    // Resets every tab, from 0 to count - 1, and stores the value after the reset. Only list 0
    // logs the tab count and the value.
    lt::SelectInGroup(*this, { &filterValueA, container, 0, 1, -1, false, false }, value, ListOfKind(currentGameKind) == 0);
}

void LobbyController::SelectFilterB(const std::string& value)
{
    // The reset covers tabs 1 to 5 whatever the count, so the container needs at least six
    // children. Child 0 is left alone, and so is anything after index 5.
    if (filterValueB != value)
        lobbytabs::SelectInGroup(*this, { &filterValueB, filterGroupB.Get(), 1, 1, 5, true, false }, value, false);
}

void LobbyController::SelectFilterC(const std::string& value)
{
    // The reset starts at child 1. With a single child the range is 1 to 0, hence empty, and only
    // the named tab is painted.
    if (filterValueC != value)
        lobbytabs::SelectInGroup(*this, { &filterValueC, filterGroupC.Get(), 1, 1, -1, true, false }, value, false);
}

void LobbyController::SelectFilterD(const std::string& value)
{
    // The reset stops before the last child: with three tabs it covers 0 and 1. The stored value
    // is also the seat count that CreateRoomRoutine sends and parses as an integer.
    if (filterValueD != value)
        lobbytabs::SelectInGroup(*this, { &filterValueD, filterGroupD.Get(), 0, 2, -1, true, false }, value, false);
}

void LobbyController::SelectFilterE(const std::string& value)
{
    if (filterValueE == value)
        return;
    lobbytabs::SelectInGroup(*this, { &filterValueE, filterGroupE.Get(), 1, 1, -1, true, true }, value, false);
    // Runs after the repaint and the store, so the view switches only when the value really
    // changes. OpenCustomRooms empties the field to get here with the mode it already had.
    ShowCustomRoomsMode(value);
}

void LobbyController::SelectFilterF(const std::string& value)
{
    namespace lt = lobbytabs;
    if (filterValueF == value)
        return;
    // For a kind without this group the value is not stored either, so the field keeps what it had
    // before the call.
    if (api::GameObject* container = lt::ListContainer(filterGroupF, { 0, 2, 3, 6, 7 }))
        lt::SelectInGroup(*this, { &filterValueF, container, 0, 1, -1, false, false }, value, false);
}

void LobbyController::SelectFilterG(const std::string& value)
{
    namespace lt = lobbytabs;
    if (filterValueG == value)
        return;
    if (api::GameObject* container = lt::ListContainer(filterGroupG, { 0, 1, 2, 3, 5 }))
        lt::SelectInGroup(*this, { &filterValueG, container, 0, 1, -1, false, false }, value, false);
}

// ---- Search bar ---------------------------------------------------------------------------------

void LobbyController::OpenSearch()
{
    namespace lt = lobbytabs;
    // A bar that is already open keeps its text and objects. The flags and the category selection
    // below still run.
    if (!searchOpen)
    {
        lt::TabClickSound();
        lt::ClearInput(searchInput);
        const int32_t kind = currentGameKind;
        // Kinds outside 0 to 7 have no search objects here, so for them only the flags and the
        // category change.
        if (kind >= 0 && kind <= 7)
        {
            const size_t list = size_t(ListOfKind(kind));
            lt::ShowPanel(searchPanels[list].Get(), true);
            lt::SetShown(searchAccessory, kind != 3);
            lt::ShowInput(searchInput, true);
            lt::SetShown(closedSearchViews[list], false);
            lt::SetShown(openSearchButtons[list], false);
            lt::SetShown(closedSearchObjects[list], false);
            // Kind 3 gets the panel and the input, but no close button, accessory or open-search
            // object.
            lt::SetShown(closeSearchButtons[list], kind != 3);
            lt::SetShown(openSearchObjects[list], kind != 3);
            if (list == 0)
                lt::LeaveCustomRooms(*this);
            lt::FocusLink(*this, list, closeSearchButtons[list].Get());
        }
    }
    searchOpen = true;
    alternateStatusMode = false;
    NetworkEvents::GetInstance()->customRoomEntry = false;
    // The copy is taken before the field is cleared, because SelectCategory still needs the old
    // name. Emptying the field makes the category count as newly chosen, so its list is requested
    // again after the custom-rooms list has replaced it.
    const std::string category = currentCategory;
    if (clearFirstList)
        currentCategory.clear();
    clearFirstList = false;
    SelectCategory(category);
}

void LobbyController::CloseSearch()
{
    namespace lt = lobbytabs;
    lt::TabClickSound();
    const int32_t kind = currentGameKind;
    // The mirror of OpenSearch. The object changes here do not depend on searchOpen, so closing a
    // closed bar simply sets the same state again.
    if (kind >= 0 && kind <= 7)
    {
        const size_t list = size_t(ListOfKind(kind));
        lt::ShowPanel(searchPanels[list].Get(), false);
        lt::SetShown(searchAccessory, false);
        lt::ShowInput(searchInput, false);
        lt::SetShown(closedSearchViews[list], true);
        lt::SetShown(openSearchButtons[list], true);
        lt::SetShown(closedSearchObjects[list], true);
        lt::SetShown(closeSearchButtons[list], false);
        lt::SetShown(openSearchObjects[list], false);
        if (list == 0)
            lt::LeaveCustomRooms(*this);
        lt::FocusLink(*this, list, openSearchButtons[list].Get());
    }
    searchOpen = false;
    alternateStatusMode = false;
    NetworkEvents::GetInstance()->customRoomEntry = false;
    // Both values are copied and the fields emptied so that the equality checks in SelectFilterA
    // and SelectFilterF do not return early and the groups are repainted. For a kind without the
    // group, the field stays empty.
    const std::string valueA = filterValueA;
    const std::string valueF = filterValueF;
    filterValueA.clear();
    filterValueF.clear();
    SelectFilterA(valueA);
    SelectFilterF(valueF);
}

// ---- Custom rooms -------------------------------------------------------------------------------

void LobbyController::OpenCustomRooms()
{
    namespace lt = lobbytabs;
    // The view exists for list 0 only. For any other kind the flags and the mode below still
    // change, but none of these objects do.
    if (currentGameKind == 0)
    {
        lt::SetShown(customRoomsView, true);
        lt::SetShown(closedSearchViews[0], false);
        lt::ShowPanel(searchPanels[0].Get(), false);
        lt::SetShown(searchAccessory, false);
        lt::ShowInput(searchInput, false);
        lt::TabNeed(customRoomsButton)->get_gameObject()->SetActive(false);
        lt::SetShown(customRoomsObject, true);
        // Here both bar buttons are shown together, unlike in the two search states: one leads
        // back to the open bar, the other to the closed one.
        lt::SetShown(openSearchButtons[0], true);
        lt::SetShown(closeSearchButtons[0], true);
        lt::SetShown(openSearchObjects[0], false);
        lt::SetShown(closedSearchObjects[0], false);
    }
    alternateStatusMode = true;
    searchOpen = false;
    NetworkEvents::GetInstance()->customRoomEntry = true;
    // Emptying the field lets SelectFilterE accept the same mode again, so the remembered form or
    // list is set up on each opening.
    const std::string mode = filterValueE;
    filterValueE.clear();
    SelectFilterE(mode);
}

void LobbyController::ShowCustomRoomsMode(const std::string& mode)
{
    namespace lt = lobbytabs;
    lt::TabClickSound();
    if (mode == TabLit::kCustomModeList)
    {
        lt::SetShown(createRoomForm, false);
        lt::ShowInput(customSearchInput, true);
        lt::ShowPanel(searchPanels[0].Get(), true);
        // The old rows go before the request is made, so rows of the previous list are not shown
        // as custom rooms while the answer is pending.
        ResourceUtil::DestroyChildren(lt::TabNeed(listContents[0])->get_gameObject().Get());
        RequestRoomList([this](WebDownload& request) { OnRoomListLoaded(request); });
        // Tells the next OpenSearch that list 0 no longer holds the category's rooms and has to be
        // loaded again.
        clearFirstList = true;
    }
    else if (mode == TabLit::kCustomModeCreate)
    {
        lt::SetShown(createRoomForm, true);
        lt::ClearInput(createNameInput);
        lt::ClearInput(createCodeInput);
        lt::ShowInput(customSearchInput, false);
        lt::ShowPanel(searchPanels[0].Get(), false);
    }
}

void LobbyController::OnCreateRoomClicked()
{
    namespace lt = lobbytabs;
    lt::TabClickSound();
    UIManager* manager = UIManager::GetInstance();
    // The checks run in order and the first failure ends the click, so one message is shown at a
    // time and no request is started. A name needs three units and a code four; an empty code gets
    // the same message as a short one.
    const int32_t nameLength = lt::InputLength(createNameInput);
    if (nameLength == 0)
    {
        manager->ShowMessage(Localization::Get(TabLit::kCreateNameMissingKey));
        return;
    }
    if (nameLength <= 2)
    {
        manager->ShowMessage(Localization::Get(TabLit::kCreateNameTooShortKey));
        return;
    }
    if (lt::InputLength(createCodeInput) <= 3)
    {
        manager->ShowMessage(Localization::Get(TabLit::kCreateCodeTooShortKey));
        return;
    }
    StartCoroutine(CreateRoomRoutine());
}

namespace lobbytabs
{
// An empty field counts as 0, while text that is not a decimal 32-bit integer raises the format
// error: "9339" gives 9339 and "x" fails.
int32_t CreateInt(const std::string& text)
{
    if (text.empty())
        return 0;
    const std::optional<int32_t> value = ParseDecimalInt32(text);
    if (!value)
        RaiseFormatError(text);
    return *value;
}

double CreateAmount(const std::string& text) { return text.empty() ? 0.0 : GameUtility::ParseNumber(text); }

std::pair<std::string, std::string> CreatePair(const std::string& field, char separator)
{
    const size_t at = field.find(separator);
    if (at == std::string::npos)
        RaiseFormatError(field);
    return { field.substr(0, at), field.substr(at + 1) };
}
} // namespace lobbytabs

ScriptCoroutine LobbyController::CreateRoomRoutine()
{
    namespace lt = lobbytabs;
    UIManager* manager = UIManager::GetInstance();
    manager->ShowLoading(false, true);
    // Every typed value is escaped: a name or code holding '&', '#' or a space cannot add or
    // change a parameter. The log holds the service base only, never the code.
    SessionManager* session = SessionManager::GetInstance();
    const std::string address = session->GetUrl() + TabLit::kCreateUrlPath + EscapeForAddress(lt::InputText(createNameInput)) +
                                TabLit::kCreateUrlSeatsPart + EscapeForAddress(filterValueD) + TabLit::kCreateUrlOptionBPart +
                                EscapeForAddress(filterValueB) + TabLit::kCreateUrlCodePart + EscapeForAddress(lt::InputText(createCodeInput)) +
                                TabLit::kCreateUrlOptionCPart + EscapeForAddress(filterValueC) + TabLit::kCreateUrlAccountPart +
                                EscapeForAddress(session->accountParam);
    ScriptRef<api::WWW> request = StartGamePost(address);
    api::Debug::LogError(ScriptStringNew((TabLit::kCreateRequestLog + AddressForLog(address)).c_str()).Get());
    // Yields once per check, so the game keeps running while the request is pending. The inputs
    // were read before the first yield, and typing during the wait does not alter the request.
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    const std::string reply = RequestText(request.Get());
    api::Debug::LogError(ScriptStringNew(reply.c_str()).Get());
    const std::string error = RequestError(request.Get());
    if (!error.empty())
    {
        api::Debug::Log(ScriptStringNew(ErrorForLog(error, address).c_str()).Get());
        request->Dispose();
        co_return;
    }
    // The refusal is looked for before the reply is split, so it needs no particular number of
    // fields. If both markers occur, A wins wherever it stands.
    const char* refusal = reply.find(TabLit::kCreateReplyErrorA) != std::string::npos   ? TabLit::kCreateFailedAKey
                          : reply.find(TabLit::kCreateReplyErrorB) != std::string::npos ? TabLit::kCreateFailedBKey
                                                                                         : nullptr;
    if (refusal != nullptr)
    {
        manager->ShowMessage(Localization::Get(refusal));
        manager->HideLoading(true);
        co_return;
    }
    const std::vector<std::string> parts = SplitFields(TrimBlanks(reply), '#');
    // Index 5 is the highest one read. In order, the fields after the first are name, id,
    // host:port, amounts A/B and amounts C/D.
    if (parts.size() < 6)
        RaiseFormatError(reply);
    const int32_t id = lt::CreateInt(parts[2]);
    const auto [host, portText] = lt::CreatePair(parts[3], ':');
    const int32_t port = lt::CreateInt(portText);
    const auto [amountA, amountB] = lt::CreatePair(parts[4], '/');
    const auto [amountC, amountD] = lt::CreatePair(parts[5], '/');
    auto room = std::make_shared<TableRecord0>();
    room->amountA = lt::CreateAmount(amountA);
    room->amountB = lt::CreateAmount(amountB);
    room->amountC = lt::CreateAmount(amountC);
    room->amountD = lt::CreateAmount(amountD);
    NetworkEvents* events = NetworkEvents::GetInstance();
    // The shared record is published before it is complete. No yield follows, so the remaining
    // fields are filled in the same step of the coroutine.
    events->IdSelection = room;
    room->id = id;
    room->RoomName = parts[1];
    room->Host = host;
    room->Port = port;
    // The seat count comes from group D's value, not from the reply.
    room->maxPlayers = lt::CreateInt(filterValueD);
    events->customRoomEntry = true;
    // Leaves the form for the list, which also requests list 0 anew.
    SelectFilterE(TabLit::kCustomModeList);
    manager->HideLoading(true);
    request->Dispose();
}
} // namespace Game
