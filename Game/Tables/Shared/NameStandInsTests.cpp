// A seat's name and what stands in its place: the name shows only while nothing stands there,
// each holder counted once, and a holder that went no longer holds it.
#include "Game/Tables/Shared/NameStandIns.h"

#include "Game/Testing/GameTestSupport.h"
#include "ScriptApi/Core/GameObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace namestandinstests
{
namespace api = OrvexEngine;
using namespace Game::tableparts;

TEST(NameStandIns, TheNameShowsOnlyOnceNothingStandsInItsPlace)
{
    enum class Op { Stand, GiveBack, Destroy };
    struct Step
    {
        int holder; // 0 or 1
        Op op;
        bool nameShown;
        int32_t count;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        // A word shown anew before its first showing ended: one give-back brings the name back.
        { "one holder twice", { { 0, Op::Stand, false, 1 }, { 0, Op::Stand, false, 1 }, { 0, Op::GiveBack, true, 0 } } },
        { "two holders, the first gives back first",
          { { 0, Op::Stand, false, 1 }, { 1, Op::Stand, false, 2 }, { 0, Op::GiveBack, false, 1 }, { 1, Op::GiveBack, true, 0 } } },
        // One that never stood there gives nothing back for the other.
        { "a give-back from one that never stood", { { 0, Op::Stand, false, 1 }, { 1, Op::GiveBack, false, 1 }, { 0, Op::GiveBack, true, 0 } } },
        // A holder destroyed while it stood no longer holds the place.
        { "a holder that went", { { 0, Op::Stand, false, 1 }, { 1, Op::Stand, false, 2 }, { 1, Op::Destroy, false, 1 }, { 0, Op::GiveBack, true, 0 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gametest::GameScope scope;
        ScriptRef<api::GameObject> name = scope.MakeObject("Name");
        ScriptRef<api::GameObject> holders[2] = { scope.MakeObject("Word"), scope.MakeObject("Badge") };
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            api::GameObject* holder = holders[step.holder].Get();
            switch (step.op)
            {
            case Op::Stand: StandInForName(name.Get(), holder); break;
            case Op::GiveBack: GiveBackName(name.Get(), holder); break;
            case Op::Destroy: api::Object::DestroyImmediate(holder); break;
            }
            EXPECT_EQ(name->get_activeSelf(), step.nameShown);
            EXPECT_EQ(NameStandInCount(name.Get()), step.count);
        }
    }
}
} // namespace namestandinstests
