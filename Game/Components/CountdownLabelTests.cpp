/*
 * Runs a countdown through simulated frames of a tenth of a second and compares its count, its
 * label text and its target's active state with a table of moments. The component gets its
 * references while its object is inactive, and is then activated and given one zero-length frame
 * to start.
 */
#include "Game/Components/CountdownLabel.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"

#include <gtest/gtest.h>

namespace countdownlabeltests
{
using namespace Game;
using namespace gamecomponenttest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

TEST(CountdownLabel, CountsDownASecondAtATimeAndRevealsItsTargetAtZero)
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Countdown");
    ScriptRef<ui::Text> label = go->AddComponent<ui::Text>();
    ScriptRef<api::GameObject> target = scope.MakeRectObject("Go");
    target->SetActive(false);
    go->SetActive(false);
    ScriptRef<CountdownLabel> countdown = Add<CountdownLabel>(go.Get(), "CountdownLabel");
    EXPECT_EQ(countdown->remaining, 10);
    countdown->label = label;
    countdown->target = target;
    go->SetActive(true);
    scope.Frame(0.0); // Start
    // The moments are cumulative, so the rows must ascend; the last one runs three more seconds
    // past 0.
    const struct
    {
        double until; // seconds since the start
        int32_t remaining;
        bool revealed;
    } steps[] = { { 0.9, 10, false }, { 1.0, 9, false }, { 9.5, 1, false }, { 10.0, 0, true }, { 13.0, 0, true } };
    double t = 0.0;
    for (const auto& s : steps)
    {
        // Nine sums of 0.1 give 0.8999999999999999, so without the tolerance a tenth frame would
        // run for 0.9.
        while (t + 1e-9 < s.until)
        {
            scope.Frame(0.1);
            t += 0.1;
        }
        SCOPED_TRACE(s.until);
        EXPECT_EQ(countdown->remaining, s.remaining) << "no tick after 0";
        EXPECT_EQ(target->get_activeSelf(), s.revealed);
        if (s.remaining < 10)
        {
            EXPECT_EQ(scriptapitest::Utf8(label->get_text()), "Starting in " + std::to_string(s.remaining) + " s");
        }
    }
}
} // namespace countdownlabeltests
