// State machine behaviours of a controller's state: the messages reach each behaviour in the
// order of the controller's index list, only through methods of the right form.
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/Animation/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Animation/Testing/AnimatorTestSupport.h"
#include "Runtime/Bindings/ScriptObjectLookup.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace animatortest;

namespace statemachinebehaviourtests
{
struct Call
{
    std::string who;
    std::string method;
    uint32_t state;
    int32_t layer;
};

std::vector<Call>& Calls()
{
    static std::vector<Call> calls;
    return calls;
}

struct BehaviourClasses
{
    ScriptClass* a;
    ScriptClass* b;
    ScriptClass* twoArguments; // OnStateEnter(Animator, AnimatorStateInfo): not a state message
    ScriptClass* enterUpdateExit;
    ScriptClass* destroyOnMachineEnter; // OnStateMachineEnter(Animator, int) destroys the object at once
    ScriptClass* deactivateOnEnter;     // OnStateEnter(Animator, AnimatorStateInfo, int) deactivates ObjectToDeactivate()
};

GameObject*& ObjectToDeactivate()
{
    static GameObject* object = nullptr;
    return object;
}

// The game object the destroying behaviour destroys immediately, and whether it was still
// there when the behaviour's method returned.
int32_t& ObjectToDestroy()
{
    static int32_t id = 0;
    return id;
}

bool& AliveAfterDestroyCall()
{
    static bool alive = false;
    return alive;
}

// A state message method recording itself: (Animator, AnimatorStateInfo, int).
void AddStateMethod(ScriptClass* klass, const char* name)
{
    const AnimationScriptClassTable& table = GetAnimationScriptClassTable();
    const ScriptCorlibClasses& corlib = ScriptGetCorlibClasses();
    const std::string who = klass->name, method = name;
    ScriptAddMethod(klass, name, { ScriptTypeOf(table.Animator), ScriptTypeOf(table.AnimatorStateInfo), ScriptTypeOf(corlib.int32) },
                    ScriptTypeOf(corlib.voidClass), 0, [who, method](void*, void** args) {
                        const AnimatorStateInfo& info = *static_cast<AnimatorStateInfo*>(args[1]);
                        Calls().push_back(Call{ who, method, info.m_Name, *static_cast<int32_t*>(args[2]) });
                        return ScriptRef<ScriptObject>();
                    });
}

const BehaviourClasses& Behaviours()
{
    static const BehaviourClasses classes = [] {
        RegisterAnimationScriptStandIns();
        const scripthosttest::TestClasses& host = scripthosttest::Classes();
        ScriptClass* base = GetAnimationScriptClassTable().StateMachineBehaviour;
        const int32_t size = int32_t(sizeof(ScriptObject)) + 8;
        BehaviourClasses c{};
        c.a = ScriptRegisterClass(host.image, "", "EnterRecorderA", base, size);
        c.b = ScriptRegisterClass(host.image, "", "EnterRecorderB", base, size);
        c.twoArguments = ScriptRegisterClass(host.image, "", "EnterWithTwoArguments", base, size);
        c.enterUpdateExit = ScriptRegisterClass(host.image, "", "EnterUpdateExitRecorder", base, size);
        for (const char* name : { "OnStateEnter", "OnStateUpdate", "OnStateExit" })
            AddStateMethod(c.enterUpdateExit, name);
        for (ScriptClass* klass : { c.a, c.b })
            for (const char* name : { "OnStateEnter", "OnStateExit" })
                AddStateMethod(klass, name);
        const AnimationScriptClassTable& table = GetAnimationScriptClassTable();
        c.destroyOnMachineEnter = ScriptRegisterClass(host.image, "", "DestroyOnMachineEnter", base, size);
        ScriptAddMethod(c.destroyOnMachineEnter, "OnStateMachineEnter", { ScriptTypeOf(table.Animator), ScriptTypeOf(ScriptGetCorlibClasses().int32) },
                        ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, [](void*, void** args) {
                            Calls().push_back(Call{ "DestroyOnMachineEnter", "OnStateMachineEnter", uint32_t(*static_cast<int32_t*>(args[1])), -1 });
                            DestroyObjectImmediate(Object::IDToPointer(ObjectToDestroy()));
                            AliveAfterDestroyCall() = Object::IDToPointer(ObjectToDestroy()) != nullptr;
                            return ScriptRef<ScriptObject>();
                        });
        c.deactivateOnEnter = ScriptRegisterClass(host.image, "", "DeactivateOnEnter", base, size);
        ScriptAddMethod(c.deactivateOnEnter, "OnStateEnter",
                        { ScriptTypeOf(table.Animator), ScriptTypeOf(table.AnimatorStateInfo), ScriptTypeOf(ScriptGetCorlibClasses().int32) },
                        ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, [](void*, void** args) {
                            Calls().push_back(Call{ "DeactivateOnEnter", "OnStateEnter", 0, *static_cast<int32_t*>(args[2]) });
                            if (ObjectToDeactivate() != nullptr)
                                ObjectToDeactivate()->SetActive(false);
                            return ScriptRef<ScriptObject>();
                        });
        ScriptAddMethod(c.twoArguments, "OnStateEnter", { ScriptTypeOf(table.Animator), ScriptTypeOf(table.AnimatorStateInfo) },
                        ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, [](void*, void**) {
                            Calls().push_back(Call{ "EnterWithTwoArguments", "OnStateEnter", 0, -1 });
                            return ScriptRef<ScriptObject>();
                        });
        return c;
    }();
    return classes;
}

// The cube's controller with behaviours on its Moved state: the controller's list holds B, the
// two-argument one and A; the state's index list names A, the two-argument one, then B.
AnimatorController* ControllerWithBehaviours(World& world, bool goSet)
{
    AnimationClip* idle = world.Clip("CubeIdle", { Position(0, 0.0f, 0.0f, 0.0f) });
    AnimationClip* moved = world.Clip("CubeMoved", { Position(0, 1.5f, 0.0f, 0.0f) });
    AnimatorController* controller = world.TwoStateController("Behaving", idle, moved, goSet);
    const BehaviourClasses& classes = Behaviours();
    for (ScriptClass* klass : { classes.b, classes.twoArguments, classes.a })
    {
        MonoBehaviour* behaviour = world.Asset<MonoBehaviour>(klass->name.c_str());
        behaviour->SetScriptClass(klass);
        controller->GetStateMachineBehaviourList().push_back(PPtr<MonoBehaviour>(behaviour));
    }
    StateMachineBehaviourVectorDescription& description = controller->GetBehaviourDescription();
    StateRangePair range;
    range.first.m_StateID = Hash("Moved") + 2; // the builders' full path ID
    range.first.m_LayerIndex = 0;
    range.second.m_StartIndex = 0;
    range.second.m_Count = 3;
    description.m_StateMachineBehaviourRanges.push_back(range);
    description.m_StateMachineBehaviourIndices = { 2, 1, 0 };
    return controller;
}

// The two-state controller doubled: layer 0 over state machine 0, layer 1 over a copy of it
// as state machine 1, both entering Moved in the first update. Moved carries the first class's
// behaviour on layer 0 and recorder A on layer 1.
AnimatorController* TwoLayerController(World& world, ScriptClass* layerZero)
{
    AnimationClip* idle = world.Clip("CubeIdle", { Position(0, 0.0f, 0.0f, 0.0f) });
    AnimationClip* moved = world.Clip("CubeMoved", { Position(0, 1.5f, 0.0f, 0.0f) });
    AnimatorController* controller = world.TwoStateController("TwoLayers", idle, moved, true);
    vudarav::memory::ChainedAllocator& blob = controller->GetBlobAllocator();
    vudarav::ControllerConstant& constant = controller->GetOrCreateControllerConstant();
    AnimatorController* donor = world.TwoStateController("TwoLayersDonor", idle, moved, true);
    vudarav::StateMachineConstant* second = donor->GetOrCreateControllerConstant().m_StateMachineArray[0].Get();
    vudarav::StateMachineConstant* first = constant.m_StateMachineArray[0].Get();
    vudarav::LayerConstant* layer0 = constant.m_LayerArray[0].Get();
    vudarav::LayerConstant* layer1 = vudarav::animtest::New<vudarav::LayerConstant>(blob);
    layer1->m_DefaultWeight = 1.0f;
    layer1->m_StateMachineIndex = 1;
    vudarav::animtest::SetPointers(constant.m_LayerCount, constant.m_LayerArray, std::vector<vudarav::LayerConstant*>{ layer0, layer1 }, blob);
    vudarav::animtest::SetPointers(constant.m_StateMachineCount, constant.m_StateMachineArray,
                                   std::vector<vudarav::StateMachineConstant*>{ first, second }, blob);
    for (ScriptClass* klass : { layerZero, Behaviours().a })
    {
        MonoBehaviour* behaviour = world.Asset<MonoBehaviour>(klass->name.c_str());
        behaviour->SetScriptClass(klass);
        controller->GetStateMachineBehaviourList().push_back(PPtr<MonoBehaviour>(behaviour));
    }
    StateMachineBehaviourVectorDescription& description = controller->GetBehaviourDescription();
    for (uint32_t layer = 0; layer < 2; ++layer)
    {
        StateRangePair range;
        range.first.m_StateID = Hash("Moved") + 2;
        range.first.m_LayerIndex = layer;
        range.second.m_StartIndex = layer;
        range.second.m_Count = 1;
        description.m_StateMachineBehaviourRanges.push_back(range);
    }
    description.m_StateMachineBehaviourIndices = { 0, 1 };
    return controller;
}

// Three states, each with the enter-update-exit recorder: Idle goes to Moved on Go, slowly and
// interruptible from its source; Far is reached from any state on Cut, also slowly.
AnimatorController* InterruptibleController(World& world)
{
    using namespace vudarav::animtest;
    AnimatorController* controller = world.Asset<AnimatorController>("Interruptible");
    vudarav::memory::ChainedAllocator& blob = controller->GetBlobAllocator();
    AnimationClip* clip = world.Clip("Still", { Position(0, 0.0f, 0.0f, 0.0f) });
    MachineDesc machine;
    for (const char* name : { "Idle", "Moved", "Far" })
    {
        StateDesc state;
        state.nameID = Hash(name);
        state.tree = MakeSingleClipTree(0, blob);
        machine.states.push_back(state);
    }
    TransitionDesc go;
    go.destination = 1;
    go.duration = 10.0f;
    go.fixed = true;
    go.interruption = vudarav::kFromSource;
    go.conditions.push_back(MakeCondition(vudarav::kConditionModeIf, Hash("Go"), 0.0f, blob));
    machine.states[0].transitions.push_back(go);
    TransitionDesc cut;
    cut.destination = 2;
    cut.duration = 10.0f;
    cut.fixed = true;
    cut.conditions.push_back(MakeCondition(vudarav::kConditionModeIf, Hash("Cut"), 0.0f, blob));
    machine.anyState.push_back(cut);
    BuildController(*controller, machine, { { Hash("Go"), vudarav::kBoolType }, { Hash("Cut"), vudarav::kBoolType } }, { clip });
    MonoBehaviour* behaviour = world.Asset<MonoBehaviour>("EnterUpdateExitRecorder");
    behaviour->SetScriptClass(Behaviours().enterUpdateExit);
    controller->GetStateMachineBehaviourList().push_back(PPtr<MonoBehaviour>(behaviour));
    StateMachineBehaviourVectorDescription& description = controller->GetBehaviourDescription();
    for (const char* name : { "Idle", "Moved", "Far" })
    {
        StateRangePair range;
        range.first.m_StateID = Hash(name) + 2;
        range.first.m_LayerIndex = 0;
        range.second.m_StartIndex = 0;
        range.second.m_Count = 1;
        description.m_StateMachineBehaviourRanges.push_back(range);
    }
    // The ranges are looked up by halving: in the order of their keys.
    std::sort(description.m_StateMachineBehaviourRanges.begin(), description.m_StateMachineBehaviourRanges.end(),
              [](const StateRangePair& x, const StateRangePair& y) { return x.first < y.first; });
    description.m_StateMachineBehaviourIndices = { 0 };
    return controller;
}

// Idle goes on Go through the entry of the sub-machine Sub to Moved; the sub-machine carries a
// behaviour whose "OnStateMachineEnter" destroys the animator's game object immediately.
AnimatorController* SubMachineController(World& world)
{
    using namespace vudarav::animtest;
    AnimatorController* controller = world.Asset<AnimatorController>("SubMachine");
    vudarav::memory::ChainedAllocator& blob = controller->GetBlobAllocator();
    AnimationClip* clip = world.Clip("Still", { Position(0, 0.0f, 0.0f, 0.0f) });
    MachineDesc machine;
    for (const char* name : { "Idle", "Moved" })
    {
        StateDesc state;
        state.nameID = Hash(name);
        state.tree = MakeSingleClipTree(0, blob);
        machine.states.push_back(state);
    }
    TransitionDesc go;
    go.destination = vudarav::kSelectorStateEncoding;
    go.conditions.push_back(MakeCondition(vudarav::kConditionModeIf, Hash("Go"), 0.0f, blob));
    machine.states[0].transitions.push_back(go);
    SelectorDesc entry;
    entry.entry = true;
    entry.fullPathID = Hash("Sub");
    entry.transitions = { { 1, {} } };
    machine.selectors = { entry };
    BuildController(*controller, machine, { { Hash("Go"), vudarav::kBoolType } }, { clip });
    MonoBehaviour* behaviour = world.Asset<MonoBehaviour>("DestroyOnMachineEnter");
    behaviour->SetScriptClass(Behaviours().destroyOnMachineEnter);
    controller->GetStateMachineBehaviourList().push_back(PPtr<MonoBehaviour>(behaviour));
    StateMachineBehaviourVectorDescription& description = controller->GetBehaviourDescription();
    StateRangePair range;
    range.first.m_StateID = Hash("Sub");
    range.first.m_LayerIndex = 0;
    range.second.m_StartIndex = 0;
    range.second.m_Count = 1;
    description.m_StateMachineBehaviourRanges.push_back(range);
    description.m_StateMachineBehaviourIndices = { 0 };
    return controller;
}

// The state machine's own messages run with immediate destruction forbidden: the animator's
// game object destroyed at once from "OnStateMachineEnter" is refused with the error and
// outlives the send; the animator finishes its step into Moved and a later destroy removes it.
TEST(StateMachineBehaviours, AnObjectDestroyedAtOnceFromAStateMachineMessageOutlivesTheSend)
{
    World world;
    AnimatorController* controller = SubMachineController(world);
    GameObject* object = world.Object3D("Destroyed");
    Animator* animator = world.AddAnimator(*object, controller);
    const int32_t objectID = object->GetInstanceID();
    ObjectToDestroy() = objectID;
    AliveAfterDestroyCall() = false;
    world.Frames(2);
    Calls().clear();
    LogCapture log;
    animator->SetBool(Animator::StringToHash("Go"), true);
    world.Frames(1);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].method, "OnStateMachineEnter");
    EXPECT_EQ(Calls()[0].state, Hash("Sub"));
    EXPECT_TRUE(AliveAfterDestroyCall()) << "the object outlived the destroy inside the send";
    EXPECT_EQ(log.Count("Destroying GameObjects immediately is not permitted"), 1u);
    ASSERT_EQ(Object::IDToPointer(objectID), object);
    ASSERT_NE(animator->GetControllerPlayable(), nullptr);
    AnimatorStateInfo info;
    ASSERT_TRUE(animator->GetControllerPlayable()->GetAnimatorStateInfo(0, 0, info));
    EXPECT_EQ(info.m_Name, Hash("Moved"));
    ObjectToDestroy() = 0;
    DestroyObjectImmediate(object);
    EXPECT_EQ(Object::IDToPointer(objectID), nullptr) << "outside the send the destroy lands";
}

