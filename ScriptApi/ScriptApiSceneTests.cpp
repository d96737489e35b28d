// A scene of behaviours written against the script API, stored in a scene file and loaded by the
// persistent manager, run for 120 frames on the player loop: component look-ups, transforms,
// nested coroutines on WaitForSeconds, a repeating invoke, a saved listener from the file, the
// mouse-event hook of slot 51.
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Transform/TransformTransfer.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/SavedListeners.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

namespace scriptapiscenetests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// Goes through the script-side Debug class, so the lines reach the same log that the test captures
// and compares.
void Log(const std::string& text) { api::Debug::Log(ScriptStringNew(text.c_str()).Get()); }

// The C++ struct is laid directly over the managed instance. Its members must stay at the offsets
// given to ScriptAddField in Scene(), so a member added or moved here needs the same change there.
struct Receiver : api::MonoBehaviour
{
    int32_t arrivals;
    void Arrived()
    {
        ++arrivals;
        Log("receiver: arrived");
    }
};

struct Mover : api::MonoBehaviour
{
    // Offset 24, the first byte after the MonoBehaviour part. The reference takes 8 bytes, so the
    // three counters follow at 32, 36 and 40, and cached lands at 48 because a reference is
    // aligned to 8, leaving 44 to 47 as padding.
    ScriptRef<api::OrvexEvent<>> onArrive; // stored, with the receiver's saved listener
    int32_t updates;
    int32_t pulses;
    int32_t steps;
    ScriptRef<api::Transform> cached;

    // Starts the two timed activities side by side: Pulse first after 0.25 s and then every 0.5 s,
    // and the Route coroutine. The transform is cached first because Update uses it without a null
    // check.
    void Start()
    {
        cached = GetComponent<api::Transform>();
        InvokeRepeating(ScriptStringNew("Pulse").Get(), 0.25f, 0.5f);
        StartCoroutine(Route());
    }
    // Moves by a fixed amount per frame, not per second, so the final position depends on the
    // number of updates alone.
    void Update()
    {
        ++updates;
        cached->Translate(api::Vector3(0.01f, 0, 0));
    }
    void Pulse() { ++pulses; }
    // Counts and logs only after the wait, so a step that has merely started leaves no trace in
    // steps or in the log.
    ScriptCoroutine Step(int32_t index)
    {
        ScriptRef<ScriptObject> wait(api::WaitForSeconds::New(0.5f).Get());
        co_yield wait;
        ++steps;
        Log("step " + std::to_string(index));
    }
    // Yielding a nested enumerator holds this coroutine until that Step has finished, so the steps
    // run one after another. Three waits of 0.5 s put the event a little after 1.5 s, inside the 2
    // s that the test runs first.
    ScriptCoroutine Route()
    {
        for (int32_t i = 0; i < 3; ++i)
        {
            ScriptRef<ScriptObject> nested(Step(i).ToEnumerator().Get());
            co_yield nested;
        }
        onArrive->Invoke();
    }
};

struct SceneClasses
{
    ScriptClass* mover;
    ScriptClass* receiver;
};

// Registers the two test classes on the first call and returns the same pair afterwards. The API's
// own classes must already be registered, because MonoBehaviour, Transform and OrvexEvent are
// looked up here; the test builds its ApiScope first for that reason.
SceneClasses& Scene()
{
    static SceneClasses c = [] {
        SceneClasses x{};
        const ScriptCorlibClasses& core = ScriptGetCorlibClasses();
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        ScriptClass* monoBehaviour = api::ScriptClassOf<api::MonoBehaviour>();
        x.receiver = api::RegisterScriptClassOf<Receiver>(image, "", "SceneReceiver", monoBehaviour);
        ScriptAddField(x.receiver, "arrivals", ScriptTypeOf(core.int32), kScriptFieldPublic, 24);
        ScriptAddVoidMethod<Receiver, &Receiver::Arrived>(x.receiver, "Arrived");
        x.mover = api::RegisterScriptClassOf<Mover>(image, "", "SceneMover", monoBehaviour);
        ScriptAddField(x.mover, "onArrive", ScriptTypeOf(api::OrvexEvent<>::GetScriptClass()), kScriptFieldPublic, 24);
        ScriptAddField(x.mover, "updates", ScriptTypeOf(core.int32), kScriptFieldPublic, 32);
        ScriptAddField(x.mover, "pulses", ScriptTypeOf(core.int32), kScriptFieldPublic, 36);
        ScriptAddField(x.mover, "steps", ScriptTypeOf(core.int32), kScriptFieldPublic, 40);
        // Marked as not serialized, so it is not stored with the scene; Start fills it again on
        // the loaded object.
        ScriptAddField(x.mover, "cached", ScriptTypeOf(api::ScriptClassOf<api::Transform>()), kScriptFieldPrivate | kScriptFieldNotSerialized, 48);
        // Only methods reached by name need registering. Pulse is among them because
        // InvokeRepeating gets its name as a string, while Route and Step are called directly from
        // C++.
        ScriptAddVoidMethod<Mover, &Mover::Start>(x.mover, "Start");
        ScriptAddVoidMethod<Mover, &Mover::Update>(x.mover, "Update");
        ScriptAddVoidMethod<Mover, &Mover::Pulse>(x.mover, "Pulse");
        return x;
    }();
    return c;
}

