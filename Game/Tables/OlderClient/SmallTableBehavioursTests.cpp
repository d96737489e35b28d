// The small behaviours beside the third table: the hue wheel, the three cells' names (a missing
// label, an index's sign), the palette by index, the position callback and the panel argument.
#include "Game/Tables/OlderClient/SmallTableBehaviours.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/Literals/TablePeripheryLiterals.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <climits>

namespace smalltablebehaviourstests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::TablePeriphery;

// The cases take sector borders, sector middles and values outside the range. For 11/12 scaled is
// 5.5, so the last sector with f = 0.5 gives (1, 0, 0.5); -3 and 7 are clamped to 0 and 1, both
// red.
TEST(IndexedLabel, TheHueWheelRunsFromRedBackToRed)
{
    const struct Case
    {
        float t;
        api::Color colour;
    } cases[] = {
        { 0.0f, api::Color(1, 0, 0, 1) },
        { 1.0f, api::Color(1, 0, 0, 1) },
        { 0.5f, api::Color(0, 1, 1, 1) },
        { 1.0f / 12.0f, api::Color(1, 0.5f, 0, 1) },
        { 0.25f, api::Color(0.5f, 1, 0, 1) },
        { 0.75f, api::Color(0.5f, 0, 1, 1) },
        { 11.0f / 12.0f, api::Color(1, 0, 0.5f, 1) },
        { -3.0f, api::Color(1, 0, 0, 1) }, // clamped
        { 7.0f, api::Color(1, 0, 0, 1) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        const api::Color got = IndexedLabel::HueColour(c.t);
        // The twelfths have no exact float value, so the channels are compared with a tolerance;
        // alpha is a constant and is compared exactly.
        EXPECT_NEAR(got.r, c.colour.r, 1e-5f);
        EXPECT_NEAR(got.g, c.colour.g, 1e-5f);
        EXPECT_NEAR(got.b, c.colour.b, 1e-5f);
        EXPECT_EQ(got.a, 1.0f);
    }
}

// Tries each cell class with and without a label. The cell object's name must change for the first
// two classes and stay "Cell" for the plain one, whether or not a label is given.
TEST(IndexedCells, NameTheirLabelAndObjectAfterTheIndex)
{
    componenttest::ComponentScope scope;
    const struct Case
    {
        const char* className;
        bool withLabel;
        int32_t index;
        bool renamesObject;
    } cases[] = {
        { "IndexedLabel", true, 7, true },
        { "IndexedLabel", false, -2, true },
        { "PaletteIndexedLabel", true, 0, true },
        { "PaletteIndexedLabel", false, 12, true },
        { "PlainIndexedLabel", true, 3, false },
        { "PlainIndexedLabel", false, 4, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.index) + (c.withLabel ? "" : " without a label"));
        ScriptRef<api::GameObject> cell = scope.MakeRectObject("Cell");
        // The label object exists in every case, even when the cell is not given it; its text
        // "before" then shows that the cell left it alone.
        ScriptRef<ui::Text> label = scope.MakeRectObject("Label", cell.Get())->AddComponent<ui::Text>();
        label->set_text(ScriptStringNew("before").Get());
        // Built from the prefix and the index here and not through CellName, so the expected name
        // does not depend on the code under test.
        const std::string name = std::string(lit::kCellNamePrefix) + std::to_string(c.index);
        ScriptRef<ui::Text> given = c.withLabel ? label : ScriptRef<ui::Text>();
        if (std::string(c.className) == "IndexedLabel")
        {
            // The component is added by class name, and its concrete type is needed to reach label
            // and SetIndex, since the three classes share no base that declares them. Hence one
            // branch for each class.
            ScriptRef<IndexedLabel> l = gamecomponenttest::Add<IndexedLabel>(cell.Get(), c.className);
            l->label = given;
            l->SetIndex(c.index);
        }
        else if (std::string(c.className) == "PaletteIndexedLabel")
        {
            ScriptRef<PaletteIndexedLabel> l = gamecomponenttest::Add<PaletteIndexedLabel>(cell.Get(), c.className);
            l->label = given;
            l->SetIndex(c.index); // no value target: nothing handed on
        }
        else
        {
            ScriptRef<PlainIndexedLabel> l = gamecomponenttest::Add<PlainIndexedLabel>(cell.Get(), c.className);
            l->label = given;
            l->SetIndex(c.index);
        }
        EXPECT_EQ(ScriptStringToUtf8(label->get_text().Get()), c.withLabel ? name : "before");
        EXPECT_EQ(ScriptStringToUtf8(cell->get_name().Get()), c.renamesObject ? name : "Cell");
        // Destroyed at once, its label with it, so the next case starts with a new cell and no
        // leftovers.
        api::Object::DestroyImmediate(cell.Get());
    }
}

