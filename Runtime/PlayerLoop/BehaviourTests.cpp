#include "Runtime/PlayerLoop/Behaviour.h"

#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace behaviourtests
{
std::vector<std::string> s_Called;
BaseBehaviourManager* s_TestManager = nullptr;

// A behaviour with one node in the test's manager, that runs an action on Update.
class PassBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(PassBehaviour, Behaviour)
public:
    PassBehaviour(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode), node(this) {}

    void Update() override
    {
        s_Called.push_back(name);
        if (action)
            action();
    }
    void AddToManager() override
    {
        ++adds;
        s_TestManager->AddBehaviour(node, order);
    }
    void RemoveFromManager() override
    {
        ++removes;
        s_TestManager->RemoveBehaviour(node);
    }
    void Join() { UpdateManagerMembership(true); } // as an active game object would
    void SetEnabledFlag(bool enabled) { m_Enabled = enabled ? 1 : 0; }

    BehaviourManagerNode node;
    std::string name;
    int32_t order = 0;
    std::function<void()> action;
    int adds = 0;
    int removes = 0;
};
ORVEX_DEFINE_OBJECT_CLASS(PassBehaviour)

struct ManagerScope
{
    ManagerScope()
    {
        s_TestManager = &manager;
        s_Called.clear();
    }
    ~ManagerScope() { s_TestManager = nullptr; }
    BehaviourManager manager;
};

PassBehaviour* Make(std::vector<std::unique_ptr<PassBehaviour>>& owner, const char* name, int32_t order)
{
    owner.push_back(std::make_unique<PassBehaviour>(kMemDefault));
    owner.back()->name = name;
    owner.back()->order = order;
    return owner.back().get();
}
} // namespace behaviourtests

using namespace behaviourtests;

TEST(BehaviourManager, MembersRunInAscendingExecutionOrder)
{
    struct Case
    {
        std::vector<int32_t> additionOrder;
    };
    const Case kCases[] = { { { 100, -1, 0 } }, { { 0, 100, -1 } }, { { -1, 0, 100 } } };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::PrintToString(c.additionOrder));
        ManagerScope scope;
        std::vector<std::unique_ptr<PassBehaviour>> behaviours;
        for (int32_t order : c.additionOrder)
            Make(behaviours, std::to_string(order).c_str(), order)->Join();
        scope.manager.Update();
        EXPECT_EQ((std::vector<std::string>{ "-1", "0", "100" }), s_Called);
    }
}

TEST(BehaviourManager, SameOrderRunsInIntegrationOrderEveryPass)
{
    ManagerScope scope;
    std::vector<std::unique_ptr<PassBehaviour>> behaviours;
    Make(behaviours, "a", 0)->Join();
    Make(behaviours, "b", 0)->Join();
    Make(behaviours, "c", 0)->Join();
    scope.manager.Update();
    scope.manager.Update();
    EXPECT_EQ((std::vector<std::string>{ "a", "b", "c", "a", "b", "c" }), s_Called);
}

TEST(BehaviourManager, DisablingDuringAPassSkipsOnlyLaterMembers)
{
    ManagerScope scope;
    std::vector<std::unique_ptr<PassBehaviour>> behaviours;
    PassBehaviour* early = Make(behaviours, "early", -1);
    PassBehaviour* middle = Make(behaviours, "middle", 0);
    PassBehaviour* late = Make(behaviours, "late", 5);
    for (PassBehaviour* b : { early, middle, late })
        b->Join();
    middle->action = [&] {
        late->SetEnabled(false);  // later in this pass: not called
        early->SetEnabled(false); // already called: no effect on this pass
    };
    scope.manager.Update();
    EXPECT_EQ((std::vector<std::string>{ "early", "middle" }), s_Called);
    s_Called.clear();
    scope.manager.Update();
    EXPECT_EQ((std::vector<std::string>{ "middle" }), s_Called);
    EXPECT_EQ(1, late->removes);
}