// Goes from the id within the file to the instance id, then to the native behaviour and its
// managed instance. Gives null if no MonoBehaviour is found under that id. The last cast is
// unchecked, so T must be the class that was stored under that id.
template<class T>
T* FindLoaded(PersistentTestScope& persistent, const std::string& path, int64_t local)
{
    auto* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(persistent.Manager().GetPersistentInstanceID(path.c_str(), local)));
    return behaviour ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
}
} // namespace scriptapiscenetests

using namespace scriptapiscenetests;

TEST(ScriptApiScene, ASceneOfBehavioursRuns120FramesFromItsFile)
{
    ApiScope scope;
    PersistentTestScope persistent;
    InstallScriptLoadingHooks();
    // The stored fields of game objects and transforms, as the player installs them.
    InstallGameObjectTransfers();
    InstallTransformTransfers();
    ScopedTempFolder folder;
    SceneClasses& classes = Scene();
    // Reuses a MonoScript that the script manager already knows for the class and creates one only
    // if there is none.
    MonoScript* moverScript = FindMonoScriptForClass(scope.Manager().GetScriptIDs(), classes.mover);
    if (moverScript == nullptr)
        moverScript = CreateMonoScriptForClass(classes.mover);
    MonoScript* receiverScript = FindMonoScriptForClass(scope.Manager().GetScriptIDs(), classes.receiver);
    if (receiverScript == nullptr)
        receiverScript = CreateMonoScriptForClass(classes.receiver);

    // The scene as the content tool makes one: objects made in memory, then stored.
    std::string path;
    {
        ::GameObject* moverObject = CreateGameObject("Mover", "Transform", nullptr);
        ::GameObject* receiverObject = CreateGameObject("Receiver", "Transform", nullptr);
        MonoBehaviour* mover = bindingstest::AddScript(*moverObject, classes.mover);
        MonoBehaviour* receiver = bindingstest::AddScript(*receiverObject, classes.receiver);
        auto* moverScriptObject = static_cast<Mover*>(mover->GetInstance());
        moverScriptObject->onArrive = api::OrvexEvent<>::New();
        ScriptRef<api::SavedListener> listener = api::SavedListener::New();
        // The listener holds its target as an object reference and its method as plain text. Both
        // must survive the file for the event to reach Receiver::Arrived after loading.
        listener->m_TargetObject = ScriptRef<api::Object>(static_cast<api::Object*>(receiver->GetInstance()));
        listener->m_HandlerName = ScriptStringNew("Arrived");
        listener->m_ArgMode = api::ListenerMode::NoArgs;
        api::ListAdd(moverScriptObject->onArrive->m_SavedListeners->m_Entries.Get(), listener.Get());

        ObjectFileWriter writer;
        // The second argument is the object's id within the file. Ids 1 and 2 are the scripts, 3
        // to 5 the mover's object, transform and behaviour, 6 to 8 the same for the receiver. The
        // look-ups after loading depend on these numbers.
        writer.AddObject(*moverScript, 1);
        writer.AddObject(*receiverScript, 2);
        writer.AddObject(*moverObject, 3);
        writer.AddObject(*moverObject->FindTransform(), 4);
        writer.AddObject(*mover, 5);
        writer.AddObject(*receiverObject, 6);
        writer.AddObject(*receiverObject->FindTransform(), 7);
        writer.AddObject(*receiver, 8);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        writer.Write(bytes);
        path = folder.Write("level0", bytes);
        // The originals go away before the load, so what the test finds later can only have come
        // from the file. The two MonoScripts stay.
        DestroyObjectHighLevel(moverObject, true);
        DestroyObjectHighLevel(receiverObject, true);
    }

    // Static because the lambdas below capture nothing, which lets them convert to plain function
    // pointers.
    static int32_t s_MouseSends = 0;
    ScriptMethod* send = GetEngineScriptClassTable().SendMouseEvents_DoSendMouseEvents;
    ASSERT_NE(nullptr, send);
    const ScriptInvoker savedSend = send->invoker;
    // Replaces the real method body for the run and counts only the calls whose first argument is
    // 1.
    send->invoker = [](void*, void** args) {
        if (args != nullptr && args[0] != nullptr && *static_cast<int32_t*>(args[0]) == 1)
            ++s_MouseSends;
        return ScriptRef<ScriptObject>();
    };
    // The frame hook reads this flag anew each frame, so changing it later takes effect without
    // installing the hook again.
    static bool s_UsesMouseEvents = true;
    const PlayerLoopServices previousLoop = GetPlayerLoopServices();
    PlayerLoopServices loop = previousLoop;
    loop.scriptFrameHook = [] { RunScriptFrameHook(s_UsesMouseEvents); };
    SetPlayerLoopServices(loop);

    LogCapture log;
    {
        ASSERT_EQ(0, persistent.Manager().LoadFileCompletely(path.c_str()));
    }
    Mover* mover = FindLoaded<Mover>(persistent, path, 5);
    Receiver* receiver = FindLoaded<Receiver>(persistent, path, 8);
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(receiver, nullptr);
    ASSERT_TRUE(mover->onArrive) << "the stored event came back";
    // The level's objects become scene objects and wake active, as a scene load makes them.
    std::vector<int32_t> ids;
    // The position in ids is the file id minus 3: index 0 is the mover's game object (3) and index
    // 3 the receiver's (6). The loops over 0 and 3 pick out just the game objects.
    for (int64_t local = 3; local <= 8; ++local)
        ids.push_back(persistent.Manager().GetPersistentInstanceID(path.c_str(), local));
    for (int32_t id : ids)
        persistent.Manager().MakeObjectUnpersistent(id, 0);
    for (size_t index : { size_t(0), size_t(3) })
        static_cast<::GameObject*>(Object::IDToPointer(ids[index]))->ActivateAwakeRecursively(kNormalDeactivate);


    // Counting starts here, so anything sent while loading or waking is left out.
    s_MouseSends = 0;
    for (int frame = 0; frame < 120; ++frame)
        scope.Frame(1.0 / 60.0);
    // Five more frames with the flag off: the count must stay at 120 while updates go on to 125.
    s_UsesMouseEvents = false;
    scope.Frames(5, 1.0 / 60.0);
    SetPlayerLoopServices(previousLoop);
    send->invoker = savedSend;

    EXPECT_EQ(s_MouseSends, 120) << "once a frame while the build uses mouse events, never without";
    EXPECT_EQ(mover->updates, 125);
    // 125 updates of 0.01 give about 1.25; the tolerance absorbs the rounding of repeated float
    // additions.
    EXPECT_NEAR(mover->cached->get_position().x, 0.01f * float(mover->updates), 1e-4f);
    EXPECT_EQ(mover->steps, 3);
    EXPECT_EQ(receiver->arrivals, 1) << "the saved listener from the file ran once";
    EXPECT_EQ(mover->pulses, 4); // at 0.25, 0.75, 1.25 and 1.75 s of the run's 2.08
    std::vector<std::string> lines;
    // A rfind from position 0 that returns 0 means the message starts with that text, so unrelated
    // log lines drop out before the order is compared.
    for (const CapturedLog& entry : log.Entries())
        if (entry.message.rfind("step ", 0) == 0 || entry.message.rfind("receiver:", 0) == 0)
            lines.push_back(entry.message);
    EXPECT_EQ(lines, (std::vector<std::string>{ "step 0", "step 1", "step 2", "receiver: arrived" }));
    EXPECT_FALSE(log.Contains("Unable to find"));

    // Looked up by id again instead of through kept pointers, so an object that is already gone is
    // skipped.
    for (size_t index : { size_t(0), size_t(3) })
        if (Object* go = Object::IDToPointer(ids[index]))
            DestroyObjectHighLevel(go, true);
}
