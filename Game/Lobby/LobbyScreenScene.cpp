#include "Game/Lobby/LobbyScreenScene.h"

#include "Content/Scripts/ContentGameScreens.h"
#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TableListResponse.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Lobby/RoomRows.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/RoomJoinFlow0.h"
#include "Game/Network/RoomJoinFlows.h"
#include "Game/Home/RoomCreationForm.h"
#include "Game/Home/RoomPasswordPrompt.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/TablePasswordPanel.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/SignIn/SignInConfiguration.h"
#include "Game/UIFramework/Components/GameListScreen.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Core/LayoutFitters.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/RectMask2D.h"
#include "UI/Graphics/Text.h"
#include "UI/Layout/LayoutGroup.h"

#include <memory>
#include <optional>
#include <string>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace LobbyLit = GameLiterals::Lobby;

namespace lobbyscreenscene
{
constexpr int32_t kLists = LobbyController::kListCount;
// The room lists' panel: under the title and the tabs, over the bottom bar.
constexpr float kPanelTop = -142.0f;
constexpr float kPanelWidth = 616.0f;
constexpr float kPanelHeight = 284.0f;
constexpr float kRowWidth = 592.0f;
// The footer's tab rows: from the right of the hide-full switch, a gap between two rows; a list
// with both rows gives each tab less room, so both end before the search buttons.
constexpr float kFooterTabsLeft = 146.0f;
constexpr float kFooterTab = 74.0f;
constexpr float kFooterNarrowTab = 58.0f;
constexpr float kFooterGroupGap = 6.0f;
// The stake tabs: their row's top level with the category tabs', above the panel's top.
constexpr float kStakeTab = 74.0f;
constexpr float kStakeTabsRise = 30.0f;
// A selected tab's label, as the controller paints it.
constexpr Kit::Colour kSelectedLabel{ 0.0f, 0.0f, 0.0f, 1.0f };
// The categories a tab each (the first is every room's), with their label keys.
constexpr const char* kCategoryTabs[3] = { LobbyLit::kDefaultCategoryTab, "Hot", "Quick" };
constexpr const char* kCategoryKeys[3] = { "lobby_tab_all", "lobby_tab_hot", "lobby_tab_quick" };
constexpr const char* kGameKindKeys[8] = { "game_kind_0", "game_kind_1", "game_kind_2", "game_kind_3",
                                           "game_kind_4", "game_kind_5", "game_kind_6", "game_kind_7" };

using Kit::Style;

Kit::Place Left(float x, float y, float width, float height) { return Kit::Place{ 0.0f, 0.5f, x, y, width, height }; }

// One column of a row or of a list's header: its left edge and width in the row.
struct Column
{
    float x;
    float width;
};
constexpr Column kIdColumn{ 10.0f, 44.0f };
constexpr Column kNameColumn{ 58.0f, 170.0f };
constexpr Column kPairColumn{ 232.0f, 104.0f };
constexpr Column kSecondColumn{ 340.0f, 104.0f };
constexpr Column kPlayersColumn{ 448.0f, 56.0f };
constexpr Column kStatusColumn{ 508.0f, 76.0f };

ScriptRef<ui::Text> RowText(api::GameObject* row, const char* name, const Column& column, int32_t alignment, bool bold)
{
    return Kit::AddText(Kit::Node(name, row, Left(column.x, 0.0f, column.width, 20.0f)).Get(), "", Style(13, Kit::kTextDark, bold, alignment));
}

// The password prompt of a protected table (a row of the private rooms): the row opens it and
// hands itself over; OK enters the table through the server switch with the typed password,
// cancel closes it. The panel keeps the row as well.
struct PasswordPromptParts
{
    ScriptRef<api::GameObject> object;
    ScriptRef<ui::InputField> input;
};

PasswordPromptParts PasswordPrompt(api::GameObject* canvas)
{
    ScriptRef<api::GameObject> view = Kit::FillNode(kLobbyPasswordPromptName, canvas);
    // Hidden before its behaviours come: they register when a row opens the prompt.
    view->SetActive(false);
    Kit::AddImage(view.Get(), Kit::kDim)->set_raycastTarget(true);
    ScriptRef<api::GameObject> frame = Kit::Node("Frame", view.Get(), Kit::Centre(0.0f, 0.0f, 380.0f, 200.0f));
    Kit::AddImage(frame.Get(), Kit::kPanel);
    Kit::AddLabel(Kit::Node("Title", frame.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -18.0f, 340.0f, 24.0f }).Get(), "lobby_password_title", Style(18, Kit::kGold, true));
    ScriptRef<ui::InputField> input =
        Kit::AddField(frame.Get(), "Password", Kit::Place{ 0.5f, 1.0f, 0.0f, -60.0f, 320.0f, 36.0f }, "lobby_room_code", Kit::kIconLock, true);
    view->AddComponent<TablePasswordPanel>();
    ScriptRef<RoomPasswordPrompt> prompt = view->AddComponent<RoomPasswordPrompt>();
    prompt->passwordInput = input;
    ScriptRef<ui::Button> cancel = Kit::AddButton(frame.Get(), "Cancel", Kit::Place{ 0.5f, 0.0f, -84.0f, 24.0f, 150.0f, 40.0f }, Kit::kButtonDark, "lobby_password_cancel",
                                                  Style(15, Kit::kText, true));
    Kit::OnClick(cancel.Get(), prompt.Get(), "Cancel");
    ScriptRef<ui::Button> ok = Kit::AddButton(frame.Get(), "Ok", Kit::Place{ 0.5f, 0.0f, 84.0f, 24.0f, 150.0f, 40.0f }, Kit::kButtonGold, "lobby_password_ok",
                                              Style(15, Kit::kTextOnGold, true));
    Kit::OnClick(ok.Get(), prompt.Get(), "Confirm");
    return { view, input };
}

// The join flow of a list's rows, wired to the row's texts: the name (all), the kind label of
// list 1 (its mark column), the occupancy of list 4 (the players text), the stakes and limit of
// list 3; list 0 seats the player at the numbered table of its id column, a protected table
// through the password prompt.
void JoinFlowOnRow(int32_t list, api::GameObject* row, const RoomRow& view, const PasswordPromptParts& prompt)
{
    switch (list)
    {
    case 0:
    {
        ScriptRef<RoomJoinFlow0> join = row->AddComponent<RoomJoinFlow0>();
        join->TableLabel = view.idText;
        join->PasswordPanel = prompt.object;
        join->PasswordField = prompt.input->get_textComponent();
        break;
    }
    case 1:
    {
        ScriptRef<RoomJoinFlow1> join = row->AddComponent<RoomJoinFlow1>();
        join->RoomLabel = view.nameText;
        join->RoomKindLabel = view.markValueText;
        break;
    }
    case 2: row->AddComponent<RoomJoinFlow2>()->RoomLabel = view.nameText; break;
    case 3:
    {
        ScriptRef<RoomJoinFlow4> join = row->AddComponent<RoomJoinFlow4>();
        join->RoomLabel = view.nameText;
        join->StakesLabel = view.pairText;
        join->LimitLabel = view.amountCText;
        break;
    }
    case 4:
    {
        ScriptRef<RoomJoinFlow5> join = row->AddComponent<RoomJoinFlow5>();
        join->RoomLabel = view.nameText;
        join->OccupancyLabel = view.playersText;
        break;
    }
    case 5: row->AddComponent<RoomJoinFlow6>()->RoomLabel = view.nameText; break;
    default: row->AddComponent<RoomJoinFlow7>()->RoomLabel = view.nameText; break;
    }
}