TEST(BehaviourManager, MemberAddedDuringAPassIsFirstCalledNextPass)
{
    ManagerScope scope;
    std::vector<std::unique_ptr<PassBehaviour>> behaviours;
    PassBehaviour* spawner = Make(behaviours, "spawner", 0);
    PassBehaviour* sameOrder = Make(behaviours, "same", 0);
    PassBehaviour* laterOrder = Make(behaviours, "later", 10);
    spawner->Join();
    spawner->action = [&] {
        sameOrder->Join();
        laterOrder->Join(); // an order still to come in this pass waits too
        spawner->action = nullptr;
    };
    scope.manager.Update();
    EXPECT_EQ((std::vector<std::string>{ "spawner" }), s_Called);
    s_Called.clear();
    scope.manager.Update();
    EXPECT_EQ((std::vector<std::string>{ "spawner", "same", "later" }), s_Called);
}

// Steps: "+x" joins x, "-x" makes it leave, "p" runs a pass; the calls of each pass are
// joined, passes separated by "|".
TEST(BehaviourManager, JoiningAndLeavingBetweenPassesKeepsTheOrder)
{
    struct Case
    {
        const char* steps;
        const char* expected;
    };
    const Case kCases[] = {
        // A member that left leaves a hole; after the hole is closed, the members behind it
        // must still be found in their new places when they leave.
        { "+a +b +c +d p -b p -c p -a p", "abcd|acd|ad|d" },
        { "+a +b -a +a p", "ba" },         // joining again goes to the end
        { "+a +b p -a +a p", "ab|ba" },
        { "+a +b -b p", "a" },             // leaving before the first pass
        { "+a p -a -a p +a p", "a||a" },   // leaving twice changes nothing
        { "+a +b +c p -a -c +c p +a p", "abc|bc|bca" },
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.steps);
        ManagerScope scope;
        std::vector<std::unique_ptr<PassBehaviour>> behaviours;
        std::map<char, PassBehaviour*> byName;
        std::string calls;
        bool first = true;
        std::istringstream steps(c.steps);
        std::string step;
        while (steps >> step)
        {
            if (step == "p")
            {
                s_Called.clear();
                scope.manager.Update();
                calls += first ? "" : "|";
                first = false;
                for (const std::string& name : s_Called)
                    calls += name;
                continue;
            }
            PassBehaviour*& behaviour = byName[step[1]];
            if (behaviour == nullptr)
                behaviour = Make(behaviours, step.substr(1).c_str(), 0);
            behaviour->UpdateManagerMembership(step[0] == '+');
        }
        EXPECT_EQ(c.expected, calls);
    }
}

TEST(BehaviourManager, MembersLeavingOrRejoiningDuringAPass)
{
    struct Case
    {
        const char* name;
        std::function<void(PassBehaviour& self, PassBehaviour& next)> action; // run by "a"
        const char* expected; // two passes, separated by "|"
    };
    const Case kCases[] = {
        { "rejoins itself", [](PassBehaviour& self, PassBehaviour&) { self.UpdateManagerMembership(false); self.UpdateManagerMembership(true); },
          "abc|bca" },
        { "next leaves and rejoins", [](PassBehaviour&, PassBehaviour& next) { next.UpdateManagerMembership(false); next.UpdateManagerMembership(true); },
          "ac|acb" },
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        ManagerScope scope;
        std::vector<std::unique_ptr<PassBehaviour>> behaviours;
        PassBehaviour* a = Make(behaviours, "a", 0);
        PassBehaviour* b = Make(behaviours, "b", 0);
        Make(behaviours, "c", 0);
        for (auto& behaviour : behaviours)
            behaviour->Join();
        a->action = [&] {
            // Clearing the action destroys this closure: take what it refers to first.
            PassBehaviour& self = *a;
            PassBehaviour& next = *b;
            const Case& run = c;
            self.action = nullptr;
            run.action(self, next);
        };
        scope.manager.Update();
        s_Called.push_back("|");
        scope.manager.Update();
        std::string calls;
        for (const std::string& name : s_Called)
            calls += name;
        EXPECT_EQ(c.expected, calls);
    }
}

