// The hooks the engine calls by name (the navigation pre-update, the render pipeline manager) and
// the Java bridge over its inert natives.
#include "ScriptApi/Platform/EngineHooks.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Runtime/Mono/ScriptingBridge.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <string>
#include <vector>

namespace enginehookstests
{
using namespace scriptapitest;
namespace api = OrvexEngine;
using api::Experimental::Rendering::RenderPipelineManager;

std::vector<std::string>& Heard()
{
    // One log for the whole process, so a test has to clear it before it compares; otherwise it
    // would see lines from an earlier test.
    static std::vector<std::string> log;
    return log;
}

// A free function, which is why the delegate made from it has a null target.
void PreUpdateListener() { Heard().push_back("pre-update"); }

// A pipeline of the game: reports what it rendered, disposed on request.
struct TablePipelineObject : ScriptObject
{
    int32_t number;
    // Set by a test to make the manager ask the asset for a new pipeline on the next render.
    bool disposed;
    bool get_disposed() { return disposed; }
    void Render(api::Experimental::Rendering::ScriptableRenderContext context, ScriptArray* cameras)
    {
        // The context pointer is printed as a plain number and not followed, so a made-up loop
        // value can be traced: loop 7 with two cameras gives "render 1 loop 7 cameras 2". A null
        // camera array prints as 0.
        Heard().push_back("render " + std::to_string(number) + " loop " + std::to_string(reinterpret_cast<uintptr_t>(context.m_Ptr)) + " cameras " +
                          std::to_string(cameras ? ScriptArrayLength(cameras) : 0));
    }
};

// A pipeline asset of the game: numbers the pipelines it makes (or makes none).
struct TablePipelineAssetObject : ScriptObject
{
    // Borrowed text: it has to outlive the asset, which the string literals passed to Asset do.
    const char* name;
    // Counts per asset, so the first pipeline of "table" is number 1 even after "lobby" has made
    // two.
    int32_t made;
    bool makesNothing;
    bool failsToDestroy;
    ScriptRef<ScriptObject> CreatePipeline()
    {
        // Logged before the makesNothing test, so an asset that returns null still leaves its
        // "creates" line.
        Heard().push_back(std::string(name) + " creates");
        if (makesNothing)
            return nullptr;
        ScriptRef<TablePipelineObject> pipeline = api::NewScriptObject<TablePipelineObject>();
        pipeline->number = ++made;
        return ScriptRef<ScriptObject>(pipeline.Get());
    }
    void DestroyCreatedInstances()
    {
        // The asset's pipeline is still the current one while it is destroyed.
        const bool current = RenderPipelineManager::get_currentPipeline() != nullptr;
        // Logged before the raise below, so a failing clean-up still shows in the log, and can be
        // counted.
        Heard().push_back(std::string(name) + " destroys" + (current ? " its current pipeline" : ""));
        if (failsToDestroy)
            ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "the pipelines stay", nullptr));
    }
};

// Runs again for every PipelineScope, so each step has to tolerate classes that are already
// registered.
void RegisterPipelineClasses()
{
    ScriptImage* game = ScriptRegisterImage("Assembly-CSharp.dll");
    ScriptImage* engine = GetEngineScriptImage();
    ScriptClass* pipeline = api::RegisterScriptClassOf<TablePipelineObject>(game, "Game", "TablePipeline", nullptr);
    // Without this test each further scope would add the same interface once more.
    if (pipeline->interfaces.empty())
        pipeline->interfaces.push_back(ScriptClassFromName(engine, "OrvexEngine.Experimental.Rendering", "RenderPipeline"));
    // The flag is or-ed in, which leaves the method's other flags alone and makes a repeat
    // harmless.
    api::EnsureScriptMethod<&TablePipelineObject::get_disposed>(pipeline, "get_disposed", 0)->flags |= kScriptMethodVirtual;
    api::EnsureScriptMethod<&TablePipelineObject::Render>(pipeline, "Render", 2)->flags |= kScriptMethodVirtual;
    ScriptClass* asset = api::RegisterScriptClassOf<TablePipelineAssetObject>(game, "Game", "TablePipelineAsset", nullptr);
    if (asset->interfaces.empty())
        asset->interfaces.push_back(ScriptClassFromName(engine, "OrvexEngine.Experimental.Rendering", "RenderPipelineAsset"));
    api::EnsureScriptMethod<&TablePipelineAssetObject::CreatePipeline>(asset, "CreatePipeline", 0)->flags |= kScriptMethodVirtual;
    api::EnsureScriptMethod<&TablePipelineAssetObject::DestroyCreatedInstances>(asset, "DestroyCreatedInstances", 0)->flags |= kScriptMethodVirtual;
}

ScriptRef<TablePipelineAssetObject> Asset(const char* name)
{
    // Only the name is set here. The tests count on the remaining fields starting at zero, since
    // the first pipeline has to print as number 1; they switch on makesNothing or failsToDestroy
    // afterwards.
    ScriptRef<TablePipelineAssetObject> asset = api::NewScriptObject<TablePipelineAssetObject>();
    asset->name = name;
    return asset;
}

