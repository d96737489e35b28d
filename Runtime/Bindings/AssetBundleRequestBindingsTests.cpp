// The two asset-bundle requests and the unused-asset call as scripts reach them by name.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/AssetBundles/AssetBundleLoad.h"
#include "Runtime/AssetBundles/AssetBundleRequest.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"

using namespace bindingstest;

namespace assetbundlerequestbindingstests
{
ScriptRef<ScriptObject> Wrap(const char* className, AsyncOperation* operation)
{
    ScriptRef<ScriptObject> wrapper = ScriptObjectNew(EngineClass(className));
    SetNativePointerField(wrapper.Get(), operation);
    return wrapper;
}

// A bundle load whose main-thread step gives it the object as its bundle.
class ProbeBundleLoad : public AssetBundleLoadFromAsyncOperation
{
public:
    explicit ProbeBundleLoad(int32_t bundleID) : AssetBundleLoadFromAsyncOperation(core::string("probe")), m_BundleID(bundleID) {}
    void IntegrateMainThread() override { m_AssetBundleInstanceID.store(m_BundleID); }

private:
    int32_t m_BundleID;
};
} // namespace assetbundlerequestbindingstests

using namespace assetbundlerequestbindingstests;

TEST(AssetBundleCreateRequestBindings, TheBundleIsAnsweredOnceTheLoadIsDoneAndAnUnqueuedLoadDoesNotHang)
{
    BindingsScope host;
    auto getBundle = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.AssetBundleCreateRequest::get_assetBundle()");
    enum How { kQueued, kFailed, kNeverQueued };
    struct Case { const char* name; How how; bool answersBundle; };
    const Case cases[] = {
        { "queued: the queue is worked until the load is done", kQueued, true },
        { "failed: done at once, no bundle", kFailed, false },
        { "never queued: the wait ends with the empty queue", kNeverQueued, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* bundle = host.Make("Bundle");
        ProbeBundleLoad* load = new ProbeBundleLoad(bundle->GetInstanceID());
        if (c.how == kQueued)
            GetPreloadManager().AddToQueue(load);
        else if (c.how == kFailed)
            load->SetResult(2);
        ScriptRef<ScriptObject> request = Wrap("AssetBundleCreateRequest", load);
        ScriptRef<ScriptObject> answer = Adopt(getBundle(request.Get()));
        EXPECT_EQ(c.answersBundle ? static_cast<Object*>(bundle) : nullptr, OptionalNative(answer.Get()));
        EXPECT_EQ(c.how != kNeverQueued, load->IsDone());
        SetNativePointerField(request.Get(), nullptr);
        load->Release();
        load->Release();
    }
}

TEST(AssetBundleCreateRequestBindings, CompatibilityChecksCanBeTurnedOffAndAMissingLoadRaises)
{
    BindingsScope host;
    auto disable = Resolve<void(ScriptObject*)>("OrvexEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()");
    auto getBundle = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.AssetBundleCreateRequest::get_assetBundle()");
    ProbeBundleLoad* load = new ProbeBundleLoad(0);
    ScriptRef<ScriptObject> request = Wrap("AssetBundleCreateRequest", load);
    EXPECT_TRUE(load->m_PerformCompatibilityChecks);
    disable(request.Get());
    EXPECT_FALSE(load->m_PerformCompatibilityChecks);
    SetNativePointerField(request.Get(), nullptr);
    load->Release();
    load->Release();

    // No operation, and an operation of another kind, both raise the handle text.
    UnloadUnusedAssetsOperation other(1);
    for (AsyncOperation* operation : { static_cast<AsyncOperation*>(nullptr), static_cast<AsyncOperation*>(&other) })
    {
        ScriptRef<ScriptObject> wrong = Wrap("AssetBundleCreateRequest", operation);
        for (const Raised& r : { Catch([&] { disable(wrong.Get()); }), Catch([&] { getBundle(wrong.Get()); }) })
        {
            EXPECT_EQ("System.NullReferenceException", r.className);
            EXPECT_EQ("GetRef", r.message);
        }
        SetNativePointerField(wrong.Get(), nullptr);
    }
}

TEST(AssetBundleRequestBindings, TheLoadedObjectsOfTheRequestedTypeInLoadOrder)
{
    BindingsScope host;
    auto getAsset = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.AssetBundleRequest::get_asset()");
    auto getAll = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.AssetBundleRequest::get_allAssets()");
    GameObject* first = host.Make("First");
    GameObject* second = host.Make("Second");
    GameObject* gone = host.Make("Gone");
    const int32_t goneID = gone->GetInstanceID();
    DestroyObjectHighLevel(gone, true);

    AssetBundleRequest* request = new AssetBundleRequest();
    request->m_InstanceIDs.clear();
    for (int32_t id : { goneID, first->FindTransform()->GetInstanceID(), first->GetInstanceID(), 0, second->GetInstanceID() })
        request->m_InstanceIDs.push_back(id);
    request->SetState(PreloadManagerOperation::kDone);
    ScriptRef<ScriptObject> wrapper = Wrap("AssetBundleRequest", request);

    struct Case { const char* type; std::vector<Object*> expected; };
    const Case cases[] = {
        { "GameObject", { first, second } },
        { "Transform", { first->FindTransform() } },
        { "Object", { first->FindTransform(), first, second } },
        { "RectTransform", {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        request->m_RequestedType = EngineClass(c.type);
        ScriptRef<ScriptObject> asset = Adopt(getAsset(wrapper.Get()));
        EXPECT_EQ(c.expected.empty() ? nullptr : c.expected.front(), OptionalNative(asset.Get()));
        ScriptRef<ScriptObject> all = Adopt(getAll(wrapper.Get()));
        ASSERT_TRUE(all);
        ScriptArray* array = static_cast<ScriptArray*>(all.Get());
        EXPECT_EQ(EngineClass("Object"), array->GetClass()->elementClass);
        std::vector<Object*> seen;
        for (size_t i = 0; i < ScriptArrayLength(array); ++i)
            seen.push_back(OptionalNative(array->At<ScriptObject*>(i)));
        EXPECT_EQ(c.expected, seen);
    }
    SetNativePointerField(wrapper.Get(), nullptr);
    request->Release();
}

// The call queues the operation; done, the operation has run the object model's collection.
TEST(ResourcesBindings, UnloadUnusedAssetsQueuesTheCollectionAndAnswersItsOperation)
{
    BindingsScope host;
    PersistentTestScope persistent;
    auto unload = Resolve<ScriptObject*()>("OrvexEngine.Resources::UnloadUnusedAssets()");
    ConsoleCapture console;
    ScriptRef<ScriptObject> operation = Adopt(unload());
    ASSERT_TRUE(operation);
    EXPECT_EQ(EngineClass("AsyncOperation"), operation->GetClass());
    AsyncOperation* native = static_cast<ScriptAsyncOperation*>(operation.Get())->m_Ptr;
    ASSERT_NE(nullptr, dynamic_cast<UnloadUnusedAssetsOperation*>(native));
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(native->IsDone());
    EXPECT_EQ(1.0f, native->GetProgress());
    EXPECT_NE(std::string::npos, console.Text().find("unused Assets to reduce memory usage"));
    static_cast<ScriptAsyncOperation*>(operation.Get())->m_Ptr = nullptr;
    native->Release();
}
