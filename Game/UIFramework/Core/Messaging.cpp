/*
 * Implements a message bus over a scene's transform tree, plus the script-class registration it
 * runs on. A behaviour resolves the hub through a cached reference and hands it a name, itself as
 * sender and an argument array; the hub walks its own hierarchy and calls the registered hook on
 * the receivers it finds. Delayed sends take the same path from a coroutine that the hub runs. The
 * class getters register the whole set on demand, so callers need no separate set-up step before
 * using them.
 */
#include "Game/UIFramework/Core/Messaging.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptCollections.h"

namespace Game
{
namespace lit = GameLiterals::UIFramework;

// Resolves one child name per pass. For "A.A1" the first pass finds the dot at 1, looks up "A" and
// sets start to 2; the second finds no dot, looks up "A1" and returns it. A trailing dot leaves
// start equal to the length, where substr still yields an empty name.
ScriptRef<OrvexEngine::Transform> FindTransformByPath(OrvexEngine::Component* root, const ScriptString* path)
{
    if (path == nullptr || !IsAlive(root))
        return nullptr;
    const std::string text = ScriptStringToUtf8(path);
    ScriptRef<OrvexEngine::Transform> at = root->get_transform();
    size_t start = 0;
    for (;;)
    {
        const size_t dot = text.find('.', start);
        const std::string name = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        at = at->Find(ScriptStringNew(name.c_str()).Get());
        // The next pass calls Find through this reference, so a missing child has to end the
        // search here.
        if (!IsAlive(at.Get()))
            return nullptr;
        if (dot == std::string::npos)
            return at;
        start = dot + 1;
    }
}

// ---- MessagingBehaviour -----------------------------------------------------------------------
ScriptRef<MessageHub> MessagingBehaviour::Hub()
{
    if (IsAlive(hub.Get()))
        return hub;
    // An empty result is stored too, but it fails the test above, so while no hub exists each call
    // searches the loaded scenes again.
    hub = ResolveComponent<MessageHub>(this, hub, true);
    return hub;
}

MessagingBehaviour::ComponentCacheMap& MessagingBehaviour::ComponentCache()
{
    if (!componentCache)
        componentCache = std::make_unique<ComponentCacheMap>();
    return *componentCache;
}

void MessagingBehaviour::Log(const std::string& text, int32_t level)
{
    ScriptRef<MessageHub> found = Hub();
    // A hub at level 5 drops a line of level 6 and a hub at 6 writes it; a hub at -1 drops even
    // level 0.
    if (!IsAlive(found.Get()) || found->logLevel < level)
        return;
    const std::string line = ScriptTypeName(GetClass()) + lit::kMessagingLogSeparator + text;
    OrvexEngine::Debug::Log(ScriptStringNew(line.c_str()).Get());
}

void MessagingBehaviour::VisitNode(OrvexEngine::Transform* node, const VisitCallback& callback)
{
    // The order of the two tests matters: the callback gets live nodes only, and it runs before
    // any child is visited, which makes the walk pre-order.
    if (!IsAlive(node) || !callback(node))
        return;
    // The callback may add or remove children during the walk, so a count saved before the loop
    // could index past the end or miss new ones.
    for (int32_t i = 0; i < node->get_childCount(); ++i)
    {
        ScriptRef<OrvexEngine::Transform> child = node->GetChild(i);
        VisitNode(child.Get(), callback);
    }
}

void MessagingBehaviour::VisitHierarchy(const VisitCallback& callback)
{
    VisitNode(get_transform().Get(), callback);
}

void MessagingBehaviour::Send(ScriptString* name, ScriptArray* args)
{
    ScriptRef<MessageHub> found = Hub();
    // Without a hub the message is dropped, not queued for a hub that appears later.
    if (IsAlive(found.Get()))
        found->Broadcast(name, this, args);
}

void MessagingBehaviour::Send(const char* name, ScriptArray* args)
{
    Send(ScriptStringNew(name).Get(), args);
}

void MessagingBehaviour::SendDelayed(ScriptString* name, ScriptArray* args, float delay)
{
    ScriptRef<MessageHub> found = Hub();
    // The hub is chosen now, not when the delay ends, and it owns the coroutine: stopping this
    // sender's coroutines does not cancel the message.
    if (IsAlive(found.Get()))
        MessageHub::BroadcastDelayed(found.Get(), name, this, args, delay);
}

void MessagingBehaviour::OnSceneLoaded(OrvexEngine::Scene, OrvexEngine::LoadSceneMode)
{
    // Receivers read these by position: the name at 0, the build index at 1.
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, 2);
    args->At<ScriptObject*>(0) = ActiveSceneName().Detach();
    const int32_t index = ActiveSceneBuildIndex();
    // The elements are objects, so the integer must be boxed; boxing reads it through an address,
    // hence the local variable.
    args->At<ScriptObject*>(1) = ScriptValueBox(ScriptGetCorlibClasses().int32, &index).Detach();
    Send(lit::kSceneLoadedMessage, args.Get());
}

