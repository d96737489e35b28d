// The option menu demo over the picker box: its three items and their selection, each option's
// sizing, captions and disabled flags, and the random background a changed selection gives the
// main camera.
#include "Game/UIFramework/Components/OptionMenuDemo.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Texture.h"

#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace optionmenudemotests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::UIFramework;

// The draws the test hands out, and the ranges asked for.
struct MenuDemoDraws
{
    // Static, because the engine call is replaced by a plain function that carries no state of its
    // own. The values outlive a test, so a test sets both lists before it relies on them.
    static inline std::vector<int32_t> next;
    static inline std::vector<std::pair<int32_t, int32_t>> asked;
    // Records the range, then hands out the queued values from the front. With nothing queued it
    // returns min, which is inside any range asked for.
    static int32_t Draw(int32_t min, int32_t max)
    {
        asked.emplace_back(min, max);
        const int32_t value = next.empty() ? min : next.front();
        if (!next.empty())
            next.erase(next.begin());
        return value;
    }
};
// The main camera the test makes (the scope has no tags to find one by).
struct MenuDemoCamera
{
    // A bare pointer that does not keep the camera alive, so the test that sets it also clears it.
    static inline api::Camera* camera = nullptr;
    // The temporary reference is detached, so its end does not release the object handed to the
    // caller.
    static ScriptObject* Main() { return ScriptRef<ScriptObject>(camera).Detach(); }
};
using MainCameraSlot = api::InternalCallSlot<"OrvexEngine.Camera::get_main()", ScriptObject*()>;
using RandomRangeSlot = api::InternalCallSlot<"OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)", int32_t(int32_t, int32_t)>;

// The initialisers run in declaration order: the scope first, then the parent before the menu
// placed under it, and each object before its component.
struct MenuDemoFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> parent = scope.MakeRectObject("Parent");
    ScriptRef<api::GameObject> menuObject = scope.MakeRectObject("Menu", parent.Get());
    ScriptRef<PickerBox> menu = componenttest::ComponentScope::AddGameComponent<PickerBox>(menuObject.Get(), "PickerBox");
    ScriptRef<api::GameObject> demoObject = scope.MakeRectObject("Demo");
    ScriptRef<OptionMenuDemo> demo = componenttest::ComponentScope::AddGameComponent<OptionMenuDemo>(demoObject.Get(), "OptionMenuDemo");

    MenuDemoFixture()
    {
        // The menu is sized from its parent's edges, so the parent gets a definite size of its
        // own.
        static_cast<api::RectTransform*>(parent->get_transform().Get())->set_sizeDelta(api::Vector2(400, 300));
        demo->menu = menu;
        // A blank 4 x 4 picture is enough, since the test only asks whether the second item holds
        // this same sprite.
        demo->secondEntryLink = api::Sprite::Create(api::Texture2D::New(4, 4).Get(), api::Rect(0, 0, 4, 4), api::Vector2(0.5f, 0.5f), 100.0f);
    }
    std::string Label(size_t i) const { return menu->get_Items()[i]->Caption; }
    bool Flag(size_t i) const { return menu->get_Items()[i]->IsDisabled; }
};
} // namespace optionmenudemotests

using namespace optionmenudemotests;

TEST(OptionMenuDemo, StartMakesThreeEntriesWithTheSecondSelected)
{
    MenuDemoFixture f;
    f.demo->Start();
    // Stops the test when the count is wrong, because Label and Flag index the items without a
    // check.
    ASSERT_EQ(f.menu->get_Items().size(), 3u);
    EXPECT_EQ(f.Label(0), lit::kOptionMenuLabels[0]);
    EXPECT_EQ(f.Label(2), lit::kOptionMenuLabels[2]);
    EXPECT_EQ(f.menu->get_Items()[1]->Image.Get(), f.demo->secondEntryLink.Get());
    EXPECT_TRUE(f.Flag(1));
    EXPECT_FALSE(f.Flag(0));
    EXPECT_EQ(f.menu->get_SelectedIndex(), 1);
    EXPECT_EQ(f.menu->SelectionChanged.size(), 1u) << "the background callback comes after the first selection";
    // Selecting: negative, out of range and unchanged indexes change nothing.
    for (int32_t index : { -1, 3, 1 })
        f.menu->set_SelectedIndex(index);
    EXPECT_EQ(f.menu->get_SelectedIndex(), 1);
}

