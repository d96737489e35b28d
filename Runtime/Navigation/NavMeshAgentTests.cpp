/*
 * Checks how an agent component and its crowd agent keep in step: settings turned into crowd
 * parameters, joining the crowd once a surface exists, and crowd positions written back into
 * transforms. Small owner structs set the scene, one for a game object with an agent and one for a
 * loaded surface, and undo it in their destructors, because all tests share one global manager.
 * Two listener components append what they are told to a global list, which a test clears just
 * before the sync it measures. The threaded tests compare that list with the manager's registry
 * order, since the jobs may finish in another order.
 */
#include "Runtime/Navigation/NavMeshAgent.h"

#include "Runtime/Navigation/CrowdManager.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshProjectSettings.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/Testing/NavMeshDataFixture.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace navtest;
using jobtest::JobQueueScope;

namespace navagent_tests
{
// A game object with an agent, over a loaded surface when asked.
struct AgentObject
{
    // Owned by this struct. The agent pointer beside it is borrowed and dies with the game object.
    GameObject* go;
    NavMeshAgent* agent;
    explicit AgentObject(const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        // Asked for first, so that the manager is there when the component is added below.
        ProcessNavMeshManager();
        go = CreateGameObject("Agent", "Transform", nullptr);
        // Position and scale are set before the agent is added, because adding it can make the
        // crowd agent at once, at the place the transform has then.
        go->GetTransform().SetPosition(position);
        go->GetTransform().SetLocalScale(scale);
        agent = static_cast<NavMeshAgent*>(AddComponent(*go, NavMeshAgent::GetTypeStatic()));
    }
    ~AgentObject() { DestroyObjectHighLevel(go, true); }
};

// Records the game object and change bits of every transform change its object is told of.
std::vector<std::pair<int32_t, int32_t>> s_TransformChanges;

// Writes down notifications and does nothing else. The list keeps arrival order, so it shows who
// was told, how often and in what order.
class NavAgentTestsTransformListener : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(NavAgentTestsTransformListener, Component)
public:
    explicit NavAgentTestsTransformListener(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    static void OnTransformChanged(void* receiver, int32_t, MessageData& data)
    {
        // The game object's ID is stored, not the component's, so that a test can compare it with
        // the agents' objects. A listener on a child records the child's ID, not that of the agent
        // above it.
        s_TransformChanges.push_back({ static_cast<Component*>(receiver)->GetGameObjectPtr()->GetInstanceID(), int32_t(data.data) });
    }
    static void InitializeClass()
    {
        // The callback is registered for the type, not for an instance, so adding the component to
        // a game object is enough to make that object listen.
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &OnTransformChanged,
                                                    Messages::kTransformChanged.parameterType);
    }
};
ORVEX_DEFINE_OBJECT_CLASS(NavAgentTestsTransformListener)

// Told of a change, it is recorded as the listener is, and puts a listener on the game object
// named by s_GiveListenerTo (once).
GameObject* s_GiveListenerTo = nullptr;

class NavAgentTestsListenerGiver : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(NavAgentTestsListenerGiver, Component)
public:
    explicit NavAgentTestsListenerGiver(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    static void OnTransformChanged(void* receiver, int32_t message, MessageData& data)
    {
        // Recording comes before the add, so the giver's own entry stands ahead of anything the
        // new listener records.
        NavAgentTestsTransformListener::OnTransformChanged(receiver, message, data);
        if (GameObject* target = s_GiveListenerTo)
        {
            // Cleared before the add, so the handler gives one listener at most, even if it is
            // entered again meanwhile.
            s_GiveListenerTo = nullptr;
            AddComponent(*target, NavAgentTestsTransformListener::GetTypeStatic());
        }
    }
    static void InitializeClass()
    {
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &OnTransformChanged,
                                                    Messages::kTransformChanged.parameterType);
    }
};
ORVEX_DEFINE_OBJECT_CLASS(NavAgentTestsListenerGiver)