// Both layers enter Moved in one update; when layer 0's behaviour deactivates the animator's
// game object (its bindings go), the dispatch ends there: the later state machine's layer
// hears nothing.
TEST(StateMachineBehaviours, AnAnimatorUnboundInAnEarlyLayersMessageEndsTheDispatch)
{
    const struct
    {
        bool disable;
        std::vector<std::pair<std::string, int32_t>> expected;
    } cases[] = {
        { false, { { "EnterRecorderB", 0 }, { "EnterRecorderA", 1 } } },
        { true, { { "DeactivateOnEnter", 0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.disable ? "deactivated in layer 0" : "both layers");
        World world;
        AnimatorController* controller = TwoLayerController(world, c.disable ? Behaviours().deactivateOnEnter : Behaviours().b);
        GameObject* object = world.Object3D("TwoLayers");
        Animator* animator = world.AddAnimator(*object, controller);
        ObjectToDeactivate() = object;
        Calls().clear();
        world.Frames(3);
        ObjectToDeactivate() = nullptr;
        EXPECT_EQ(animator->IsInitialized(), !c.disable);
        std::vector<std::pair<std::string, int32_t>> got;
        for (const Call& call : Calls())
            if (call.method == "OnStateEnter")
                got.emplace_back(call.who, call.layer);
        EXPECT_EQ(got, c.expected);
    }
}

// In the update where Cut interrupts the transition from Idle to Moved, the current state's
// messages go first, then the interrupted state's, then the next state's: Idle's update, Moved's
// exit, Far's enter.
TEST(StateMachineBehaviours, AnInterruptionsMessagesGoCurrentThenInterruptedThenNext)
{
    World world;
    AnimatorController* controller = InterruptibleController(world);
    GameObject* object = world.Object3D("Interrupted");
    Animator* animator = world.AddAnimator(*object, controller);
    world.Frames(2);
    animator->SetBool(Animator::StringToHash("Go"), true);
    world.Frames(2);
    ASSERT_NE(animator->GetControllerPlayable(), nullptr);
    ASSERT_TRUE(animator->GetControllerPlayable()->IsInTransition(0)) << "Idle to Moved runs";
    Calls().clear();
    animator->SetBool(Animator::StringToHash("Cut"), true);
    world.Frames(1);
    std::vector<std::pair<std::string, uint32_t>> got;
    for (const Call& call : Calls())
        got.emplace_back(call.method, call.state);
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        { "OnStateUpdate", Hash("Idle") }, { "OnStateExit", Hash("Moved") }, { "OnStateEnter", Hash("Far") }
    };
    EXPECT_EQ(got, expected);
}

// Entering Moved: A, then B get "OnStateEnter" with the state and the layer; the behaviour whose
// "OnStateEnter" takes only (Animator, AnimatorStateInfo) never does. Leaving it: "OnStateExit".
TEST(StateMachineBehaviours, BehavioursGetTheirMessagesInTheIndexListsOrder)
{
    World world;
    AnimatorController* controller = ControllerWithBehaviours(world, true);
    GameObject* object = world.Object3D("Behaving");
    Animator* animator = world.AddAnimator(*object, controller);
    Calls().clear();
    world.Frames(3);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].who, "EnterRecorderA");
    EXPECT_EQ(Calls()[1].who, "EnterRecorderB");
    for (const Call& call : Calls())
    {
        EXPECT_EQ(call.method, "OnStateEnter");
        EXPECT_EQ(call.state, Hash("Moved"));
        EXPECT_EQ(call.layer, 0);
    }
    Calls().clear();
    world.Frames(3);
    EXPECT_TRUE(Calls().empty()) << "no other message while the state runs";
    animator->SetTrigger(Animator::StringToHash("Back"));
    world.Frames(3);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].who, "EnterRecorderA");
    EXPECT_EQ(Calls()[0].method, "OnStateExit");
    EXPECT_EQ(Calls()[1].who, "EnterRecorderB");
}

