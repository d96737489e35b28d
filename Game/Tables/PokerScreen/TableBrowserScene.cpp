#include "Game/Tables/PokerScreen/TableBrowserScene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/TableListResponse.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/PokerScreen/TableBrowser.h"
#include "Game/Tables/PokerScreen/TableListView.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace Game::TableViews
{
namespace tablebrowserscene_detail
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::TableBrowserTexts;

// Places are given by their pivot, which is their anchor: a left-anchored node's x is its left
// edge, a top-anchored node's y its top edge. The list's frame: under the header and the
// filters, over the bottom edge.
constexpr float kListTop = -150.0f;
constexpr float kListWidth = 616.0f;
constexpr float kRowWidth = 592.0f;
constexpr float kRowHeight = 36.0f;
constexpr float kRowSpacing = 4.0f;
// The row under the interface's header bar: the kind's header at the list's left end, the three
// request buttons (112 wide, 8 apart) ending at its right end.
constexpr float kHeaderRowTop = -64.0f;
constexpr float kRequestsWidth = 3.0f * 112.0f + 2.0f * 8.0f;
constexpr float kKindHeaderWidth = kListWidth - kRequestsWidth - 16.0f;

using Kit::Style;

Kit::Place Left(float x, float y, float width, float height) { return Kit::Place{ 0.0f, 0.5f, x, y, width, height }; }
Kit::Place Top(float x, float y, float width, float height) { return Kit::Place{ 0.5f, 1.0f, x, y, width, height }; }

ScriptRef<ui::Text> Cell(api::GameObject* row, const char* name, float x, float width, int32_t alignment, bool bold)
{
    ScriptRef<api::GameObject> cell = Kit::Node(name, row, Left(x, 0.0f, width, kRowHeight));
    return Kit::AddText(cell.Get(), std::string(), Style(13, bold ? Kit::kGold : Kit::kText, bold, alignment));
}

// One row: its plate (the press), name, amounts, players, status and the two marks.
ScriptRef<TableListRow> Row(api::GameObject* parent, const char* name, const Kit::Place& place, TableBrowser* browser)
{
    ScriptRef<api::GameObject> node = Kit::Node(name, parent, place);
    ScriptRef<ui::Image> plate = Kit::AddImage(node.Get(), Kit::kPlate);
    plate->set_raycastTarget(true);
    ScriptRef<TableListRow> row = node->AddComponent<TableListRow>();
    row->browser = ScriptRef<TableBrowser>(browser);
    row->rowGraphic = plate;
    row->evenColor = api::Color(1.0f, 1.0f, 1.0f, 1.0f);
    row->oddColor = api::Color(0.86f, 0.89f, 0.95f, 1.0f);
    row->nameText = Cell(node.Get(), "Name", 28.0f, 164.0f, 3, true);
    row->firstAmountsText = Cell(node.Get(), "Stakes", 196.0f, 110.0f, 4, false);
    row->secondAmountsText = Cell(node.Get(), "BuyIn", 310.0f, 110.0f, 4, false);
    row->playersText = Cell(node.Get(), "Players", 424.0f, 60.0f, 4, false);
    row->statusText = Cell(node.Get(), "Status", 488.0f, 80.0f, 4, false);
    ScriptRef<api::GameObject> star = Kit::Node("MarkA", node.Get(), Left(568.0f, 0.0f, 18.0f, 18.0f));
    Kit::AddImage(star.Get(), Kit::kIconStar, Kit::kGold);
    row->markA = star;
    ScriptRef<api::GameObject> lock = Kit::Node("MarkB", node.Get(), Left(6.0f, 0.0f, 16.0f, 16.0f));
    Kit::AddImage(lock.Get(), Kit::kIconLock, Kit::kTextMuted);
    row->markB = lock;
    ScriptRef<ui::Button> press = node->AddComponent<ui::Button>();
    press->set_targetGraphic(plate.Get());
    Kit::OnClick(press.Get(), row.Get(), "OnClick");
    node->SetActive(false);
    return row;
}

// An order switch of the filter panel, named after its category.
ScriptRef<ui::Toggle> Switch(api::GameObject* parent, const char* name, const Kit::Place& place, const char* key)
{
    ScriptRef<api::GameObject> node = Kit::Node(name, parent, place);
    ScriptRef<api::GameObject> box = Kit::Node("Box", node.Get(), Left(0.0f, 0.0f, 20.0f, 20.0f));
    ScriptRef<ui::Image> frame = Kit::AddImage(box.Get(), Kit::kField);
    frame->set_raycastTarget(true);
    ScriptRef<ui::Image> check = Kit::AddImage(Kit::FillNode("Check", box.Get(), 2.0f).Get(), Kit::kIconCheck, Kit::kTextDark);
    Kit::AddLabel(Kit::Node("Label", node.Get(), Left(26.0f, 0.0f, place.width - 26.0f, 18.0f)).Get(), key,
                  Style(12, Kit::kText, false, 3));
    ScriptRef<ui::Toggle> toggle = node->AddComponent<ui::Toggle>();
    toggle->set_targetGraphic(frame.Get());
    toggle->graphic = check;
    toggle->set_isOn(false);
    return toggle;
}
} // namespace tablebrowserscene_detail

