// The callbacks' asynchronous invoke: the call runs on a thread of its own, EndInvoke waits for
// it and hands on what it raised, and the AsyncCallback hears the ended call.
#include "ScriptApi/Core/AsyncInvoke.h"

#include "ScriptApi/Audio/Audio.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Platform/EngineHooks.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <atomic>
#include <future>
#include <thread>

namespace asyncinvoketests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

struct AsyncListener
{
};

// Atomic because the invoke threads write it while the test's thread reads it.
std::atomic<int32_t> s_Position{ 0 };
// A plain variable is enough: the test reads it after EndInvoke, and the result's lock orders the
// call's write before that read.
std::thread::id s_CallThread;
// Points at a promise on the test's stack, so it has to be set before an invoke that uses HearEnd
// begins and must stay valid until HearEnd has run.
std::promise<ScriptObject*>* s_Ended = nullptr;

void FillSamples(ScriptArray* data)
{
    s_CallThread = std::this_thread::get_id();
    data->At<float>(0) = 0.5f;
    data->At<float>(1) = -0.5f;
}
void MovePosition(int32_t position) { s_Position = position; }
void RefusePosition(int32_t) { api::RaiseScriptException(ScriptGetCorlibClasses().invalidOperationException, "no seeking in this stream"); }
void HearEnd(ScriptObject* result) { s_Ended->set_value(result); }
// Writes -1, a value no other callback here leaves behind, so the test can tell that this one ran
// after the 44100 of the earlier move.
void PreUpdate() { s_Position = -1; }

// The class is built on the first call and reused afterwards. An unknown name gives null, so a new
// callback has to be added to the list here before a test can name it.
ScriptMethod* Method(const char* name)
{
    static ScriptClass* klass = [] {
        ScriptClass* k = api::RegisterStaticScriptClassOf<AsyncListener>(ScriptRegisterImage("Assembly-CSharp.dll"), "", "AsyncListener");
        api::AddScriptMethod<&FillSamples>(k, "FillSamples");
        api::AddScriptMethod<&MovePosition>(k, "MovePosition");
        api::AddScriptMethod<&RefusePosition>(k, "RefusePosition");
        api::AddScriptMethod<&HearEnd>(k, "HearEnd");
        api::AddScriptMethod<&PreUpdate>(k, "PreUpdate");
        return k;
    }();
    for (ScriptMethod* m : klass->methods)
        if (m->name == name)
            return m;
    return nullptr;
}

// The target is null because the listeners are free functions registered as static methods.
template<class T>
ScriptRef<T> Callback(const char* method)
{
    ScriptRef<ScriptDelegate> d = ScriptDelegateCreate(T::GetScriptClass(), nullptr, Method(method));
    return ScriptRef<T>(static_cast<T*>(d.Get()));
}
} // namespace asyncinvoketests

using namespace asyncinvoketests;

TEST(ScriptApiAsyncInvoke, TheCallRunsOnItsOwnThreadAndEndInvokeWaitsForIt)
{
    ApiScope host;
    using Reader = api::AudioClip::PCMReaderCallback;
    ScriptRef<Reader> reader = Callback<Reader>("FillSamples");
    ScriptRef<ScriptArray> data = ScriptArrayNew(ScriptGetCorlibClasses().single, 2);
    ScriptRef<ScriptString> state = Text("the stream");
    ScriptRef<api::AsyncResult> result = reader->BeginInvoke(data.Get(), nullptr, state.Get());
    ASSERT_TRUE(result);
    EXPECT_EQ(state.Get(), result->get_AsyncState());
    EXPECT_EQ(reader.Get(), result->get_AsyncDelegate());
    // Has to come before the checks below: until it returns, the samples may not be written yet
    // and get_IsCompleted may still be false.
    reader->EndInvoke(result.Get());
    EXPECT_TRUE(result->get_IsCompleted());
    EXPECT_EQ(0.5f, data->At<float>(0));
    EXPECT_EQ(-0.5f, data->At<float>(1));
    EXPECT_NE(std::this_thread::get_id(), s_CallThread) << "not the caller's thread";

    // The position travels boxed, and the AsyncCallback hears the ended call.
    using Position = api::AudioClip::PCMSetPositionCallback;
    std::promise<ScriptObject*> ended;
    s_Ended = &ended;
    ScriptRef<api::AsyncCallback> whenEnded = api::AsyncCallback::Create(nullptr, Method("HearEnd"));
    ScriptRef<api::AsyncResult> moved = Callback<Position>("MovePosition")->BeginInvoke(44100, whenEnded.Get(), nullptr);
    // The future blocks until HearEnd has run on the invoke's thread, then the pointer it heard is
    // compared with the result BeginInvoke returned.
    EXPECT_EQ(moved.Get(), ended.get_future().get());
    // Ends the call through a new delegate over the same method, so the outcome has to come from
    // the result and not from the delegate object that began it.
    Callback<Position>("MovePosition")->EndInvoke(moved.Get());
    EXPECT_EQ(44100, s_Position.load());

    ScriptRef<api::AsyncResult> preUpdate = Callback<api::NavMesh::NavMeshPreUpdateCallback>("PreUpdate")->BeginInvoke(nullptr, nullptr);
    api::EndInvokeDelegate(preUpdate.Get());
    EXPECT_EQ(-1, s_Position.load());
    // EndInvoke does not wait for the thread's last steps. This does, before the promise and the
    // host scope go away.
    api::WaitUntilNoAsyncInvokeRuns();
    s_Ended = nullptr;
}

TEST(ScriptApiAsyncInvoke, EndInvokeRaisesWhatTheCallRaisedAndOnlyOnce)
{
    ApiScope host;
    using Position = api::AudioClip::PCMSetPositionCallback;
    ScriptRef<Position> refusing = Callback<Position>("RefusePosition");
    ScriptRef<api::AsyncResult> result = refusing->BeginInvoke(7, nullptr, nullptr);
    struct Case
    {
        const char* exception;
        const char* message;
    };
    // Both rows end the same result, so their order matters: the first pass receives the exception
    // RefusePosition raised, the second the refusal of a repeated EndInvoke.
    const Case cases[] = {
        { "System.InvalidOperationException", "no seeking in this stream" },
        { "System.InvalidOperationException", "EndInvoke can only be called once for each asynchronous operation." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        try
        {
            refusing->EndInvoke(result.Get());
            ADD_FAILURE() << "nothing raised";
        }
        catch (const ScriptExceptionError& error)
        {
            EXPECT_EQ(c.exception, ScriptExceptionTypeName(error.GetException().Get()));
            EXPECT_EQ(c.message, Utf8(error.GetException()->m_Message.Get()));
        }
    }
    // A call that raised counts as completed too, since Run sets the flag on both paths.
    EXPECT_TRUE(result->get_IsCompleted());
    api::WaitUntilNoAsyncInvokeRuns();
}