// A list's row prefab: the light field (the builders tint it white or the stripe colour) with the
// room's texts, the status plate and its label, the two badges; inactive, outside the lists.
ScriptRef<api::GameObject> RowPrefab(int32_t list, api::GameObject* holder, const PasswordPromptParts& prompt)
{
    ScriptRef<api::GameObject> row = Kit::Node(("RowPrefab" + std::to_string(list)).c_str(), holder, Kit::Centre(0.0f, 0.0f, kRowWidth, kLobbyRowHeight));
    row->SetActive(false);
    Kit::AddImage(row.Get(), Kit::kField)->set_raycastTarget(true);
    ScriptRef<RoomRow> view;
    switch (list)
    {
    case 0: view = row->AddComponent<RoomRow0>(); break;
    case 1: view = row->AddComponent<RoomRow1>(); break;
    case 2: view = row->AddComponent<RoomRow2>(); break;
    case 3: view = row->AddComponent<RoomRow3>(); break;
    case 4: view = row->AddComponent<RoomRow4>(); break;
    case 5: view = row->AddComponent<RoomRow5>(); break;
    default: view = row->AddComponent<RoomRow6>(); break;
    }
    view->idText = RowText(row.Get(), "Id", kIdColumn, 3, false);
    view->nameText = RowText(row.Get(), "Name", kNameColumn, 3, true);
    view->pairText = RowText(row.Get(), "Pair", kPairColumn, 4, false);
    // List 0 shows its second pair in the fourth column, the other lists their third amount.
    view->secondPairText = RowText(row.Get(), "SecondPair", kSecondColumn, 4, false);
    view->amountCText = RowText(row.Get(), "AmountC", kSecondColumn, 4, false);
    view->amountBText = RowText(row.Get(), "AmountB", kSecondColumn, 4, false);
    view->amountBText->get_gameObject()->SetActive(false);
    view->playersText = RowText(row.Get(), "Players", kPlayersColumn, 4, true);
    // List 1's mark value is the room's kind to its join flow (9 or 20), which reads it from this
    // text: written but never shown, as the figure means nothing to a player (shown, a bare "20"
    // stood where list 0's rows show their number, under no heading).
    view->markValueText = RowText(row.Get(), "MarkValue", kIdColumn, 3, false);
    view->markValueText->get_gameObject()->SetActive(false);
    // Every list's rows join the room they show when tapped, through the list's join flow: it reads
    // the row's own texts (the builders give it the room's address and the tap).
    JoinFlowOnRow(list, row.Get(), *view, prompt);
    row->AddComponent<ui::Button>()->set_targetGraphic(row->GetComponent<ui::Image>().Get());
    ScriptRef<api::GameObject> status = Kit::Node("Status", row.Get(), Left(kStatusColumn.x, 0.0f, kStatusColumn.width, 22.0f));
    view->statusImage = Kit::AddImage(status.Get(), Kit::kButtonGreen);
    Kit::AddText(Kit::FillNode("Label", status.Get()).Get(), "", Style(12, Kit::kWhite, true));
    view->markBadge = Kit::Node("MarkBadge", row.Get(), Left(kNameColumn.x - 20.0f, 0.0f, 18.0f, 18.0f));
    Kit::AddImage(view->markBadge.Get(), Kit::kIconStar, Kit::kGold);
    view->markBadge->SetActive(false);
    view->alternateBadge = Kit::Node("AlternateBadge", row.Get(), Left(kStatusColumn.x - 20.0f, 0.0f, 18.0f, 18.0f));
    Kit::AddImage(view->alternateBadge.Get(), Kit::kIconLock, Kit::kTextDark);
    view->alternateBadge->SetActive(false);
    return row;
}

// The headings of a list's amount columns, by what its rooms' figures are: each of the pair's
// two figures has a heading of its own (the pair is two figures, and each sorts on its own), the
// small and the big one (a table's blinds, or its least and most bet: table C's bets run from 100
// to 5,000, and its row was headed "Blinds"), then the third amount's. List 0 heads its buy-in
// pair, the table's least and most buy-in. The "Limit" lists (2 and 3) show a banker table's most
// bet there and a no-limit table's least buy-in (the kind-4 join names the figure its limit; the
// record it writes from it is read by no screen). The other lists keep a stake, the least
// buy-in.
struct ColumnHeadings
{
    const char* pairFirst;
    const char* pairSecond;
    const char* second;
};
ColumnHeadings ListColumnHeadings(int32_t list)
{
    switch (list)
    {
    case 0: return { "lobby_col_small", "lobby_col_big", "lobby_col_buy_in" };
    case 2:
    case 3: return { "lobby_col_small", "lobby_col_big", "lobby_col_limit" };
    default: return { "lobby_col_small", "lobby_col_big", "lobby_col_stake" };
    }
}

// A list's column header: the bar with a sort button a column (their keys and sort methods).
// The pair column shows two figures ("10/20"), and each has its sort and its heading: the
// column's left half, over the first figure, sorts by the first, its right half by the second,
// each heading centred in its half: two headings apart, not one phrase.
void ListHeader(api::GameObject* panel, LobbyController* lobby, int32_t list)
{
    ScriptRef<api::GameObject> bar = Kit::Node("Columns", panel, Kit::Place{ 0.5f, 1.0f, 0.0f, -10.0f, kRowWidth, 26.0f });
    Kit::AddImage(bar.Get(), Kit::kBar);
    struct Sort
    {
        Column column;
        const char* key; // "" for a sort with no heading of its own
        const char* method;
        int32_t alignment;
    };
    const bool first = list == 0;
    const ColumnHeadings headings = ListColumnHeadings(list);
    const float half = kPairColumn.width * 0.5f;
    const Column pairFirstHalf{ kPairColumn.x, half };
    const Column pairSecondHalf{ kPairColumn.x + half, half };
    // The order of the cells is the one the sort methods' cells always had: the second figure's
    // last.
    const Sort sorts[] = { { kIdColumn, first ? "lobby_col_id" : "", "SortById", 4 },
                           { kNameColumn, "lobby_col_table", "SortByName", 3 },
                           { pairFirstHalf, headings.pairFirst, "SortByAmountA", 4 },
                           // List 0's buy-in column shows its rooms' third and fourth amounts, the other
                           // lists' column their third: both sort by the third.
                           { kSecondColumn, headings.second, "SortByAmountC", 4 },
                           { kPlayersColumn, "lobby_col_players", "SortByPlayers", 4 },
                           { pairSecondHalf, headings.pairSecond, "SortByAmountB", 4 } };
    for (const Sort& sort : sorts)
    {
        const bool headed = *sort.key != '\0';
        if (!headed && sort.column.x == kIdColumn.x)
            continue;
        ScriptRef<api::GameObject> cell = Kit::Node(sort.method, bar.Get(), Left(sort.column.x, 0.0f, sort.column.width, 22.0f));
        ScriptRef<ui::Image> hit = Kit::AddImage(cell.Get(), Kit::kDim, Kit::Colour{ 1.0f, 1.0f, 1.0f, 0.0f });
        hit->set_raycastTarget(true);
        ScriptRef<ui::Button> button = cell->AddComponent<ui::Button>();
        button->set_targetGraphic(hit.Get());
        Kit::OnClick(button.Get(), lobby, sort.method);
        if (headed)
            Kit::AddLabel(Kit::FillNode("Label", cell.Get()).Get(), sort.key, Style(12, Kit::kGold, true, sort.alignment));
    }
}