void TableCategoryButton::Press()
{
    if (IsAlive(browser.Get()))
        browser->RequestTables(get_gameObject().Get());
}

TableBrowser* BuildTableBrowserScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas)
{
    namespace d = tablebrowserscene_detail;
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    Kit::AddImage(Kit::FillNode("Background", canvas).Get(), Kit::kBackground);

    // The filter panel first: the browser finds it on its object as it wakes.
    ScriptRef<TableBrowserFilters> filters = root->AddComponent<TableBrowserFilters>();
    ScriptRef<TableBrowser> browser = root->AddComponent<TableBrowser>();
    filters->browser = browser;
    browser->filters = filters;
    root->AddComponent<TableBrowserJoin>();

    // The header: the kind's emblem and title at the left of the request buttons' row, under the
    // interface's header bar (at the screen's top the bar's balance lay over the title). A long
    // title ("TOURNAMENT TABLES") shrinks to end before the buttons.
    ScriptRef<api::GameObject> header = Kit::Node("KindHeader", canvas, d::Top((d::kKindHeaderWidth - d::kListWidth) / 2.0f, d::kHeaderRowTop + 2.0f, d::kKindHeaderWidth, 34.0f));
    ScriptRef<api::GameObject> icon = Kit::Node("Icon", header.Get(), d::Left(0.0f, 0.0f, 30.0f, 30.0f));
    Kit::AddImage(icon.Get(), Kit::kGameEmblems[1]);
    ScriptRef<ui::Text> title = Kit::AddLabel(Kit::Node("Title", header.Get(), d::Left(38.0f, 0.0f, d::kKindHeaderWidth - 38.0f, 34.0f)).Get(),
                                              d::lit::kTablesTitleKey, d::Style(22, Kit::kGold, true, 3));
    title->set_resizeTextForBestFit(true);
    title->set_resizeTextMinSize(12);
    title->set_resizeTextMaxSize(22);
    filters->kindHeader = header->get_transform();
    const int32_t kinds[2] = { WebLists::kKindTablesA, WebLists::kKindTablesB };
    for (size_t i = 0; i < 2; ++i)
        filters->kindEntries.push_back(GameKindEntry{ kinds[i], d::lit::kKindTitleKeys[i], Kit::LoadSprite(Kit::kGameEmblems[i + 1]) });

    // The request buttons, named after the categories they ask for.
    ScriptRef<api::GameObject> requests = Kit::Node(kTableBrowserRequestsName, canvas, d::Top((d::kListWidth - d::kRequestsWidth) / 2.0f, d::kHeaderRowTop, d::kRequestsWidth, 30.0f));
    for (size_t i = 0; i < 3; ++i)
    {
        ScriptRef<ui::Button> button = Kit::AddButton(requests.Get(), d::lit::kRequestCategories[i], d::Left(float(i) * 120.0f, 0.0f, 112.0f, 30.0f),
                                                      i == 0 ? Kit::kButtonGold : Kit::kButtonDark, d::lit::kRequestKeys[i], d::Style(13, Kit::kText, true));
        ScriptRef<TableCategoryButton> press = button->get_gameObject()->AddComponent<TableCategoryButton>();
        press->browser = browser;
        Kit::OnClick(button.Get(), press.Get(), "Press");
    }

    // The filters: three order switches in one group, hide-full and the search field.
    ScriptRef<api::GameObject> panel = Kit::Node("Filters", canvas, d::Top(0.0f, -106.0f, d::kListWidth, 32.0f));
    ScriptRef<ToggleGroupEvents> selector = panel->AddComponent<ToggleGroupEvents>();
    selector->Group = panel->AddComponent<ui::ToggleGroup>();
    selector->Group->set_allowSwitchOff(true);
    selector->ActiveChanged = ActiveTogglesEvent::New();
    ScriptRef<ScriptArray> toggles = ScriptArrayNew(api::ScriptClassOf<ui::Toggle>(), 3);
    const char* const orders[3] = { d::lit::kCategoryName, d::lit::kCategoryFirst, d::lit::kCategoryThird };
    for (size_t i = 0; i < 3; ++i)
    {
        ScriptRef<ui::Toggle> toggle = d::Switch(panel.Get(), orders[i], d::Left(8.0f + float(i) * 96.0f, 0.0f, 92.0f, 28.0f), d::lit::kOrderKeys[i]);
        toggle->set_group(selector->Group.Get());
        toggles->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(toggle.Get()).Detach();
    }
    selector->Toggles = toggles;
    selector->OnEnable();
    filters->categorySelector = selector;
    filters->hideFullToggle = d::Switch(panel.Get(), "HideFull", d::Left(300.0f, 0.0f, 120.0f, 28.0f), d::lit::kTablesHideFullKey);
    filters->searchField = Kit::AddField(panel.Get(), "Search", d::Left(440.0f, 0.0f, 168.0f, 28.0f), d::lit::kTablesSearchKey, Kit::kIconSearch, false);

    // The list: the frame, the rows' parent with its rows, and the pool of further rows.
    ScriptRef<api::GameObject> frame = Kit::Node("List", canvas, d::Top(0.0f, d::kListTop, d::kListWidth, 316.0f));
    Kit::AddImage(frame.Get(), Kit::kPanel);
    ScriptRef<api::GameObject> rows = Kit::Node(kTableBrowserRowsName, frame.Get(), d::Top(0.0f, -12.0f, d::kRowWidth, 292.0f));
    for (int32_t i = 0; i < kTableBrowserRows; ++i)
        d::Row(rows.Get(), "Row", d::Top(0.0f, -float(i) * (d::kRowHeight + d::kRowSpacing), d::kRowWidth, d::kRowHeight),
               browser.Get());
    ScriptRef<api::GameObject> spare = Kit::Node("RowPrefab", root, d::Top(0.0f, 0.0f, d::kRowWidth, d::kRowHeight));
    ScriptRef<TableListRow> prefab = d::Row(spare.Get(), "Row", d::Top(0.0f, 0.0f, d::kRowWidth, d::kRowHeight), browser.Get());
    ScriptRef<TableListView> list = frame->AddComponent<TableListView>();
    list->content = rows->get_transform();
    list->rowPrefab = prefab->get_transform();
    list->poolName = d::lit::kRowPoolName;
    GameKits::PoolRegistry::Create(root, d::lit::kRowPoolName);
    filters->listView = list;

    // Wired now: the panel listens to its controls from here on.
    filters->Unsubscribe();
    filters->Subscribe();
    return browser.Get();
}

void TableBrowserScene::Awake()
{
    ScriptRef<OrvexEngine::GameObject> canvas = Kit::PrepareCanvas(kTableBrowserCanvasName);
    OrvexEngine::GameObject* self = get_gameObject().Get();
    browser = BuildTableBrowserScreen(self, canvas ? canvas.Get() : self);
    // Entered as a kind's lobby, the browser takes down the entry's loading overlay, as the
    // lobby does as it starts; the list's request shows it again while it runs.
    if (UIManager::HasInstance())
        UIManager::GetInstance()->HideLoading(true);
}

void RegisterTableBrowserSceneClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "Table2BrowserScene") != nullptr)
        return;
    ScriptClass* press = api::RegisterScriptClassOf<TableCategoryButton>(image, "", "Table2CategoryButton", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<TableCategoryButton, &TableCategoryButton::Press>(press, "Press");
    ScriptClass* scene = api::RegisterScriptClassOf<TableBrowserScene>(image, "", "Table2BrowserScene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<TableBrowserScene, &TableBrowserScene::Awake>(scene, "Awake");
}
} // namespace Game::TableViews