// ---- MessageHub --------------------------------------------------------------------------------
namespace
{
ScriptRef<ScriptArray> EmptyArguments()
{
    return ScriptArrayNew(ScriptGetCorlibClasses().object, 0);
}

std::string TextOf(ScriptObject* item)
{
    ScriptRef<ScriptString> text = ScriptObjectToString(item);
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

// The parameters are references taken by value because a coroutine keeps its parameters in its
// frame. They are still held after the caller has returned and its own references are gone.
ScriptCoroutine DelayedBroadcast(ScriptRef<MessageHub> runner, float delay, ScriptRef<ScriptString> name, ScriptRef<ScriptObject> sender,
                                 ScriptRef<ScriptArray> args)
{
    // Even a zero delay suspends here, so no receiver runs inside the call that scheduled the
    // message.
    co_yield NewWaitForSeconds(delay);
    runner->Broadcast(name.Get(), sender.Get(), args.Get());
}
} // namespace

void MessageHub::Broadcast(ScriptString* name, ScriptObject* sender, ScriptArray* args)
{
    // The line is only built when it will be written: the sender's text form is an engine call.
    ScriptRef<MessageHub> found = Hub();
    if (IsAlive(found.Get()) && found->logLevel >= lit::kBroadcastLogLevel)
        Log(TextOf(name) + lit::kBroadcastLogFrom + TextOf(sender) + lit::kBroadcastLogEnd, lit::kBroadcastLogLevel);
    // Holds the array for the whole walk and gives receivers an empty array in place of null, so
    // they can read its length without a test.
    ScriptRef<ScriptArray> held(args);
    if (!held)
        held = EmptyArguments();
    ScriptTypeObject* receiverType = ScriptClassGetTypeObject(MessageReceiverClass());
    // This is the base class's slot; the virtual call below picks the override from each
    // receiver's own class.
    ScriptMethod* hook = ReceiveMessageMethod();
    // The walk reads the tree as it stands when it reaches each object: an object a receiver adds
    // or moves to a part of the tree not yet visited hears this broadcast, one added to or moved
    // into a part already visited hears the next. Each object's receivers are taken when the walk
    // reaches it, in their order on it, inactive objects included; the hub's own object first.
    // One list per broadcast, filled again at each object (a receiver's own broadcast makes its
    // own), so that an object's receivers cost no array of their own.
    ScriptRef<ScriptList> receivers = OrvexEngine::NewScriptList(MessageReceiverClass());
    // The callback answers true for every node, so no subtree is skipped. Its captures by
    // reference hold because the walk finishes before Broadcast returns.
    VisitHierarchy([&](OrvexEngine::Transform* node) {
        node->GetComponents(receiverType, receivers.Get());
        // The bound is the list's size, not the length of its item array, which can be longer once
        // an earlier object has filled more entries.
        for (int32_t i = 0; i < receivers->m_Size; ++i)
        {
            // A receiver destroyed at once by an earlier one on the same object is passed over.
            auto* receiver = receivers->m_Items->At<MessageReceiver*>(size_t(i));
            if (IsAlive(receiver))
                OrvexEngine::CallVirtualMethod(receiver, hook, name, sender, held.Get());
        }
        return true;
    });
}

void MessageHub::Broadcast(ScriptString* name, ScriptObject* sender)
{
    Broadcast(name, sender, EmptyArguments().Get());
}

void MessageHub::BroadcastDelayed(MessageHub* runner, ScriptString* name, ScriptObject* sender, ScriptArray* args, float delay)
{
    if (runner == nullptr)
        ScriptRaiseNullReference();
    runner->StartCoroutine(DelayedBroadcast(ScriptRef<MessageHub>(runner), delay, ScriptRef<ScriptString>(name), ScriptRef<ScriptObject>(sender),
                                            ScriptRef<ScriptArray>(args)));
}

// ---- Scene notifications -----------------------------------------------------------------------
void ListenForSceneLoads(MessagingBehaviour* target)
{
    if (target == nullptr)
        ScriptRaiseNullReference();
    // The method is looked up on the base class that registers it, by name and parameter count,
    // not on the target's own class. To unsubscribe, pass remove_sceneLoaded a callback created
    // from the same target and method.
    ScriptMethod* method = OrvexEngine::FindOwnMethod(MessagingBehaviourClass(), "OnSceneLoaded", 2);
    using Callback = OrvexEngine::SceneManager::SceneLoadedCallback;
    OrvexEngine::SceneManager::add_sceneLoaded(Callback::Create(target, method).Get());
}

ScriptRef<ScriptString> ActiveSceneName()
{
    return OrvexEngine::SceneManager::GetActiveScene().get_name();
}

int32_t ActiveSceneBuildIndex()
{
    return OrvexEngine::SceneManager::GetActiveScene().get_buildIndex();
}

// ---- Registration ------------------------------------------------------------------------------
namespace
{
ScriptImage* GameImage()
{
    return ScriptRegisterImage(kContentAssemblyName);
}

ScriptClass* Named(const char* name)
{
    return ScriptClassFromName(GameImage(), "", name);
}
} // namespace

// Like the getters below, registers first and then looks up by name, so the first call may come
// from anywhere and in any order.
ScriptClass* MessagingBehaviourClass()
{
    RegisterMessagingClasses();
    return Named("MessagingBehaviour");
}

ScriptClass* MessageHubClass()
{
    RegisterMessagingClasses();
    return Named("MessageHub");
}

ScriptClass* MessageReceiverClass()
{
    RegisterMessagingClasses();
    return Named("MessageReceiver");
}

ScriptClass* MessagingComponentClass()
{
    RegisterMessagingClasses();
    return Named("MessagingComponent");
}

ScriptClass* LazyComponentsBehaviourClass()
{
    RegisterMessagingClasses();
    return Named("LazyComponentsBehaviour");
}

ScriptClass* SelfBehaviourClass()
{
    RegisterMessagingClasses();
    return Named("SelfBehaviour");
}

ScriptMethod* ReceiveMessageMethod()
{
    // Looked up once, on the first call; the initialiser goes through MessageReceiverClass, so the
    // classes are registered by then.
    static ScriptMethod* const method = OrvexEngine::FindOwnMethod(MessageReceiverClass(), "ReceiveMessage", 3);
    return method;
}

void RegisterMessagingClasses()
{
    ScriptImage* image = GameImage();
    // This class is registered first below, so finding it stands for the whole set and repeated
    // calls do nothing.
    if (ScriptClassFromName(image, "", "MessagingBehaviour") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* behaviour =
        OrvexEngine::RegisterScriptClassOf<MessagingBehaviour>(image, "", "MessagingBehaviour", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    // ListenForSceneLoads finds the method by this exact name; change both together.
    OrvexEngine::AddScriptMethod<&MessagingBehaviour::OnSceneLoaded>(behaviour, "OnSceneLoaded");

    ScriptClass* hubClass = OrvexEngine::RegisterScriptClassOf<MessageHub>(image, "", "MessageHub", behaviour);
    ScriptAddField(hubClass, "logLevel", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&MessageHub::logLevel));
    // The hub class derives from the behaviour, and the behaviour has a field of the hub's type,
    // so this field can only be added once both classes exist. It is not serialized; Hub() fills
    // it at run time.
    ScriptAddField(behaviour, "hub", ScriptTypeOf(hubClass), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&MessagingBehaviour::hub));

    ScriptClass* receiver = OrvexEngine::RegisterScriptClassOf<MessageReceiver>(image, "", "MessageReceiver", behaviour);
    receiver->typeFlags |= kScriptTypeAttrAbstract;
    // Declares the slot the hub calls through, with a body that does nothing. The three parameters
    // must match the arguments Broadcast passes: name, sender, array.
    ScriptAddMethod(receiver, "ReceiveMessage", { ScriptTypeOf(c.string), ScriptTypeOf(c.object), ScriptTypeOf(ScriptArrayClassOf(c.object)) },
                    ScriptTypeOf(c.voidClass), kScriptMethodVirtual | kScriptMethodAbstract, [](void*, void**) { return ScriptRef<ScriptObject>(); });
    ScriptRegisterDelegateType(image, "", "MessageCallback", { ScriptTypeOf(c.string), ScriptTypeOf(c.object), ScriptTypeOf(ScriptArrayClassOf(c.object)) },
                               ScriptTypeOf(c.voidClass), receiver);

    OrvexEngine::RegisterScriptClassOf<MessagingComponent>(image, "", "MessagingComponent", behaviour);

    ScriptClass* lazy = OrvexEngine::RegisterScriptClassOf<LazyComponentsBehaviour>(image, "", "LazyComponentsBehaviour", behaviour);
    ScriptClass* componentClass = OrvexEngine::ScriptClassOf<OrvexEngine::Component>();
    // The three fields are declared as plain Component; the concrete type comes from the getter's
    // type argument, which is checked by a cast on each read.
    ScriptAddField(lazy, "componentA", ScriptTypeOf(componentClass), kScriptFieldPublic, ScriptFieldOffset(&LazyComponentsBehaviour::componentA));
    ScriptAddField(lazy, "componentB", ScriptTypeOf(componentClass), kScriptFieldPublic, ScriptFieldOffset(&LazyComponentsBehaviour::componentB));
    ScriptAddField(lazy, "componentC", ScriptTypeOf(componentClass), kScriptFieldPublic, ScriptFieldOffset(&LazyComponentsBehaviour::componentC));

    OrvexEngine::RegisterScriptClassOf<SelfBehaviour>(image, "", "SelfBehaviour", behaviour);
}
} // namespace Game
