/*
 * Drives the utility components directly and checks what they leave in vertices, texts, fields and
 * the log. Each fixture builds a component scope, an object and the component under test, and the
 * tests mostly call Awake, Start or Update themselves so that the order is explicit. Frame times
 * come from a fake clock, which makes the displayed rates exact. The pool tests also change
 * registry lists shared by the whole process, so their fixture saves and restores them.
 */
#include "Game/UIFramework/Components/UtilityComponents.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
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

// Checks the default colours first, then sets red over blue so that top, bottom and blended
// vertices are easy to tell apart.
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

    // The expected middle comes from the same Lerp, so the case checks the weight given to the
    // vertex and not the rounding of the blend. Its heights are -4, 6 and 1, and (1 + 4) / 10 is
    // 0.5.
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
    // The vertices start white while the bottom colour is blue, so a vertex 0 that is still white
    // shows that the disabled effect did not touch it.
    ScriptRef<ui::VertexHelper> vh = VerticesAt({ 0, 10 });
    gradient->ModifyMesh(vh.Get());
    EXPECT_EQ(ColorAt(vh.Get(), 0), api::Color32(255, 255, 255, 255));
    gradient->set_enabled(true);
    ScriptRef<ui::VertexHelper> empty = ui::VertexHelper::New();
    gradient->ModifyMesh(empty.Get());
    EXPECT_EQ(empty->get_currentVertCount(), 0);
}

// A rate display beside a text on one object. Start is left to each test, since the fake clock is
// set up before it.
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
                // This is the state Update leaves right after showing a rate. The frame count
                // alone would not do: it is also zero when only frames of zero time have passed.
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
    // One rate for each colour band. At 8 frames a second each frame takes 0.125 s, so the fourth
    // uses up the 0.5 s interval and the text appears.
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
        // The run before ended on a reset, so each rate starts with a full interval and no frames
        // of the former one in its average.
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
    // Alternates a counted frame with one of zero time. Only the 0.05 s frames enter the sum and
    // the count, so the average stays at 20 however many zero frames lie between.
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
        // A hundred frames of 0.02 s make 2 s, four times the interval, so an unchanged countdown
        // shows that Update stopped at the scene check.
        for (int i = 0; i < 100; ++i)
            f.display->Update();
        EXPECT_EQ(f.display->frames, 0);
        EXPECT_EQ(f.display->timeLeft, 0.5f);
    }

    ScriptRef<api::GameObject> bare = f.scope.MakeRectObject("No text");
    ScriptRef<FpsDisplay> lone = componenttest::ComponentScope::AddGameComponent<FpsDisplay>(bare.Get(), "FpsDisplay");
    LogCapture log;
    // The object has no text component, which takes Start down its log and disable path.
    lone->Start();
    EXPECT_EQ(log.Count(lit::kFpsDisplayNoText), 1u);
    EXPECT_FALSE(lone->get_enabled());
}

// A text keeper on the same object as its input field, where its Start looks for it.
struct KeeperFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Name");
    ScriptRef<ui::InputField> input = go->AddComponent<ui::InputField>();
    ScriptRef<InputTextKeeper> keeper = componenttest::ComponentScope::AddGameComponent<InputTextKeeper>(go.Get(), "InputTextKeeper");

    // Sets the whole text at once; after the keeper's Start, the field's change event carries it
    // to OnTextChanged.
    void Type(const char* text) { input->set_text(ScriptStringNew(text).Get()); }
    std::string Shown() const { return scriptapitest::Utf8(input->get_text()); }
};

TEST(InputTextKeeper, UndoesTheFirstClearingAfterEachEdit)
{
    KeeperFixture f;
    f.keeper->Start();
    EXPECT_TRUE(f.keeper->armed);
    EXPECT_EQ(scriptapitest::Utf8(f.keeper->lastText), lit::kInputTextKeeperStartText);

    // Start has already armed the keeper, so this change only makes "Ann" the last text.
    f.Type("Ann");
    f.input->SendOnSubmit(); // the end of editing arms it
    f.Type("");
    EXPECT_EQ(f.Shown(), "Ann") << "the clearing is undone";
    EXPECT_FALSE(f.keeper->armed);
    EXPECT_EQ(scriptapitest::Utf8(f.keeper->lastText), "") << "the restore leaves the empty text as the last one";
    // The keeper is disarmed now, so the empty text goes through and is recorded like any other.
    f.Type("");
    EXPECT_EQ(f.Shown(), "") << "a second clearing before the end of editing stays";
    // New text does not arm the keeper; only the end of editing does, so the clearing after "Bo"
    // stays as well.
    f.Type("Bo");
    f.Type("");
    EXPECT_EQ(f.Shown(), "");

    // Arms the keeper again, after which "Cy" is recorded and its clearing is undone.
    f.input->SendOnSubmit();
    f.Type("Cy");
    f.Type("");
    EXPECT_EQ(f.Shown(), "Cy");
}

