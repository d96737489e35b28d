// The picker box: the object tree it builds, the list's row count and scrollbar by item count,
// hidden first item and rows shown, the two selection events, opening and closing through the
// main button, the overlay and the rows, scrolling to the selection, disabled rows, the refusal
// of an unknown item kind, the item refresh and the re-fit after a resize.
#include "Game/Helpers/PickerBox.h"

#include "Game/Literals/HelpersLiterals.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/Scrollbar.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"
#include "UI/Layout/LayoutGroup.h"

#include <gtest/gtest.h>

namespace pickerboxtests
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::PickerBoxTexts;
using Game::PickerBox;
using Game::PickerItem;

// Each call makes a new texture and sprite, so sprites from two calls are different objects and
// the pointer comparisons in the tests can tell them apart.
ScriptRef<api::Sprite> MakeSprite()
{
    return api::Sprite::Create(api::Texture2D::New(4, 4).Get(), api::Rect(0, 0, 4, 4), api::Vector2(0.5f, 0.5f), 100.0f);
}

// A 180 by 40 picker under a canvas, woken after the test gave it its sprite and settings.
struct PickerFixture
{
    // Must stay the first member: members are initialised in declaration order, and the
    // initialisers of the canvas and the picker object already call it. It is also destroyed last,
    // after the references below it.
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> canvas = scope.MakeRectObject("Canvas");
    ScriptRef<api::GameObject> pickerObject = scope.MakeRectObject("Picker", canvas.Get());
    ScriptRef<PickerBox> picker;
    ScriptRef<api::Sprite> buttonSprite = MakeSprite();
    std::vector<int32_t> changed, selected;

    PickerFixture()
    {
        canvas->AddComponent<api::Canvas>();
        Rect(pickerObject.Get())->set_sizeDelta(api::Vector2(180, 40));
        // Switched off before the component is added, so that Awake waits for Wake. On an active
        // object the picker would wake inside AddGameComponent, before ButtonSprite is set below.
        pickerObject->SetActive(false);
        picker = componenttest::ComponentScope::AddGameComponent<PickerBox>(pickerObject.Get(), "PickerBox");
        picker->ButtonSprite = buttonSprite;
        // Both handlers capture this, so the fixture must stay where it was constructed; a copied
        // or moved one would still record into the original's vectors.
        picker->SelectionChanged.push_back([this](int32_t i) { changed.push_back(i); });
        picker->ItemSelected.push_back([this](int32_t i) { selected.push_back(i); });
    }
    void Wake() { pickerObject->SetActive(true); }
    // The cast is unchecked: pass only objects whose transform is a RectTransform, such as those
    // from MakeRectObject.
    static api::RectTransform* Rect(api::GameObject* go) { return static_cast<api::RectTransform*>(go->get_transform().Get()); }
    // Adds everything in one AddItems call. Numbering starts at 0 on each call, so the captions
    // match the item indexes only when the list was empty before: a count of 3 gives item 0, item
    // 1 and item 2.
    void AddCaptions(int count)
    {
        std::vector<PickerBox::ItemSource> sources;
        for (int i = 0; i < count; ++i)
            sources.emplace_back(std::string("item ") + std::to_string(i));
        picker->AddItems(sources);
    }
    api::RectTransform* Items() { return picker->get_ItemsRect(); }
    // Counts the children of the list, not the items. With the first item hidden, Row(0) is the
    // row of item 1.
    ScriptRef<api::GameObject> Row(int k) { return Items()->GetChild(k)->get_gameObject(); }
    std::string RowCaption(int k) { return scriptapitest::Utf8(Row(k)->get_transform()->Find(ScriptStringNew(lit::kPickerTextName).Get())->GetComponent<api::UI::Text>()->get_text().Get()); }
    std::string MainCaption() { return scriptapitest::Utf8(picker->get_MainTextRect()->GetComponent<api::UI::Text>()->get_text().Get()); }
    // Reads the overlay's own active flag. The overlay is built by the picker, so call this only
    // after Wake.
    bool Open() { return picker->Overlay->get_activeSelf(); }
    // Raises the button's click event directly, so no pointer input or event system is needed.
    // Here too k is a child position, not an item index.
    void ClickRow(int k) { Row(k)->GetComponent<api::UI::Button>()->get_onClick()->Invoke(); }
    void ClickMain() { picker->get_MainButtonRect()->GetComponent<api::UI::Button>()->get_onClick()->Invoke(); }
};

