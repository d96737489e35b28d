// The effect browsers: the index wraps both ways, the line of repeat spawns walks down and wraps,
// the first browser's heights come from the name's prefix, a looping effect spawned by the second
// gets its timed stop and the automatic destroy, clearing destroys what still exists, the
// clean-up drops what is gone, an interval that is no number ends the repeat, the timed stop
// stops its effect and disables the light behaviour, and the texture buttons' rectangles and
// colours, and the buttons under the pointer.
#include "Game/Helpers/EffectBrowsers.h"

#include "Game/Helpers/EffectBrowserLiterals.h"
#include "Game/Helpers/MotionBehaviours.h"
#include "Game/Rooms/Shared/RoomSceneComponents.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/InputScope.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/TextRendering/GUIText.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Rendering/GUILayer.h"
#include "ScriptApi/Rendering/ParticleSystem.h"

#include <gtest/gtest.h>

namespace effectbrowserstests
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::EffectBrowsers;

// The particle systems and lights are native classes the program's other tests register.

using gametest::InputScope;

// Adds the named browser to an object that starts inactive, so Start and Update stay out of the
// way until a test activates it. Tests that only call methods can therefore set Prefabs and Index
// directly and have them stay as set. The caller must pair T with the matching class name.
template<class T>
T* Browser(gametest::GameScope& scope, const char* className)
{
    return scope.AddScript<T>(gametest::GameClass(className), false);
}

