#include "Game/UIFramework/Components/UtilityComponents.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace utilitycomponentstests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::UIFramework;

// Vertices at the given heights (x 0), white.
ScriptRef<ui::VertexHelper> VerticesAt(std::initializer_list<float> heights)
{
    ScriptRef<ui::VertexHelper> vh = ui::VertexHelper::New();
    for (float y : heights)
        vh->AddVert(api::Vector3(0, y, 0), api::Color32(255, 255, 255, 255), api::Vector2(0, 0));
    return vh;
}

api::Color32 ColorAt(ui::VertexHelper* vh, int32_t i)
{
    api::UIVertex vertex{};
    vh->PopulateUIVertex(vertex, i);
    return vertex.color;
}

TEST(VerticalGradient, ColoursByHeightAndGivesTheBottomColourWithNoHeight)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Title");
    go->AddComponent<ui::Image>();
    ScriptRef<VerticalGradient> gradient = componenttest::ComponentScope::AddGameComponent<VerticalGradient>(go.Get(), "VerticalGradient");
    EXPECT_EQ(gradient->topColour, api::Color32(255, 255, 255, 255));
    EXPECT_EQ(gradient->bottomColour, api::Color32(0, 0, 0, 255));
    gradient->topColour = api::Color32(255, 0, 0, 255);
    gradient->bottomColour = api::Color32(0, 0, 255, 255);

    const api::Color32 top(255, 0, 0, 255), bottom(0, 0, 255, 255), middle = api::Color32::Lerp(bottom, top, 0.5f);
    struct Case
    {
        const char* name;
        std::initializer_list<float> heights;
        std::vector<api::Color32> expected;
    };
    const Case cases[] = {
        { "a quad", { 0, 10, 10, 0 }, { bottom, top, top, bottom } },
        { "a middle vertex", { -4, 6, 1 }, { bottom, top, middle } },
        { "every vertex at one height", { 3, 3, 3, 3 }, { bottom, bottom, bottom, bottom } },
        { "one vertex", { 7 }, { bottom } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptRef<ui::VertexHelper> vh = VerticesAt(c.heights);
        gradient->ModifyMesh(vh.Get());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(ColorAt(vh.Get(), int32_t(i)), c.expected[i]) << "vertex " << i;
    }

    // A disabled effect leaves the colours alone; an empty buffer is no failure.
    gradient->set_enabled(false);
    ScriptRef<ui::VertexHelper> vh = VerticesAt({ 0, 10 });
    gradient->ModifyMesh(vh.Get());
    EXPECT_EQ(ColorAt(vh.Get(), 0), api::Color32(255, 255, 255, 255));
    gradient->set_enabled(true);
    ScriptRef<ui::VertexHelper> empty = ui::VertexHelper::New();
    gradient->ModifyMesh(empty.Get());
    EXPECT_EQ(empty->get_currentVertCount(), 0);
}

struct FpsFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Frame rate");
    ScriptRef<ui::Text> text = go->AddComponent<ui::Text>();
    ScriptRef<FpsDisplay> display = componenttest::ComponentScope::AddGameComponent<FpsDisplay>(go.Get(), "FpsDisplay");

    // Frames of the given times until the display has shown once (at most 1000).
    void RunFrames(std::initializer_list<float> pattern)
    {
        for (int i = 0; i < 1000; ++i)
            for (float delta : pattern)
            {
                componenttest::FrameClock::deltaTime = delta;
                display->Update();
                if (display->frames == 0 && display->accumulated == 0.0f && display->timeLeft == display->updateInterval)
                    return;
            }
    }
};

TEST(FpsDisplay, ShowsTheAverageRateInItsColour)
{
    FpsFixture f;
    f.scope.FakeFrameClock(0.02f);
    f.display->Start();
    EXPECT_EQ(f.display->timeLeft, 0.5f);
    const struct
    {
        float fps;
        const char* text;
        api::Color color;
    } cases[] = {
        { 45.0f, "45.00 FPS", api::Color(0, 1, 0, 1) },
        { 20.0f, "20.00 FPS", api::Color(1, 0.92156863f, 0.015686275f, 1) },
        { 8.0f, "8.00 FPS", api::Color(1, 0, 0, 1) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fps);
        f.RunFrames({ 1.0f / c.fps });
        EXPECT_EQ(scriptapitest::Utf8(f.text->m_Text), c.text);
        EXPECT_EQ(f.text->get_color(), c.color);
    }
}

// A frame of zero time adds nothing to the average instead of an infinite rate.
TEST(FpsDisplay, SkipsAZeroFrameTime)
{
    FpsFixture f;
    f.scope.FakeFrameClock(0.0f);
    f.display->Start();
    f.RunFrames({ 0.05f, 0.0f });
    EXPECT_EQ(scriptapitest::Utf8(f.text->m_Text), "20.00 FPS");
}

TEST(FpsDisplay, ShowsNothingInTheHiddenSceneAndDisablesItselfWithoutText)
{
    FpsFixture f;
    f.scope.FakeFrameClock(0.02f);
    f.display->Start();
    {
        LogCapture quiet; // the scene's unload warns that it was the last one
        gametest::ActiveSceneNamed hidden(lit::kFpsDisplayHiddenScene);
        for (int i = 0; i < 100; ++i)
            f.display->Update();
        EXPECT_EQ(f.display->frames, 0);
        EXPECT_EQ(f.display->timeLeft, 0.5f);
    }

    ScriptRef<api::GameObject> bare = f.scope.MakeRectObject("No text");
    ScriptRef<FpsDisplay> lone = componenttest::ComponentScope::AddGameComponent<FpsDisplay>(bare.Get(), "FpsDisplay");
    LogCapture log;
    lone->Start();
    EXPECT_EQ(log.Count(lit::kFpsDisplayNoText), 1u);
    EXPECT_FALSE(lone->get_enabled());
}

} // namespace utilitycomponentstests