// A switch: the field box, the check mark that shows it on, and its caption.
ScriptRef<ui::Toggle> Switch(api::GameObject* parent, const char* name, const Kit::Place& place, const char* key)
{
    ScriptRef<api::GameObject> node = Kit::Node(name, parent, place);
    ScriptRef<api::GameObject> box = Kit::Node("Box", node.Get(), Left(0.0f, 0.0f, 20.0f, 20.0f));
    ScriptRef<ui::Image> frame = Kit::AddImage(box.Get(), Kit::kField);
    frame->set_raycastTarget(true);
    ScriptRef<ui::Image> check = Kit::AddImage(Kit::FillNode("Check", box.Get(), 2.0f).Get(), Kit::kIconCheck, Kit::kTextDark);
    Kit::AddLabel(Kit::Node("Label", node.Get(), Left(26.0f, 0.0f, place.width - 26.0f, 18.0f)).Get(), key, Style(12, Kit::kText, false, 3));
    ScriptRef<ui::Toggle> toggle = node->AddComponent<ui::Toggle>();
    toggle->set_targetGraphic(frame.Get());
    toggle->graphic = check;
    toggle->set_isOn(false);
    return toggle;
}

// Where a tab row's caption sits among its children: the creation form's rows and the custom
// rooms' mode tabs keep a caption that is no tab of the row, first (B, C, E) or last (D), as
// their selections leave that child alone.
enum class Caption
{
    None,
    First,
    Last,
};

// A row of filter buttons, each named after its value (its label the first child), with the
// row's caption (a label of that key) first or last.
// A tab may tell a second behaviour too (the room form's rows share the lobby's tabs).
struct AlsoTell
{
    ScriptObject* target = nullptr;
    const char* method = nullptr;
};

ScriptRef<api::GameObject> FilterGroup(api::GameObject* parent, const char* name, const Kit::Place& place, const std::vector<std::string>& values,
                                       ScriptObject* target, const char* method, Caption caption = Caption::None, const char* captionKey = "",
                                       float width = 74.0f, const std::vector<std::string>& labelKeys = {}, AlsoTell also = {},
                                       const std::string& selected = std::string())
{
    ScriptRef<api::GameObject> group = Kit::Node(name, parent, place);
    constexpr float kCaptionWidth = 96.0f;
    // A caption carries a clear image and its label on its first child, as a tab does: a row
    // whose repaint takes it in (the room form's) gives it a look no one sees.
    auto addCaption = [&](float x) {
        ScriptRef<api::GameObject> node = Kit::Node("Caption", group.Get(), Left(x, 0.0f, kCaptionWidth, place.height));
        Kit::AddImage(node.Get(), Kit::kDim, Kit::Colour{ 1.0f, 1.0f, 1.0f, 0.0f });
        Kit::AddLabel(Kit::FillNode("Label", node.Get()).Get(), captionKey, Style(12, Kit::kTextMuted, true, 3));
    };
    // The caption shows at the row's left wherever it lies among the children.
    const float first = caption != Caption::None ? kCaptionWidth + 4.0f : 0.0f;
    if (caption == Caption::First)
        addCaption(0.0f);
    for (size_t i = 0; i < values.size(); ++i)
    {
        ScriptRef<api::GameObject> tab = Kit::Node(values[i].c_str(), group.Get(), Left(first + float(i) * (width + 4.0f), 0.0f, width, place.height));
        // The row's value at the start shows the selected look the controller gives a selection:
        // choosing that value again repaints nothing.
        const bool chosen = !selected.empty() && values[i] == selected;
        ScriptRef<ui::Image> frame = Kit::AddImage(tab.Get(), chosen ? Kit::kButtonGold : Kit::kPlate);
        frame->set_raycastTarget(true);
        ScriptRef<api::GameObject> label = Kit::FillNode("Label", tab.Get());
        const Kit::TextStyle look = Style(12, chosen ? kSelectedLabel : Kit::kText, true);
        if (i < labelKeys.size())
            Kit::AddLabel(label.Get(), labelKeys[i], look);
        else
            Kit::AddText(label.Get(), values[i], look);
        ScriptRef<ui::Button> button = tab->AddComponent<ui::Button>();
        button->set_targetGraphic(frame.Get());
        Kit::OnClick(button.Get(), target, method, values[i]);
        if (also.target != nullptr)
            Kit::OnClick(button.Get(), also.target, also.method, values[i]);
    }
    if (caption == Caption::Last)
        addCaption(0.0f);
    return group;
}