// Prefabs of those names, inactive, each with an inactive child; looping ones carry a particle
// system.
ScriptRef<ScriptArray> Prefabs(gametest::GameScope& scope, const std::vector<std::string>& names, bool looping = false)
{
    // Sized once up front; the loop fills every slot, so slot i holds the prefab called names[i]
    // and Index selects by that order.
    ScriptRef<ScriptArray> prefabs = ScriptArrayNew(api::ScriptClassOf<api::GameObject>(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        ScriptRef<api::GameObject> prefab = scope.MakeObject(names[i].c_str());
        ScriptRef<api::GameObject> child = scope.MakeObject("Part");
        child->get_transform()->SetParent(prefab->get_transform().Get(), false);
        // The child is switched off in its own right, so its activeSelf later tells a browser that
        // activates direct children from one that activates the root only.
        child->SetActive(false);
        // Nothing here sets the loop flag: the tests rely on a newly added particle system looping
        // by default.
        if (looping)
            prefab->AddComponent<api::ParticleSystem>();
        // A copy of an inactive prefab is inactive too, so an active instance proves that Spawn
        // switched it on.
        prefab->SetActive(false);
        // The slot is a raw pointer, so a second reference is taken and detached into it. The
        // local prefab then drops only its own reference at the end of the pass.
        prefabs->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(prefab.Get()).Detach();
    }
    return prefabs;
}

// Runs on an inactive browser with both label fields left null, so stepping and the counter text
// depend on Index and Prefabs alone.
TEST(EffectBrowsers, TheIndexWrapsBothWaysAndTheCounterNamesItsPlace)
{
    gametest::GameScope scope;
    auto* browser = Browser<Game::EffectBrowserC>(scope, "EffectBrowserC");
    browser->Prefabs = Prefabs(scope, { "Bolt", "Orb", "Ring" });
    struct Case
    {
        int32_t from;
        bool next;
        int32_t to;
    };
    // With three prefabs the valid indices are 0 to 2. Stepping back from 0 gives 2 and stepping
    // on from 2 gives 0; the two cases from 1 are plain steps with no wrap.
    const Case cases[] = { { 0, false, 2 }, { 2, true, 0 }, { 1, true, 2 }, { 1, false, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from);
        // Set afresh for each case, so no case depends on the result of the one before.
        browser->Index = c.from;
        c.next ? browser->Next() : browser->Previous();
        EXPECT_EQ(browser->Index, c.to);
    }
    browser->Index = 1;
    // The counter counts from 1 while Index counts from 0, so index 1 of three reads 2 / 3.
    EXPECT_EQ(browser->CounterText(), "2 / 3");
    EXPECT_EQ(browser->CurrentName(), "Orb");
}

TEST(EffectBrowsers, TheLineOfRepeatSpawnsWalksDownAndWrapsToTheRange)
{
    gametest::GameScope scope;
    auto* browser = Browser<Game::EffectBrowserB>(scope, "EffectBrowserB");
    std::vector<float> xs;
    // Thirteen calls cover a whole cycle. The cursor starts at -5, is used, steps to -6, falls
    // below the range and wraps to 5. Eleven places then run from 5 to -5, and the thirteenth is 5
    // again.
    for (int i = 0; i < 13; ++i)
        xs.push_back(browser->NextRepeatPlace(1.5f).x);
    // Exact comparison works because the default start, step and range are whole numbers, which
    // floats hold exactly. The browser stands at the origin, so places equal cursor values.
    EXPECT_EQ(xs, (std::vector<float>{ -5, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, 5 }));
    EXPECT_EQ(browser->NextRepeatPlace(1.5f).y, 1.5f) << "the instance's own height";
    browser->LineMode = false;
    // Scattered places are random, so only their bounds can be checked; twenty draws sample both
    // axes against the default range of 5.
    for (int i = 0; i < 20; ++i)
    {
        const api::Vector3 place = browser->NextRepeatPlace(0.0f);
        EXPECT_TRUE(place.x >= -5.0f && place.x <= 5.0f && place.z >= -5.0f && place.z <= 5.0f) << place.x << " " << place.z;
    }
}

TEST(EffectBrowsers, TheFirstBrowsersHeightsComeFromTheNamesPrefix)
{
    gametest::GameScope scope;
    auto* browser = Browser<Game::EffectBrowserA>(scope, "EffectBrowserA");
    // The constructor fills the table, so it is ready although the browser was never activated and
    // Start never ran.
    ASSERT_EQ(browser->HeightTable.size(), 24u);
    struct Case
    {
        const char* name;
        float height;
    };
    // BoltBlue shows that a longer name matches by its beginning. Spinner has no entry and falls
    // back to 0, and aura does too, because the match is case-sensitive.
    const Case cases[] = { { "BoltBlue", 2.0f }, { "Tornado", 2.4f }, { "Aura", 0.15f }, { "Spinner", 0.0f }, { "aura", 0.0f } };
    for (const Case& c : cases)
        EXPECT_EQ(browser->HeightOf(c.name), c.height) << c.name;
    browser->Prefabs = Prefabs(scope, { "BoltBlue" });
    ScriptRef<api::GameObject> instance = browser->Spawn();
    ASSERT_TRUE(instance);
    EXPECT_TRUE(instance->get_activeSelf());
    EXPECT_TRUE(instance->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf()) << "its direct children too";
    // The instance's y is the table's height for its name, the same 2.0 that HeightOf gave for
    // BoltBlue above.
    EXPECT_EQ(instance->get_transform()->get_position().y, 2.0f);
}

TEST(EffectBrowsers, ALoopingEffectGetsItsStopAndClearingDestroysWhatStillExists)
{
    gametest::GameScope scope;
    auto* browser = Browser<Game::EffectBrowserB>(scope, "EffectBrowserB");
    browser->Prefabs = Prefabs(scope, { "Orb" }, true);
    // These references keep the script objects reachable after the browser empties its list, so
    // their state can still be asked for below.
    std::vector<ScriptRef<api::GameObject>> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(browser->Spawn());
    ASSERT_EQ(browser->Spawned.size(), 3u);
    EXPECT_TRUE(made[0]->GetComponent<Game::TimedEffectStopA>());
    EXPECT_TRUE(made[0]->GetComponent<Game::ParticleAutoDestroy>());
    // Destroys the middle instance behind the browser's back. Its entry stays in the list, so
    // ClearSpawned has to pass over a dead object between two live ones.
    api::Object::DestroyImmediate(made[1].Get());
    browser->ClearSpawned();
    EXPECT_TRUE(browser->Spawned.empty());
    // An ordinary destroy takes effect at the end of the frame, so one frame must run before the
    // instances count as gone.
    scope.Frame(0.02);
    EXPECT_FALSE(Game::IsAlive(made[0].Get()));
    EXPECT_FALSE(Game::IsAlive(made[2].Get()));
    // The third browser activates the root only and gives its looping effects the second stop.
    auto* third = Browser<Game::EffectBrowserC>(scope, "EffectBrowserC");
    third->Prefabs = Prefabs(scope, { "Orb" }, true);
    ScriptRef<api::GameObject> instance = third->Spawn();
    EXPECT_FALSE(instance->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(instance->GetComponent<Game::TimedEffectStopB>());
}

TEST(EffectBrowsers, TheCleanUpDropsTheGoneEntriesEveryFiveSeconds)
{
    gametest::GameScope scope;
    InputScope keys;
    auto* browser = Browser<Game::EffectBrowserB>(scope, "EffectBrowserB");
    browser->Prefabs = Prefabs(scope, { "Orb", "Ring" });
    // Activation lets Start run in the next frame. Start replaces Prefabs with the browser's own
    // children, so the list assigned above is lost and has to be assigned again afterwards.
    browser->get_gameObject()->SetActive(true);
    scope.Frame(0.02);
    ASSERT_EQ(browser->PrefabCount(), 0) << "its own children are the prefabs: it has none";
    browser->Prefabs = Prefabs(scope, { "Orb" });
    ScriptRef<api::GameObject> kept = browser->Spawn();
    ScriptRef<api::GameObject> gone = browser->Spawn();
    // Immediate destruction leaves a dead entry in the list at once, for the clean-up to find. The
    // prefab has no particle system, so the kept instance gets no automatic destroy.
    api::Object::DestroyImmediate(gone.Get());
    // Nineteen frames of 0.25 s make 4.75 s, or 4.77 s with the first frame, which is still short
    // of the five-second wait.
    for (int i = 0; i < 19; ++i)
        scope.Frame(0.25);
    EXPECT_EQ(browser->Spawned.size(), 2u) << "not before five seconds";
    // Two more frames bring the total to 5.27 s, past the wait by more than one rounding error.
    for (int i = 0; i < 2; ++i)
        scope.Frame(0.25);
    ASSERT_EQ(browser->Spawned.size(), 1u);
    EXPECT_EQ(browser->Spawned[0].Get(), kept.Get());
}

TEST(EffectBrowsers, RepeatSpawnsAtTheIntervalAndAnIntervalThatIsNoNumberEndsIt)
{
    gametest::GameScope scope;
    InputScope keys;
    auto* browser = Browser<Game::EffectBrowserB>(scope, "EffectBrowserB");
    browser->get_gameObject()->SetActive(true);
    scope.Frame(0.02);
    browser->Prefabs = Prefabs(scope, { "Orb" });
    browser->IntervalText = ScriptStringNew("0.5");
    browser->SetRepeating(true);
    // Starting a coroutine runs it up to its first wait, so one instance exists before any frame
    // has passed.
    EXPECT_EQ(browser->Spawned.size(), 1u) << "the first at once";
    // Frames end at 0.26, 0.52, 0.78 and 1.04 s. The 0.5 s wait ends at 0.52, and the next one,
    // due at 1.02, ends at 1.04: two more spawns, three in all.
    for (int i = 0; i < 4; ++i)
        scope.Frame(0.26);
    EXPECT_EQ(browser->Spawned.size(), 3u);
    browser->SetRepeating(false);
    for (int i = 0; i < 4; ++i)
        scope.Frame(0.26);
    EXPECT_EQ(browser->Spawned.size(), 3u) << "stopped by its name";

    // The capture must exist before the repeat starts, since the interval is read straight after
    // the first spawn.
    LogCapture logs;
    browser->IntervalText = ScriptStringNew("");
    browser->SetRepeating(true);
    for (int i = 0; i < 4; ++i)
        scope.Frame(0.26);
    // The spawn comes before the interval is read, so the count goes from 3 to 4 before the error
    // ends the coroutine.
    EXPECT_EQ(browser->Spawned.size(), 4u) << "one spawn, then the parse error ends it";
    // The flag records what SetRepeating was last told, not whether the coroutine is still
    // running.
    EXPECT_TRUE(browser->Repeating);
    EXPECT_TRUE(logs.Contains("FormatException") || logs.Contains("not in a correct format"));
    browser->SetRepeating(false);
}

TEST(EffectBrowsers, SlowMotionSetsTheTimeScaleBothWays)
{
    gametest::GameScope scope;
    auto* browser = Browser<Game::EffectBrowserC>(scope, "EffectBrowserC");
    browser->ToggleSlowMotion();
    EXPECT_FLOAT_EQ(api::Time::get_timeScale(), 0.33f);
    // The second toggle also puts the time scale back to 1; it is global, so a leftover 0.33 would
    // slow later tests.
    browser->ToggleSlowMotion();
    EXPECT_FLOAT_EQ(api::Time::get_timeScale(), 1.0f);
    // The orbit switch is static and outlives the scope, so its value is saved here and restored
    // at the end.
    const bool orbit = Game::OrbitAroundTarget::OrbitEnabled;
    browser->ToggleOrbit();
    EXPECT_NE(Game::OrbitAroundTarget::OrbitEnabled, orbit);
    Game::OrbitAroundTarget::OrbitEnabled = orbit;
}

TEST(EffectBrowsers, TheTimedStopStopsItsEffectAndDisablesTheLightBehaviour)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> effect = scope.MakeObject("Effect");
    // Kept inactive while it is assembled: Start copies Delay into Remaining, so Delay must be set
    // before activation or the default 2.5 s would count.
    effect->SetActive(false);
    ScriptRef<api::ParticleSystem> system = effect->AddComponent<api::ParticleSystem>();
    effect->AddComponent<api::Light>();
    auto* flicker = static_cast<Game::LightFlicker*>(effect->AddComponent(ScriptClassGetTypeObject(gametest::GameClass("LightFlicker"))).Get());
    // The cast is unchecked, so the literal must name the class of TimedEffectStopA.
    auto* stop = static_cast<Game::TimedEffectStopA*>(effect->AddComponent(ScriptClassGetTypeObject(gametest::GameClass(lit::kLoopAddKindB))).Get());
    stop->Delay = 1.0f;
    effect->SetActive(true);
    system->Play();
    ASSERT_TRUE(static_cast<::ParticleSystem*>(static_cast<::Object*>(system->get_nativeObject()))->IsPlayingNow());
    scope.Frame(0.02);
    // The first frame runs Start and then Update, so one step is already taken off: 1.0 - 0.02 =
    // 0.98.
    EXPECT_NEAR(stop->Remaining, 1.0f - 0.02f, 1e-4f);
    // Four frames of 0.2 s bring the elapsed time to 0.82 s, leaving 0.18 s; the frame after them
    // reaches 1.02 s and triggers the stop.
    for (int i = 0; i < 4; ++i)
        scope.Frame(0.2);
    EXPECT_TRUE(flicker->get_enabled()) << "not before the delay";
    scope.Frame(0.2);
    EXPECT_FALSE(flicker->get_enabled());
    EXPECT_FALSE(static_cast<::ParticleSystem*>(static_cast<::Object*>(system->get_nativeObject()))->IsPlayingNow());
}

TEST(EffectBrowsers, TheArrowKeysStepAndDeleteClears)
{
    gametest::GameScope scope;
    InputScope keys;
    auto* browser = Browser<Game::EffectBrowserC>(scope, "EffectBrowserC");
    browser->get_gameObject()->SetActive(true);
    scope.Frame(0.02);
    browser->Prefabs = Prefabs(scope, { "Bolt", "Orb", "Ring" });
    ScriptRef<api::GameObject> spawned = browser->Spawn();
    struct Case
    {
        int32_t key;
        int32_t index;
        size_t spawned;
    };
    // The cases run in order and build on each other. From index 0, left wraps to 2, right wraps
    // to 0, right gives 1, and delete empties the list without moving the index.
    const Case cases[] = { { 276, 2, 1 }, { 275, 0, 1 }, { 275, 1, 1 }, { 127, 1, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        keys.input.SetKeyState(c.key, true);
        scope.Frame(0.02);
        // The release gets its own frame, so the second 275 in a row counts as a new press.
        keys.input.SetKeyState(c.key, false);
        scope.Frame(0.02);
        EXPECT_EQ(browser->Index, c.index);
        EXPECT_EQ(browser->Spawned.size(), c.spawned);
    }
    EXPECT_FALSE(Game::IsAlive(spawned.Get()));
}

// What a scene sets on the buttons and the browsers travels with the object into its copies (a
// prefab's instance), and a new browser starts from the default interval.
TEST(EffectBrowsers, TheSceneValuesOfTheButtonsAndTheIntervalReachTheCopies)
{
    gametest::GameScope scope;
    const api::Color red(1.0f, 0.0f, 0.0f, 1.0f), green(0.0f, 1.0f, 0.0f, 0.5f), blue(0.0f, 0.0f, 1.0f, 1.0f), grey(0.2f, 0.2f, 0.2f, 0.1f);
    auto* hover = scope.AddScript<Game::HoverTextureButton>(gametest::GameClass("HoverTextureButton"), false);
    hover->NormalColor = red;
    hover->HoverColor = green;
    // Both buttons sit on one object, so a single Instantiate below copies them together.
    auto* toggle = hover->get_gameObject()->AddComponent(ScriptClassGetTypeObject(gametest::GameClass("ToggleTextureButton"))).Get();
    static_cast<Game::ToggleTextureButton*>(toggle)->OnColor = blue;
    static_cast<Game::ToggleTextureButton*>(toggle)->OffColor = grey;
    auto* browser = Browser<Game::EffectBrowserB>(scope, "EffectBrowserB");
    ASSERT_TRUE(browser->IntervalText);
    EXPECT_EQ(ScriptStringToUtf8(browser->IntervalText.Get()), lit::kDefaultIntervalText);
    // Differs from the default, so a copy that merely ran its initialiser again would fail the
    // check.
    browser->IntervalText = ScriptStringNew("1.5");

    ScriptRef<api::GameObject> buttons = api::Object::Instantiate<api::GameObject>(hover->get_gameObject().Get());
    auto* hoverCopy = static_cast<Game::HoverTextureButton*>(buttons->GetComponent(ScriptClassGetTypeObject(gametest::GameClass("HoverTextureButton"))).Get());
    auto* toggleCopy = static_cast<Game::ToggleTextureButton*>(buttons->GetComponent(ScriptClassGetTypeObject(gametest::GameClass("ToggleTextureButton"))).Get());
    ASSERT_TRUE(hoverCopy && toggleCopy);
    struct Case
    {
        const char* name;
        api::Color got, expected;
    };
    const Case cases[] = { { "NormalColor", hoverCopy->NormalColor, red },
                           { "HoverColor", hoverCopy->HoverColor, green },
                           { "OnColor", toggleCopy->OnColor, blue },
                           { "OffColor", toggleCopy->OffColor, grey } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.r, c.expected.r);
        EXPECT_EQ(c.got.g, c.expected.g);
        EXPECT_EQ(c.got.b, c.expected.b);
        EXPECT_EQ(c.got.a, c.expected.a);
    }
    ScriptRef<api::GameObject> browserCopy = api::Object::Instantiate<api::GameObject>(browser->get_gameObject().Get());
    auto* copied = static_cast<Game::EffectBrowserB*>(browserCopy->GetComponent(ScriptClassGetTypeObject(gametest::GameClass("EffectBrowserB"))).Get());
    ASSERT_TRUE(copied && copied->IntervalText);
    EXPECT_EQ(ScriptStringToUtf8(copied->IntervalText.Get()), "1.5");
    // Checks that the copied text also parses, not only that it reads the same.
    EXPECT_FLOAT_EQ(copied->Interval(), 1.5f);
}

// The texture buttons over the third browser: the hover colour under the pointer, a left press
// there sends the message (the hover button's "Next", the toggle's "ToggleSlowMotion"), and the
// toggle shows its state in its colour and its label's, 1.75 times brighter.
TEST(EffectBrowsers, TheTextureButtonsColourUnderThePointerAndSendTheirMessages)
{
    gametest::GameScope scope;
    InputScope keys;
    auto* browser = Browser<Game::EffectBrowserC>(scope, "EffectBrowserC");
    browser->get_gameObject()->SetActive(true);
    scope.Frame(0.02);
    browser->Prefabs = Prefabs(scope, { "Bolt", "Orb", "Ring" });

    const api::Color normal(0.1f, 0.2f, 0.3f, 0.4f), hovered(0.5f, 0.6f, 0.7f, 0.8f);
    auto button = [&](const char* name, float x) {
        ScriptRef<api::GameObject> object = scope.MakeObject(name);
        object->SetActive(false);
        // With a zero scale the legacy texture's size comes from its pixel inset alone, so the
        // first button covers x 10 to 40 and y 20 to 60.
        object->get_transform()->set_localScale(api::Vector3(0.0f, 0.0f, 0.0f));
        ScriptRef<api::GUITexture> texture = object->AddComponent<api::GUITexture>();
        texture->set_pixelInset(api::Rect(x, 20.0f, 30.0f, 40.0f));
        return object;
    };
    ScriptRef<api::GameObject> next = button("NextButton", 10.0f);
    auto* hover = static_cast<Game::HoverTextureButton*>(next->AddComponent(ScriptClassGetTypeObject(gametest::GameClass("HoverTextureButton"))).Get());
    hover->NormalColor = normal;
    hover->HoverColor = hovered;
    hover->MessageName = ScriptStringNew("Next");
    hover->Target = browser->get_gameObject();
    ScriptRef<api::GameObject> groundSwitch = button("GroundButton", 100.0f);
    ScriptRef<api::GameObject> caption = scope.MakeObject("Caption");
    caption->get_transform()->SetParent(groundSwitch->get_transform().Get(), false);
    // Label is never assigned here; the toggle has to find this child text itself once it is
    // active.
    caption->AddComponent<api::GUIText>();
    auto* toggle = static_cast<Game::ToggleTextureButton*>(groundSwitch->AddComponent(ScriptClassGetTypeObject(gametest::GameClass("ToggleTextureButton"))).Get());
    // The message acts on the global time scale, so its arrival can be read without looking inside
    // the browser.
    toggle->MessageName = ScriptStringNew("ToggleSlowMotion");
    toggle->Target = browser->get_gameObject();
    next->SetActive(true);
    groundSwitch->SetActive(true);

    auto colourOf = [](api::GameObject* object) { return object->GetComponent<api::GUITexture>()->get_color(); };
    auto press = [&](float x, float y) {
        keys.input.SetPointerPosition(x, y);
        // 323 is the engine's key code for the left mouse button. The pointer stays in place after
        // the release, so the hover colour can be read after the call.
        keys.input.SetKeyState(323, true);
        scope.Frame(0.02);
        keys.input.SetKeyState(323, false);
        scope.Frame(0.02);
    };
    keys.input.SetPointerPosition(5.0f, 5.0f);
    scope.Frame(0.02);
    EXPECT_FLOAT_EQ(colourOf(next.Get()).b, normal.b) << "away from the pointer";
    EXPECT_FLOAT_EQ(colourOf(groundSwitch.Get()).a, 128.0f / 255.0f) << "on";
    ASSERT_TRUE(toggle->Label);
    // The native text stores its colour in bytes, so the on alpha of 128 times 1.75 reads 224, and
    // the off alpha of 48 reads 84. The checks allow 1 for rounding.
    auto labelAlpha = [&] { return int(static_cast<::GUIText*>(static_cast<::Object*>(toggle->Label->get_nativeObject()))->GetColor().a); };
    EXPECT_NEAR(labelAlpha(), 224, 1) << "the on colour, 1.75 times";

    press(15.0f, 25.0f);
    EXPECT_EQ(browser->Index, 1) << "the hover button sent Next";
    EXPECT_FLOAT_EQ(colourOf(next.Get()).b, hovered.b) << "under the pointer";
    press(39.9f, 59.9f);
    EXPECT_EQ(browser->Index, 2) << "the right and top edges just inside";
    // x = 10 + 30 is the first column outside. A press taken here would have wrapped the index
    // from 2 to 0.
    press(40.0f, 30.0f);
    EXPECT_EQ(browser->Index, 2) << "the right edge is out";
    EXPECT_FLOAT_EQ(colourOf(next.Get()).b, normal.b);

    press(110.0f, 30.0f);
    EXPECT_FALSE(toggle->IsOn);
    EXPECT_FLOAT_EQ(api::Time::get_timeScale(), 0.33f) << "the toggle sent ToggleSlowMotion";
    EXPECT_FLOAT_EQ(colourOf(groundSwitch.Get()).a, 48.0f / 255.0f) << "off";
    EXPECT_NEAR(labelAlpha(), 84, 1) << "the off colour, 1.75 times";
    // A second press flips the toggle back and returns the shared time scale to 1 before the test
    // ends.
    press(110.0f, 30.0f);
    EXPECT_TRUE(toggle->IsOn);
    EXPECT_FLOAT_EQ(api::Time::get_timeScale(), 1.0f);
}

TEST(EffectBrowsers, TheButtonsRectangleTakesItsLeftAndBottomEdgesOnly)
{
    const api::Rect rect(10.0f, 20.0f, 30.0f, 40.0f);
    struct Case
    {
        float x, y;
        bool inside;
    };
    // The rectangle spans 10 to 40 and 20 to 60. The corner (10, 20) is in, while x = 40 and y =
    // 60 are out, so two buttons sharing an edge never both take one click.
    const Case cases[] = { { 10, 20, true }, { 39.9f, 59.9f, true }, { 40, 30, false }, { 20, 60, false }, { 9.9f, 30, false } };
    for (const Case& c : cases)
        EXPECT_EQ(Game::ScreenRectContains(rect, api::Vector2(c.x, c.y)), c.inside) << c.x << "," << c.y;
}
} // namespace effectbrowserstests