void RegisterNavAgentTestsClasses()
{
    ObjectClassOptions options;
    options.initializeClass = &NavAgentTestsTransformListener::InitializeClass;
    RegisterObjectClass<NavAgentTestsTransformListener>("NavAgentTestsTransformListener", 99391, options);
    ObjectClassOptions giver;
    giver.initializeClass = &NavAgentTestsListenerGiver::InitializeClass;
    RegisterObjectClass<NavAgentTestsListenerGiver>("NavAgentTestsListenerGiver", 99392, giver);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterNavAgentTestsClasses);

// Keeps a surface loaded for the length of a scope. The handle from loading is what the destructor
// removes it by.
struct LoadedSurface
{
    // Declared before the handle because members are initialised in this order and the handle's
    // initialiser reads this data. It also outlives the destructor's body, so the surface is
    // removed while its data still exists.
    DataFixture data;
    int32_t surface;
    LoadedSurface() : surface(ProcessNavMeshManager().LoadData(data.data)) {}
    ~LoadedSurface() { GetNavMeshManager()->RemoveSurface(surface); }
};
}

using namespace navagent_tests;

// The split must account for all the agents: 9 stay in one run, 10 become 5 and 5, and a remainder
// goes to the last runs, as in 25 = 8 + 8 + 9.
TEST(NavMeshAgent, TransformWriteBackRunsSplitIntoJobs)
{
    struct Case
    {
        int agents;
        std::vector<int> runs;
    };
    // 200 agents over 16 runs: 200 / 16 is 12 with 8 left over, so eight runs of 12 come first and
    // eight of 13 follow (96 + 104).
    std::vector<int> twoHundred(8, 12);
    twoHundred.insert(twoHundred.end(), 8, 13);
    const Case cases[] = { { 0, {} }, { 9, { 9 } }, { 10, { 5, 5 } }, { 25, { 8, 8, 9 } }, { 200, twoHundred } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.agents);
        // Room for the largest split in the table. The 200 case fills all 16 entries.
        int runs[16];
        const int jobs = NavMeshManager::SplitAgentRuns(c.agents, runs);
        EXPECT_EQ(c.runs, std::vector<int>(runs, runs + jobs));
    }
}

TEST(NavMeshAgent, SettingsBecomeCrowdParameters)
{
    EnsureObjectModel();
    // Produced alone, without a game object: the consistency check and the parameter mapping both
    // have to work in that state.
    NavMeshAgent* agent = Object::Produce<NavMeshAgent>();
    agent->m_AvoidancePriority = 120;
    agent->m_Speed = -2.0f;
    agent->m_Radius = 0.0f;
    agent->m_AngularSpeed = -5.0f;
    agent->CheckConsistency();
    EXPECT_EQ(99, agent->m_AvoidancePriority);
    EXPECT_EQ(0.0f, agent->m_Speed);
    // A zero radius becomes a tiny positive one, not zero, unlike the negative speeds.
    EXPECT_EQ(0.00001f, agent->m_Radius);
    EXPECT_EQ(0.0f, agent->m_AngularSpeed);
    // The crowd's scale runs the other way: the component's largest priority, 99, becomes 0.
    EXPECT_EQ(0, agent->MakeCrowdParams().priority);
    Object::DestroyAndFree(agent);

    // Radius 0.5 x 2 = 1 and height 2 x 3 = 6. The z scale of 1 does not shrink the radius.
    AgentObject scaled(Vector3f(0, 0, 0), Vector3f(2, 3, 1));
    const CrowdAgentParams p = scaled.agent->MakeCrowdParams();
    EXPECT_FLOAT_EQ(2 * 0.5f, p.radius);
    EXPECT_FLOAT_EQ(3 * 2.0f, p.height);
    EXPECT_EQ(49, p.priority);
}