TEST(OptionMenuDemo, EachOptionSizesTheMenuAndRelabelsTheEntries)
{
    // Repeats the option values instead of reading them from the demo, so a size or label changed
    // there fails here. Labels count from 1 and entries from 0.
    const struct Case
    {
        size_t entry;
        float left, right;
        int labels[3];
        size_t selected;
    } cases[] = { { 0, 180, 40, { 4, 5, 3 }, 0 }, { 1, 160, 30, { 1, 2, 3 }, 1 }, { 2, 160, 20, { 1, 5, 6 }, 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry);
        // A new menu for each case, so sizes and captions from one option cannot satisfy the next.
        MenuDemoFixture f;
        f.demo->Start();
        // Runs the item's own callbacks without going through the menu's selection, so the
        // selected index stays at 1 whichever entry is used.
        f.menu->get_Items()[c.entry]->RunOnSelect();
        EXPECT_EQ(f.menu->get_ButtonGroupRect()->get_sizeDelta().x, c.right) << "re-fitted to the new size";
        // The second item stays selected: its new caption reached the main button.
        EXPECT_EQ(gametest::Utf8(f.menu->get_MainTextRect()->GetComponent<ui::Text>()->get_text().Get()), lit::kOptionMenuLabels[c.labels[1] - 1]);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(f.Label(i), lit::kOptionMenuLabels[c.labels[i] - 1]) << i;
            EXPECT_EQ(f.Flag(i), i == c.selected) << i;
        }
        // Edge 1 is applied last: the width comes from it; edge 0's inset and size set the
        // horizontal anchors first.
        auto* rect = static_cast<api::RectTransform*>(f.menuObject->get_transform().Get());
        // For the first entry, 180 is applied and then 40, so 40 is what remains.
        EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, c.right);
    }
}

TEST(OptionMenuDemo, AMenuEventGivesTheMainCameraAnOpaqueRandomBackground)
{
    MenuDemoFixture f;
    ScriptRef<api::GameObject> cameraObject = f.scope.MakeObject("Main Camera");
    ScriptRef<api::Camera> camera = cameraObject->AddComponent<api::Camera>();
    // Looked up before the fake is registered, so the real function can be put back at the end.
    const void* realMain = ScriptResolveInternalCall("OrvexEngine.Camera::get_main()");
    MenuDemoCamera::camera = camera.Get();
    scriptapitest::FakeNative("OrvexEngine.Camera::get_main()", &MenuDemoCamera::Main);
    // Clears the function the slot already found, so the next get_main call looks the name up
    // again and reaches the fake.
    MainCameraSlot::s_Function.store(nullptr);
    // Starts from grey with an alpha of 0.25, so the opaque result below can only come from the
    // demo.
    camera->set_backgroundColor(api::Color(0.5f, 0.5f, 0.5f, 0.25f));
    f.demo->Start();
    const void* real = ScriptResolveInternalCall("OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)");
    // Faked after Start, so the queued draws are left for the click.
    scriptapitest::FakeNative("OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)", &MenuDemoDraws::Draw);
    RandomRangeSlot::s_Function.store(nullptr);
    // Divided by 255 these give 1.0, 0.2 and 0.0. Three different values make a swapped channel
    // show.
    MenuDemoDraws::next = { 255, 51, 0 };
    MenuDemoDraws::asked.clear();
    // Index 2 differs from the selected 1, so the selection really changes and the background
    // callback runs.
    f.menu->OnItemClicked(2);
    // The real functions return before the checks, and both slots are cleared again so that later
    // tests do not reach the fakes.
    RegisterInternalCall("OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)", real);
    RandomRangeSlot::s_Function.store(nullptr);
    RegisterInternalCall("OrvexEngine.Camera::get_main()", realMain);
    MainCameraSlot::s_Function.store(nullptr);
    MenuDemoCamera::camera = nullptr;
    const api::Color shown = camera->get_backgroundColor();
    EXPECT_FLOAT_EQ(shown.r, 1.0f) << "red, green and blue drawn in that order";
    EXPECT_FLOAT_EQ(shown.g, 0.2f);
    EXPECT_FLOAT_EQ(shown.b, 0.0f);
    EXPECT_FLOAT_EQ(shown.a, 1.0f);
    // Exactly three draws, each over the same range; a fourth draw or a different bound would
    // fail.
    EXPECT_EQ(MenuDemoDraws::asked, (std::vector<std::pair<int32_t, int32_t>>(3, { 0, 256 })));
}