// A message bit the dispatcher does not know reaches nobody and warns once per behaviour it
// would have reached.
TEST(StateMachineBehaviours, AnUnknownMessageWarnsAndCallsNothing)
{
    World world;
    AnimatorController* controller = ControllerWithBehaviours(world, false);
    GameObject* object = world.Object3D("Behaving");
    Animator* animator = world.AddAnimator(*object, controller);
    world.Frames(2);
    AnimatorControllerPlayable* playable = animator->GetControllerPlayable();
    ASSERT_NE(playable, nullptr);
    AnimatorStateInfo info;
    info.m_FullPath = Hash("Moved") + 2;
    Calls().clear();
    LogCapture log;
    EXPECT_FALSE(SendStateMessage(playable->GetDispatcher(), info, 0, 0x80));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(log.Count("Unknow Message ID: 80"), 3u);
    EXPECT_TRUE(SendStateMessage(playable->GetDispatcher(), info, 0, kOnStateEnter));
    EXPECT_EQ(Calls().size(), 2u);
}
// The animator answers its controller playable's behaviour instances: the controller's three,
// each a live behaviour of one of the three classes; an animator without a controller has none.
TEST(StateMachineBehaviours, TheAnimatorAnswersItsControllersBehaviourInstances)
{
    World world;
    AnimatorController* controller = ControllerWithBehaviours(world, false);
    Animator* animator = world.AddAnimator(*world.Object3D("Behaving"), controller);
    Animator* bare = world.AddAnimator(*world.Object3D("Bare"), nullptr);
    world.Frames(2);
    const dynamic_array<int32_t>* instances = animator->GetBehaviourInstances();
    ASSERT_NE(instances, nullptr);
    ASSERT_EQ(instances->size(), 3u);
    std::vector<std::string> names;
    for (int32_t id : *instances)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(id));
        ASSERT_NE(behaviour, nullptr);
        ASSERT_NE(behaviour->GetClass(), nullptr);
        names.push_back(behaviour->GetClass()->name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{ "EnterRecorderA", "EnterRecorderB", "EnterWithTwoArguments" }));
    EXPECT_EQ(bare->GetBehaviourInstances(), nullptr);
}
} // namespace statemachinebehaviourtests
