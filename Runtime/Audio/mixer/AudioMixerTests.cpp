// The audio mixer: its constant (shared counts, lookups, the check of every index), the runtime
// (transitions, exposed overrides, mute and solo, side-chain slices, effect units and their
// messages, suspension), the built-in units' processing, output routing (into another mixer,
// and a loop of outputs) and a source heard through a group.
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/AudioMixerEffects.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Audio/Testing/TestEffectPlugin.h"
#include "Runtime/Audio/mixer/Testing/MixerConstantFixture.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace audiomixertests
{
using namespace audiomixer;
using namespace audiomixerfixture;
using audiotestscene::AudioTestScene;
using audiotestscene::RMS;

// The audio scene with mixers, groups and snapshots made in code; all destroyed with it.
class MixerScene : public AudioTestScene
{
public:
    // This body runs before the base scene's destructor, so the mixers go while the scene's
    // manager still exists. Going through the list backwards destroys the groups and snapshots
    // made for a mixer before the mixer itself.
    ~MixerScene()
    {
        for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                Object::DestroyAndFree(object);
    }
    // The constant comes from the mixer's own allocator and is handed over by SetConstant; the
    // tests do not free it afterwards. It is set before the awake call, so the mixer wakes with
    // its data in place. No runtime is built here: a test calls EnsureRuntime or lets a playing
    // source cause it.
    AudioMixer* MakeMixer(const char* name, const ConstantPlan& plan)
    {
        AudioMixer* mixer = Object::Produce<AudioMixer>();
        // Recorded straight after creation, so the object is destroyed with the scene even if a
        // later step of the test stops early.
        m_Assets.push_back(mixer->GetInstanceID());
        mixer->ResetToDefaults();
        mixer->SetName(name);
        mixer->SetConstant(MakeConstant(plan, mixer->GetAllocator()));
        mixer->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return mixer;
    }
    // A group asset carries only its mixer and a GUID. GroupGUID gives the same value the fixture
    // stores for that index, which is how the asset finds its entry in the constant; the index
    // itself is not checked here.
    AudioMixerGroup* MakeGroup(AudioMixer* mixer, uint32_t index)
    {
        AudioMixerGroup* group = Object::Produce<AudioMixerGroup>();
        m_Assets.push_back(group->GetInstanceID());
        group->m_AudioMixer = mixer;
        group->m_GroupID = GroupGUID(index);
        return group;
    }
    // The runtime matches a snapshot asset to the constant by name, so the name must equal one in
    // the plan, unless a test wants the lookup to fail.
    AudioMixerSnapshot* MakeSnapshot(AudioMixer* mixer, const char* name)
    {
        AudioMixerSnapshot* snapshot = Object::Produce<AudioMixerSnapshot>();
        m_Assets.push_back(snapshot->GetInstanceID());
        snapshot->SetName(name);
        snapshot->m_AudioMixer = mixer;
        return snapshot;
    }

private:
    // Instance IDs rather than pointers: an object already destroyed by then looks up as null and
    // is skipped, not freed twice.
    std::vector<int32_t> m_Assets;
};

// Null when the kit call fails, because the result starts as null; comparing it with an expected
// parent then fails cleanly.
FMOD::ChannelGroup* ParentOf(FMOD::ChannelGroup* group)
{
    FMOD::ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent;
}

TEST(AudioMixerConstant, TheNameBuffersAreStoredAsCharacters)
{
    MixerScene scene;
    AudioMixer* mixer = scene.MakeMixer("Names", { { { -1, "Master" } } });
    TypeTree tree;
    GenerateTypeTree(*mixer, tree, 0);
    for (const char* buffer : { "groupNameBuffer", "snapshotNameBuffer", "pluginEffectNameBuffer" })
    {
        SCOPED_TRACE(buffer);
        // The node path starts at the serialized field m_MixerConstant, so renaming that field or
        // one of the buffers shows up here as a null node.
        const TypeTreeIterator node = tree.Root().FindByPath((std::string("m_MixerConstant.") + buffer).c_str());
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ("vector", node.Type());
        const TypeTreeIterator data = node.FindByPath("Array.data");
        ASSERT_FALSE(data.IsNull());
        EXPECT_STREQ("char", data.Type());
    }
}

} // namespace audiomixertests

using namespace audiomixertests;

// Groups and their GUIDs are two stored arrays that share one count in memory. With 2 groups and 3
// GUIDs stored, the GUID count is read last and both counts become 3; with 3 groups and 1 GUID
// both become 1.
TEST(AudioMixerConstant, PairedArraysTakeTheCountReadLastAndRoundTrip)
{
    MixerScene scene;
    struct Case
    {
        uint32_t groups, guids;
    };
    for (const Case& c : { Case{ 2, 3 }, Case{ 3, 1 }, Case{ 2, 2 } })
    {
        SCOPED_TRACE(testing::Message() << c.groups << " groups, " << c.guids << " GUIDs");
        LogCapture quiet; // a grown group list has a second root: the copy is refused
        AudioMixer* mixer = scene.MakeMixer("Stored", { { { -1, "Master" }, { 0, "A" }, { 0, "B" } } });
        AudioMixerConstant& constant = *mixer->GetConstant();
        // The counts are changed in place, after the mixer has accepted the constant, to make the
        // two stored arrays differ in length. They must stay at or below 3, the number of entries
        // the plan allocated, or writing would read past the arrays.
        constant.groupCount = c.groups;
        constant.groupGUIDCount = c.guids;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*mixer, data, 0));
        AudioMixer* copy = scene.MakeMixer("Copy", { { { -1, "Master" } } });
        ASSERT_TRUE(ReadObjectFromVector(*copy, data, 0));
        // Even a refused constant stays reachable through GetConstant, which is what lets the case
        // with a second root be inspected.
        const AudioMixerConstant& read = *copy->GetConstant();
        EXPECT_EQ(c.guids, read.groupCount);
        EXPECT_EQ(c.guids, read.groupGUIDCount);
        EXPECT_EQ(-1, read.groups[0].parentConstantIndex);
        for (uint32_t i = 0; i < c.guids; ++i)
            EXPECT_EQ(GroupGUID(i), read.groupGUIDs[i]);
        // Groups past the stored ones are defaults.
        for (uint32_t i = std::min(c.groups, c.guids); i < c.guids; ++i)
            EXPECT_EQ(-1, read.groups[i].parentConstantIndex);
        // The parameter count does not depend on the group count, so it survives the case where
        // the groups shrink to 1.
        EXPECT_EQ(constant.GetParameterCount(), read.GetParameterCount());
        // Holds even when only one group is left, since the names are read from their own buffer
        // and not limited by the group count.
        EXPECT_EQ(GetGroupName(read, 1), "A");
        // The plan lists no snapshots, yet this one is found: the fixture then adds a default one
        // called "Snapshot".
        EXPECT_EQ(0, FindSnapshotByName(read, "Snapshot"));
    }
}