TEST(NavMeshAgent, ConsistencyGivesTheAgentBackToTheObjectThatForgotIt)
{
    AgentObject a(Vector3f(0, 0, 0));
    auto& components = a.go->GetComponentContainerInternal();
    // Breaks one side of the link: the agent still points at its game object, while the object no
    // longer lists it.
    components.erase(components.begin() + a.go->GetComponentIndex(a.agent));
    ASSERT_EQ(-1, a.go->GetComponentIndex(a.agent));
    a.agent->m_AvoidancePriority = 120;
    LogCapture log;
    a.agent->CheckConsistency();
    EXPECT_EQ(1u, log.Count("CheckConsistency: GameObject does not reference component NavMeshAgent. Fixing."));
    EXPECT_NE(-1, a.go->GetComponentIndex(a.agent));
    EXPECT_EQ(a.agent, a.go->QueryComponent<NavMeshAgent>());
    EXPECT_EQ(99, a.agent->m_AvoidancePriority) << "the agent's own checks follow";
}

TEST(NavMeshAgent, WithoutAMeshTheAgentStaysOutOfTheCrowd)
{
    // Starts from no mesh at all, so it relies on the tests before it having removed their
    // surfaces.
    ASSERT_EQ(nullptr, ProcessNavMeshManager().GetNavMesh());
    LogCapture log;
    AgentObject a(Vector3f(5, 0, 5));
    // A zero handle means the agent is not in the crowd.
    EXPECT_EQ(0u, a.agent->GetCrowdHandle());
    EXPECT_EQ(1u, log.Count("Failed to create agent because there is no valid NavMesh"));
    // A direct call fails like the one made while the component was added, and logs again, so the
    // count reaches 2.
    a.agent->AddToCrowd();
    EXPECT_EQ(2u, log.Count("Failed to create agent because there is no valid NavMesh"));
    // A surface arriving brings it in.
    LoadedSurface s;
    EXPECT_NE(0u, a.agent->GetCrowdHandle());
}

TEST(NavMeshAgent, TheTransformFollowsTheCrowdAgent)
{
    LoadedSurface s;
    // A vertical scale of 2 makes a scaled base offset (2) differ from an unscaled one (1).
    AgentObject a(Vector3f(5, 0, 5), Vector3f(1, 2, 1));
    ASSERT_NE(0u, a.agent->GetCrowdHandle());
    a.agent->m_BaseOffset = 1.0f;
    Transform* written = nullptr;
    EXPECT_NE(0u, a.agent->UpdateTransformFromCrowd(0.1f, written));
    EXPECT_EQ(&a.go->GetTransform(), written);
    EXPECT_NEAR(2.0f, a.go->GetTransform().GetPosition().y, 1e-4f); // 1 x the vertical scale

    // Half a turn at 120 degrees a second takes at least 1.5 seconds (the turn eases off as the
    // heading nears the velocity).
    CrowdAgent* crowdAgent = GetNavMeshManager()->GetCrowd()->GetAgent(a.agent->GetCrowdHandle());
    // The transform faces +z, so a velocity along -z asks for the full half turn.
    crowdAgent->velocity = Vector3f(0, 0, -1);
    float seconds = 0.0f;
    // The turn counts as done when the dot product reaches 0.9999, less than one degree off. The
    // bound of 100 steps of 0.05 is 5 seconds, so the check for less than 4.9 below tells a
    // finished turn from a loop that ran out.
    for (int i = 0; i < 100 && Dot(a.go->GetTransform().TransformDirection(Vector3f(0, 0, 1)), Vector3f(0, 0, -1)) < 0.9999f; ++i)
    {
        a.agent->UpdateTransformFromCrowd(0.05f, written);
        // Set again after each step, so the direction to turn to stays the same throughout.
        crowdAgent->velocity = Vector3f(0, 0, -1);
        seconds += 0.05f;
    }
    // 180 degrees / 120 per second = 1.5 seconds. The small allowance is for the float sum of the
    // steps.
    EXPECT_GE(seconds, 1.5f - 1e-3f);
    EXPECT_LT(seconds, 4.9f); // and it does get there

    // No time passes: neither the crowd nor the transform moves.
    const Vector3f before = a.go->GetTransform().GetPosition();
    // Moves the crowd agent away from the transform, so a write-back at zero time would show as a
    // difference of 1 in x.
    crowdAgent->position += Vector3f(1, 0, 0);
    GetNavMeshManager()->UpdateCrowd(0.0f);
    EXPECT_EQ(before, a.go->GetTransform().GetPosition());
}