// The engine's render loop call, as its camera code makes it: the result, or the error class.
std::string EngineRenders(ScriptObject* asset, size_t cameras, uintptr_t loop)
{
    ScriptMethod* method = FindScriptingMethod(kEngineAssemblyName, "OrvexEngine.Experimental.Rendering", "RenderPipelineManager", "DoRenderLoop_Internal");
    // A text of its own, so a missing method can't be mistaken for a render that answered "false".
    if (method == nullptr)
        return "no entry point";
    // No cameras are put into the array; the pipelines in these tests look only at its length.
    ScriptRef<ScriptArray> array = ScriptArrayNew(api::ScriptClassOf<api::Camera>(), cameras);
    ScriptMethodCall call(method);
    call.AddObject(asset);
    call.AddArray(array.Get());
    // An arbitrary number passed as a pointer, which comes back in the log line of
    // TablePipelineObject::Render.
    call.AddRawPointer(reinterpret_cast<void*>(loop));
    ScriptRef<ScriptException> exception;
    ScriptRef<ScriptObject> result = call.Invoke(&exception);
    // The exception is looked at first, because the result means nothing once the call has raised.
    if (exception)
        return ScriptExceptionTypeName(exception.Get());
    // The boxed boolean is read as one byte; a missing result also reads as "false".
    return result && *static_cast<uint8_t*>(ScriptObjectUnbox(result.Get())) != 0 ? "true" : "false";
}

class PipelineScope : public ApiScope
{
public:
    PipelineScope()
    {
        // The order matters: the classes come first, then the clean-up drops an asset left by an
        // earlier test, and the log is cleared last because that clean-up may itself write a
        // "destroys" line.
        RegisterPipelineClasses();
        RenderPipelineManager::CleanupRenderPipeline();
        Heard().clear();
    }
    ~PipelineScope()
    {
        // The references are dropped directly, without CleanupRenderPipeline, so no
        // DestroyCreatedInstances runs here; one with failsToDestroy set would raise from the
        // destructor. This happens before the ApiScope base is torn down.
        RenderPipelineManager::currentPipelineAsset.ref = nullptr;
        RenderPipelineManager::currentPipeline.ref = nullptr;
    }
};
} // namespace enginehookstests

using namespace enginehookstests;

TEST(ScriptApiEngineHooks, TheJavaBridgeAnswersZeroValuesOnThisPlatform)
{
    ApiScope host;
    ScriptRef<ScriptArray> args = api::AndroidJNI::NewArguments(2);
    ASSERT_TRUE(args);
    EXPECT_EQ(2u, ScriptArrayLength(args.Get()));
    // A non-null dummy pointer, so the zero answers below can't be put down to null input. The
    // inert natives must not follow it.
    void* const something = reinterpret_cast<void*>(uintptr_t(0x1234));
    EXPECT_EQ(nullptr, api::AndroidJNI::FindClass(Text("com/orvex/poker/Bridge").Get()));
    EXPECT_EQ(nullptr, api::AndroidJNI::NewGlobalRef(something));
    EXPECT_EQ(nullptr, api::AndroidJNI::NewObject(something, something, args.Get()));
    EXPECT_EQ(nullptr, api::AndroidJNI::GetMethodID(something, Text("getDeviceId").Get(), Text("()Ljava/lang/String;").Get()));
    EXPECT_EQ(nullptr, api::AndroidJNI::NewStringUTF(Text("hello").Get()));
    EXPECT_FALSE(api::AndroidJNI::CallStringMethod(something, something, args.Get()));
    EXPECT_EQ(0, api::AndroidJNI::CallIntMethod(something, something, args.Get()));
    // Passes null in place of the argument array, the other form the bridge accepts.
    EXPECT_FALSE(api::AndroidJNI::CallBooleanMethod(something, something, nullptr));
    EXPECT_EQ(0.0f, api::AndroidJNI::CallFloatMethod(something, something, args.Get()));
    EXPECT_EQ(0, api::AndroidJNI::CallLongMethod(something, something, args.Get()));
    api::AndroidJNI::CallVoidMethod(something, something, args.Get());
    api::AndroidJNI::DeleteLocalRef(something);
}

TEST(ScriptApiEngineHooks, TheNavigationPreUpdateRunsTheCallbackOnlyWhenOneIsSet)
{
    ApiScope host;
    Heard().clear();
    ScriptMethod* hook = FindScriptingMethod("OrvexEngine.dll", "OrvexEngine.AI", "NavMesh", "Internal_CallOnNavMeshPreUpdate");
    ASSERT_NE(nullptr, hook);
    // No callback is set yet, so this call must return without raising and leave the log empty.
    ScriptMethodCall(hook).Invoke();
    EXPECT_TRUE(Heard().empty());

    ScriptClass* game = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "Game", "AgentsDriver", nullptr, int32_t(sizeof(ScriptObject)));
    ScriptRef<ScriptDelegate> callback =
        ScriptDelegateCreate(api::NavMesh::NavMeshPreUpdateCallback::GetScriptClass(), nullptr, api::EnsureScriptMethod<&PreUpdateListener>(game, "PreUpdate", 0));
    api::NavMesh::set_preUpdateCallback(static_cast<api::NavMesh::NavMeshPreUpdateCallback*>(callback.Get()));
    EXPECT_EQ(callback.Get(), api::NavMesh::get_preUpdateCallback());
    ScriptMethodCall(hook).Invoke();
    // The second call shows that running the callback doesn't use it up.
    ScriptMethodCall(hook).Invoke();
    EXPECT_EQ((std::vector<std::string>{ "pre-update", "pre-update" }), Heard());
    // The hook is static and would otherwise keep this test's listener for the tests that follow.
    api::NavMesh::set_preUpdateCallback(nullptr);
}

