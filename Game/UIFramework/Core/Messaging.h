// Messaging behaviours and the scene's message hub. MessagingBehaviour, the base of most of the
// UI framework's behaviours, finds the scene's MessageHub once and keeps it while it lives, keeps
// a per-object cache of components found by key, walks its transform tree pre-order, writes log
// lines gated by the hub's verbosity, and sends named messages (name, sender, argument array)
// that the hub delivers to every MessageReceiver under it, inactive objects included, now or
// after a delay. The typed bases (templates over the plain ones, no fields of their own) hand out
// the untyped references already cast. Main thread.
//
// Receivers: a script class derived from the registered MessageReceiver registers its own
// "ReceiveMessage" (AddMessageReceiverMembers); the hub finds receivers by script class and calls
// the hook through the runtime's virtual lookup, so no C++ virtual function moves the object's
// managed header.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Transform.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace Game
{
struct MessageHub;

// ---- Free helpers ------------------------------------------------------------------------------
// Alive: a reference whose engine object exists (empty and destroyed both count as nothing).
inline bool IsAlive(const OrvexEngine::Object* object)
{
    return OrvexEngine::Object::op_Implicit(object);
}

// Nothing stays nothing; a T (or derived) passes as T; anything else raises the invalid-cast
// error.
template<class T>
ScriptRef<T> CastOrNull(const ScriptRef<ScriptObject>& value)
{
    return OrvexEngine::CastResult<T>(value);
}

// The typed lookup of the framework: the first component of type T on the object itself.
template<class T>
ScriptRef<T> LookupComponent(OrvexEngine::Component* from)
{
    if (!IsAlive(from))
        return nullptr;
    return from->GetComponent<T>();
}

// current when it is alive; else, with global, the first live T in the loaded scenes (owner is
// not read); else the typed lookup from owner's transform. Stores nothing.
template<class T>
ScriptRef<T> ResolveComponent(OrvexEngine::Component* owner, const ScriptRef<T>& current, bool global)
{
    if (IsAlive(current.Get()))
        return current;
    if (global)
        return OrvexEngine::Object::FindObjectOfType<T>();
    if (!IsAlive(owner))
        return nullptr;
    return LookupComponent<T>(owner->get_transform().Get());
}

// The dotted child path under root ("a.b": child a, then its child b; every '.' splits, and an
// empty name stays where it is, as the engine's child find does), then the typed lookup there. Nothing for a missing root or path, or a missing
// child on the way.
ScriptRef<OrvexEngine::Transform> FindTransformByPath(OrvexEngine::Component* root, const ScriptString* path);
template<class T>
ScriptRef<T> FindByPath(OrvexEngine::Component* root, const ScriptString* path)
{
    ScriptRef<OrvexEngine::Transform> at = FindTransformByPath(root, path);
    return at ? LookupComponent<T>(at.Get()) : nullptr;
}

// ---- MessagingBehaviour -----------------------------------------------------------------------
struct MessagingBehaviour : OrvexEngine::MonoBehaviour
{
    using ComponentCacheMap = std::unordered_map<std::string, ScriptRef<ScriptObject>>;
    // The visit callback: whether to descend into the transform's children.
    using VisitCallback = std::function<bool(OrvexEngine::Transform*)>;

    // ---- Fields, in declaration order ----
    ScriptRef<MessageHub> hub;                       // found on first use, kept while alive
    std::unique_ptr<ComponentCacheMap> componentCache; // made on first use; entries are only added

    // The scene's hub (kept while alive; looked up again when missing), or nothing.
    ScriptRef<MessageHub> Hub();
    ComponentCacheMap& ComponentCache();

    // One plain log line ("<runtime type name>: <text>") when a hub exists and its level is at
    // least level.
    void Log(const std::string& text, int32_t level);

    // Pre-order, depth-first from node; a false answer skips that node's subtree. Empty and
    // destroyed nodes are skipped; inactive objects are visited; the child count is read afresh
    // at every step.
    static void VisitNode(OrvexEngine::Transform* node, const VisitCallback& callback);
    void VisitHierarchy(const VisitCallback& callback);

    // Through the hub (nothing without one): now, or as a coroutine of the hub after delay scaled
    // seconds. args may be null (receivers then get an empty array).
    void Send(ScriptString* name, ScriptArray* args);
    void Send(const char* name, ScriptArray* args = nullptr);
    void SendDelayed(ScriptString* name, ScriptArray* args, float delay);

    // The scene-loaded listener of ListenForSceneLoads: sends the scene-loaded message with the
    // active scene's name and build index (the scene and mode given are ignored).
    void OnSceneLoaded(OrvexEngine::Scene scene, OrvexEngine::LoadSceneMode mode);

    // ---- The cache getters (every miss stores its result, an empty one too, except as noted) ----
    // global: the first live T in the loaded scenes; otherwise the typed lookup on this object.
    template<class T>
    ScriptRef<T> GetCached(const std::string& key, bool global)
    {
        return CachedOrStore<T>(key, [&] { return global ? OrvexEngine::Object::FindObjectOfType<T>() : LookupComponent<T>(get_transform().Get()); });
    }
    template<class T>
    ScriptRef<T> GetCached(const std::string& key)
    {
        return CachedOrStore<T>(key, [&] { return LookupComponent<T>(this); });
    }
    // The key is also the dotted child path under this object.
    template<class T>
    ScriptRef<T> GetCachedAt(const std::string& key)
    {
        return CachedOrStore<T>(key, [&] { return FindByPath<T>(this, ScriptStringNew(key.c_str()).Get()); });
    }
    // Stores value under a new key and returns it; a key already present keeps (and returns) its
    // entry.
    template<class T>
    ScriptRef<T> Remember(const std::string& key, const ScriptRef<T>& value)
    {
        return CachedOrStore<T>(key, [&] { return value; });
    }
    // current when alive, else the typed lookup on this object; the empty key neither reads nor
    // writes the cache.
    template<class T>
    ScriptRef<T> GetCachedOr(const std::string& key, const ScriptRef<T>& current)
    {
        auto miss = [&] { return IsAlive(current.Get()) ? current : LookupComponent<T>(this); };
        if (key.empty())
            return miss();
        return CachedOrStore<T>(key, miss);
    }

private:
    template<class T, class Miss>
    ScriptRef<T> CachedOrStore(const std::string& key, Miss&& miss)
    {
        ComponentCacheMap& cache = ComponentCache();
        if (auto found = cache.find(key); found != cache.end())
            return CastOrNull<T>(found->second);
        ScriptRef<T> value = miss();
        cache.emplace(key, ScriptRef<ScriptObject>(value.Get()));
        return value;
    }
};

// ---- MessageHub --------------------------------------------------------------------------------
struct MessageHub : MessagingBehaviour
{
    int32_t logLevel; // the verbosity MessagingBehaviour.Log compares with (a scene value)

    // Every MessageReceiver on every object under the hub's transform, pre-order from the hub's
    // own object, each object's receivers in their order on it; inactive objects too. An error a
    // receiver raises stops the broadcast there and reaches the caller. Null args: an empty array.
    void Broadcast(ScriptString* name, ScriptObject* sender, ScriptArray* args);
    void Broadcast(ScriptString* name, ScriptObject* sender);
    // The delayed broadcast as a coroutine of runner, which also broadcasts; stopping the
    // coroutine before the wait ends cancels it.
    static void BroadcastDelayed(MessageHub* runner, ScriptString* name, ScriptObject* sender, ScriptArray* args, float delay);
};

// ---- The plain bases ---------------------------------------------------------------------------
struct MessageReceiver : MessagingBehaviour
{
    // The hook of the receiving screens; the base's does nothing.
    void ReceiveMessage(ScriptString*, ScriptObject*, ScriptArray*) {}
};

struct MessagingComponent : MessagingBehaviour
{
};

struct LazyComponentsBehaviour : MessagingBehaviour
{
    ScriptRef<OrvexEngine::Component> componentA;
    ScriptRef<OrvexEngine::Component> componentB;
    ScriptRef<OrvexEngine::Component> componentC;

    // Each resolves its field from this object (typed lookup of T when not alive) and returns it.
    template<class T>
    ScriptRef<T> ComponentA() { return Resolve<T>(componentA); }
    template<class T>
    ScriptRef<T> ComponentB() { return Resolve<T>(componentB); }
    template<class T>
    ScriptRef<T> ComponentC() { return Resolve<T>(componentC); }

private:
    template<class T>
    ScriptRef<T> Resolve(ScriptRef<OrvexEngine::Component>& field)
    {
        if (!IsAlive(field.Get()))
            field = ScriptRef<OrvexEngine::Component>(LookupComponent<T>(get_transform().Get()).Get());
        return CastOrNull<T>(ScriptRef<ScriptObject>(field.Get()));
    }
};

struct SelfBehaviour : MessagingBehaviour
{
    SelfBehaviour* Self() { return this; }
};

// ---- The typed bases (no fields; the type arguments fix what the getters return) ---------------
template<class TA, class TB, class TC>
struct TypedComponentsBehaviour : LazyComponentsBehaviour
{
    ScriptRef<TA> TypedComponentA() { return ComponentA<TA>(); }
    ScriptRef<TB> TypedComponentB() { return ComponentB<TB>(); }
    ScriptRef<TC> TypedComponentC() { return ComponentC<TC>(); }
};

template<class Base, class T>
struct TypedHubOf : Base
{
    // The hub as T: null without one, the invalid-cast error for a hub of another type.
    ScriptRef<T> TypedHub() { return CastOrNull<T>(ScriptRef<ScriptObject>(this->Hub().Get())); }
};

template<class T>
struct TypedSelfBehaviour : TypedHubOf<SelfBehaviour, T>
{
};
template<class T>
struct TypedMessageReceiver : TypedHubOf<MessageReceiver, T>
{
};
template<class T>
struct TypedMessagingComponent : TypedHubOf<MessagingComponent, T>
{
};
template<class T>
struct TypedEventSource : TypedMessagingComponent<T>
{
};

// ---- Scene notifications -----------------------------------------------------------------------
// Subscribes target's OnSceneLoaded to the engine's scene-loaded event.
void ListenForSceneLoads(MessagingBehaviour* target);
ScriptRef<ScriptString> ActiveSceneName();
int32_t ActiveSceneBuildIndex();

// ---- Registration ------------------------------------------------------------------------------
ScriptClass* MessagingBehaviourClass();
ScriptClass* MessageHubClass();
ScriptClass* MessageReceiverClass();
ScriptClass* MessagingComponentClass();
ScriptClass* LazyComponentsBehaviourClass();
ScriptClass* SelfBehaviourClass();
// The base's ReceiveMessage (name, sender, arguments), the slot the hub calls through.
ScriptMethod* ReceiveMessageMethod();

// A receiving class's hook: T::ReceiveMessage(ScriptString*, ScriptObject*, ScriptArray*)
// registered as its override.
template<class T, void (T::*Hook)(ScriptString*, ScriptObject*, ScriptArray*)>
void AddMessageReceiverMembers(ScriptClass* klass)
{
    if (OrvexEngine::FindOwnMethod(klass, "ReceiveMessage", 3) == nullptr)
        OrvexEngine::AddScriptMethod<Hook>(klass, "ReceiveMessage", kScriptMethodVirtual);
}

void RegisterMessagingClasses();
} // namespace Game