// One list's panel (the list's header object: only the current kind's shows): the frame, the
// column header, the rows' parent with its layout, the footer's hide-full switch and search
// buttons.
void ListPanel(api::GameObject* canvas, api::GameObject* parts, LobbyController* lobby, int32_t list, const PasswordPromptParts& prompt)
{
    const size_t at = size_t(list);
    ScriptRef<api::GameObject> panel =
        Kit::Node((std::string(kLobbyListPanelPrefix) + std::to_string(list)).c_str(), canvas, Kit::Place{ 0.5f, 1.0f, 0.0f, kPanelTop, kPanelWidth, kPanelHeight });
    Kit::AddImage(panel.Get(), Kit::kPanel);
    lobby->listHeaders[at] = panel;
    ListHeader(panel.Get(), lobby, list);
    // The rows scroll in a masked view between the column header and the footer: as tall as the
    // rows the list holds, from the view's top, dragged up and down (clamped to the list's ends,
    // no glide after the finger lifts). A list longer than the view drew its rows over the
    // footer's switch and search and below the panel.
    ScriptRef<api::GameObject> view = Kit::Node(kLobbyRowsViewName, panel.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -kLobbyRowsViewTop, kRowWidth, kLobbyRowsViewHeight });
    // A clear hit area, so that a drag between two rows moves the list too.
    Kit::AddImage(view.Get(), Kit::kDim, Kit::Colour{ 1.0f, 1.0f, 1.0f, 0.0f })->set_raycastTarget(true);
    view->AddComponent<ui::RectMask2D>();
    ScriptRef<ui::ScrollRect> scroll = view->AddComponent<ui::ScrollRect>();
    scroll->set_horizontal(false);
    scroll->set_vertical(true);
    scroll->set_movementType(ui::ScrollRect::MovementType::Clamped);
    scroll->set_inertia(false);
    ScriptRef<api::GameObject> rows = Kit::Node(kLobbyRowsName, view.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, 0.0f, kRowWidth, kLobbyRowsViewHeight });
    scroll->set_viewport(static_cast<api::RectTransform*>(view->get_transform().Get()));
    scroll->set_content(static_cast<api::RectTransform*>(rows->get_transform().Get()));
    rows->AddComponent<ui::ContentSizeFitter>()->set_verticalFit(ui::ContentSizeFitter::FitMode::PreferredSize);
    ScriptRef<ui::VerticalLayoutGroup> column = rows->AddComponent<ui::VerticalLayoutGroup>();
    column->set_spacing(kLobbyRowSpacing);
    column->set_childAlignment(api::TextAnchor::UpperCenter);
    column->set_childForceExpandHeight(false);
    column->set_childForceExpandWidth(false);
    column->set_childControlHeight(false);
    column->set_childControlWidth(false);
    lobby->listContents[at] = rows->get_transform();
    lobby->rowPrefabs[at] = RowPrefab(list, parts, prompt);

    ScriptRef<api::GameObject> footer = Kit::Node("Footer", panel.Get(), Kit::Place{ 0.5f, 0.0f, 0.0f, 22.0f, kRowWidth, 26.0f });
    lobby->hideFullToggles[at] = Switch(footer.Get(), "HideFull", Left(0.0f, 0.0f, kFooterTabsLeft - 6.0f, 22.0f), "lobby_hide_full");
    Kit::OnChange(lobby->hideFullToggles[at]->onValueChanged.Get(), lobby, "ApplyHideFullRooms");
    // The search bar's parts of this list: the open and closed marks, the buttons that open and
    // close it, the closed view and the open bar's group.
    lobby->openSearchObjects[at] = Kit::Node("SearchOpen", footer.Get(), Kit::Place{ 1.0f, 0.5f, -40.0f, 0.0f, 22.0f, 22.0f });
    Kit::AddImage(lobby->openSearchObjects[at].Get(), Kit::kIconSearch, Kit::kGold);
    lobby->searchPanels[at] = lobby->openSearchObjects[at]->AddComponent<api::CanvasGroup>();
    lobby->closedSearchObjects[at] = Kit::Node("SearchClosed", footer.Get(), Kit::Place{ 1.0f, 0.5f, -40.0f, 0.0f, 22.0f, 22.0f });
    Kit::AddImage(lobby->closedSearchObjects[at].Get(), Kit::kIconSearch, Kit::kTextMuted);
    lobby->closedSearchViews[at] = Kit::Node("SearchView", footer.Get(), Kit::Place{ 1.0f, 0.5f, -70.0f, 0.0f, 1.0f, 1.0f });
    ScriptRef<ui::Button> open = Kit::AddIconButton(footer.Get(), "OpenSearch", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, 26.0f, 26.0f }, Kit::kIconPlus);
    Kit::OnClick(open.Get(), lobby, "OpenSearch");
    lobby->openSearchButtons[at] = open->get_gameObject();
    ScriptRef<ui::Button> close = Kit::AddIconButton(footer.Get(), "CloseSearch", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, 26.0f, 26.0f }, Kit::kIconClose);
    Kit::OnClick(close.Get(), lobby, "CloseSearch");
    lobby->closeSearchButtons[at] = close->get_gameObject();

    // The footer's tab rows beside the switch: the seat filters (F) and the pace filters (G) of
    // the lists that have them, narrower where a list has both. Quick join asks for a table of
    // the chosen seats and pace.
    const bool seatTabs = list == 0 || list == 2 || list == 5 || list == 6;
    const bool paceTabs = list == 0 || list == 1 || list == 2 || list == 4;
    const bool both = seatTabs && paceTabs;
    const float tabWidth = both ? kFooterNarrowTab : kFooterTab;
    float next = kFooterTabsLeft;
    if (seatTabs)
    {
        // Each list's seat counts, as many tabs as the controller labels ("2 players" ...): a tab
        // it does not label would show a bare figure.
        const std::vector<std::string> seats = list == 0   ? std::vector<std::string>{ "2", "6" }
                                               : list == 2 ? std::vector<std::string>{ "2", "9" }
                                               : list == 5 ? std::vector<std::string>{ "5", "2" }
                                                           : std::vector<std::string>{ "5", "2", "9" };
        const float seatsWidth = float(seats.size()) * tabWidth + 8.0f;
        lobby->filterGroupF[at] = FilterGroup(footer.Get(), "FilterF", Left(next, 0.0f, seatsWidth, 22.0f), seats, lobby, "SelectFilterF", Caption::None,
                                              "", tabWidth, {}, {}, lobby->filterValueF);
        next += seatsWidth + kFooterGroupGap;
    }
    if (paceTabs)
        lobby->filterGroupG[at] = FilterGroup(footer.Get(), "FilterG", Left(next, 0.0f, 3.0f * tabWidth + 8.0f, 22.0f),
                                              { LobbyLit::kFilterAllC, "normal", "fast" }, lobby, "SelectFilterG", Caption::None, "", tabWidth,
                                              { "lobby_pace_every", "lobby_pace_normal", "lobby_pace_fast" }, {}, lobby->filterValueG);
    // The stake filters (A) at the right of the category tabs' row, above the panel: every list
    // has them, and the shown list's row is the one in sight. Quick join and a room's details
    // ask with the chosen stakes.
    lobby->filterGroupA[at] = FilterGroup(panel.Get(), "FilterA", Kit::Place{ 1.0f, 1.0f, 0.0f, kStakeTabsRise, 3.0f * kStakeTab + 8.0f, 28.0f },
                                          { LobbyLit::kFilterAllA, "Low", "High" }, lobby, "SelectFilterA", Caption::None, "", kStakeTab,
                                          { "lobby_stakes_all", "lobby_stakes_low", "lobby_stakes_high" }, {}, lobby->filterValueA);
    panel->SetActive(list == 0);
}