// A lookup that finds nothing answers -1, and a constant with no data must give that answer
// without touching its empty arrays.
TEST(AudioMixerConstant, LookupsAndAConstantNeverFilled)
{
    MixerScene scene;
    vudarav::memory::VudaravAllocator allocator(kMemAudio);
    AudioMixerConstant* empty = CreateMixerConstant(allocator);
    EXPECT_EQ(-1, FindSnapshotByName(*empty, ""));
    EXPECT_EQ(-1, FindExposedParameterByName(*empty, "Volume"));
    EXPECT_EQ(-1, FindGroupByGUID(*empty, GroupGUID(0)));
    EXPECT_EQ(0u, empty->GetParameterCount());
    DestroyMixerConstant(empty, allocator);

    // Parameters go in pairs, volume then pitch, one pair per group. The second group's volume is
    // therefore parameter 2, the one exposed as MusicVolume; the Quiet snapshot sets it to -10 dB.
    AudioMixerConstant* c = MakeConstant({ { { -1, "Master" }, { 0, "Music" } },
                                           {},
                                           { { "Loud", { 0, 1, 0, 1 } }, { "Quiet", { -10, 1, -10, 1 } } },
                                           { { "MusicVolume", 2 } },
                                           { "Echo", "Flanger" } },
                                         allocator);
    EXPECT_EQ(1, FindSnapshotByName(*c, "Quiet"));
    EXPECT_EQ(0, FindExposedParameterByName(*c, "MusicVolume"));
    EXPECT_EQ(1, FindGroupByGUID(*c, GroupGUID(1)));
    // Plug-in effect types count up from 1000 into the name list: 1001 is entry 1, "Flanger". With
    // two names stored, 1002 is past the end and gives an empty name instead of a read beyond the
    // buffer.
    EXPECT_EQ(GetPluginEffectName(*c, 1001), "Flanger");
    EXPECT_EQ(GetPluginEffectName(*c, 1002), "");
    // The empty name hashes to 0 and matches a snapshot stored with hash 0.
    EXPECT_EQ(0u, MixerNameHash(""));
    c->snapshots[1].nameHash = 0;
    EXPECT_EQ(1, FindSnapshotByName(*c, ""));
    DestroyMixerConstant(c, allocator);
}

// A damaged file must not make the runtime index outside the constant's arrays.
TEST(AudioMixerConstant, EveryIndexIsCheckedBeforeARuntimeIsBuilt)
{
    MixerScene scene;
    struct Case
    {
        const char* name;
        std::function<void(AudioMixerConstant&)> damage;
    };
    // Most of these use the first index out of range for the plan below: 3 groups (0 to 2), 2
    // effects (0 and 1) and 6 parameters (0 to 5), so 3, 2 and 6 are already wrong. This catches a
    // check that is off by one. The loop of parents is different: its indices 1 and 2 are both in
    // range, so only following the parents reveals it.
    const Case cases[] = {
        { "parent past the groups", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 7; } },
        { "a second root", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = -1; } },
        { "parents in a loop", [](AudioMixerConstant& c) { c.groups[1].parentConstantIndex = 2; c.groups[2].parentConstantIndex = 1; } },
        { "volume past the parameters", [](AudioMixerConstant& c) { c.groups[2].volumeIndex = 99; } },
        { "pitch past the parameters", [](AudioMixerConstant& c) { c.groups[0].pitchIndex = 6; } },
        { "effect group", [](AudioMixerConstant& c) { c.effects[0].groupConstantIndex = 3; } },
        { "send target", [](AudioMixerConstant& c) { c.effects[1].sendTargetEffectIndex = 2; } },
        { "previous effect", [](AudioMixerConstant& c) { c.effects[0].prevEffectIndex = 5; } },
        { "wet level", [](AudioMixerConstant& c) { c.effects[1].wetMixLevelIndex = 6; } },
        { "effect parameter", [](AudioMixerConstant& c) { c.effects[0].parameterIndices[0] = 6; } },
        { "plug-in name", [](AudioMixerConstant& c) { c.effects[0].type = 1001; } },
        { "a snapshot too short", [](AudioMixerConstant& c) { c.snapshots[1].valueCount = 3; } },
        { "a transition", [](AudioMixerConstant& c) { c.snapshots[0].transitionIndices[0] = 6; } },
        { "an exposed parameter", [](AudioMixerConstant& c) { c.exposedParameterIndices[0] = 6; } },
        { "side-chain buffers past the effects", [](AudioMixerConstant& c) { c.numSideChainBuffers = 3; } },
    };
    // Gives each case something to damage: a plug-in effect with one parameter, a send into effect
    // 0 with its level in parameter 4, a snapshot with a transition, and an exposed parameter.
    const ConstantPlan plan{ { { -1, "Master" }, { 0, "A" }, { 1, "B" } },
                             { { 1000, 1, kNoIndex, kNoIndex, { 0 } }, { kMixerEffectSend, 2, 0, 4 } },
                             { { "One", { 0, 1, 0, 1, 0, 1 }, { { 0, kTransitionSquared } } }, { "Two", { 0, 1, 0, 1, 0, 1 } } },
                             { { "Exposed", 0 } },
                             { "Plug" } };
    {
        // The undamaged plan must pass first; otherwise the cases below could be refused for a
        // reason that has nothing to do with their damage.
        AudioMixer* sound = scene.MakeMixer("Sound", plan);
        core::string fault;
        EXPECT_TRUE(CheckMixerConstant(*sound->GetConstant(), fault)) << fault.c_str();
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioMixer* source = scene.MakeMixer("Source", plan);
        // Damaged after SetConstant has run its own check, so the constant stays in the mixer and
        // both the direct check and the written file see the damage.
        c.damage(*source->GetConstant());
        core::string fault;
        EXPECT_FALSE(CheckMixerConstant(*source->GetConstant(), fault));
        // Loaded from a file, the damage is named once and the mixer builds no runtime.
        dynamic_array<uint8_t> data(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*source, data, 0));
        // Starts with a sound constant, so a null runtime afterwards shows that the damaged data
        // really took its place.
        AudioMixer* loaded = scene.MakeMixer("Damaged", plan);
        LogCapture log;
        ASSERT_TRUE(ReadObjectFromVector(*loaded, data, 0));
        // The message names 'Source', not 'Damaged', because the stored name has already been read
        // into the object when the check reports.
        EXPECT_EQ(1u, log.Count("The mixer data of AudioMixer 'Source' is damaged"));
        loaded->Update(0.1f);
        EXPECT_EQ(nullptr, loaded->GetRuntime());
        EXPECT_EQ(1u, log.Count("Mixer is not initialized"));
    }
}

