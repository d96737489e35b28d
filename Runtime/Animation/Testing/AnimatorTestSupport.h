// Helpers for the animator tests: a world to run animators in (the script host over the real
// player loop on a fake clock, the director, the binding registry and the published animation
// module, with stand-ins for the engine's animation script classes), its clips and controllers
// (AnimatorAssetBuilders.h), graphs of playables bound to an animator, and script behaviours on
// objects. Objects made here are destroyed by the world that made them. One world at a time.
#pragma once

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClasses.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/Animation/Testing/AnimatorAssetBuilders.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"

#include <memory>
#include <string>
#include <vector>

namespace animatortest
{
// The engine's animation script classes the animation table holds, as stand-ins where the
// script-side engine API is not there: the animator, its state, transition and clip records (36,
// 24 and 8 bytes), the playables, the behaviour base and its sharing attribute, the bone records and
// the clip event (the dispatcher's own layout). Once per process; the table is built again.
inline void RegisterAnimationScriptStandIns()
{
    static const bool registered = [] {
        ScriptImage* engine = GetEngineScriptImage();
        const char* const kEngine = "OrvexEngine";
        const char* const kPlayables = "OrvexEngine.Experimental.Director";
        auto ensure = [engine](const char* nameSpace, const char* name, ScriptClass* parent, int32_t size) {
            if (ScriptClass* existing = ScriptClassFromName(engine, nameSpace, name))
                return existing;
            return ScriptRegisterClass(engine, nameSpace, name, parent, size);
        };
        auto value = [engine](const char* nameSpace, const char* name, int32_t size) {
            if (ScriptClass* existing = ScriptClassFromName(engine, nameSpace, name))
                return existing;
            return ScriptRegisterValueType(engine, nameSpace, name, size);
        };
        if (ScriptClassFromName(engine, kEngine, "AnimationEvent") == nullptr)
        {
            ScriptClass* event = ScriptRegisterClass(engine, kEngine, "AnimationEvent", nullptr, int32_t(sizeof(ScriptingAnimationEvent)));
            ScriptBindNativeClass<ScriptingAnimationEvent>(event);
        }
        ensure(kEngine, "Animator", ScriptClassFromName(engine, kEngine, "Behaviour"), 24);
        value(kEngine, "AnimatorStateInfo", int32_t(sizeof(AnimatorStateInfo)));
        value(kEngine, "AnimatorTransitionInfo", 24);
        value(kEngine, "AnimatorClipInfo", 8);
        value(kEngine, "HumanBone", 64);
        value(kEngine, "SkeletonBone", 56);
        ScriptClass* playable = ensure(kPlayables, "Playable", nullptr, 32);
        ScriptClass* animation = ensure(kPlayables, "AnimationPlayable", playable, 32);
        for (const char* name : { "AnimationClipPlayable", "AnimationOffsetPlayable", "AnimationMixerPlayable", "AnimationLayerMixerPlayable",
                                  "AnimatorControllerPlayable" })
            ensure(kPlayables, name, animation, 32);
        ensure(kEngine, "StateMachineBehaviour", ScriptClassFromName(engine, kEngine, "ScriptableObject"), 24);
        ensure(kEngine, "SharedBetweenAnimatorsAttribute", ScriptGetCorlibClasses().attribute, 16);
        BuildAnimationScriptClassTable();
        return true;
    }();
    (void)registered;
}

// A graph of the test's own whose output plays into an animator: its nodes are made with Make
// and connected by the test, Root names the output's source. The world destroys it.
struct AnimatorGraph
{
    PlayableGraphRecord* graph = nullptr;
    AnimationPlayableOutput* output = nullptr;
    template<class T>
    T* Make()
    {
        return CreatePlayable<T>(*graph);
    }
    void Root(Playable* node) { output->SetSourcePlayable(node); }
};

// The animation side of a world over a script host made elsewhere: the director, the binding
// registry and the published animation module. Whoever holds it destroys its objects first.
class AnimationRuntime
{
public:
    AnimationRuntime()
    {
        RegisterAnimationScriptStandIns();
        CreateDirectorManager();
        CreateAnimationBindingRegistry();
        m_PreviousModule = GetVudaravAnimation();
        SetVudaravAnimation(&m_Module);
        RunAnimationBindingRegistrations();
        RegisterStateMachineBehaviourMethods();
    }
    ~AnimationRuntime()
    {
        GetDirectorManager()->ProcessCommands();
        DestroyDirectorManager();
        SetVudaravAnimation(m_PreviousModule);
        RunAnimationBindingRegistrations();
        DestroyAnimationBindingRegistry();
    }
    AnimationRuntime(const AnimationRuntime&) = delete;
    AnimationRuntime& operator=(const AnimationRuntime&) = delete;

private:
    AnimationModule m_Module;
    VudaravAnimation* m_PreviousModule = nullptr;
};

class World
{
public:
    World() = default;
    ~World()
    {
        for (const PlayableGraph& graph : m_Graphs)
            if (graph.IsValid())
                ::DestroyGraph(graph);
        GetDirectorManager()->ProcessCommands();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }

    scripthosttest::ScriptHostScope& Host() { return m_Host; }
    void Frame(double seconds = 0.02) { m_Host.Frame(seconds); }
    void Frames(int count, double seconds = 0.02) { m_Host.Frames(count, seconds); }

    template<class T>
    T* Asset(const char* name = "asset")
    {
        EnsureObjectModel();
        T* object = Object::Produce<T>();
        object->SetName(name);
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    GameObject* Object3D(const char* name, GameObject* parent = nullptr)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        if (parent != nullptr)
            go->GetTransform().SetParent(&parent->GetTransform(), kSetParentKeepLocal);
        else
            m_Objects.push_back(go->GetInstanceID());
        return go;
    }

    // A clip of the curves over [0, length]: streamed curves first, then constant ones.
    AnimationClip* Clip(const char* name, const std::vector<CurveDesc>& curves, float length = 1.0f, bool loop = false)
    {
        AnimationClip* clip = Asset<AnimationClip>(name);
        BuildClip(*clip, curves, length, loop);
        return clip;
    }

    // A controller over one state machine whose states play the clips of the list by index.
    AnimatorController* Controller(const char* name, const vudarav::animtest::MachineDesc& machine,
                                   const std::vector<vudarav::animtest::ValueDesc>& parameters, const std::vector<AnimationClip*>& clips)
    {
        AnimatorController* controller = Asset<AnimatorController>(name);
        BuildController(*controller, machine, parameters, clips);
        return controller;
    }

    // A controller of one state of that name playing the clip, with the parameters.
    AnimatorController* SingleStateController(const char* name, const char* stateName, AnimationClip* clip,
                                              const std::vector<vudarav::animtest::ValueDesc>& parameters)
    {
        vudarav::animtest::MachineDesc machine;
        vudarav::animtest::StateDesc state;
        // The controller keeps pointing into the tree's memory (it is read again whenever an
        // animator binds), so that memory lives as long as the world.
        m_TreeMemory.push_back(std::make_unique<vudarav::memory::ChainedAllocator>(1024));
        state.nameID = Hash(stateName);
        state.tree = vudarav::animtest::MakeSingleClipTree(0, *m_TreeMemory.back());
        machine.states = { state };
        return Controller(name, machine, parameters, { clip });
    }

    // The content's two states (BuildTwoStateController).
    AnimatorController* TwoStateController(const char* name, AnimationClip* idle, AnimationClip* moved, bool goSet = false)
    {
        AnimatorController* controller = Asset<AnimatorController>(name);
        BuildTwoStateController(*controller, idle, moved, goSet);
        return controller;
    }

    Animator* AddAnimator(GameObject& go, RuntimeAnimatorController* controller)
    {
        Animator* animator = static_cast<Animator*>(AddComponent(go, Animator::GetTypeStatic()));
        if (controller != nullptr)
            animator->SetRuntimeAnimatorController(controller);
        return animator;
    }

    // A playing graph whose one animation output targets the animator.
    AnimatorGraph Graph(Animator& animator)
    {
        AnimatorGraph g;
        g.graph = CreateGraph();
        m_Graphs.push_back(GetGraphHandle(*g.graph));
        g.output = CreateOutput<AnimationPlayableOutput>(*g.graph, "test");
        g.output->SetTarget(&animator);
        PlayGraph(*g.graph);
        return g;
    }

    // A behaviour of the script class on the object (a MonoBehaviour, enabled).
    MonoBehaviour* AddScript(GameObject& go, ScriptClass* klass)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(go, MonoBehaviour::GetTypeStatic()));
        behaviour->SetScriptClass(klass);
        return behaviour;
    }

private:
    // First, so that it goes last: the controllers made here point into it.
    std::vector<std::unique_ptr<vudarav::memory::ChainedAllocator>> m_TreeMemory;
    scripthosttest::ScriptHostScope m_Host;
    AnimationRuntime m_Runtime;
    std::vector<int32_t> m_Objects;
    std::vector<PlayableGraph> m_Graphs;
};
} // namespace animatortest