TEST(InputTextKeeper, LetsGoOfTheFieldsEventsWhenDestroyed)
{
    KeeperFixture f;
    f.keeper->Start();
    // Leaves the keeper armed with "Ann" as its last text, so a listener that survived the
    // destruction would undo the clearing below.
    f.Type("Ann");
    api::Object::DestroyImmediate(f.keeper.Get());
    f.input->SendOnSubmit();
    f.Type("");
    EXPECT_EQ(f.Shown(), "") << "nothing listens any more";

    // Without a field it only keeps the texts it is given.
    ScriptRef<api::GameObject> bare = f.scope.MakeRectObject("Bare");
    ScriptRef<InputTextKeeper> lone = componenttest::ComponentScope::AddGameComponent<InputTextKeeper>(bare.Get(), "InputTextKeeper");
    lone->Start();
    lone->OnTextChanged(ScriptStringNew("x").Get());
    lone->OnTextChanged(ScriptStringNew("").Get());
    // Disarming is part of a restore, and without a field there is none, so the empty text leaves
    // the keeper armed.
    EXPECT_TRUE(lone->armed);
}

// The pool's global hooks and the hook of the named pool: each logs its line and then does what
// the pool would do without it.
struct PoolHooksFixture
{
    componenttest::ComponentScope scope;
    // Copied before a test calls Awake, so the copies do not hold the hooks it appends.
    std::vector<GameKits::PoolInstantiateHook> savedInstantiate = GameKits::PoolRegistry::GlobalInstantiateHooks();
    std::vector<GameKits::PoolDestroyHook> savedDestroy = GameKits::PoolRegistry::GlobalDestroyHooks();
    ScriptRef<api::GameObject> hooksObject = scope.MakeRectObject("Hooks");
    ScriptRef<PoolLogHooks> hooks = componenttest::ComponentScope::AddGameComponent<PoolLogHooks>(hooksObject.Get(), "PoolLogHooks");

    // The destructor's body runs before the members are destroyed, so the lists are back in place
    // before the scope goes.
    ~PoolHooksFixture()
    {
        GameKits::PoolRegistry::GlobalInstantiateHooks() = savedInstantiate;
        GameKits::PoolRegistry::GlobalDestroyHooks() = savedDestroy;
    }
};

TEST(PoolLogHooks, LogsEachInstantiationAndDestructionOfThePools)
{
    PoolHooksFixture f;
    ScriptRef<api::GameObject> owner = f.scope.MakeObject("Pools");
    // The named pool has to exist before the hooks' Start looks it up. The second pool gets no
    // hook of its own and so shows the global ones at work.
    GameKits::SpawnPool* named = GameKits::PoolRegistry::Create(owner.Get(), lit::kPoolLogHooksPoolName);
    GameKits::SpawnPool* other = GameKits::PoolRegistry::Create(owner.Get(), "sparks");
    f.hooks->Awake();
    f.hooks->Start();
    ASSERT_EQ(named->instantiateHooks.size(), 1u);

    ScriptRef<api::GameObject> chip = f.scope.MakeObject("Chip");
    ScriptRef<api::GameObject> spark = f.scope.MakeObject("Spark");
    // Capturing starts after the setup, so the counts below cover just the spawns and the
    // destruction.
    LogCapture log;
    ScriptRef<api::Transform> a = named->Spawn(chip->get_transform().Get(), api::Vector3(1, 2, 3), api::Quaternion::get_identity(), nullptr);
    ScriptRef<api::Transform> b = other->Spawn(spark->get_transform().Get(), api::Vector3(4, 0, 0), api::Quaternion::get_identity(), nullptr);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->get_position(), api::Vector3(1, 2, 3));
    EXPECT_EQ(b->get_position(), api::Vector3(4, 0, 0));
    // The two lines have different leads, which tells the named pool's own hook from the global
    // one.
    EXPECT_EQ(log.Count(std::string(lit::kPoolLogPoolInstantiate) + "Chip" + lit::kPoolLogClosing), 1u);
    EXPECT_EQ(log.Count(std::string(lit::kPoolLogInstantiate) + "Spark" + lit::kPoolLogClosing), 1u);

    // The pool's instances go with it, through the destroy hook, at the end of the frame.
    api::Object::DestroyImmediate(other);
    // Only the second pool is destroyed, and it made one instance, so one line is expected. The
    // line is logged at once, while the instance itself goes with the frame run below.
    EXPECT_EQ(log.Count(std::string(lit::kPoolLogDestroy)), 1u);
    EXPECT_TRUE(log.Contains(lit::kPoolLogDestroy));
    f.scope.Frame(0.02);
    EXPECT_FALSE(api::Object::op_Implicit(b.Get()));
}

TEST(PoolLogHooks, AMissingNamedPoolRaisesKeyNotFound)
{
    PoolHooksFixture f;
    // A pool of that name left in the registry would let the lookup succeed, so its absence is
    // made sure of first.
    ASSERT_FALSE(GameKits::PoolRegistry::Contains(lit::kPoolLogHooksPoolName));
    const auto raised = bindingstest::Catch([&] { f.hooks->Start(); });
    EXPECT_EQ(raised.className, "System.Collections.Generic.KeyNotFoundException");
}
} // namespace utilitycomponentstests