TEST(NavMeshAgent, TheWriteBackDoesNotReachTheAgentsThemselves)
{
    // An agent told of a move of its transform puts its crowd agent there, which forgets the
    // remaining distance (-1): the write-back's own moves must not come back that way, while a
    // move by anyone else still does.
    LoadedSurface s;
    // Inside one quad of the fixture, away from its edges.
    AgentObject a(Vector3f(2.5f, 0, 2.5f));
    ASSERT_NE(0u, a.agent->GetCrowdHandle());
    CrowdAgent* crowdAgent = GetNavMeshManager()->GetCrowd()->GetAgent(a.agent->GetCrowdHandle());
    // Written straight into the crowd agent, half a unit from the transform, so the sync has a
    // real move to carry over.
    crowdAgent->position = Vector3f(3.0f, 0, 2.5f);
    crowdAgent->remainingDistance = 3.0f;
    GetNavMeshManager()->SyncAgentTransforms(0.1f);
    EXPECT_NEAR(3.0f, a.go->GetTransform().GetPosition().x, 1e-4f);
    // Still 3, so the agent was not told of the sync's own move.
    EXPECT_EQ(3.0f, crowdAgent->remainingDistance);
    // An ordinary move goes through the transform's notification: the crowd agent follows it to x
    // = 2 and the remaining distance is reset.
    a.go->GetTransform().SetPosition(Vector3f(2.0f, 0, 2.5f));
    EXPECT_EQ(-1.0f, crowdAgent->remainingDistance);
    EXPECT_NEAR(2.0f, crowdAgent->position.x, 1e-4f);
}

TEST(NavMeshAgent, AnAgentBesideAnObstacleIsWarnedAboutOnce)
{
    ProcessNavMeshManager();
    LogCapture log;
    GameObject* go = CreateGameObject("Both", "Transform", nullptr);
    AddComponent(*go, NavMeshAgent::GetTypeStatic());
    AddComponent(*go, NavMeshObstacle::GetTypeStatic());
    // One warning for the pair, counted over both adds, not one from each component.
    EXPECT_EQ(1u, log.Count("NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to errorneous behavior."));
    DestroyObjectHighLevel(go, true);
}

TEST(NavMeshAgentThreads, WriteBackRunsOnTheWorkersForDisjointAgents)
{
    // Declared first and so destroyed last: the workers are there until the agents and the surface
    // are gone.
    JobQueueScope workers(4);
    LoadedSurface s;
    std::vector<std::unique_ptr<AgentObject>> agents;
    // A grid of 5 by 5, 1.8 apart, from 0.5 to 7.7 on both axes, so no two agents share a place
    // and a swapped result would show.
    for (int i = 0; i < 25; ++i)
        agents.emplace_back(new AgentObject(Vector3f(0.5f + float(i % 5) * 1.8f, 0.3f, 0.5f + float(i / 5) * 1.8f)));
    for (auto& a : agents)
    {
        ASSERT_NE(0u, a->agent->GetCrowdHandle());
        a->agent->m_BaseOffset = 0.25f;
    }
    // 25 agents: 3 jobs of 8, 8 and 9; every transform lands on its agent, lifted by its offset.
    GetNavMeshManager()->SyncAgentTransforms(0.1f);
    for (auto& a : agents)
    {
        // Expected values come from the crowd agent, not from the position passed in, since the
        // crowd's own position is what must be written.
        const CrowdAgent* crowdAgent = GetNavMeshManager()->GetCrowd()->GetAgent(a->agent->GetCrowdHandle());
        EXPECT_NEAR(crowdAgent->position.y + 0.25f, a->go->GetTransform().GetPosition().y, 1e-4f);
        EXPECT_NEAR(crowdAgent->position.x, a->go->GetTransform().GetPosition().x, 1e-4f);
    }
}