// Without snapshots there are no parameters: the constant is refused, not read past its end.
TEST(AudioMixerConstant, NoSnapshotsMeansNoParameters)
{
    MixerScene scene;
    AudioMixer* mixer = scene.MakeMixer("Bare", { { { -1, "Master" } } });
    ConstantPlan bare{ { { -1, "Master" } } };
    // An empty snapshot list alone would get the fixture's default snapshot, so leaving it out has
    // to be asked for.
    bare.withoutSnapshots = true;
    AudioMixerConstant* c = MakeConstant(bare, mixer->GetAllocator());
    EXPECT_EQ(0u, c->GetParameterCount());
    LogCapture log;
    // SetConstant runs the same check as loading from a file and prints the same message.
    mixer->SetConstant(c);
    EXPECT_EQ(1u, log.Count("The mixer data of AudioMixer 'Bare' is damaged"));
    mixer->Update(0.1f);
    EXPECT_EQ(nullptr, mixer->GetRuntime());
    EXPECT_EQ(1u, log.Count("Mixer is not initialized"));
    // A source routed into one of its groups asks for the group: that too is said.
    EXPECT_EQ(nullptr, mixer->GetGroupChannelGroup(audiomixer::MixerGUID()));
    // The capture counts from its creation, so this is one message from Update and one from the
    // group lookup.
    EXPECT_EQ(2u, log.Count("Mixer is not initialized"));
}

TEST(AudioMixerRuntime, TransitionCurvesAcrossATimedTransition)
{
    MixerScene scene;
    // Parameter 2 moves with the squared curve, parameter 3 jumps at the end, 4 is linear.
    AudioMixer* mixer = scene.MakeMixer("Curves", { { { -1, "Master" } },
                                                    {},
                                                    { { "From", { 0, 1, 0, 0, 0 } },
                                                      { "To", { 0, 1, 1, 1, 1 }, { { 2, kTransitionSquared }, { 3, kTransitionJumpAtEnd } } } } });
    // GetRuntime does not build anything; the runtime has to exist before a reference to it is
    // taken.
    ASSERT_TRUE(mixer->EnsureRuntime());
    AudioMixerRuntime& runtime = *mixer->GetRuntime();
    // The curves come from the snapshot being entered, here "To", which lists them for parameters
    // 2 and 3. Parameters it does not list move linearly.
    StartSnapshotTransition(runtime, 1, 2.0f);
    struct Step
    {
        float squared, jump, linear;
    };
    // Four updates of 0.5 s over a 2 s transition give progress 0.25, 0.5, 0.75 and 1. The squared
    // curve is the square of that, so 0.25 gives 0.0625 and 0.75 gives 0.5625, while the jump
    // stays at 0 until progress reaches 1.
    const Step steps[] = { { 0.0625f, 0, 0.25f }, { 0.25f, 0, 0.5f }, { 0.5625f, 0, 0.75f }, { 1, 1, 1 } };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        mixer->Update(0.5f);
        EXPECT_FLOAT_EQ(steps[i].squared, runtime.currentValues[2]);
        EXPECT_FLOAT_EQ(steps[i].jump, runtime.currentValues[3]);
        EXPECT_FLOAT_EQ(steps[i].linear, runtime.currentValues[4]);
    }
    // Back to the first with duration 0: complete at the next update, jumps included.
    StartSnapshotTransition(runtime, 0, 0.0f);
    // A time step of 0 is enough: with a duration of 0 the transition must finish without dividing
    // by it.
    mixer->Update(0.0f);
    EXPECT_EQ(0.0f, runtime.currentValues[3]);
    EXPECT_EQ(0.0f, runtime.currentValues[2]);
    // Retargeting the current target keeps the progress.
    StartSnapshotTransition(runtime, 1, 2.0f);
    mixer->Update(0.5f);
    StartSnapshotTransition(runtime, 1, 4.0f);
    // The 0.5 s already spent of 2 s gave 0.25. Starting again towards the same snapshot changes
    // only the duration, so the values do not jump back.
    EXPECT_FLOAT_EQ(0.25f, runtime.progress);
    EXPECT_EQ(4.0f, runtime.duration);

    struct Curve
    {
        uint32_t type;
        float t, expected;
    };
    // The jump at the start needs a progress slightly above 0: 1e-10 still gives the old value and
    // 1e-3 the new one. Type 9 is not a known curve and gives 0.
    for (const Curve& c : { Curve{ kTransitionSmoothstep, 0.5f, 0.5f }, Curve{ kTransitionSquareRoot, 0.25f, 0.5f },
                            Curve{ kTransitionJumpAtStart, 1e-10f, 0.0f }, Curve{ kTransitionJumpAtStart, 1e-3f, 1.0f }, Curve{ 9, 0.5f, 0.0f } })
    {
        SCOPED_TRACE(c.type);
        EXPECT_FLOAT_EQ(c.expected, TransitionValue(c.type, 0.0f, 1.0f, c.t));
    }
    // With equal ends the value is returned whatever the type, so an unknown type gives 0 only for
    // a parameter that really moves.
    EXPECT_EQ(3.0f, TransitionValue(9, 3.0f, 3.0f, 0.5f));
}

