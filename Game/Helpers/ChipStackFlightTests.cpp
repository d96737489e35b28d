// The chip stack flight: five chips stacked 10 apart, flown one every 0.05 s to the target in the
// parent's plane (each at most 20 off it, never +20), the stack hidden 1.05 s after the last
// launch, and a second flight that starts over on a fresh stack.
#include "Game/Helpers/ChipStackFlight.h"

#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <vector>

namespace chipstackflighttests
{
namespace api = OrvexEngine;

// A flight under a table object at (10, 5): the chip template and three chip faces.
struct FlightFixture
{
    gametest::GameScope scope;
    Game::ChipStackFlight* flight = nullptr;
    ScriptRef<api::GameObject> table;

    FlightFixture()
    {
        GameKits::KillAllTweens();
        flight = scope.AddScript<Game::ChipStackFlight>(Game::ChipStackFlightClass());
        table = scope.MakeObject("Table");
        table->get_transform()->set_localPosition(api::Vector3(10.0f, 5.0f, 0.0f));
        flight->get_transform()->SetParent(table->get_transform().Get(), false);
        ScriptRef<api::GameObject> chip = scope.MakeObject("Chip");
        flight->chipTemplate = ScriptRef<api::Component>(chip->AddComponent<api::UI::Image>().Get());
        chip->SetActive(false);
        flight->chipVariants = scope.MakeObject("Faces");
        for (int i = 0; i < 3; ++i)
        {
            ScriptRef<api::GameObject> face = scope.MakeObject("Face");
            face->AddComponent<api::UI::Image>();
            face->get_transform()->SetParent(flight->chipVariants->get_transform().Get(), false);
        }
    }
    ~FlightFixture() { GameKits::KillAllTweens(); }

    std::vector<ScriptRef<api::Transform>> Chips() const
    {
        std::vector<ScriptRef<api::Transform>> chips;
        ScriptRef<api::Transform> stack = flight->get_transform();
        for (int32_t i = 0; i < stack->get_childCount(); ++i)
            chips.push_back(stack->GetChild(i));
        return chips;
    }
};

TEST(ChipStackFlight, FiveChipsFlyToTheTargetInThePlaneAndTheStackHides)
{
    FlightFixture f;
    f.flight->FlyTo(100.0f, 50.0f, 7.0f);
    std::vector<ScriptRef<api::Transform>> chips = f.Chips();
    ASSERT_EQ(chips.size(), 5u);
    for (size_t i = 0; i < chips.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(chips[i]->get_localPosition().y, 10.0f * float(i));
        EXPECT_FLOAT_EQ(chips[i]->get_localPosition().x, 0.0f);
        EXPECT_TRUE(chips[i]->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(chips[i]->get_gameObject()->GetComponent<api::UI::Image>());
    }
    // The last launch is 0.2 s in, its flight 0.25 s: every chip has landed by 0.5 s, around
    // the target less the table's position, at z 0 whatever the target's z.
    double t = 0.0;
    while (t < 0.6)
    {
        f.scope.Frame(0.01);
        t += 0.01;
    }
    for (size_t i = 0; i < chips.size(); ++i)
    {
        SCOPED_TRACE(i);
        const api::Vector3 at = chips[i]->get_localPosition();
        EXPECT_GE(at.x, 90.0f - 20.0f);
        EXPECT_LE(at.x, 90.0f + 19.0f);
        EXPECT_GE(at.y, 45.0f - 20.0f);
        EXPECT_LE(at.y, 45.0f + 19.0f);
        EXPECT_EQ(at.z, 0.0f);
    }
    // Hidden 1.05 s after the last launch: 1.25 s in (each wait ends on the first frame past
    // it, so up to a frame later each).
    while (t < 1.2)
    {
        f.scope.Frame(0.01);
        t += 0.01;
    }
    EXPECT_TRUE(f.flight->get_gameObject()->get_activeSelf()) << "still shown at " << t;
    while (t < 1.32)
    {
        f.scope.Frame(0.01);
        t += 0.01;
    }
    EXPECT_FALSE(f.flight->get_gameObject()->get_activeSelf()) << "hidden by " << t;
}

TEST(ChipStackFlight, ASecondFlightClearsTheFirstsChipsAndHidesOnItsOwnTime)
{
    FlightFixture f;
    f.flight->FlyTo(100.0f, 50.0f, 0.0f);
    const std::vector<ScriptRef<api::Transform>> first = f.Chips();
    for (int i = 0; i < 10; ++i)
        f.scope.Frame(0.05);
    f.flight->FlyTo(-100.0f, 0.0f, 0.0f);
    const std::vector<ScriptRef<api::Transform>> second = f.Chips();
    ASSERT_EQ(second.size(), 5u);
    for (const auto& chip : second)
        for (const auto& old : first)
            EXPECT_NE(chip.Get(), old.Get());
    f.scope.Frame(0.05);
    for (const auto& old : first)
        EXPECT_FALSE(Game::IsAlive(old.Get()));
    // The first flight would have hidden the stack 1.25 s after it began (0.75 s into the
    // second); the second flight shows until its own end.
    for (int i = 0; i < 20; ++i)
        f.scope.Frame(0.05);
    EXPECT_TRUE(f.flight->get_gameObject()->get_activeSelf());
    for (const auto& chip : second)
    {
        EXPECT_LE(chip->get_localPosition().x, -110.0f + 19.0f);
        EXPECT_GE(chip->get_localPosition().x, -110.0f - 20.0f);
    }
    for (int i = 0; i < 10; ++i)
        f.scope.Frame(0.05);
    EXPECT_FALSE(f.flight->get_gameObject()->get_activeSelf());
}
// The behaviour answers the start and per-frame messages (both empty): a flight runs its frames
// through them unchanged (the test above).
TEST(ChipStackFlight, AnswersTheStartAndPerFrameMessages)
{
    // The class registers against the engine's script classes, which a scope sets up (the test
    // must not lean on an earlier test's).
    gametest::GameScope scope;
    ScriptClass* klass = Game::ChipStackFlightClass();
    for (const char* name : { "Start", "Update" })
    {
        SCOPED_TRACE(name);
        ScriptMethod* method = ScriptClassGetMethod(klass, name, 0);
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(method->klass, klass) << "the behaviour's own";
    }
}
} // namespace chipstackflighttests
