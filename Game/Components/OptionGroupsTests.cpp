#include "Game/Components/OptionGroups.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "ScriptApi/Rendering/Texture.h"

#include <gtest/gtest.h>

namespace optiongroupstests
{
using namespace Game;
using namespace gamecomponenttest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

ScriptRef<api::Sprite> NewSprite() { return api::NewScriptObject<api::Sprite>(); }

// A row: a caption (child 0, no button) and buttons A, B, C, D; the selected look is checked
// by sprite and text colour.
struct RowFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> row = scope.MakeRectObject("Row");
    OptionGroupStyle style;
    OptionValue current;
    std::vector<std::string> actions;

    RowFixture()
    {
        scope.MakeRectObject("Caption", row.Get())->AddComponent<ui::Text>();
        for (const char* name : { "A", "B", "C", "D" })
            MakeButton(scope, name, row.Get());
        style.container = row;
        style.firstIndex = 1;
        style.normalSprite = NewSprite();
        style.selectedSprite = NewSprite();
        style.normalText = OptionColors::kTabNormal;
        style.selectedText = OptionColors::kTabSelected;
        style.afterSelecting = [this](const std::string& value) { actions.push_back(value); };
    }

    api::Transform* Button(int index) { return row->get_transform()->GetChild(index).Get(); }
    ui::Image* ImageOf(int index) { return Button(index)->GetComponent<ui::Image>().Get(); }
    ui::Text* TextOf(int index) { return Button(index)->GetChild(0)->GetComponent<ui::Text>().Get(); }

    // The child indices that show the selected look, and whether the others all show the normal one.
    std::vector<int> Selected(bool& othersNormal)
    {
        std::vector<int> selected;
        othersNormal = true;
        for (int i = 1; i <= 4; ++i)
        {
            const bool isSelected = ImageOf(i)->get_sprite().Get() == style.selectedSprite.Get();
            if (isSelected)
            {
                selected.push_back(i);
                EXPECT_EQ(TextOf(i)->get_color(), style.selectedText);
            }
            else if (ImageOf(i)->get_sprite().Get() != style.normalSprite.Get() || !(TextOf(i)->get_color() == style.normalText))
                othersNormal = false;
        }
        return selected;
    }
};

TEST(HighlightOption, SelectsTheNamedButtonOnlyWhenTheValueChanges)
{
    RowFixture f;
    const api::Color caption = f.row->get_transform()->GetChild(0)->GetComponent<ui::Text>()->get_color();
    const struct
    {
        OptionValue value;
        std::vector<int> selected;
        std::vector<std::string> actions; // all after-selecting runs so far
        OptionValue stored;
    } cases[] = {
        { "B", { 2 }, { "B" }, "B" },
        { "B", { 2 }, { "B" }, "B" },                   // the same value: nothing, no action
        { " C ", { 3 }, { "B", " C " }, " C " },         // trimmed to find, stored as given
        { "C", { 3 }, { "B", " C ", "C" }, "C" },        // differs from " C ": a new pass
        { "Z", {}, { "B", " C ", "C" }, "Z" },           // names no button: all normal, no action
        { std::nullopt, {}, { "B", " C ", "C" }, std::nullopt },
        { std::nullopt, {}, { "B", " C ", "C" }, std::nullopt },
        { "A", { 1 }, { "B", " C ", "C", "A" }, "A" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value.value_or("<none>"));
        HighlightOption(f.style, f.current, c.value);
        bool othersNormal = false;
        EXPECT_EQ(f.Selected(othersNormal), c.selected);
        EXPECT_TRUE(othersNormal);
        EXPECT_EQ(f.actions, c.actions);
        EXPECT_EQ(f.current, c.stored);
    }
    EXPECT_EQ(f.row->get_transform()->GetChild(0)->GetComponent<ui::Text>()->get_color(), caption)
        << "the caption before the first index is never touched";
}

TEST(HighlightOption, AFixedLastIndexLeavesLaterButtonsAsTheyWere)
{
    RowFixture f;
    HighlightOption(f.style, f.current, "D");
    f.style.lastIndex = 2;
    HighlightOption(f.style, f.current, "B");
    EXPECT_EQ(f.ImageOf(2)->get_sprite().Get(), f.style.selectedSprite.Get());
    EXPECT_EQ(f.ImageOf(3)->get_sprite().Get(), f.style.normalSprite.Get());
    EXPECT_EQ(f.ImageOf(4)->get_sprite().Get(), f.style.selectedSprite.Get()) << "beyond the last index: kept";
}

TEST(HighlightOption, ASelectedTabShowsItsTextOnItsNamedChild)
{
    RowFixture f;
    ScriptRef<api::GameObject> label = f.scope.MakeRectObject("SelectedLabel", f.Button(2)->get_gameObject().Get());
    ScriptRef<ui::Text> selectedLabel = label->AddComponent<ui::Text>();
    f.style.selectedTextChild = "SelectedLabel";
    HighlightOption(f.style, f.current, "B");
    EXPECT_EQ(selectedLabel->get_color(), f.style.selectedText);
    EXPECT_EQ(f.TextOf(2)->get_color(), f.style.normalText) << "the first child keeps the normal colour";
}

TEST(HighlightOption, AButtonWithoutItsImageIsASceneErrorWhereThePassHasGot)
{
    RowFixture f;
    api::Object::DestroyImmediate(f.ImageOf(3));
    const bindingstest::Raised raised = bindingstest::Catch([&] { HighlightOption(f.style, f.current, "A"); });
    EXPECT_TRUE(raised.raised);
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(f.ImageOf(1)->get_sprite().Get(), f.style.normalSprite.Get()) << "the buttons before it were done";
    EXPECT_EQ(f.current, OptionValue("A"));
    EXPECT_TRUE(f.actions.empty());
}
} // namespace optiongroupstests