// Checks both the static lookup and the value that arrives in the bar's image. INT_MIN has the
// absolute value 2147483648, which leaves 2 when divided by 3, and INT_MAX, 2147483647, leaves 1;
// -4 and 1 share entry 1.
TEST(PaletteIndexedLabel, HandsTheEntryOfTheIndexsAbsoluteValueModThree)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> cell = scope.MakeRectObject("Cell");
    ScriptRef<api::GameObject> bar = scope.MakeRectObject("Bar", cell.Get());
    ScriptRef<ui::Image> fill = bar->AddComponent<ui::Image>();
    fill->set_type(ui::Image::Type::Filled);
    ScriptRef<FillBar> target = gamecomponenttest::Add<FillBar>(bar.Get(), "FillBar");
    // The bar passes its fill on to this image, which is where the test reads the result.
    target->Fill = fill;
    ScriptRef<PaletteIndexedLabel> label = gamecomponenttest::Add<PaletteIndexedLabel>(cell.Get(), "PaletteIndexedLabel");
    // No label is given, so SetIndex only renames the cell before it reaches the bar.
    label->valueTarget = target;
    const struct Case
    {
        int32_t index;
        int32_t entry;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 0 }, { -4, 1 }, { -3, 0 }, { INT_MIN, 2 }, { INT_MAX, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        // Set back before each case, so an amount left by the previous index is not taken for this
        // one's.
        fill->set_fillAmount(0.0f);
        label->SetIndex(c.index);
        EXPECT_EQ(PaletteIndexedLabel::PaletteValue(c.index), lit::kValuePalette[c.entry]);
        EXPECT_FLOAT_EQ(fill->get_fillAmount(), lit::kValuePalette[c.entry]);
    }
}

// The notifier sits under a moved parent, so its local and world positions differ: (10, 0, 0) plus
// (1, 2, 3) gives (11, 2, 3). Receiving the local (1, 2, 3) would fail the test.
TEST(PositionNotifier, CallsBackWithItsTargetAndWorldPositionWhenItHasACallback)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> parent = scope.MakeObject("Parent");
    parent->get_transform()->set_position(api::Vector3(10, 0, 0));
    ScriptRef<api::GameObject> go = scope.MakeObject("Notifier");
    // With false the child keeps its local values instead of its place in the world; the local
    // position is set right after.
    go->get_transform()->SetParent(parent->get_transform().Get(), false);
    go->get_transform()->set_localPosition(api::Vector3(1, 2, 3));
    ScriptRef<PositionNotifier> notifier = gamecomponenttest::Add<PositionNotifier>(go.Get(), "PositionNotifier");
    notifier->Notify(); // no callback: nothing
    // A string serves as the target, since any script object will do.
    ScriptRef<ScriptObject> target(ScriptStringNew("seat 3").Get());
    notifier->target = target;
    std::vector<std::pair<ScriptObject*, api::Vector3>> calls;
    notifier->callback = [&](ScriptObject* t, api::Vector3 p) { calls.emplace_back(t, p); };
    notifier->Notify();
    // Stops here when the count is wrong, because the lines below read the first entry.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, target.Get());
    EXPECT_EQ(calls[0].second, api::Vector3(11, 2, 3));
}

// Without a value the argument holds null; with one it holds the very address it was given, not a
// copy, so the list has to outlive the use of the argument. An empty list is enough, because only
// the pointer is compared.
TEST(PanelArgument, IsMadeWithOrWithoutItsValue)
{
    componenttest::ComponentScope scope;
    const std::vector<ScriptRef<api::Texture2D>> captures;
    EXPECT_EQ(CaptureListArgument::New()->captures, nullptr);
    EXPECT_EQ(CaptureListArgument::New(&captures)->captures, &captures);
}
} // namespace smalltablebehaviourstests