// A manager whose slot does not run for a while (the fixed-step one while time stands still)
// still sees members leave and join: it keeps each member once, in the order they last joined.
TEST(BehaviourManager, JoiningAndLeavingWithoutAPassKeepsEachMemberOnce)
{
    ManagerScope scope;
    std::vector<std::unique_ptr<PassBehaviour>> behaviours;
    PassBehaviour* a = Make(behaviours, "a", 0);
    PassBehaviour* b = Make(behaviours, "b", 0);
    PassBehaviour* c = Make(behaviours, "c", 5);
    for (PassBehaviour* member : { a, b, c })
        member->Join();
    scope.manager.Update();
    for (int frame = 0; frame < 10000; ++frame)
        for (PassBehaviour* member : { b, a, c })
        {
            member->UpdateManagerMembership(false);
            member->UpdateManagerMembership(true);
        }
    EXPECT_EQ(3u, scope.manager.GetMemberCount());
    s_Called.clear();
    scope.manager.Update();
    EXPECT_EQ((std::vector<std::string>{ "b", "a", "c" }), s_Called);
    for (PassBehaviour* member : { a, c })
        member->UpdateManagerMembership(false);
    s_Called.clear();
    scope.manager.Update();
    EXPECT_EQ(std::vector<std::string>{ "b" }, s_Called) << "each left from its current slot";
}

// A member that runs the manager's pass from inside the pass: the inner pass calls the members
// of its order the outer pass has reached (they are back on the active list), then every later
// order; the outer pass then goes on with the members it had not reached, and the later orders.
TEST(BehaviourManager, APassRunFromInsideAPass)
{
    struct Case
    {
        const char* nester;
        const char* expected;
    };
    const Case kCases[] = {
        { "a", "a" "ac" "bc" }, // b waits in the outer pass's own list: the inner pass skips it
        { "b", "ab" "abc" "c" },
        { "c", "abc" "abc" },
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.nester);
        ManagerScope scope;
        std::vector<std::unique_ptr<PassBehaviour>> behaviours;
        Make(behaviours, "a", 0)->Join();
        Make(behaviours, "b", 0)->Join();
        Make(behaviours, "c", 5)->Join();
        PassBehaviour* nester = behaviours[size_t(c.nester[0] - 'a')].get();
        nester->action = [&] {
            PassBehaviour& self = *nester;
            BehaviourManager& manager = scope.manager;
            self.action = nullptr; // the inner pass calls it without nesting again
            manager.Update();
        };
        scope.manager.Update();
        std::string calls;
        for (const std::string& name : s_Called)
            calls += name;
        EXPECT_EQ(c.expected, calls);
        s_Called.clear();
        scope.manager.Update();
        ASSERT_EQ((std::vector<std::string>{ "a", "b", "c" }), s_Called) << "each member once in the next pass";
    }
}

TEST(BehaviourManager, DestroyedManagerLetsGoOfItsMembers)
{
    PassBehaviour active(kMemDefault);
    PassBehaviour pending(kMemDefault);
    {
        ManagerScope scope;
        active.Join();
        scope.manager.Update();
        pending.Join();
        EXPECT_TRUE(active.node.IsLinked());
        EXPECT_TRUE(pending.node.IsLinked());
    }
    EXPECT_FALSE(active.node.IsLinked());
    EXPECT_FALSE(pending.node.IsLinked());
}

TEST(BehaviourManager, ThrowingMemberLeavesTheRestInTheManager)
{
    ManagerScope scope;
    std::vector<std::unique_ptr<PassBehaviour>> behaviours;
    PassBehaviour* thrower = Make(behaviours, "thrower", 0);
    Make(behaviours, "after", 0)->Join();
    thrower->Join();
    // Integrated order: after, thrower. Make "after" throw on the first pass.
    behaviours[1]->action = [] { throw std::runtime_error("script failed"); };
    EXPECT_THROW(scope.manager.Update(), std::runtime_error);
    behaviours[1]->action = nullptr;
    s_Called.clear();
    scope.manager.Update();
    EXPECT_EQ((std::vector<std::string>{ "after", "thrower" }), s_Called);
}

