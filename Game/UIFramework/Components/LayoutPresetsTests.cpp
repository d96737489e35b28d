/*
 * Checks layout selection, switching, registration and saving against a faked screen. The fixture
 * replaces the native orientation call and the camera aspect with static values, and a test
 * changes those values and then calls the manager's methods itself, so no real frame or display is
 * involved. Because Current, the preset list and the stub values are static, the fixture resets
 * them on entry and clears the list, Current and the fakes on exit; a test must create it before
 * touching anything else.
 */
#include "Game/UIFramework/Components/LayoutPresets.h"

#include "Game/UIFramework/Components/ScreenAdapter.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"

#include <gtest/gtest.h>

namespace layoutpresetstests
{
using namespace Game;
namespace api = OrvexEngine;

using OrientationSlot = api::InternalCallSlot<"OrvexEngine.Screen::get_orientation()", int32_t()>;

// The screen's orientation and the main camera's aspect as the test sets them.
struct ScreenStub
{
    // The defaults describe plain landscape, layout 0, which equals the Current value the fixture
    // sets.
    static inline int32_t orientation = 3;
    static inline float aspect = 1.5f;
    static int32_t Orientation() { return orientation; }
    static float Aspect() { return aspect; }
};

struct PresetFixture
{
    componenttest::ComponentScope scope;
    // Member initialisers run before the constructor body, so this holds the real function before
    // the fake replaces it; the destructor needs it to put things back.
    const void* realOrientation = ScriptResolveInternalCall("OrvexEngine.Screen::get_orientation()");

    PresetFixture()
    {
        scriptapitest::FakeNative("OrvexEngine.Screen::get_orientation()", &ScreenStub::Orientation);
        // The slot caches the resolved function. Emptying it makes the next call look the name up
        // again and find the fake; the destructor does the same so that the real one returns.
        OrientationSlot::s_Function.store(nullptr);
        ScreenAdapter::SetAspectSource(&ScreenStub::Aspect);
        ScreenStub::orientation = 3;
        ScreenStub::aspect = 1.5f;
        LayoutPresetManager::Current = 0;
        LayoutPresetManager::Registered().clear();
    }
    ~PresetFixture()
    {
        // The destructor body runs before the scope member is destroyed, so the list lets go of
        // its presets while the scope still exists.
        LayoutPresetManager::Registered().clear();
        LayoutPresetManager::Current = 0;
        ScreenAdapter::SetAspectSource(nullptr);
        RegisterInternalCall("OrvexEngine.Screen::get_orientation()", realOrientation);
        OrientationSlot::s_Function.store(nullptr);
    }

    // An element with snapshots of the given layouts, each at x = 100 × (layout + 1).
    ScriptRef<LayoutPreset> Element(const char* name, std::initializer_list<int32_t> layouts)
    {
        ScriptRef<api::GameObject> go = scope.MakeRectObject(name);
        // Adding the component enables and registers it. It has no snapshots yet, so applying
        // Current leaves the rectangle alone.
        ScriptRef<LayoutPreset> preset = componenttest::ComponentScope::AddGameComponent<LayoutPreset>(go.Get(), "LayoutPreset");
        api::RectTransform* rect = static_cast<api::RectTransform*>(go->get_transform().Get());
        for (int32_t layout : layouts)
        {
            // Layout 0 is saved at x 100 with width 20, layout 1 at x 200 with width 30. The
            // element is left in the geometry of the last layout in the list.
            rect->set_anchoredPosition(api::Vector2(100.0f * float(layout + 1), 0.0f));
            rect->set_sizeDelta(api::Vector2(10.0f * float(layout + 2), 20.0f));
            preset->Save(layout);
        }
        return preset;
    }
    static api::RectTransform* Rect(LayoutPreset* preset) { return static_cast<api::RectTransform*>(preset->get_transform().Get()); }
};

TEST(LayoutPresets, TheLayoutComesFromTheOrientationAndTheAspect)
{
    PresetFixture f;
    // Covers both inclusive limits (2.0 and 0.5), an extreme aspect that disagrees with the
    // orientation (1 at 2.5 gives 3), and orientations without a layout, which give -1 even at an
    // extreme aspect.
    const struct
    {
        int32_t orientation;
        float aspect;
        int32_t layout;
    } cases[] = {
        { 3, 1.5f, 0 }, { 1, 0.6f, 1 }, { 3, 2.0f, 2 }, { 1, 0.5f, 3 }, { 1, 2.5f, 3 },
        { 4, 1.5f, -1 }, { 2, 0.5f, -1 }, { 0, 1.0f, -1 },
        { 1, 0.0f, 1 }, // no main camera: not extreme
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.orientation << " at " << c.aspect);
        ScreenStub::orientation = c.orientation;
        ScreenStub::aspect = c.aspect;
        EXPECT_EQ(LayoutPresetManager::ComputeLayout(), c.layout);
    }
}