// The title row: the kind's emblem with its name, the lobby's caption and the jackpot.
void TitleRow(api::GameObject* canvas, LobbyController* lobby)
{
    const float top = -kContentHeaderHeight - 6.0f;
    ScriptRef<api::GameObject> emblem = Kit::Node("Title", canvas, Kit::Place{ 0.0f, 1.0f, 14.0f, top, 56.0f, 42.0f });
    lobby->titleImage = Kit::AddImage(emblem.Get(), Kit::kGameKindEmblems[0]);
    // Right of the emblem: its left edge 8 pixels past the emblem's.
    Kit::AddText(Kit::Node("TitleText", emblem.Get(), Kit::Centre(166.0f, 8.0f, 260.0f, 24.0f)).Get(), "", Style(19, Kit::kGold, true, 3));
    for (int32_t kind = 0; kind < 8; ++kind)
    {
        LobbyTitleEntry entry;
        entry.kind = kind;
        entry.textKey = kGameKindKeys[kind];
        entry.sprite = Kit::LoadSprite(Kit::kGameKindEmblems[kind]);
        lobby->titleEntries.push_back(entry);
    }
    lobby->lobbyTitleText =
        Kit::AddLabel(Kit::Node("LobbyTitle", canvas, Kit::Place{ 0.0f, 1.0f, 78.0f, top - 24.0f, 200.0f, 18.0f }).Get(), "lobby_title", Style(13, Kit::kTextMuted, false, 3));
    ScriptRef<api::GameObject> nameMatch = Kit::Node("NameMatch", canvas, Kit::Place{ 0.5f, 1.0f, 20.0f, top - 10.0f, 150.0f, 20.0f });
    Kit::AddLabel(Kit::FillNode("Text", nameMatch.Get()).Get(), "lobby_choose_table", Style(14, Kit::kText, false));
    lobby->nameMatchObject = nameMatch->get_transform();

    ScriptRef<api::GameObject> jackpot = Kit::Node("Jackpot", canvas, Kit::Place{ 1.0f, 1.0f, -14.0f, top - 2.0f, 210.0f, 36.0f });
    Kit::AddImage(jackpot.Get(), Kit::kPlate);
    Kit::AddImage(Kit::Node("Trophy", jackpot.Get(), Left(6.0f, 0.0f, 26.0f, 26.0f)).Get(), Kit::kIconTrophy, Kit::kGold);
    Kit::AddLabel(Kit::Node("Caption", jackpot.Get(), Left(36.0f, 0.0f, 70.0f, 18.0f)).Get(), "lobby_jackpot", Style(11, Kit::kTextMuted, true, 3));
    lobby->jackpotText = Kit::AddText(Kit::Node("Amount", jackpot.Get(), Left(96.0f, 0.0f, 80.0f, 22.0f)).Get(), "0", Style(16, Kit::kGold, true, 5));
    lobby->refreshButton = Kit::AddIconButton(jackpot.Get(), "Refresh", Kit::Place{ 1.0f, 0.5f, -4.0f, 0.0f, 28.0f, 28.0f }, Kit::kIconRefresh);
}

// The games' tiles at the header's right, right-aligned in a row: the GameListScreen makes one
// of the prefab per game the server lists as open (its catalogue: the twelve games, each its
// code as its entry code, its name key and its emblem) when it starts, scaled down to a half or
// less. The row spaces the tiles by their scaled width, not the prefab's.
constexpr float kGameTileWidth = 120.0f, kGameTileHeight = 80.0f;
// The emblem (of the kit's game emblems) of each of the twelve games, in the game list's slot order.
constexpr int32_t kGameTileEmblems[12] = { 1, 2, 3, 4, 6, 5, 6, 1, 2, 1, 3, 4 };

void GameList(api::GameObject* canvas, api::GameObject* parts)
{
    namespace UiLit = GameLiterals::UIFramework;
    ScriptRef<api::GameObject> prefab = Kit::Node("GameTile", parts, Kit::Centre(0.0f, 0.0f, kGameTileWidth, kGameTileHeight));
    Kit::AddImage(prefab.Get(), Kit::kPlate);
    Kit::AddText(Kit::Node(UiLit::kGameListLabelChild, prefab.Get(), Kit::Place{ 0.5f, 0.0f, 0.0f, -22.0f, kGameTileWidth + 40.0f, 24.0f }).Get(), "",
                 Style(18, Kit::kText, true));
    ScriptRef<api::GameObject> badge = Kit::Node("Badge", prefab.Get(), Kit::Place{ 1.0f, 1.0f, 0.0f, 0.0f, 28.0f, 28.0f });
    Kit::AddImage(badge.Get(), Kit::kIconStar, Kit::kGold);
    badge->SetActive(false);
    ScriptRef<GameListEntry> entry = prefab->AddComponent<GameListEntry>();
    entry->badge = badge;
    prefab->SetActive(false);

    ScriptRef<api::GameObject> node = Kit::Node(kLobbyGameListName, canvas, Kit::Place{ 1.0f, 1.0f, -14.0f, -6.0f, 380.0f, 44.0f });
    ScriptRef<ui::HorizontalLayoutGroup> row = node->AddComponent<ui::HorizontalLayoutGroup>();
    row->set_spacing(-kGameTileWidth * 0.45f);
    row->set_childAlignment(api::TextAnchor::MiddleRight);
    row->set_childForceExpandWidth(false);
    row->set_childForceExpandHeight(false);
    row->set_childControlWidth(false);
    row->set_childControlHeight(false);
    node->AddComponent<GameListLayout>();
    ScriptRef<GameListScreen> screen = node->AddComponent<GameListScreen>();
    screen->entryPrefab = prefab;
    screen->entrySprites = ScriptArrayNew(api::ScriptClassOf<api::Sprite>(), kGameSlotCount);
    screen->catalogue = api::NewScriptList(api::ScriptClassOf<GameDefinition>());
    for (int32_t slot = 0; slot < kGameSlotCount; ++slot)
    {
        ScriptRef<api::Sprite> sprite = Kit::LoadSprite(Kit::kGameEmblems[kGameTileEmblems[slot]]);
        screen->entrySprites->At<ScriptObject*>(size_t(slot)) = ScriptRef<ScriptObject>(sprite.Get()).Detach();
        api::ListAdd(screen->catalogue.Get(),
                     GameDefinition::New(UiLit::kGameListCodes[slot], UiLit::kGameListCodes[slot], UiLit::kGameListNameKeys[slot], sprite.Get()).Get());
    }
}

// The category tabs: a child per category named after it, its label ("TabLabel") first.
void CategoryTabs(api::GameObject* canvas, LobbyController* lobby)
{
    ScriptRef<api::GameObject> tabs = Kit::Node("Categories", canvas, Kit::Place{ 0.0f, 1.0f, 12.0f, -kContentHeaderHeight - 54.0f, 420.0f, 28.0f });
    for (int32_t i = 0; i < 3; ++i)
    {
        ScriptRef<api::GameObject> tab = Kit::Node(kCategoryTabs[i], tabs.Get(), Left(float(i) * 126.0f, 0.0f, 120.0f, 28.0f));
        ScriptRef<ui::Image> frame = Kit::AddImage(tab.Get(), Kit::kPlate);
        frame->set_raycastTarget(true);
        Kit::AddLabel(Kit::FillNode(LobbyLit::kTabLabel, tab.Get()).Get(), kCategoryKeys[i], Style(13, Kit::kText, true));
        ScriptRef<ui::Button> button = tab->AddComponent<ui::Button>();
        button->set_targetGraphic(frame.Get());
        Kit::OnClick(button.Get(), lobby, "SelectCategory", i == 0 ? std::string(LobbyLit::kFilterAllA) : std::string(kCategoryTabs[i]));
    }
    lobby->categoryTabs = tabs;
}

// The looks the controller copies (tab, filter and status sprites), kept hidden with the parts.
ScriptRef<ui::Image> Look(api::GameObject* parts, const char* name, const char* path)
{
    return Kit::AddImage(Kit::Node(name, parts, Kit::Centre(0.0f, 0.0f, 10.0f, 10.0f)).Get(), path);
}