TEST(Behaviour, MembershipFollowsEnabledAndActivity)
{
    struct Case
    {
        bool enabled;
        bool addedBefore;
        bool active;
        bool addedAfter;
        int adds;
        int removes;
    };
    const Case kCases[] = {
        { true, false, true, true, 1, 0 },   { true, true, true, true, 0, 0 },   { false, true, true, false, 0, 1 },
        { false, false, true, false, 0, 0 }, { true, true, false, false, 0, 1 }, { true, false, false, false, 0, 0 },
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " added " << c.addedBefore << " active " << c.active);
        ManagerScope scope;
        PassBehaviour behaviour(kMemDefault);
        if (c.addedBefore)
            behaviour.Join();
        behaviour.SetEnabledFlag(c.enabled);
        const int adds = behaviour.adds;
        const int removes = behaviour.removes;
        behaviour.UpdateManagerMembership(c.active);
        EXPECT_EQ(c.addedAfter, behaviour.IsAddedToManager());
        EXPECT_EQ(c.addedAfter, behaviour.node.IsLinked());
        EXPECT_EQ(c.adds, behaviour.adds - adds);
        EXPECT_EQ(c.removes, behaviour.removes - removes);
    }
}

TEST(Behaviour, EnablingAgainOrDeactivatingTwiceChangesNothing)
{
    ManagerScope scope;
    PassBehaviour behaviour(kMemDefault);
    behaviour.Join();
    behaviour.SetEnabled(true); // already enabled
    EXPECT_EQ(1, behaviour.adds);
    EXPECT_EQ(0, behaviour.removes);
    behaviour.Deactivate(kNormalDeactivate);
    behaviour.Deactivate(kNormalDeactivate);
    EXPECT_EQ(1, behaviour.removes);
    EXPECT_FALSE(behaviour.node.IsLinked());
    EXPECT_TRUE(behaviour.GetEnabled());
}

TEST(Behaviour, ClassInitialisationMakesTheFourManagers)
{
    // Other tests of this program may have made them already; then only the second
    // initialisation's keeping them is checked, and they are left in place.
    const bool madeBefore = GetBehaviourManager() != nullptr;
    Behaviour::InitializeClass();
    BaseBehaviourManager* update = GetBehaviourManager();
    EXPECT_NE(nullptr, update);
    EXPECT_NE(nullptr, GetFixedBehaviourManager());
    EXPECT_NE(nullptr, GetLateBehaviourManager());
    EXPECT_NE(nullptr, GetUpdateManager());
    EXPECT_NE(GetBehaviourManager(), GetUpdateManager());
    Behaviour::InitializeClass();
    EXPECT_EQ(update, GetBehaviourManager());
    if (madeBefore)
        return;
    Behaviour::CleanupClass();
    EXPECT_EQ(nullptr, GetBehaviourManager());
    EXPECT_EQ(nullptr, GetUpdateManager());
}

namespace behaviourtests
{
TEST(Behaviour, TheEnabledFlagIsStoredAsAHiddenBooleanByteAlignedAfter)
{
    PassBehaviour behaviour(kMemDefault);
    TypeTree tree;
    TypeTreeTransfer generator(tree, 0, nullptr, 0);
    generator.BeginTransfer("Base", "Behaviour", &behaviour, 0);
    behaviour.Behaviour::Transfer(generator);
    generator.EndTransfer();
    const TypeTreeIterator field = tree.Root().FirstChild();
    ASSERT_FALSE(field.IsNull());
    EXPECT_STREQ("m_Enabled", field.Name());
    EXPECT_STREQ("UInt8", field.Type());
    EXPECT_EQ(uint32_t(kHideInEditorMask | kIntegerAsBool | kAlignAfter), field.GetNode().m_MetaFlag);
}
} // namespace behaviourtests