TEST(NavMeshAgentThreads, WriteBackTellsEveryOtherListenerOnceInRegistryOrder)
{
    JobQueueScope workers(4);
    // One run, runs shorter than the dispatch looks ahead (5 and 5), uneven runs, all 16 jobs.
    LoadedSurface s;
    // By the split tested above, these counts give 1, 2, 3 and 16 runs.
    for (const int count : { 1, 10, 25, 200 })
    {
        SCOPED_TRACE(count);
        std::vector<std::unique_ptr<AgentObject>> agents;
        for (int i = 0; i < count; ++i)
        {
            agents.emplace_back(new AgentObject(Vector3f(0.5f + float(i % 20) * 0.45f, 0.3f, 0.5f + float(i / 20) * 0.9f)));
            ASSERT_NE(nullptr, AddComponent(*agents.back()->go, NavAgentTestsTransformListener::GetTypeStatic()));
        }
        std::vector<std::pair<int32_t, int32_t>> expected;
        // The expected order is read from the registry, the order the dispatch must keep however
        // the jobs finish.
        for (NavMeshAgent* agent : GetNavMeshManager()->GetAgents())
        {
            ASSERT_NE(0u, agent->GetCrowdHandle());
            // Both bits in one entry: position and rotation must arrive as a single notification.
            expected.push_back({ agent->GetGameObject().GetInstanceID(), kTransformPositionChanged | kTransformRotationChanged });
        }
        // Agents of the round before were destroyed at the end of the loop body, so the registry
        // holds this round's alone.
        ASSERT_EQ(size_t(count), expected.size());
        s_TransformChanges.clear();
        GetNavMeshManager()->SyncAgentTransforms(0.1f);
        // Comparing whole lists checks order, change bits, and that nobody is missed or told
        // twice.
        EXPECT_EQ(expected, s_TransformChanges);
    }
}

TEST(NavMeshAgentThreads, WriteBackReachesListenersThatAppearDuringItsDispatch)
{
    // Most agents have nobody to tell, and the jobs find that out; a handler that runs during
    // the dispatch can still give a later agent a listener, which must then hear its change.
    // A listener below an agent (the agent is then not alone in its hierarchy) hears it too.
    JobQueueScope workers(4);
    LoadedSurface s;
    std::vector<std::unique_ptr<AgentObject>> agents;
    for (int i = 0; i < 30; ++i)
        agents.emplace_back(new AgentObject(Vector3f(0.5f + float(i % 10) * 0.9f, 0.3f, 0.5f + float(i / 10) * 0.9f)));
    const dynamic_array<NavMeshAgent*>& registry = GetNavMeshManager()->GetAgents();
    ASSERT_EQ(30u, registry.size());
    for (NavMeshAgent* agent : registry)
        ASSERT_NE(0u, agent->GetCrowdHandle());
    // Picked by registry index, because dispatch follows it: the giver at 5 is told well before
    // 25, the object that gains a listener on the way.
    GameObject& giver = registry[5]->GetGameObject();
    GameObject& parent = registry[12]->GetGameObject();
    GameObject& heard = registry[20]->GetGameObject();
    GameObject& given = registry[25]->GetGameObject();
    ASSERT_NE(nullptr, AddComponent(giver, NavAgentTestsListenerGiver::GetTypeStatic()));
    ASSERT_NE(nullptr, AddComponent(heard, NavAgentTestsTransformListener::GetTypeStatic()));
    GameObject* child = CreateGameObject("Child", "Transform", "NavAgentTestsTransformListener", nullptr);
    ASSERT_TRUE(child->GetTransform().SetParent(&parent.GetTransform(), kSetParentKeepLocal));

    s_GiveListenerTo = &given;
    s_TransformChanges.clear();
    GetNavMeshManager()->SyncAgentTransforms(0.1f);
    std::vector<int32_t> told;
    for (const auto& change : s_TransformChanges)
        told.push_back(change.first);
    // Registry order 5, 12, 20, 25. The child stands in for agent 12, whose own object has no
    // listener.
    EXPECT_EQ((std::vector<int32_t>{ giver.GetInstanceID(), child->GetInstanceID(), heard.GetInstanceID(), given.GetInstanceID() }), told);
    EXPECT_EQ(nullptr, s_GiveListenerTo);

    // Once more, with the listeners as they now are and no handler changing anything.
    s_TransformChanges.clear();
    // The crowd agents were not moved in between, yet the four listeners are told again. The giver
    // adds nothing now, as its target is null.
    GetNavMeshManager()->SyncAgentTransforms(0.1f);
    EXPECT_EQ(4u, s_TransformChanges.size());
    // No AgentObject owns the child, so it is destroyed here, while its parent still lives.
    DestroyObjectHighLevel(child, true);
}