TEST(LayoutPresets, TheManagerAppliesANewLayoutToEveryElement)
{
    PresetFixture f;
    ScriptRef<LayoutPreset> both = f.Element("Both", { 0, 1 });
    ScriptRef<LayoutPreset> landscapeOnly = f.Element("Landscape only", { 0 });
    ASSERT_EQ(LayoutPresetManager::Registered().size(), 2u);
    ScriptRef<api::GameObject> managerObject = f.scope.MakeObject("Layouts");
    ScriptRef<LayoutPresetManager> manager = componenttest::ComponentScope::AddGameComponent<LayoutPresetManager>(managerObject.Get(), "LayoutPresetManager");
    manager->Start();
    manager->Update();
    // The computed layout 0 equals Current, so Update returned early. An apply would have moved
    // the element to x 100.
    EXPECT_EQ(f.Rect(both.Get())->get_anchoredPosition(), api::Vector2(200.0f, 0.0f)) << "as last saved until a change";

    ScreenStub::orientation = 1;
    ScreenStub::aspect = 0.6f;
    manager->Update();
    EXPECT_EQ(LayoutPresetManager::Current, 1);
    EXPECT_EQ(f.Rect(both.Get())->get_anchoredPosition(), api::Vector2(200.0f, 0.0f));
    // The position was already 200 from the last save, so this is the check that shows layout 1
    // was really applied.
    EXPECT_EQ(both->CurrentLayout, 1);
    EXPECT_EQ(f.Rect(landscapeOnly.Get())->get_anchoredPosition(), api::Vector2(100.0f, 0.0f)) << "no portrait snapshot: kept";
    EXPECT_EQ(landscapeOnly->CurrentLayout, 0) << "and its layout with it";

    ScreenStub::orientation = 3;
    ScreenStub::aspect = 1.5f;
    manager->Update();
    EXPECT_EQ(f.Rect(both.Get())->get_anchoredPosition(), api::Vector2(100.0f, 0.0f));
    // Width 20 belongs to layout 0; the layout 1 snapshot applied before had 30, so the size was
    // switched along with the position.
    EXPECT_EQ(f.Rect(both.Get())->get_sizeDelta(), api::Vector2(20.0f, 20.0f));

    // Landscape-right: layout -1, which no element has; every element keeps its geometry.
    ScreenStub::orientation = 4;
    manager->Update();
    // Current follows the computed value even when no element has a snapshot for it, so a return
    // to landscape counts as a change again.
    EXPECT_EQ(LayoutPresetManager::Current, -1);
    EXPECT_EQ(f.Rect(both.Get())->get_anchoredPosition(), api::Vector2(100.0f, 0.0f));
    EXPECT_EQ(both->CurrentLayout, 0);
}

TEST(LayoutPresets, RegistrationKeepsOneEntryAndDisabledElementsLeave)
{
    PresetFixture f;
    ScriptRef<LayoutPreset> preset = f.Element("Element", { 0, 1 });
    LayoutPresetManager::Current = 1;
    LayoutPresetManager::Register(preset.Get());
    // The element is already listed from being enabled, so both calls are duplicates; they still
    // apply layout 1.
    LayoutPresetManager::Register(preset.Get());
    EXPECT_EQ(LayoutPresetManager::Registered().size(), 1u);
    EXPECT_EQ(preset->CurrentLayout, 1) << "registering applies the current layout";
    LayoutPresetManager::Register(nullptr);
    LayoutPresetManager::Unregister(nullptr);
    EXPECT_EQ(LayoutPresetManager::Registered().size(), 1u);

    // Goes through the component's own disable and enable callbacks, not through direct calls to
    // the manager.
    preset->set_enabled(false);
    EXPECT_TRUE(LayoutPresetManager::Registered().empty());
    preset->set_enabled(true);
    EXPECT_EQ(LayoutPresetManager::Registered().size(), 1u);
    // The immediate form is needed because the list is checked on the very next line.
    api::Object::DestroyImmediate(preset.Get());
    EXPECT_TRUE(LayoutPresetManager::Registered().empty());
}

// Saving again replaces that layout's snapshot; the local values win over the world ones.
TEST(LayoutPresets, SavingReplacesTheLayoutsSnapshot)
{
    PresetFixture f;
    ScriptRef<LayoutPreset> preset = f.Element("Element", { 0 });
    api::RectTransform* rect = f.Rect(preset.Get());
    rect->set_localScale(api::Vector3(2, 2, 1));
    rect->set_localEulerAngles(api::Vector3(0, 0, 90));
    rect->set_anchoredPosition(api::Vector2(7, 8));
    preset->Save(0);
    ASSERT_EQ(ScriptArrayLength(preset->Snapshots.Get()), 1u);
    // Moves the element away from the saved state, so the checks below can pass only if Apply
    // restores it.
    rect->set_localScale(api::Vector3(1, 1, 1));
    rect->set_localEulerAngles(api::Vector3(0, 0, 0));
    rect->set_anchoredPosition(api::Vector2(0, 0));
    preset->Apply(0);
    EXPECT_EQ(rect->get_localScale(), api::Vector3(2, 2, 1));
    // The angle is rebuilt from a rotation, so it is compared with a tolerance, not exactly.
    EXPECT_NEAR(rect->get_localEulerAngles().z, 90.0f, 1e-3f);
    EXPECT_NEAR(rect->get_anchoredPosition().x, 7.0f, 1e-3f);
    EXPECT_NEAR(rect->get_anchoredPosition().y, 8.0f, 1e-3f);
    // No snapshot has layout 2, so Apply returns before writing CurrentLayout and 0 remains.
    preset->Apply(2);
    EXPECT_EQ(preset->CurrentLayout, 0);
}
} // namespace layoutpresetstests