TEST(AudioMixer, StartSnapshotExposedParametersAndMessages)
{
    MixerScene scene;
    // Parameter 2 lies past the master group's volume and pitch, so the test can read and override
    // it without changing how the group sounds.
    ConstantPlan plan{ { { -1, "Master" } }, {}, { { "Default", { 0, 1, 5 } }, { "Other", { 0, 1, 7 } } }, { { "Level", 2 } } };
    {
        // A start snapshot whose name the constant lacks: snapshot 0, with the message.
        AudioMixer* mixer = scene.MakeMixer("Missing", plan);
        mixer->m_StartSnapshot = scene.MakeSnapshot(mixer, "Gone");
        LogCapture log;
        ASSERT_TRUE(mixer->EnsureRuntime());
        EXPECT_EQ(0, mixer->GetRuntime()->targetSnapshot);
        EXPECT_EQ(1u, log.Count("Snapshot name does not exist: Gone"));
    }
    AudioMixer* mixer = scene.MakeMixer("Exposed", plan);
    mixer->m_StartSnapshot = scene.MakeSnapshot(mixer, "Other");
    ASSERT_TRUE(mixer->EnsureRuntime());
    AudioMixerRuntime& runtime = *mixer->GetRuntime();
    EXPECT_EQ(1, runtime.targetSnapshot);
    // The values of the start snapshot are in place as soon as the runtime is built, before the
    // first update.
    EXPECT_EQ(7.0f, runtime.currentValues[2]);
    {
        LogCapture log;
        EXPECT_FALSE(mixer->SetExposedFloat("Nothing", 1.0f));
        EXPECT_FALSE(mixer->ClearExposedFloat("Nothing"));
        // The setter and the clearer each report the unknown name once. The entry also carries the
        // mixer's instance ID, which ties the message to the object.
        EXPECT_EQ(2u, log.Count("Exposed name does not exist: Nothing"));
        ASSERT_FALSE(log.Entries().empty());
        EXPECT_EQ(mixer->GetInstanceID(), log.Entries()[0].instanceID);
    }
    EXPECT_TRUE(mixer->SetExposedFloat("Level", -3.0f));
    EXPECT_EQ(7.0f, runtime.currentValues[2]); // only from the next update on
    mixer->Update(0.1f);
    EXPECT_EQ(-3.0f, runtime.currentValues[2]);
    EXPECT_TRUE(mixer->ClearExposedFloat("Level"));
    mixer->Update(0.1f);
    EXPECT_EQ(7.0f, runtime.currentValues[2]);
    // The reset has to undo two things: the override of -3 and the switch to "Default", whose
    // value is 5. Reading 7, the value of "Other", shows that both are gone, and an update of zero
    // length shows that no transition is left running.
    mixer->SetExposedFloat("Level", -3.0f);
    mixer->ApplySnapshot(scene.MakeSnapshot(mixer, "Default"));
    mixer->ResetToStartSnapshot();
    mixer->Update(0.0f);
    EXPECT_EQ(7.0f, runtime.currentValues[2]);
}

TEST(AudioMixer, SoloOverridesMuteAndMutedGroupsGiveTheMuteGroup)
{
    MixerScene scene;
    // 0 master; 1 and 2 under it; 3 under 1; 4 under 2; 5 under 4.
    struct Case
    {
        const char* name;
        std::vector<GroupPlan> groups;
        std::vector<bool> muted;
    };
    // The two flags after the name are mute and solo. Once a group is soloed, only soloed groups
    // and those below them are heard, and their own mute flags no longer count. In the first case
    // groups 3 and 5 are heard; their parents are marked muted, which concerns sources sent
    // straight into them. In the third, soloing group 1 also keeps its child 3 audible.
    const Case cases[] = {
        { "solo in two branches",
          { { -1, "M" }, { 0, "A", true }, { 0, "B" }, { 1, "A1", false, true }, { 2, "B1" }, { 4, "B2", true, true } },
          { true, true, true, false, true, false } },
        { "mute passes to children",
          { { -1, "M" }, { 0, "A", true }, { 0, "B" }, { 1, "A1" }, { 2, "B1" }, { 4, "B2" } },
          { false, true, false, true, false, false } },
        { "a soloed group that is muted is heard",
          { { -1, "M" }, { 0, "A", true, true }, { 0, "B" }, { 1, "A1" }, { 2, "B1" }, { 4, "B2" } },
          { true, false, true, false, true, true } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioMixer* mixer = scene.MakeMixer(c.name, { c.groups });
        ASSERT_TRUE(mixer->EnsureRuntime());
        AudioMixerRuntime& runtime = *mixer->GetRuntime();
        for (uint32_t i = 0; i < c.muted.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.muted[i], runtime.groupMuted[i] != 0);
            // A muted group answers the shared parking group, so a source routed to it lands there
            // instead of in the group's own chain.
            FMOD::ChannelGroup* expected = c.muted[i] ? runtime.muteGroup : runtime.groupChannelGroups[i];
            EXPECT_EQ(expected, mixer->GetGroupChannelGroup(GroupGUID(i)));
        }
        MixerGUID unknown;
        unknown.data[0] = 77;
        // An unknown GUID gives null and not the parking group, which keeps "no such group" apart
        // from "muted".
        EXPECT_EQ(nullptr, mixer->GetGroupChannelGroup(unknown));
    }
}