TEST(PickerBox, AnEmptyListBuildsThePartsWithoutRows)
{
    PickerFixture f;
    f.Wake();
    ASSERT_TRUE(f.picker->get_ButtonGroupRect() != nullptr);
    ASSERT_TRUE(f.picker->get_MainButtonRect() != nullptr);
    ASSERT_TRUE(f.picker->get_ArrowRect() != nullptr);
    ASSERT_TRUE(f.picker->get_HandleRect() != nullptr);
    // Asserted rather than expected, because Open and the parent checks below dereference the
    // overlay.
    ASSERT_TRUE(f.picker->Overlay);
    EXPECT_FALSE(f.Open());
    EXPECT_EQ(f.picker->Overlay->get_transform()->get_parent().Get(), f.canvas->get_transform().Get()) << "the overlay covers the canvas";
    EXPECT_EQ(f.picker->get_ScrollPanelRect()->get_parent().Get(), f.picker->Overlay->get_transform().Get());
    EXPECT_EQ(f.Items()->get_childCount(), 0);
    EXPECT_TRUE(f.picker->RowObjects.empty());
    EXPECT_EQ(f.MainCaption(), "");
    // With nothing selected the picture part still exists; it is hidden by a zero alpha, not
    // removed.
    EXPECT_FLOAT_EQ(f.picker->get_MainImageRect()->GetComponent<api::UI::Image>()->get_color().a, 0.0f);
    EXPECT_EQ(f.picker->get_MainButtonRect()->GetComponent<api::UI::Image>()->get_sprite().Get(), f.buttonSprite.Get());
    EXPECT_EQ(f.picker->get_MainButtonRect()->get_sizeDelta(), api::Vector2(180, 40));
}

// Expected sizes follow from a 40 high control. Rows are the smaller of the listed items and the
// rows shown, and the bar is 20 wide only when some listed items do not fit. For 6 items with 4
// shown: 4 rows, panel height 160, cells 160 wide, sliding area 140. For 5 items with the first
// hidden, exactly 4 are listed, so there is no bar and the cells stay 180 wide.
TEST(PickerBox, RowsAndScrollbarFollowTheItemCountAndRowsShown)
{
    const struct Case
    {
        int items;
        bool hideFirst;
        int32_t shown;
        int rows;
        float bar;
    } cases[] = {
        { 6, false, 4, 4, 20 }, // scrolls: a bar, rows narrower by its width
        { 4, false, 4, 4, 0 },
        { 3, true, 4, 2, 0 },   // item 0 counts but is not listed
        { 5, true, 4, 4, 0 },
        { 6, true, 4, 4, 20 },
        { 2, false, 1, 1, 20 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.items << " items, hide " << c.hideFirst << ", shown " << c.shown);
        PickerFixture f;
        f.Wake();
        f.picker->set_ItemsToDisplay(c.shown);
        // The setter is called only for true, so the other cases also depend on the control
        // starting with its first item listed.
        if (c.hideFirst)
            f.picker->set_HideFirstItem(true);
        f.AddCaptions(c.items);
        EXPECT_EQ(f.picker->RowCount(), c.rows);
        EXPECT_FLOAT_EQ(f.picker->BarWidth(), c.bar);
        EXPECT_FLOAT_EQ(f.picker->get_ScrollbarRect()->get_sizeDelta().x, c.bar);
        EXPECT_FLOAT_EQ(f.picker->get_ScrollbarRect()->get_sizeDelta().y, 40.0f * float(c.rows));
        EXPECT_FLOAT_EQ(f.picker->get_ScrollPanelRect()->get_rect().get_height(), 40.0f * float(c.rows));
        // The sliding area is shorter than the bar by the bar's width, and the handle reaches half
        // that width past its anchors, as checked below: with a 20 wide bar, 140 and 10.
        EXPECT_FLOAT_EQ(f.picker->get_SlidingAreaRect()->get_sizeDelta().y, 40.0f * float(c.rows) - c.bar);
        EXPECT_EQ(f.Items()->GetComponent<api::UI::GridLayoutGroup>()->get_cellSize(), api::Vector2(180.0f - c.bar, 40.0f));
        EXPECT_FLOAT_EQ(f.Items()->get_rect().get_width(), 180.0f - c.bar);
        EXPECT_EQ(f.picker->get_HandleRect()->get_offsetMax(), api::Vector2(0.5f * c.bar, 0.5f * c.bar));
        const int listed = c.items - (c.hideFirst ? 1 : 0);
        // Every listed item gets a row object, including those scrolled out of view: 6 children
        // for 6 items although only 4 rows show.
        ASSERT_EQ(f.Items()->get_childCount(), listed);
        const int first = c.hideFirst ? 1 : 0;
        // The row's name carries the item index, not the child position, so with the first item
        // hidden the first child is numbered 1.
        EXPECT_EQ(scriptapitest::Utf8(f.Row(0)->get_name().Get()), std::string(lit::kPickerItemNamePrefix) + std::to_string(first));
        EXPECT_EQ(f.RowCaption(0), "item " + std::to_string(first));
    }
}