// A hidden text that holds the input's whole text as typed: the input's own label shows only the
// part that fits, masked in a password field.
ScriptRef<ui::Text> MirrorText(ui::InputField* input, api::GameObject* parent, const char* name)
{
    ScriptRef<api::GameObject> node = Kit::Node(name, parent, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    node->SetActive(false);
    ScriptRef<ui::Text> text = Kit::AddText(node.Get(), "", Style(12, Kit::kText, false));
    api::OrvexEventBase* changed = input->get_onValueChanged().Get();
    changed->AddCall(changed->MakeCall(text.Get(), api::FindOwnMethod(text->m_Class, "set_text", 1)).Get());
    return text;
}

// The custom rooms' view, hidden until opened. Not a dialog over the lists: its list mode shows
// the private rooms in list 0, whose rows stay in sight and tappable. Its bar lies over the
// category tabs: the mode tabs (tab group E, its caption first), the private rooms' search and
// the close control (back to the plain list with its search bar). The creation form lies over
// list 0's panel in the creation mode: name, code, the game, speed and seat rows (tab groups B,
// C and D), the table's visibility, create (the room is listed) and create-and-sit (the room
// form: the creator is seated at once).
void CustomRoomsView(api::GameObject* canvas, LobbyController* lobby)
{
    ScriptRef<api::GameObject> view = Kit::FillNode("CustomRooms", canvas);
    ScriptRef<api::GameObject> bar = Kit::Node("Bar", view.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -kContentHeaderHeight - 52.0f, kPanelWidth, 32.0f });
    Kit::AddImage(bar.Get(), Kit::kPanel)->set_raycastTarget(true);
    lobby->filterGroupE = FilterGroup(bar.Get(), "Modes", Left(6.0f, 0.0f, 290.0f, 26.0f), { LobbyLit::kCustomModeList, LobbyLit::kCustomModeCreate }, lobby,
                                      "SelectFilterE", Caption::First, "lobby_custom_rooms", 90.0f, { "lobby_custom_list", "lobby_custom_create" });
    lobby->customRoomsObject = Kit::Node("RoomList", bar.Get(), Left(304.0f, 0.0f, 260.0f, 28.0f));
    lobby->customSearchInput = Kit::AddField(lobby->customRoomsObject.Get(), "Search", Kit::Centre(0.0f, 0.0f, 260.0f, 28.0f), "lobby_search", Kit::kIconSearch, false);
    Kit::OnChange(lobby->customSearchInput->get_onValueChanged().Get(), lobby, "ApplyRoomSearch");
    ScriptRef<ui::Button> close = Kit::AddIconButton(bar.Get(), "Close", Kit::Place{ 1.0f, 0.5f, -4.0f, 0.0f, 28.0f, 28.0f }, Kit::kIconClose);
    Kit::OnClick(close.Get(), lobby, "OpenSearch");

    // Opaque: list 0's rows below it do not show through. It ends where the panel's frame
    // shows its edge, above the bottom bar.
    ScriptRef<api::GameObject> form = Kit::Node("CreateForm", view.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, kPanelTop, kPanelWidth, kPanelHeight - 18.0f });
    Kit::AddImage(form.Get(), Kit::kBackground)->set_raycastTarget(true);
    Kit::AddImage(Kit::FillNode("Frame", form.Get()).Get(), Kit::kPanel);
    lobby->createRoomForm = form;
    Kit::AddLabel(Kit::Node("Title", form.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -12.0f, 400.0f, 22.0f }).Get(), "lobby_create", Style(16, Kit::kGold, true));
    lobby->createNameInput = Kit::AddField(form.Get(), "Name", Kit::Place{ 0.5f, 1.0f, -152.0f, -42.0f, 290.0f, 34.0f }, "lobby_room_name", Kit::kIconCards, false);
    lobby->createCodeInput = Kit::AddField(form.Get(), "Code", Kit::Place{ 0.5f, 1.0f, 152.0f, -42.0f, 290.0f, 34.0f }, "lobby_room_code", Kit::kIconLock, true);
    // The room form on the same object sits the creator at the new table at once: its entry and
    // password are the two fields' whole texts, its rows 1 to 3 the game, speed and seat tabs
    // (each tab tells both), its row 4 the table's visibility.
    ScriptRef<RoomCreationForm> table = form->AddComponent<RoomCreationForm>();
    table->entryText = MirrorText(lobby->createNameInput.Get(), form.Get(), "Entry");
    table->passwordText = MirrorText(lobby->createCodeInput.Get(), form.Get(), "Password");
    table->normalSprite1 = lobby->normalFilterImage->get_sprite();
    table->selectedSprite1 = lobby->selectedFilterImage->get_sprite();
    table->normalSprite2 = lobby->normalTabImage->get_sprite();
    table->selectedSprite2 = lobby->selectedTabImage->get_sprite();
    const Kit::Place rows[4] = { Kit::Place{ 0.5f, 1.0f, 0.0f, -86.0f, kRowWidth, 26.0f }, Kit::Place{ 0.5f, 1.0f, 0.0f, -116.0f, kRowWidth, 26.0f },
                                 Kit::Place{ 0.5f, 1.0f, 0.0f, -146.0f, kRowWidth, 26.0f }, Kit::Place{ 0.5f, 1.0f, 0.0f, -176.0f, kRowWidth, 26.0f } };
    lobby->filterGroupB = FilterGroup(form.Get(), "FilterB", rows[0], { LobbyLit::kFilterAllB, "holdem", "omaha", "short", "pineapple" }, lobby, "SelectFilterB",
                                      Caption::First, "lobby_create_game", 88.0f,
                                      { "lobby_game_any", "lobby_game_holdem", "lobby_game_omaha", "lobby_game_short", "lobby_game_pineapple" },
                                      { table.Get(), "SelectOption1" });
    lobby->filterGroupC = FilterGroup(form.Get(), "FilterC", rows[1], { LobbyLit::kFilterAllC, "normal", "fast" }, lobby, "SelectFilterC", Caption::First,
                                      "lobby_create_speed", 88.0f, { "lobby_speed_every", "lobby_speed_normal", "lobby_speed_fast" }, { table.Get(), "SelectOption2" });
    // The seat tabs' labels are the seat counts with the localised word for players (Start).
    lobby->filterGroupD = FilterGroup(form.Get(), "FilterD", rows[2], { "2", LobbyLit::kKey6 }, lobby, "SelectFilterD", Caption::Last, "lobby_create_seats", 88.0f,
                                      {}, { table.Get(), "SelectOption3" });
    table->optionRow1 = lobby->filterGroupB;
    table->optionRow2 = lobby->filterGroupC;
    table->optionRow3 = lobby->filterGroupD;
    namespace HomeLit = GameLiterals::Home;
    table->optionRow4 = FilterGroup(form.Get(), "Visibility", rows[3], { HomeLit::kOption4Default, HomeLit::kOption4Alternative }, table.Get(), "SelectOption4",
                                    Caption::First, "lobby_table_visibility", 88.0f, { "lobby_table_public", "lobby_table_private" });
    // Beside the visibility tabs: the open table's note, or the lock of a private one.
    table->option4ObjectA = Kit::Node("OpenNote", form.Get(), Kit::Place{ 0.5f, 1.0f, 180.0f, -176.0f, 200.0f, 22.0f });
    Kit::AddLabel(table->option4ObjectA.Get(), "lobby_table_open_note", Style(12, Kit::kTextMuted, false, 3));
    ScriptRef<api::GameObject> lock = Kit::Node("PrivateLock", form.Get(), Kit::Place{ 0.5f, 1.0f, 100.0f, -176.0f, 20.0f, 20.0f });
    table->option4ObjectB = ScriptRef<api::Component>(Kit::AddImage(lock.Get(), Kit::kIconLock, Kit::kGold).Get());
    lock->SetActive(false);
    ScriptRef<ui::Button> create = Kit::AddButton(form.Get(), "Create", Kit::Place{ 0.5f, 0.0f, -110.0f, 12.0f, 200.0f, 40.0f }, Kit::kButtonGold, "lobby_create",
                                                  Style(15, Kit::kTextOnGold, true), Kit::kIconPlus);
    Kit::OnClick(create.Get(), lobby, "OnCreateRoomClicked");
    ScriptRef<ui::Button> sit = Kit::AddButton(form.Get(), "CreateAndSit", Kit::Place{ 0.5f, 0.0f, 110.0f, 12.0f, 200.0f, 40.0f }, Kit::kButtonGreen,
                                               "lobby_create_sit", Style(15, Kit::kWhite, true), Kit::kIconPlay);
    Kit::OnClick(sit.Get(), table.Get(), "Create");
    form->SetActive(false);
    lobby->customRoomsView = view;
    view->SetActive(false);
}