// An allocator over the audio heap that knows the size of each block it handed out.
class SizedBlocks : public vudarav::memory::Allocator
{
public:
    // A failed allocation is passed on as null and not recorded.
    void* Allocate(size_t size, size_t alignment) override
    {
        void* block = m_Heap.Allocate(size, alignment);
        if (block != nullptr)
            m_Sizes[block] = size;
        return block;
    }
    // The entry is erased before the block goes back to the heap, so a reused address cannot carry
    // an old size. Erasing an address that is not in the map does nothing.
    void Deallocate(void* block) override
    {
        m_Sizes.erase(block);
        m_Heap.Deallocate(block);
    }
    // The size of the block that starts at block, 0 for one this allocator did not make.
    size_t SizeOf(const void* block) const
    {
        // Only the exact start of a block is found; a pointer into the middle of one, such as the
        // second slice, gives 0.
        const auto found = m_Sizes.find(block);
        return found != m_Sizes.end() ? found->second : 0;
    }

private:
    vudarav::memory::VudaravAllocator m_Heap{ kMemAudio };
    std::map<const void*, size_t> m_Sizes;
};

// The side-chain memory holds a slice of output channels x buffer length floats for each buffer
// the constant names, however many targets take one; every slice given lies inside it.
TEST(AudioMixerRuntime, TheSideChainMemoryHoldsEveryBufferTheConstantNames)
{
    MixerScene scene;
    FMOD::System* system = scene.manager->GetFMODSystem();
    ASSERT_NE(system, nullptr);
    int rate = 0, channels = 0;
    ASSERT_EQ(system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr), FMOD_OK);
    unsigned int length = 0;
    int count = 0;
    ASSERT_EQ(system->getDSPBufferSize(&length, &count), FMOD_OK);
    const size_t slice = size_t(channels) * length;
    // With a slice of 0 the size and range comparisons below would hold without testing anything.
    ASSERT_GT(slice, 0u);
    struct Case
    {
        const char* name;
        uint32_t targets, buffers, given;
    };
    // The number of slices given is the smaller of targets and buffers, while the memory is sized
    // by the buffers alone. With no target and two buffers, two slices are still allocated and
    // none is handed out.
    const Case cases[] = {
        { "one target, three buffers", 1, 3, 1 },
        { "two targets, one buffer", 2, 1, 1 },
        { "no target, two buffers", 0, 2, 0 },
        { "three targets, three buffers", 3, 3, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<EffectPlan> effects;
        // Receives and duck volumes both take a slice, so the targets alternate between the two
        // kinds.
        for (uint32_t i = 0; i < c.targets; ++i)
            effects.push_back({ i % 2 == 0 ? kMixerEffectReceive : kMixerEffectDuckVolume, 0 });
        vudarav::memory::VudaravAllocator constantHeap(kMemAudio);
        AudioMixerConstant* constant = MakeConstant({ { { -1, "Master" } }, effects, {}, {}, {}, c.buffers }, constantHeap);
        SizedBlocks blocks;
        // The runtime is built directly, not through a mixer object, so that its memory comes from
        // the allocator that records sizes.
        AudioMixerRuntime* runtime = BuildMixerRuntime(*constant, system, blocks, 0, false);
        ASSERT_NE(runtime, nullptr);
        ASSERT_NE(runtime->sideChainMemory, nullptr);
        EXPECT_EQ(blocks.SizeOf(runtime->sideChainMemory), slice * c.buffers * sizeof(float));
        const float* end = runtime->sideChainMemory + slice * c.buffers;
        uint32_t given = 0;
        for (uint32_t i = 0; i < c.targets; ++i)
        {
            const float* buffer = runtime->effectUnits[i].sideChainBuffer;
            if (buffer == nullptr)
                continue;
            ++given;
            EXPECT_GE(buffer, runtime->sideChainMemory);
            // The whole slice must fit, not only its first float: the units on the kit's mixer
            // thread write up to its end.
            EXPECT_LE(buffer + slice, end);
        }
        EXPECT_EQ(given, c.given);
        // The runtime goes first, because tearing it down still reads the constant, and it must
        // get the allocator it was built with.
        DestroyMixerRuntime(runtime, *constant, system, blocks);
        DestroyMixerConstant(constant, constantHeap);
    }
}