TEST(PickerBox, ARowClickSelectsClosesAndRaisesTheEvents)
{
    PickerFixture f;
    f.Wake();
    int ran = 0;
    f.AddCaptions(2);
    f.picker->AddItems({ PickerItem::Create("chosen", [&] { ++ran; }) });
    EXPECT_EQ(f.MainCaption(), "item 0") << "item 0 is selected at first";
    f.ClickMain();
    ASSERT_TRUE(f.Open()) << "the main button opens the list";
    f.ClickRow(2);
    // The same toggle opens and closes the list, so a click handled twice would leave it open
    // again.
    EXPECT_FALSE(f.Open()) << "a row click closes the list once";
    EXPECT_EQ(f.picker->get_SelectedIndex(), 2);
    EXPECT_EQ(f.MainCaption(), "chosen");
    EXPECT_EQ(f.changed, (std::vector<int32_t>{ 2 }));
    EXPECT_EQ(f.selected, (std::vector<int32_t>{ 2 }));
    EXPECT_EQ(ran, 1);
    // The same item again: selected, not changed.
    f.ClickMain();
    f.ClickRow(2);
    EXPECT_EQ(f.changed, (std::vector<int32_t>{ 2 }));
    EXPECT_EQ(f.selected, (std::vector<int32_t>{ 2, 2 }));
    EXPECT_EQ(ran, 2);
    // The overlay closes the list without a selection.
    f.ClickMain();
    f.picker->Overlay->GetComponent<api::UI::Button>()->get_onClick()->Invoke();
    EXPECT_FALSE(f.Open());
    EXPECT_EQ(f.selected.size(), 2u);
}

TEST(PickerBox, SelectingIgnoresNegativeUnchangedAndOutOfRangeIndexes)
{
    PickerFixture f;
    f.Wake();
    f.AddCaptions(3);
    // With three items, 3 is the first index past the end, and 0 is refused as unchanged because
    // item 0 is already selected. The selection is checked once after all four calls.
    for (int32_t index : { -1, 3, 0, 7 })
        f.picker->set_SelectedIndex(index);
    EXPECT_EQ(f.picker->get_SelectedIndex(), 0);
    EXPECT_EQ(f.MainCaption(), "item 0");
    f.picker->set_SelectedIndex(1);
    EXPECT_EQ(f.MainCaption(), "item 1");
    EXPECT_TRUE(f.changed.empty()) << "only a click raises the events";
    EXPECT_TRUE(f.selected.empty());
}

// The rows shown are left at their initial value, which these offsets need to be 4. The offset is
// the smallest that brings the selection into view: item 5 needs 5 - 3 = 2, item 4 needs 1, and
// items 3 and 0 already fit on the first page.
TEST(PickerBox, OpeningScrollsTheSelectedRowIntoTheLastVisibleRow)
{
    const struct Case
    {
        int32_t selectedIndex;
        int32_t offset;
    } cases[] = { { 5, 2 }, { 3, 0 }, { 4, 1 }, { 0, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.selectedIndex);
        PickerFixture f;
        f.Wake();
        f.AddCaptions(6);
        f.picker->set_SelectedIndex(c.selectedIndex);
        f.ClickMain();
        ASSERT_TRUE(f.Open());
        EXPECT_EQ(f.picker->ScrollOffset, c.offset);
        // The content moves up by one 40 high row per step, so offset 2 puts it at y 80.
        EXPECT_FLOAT_EQ(f.Items()->get_anchoredPosition().y, 40.0f * float(c.offset));
    }
    // Back up from a low selection after scrolling down, and never past the last full page.
    PickerFixture f;
    f.Wake();
    f.AddCaptions(6);
    // Deliberately out of range: six items with four shown allow offsets 0 to 2. With item 0
    // selected the list must come back to 0; with item 5 selected, further down, the 9 is cut to
    // 2.
    f.picker->ScrollOffset = 9;
    f.picker->ScrollToSelection();
    EXPECT_EQ(f.picker->ScrollOffset, 0);
    f.picker->set_SelectedIndex(5);
    f.picker->ScrollOffset = 9;
    f.picker->ScrollToSelection();
    EXPECT_EQ(f.picker->ScrollOffset, 2);
}