TEST(ScriptApiEngineHooks, TheRenderLoopKeepsOnePipelinePerAssetUntilItIsDisposedOrTheAssetChanges)
{
    PipelineScope host;
    ScriptRef<TablePipelineAssetObject> lobby = Asset("lobby");
    ScriptRef<TablePipelineAssetObject> table = Asset("table");

    EXPECT_EQ("false", EngineRenders(nullptr, 1, 7)) << "no asset: nothing to render";
    EXPECT_TRUE(Heard().empty());

    EXPECT_EQ("true", EngineRenders(lobby.Get(), 2, 7));
    // Another loop and camera count, but the same pipeline number 1, which shows that the pipeline
    // is reused and not made again.
    EXPECT_EQ("true", EngineRenders(lobby.Get(), 1, 8));
    EXPECT_EQ((std::vector<std::string>{ "lobby creates", "render 1 loop 7 cameras 2", "render 1 loop 8 cameras 1" }), Heard()) << "created once";

    Heard().clear();
    // The cast holds because the current pipeline came from lobby, and TablePipelineAssetObject
    // makes no other kind.
    static_cast<TablePipelineObject*>(RenderPipelineManager::get_currentPipeline())->disposed = true;
    EXPECT_EQ("true", EngineRenders(lobby.Get(), 1, 9));
    EXPECT_EQ((std::vector<std::string>{ "lobby creates", "render 2 loop 9 cameras 1" }), Heard()) << "a disposed pipeline is made again, the asset kept";

    Heard().clear();
    // Number 1 again, this time from table's own counter; lobby's clean-up line has to come before
    // "table creates".
    EXPECT_EQ("true", EngineRenders(table.Get(), 1, 9));
    EXPECT_EQ((std::vector<std::string>{ "lobby destroys its current pipeline", "table creates", "render 1 loop 9 cameras 1" }), Heard()) << "another asset";

    Heard().clear();
    // Answers "false" as it did at the start, but this time an asset is stored, so its clean-up
    // runs.
    EXPECT_EQ("false", EngineRenders(nullptr, 1, 9));
    EXPECT_EQ((std::vector<std::string>{ "table destroys its current pipeline" }), Heard()) << "a null asset cleans up the stored one first";
    EXPECT_EQ(nullptr, RenderPipelineManager::get_currentPipeline());

    Heard().clear();
    ScriptMethod* cleanup = FindScriptingMethod(kEngineAssemblyName, "OrvexEngine.Experimental.Rendering", "RenderPipelineManager", "CleanupRenderPipeline");
    ASSERT_NE(nullptr, cleanup);
    ScriptMethodCall(cleanup).Invoke();
    EXPECT_TRUE(Heard().empty()) << "nothing stored: nothing to destroy";

    ScriptRef<TablePipelineAssetObject> broken = Asset("broken");
    broken->makesNothing = true;
    // A null pipeline surfaces as a script exception, after CreatePipeline has already logged.
    EXPECT_EQ("System.NullReferenceException", EngineRenders(broken.Get(), 1, 9));
    EXPECT_EQ((std::vector<std::string>{ "broken creates" }), Heard());
}

// The stored asset destroys its pipelines while they are still current, and is forgotten after,
// even when its clean-up raises: the hand-off that met the error fails with it, and the next one
// starts afresh with the new asset instead of meeting the error again.
TEST(ScriptApiEngineHooks, AnAssetWhoseCleanUpRaisesIsForgottenAndTheNextHandOffStartsAfresh)
{
    PipelineScope host;
    ScriptRef<TablePipelineAssetObject> failing = Asset("failing");
    failing->failsToDestroy = true;
    ScriptRef<TablePipelineAssetObject> table = Asset("table");
    EXPECT_EQ("true", EngineRenders(failing.Get(), 1, 7));
    Heard().clear();
    // The error comes from the outgoing asset, although table is the one handed in; table isn't
    // asked for a pipeline in this call.
    EXPECT_EQ("System.InvalidOperationException", EngineRenders(table.Get(), 1, 7));
    EXPECT_EQ(nullptr, RenderPipelineManager::get_currentPipeline());
    EXPECT_EQ("true", EngineRenders(table.Get(), 1, 8));
    // The log covers both hand-offs: the destroy line is from the one that failed, and the other
    // two lines are from the one that worked.
    EXPECT_EQ((std::vector<std::string>{ "failing destroys its current pipeline", "table creates", "render 1 loop 8 cameras 1" }), Heard()) << "destroyed once";
}
