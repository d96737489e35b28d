/*
 * Drives the shared adapter set frame by frame with a fake camera aspect and checks which elements
 * changed. The fixture puts a wide adapter first and a default one second, so the wide one is
 * current. Calling Refresh by hand stands for the per-frame message. Because the set is
 * class-wide, it is reset before and after each fixture.
 */
#include "Game/UIFramework/Components/ScreenAdapter.h"

#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "UI/Core/CanvasScaler.h"

#include <gtest/gtest.h>

namespace screenadaptertests
{
using namespace Game;
namespace api = OrvexEngine;
using api::Vector2;
using api::Vector3;

// The aspect source is a plain function pointer, so its lambda can't capture anything; a
// function-local static gives it a value the tests can change. The value outlives a test, so each
// test sets its own.
float& Aspect()
{
    static float aspect = 16.0f / 9.0f;
    return aspect;
}

// A clean class-wide set, a stubbed camera aspect, one wide adapter and one default adapter on a
// canvas scaler (match 0.5 to start with).
struct AdapterFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> wideObject;
    ScriptRef<WideScreenAdapter> wide;
    ScriptRef<api::GameObject> scalerObject;
    ScriptRef<api::UI::CanvasScaler> scaler;
    ScriptRef<ScreenAdapter> plain;

    AdapterFixture()
    {
        // Must come before the wide adapter is added, or its registration would be wiped along
        // with the old state.
        Reset();
        ScreenAdapter::SetAspectSource([] { return Aspect(); });
        wideObject = scope.MakeRectObject("Wide");
        api::RectTransform* rect = Rect();
        rect->set_anchoredPosition(Vector2(100, 40));
        rect->set_localScale(Vector3(1, 1, 1));
        wide = componenttest::ComponentScope::AddGameComponent<WideScreenAdapter>(wideObject.Get(), "WideScreenAdapter");
        // Captures the base scale and position, so it has to follow the two setters above.
        wide->Start();
        scalerObject = scope.MakeRectObject("Scaler");
        scaler = scalerObject->AddComponent<api::UI::CanvasScaler>();
        // DefaultAdapt writes 0 or 1, so 0.5 shows that the scaler wasn't touched.
        scaler->set_matchWidthOrHeight(0.5f);
        plain = componenttest::ComponentScope::AddGameComponent<ScreenAdapter>(scalerObject.Get(), "ScreenAdapter");
        // The wide adapter registered in its Awake; this class has none, so it is added by hand
        // and comes second.
        ScreenAdapter::Register(plain.Get());
    }
    // The body runs before the members are destroyed, so the shared set lets go of the adapters
    // before the scope ends.
    ~AdapterFixture()
    {
        Reset();
        ScreenAdapter::SetAspectSource(nullptr);
    }
    static void Reset()
    {
        ScreenAdapter::ClearAll();
        ScreenAdapter::SetCurrent(nullptr);
        ScreenAdapter::SetDirty(false);
        ScreenAdapter::SetBusy(false);
    }
    api::RectTransform* Rect() { return static_cast<api::RectTransform*>(wideObject->get_transform().Get()); }
};

TEST(ScreenAdapter, RunsOnePassOnExtremeAspectsOnly)
{
    struct Case
    {
        const char* name;
        float aspect;
        bool runs;
        Vector3 scale;
        Vector2 position;
        float match;
    };
    // The values 0.5 and 2.0 lie exactly on the limits, which count as extreme. The first row
    // expects no pass, which holds only outside the editor.
    const Case cases[] = {
        { "16:9: no pass, every frame tests again", 1.78f, false, Vector3(1, 1, 1), Vector2(100, 40), 0.5f },
        { "tall: the wide element stays, the scaler matches width", 0.5f, true, Vector3(1, 1, 1), Vector2(100, 40), 0.0f },
        { "2:1: shrunk to 87.5 % and moved by an eighth", 2.0f, true, Vector3(0.875f, 0.875f, 0.875f), Vector2(112.5f, 35), 1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, since a pass changes the element and clears the dirty mark.
        AdapterFixture f;
        ASSERT_EQ(ScreenAdapter::Adapters().size(), 2u);
        ASSERT_EQ(ScreenAdapter::GetCurrent(), f.wide.Get()); // the first registered
        Aspect() = c.aspect;
        f.plain->Refresh(); // not the current adapter: nothing
        EXPECT_TRUE(ScreenAdapter::GetDirty());
        // The first round does the work; the other two must change nothing, so the scale stays at
        // 0.875 instead of shrinking again.
        for (int frame = 0; frame < 3; ++frame)
        {
            f.wide->Refresh();
            f.plain->Refresh();
        }
        EXPECT_EQ(ScreenAdapter::GetDirty(), !c.runs);
        EXPECT_FALSE(ScreenAdapter::GetBusy());
        const Vector3 scale = f.Rect()->get_localScale();
        // The factor comes from a rounded float division, so a small tolerance is allowed.
        EXPECT_NEAR(scale.x, c.scale.x, 1e-5f);
        EXPECT_NEAR(scale.y, c.scale.y, 1e-5f);
        const Vector2 position = f.Rect()->get_anchoredPosition();
        EXPECT_NEAR(position.x, c.position.x, 1e-4f);
        EXPECT_NEAR(position.y, c.position.y, 1e-4f);
        EXPECT_EQ(f.scaler->get_matchWidthOrHeight(), c.match);
    }
}

TEST(ScreenAdapter, DestroyedAdaptersAreSkippedAndADestroyedCurrentOneIsReplaced)
{
    AdapterFixture f;
    Aspect() = 2.0f;
    api::Object::DestroyImmediate(f.wideObject.Get()); // the current adapter, still registered
    ASSERT_EQ(ScreenAdapter::GetCurrent(), f.wide.Get());
    // The default adapter finds the current one destroyed, takes its place and runs the pass in
    // the same call, skipping the destroyed entry.
    f.plain->Refresh();
    EXPECT_EQ(ScreenAdapter::GetCurrent(), f.plain.Get());
    EXPECT_FALSE(ScreenAdapter::GetDirty());
    EXPECT_EQ(f.scaler->get_matchWidthOrHeight(), 1.0f);

    // Unregistering the current adapter clears it; the set keeps the others.
    ScreenAdapter::Unregister(f.plain.Get());
    EXPECT_EQ(ScreenAdapter::GetCurrent(), nullptr);
    // The entry left is the destroyed wide adapter, which nothing has unregistered.
    EXPECT_EQ(ScreenAdapter::Adapters().size(), 1u);
}
} // namespace screenadaptertests