TEST(AudioMixerRuntime, EffectUnitsSlicesAndTheirMessages)
{
    MixerScene scene;
    {
        // Two side-chain targets and one buffer: the second gets neither buffer nor unit; a send
        // into it gets no unit either; an effect of type 0 gets nothing.
        LogCapture log;
        // An effect is listed as type, group, send target and wet level parameter. Effect 2 sends
        // into effect 1, which is left without a buffer, and effect 3 into effect 0, which has
        // one.
        AudioMixer* mixer = scene.MakeMixer("Slices", { { { -1, "Master" } },
                                                        { { kMixerEffectReceive, 0 },
                                                          { kMixerEffectDuckVolume, 0 },
                                                          { kMixerEffectSend, 0, 1, 2 },
                                                          { kMixerEffectSend, 0, 0, 2 },
                                                          { 0, 0 } },
                                                        {},
                                                        {},
                                                        {},
                                                        1,
                                                        1 });
        ASSERT_TRUE(mixer->EnsureRuntime());
        AudioMixerRuntime& runtime = *mixer->GetRuntime();
        EXPECT_NE(nullptr, runtime.effectUnits[0].sideChainBuffer);
        EXPECT_NE(nullptr, runtime.effectUnits[0].unit);
        EXPECT_EQ(nullptr, runtime.effectUnits[1].sideChainBuffer);
        EXPECT_EQ(nullptr, runtime.effectUnits[1].unit);
        EXPECT_EQ(nullptr, runtime.effectUnits[2].unit);
        // The send and its target hold the same pointer: that shared slice is how the signal gets
        // from one unit to the other.
        EXPECT_EQ(runtime.effectUnits[0].sideChainBuffer, runtime.effectUnits[3].sideChainBuffer);
        EXPECT_NE(nullptr, runtime.effectUnits[3].unit);
        EXPECT_EQ(nullptr, runtime.effectUnits[4].unit);
        EXPECT_EQ(nullptr, runtime.effectUnits[4].sideChainBuffer);
        // A send at level 0 dB is heard; a receive is never bypassed.
        bool bypass = true;
        runtime.effectUnits[3].unit->getBypass(&bypass);
        EXPECT_FALSE(bypass);
        runtime.effectUnits[0].unit->getBypass(&bypass);
        EXPECT_FALSE(bypass);
        EXPECT_EQ(1u, log.Count("Instantiation of DSP effect of type 0 failed"));
    }
    {
        LogCapture log;
        AudioMixer* mixer = scene.MakeMixer("Plug", { { { -1, "Master" } }, { { 1000, 0 }, { FMOD_DSP_TYPE_ECHO, 0, kNoIndex, 2 } }, {}, {}, { "Nowhere" }, 0, 1 });
        ASSERT_TRUE(mixer->EnsureRuntime());
        EXPECT_EQ(1u, log.Count("Audio effect Nowhere could not be found. Check that the project contains the correct native audio plugin "
                                "libraries and that the importer settings are set up correctly."));
        // An unregistered plug-in gets its own message with advice, and the general one about
        // instantiation must not follow it.
        EXPECT_EQ(0u, log.Count("Instantiation of DSP effect"));
        // The kit effect with a wet level has its dry path; at -80 dB it is bypassed.
        AudioMixerRuntime& runtime = *mixer->GetRuntime();
        ASSERT_NE(nullptr, runtime.effectUnits[1].unit);
        EXPECT_NE(nullptr, runtime.effectUnits[1].wetConnection);
        EXPECT_NE(nullptr, runtime.effectUnits[1].dryConnection);
        // The level is changed directly in the snapshot, which works because Update reads the
        // target snapshot's values again even when no transition is running.
        mixer->GetConstant()->snapshots[0].values[2] = -80.0f;
        // Set to a value other than -80, so the comparison with the last applied value sees a
        // change and the level is sent to the kit.
        runtime.lastAppliedValues[2] = 1.0f;
        mixer->Update(0.0f);
        bool bypass = false;
        runtime.effectUnits[1].unit->getBypass(&bypass);
        EXPECT_TRUE(bypass);
        float dry = 0.0f;
        runtime.effectUnits[1].dryConnection->getMix(&dry);
        // At -80 dB the wet gain is 0, so the dry connection has to carry the whole signal or the
        // group would fall silent.
        EXPECT_EQ(1.0f, dry);
    }
}