// The bottom bar: leave, custom rooms, the search field, sign-out and quick join.
void BottomBar(api::GameObject* canvas, LobbyController* lobby)
{
    ScriptRef<api::GameObject> bar = Kit::Node("BottomBar", canvas, Kit::Place{ 0.5f, 0.0f, 0.0f, 30.0f, 616.0f, 44.0f });
    ScriptRef<ui::Button> leave = Kit::AddButton(bar.Get(), "Leave", Left(0.0f, 0.0f, 104.0f, 40.0f), Kit::kButtonDark, "lobby_back", Style(14, Kit::kText, true),
                                                 Kit::kIconBack);
    Kit::OnClick(leave.Get(), lobby, "LeaveLobby");
    lobby->customRoomsButton = Kit::AddButton(bar.Get(), "CustomRooms", Left(112.0f, 0.0f, 124.0f, 40.0f), Kit::kButtonDark, "lobby_custom_rooms_short",
                                              Style(14, Kit::kText, true), Kit::kIconLock);
    Kit::OnClick(lobby->customRoomsButton.Get(), lobby, "OpenCustomRooms");
    lobby->searchInput = Kit::AddField(bar.Get(), "Search", Left(244.0f, 0.0f, 150.0f, 38.0f), "lobby_search", Kit::kIconSearch, false);
    // Each typed character filters the shown list's rows by name.
    Kit::OnChange(lobby->searchInput->get_onValueChanged().Get(), lobby, "ApplyRoomSearch");
    lobby->searchAccessory = Kit::Node("SearchAccessory", bar.Get(), Left(394.0f, 0.0f, 1.0f, 1.0f));
    // Signing out: off both servers' sessions and back to the sign-in screen at once.
    Kit::OnClick(Kit::AddIconButton(bar.Get(), "SignOut", Left(401.0f, 0.0f, 40.0f, 40.0f), Kit::kIconExit).Get(), lobby, "SignOut");
    ScriptRef<ui::Button> quick = Kit::AddButton(bar.Get(), "QuickJoin", Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, 168.0f, 42.0f }, Kit::kButtonGreen, "lobby_quick_join",
                                                 Style(16, Kit::kWhite, true), Kit::kIconPlay);
    Kit::OnClick(quick.Get(), lobby, "OnQuickJoinClicked");
}
} // namespace lobbyscreenscene

LobbyController* BuildLobbyScreen(api::GameObject* root, api::GameObject* canvas)
{
    namespace ls = lobbyscreenscene;
    const bool wasActive = root->get_activeSelf();
    // The controller's references are wired before its start-up runs.
    root->SetActive(false);
    ScriptRef<LobbyController> lobby = root->AddComponent<LobbyController>();
    Kit::AddImage(Kit::FillNode("Background", canvas).Get(), Kit::kBackground);
    ScriptRef<api::GameObject> parts = Kit::Node("Parts", root, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f));
    parts->SetActive(false);
    ls::TitleRow(canvas, lobby.Get());
    ls::CategoryTabs(canvas, lobby.Get());
    // The prompt is made first, for the rows of list 0 to know it, and drawn last, over the lists.
    const ls::PasswordPromptParts prompt = ls::PasswordPrompt(canvas);
    for (int32_t list = 0; list < ls::kLists; ++list)
        ls::ListPanel(canvas, parts.Get(), lobby.Get(), list, prompt);
    lobby->normalTabImage = ls::Look(parts.Get(), "NormalTab", Kit::kPlate);
    lobby->selectedTabImage = ls::Look(parts.Get(), "SelectedTab", Kit::kButtonGold);
    lobby->normalFilterImage = ls::Look(parts.Get(), "NormalFilter", Kit::kPlate);
    lobby->selectedFilterImage = ls::Look(parts.Get(), "SelectedFilter", Kit::kButtonGold);
    lobby->openStatusImage = ls::Look(parts.Get(), "OpenStatus", Kit::kButtonGreen);
    lobby->fullStatusImage = ls::Look(parts.Get(), "FullStatus", Kit::kButtonDark);
    lobby->hideEmptyToggle = ls::Switch(parts.Get(), "HideEmpty", Kit::Centre(0.0f, 0.0f, 150.0f, 22.0f), "lobby_hide_empty");
    ls::GameList(canvas, parts.Get());
    ls::BottomBar(canvas, lobby.Get());
    ls::CustomRoomsView(canvas, lobby.Get());
    api::Transform* layers = canvas->get_transform().Get();
    prompt.object->get_transform()->SetSiblingIndex(layers->get_childCount() - 1);
    root->SetActive(wasActive);
    return lobby.Get();
}

// Built at Start, not Awake: a loaded scene's behaviours wake while the scene's transforms are
// still being tied together.
void LobbyScreenScene::Start()
{
    ScriptRef<api::GameObject> canvas = Kit::PrepareCanvas(kLobbyCanvasName);
    api::GameObject* self = get_gameObject().Get();
    lobby = BuildLobbyScreen(self, canvas ? canvas.Get() : self);
}

void LobbyScreenScene::Update()
{
    if (listed || listAfter <= 0.0f || lobby == nullptr || api::Time::get_timeSinceLevelLoad() < listAfter)
        return;
    listed = true;
    // Signed in to the older server, the lobby room's lobby-list reply asks for the list; kind 4's
    // lobby enters no lobby room, so no such reply comes and the screen asks for its list itself.
    if (SessionManager::HasInstance() && SessionManager::GetInstance()->LoggedIn && LobbyController::currentGameKind != 4)
        return;
    LobbyController* controller = lobby;
    controller->RequestRoomList([controller](WebDownload& request) { controller->OnRoomListLoaded(request); });
}