TEST(PickerBox, ClosingByAClickKeepsTheScrolledPosition)
{
    PickerFixture f;
    f.Wake();
    f.AddCaptions(8);
    f.ClickMain();
    // The player dragged the list down by two and a half rows.
    f.Items()->set_anchoredPosition(api::Vector2(0, 100));
    // Closing with a direct click takes the offset from where the list stands: 100 / 40 = 2.5,
    // which becomes 2. Rounding halves up would give 3.
    f.picker->TogglePanel(true);
    EXPECT_EQ(f.picker->ScrollOffset, 2) << "halves round to even";
    // Reopening scrolls back to the selected item 0, so the kept offset 2 is replaced by 0. The
    // next close passes false and must ignore the 140, which would otherwise read as 3.5 rows.
    f.picker->TogglePanel(false);
    f.Items()->set_anchoredPosition(api::Vector2(0, 140));
    f.picker->TogglePanel(false);
    EXPECT_EQ(f.picker->ScrollOffset, 0) << "the list opened on the selection; a close without a click keeps it";
}

TEST(PickerBox, ADisabledItemsRowIsGreyAndCannotBeClicked)
{
    PickerFixture f;
    f.Wake();
    f.picker->AddItems({ std::string("on"), PickerItem::Create("off", nullptr, true) });
    ASSERT_EQ(f.Items()->get_childCount(), 2);
    const api::Color grey = f.Row(1)->get_transform()->Find(ScriptStringNew(lit::kPickerTextName).Get())->GetComponent<api::UI::Text>()->get_color();
    EXPECT_NEAR(grey.r, 174.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(grey.g, 174.0f / 255.0f, 1e-6f);
    // The flag is checked instead of clicking the row, since ClickRow raises the event itself and
    // does not go through a pointer press.
    EXPECT_FALSE(f.Row(1)->GetComponent<api::UI::Button>()->get_interactable());
    EXPECT_TRUE(f.Row(0)->GetComponent<api::UI::Button>()->get_interactable());
    const api::Color black = f.Row(0)->get_transform()->Find(ScriptStringNew(lit::kPickerTextName).Get())->GetComponent<api::UI::Text>()->get_color();
    EXPECT_FLOAT_EQ(black.r, 0.0f);
}

TEST(PickerBox, AnItemOfAnotherKindIsRefusedAndTheItemsStay)
{
    PickerFixture f;
    f.Wake();
    f.AddCaptions(2);
    ScriptRef<api::Sprite> sprite = MakeSprite();
    const auto raised = bindingstest::Catch([&] {
        // The acceptable text comes first on purpose: it must not be kept when the later element
        // is refused, so all elements have to convert before any is appended.
        f.picker->AddItems({ std::string("kept out"), ScriptRef<ScriptObject>(f.canvas.Get()) });
    });
    EXPECT_EQ(raised.className, "System.ArgumentException");
    EXPECT_EQ(raised.message, lit::kPickerBadItemMessage);
    EXPECT_EQ(f.picker->get_Items().size(), 2u);
    // Texts and sprites handed over as script objects convert as themselves.
    f.picker->AddItems({ ScriptRef<ScriptObject>(ScriptStringNew("typed").Get()), ScriptRef<ScriptObject>(sprite.Get()), sprite });
    ASSERT_EQ(f.picker->get_Items().size(), 5u);
    EXPECT_EQ(f.picker->get_Items()[2]->Caption, "typed");
    EXPECT_EQ(f.picker->get_Items()[3]->Image.Get(), sprite.Get());
    EXPECT_EQ(f.picker->get_Items()[4]->Image.Get(), sprite.Get());
    f.picker->ClearItems();
    EXPECT_EQ(f.Items()->get_childCount(), 0);
    EXPECT_EQ(f.MainCaption(), "");
}

TEST(PickerBox, PicturesMoveTheCaptionsAndAChangedItemRefreshesTheButton)
{
    PickerFixture f;
    f.Wake();
    ScriptRef<api::Sprite> sprite = MakeSprite();
    f.picker->AddItems({ PickerItem::Create("first", sprite.Get(), false), std::string("second") });
    const float pictureWidth = f.picker->get_MainImageRect()->get_sizeDelta().x;
    EXPECT_FLOAT_EQ(pictureWidth, 32.0f) << "the row height less 8";
    api::UI::Image* mainImage = f.picker->get_MainImageRect()->GetComponent<api::UI::Image>().Get();
    EXPECT_EQ(mainImage->get_sprite().Get(), sprite.Get());
    EXPECT_FLOAT_EQ(mainImage->get_color().a, 1.0f);
    // The caption starts 8 past the picture: 32 + 8 = 40.
    EXPECT_FLOAT_EQ(f.picker->get_MainTextRect()->get_offsetMin().x, pictureWidth + 8.0f);
    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(static_cast<api::RectTransform*>(f.Row(k)->get_transform()->Find(ScriptStringNew(lit::kPickerTextName).Get()).Get())->get_offsetMin().x,
                        pictureWidth + 8.0f)
            << "every row makes room when any item has a picture";
    }
    // Nothing is reselected here; the setter reaches the button through the item's OnUpdate
    // callback, which the control set when it took the item.
    f.picker->get_Items()[0]->set_Caption("renamed");
    EXPECT_EQ(f.MainCaption(), "renamed");
    f.picker->set_SelectedIndex(1);
    EXPECT_FLOAT_EQ(mainImage->get_color().a, 0.0f);
    // The main caption depends on the selected item alone and returns to 10 for an item without a
    // picture, while the rows share one offset for the whole list.
    EXPECT_FLOAT_EQ(f.picker->get_MainTextRect()->get_offsetMin().x, 10.0f);
    // Not interactable: the button says so and an open list closes.
    f.picker->set_SelectedIndex(0);
    f.ClickMain();
    f.picker->set_Interactable(false);
    EXPECT_FALSE(f.picker->get_MainButtonRect()->GetComponent<api::UI::Button>()->get_interactable());
    EXPECT_NEAR(mainImage->get_color().a, 128.0f / 255.0f, 1e-6f) << "the disabled colour";
}

