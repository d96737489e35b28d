// The option menu demo over the code menu: its three entries and their selection, each option's
// sizing, labels and flags, and the random background each menu event gives the main camera.
#include "Game/UIFramework/Components/OptionMenuDemo.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/Camera.h"

#include <gtest/gtest.h>

namespace optionmenudemotests
{
using namespace Game;
namespace api = OrvexEngine;
namespace lit = GameLiterals::UIFramework;

// The draws the test hands out, and the ranges asked for.
struct MenuDemoDraws
{
    static inline std::vector<int32_t> next;
    static inline std::vector<std::pair<int32_t, int32_t>> asked;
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
    static inline api::Camera* camera = nullptr;
    static ScriptObject* Main() { return ScriptRef<ScriptObject>(camera).Detach(); }
};
using MainCameraSlot = api::InternalCallSlot<"OrvexEngine.Camera::get_main()", ScriptObject*()>;
using RandomRangeSlot = api::InternalCallSlot<"OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)", int32_t(int32_t, int32_t)>;

struct MenuDemoFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> parent = scope.MakeRectObject("Parent");
    ScriptRef<api::GameObject> menuObject = scope.MakeRectObject("Menu", parent.Get());
    ScriptRef<CodeMenu> menu = componenttest::ComponentScope::AddGameComponent<CodeMenu>(menuObject.Get(), "CodeMenu");
    ScriptRef<api::GameObject> demoObject = scope.MakeRectObject("Demo");
    ScriptRef<OptionMenuDemo> demo = componenttest::ComponentScope::AddGameComponent<OptionMenuDemo>(demoObject.Get(), "OptionMenuDemo");

    MenuDemoFixture()
    {
        static_cast<api::RectTransform*>(parent->get_transform().Get())->set_sizeDelta(api::Vector2(400, 300));
        demo->menu = menu;
        demo->secondEntryLink = ScriptRef<api::Object>(parent.Get());
    }
    std::string Label(size_t i) const { return menu->entries[i]->label; }
    bool Flag(size_t i) const { return menu->entries[i]->flag; }
};
} // namespace optionmenudemotests

using namespace optionmenudemotests;

TEST(OptionMenuDemo, StartMakesThreeEntriesWithTheSecondSelected)
{
    MenuDemoFixture f;
    f.demo->Start();
    ASSERT_EQ(f.menu->entries.size(), 3u);
    EXPECT_EQ(f.Label(0), lit::kOptionMenuLabels[0]);
    EXPECT_EQ(f.Label(2), lit::kOptionMenuLabels[2]);
    EXPECT_EQ(f.menu->entries[1]->link.Get(), static_cast<api::Object*>(f.parent.Get()));
    EXPECT_TRUE(f.Flag(1));
    EXPECT_FALSE(f.Flag(0));
    EXPECT_EQ(f.menu->selectedIndex, 1);
    EXPECT_EQ(f.menu->events.size(), 1u) << "the background callback comes after the first selection";
    // Selecting: negative, out of range and unchanged indexes change nothing.
    const int32_t refreshes = f.menu->refreshes;
    for (int32_t index : { -1, 3, 1 })
        f.menu->Select(index);
    EXPECT_EQ(f.menu->refreshes, refreshes);
}

TEST(OptionMenuDemo, EachOptionSizesTheMenuAndRelabelsTheEntries)
{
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
        MenuDemoFixture f;
        f.demo->Start();
        int changes = 0;
        for (const auto& entry : f.menu->entries)
            entry->changed = [&](CodeMenuEntry&) { ++changes; };
        f.menu->entries[c.entry]->Click();
        EXPECT_EQ(f.menu->rebuilds, 1);
        EXPECT_EQ(changes, 6) << "a label and a flag per entry";
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(f.Label(i), lit::kOptionMenuLabels[c.labels[i] - 1]) << i;
            EXPECT_EQ(f.Flag(i), i == c.selected) << i;
        }
        // Edge 1 is applied last: the width comes from it; edge 0's inset and size set the
        // horizontal anchors first.
        auto* rect = static_cast<api::RectTransform*>(f.menuObject->get_transform().Get());
        EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, c.right);
    }
}

TEST(OptionMenuDemo, AMenuEventGivesTheMainCameraAnOpaqueRandomBackground)
{
    MenuDemoFixture f;
    ScriptRef<api::GameObject> cameraObject = f.scope.MakeObject("Main Camera");
    ScriptRef<api::Camera> camera = cameraObject->AddComponent<api::Camera>();
    const void* realMain = ScriptResolveInternalCall("OrvexEngine.Camera::get_main()");
    MenuDemoCamera::camera = camera.Get();
    scriptapitest::FakeNative("OrvexEngine.Camera::get_main()", &MenuDemoCamera::Main);
    MainCameraSlot::s_Function.store(nullptr);
    camera->set_backgroundColor(api::Color(0.5f, 0.5f, 0.5f, 0.25f));
    f.demo->Start();
    const void* real = ScriptResolveInternalCall("OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)");
    scriptapitest::FakeNative("OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)", &MenuDemoDraws::Draw);
    RandomRangeSlot::s_Function.store(nullptr);
    MenuDemoDraws::next = { 255, 51, 0 };
    MenuDemoDraws::asked.clear();
    f.menu->Select(2);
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
    EXPECT_EQ(MenuDemoDraws::asked, (std::vector<std::pair<int32_t, int32_t>>(3, { 0, 256 })));
}