TEST(AudioMixerEffects, DuckVolumeFaderAndDecibels)
{
    // -80 dB is treated as silence: the gain is exactly 0, not the 0.0001 the formula would give.
    EXPECT_EQ(0.0f, DecibelToGain(-80.0f));
    EXPECT_EQ(0.0f, DecibelToGain(-100.0f));
    EXPECT_FLOAT_EQ(1.0f, DecibelToGain(0.0f));
    EXPECT_NEAR(0.5f, DecibelToGain(-6.02f), 1e-3f);
    EXPECT_EQ(1.0f, SmoothingCoefficient(0.5f, 0.0f));
    // Levels read from data may be anything: no overflow on the way to a gain.
    EXPECT_EQ(0.0f, FastPow10(std::nanf("")));
    EXPECT_GT(FastPow10(1e30f), 1e30f);
    // The coefficient is chosen so that 99% of a step is covered in the given number of samples.
    // For 0.3 s at 48000 Hz that is 14400 samples and about 0.00032 per sample.
    EXPECT_NEAR(1.0 - std::pow(0.01, 1.0 / (0.3 * 48000)), SmoothingCoefficient(0.99f, 0.3f * 48000), 2e-5);

    struct Case
    {
        const char* name;
        float threshold, ratio, attack, release, makeup, knee, mix;
        float input, sideChain;
        float expectedGain;
    };
    const float g0 = std::pow(10.0f, 6.0f / 20.0f);
    const float loud = 0.9f;
    // In the last case the side-chain's mean square of about 0.81 is 8100 times the -40 dB
    // threshold, roughly 39 dB above it. Ratio 4 removes three quarters of that, about 29 dB, a
    // factor of 0.034; with the 6 dB of make-up gain the result is about 0.068.
    const Case cases[] = {
        { "ratio 1 keeps only the make-up gain", -40, 1, 0, 0, 6, 10, 1, 0.5f, loud, g0 },
        { "below the threshold", -10, 4, 0, 0, 6, 0, 1, 0.5f, 0.01f, g0 },
        { "knee 0 compresses from the threshold", -40, 4, 0, 0, 6, 0, 1, 0.5f, loud,
          g0 * std::pow(std::pow(10.0f, 4.0f) * (loud * loud + 1e-11f), (1.0f / 4.0f - 1.0f) * 0.5f) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DuckVolumeState state{};
        const float parameters[7] = { c.threshold, c.ratio, c.attack, c.release, c.makeup, c.knee, c.mix };
        std::copy(parameters, parameters + 7, state.parameters);
        // Eight samples are four frames of two channels. The input and the side-chain differ in
        // level, so the envelope check below shows that the detector follows the side-chain and
        // not the input.
        std::vector<float> input(8, c.input), side(8, c.sideChain), output(8);
        ProcessDuckVolume(state, input.data(), output.data(), side.data(), 4, 2, 48000);
        // Attack and release 0 follow the detector at once.
        EXPECT_NEAR(c.sideChain * c.sideChain, state.envelope, 1e-5f);
        EXPECT_NEAR(c.expectedGain, state.gain, c.expectedGain * 1e-3f);
        EXPECT_NEAR(c.input * c.expectedGain, output[7], 1e-3f);
    }

    // A fader whose target is 1 copies and keeps its last ramp's gain.
    MixerFaderState fader{};
    fader.flags = kMixerFaderApplyGain;
    fader.currentGain = 1.0f;
    fader.targetGain = 0.5f;
    std::vector<float> in(8, 1.0f), out(8);
    ProcessFader(fader, in.data(), out.data(), 4, 2);
    EXPECT_FLOAT_EQ(1.0f, out[0]);
    // The gain falls from 1 to 0.5 over four frames in steps of 0.125: 1, 0.875, 0.75, 0.625.
    // Sample 6 is in the fourth frame; 0.5 itself is reached only after the block, as the stored
    // gain the next one starts from.
    EXPECT_FLOAT_EQ(0.625f, out[6]);
    EXPECT_FLOAT_EQ(0.5f, fader.currentGain);
    fader.targetGain = 1.0f;
    ProcessFader(fader, in.data(), out.data(), 4, 2);
    EXPECT_EQ(1.0f, out[7]);
    EXPECT_FLOAT_EQ(0.5f, fader.currentGain);

    // A send ramps its level into the target's buffer and passes its input.
    MixerEffectUnit send{};
    send.wetLevel = 1.0f;
    std::vector<float> buffer(4, 0.0f), passed(4);
    std::vector<float> signal(4, 2.0f);
    ProcessSend(send, signal.data(), passed.data(), buffer.data(), 2, 2);
    EXPECT_EQ(2.0f, passed[3]);
    // The two frames get gains of 0.25 and 1 on a signal of 2, which fits the squares of a level
    // ramped to 0.5 and then 1; a linear level would give 1 here. Unlike the fader, the send is at
    // its full level on the last frame.
    EXPECT_FLOAT_EQ(0.5f, buffer[0]);
    EXPECT_FLOAT_EQ(2.0f, buffer[3]);
    EXPECT_FLOAT_EQ(1.0f, send.sendRampLevel);
}

// A mixer feeding another's group builds that mixer first; a loop of outputs is refused.
TEST(AudioMixer, OutputRoutingIntoAnotherMixerAndALoop)
{
    MixerScene scene;
    AudioMixer* bus = scene.MakeMixer("Bus", { { { -1, "Master" }, { 0, "In" } } });
    AudioMixer* feeder = scene.MakeMixer("Feeder", { { { -1, "Master" } } });
    feeder->m_OutputGroup = scene.MakeGroup(bus, 1);
    // Only the feeder is asked for its runtime. The bus must be built along the way, since the
    // feeder's master group needs a parent to attach to.
    ASSERT_TRUE(feeder->EnsureRuntime());
    ASSERT_NE(nullptr, bus->GetRuntime());
    EXPECT_EQ(bus->GetRuntime()->groupChannelGroups[1], ParentOf(feeder->GetRuntime()->groupChannelGroups[0]));
    // A mixer without an output group ends in the manager's effects group.
    EXPECT_EQ(scene.manager->GetChannelGroup_FX_UseVolume(), ParentOf(bus->GetRuntime()->groupChannelGroups[0]));

    AudioMixer* a = scene.MakeMixer("LoopA", { { { -1, "Master" }, { 0, "A1" } } });
    AudioMixer* b = scene.MakeMixer("LoopB", { { { -1, "Master" }, { 0, "B1" } } });
    a->m_OutputGroup = scene.MakeGroup(b, 1);
    b->m_OutputGroup = scene.MakeGroup(a, 1);
    LogCapture log;
    // The loop does not make the build fail: the runtime exists and only the routing falls back.
    ASSERT_TRUE(a->EnsureRuntime());
    a->WakeUp();
    b->WakeUp();
    EXPECT_TRUE(log.Contains("Invalid AudioMixerGroup output for mixer: LoopA, routing directly to device output."));
    EXPECT_EQ(scene.manager->GetChannelGroup_FX_UseVolume(), ParentOf(a->GetRuntime()->groupChannelGroups[0]));
    EXPECT_EQ(scene.manager->GetChannelGroup_FX_UseVolume(), ParentOf(b->GetRuntime()->groupChannelGroups[0]));
    // Unloading one of them ends too, and takes the other (it fed it).
    a->Unload();
    // Unloading follows the output links as well, so it must stop when it comes back round the
    // loop.
    EXPECT_EQ(nullptr, b->GetConstant());
}

TEST(AudioMixer, SuspendsWhenSilentAndWakesForASource)
{
    MixerScene scene;
    AudioMixer* mixer = scene.MakeMixer("Sleepy", { { { -1, "Master" }, { 0, "Tone" } } });
    ASSERT_TRUE(mixer->EnsureRuntime());
    FMOD::DSP* head = nullptr;
    mixer->GetRuntime()->groupChannelGroups[0]->getDSPHead(&head);
    bool active = true;
    head->getActive(&active);
    // Nothing plays yet, so the new runtime is already suspended. The flag starts as true, so a
    // kit call that wrote nothing would fail the test.
    EXPECT_FALSE(active);
    EXPECT_EQ(-1, mixer->GetRuntime()->vuFaders[0].countdown);
    mixer->WakeUp();
    head->getActive(&active);
    EXPECT_TRUE(active);

    AudioMixer* awake = scene.MakeMixer("Awake", { { { -1, "Master" } } });
    // Set before the runtime is built, because the build takes the suspension setting and may
    // suspend at once.
    awake->m_EnableSuspend = false;
    ASSERT_TRUE(awake->EnsureRuntime());
    awake->Update(0.1f);
    awake->GetRuntime()->groupChannelGroups[0]->getDSPHead(&head);
    head->getActive(&active);
    EXPECT_TRUE(active);
}

// A source sent into a group at -6.02 dB is heard at half its amplitude (a clip of constant 0.25).
TEST(AudioMixer, ASourceIsHeardThroughItsGroup)
{
    MixerScene scene;
    AudioMixer* mixer = scene.MakeMixer("Player", { { { -1, "Master" }, { 0, "Tone" } }, {}, { { "Snapshot", { 0, 1, -6.02f, 1 } } } });
    GameObject* go = scene.Make("Speaker");
    AudioSource* source = scene.Add<AudioSource>(go);
    // Keeps the source from starting before its clip and its group are set.
    source->m_PlayOnAwake = false;
    source->SetAudioClip(scene.MakeClip("tone", 44100, 1, 44100, 0.25f));
    source->SetOutputAudioMixerGroup(PPtr<Object>(scene.MakeGroup(mixer, 1)));
    source->Play();
    std::vector<float> mixed;
    scene.Frame(6, &mixed);
    // The test never asks for the runtime itself; playing a source into the group is enough to
    // have it built.
    ASSERT_NE(nullptr, mixer->GetRuntime());
    const size_t half = mixed.size() / 2;
    // The RMS of a constant signal is its level, so 0.25 at half gain gives 0.125. Only the second
    // half is measured, leaving the start of playback out of the result.
    EXPECT_NEAR(0.125, RMS(mixed, half, mixed.size()), 0.006);
}

// A registered plug-in named by the mixer's effect sits in its group's chain and takes its
// parameter from the snapshot, or from an exposed override from the next update on.
TEST(AudioMixer, APluginEffectProcessesItsGroupWithTheSnapshotsParameter)
{
    // Declared before the scene, so it is destroyed after it: the plug-in stays registered for as
    // long as a mixer may hold a unit made from it.
    testeffectplugin::TestEffectPlugins plugins;
    MixerScene scene;
    // The effect's single parameter points at parameter 2, which the snapshot sets to 0.5 and
    // which is also exposed as "Gain". The one value can thus come from either side.
    AudioMixer* mixer = scene.MakeMixer("Player", { { { -1, "Master" } },
                                                    { { kMixerEffectFirstPlugin, 0, kNoIndex, kNoIndex, { 2 } } },
                                                    { { "Snapshot", { 0, 1, 0.5f } } },
                                                    { { "Gain", 2 } },
                                                    { "Scale" } });
    GameObject* go = scene.Make("Speaker");
    AudioSource* source = scene.Add<AudioSource>(go);
    source->m_PlayOnAwake = false;
    source->SetAudioClip(scene.MakeClip("tone", 44100, 1, 44100, 0.25f));
    source->SetLoop(true);
    source->SetOutputAudioMixerGroup(PPtr<Object>(scene.MakeGroup(mixer, 0)));
    // Opened before Play, since that is when the mixer may be built and a plug-in that was not
    // found would be reported.
    LogCapture log;
    source->Play();
    std::vector<float> mixed;
    scene.Frame(6, &mixed);
    ASSERT_NE(nullptr, mixer->GetRuntime());
    EXPECT_NE(nullptr, mixer->GetRuntime()->effectUnits[0].unit);
    EXPECT_FALSE(log.Contains("could not be found"));
    EXPECT_NEAR(0.125, RMS(mixed, mixed.size() / 2, mixed.size()), 0.006);

    EXPECT_TRUE(mixer->SetExposedFloat("Gain", 0.25f));
    // Emptied so that the second half measured below holds only sound mixed after the override:
    // 0.25 times 0.25 is 0.0625.
    mixed.clear();
    scene.Frame(6, &mixed);
    EXPECT_NEAR(0.0625, RMS(mixed, mixed.size() / 2, mixed.size()), 0.004);
    EXPECT_TRUE(mixer->ClearExposedFloat("Gain"));
    mixed.clear();
    scene.Frame(6, &mixed);
    EXPECT_NEAR(0.125, RMS(mixed, mixed.size() / 2, mixed.size()), 0.006);
}

// The fuzz target's mixer seed, its bytes laid out by hand from the stored format: it reads into
// a sound constant, builds every unit it names and writes back to the same bytes.
TEST(AudioMixerConstant, TheStoredLayoutReadsAndWritesBackByteForByte)
{
    MixerScene scene;
    // The path is built from this source file's own path, so the test needs the source tree in
    // place when it runs.
    const std::string path = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/../Testing/AudioObjectCorpus/AudioMixer-streamed";
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, file) << path;
    std::vector<uint8_t> bytes;
    // Kept as an int so that a byte of 255 is not taken for the end of the file.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    // Needed before the next step, which skips two bytes and would otherwise start past the end of
    // a shorter file.
    ASSERT_GT(bytes.size(), 2u);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(bytes.begin() + 2, bytes.end()); // the fuzz target's class and reader bytes
    AudioMixer* mixer = scene.MakeMixer("Seed", { { { -1, "Master" } } });
    ASSERT_TRUE(ReadObjectFromVector(*mixer, stored, 0));
    const AudioMixerConstant& c = *mixer->GetConstant();
    EXPECT_STREQ("Mixer", mixer->GetName());
    EXPECT_EQ(3u, c.GetGroupCount());
    EXPECT_EQ(5u, c.GetEffectCount());
    EXPECT_EQ(2u, c.GetSnapshotCount());
    EXPECT_EQ(16u, c.GetParameterCount());
    EXPECT_EQ(GetGroupName(c, 2), "Duck");
    EXPECT_EQ(1, FindSnapshotByName(c, "Quiet"));
    EXPECT_EQ(0, FindExposedParameterByName(c, "MusicVolume"));
    core::string fault;
    EXPECT_TRUE(CheckMixerConstant(c, fault)) << fault.c_str();
    ASSERT_TRUE(mixer->EnsureRuntime());
    for (uint32_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        // A unit for all five effects also means that their side-chain buffers were enough and
        // their types were known.
        EXPECT_NE(nullptr, mixer->GetRuntime()->effectUnits[i].unit);
    }
    dynamic_array<uint8_t> written(kMemTempAlloc);
    // Written after the runtime was built, so the comparison also shows that building it leaves
    // the stored data unchanged.
    ASSERT_TRUE(WriteObjectToVector(*mixer, written, 0));
    // Has to stop the test on a difference: the comparison below walks the written bytes by the
    // stored length and would read past a shorter result.
    ASSERT_EQ(stored.size(), written.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), written.begin()));
}