TEST(PickerBox, AResizeRefitsTheButtonAndTheList)
{
    PickerFixture f;
    f.Wake();
    f.AddCaptions(6);
    PickerFixture::Rect(f.pickerObject.Get())->set_sizeDelta(api::Vector2(240, 30));
    // Row height follows the control's height, so the new size changes every row: cells become 240
    // - 20 = 220 by 30, and four rows make the open panel 120 high.
    f.picker->UpdateLayout();
    EXPECT_EQ(f.picker->get_ButtonGroupRect()->get_sizeDelta(), api::Vector2(240, 30));
    EXPECT_EQ(f.picker->get_MainButtonRect()->get_sizeDelta(), api::Vector2(240, 30));
    EXPECT_FLOAT_EQ(f.picker->get_ArrowRect()->get_sizeDelta().x, 30.0f);
    EXPECT_EQ(f.Items()->GetComponent<api::UI::GridLayoutGroup>()->get_cellSize(), api::Vector2(220, 30));
    f.ClickMain();
    EXPECT_FLOAT_EQ(f.picker->get_ScrollPanelRect()->get_rect().get_width(), 240.0f);
    EXPECT_FLOAT_EQ(f.picker->get_ScrollPanelRect()->get_rect().get_height(), 120.0f);
    EXPECT_EQ(f.picker->get_ScrollPanelRect()->get_parent().Get(), f.picker->Overlay->get_transform().Get());
}

TEST(PickerBox, BuiltPartsAreReusedAndRowsAreCounted)
{
    PickerFixture f;
    f.Wake();
    f.AddCaptions(3);
    // Set after the items were added, unlike the sizing test, so three existing rows must be
    // relisted as two. RowObjects has to be replaced by the redraw, not appended to.
    f.picker->set_HideFirstItem(true);
    ASSERT_EQ(f.picker->RowObjects.size(), 2u) << "the rows of the last redraw";
    EXPECT_EQ(f.picker->RowObjects[0].Get(), f.Row(0).Get());
    api::UI::Navigation none = api::UI::Navigation::get_defaultNavigation();
    none.set_mode(api::UI::Navigation::Mode::None);
    // The index counts rows, not items: 1 is the second row, which shows item 2 here. So 2 is
    // already past the rows, although it is a valid item index.
    f.picker->SetItemNavigation(none, 1);
    EXPECT_EQ(f.picker->RowObjects[1]->GetComponent<api::UI::Button>()->get_navigation().get_mode(), api::UI::Navigation::Mode::None);
    EXPECT_NE(f.picker->RowObjects[0]->GetComponent<api::UI::Button>()->get_navigation().get_mode(), api::UI::Navigation::Mode::None);
    f.picker->SetItemNavigation(none, 2); // past the rows: nothing
    // A second picker on an object that already holds the parts keeps them.
    ScriptRef<api::GameObject> copy = api::Object::Instantiate<api::GameObject>(f.pickerObject.Get(), f.canvas->get_transform().Get(), false);
    ScriptRef<PickerBox> second = copy->GetComponent<PickerBox>();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->get_ButtonGroupRect()->get_parent().Get(), copy->get_transform().Get());
    EXPECT_EQ(copy->get_transform()->get_childCount(), 1) << "the button group alone: nothing rebuilt beside it";
}
} // namespace pickerboxtests