// The manager goes (the class clean-up hook) while an agent is active, and a new one is made:
// removing the agent later leaves the new manager's registry alone.
TEST(NavMeshAgent, AnAgentOutlivingItsManagerLeavesTheNextOnesRegistryAlone)
{
    // Held by pointer so that it can be destroyed in the middle of the test, after the second
    // agent has registered.
    auto first = std::make_unique<AgentObject>(Vector3f(5, 0, 5));
    ASSERT_NE(-1, first->agent->GetManagerIndex());
    NavMeshSettings::CleanupClass();
    NavMeshSettings::InitializeClass();
    AgentObject second(Vector3f(6, 0, 5));
    ASSERT_EQ(1u, GetNavMeshManager()->GetAgents().size());
    // The first agent can still carry an index from the old registry. Trusting it here could take
    // out the second agent, which sits at index 0 of the new one.
    first.reset();
    ASSERT_EQ(1u, GetNavMeshManager()->GetAgents().size()) << "the new registry keeps its agent";
    EXPECT_EQ(second.agent, GetNavMeshManager()->GetAgents()[0]);
    EXPECT_EQ(0, second.agent->GetManagerIndex());
}

TEST(NavMeshAgent, FittingPicksTheNearestAgentType)
{
    EnsureObjectModel();
    NavMeshProjectSettings* project = Object::Produce<NavMeshProjectSettings>();
    project->ResetToDefaults();
    // A copy of the default entry with its type, radius and height changed, so just those can
    // decide the match.
    NavMeshBuildSettings small = project->m_Settings[0];
    small.agentTypeID = 7;
    small.agentRadius = 0.25f;
    small.agentHeight = 1.0f;
    project->m_Settings.push_back(small);
    // Put into the manager slot so that the agent's fitting can find these settings.
    SetGameManager(kNavMeshProjectSettingsSlot, project);
    struct Case
    {
        Vector3f scale;
        int32_t agentType;
    };
    // No renderer: radius 0.5 and height 2 against (0.5, 2) of type 0 and (0.25, 1) of type 7.
    for (const Case& c : { Case{ { 1, 1, 1 }, 0 }, Case{ { 0.5f, 0.5f, 0.5f }, 7 } })
    {
        SCOPED_TRACE(c.scale.x);
        AgentObject a(Vector3f(0, 0, 0), c.scale);
        // A value that has to be replaced: the fit without a renderer gives an offset of 0.
        a.agent->m_BaseOffset = 3.0f;
        a.agent->ResetFromContext();
        // At scale 0.5 the sizes compared are 0.25 and 1, an exact match for type 7. At scale 1
        // they match type 0.
        EXPECT_EQ(c.agentType, a.agent->m_AgentTypeID);
        EXPECT_EQ(0.0f, a.agent->m_BaseOffset);
        EXPECT_EQ(0.5f, a.agent->m_Radius); // radius and height are left alone
    }
    // The slot is emptied before the object is freed, so that it never points at freed memory.
    SetGameManager(kNavMeshProjectSettingsSlot, nullptr);
    Object::DestroyAndFree(project);
}