void LoadingScreenScene::Start()
{
    ScriptRef<api::GameObject> canvas = Kit::PrepareCanvas("Loading Canvas");
    api::GameObject* parent = canvas ? canvas.Get() : get_gameObject().Get();
    Kit::AddImage(Kit::FillNode("Background", parent).Get(), Kit::kBackground);
    spinner = Kit::Node("Spinner", parent, Kit::Centre(0.0f, 20.0f, 64.0f, 64.0f));
    Kit::AddImage(spinner.Get(), Kit::kIconSpinner);
    Kit::AddLabel(Kit::Node("Text", parent, Kit::Centre(0.0f, -36.0f, 400.0f, 26.0f)).Get(), "loading", lobbyscreenscene::Style(18, Kit::kText, true));
}

void LoadingScreenScene::Update()
{
    if (IsAlive(spinner.Get()))
        Kit::SetRotation(spinner.Get(), -api::Time::get_timeSinceLevelLoad() * 240.0f);
    if (loaded || api::Time::get_timeSinceLevelLoad() < holdSeconds)
        return;
    loaded = true;
    if (!GlobalSettings::nextScene.empty())
        LoadSceneAsync(GlobalSettings::nextScene);
}

void LobbyEntry::Update()
{
    if (wired)
        return;
    ScriptRef<api::GameObject> tiles = api::GameObject::Find(ScriptStringNew("Games").Get());
    if (!IsAlive(tiles.Get()))
        return;
    wired = true;
    api::Transform* holder = tiles->get_transform().Get();
    for (int32_t i = 0; i < holder->get_childCount(); ++i)
    {
        ScriptRef<api::GameObject> tile = holder->GetChild(i)->get_gameObject();
        const std::string name = ScriptStringToUtf8(tile->get_name().Get());
        if (name.rfind("Game", 0) != 0 || IsAlive(tile->GetComponent<ui::Button>().Get()))
            continue;
        ScriptRef<ui::Image> frame = tile->GetComponent<ui::Image>();
        if (IsAlive(frame.Get()))
            frame->set_raycastTarget(true);
        ScriptRef<ui::Button> button = tile->AddComponent<ui::Button>();
        button->set_targetGraphic(frame.Get());
        Kit::OnClick(button.Get(), this, "EnterLobby", name.substr(4));
    }
}

void LobbyEntry::EnterLobby(ScriptString* kindText)
{
    const std::string text = kindText != nullptr ? ScriptStringToUtf8(kindText) : std::string();
    const std::optional<int32_t> kind = ParseDecimalInt32(text);
    if (!kind || *kind < 0 || (*kind > 9 && *kind != WebLists::kKindTablesA && *kind != WebLists::kKindTablesB))
        return;
    LobbyController::ChooseGameKind(*kind);
    if (UIManager::HasInstance())
        UIManager::GetInstance()->ShowLoading(false, true);
    StartCoroutine(SignInAndEnter());
}

ScriptCoroutine LobbyEntry::SignInAndEnter() { return SignInToGameServerThenLoad(LobbyController::LobbySceneOfKind(LobbyController::currentGameKind), 0.0f); }

ScriptCoroutine SignInToGameServerThenLoad(std::string scene, float leadSeconds)
{
    // The lobby stands on the older game server: its room, its replies and the table joins. The
    // session signs in there first; a server that does not answer within the wait leaves the
    // lobby to its web lists alone.
    float waited = 0.0f;
    if (SessionManager::HasInstance())
    {
        SessionManager* session = SessionManager::GetInstance();
        LegacyEventHandlers& handlers = session->GetClient().Handlers();
        auto refused = std::make_shared<bool>(false);
        const int32_t token = handlers.ConnectionResult().Add([refused](bool success, const std::string&) { *refused = !success; });
        if (!session->Connected)
        {
            const SignInRunConfiguration::GameServerAddress& server = SignInRunConfiguration::GameServer();
            if (!server.host.empty())
            {
                session->SetHost(server.host);
                session->Port = server.port;
            }
            session->SetSettingsValue(session->GetHost()); // the host the lobby's ping indicator measures
            session->ConnectClient();
        }
        while (!session->Connected && !*refused && waited < LobbyLit::kEntrySignInSeconds)
        {
            co_yield ScriptRef<ScriptObject>();
            waited += api::Time::get_deltaTime();
        }
        handlers.ConnectionResult().Remove(token);
        if (session->Connected && !session->LoggedIn)
        {
            session->GetClient().SendLogin(session->Zone, PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName(), session->GetLoginCredential());
            while (!session->LoggedIn && session->Connected && waited < 2.0f * LobbyLit::kEntrySignInSeconds)
            {
                co_yield ScriptRef<ScriptObject>();
                waited += api::Time::get_deltaTime();
            }
        }
    }
    if (SessionManager::HasInstance() && SessionManager::GetInstance()->LoggedIn)
        NetworkEvents::GetInstance()->Attach(); // the lobby's joins are told to the network layer
    // The sign-in's own frames count towards the caller's lead: a quick sign-in keeps its timing.
    if (waited < leadSeconds)
        co_yield NewWaitForSeconds(leadSeconds - waited);
    LoadSceneAsync(scene);
}

void RegisterLobbyScreenClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "LobbyScreenScene") != nullptr)
        return;
    const ScriptType single = ScriptTypeOf(ScriptGetCorlibClasses().single);
    ScriptClass* scene = api::RegisterScriptClassOf<LobbyScreenScene>(image, "", "LobbyScreenScene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(scene, "listAfter", single, kScriptFieldPublic, GameKits::ScriptFieldOffset(&LobbyScreenScene::listAfter));
    ScriptAddVoidMethod<LobbyScreenScene, &LobbyScreenScene::Start>(scene, "Start");
    ScriptAddVoidMethod<LobbyScreenScene, &LobbyScreenScene::Update>(scene, "Update");
    ScriptClass* loading = api::RegisterScriptClassOf<LoadingScreenScene>(image, "", "LoadingScreenScene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(loading, "holdSeconds", single, kScriptFieldPublic, GameKits::ScriptFieldOffset(&LoadingScreenScene::holdSeconds));
    ScriptAddVoidMethod<LoadingScreenScene, &LoadingScreenScene::Start>(loading, "Start");
    ScriptAddVoidMethod<LoadingScreenScene, &LoadingScreenScene::Update>(loading, "Update");
    ScriptClass* entry = api::RegisterScriptClassOf<LobbyEntry>(image, "", "LobbyEntry", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<LobbyEntry, &LobbyEntry::Update>(entry, "Update");
    ScriptAddMethod(entry, "EnterLobby", { ScriptTypeOf(ScriptGetCorlibClasses().string) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                    [](void* target, void** args) {
                        static_cast<LobbyEntry*>(target)->EnterLobby(static_cast<ScriptString*>(args[0]));
                        return ScriptRef<ScriptObject>();
                    });
}
} // namespace Game
