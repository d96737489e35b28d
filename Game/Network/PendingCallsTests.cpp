// Pending calls, the reply handler, the generic data helpers and the login flow's send: states
// and callbacks, the time-out, failures that are logged and never passed on, and one request
// answered by the local game server on 127.0.0.1 (bounded in wall-clock time).
#include "Game/Network/PendingCalls.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/ServerClientAdapter.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/UIFramework/Core/DataHelpers.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pendingcallstests
{
using namespace Game;
using namespace gametest;

// The request used throughout these tests. Kind 7 becomes the key "7" in the login flow's table,
// and the seat number lets a reply be matched to the request that caused it.
struct SeatRequest : RequestDescriptor
{
    int32_t kind = 7;
    int32_t seat = 0;
    TypedObjectRef GetRequestParameters() override
    {
        TypedObjectRef parameters = TypedObject::NewInstance();
        parameters->PutInt("seat", seat);
        return parameters;
    }
    std::string GetCommandName() override { return "sit"; }
    int32_t GetRequestKind() override { return kind; }
};

// A reply type: made from the type's hash code, initialised from the reply object.
struct SeatReply
{
    explicit SeatReply(int32_t typeHash) : typeHash(typeHash) {}
    void Initialize(const TypedObjectRef& reply)
    {
        initialized = true;
        hadReply = reply != nullptr;
        // A reply without the key leaves seat at -1, so it cannot be mistaken for a real seat 0.
        if (reply && reply->ContainsKey("seat"))
            seat = reply->GetInt("seat");
    }
    int32_t typeHash;
    bool initialized = false;
    bool hadReply = false;
    int32_t seat = -1;
};

// Fails in the constructor, so there is no object that CreateInitialized could return.
struct Unmakeable
{
    explicit Unmakeable(int32_t) { throw std::runtime_error("cannot make Unmakeable"); }
    void Initialize(const TypedObjectRef&) {}
};

// Fails one step later than Unmakeable: the object exists by the time Initialize throws.
struct RefusesInit
{
    explicit RefusesInit(int32_t) {}
    void Initialize(const TypedObjectRef&) { throw std::runtime_error("refused to initialise"); }
};

// What the callback saw. The state is copied at that moment, because the record's own state can
// change afterwards.
struct Call
{
    TypedObjectRef reply;
    int32_t state;
};

// Makes a call that notes its callbacks in calls. The vector is captured by reference, so it has
// to outlive the returned call; the tests declare it first.
std::shared_ptr<PendingCall> Recording(std::vector<Call>& calls, int32_t timeout = 5)
{
    return std::make_shared<PendingCall>(std::make_shared<SeatRequest>(),
                                         [&calls](const TypedObjectRef& reply, PendingCall& record) { calls.push_back({ reply, record.State }); },
                                         timeout);
}
} // namespace pendingcallstests

using namespace pendingcallstests;

// Pins down which repeats are ignored: the same outcome twice runs the callback once, but a
// failure after completion is a new outcome and runs it again.
TEST(PendingCall, CompleteRunsTheCallbackOnceAndFailAfterwardsRunsItAgainWithoutAReply)
{
    GameScope scope;
    std::vector<Call> calls;
    auto call = Recording(calls);
    EXPECT_EQ(call->State, PendingCall::kWaiting);
    EXPECT_EQ(call->Elapsed, 0.0f);
    TypedObjectRef reply = TypedObject::NewInstance();
    call->Complete(reply);
    // Passes a different object, so the check on calls[0].reply also shows that the first reply
    // was the one delivered.
    call->Complete(TypedObject::NewInstance());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].reply, reply);
    EXPECT_EQ(calls[0].state, PendingCall::kCompleted);
    call->Fail();
    // The second Fail finds kFailed already set, which is why two callbacks are expected in total
    // and not three.
    call->Fail();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].reply, nullptr);
    EXPECT_EQ(call->State, PendingCall::kFailed);
}

// The limit itself counts as expired, because IsExpired compares with >=. Five ticks of 1.0 reach
// 5.0 and expire; 2.5 + 2.25 + 0.125 gives 4.875 and does not.
TEST(PendingCall, ExpiresOnceTheElapsedTimeReachesTheTimeout)
{
    GameScope scope;
    struct Case
    {
        const char* name;
        // The values are sums of powers of two, which a float holds exactly, so rounding cannot
        // move a case across the limit.
        std::vector<float> ticks;
        bool expired;
    } cases[] = {
        { "nothing waited", {}, false },
        { "four of five seconds", { 1.0f, 1.0f, 1.0f, 1.0f }, false },
        { "just short", { 2.5f, 2.25f, 0.25f - 0.125f }, false },
        { "exactly five", { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, true },
        { "two halves", { 2.5f, 2.5f }, true },
        { "past it", { 6.0f }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Call> calls;
        auto call = Recording(calls, 5);
        for (float seconds : c.ticks)
            call->Tick(seconds);
        EXPECT_EQ(call->IsExpired(), c.expired);
    }
}

TEST(PendingCall, TickStopsCountingWhenCompletedAndPutsAFailedCallBackToWaiting)
{
    GameScope scope;
    std::vector<Call> calls;
    auto completed = Recording(calls);
    completed->Tick(1.5f);
    completed->Complete(nullptr);
    // Must add nothing: a completed call that still counted would show 3.5 below instead of 1.5.
    completed->Tick(2.0f);
    EXPECT_EQ(completed->Elapsed, 1.5f);
    EXPECT_EQ(completed->State, PendingCall::kCompleted);

    auto failed = Recording(calls);
    failed->Fail();
    // Tick leaves only a completed call alone, so the failed one goes back to kWaiting and its
    // time starts to grow.
    failed->Tick(0.5f);
    EXPECT_EQ(failed->State, PendingCall::kWaiting);
    EXPECT_EQ(failed->Elapsed, 0.5f);
}

TEST(PendingCall, ANullRequestIsRefusedAndAFailingCallbackIsLoggedNotPassedOn)
{
    GameScope scope;
    // The exception comes out of the constructor, so no call object exists afterwards.
    auto raised = bindingstest::Catch([] { PendingCall call(nullptr, nullptr, 5); });
    EXPECT_EQ(raised.className, "System.ArgumentNullException");

    PendingCall call(std::make_shared<SeatRequest>(), [](const TypedObjectRef&, PendingCall&) { throw std::runtime_error("callback broke"); }, 5);
    LogCapture log;
    // Fail sets the state before it runs the callback and catches what the callback throws, so the
    // call still ends as kFailed.
    EXPECT_NO_THROW(call.Fail());
    EXPECT_EQ(call.State, PendingCall::kFailed);
    EXPECT_TRUE(log.Contains("callback broke"));
    // The kind is logged as its decimal number, here "7".
    EXPECT_TRUE(log.Contains(RequestKindName(7))) << "the request's kind names the line";

    // A call without a callback still changes state; Complete and Fail just skip the call to
    // OnDone.
    PendingCall silent(std::make_shared<SeatRequest>(), nullptr, 5);
    EXPECT_NO_THROW(silent.Complete(nullptr));
    EXPECT_NO_THROW(silent.Fail());
    EXPECT_EQ(silent.State, PendingCall::kFailed);
}

// Joins the two classes as the login flow would: the PendingCall callback passes its reply and
// itself to the handler, which makes the typed value and reads the state from the record.
TEST(ReplyHandler, AFailedCallReachesTheCallbackWithTheValueMadeFromNoReplyAndStateFailed)
{
    GameScope scope;
    auto handler = std::make_shared<ReplyHandler<SeatReply>>();
    std::vector<std::pair<std::shared_ptr<SeatReply>, int32_t>> seen;
    handler->callback = [&](const std::shared_ptr<SeatReply>& value, int32_t state, PendingCall*) { seen.emplace_back(value, state); };
    // The lambda holds a shared pointer to the handler, so the handler lives as long as the call
    // does.
    PendingCall call(std::make_shared<SeatRequest>(), [handler](const TypedObjectRef& reply, PendingCall& record) { handler->Invoke(reply, &record); }, 5);
    call.Fail();
    ASSERT_EQ(seen.size(), 1u);
    // A failed call has no reply, yet the callback gets a value: it is made and initialised from a
    // null reply, so receivers must look at the state to learn of the failure.
    ASSERT_NE(seen[0].first, nullptr);
    EXPECT_TRUE(seen[0].first->initialized);
    EXPECT_FALSE(seen[0].first->hadReply);
    // The constructor argument is the low 32 bits of the type's hash code, read as a signed
    // number.
    EXPECT_EQ(seen[0].first->typeHash, int32_t(uint32_t(typeid(SeatReply).hash_code())));
    EXPECT_EQ(seen[0].second, PendingCall::kFailed);

    TypedObjectRef reply = TypedObject::NewInstance();
    reply->PutInt("seat", 4);
    PendingCall completed(std::make_shared<SeatRequest>(), [handler](const TypedObjectRef& r, PendingCall& record) { handler->Invoke(r, &record); }, 5);
    completed.Complete(reply);
    ASSERT_EQ(seen.size(), 2u);
    // Seat 4 went in through the reply object, so this shows that the reply reached Initialize.
    EXPECT_EQ(seen[1].first->seat, 4);
    EXPECT_EQ(seen[1].second, PendingCall::kCompleted);
}

// Three ways for Invoke to fail. It makes the value first and only then checks the record and the
// callback, so the last two cases fail after a value was made from the null reply.
TEST(ReplyHandler, ErrorsOfTheCallbackOrAMissingCallbackOrRecordAreLoggedAndSwallowed)
{
    GameScope scope;
    struct Case
    {
        const char* name;
        bool withCallback;
        bool withRecord;
        // For a throwing callback this is the exception's own text; the other two cases have only
        // the handler's general line to look for.
        const char* logged;
    } cases[] = {
        { "the callback throws", true, true, "the callback threw" },
        { "no callback", false, true, GameLiterals::Network::kReplyHandlerFailed },
        { "no record", true, false, GameLiterals::Network::kReplyHandlerFailed },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplyHandler<SeatReply> handler;
        if (c.withCallback)
            handler.callback = [](const std::shared_ptr<SeatReply>&, int32_t, PendingCall*) { throw std::runtime_error("the callback threw"); };
        PendingCall record(std::make_shared<SeatRequest>(), nullptr, 5);
        LogCapture log;
        EXPECT_NO_THROW(handler.Invoke(nullptr, c.withRecord ? &record : nullptr));
        EXPECT_TRUE(log.Contains(c.logged));
        // The handler's general line is expected in the throwing case as well, next to the
        // exception's text.
        EXPECT_TRUE(log.Contains(GameLiterals::Network::kReplyHandlerFailed));
    }
}

// The two failures give different results: nothing when the constructor throws, the object as
// constructed when only Initialize does. A caller can therefore receive a value whose fields were
// not read.
TEST(DataHelpers, CreateInitializedLogsFailuresAndKeepsWhatWasMade)
{
    GameScope scope;
    {
        LogCapture log;
        EXPECT_EQ(CreateInitialized<Unmakeable>(TypedObjectRef()), nullptr);
        EXPECT_TRUE(log.Contains("cannot make Unmakeable"));
    }
    {
        LogCapture log;
        EXPECT_NE(CreateInitialized<RefusesInit>(TypedObjectRef()), nullptr) << "the object as made";
        EXPECT_TRUE(log.Contains("refused to initialise"));
        EXPECT_TRUE(log.Contains("RefusesInit"));
    }
}

// Covers the conversion rules for typed objects, general values, arrays and the legacy object: a
// missing entry reads as 0, while a value outside the target type raises an error.
TEST(DataHelpers, GetNumberAsReadsEachSourceAndRefusesValuesOutsideTheType)
{
    GameScope scope;
    TypedObjectRef source = TypedObject::NewInstance();
    source->PutInt("whole", 12);
    // Expected as 3, so the conversion rounds; cutting off the fraction would give 2.
    source->PutDouble("fraction", 2.6);
    source->PutText("text", std::string("41"));
    // 2 to the power 40 is 1099511627776, far above the int32_t maximum, but it fits int64_t.
    source->PutLong("huge", int64_t(1) << 40);
    source->PutDouble("negative", -3.0);
    struct Case
    {
        const char* key;
        int32_t expected;
        bool raises;
    } cases[] = {
        { "whole", 12, false }, { "fraction", 3, false }, { "text", 41, false }, { "missing", 0, false },
        { "negative", -3, false }, { "huge", 0, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        // A start value that no row expects, so the 0 for the missing key must have been written
        // by the call.
        int32_t value = -100;
        auto raised = bindingstest::Catch([&] { value = GetNumberAs<int32_t>(source.get(), c.key); });
        if (c.raises)
        {
            EXPECT_EQ(raised.className, "System.InvalidCastException");
        }
        else
        {
            EXPECT_TRUE(raised.className.empty()) << raised.className;
            EXPECT_EQ(value, c.expected);
        }
    }
    // The same entry that raised for int32_t is read whole here, so the refusal depends on the
    // target type and not on the stored value.
    EXPECT_EQ(GetNumberAs<int64_t>(source.get(), "huge"), int64_t(1) << 40);
    // -3 was accepted for int32_t above; an unsigned target refuses it instead of wrapping it
    // round.
    auto negative = bindingstest::Catch([&] { GetNumberAs<uint32_t>(source.get(), "negative"); });
    EXPECT_EQ(negative.className, "System.InvalidCastException");
    EXPECT_EQ(GetNumberAs<int32_t>(std::any(source), "whole"), 12) << "a general source holding a typed object";
    // A general value that holds something other than a typed object is refused with an error, not
    // read as 0.
    auto wrong = bindingstest::Catch([] { GetNumberAs<int32_t>(std::any(5), "whole"); });
    EXPECT_EQ(wrong.className, "System.InvalidCastException");

    TypedArrayRef array = TypedArray::NewInstance();
    array->AddInt(9);
    EXPECT_EQ(GetNumberAs<int32_t>(array.get(), 0), 9);
    // The array has one element, so index 3 behaves like a missing key.
    EXPECT_EQ(GetNumberAs<int32_t>(array.get(), 3), 0) << "outside the array";
    LegacyDataObject legacy;
    legacy.Put(std::string("n"), LegacyValue(double(5)));
    EXPECT_EQ(GetNumberAs<int32_t>(legacy, "n"), 5);
    EXPECT_EQ(GetNumberAs<int32_t>(legacy, "absent"), 0);
}

// Tries two states without a connection: no facade set at all, then a facade that was never
// connected. Both must throw before anything is stored or any callback runs.
TEST(LoginFlow, SendRequestNeedsAConnectedClientAndANonNullRequest)
{
    GameScope scope;
    LoginFlow& flow = *scope.AddScript<LoginFlow>(GameClass("LoginFlow"));
    int replies = 0;
    auto onReply = [&](const std::shared_ptr<SeatReply>&, int32_t, PendingCall*) { ++replies; };
    EXPECT_THROW(flow.SendRequest<SeatReply>(std::make_shared<SeatRequest>(), onReply, nullptr, 5), ServerClientError);
    ServerClientFacade facade;
    flow.facade = &facade;
    EXPECT_THROW(flow.SendRequest<SeatReply>(std::make_shared<SeatRequest>(), onReply, nullptr, 5), ServerClientError);
    // A call left in the table here would wait for an answer to a request that was never sent.
    EXPECT_TRUE(flow.pendingCalls.empty()) << "nothing registered without a connection";
    EXPECT_EQ(replies, 0);
}

// Goes the whole way over a real local connection: log in, send two requests of one kind, let the
// answer complete the stored call, and see it leave the table.
TEST(LoginFlow, ARequestSentToTheLocalServerIsRegisteredOnceAndCompletedByItsReply)
{
    GameScope scope;
    auto server = clienttest::StartServer();
    ASSERT_TRUE(server);
    auto* manager = scope.AddScript<ConnectionManager>(ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "ConnectionManager"));
    manager->SetConnectionKind(kConnectionKindServerClient);
    manager->StartCoroutine(manager->ConnectAndLogin(kConnectionKindServerClient, std::string("127.0.0.1"), int32_t(server->Port()), std::string("Poker"),
                                                     "erin", "pw", std::any()));
    // Connecting and logging in take several frames, so the test keeps running frames until the
    // manager is no longer busy.
    ASSERT_TRUE(FramesUntil(scope, [&] { return !manager->IsBusy(); }));
    ASSERT_TRUE(manager->IsLoggedIn());

    LoginFlow& flow = *scope.AddScript<LoginFlow>(GameClass("LoginFlow"));
    // The flow borrows the facade of the manager's client, so its requests go out on the
    // connection that has just logged in.
    flow.facade = static_cast<ServerClientAdapter&>(*manager->client).GetFacade();
    ASSERT_NE(flow.facade, nullptr);
    // The screens' reply matching stands in here: an answer completes the call of its kind.
    bool answered = false;
    manager->ExtensionResponse.Add(ExtensionResponseEvent::Make(&flow, nullptr, [&](std::string command, RoomRef, ParametersRef parameters, int64_t) {
        if (command != "sit")
            return;
        answered = true;
        // The lookup may find nothing, since an answered call leaves the table, so the result is
        // checked before use.
        if (auto found = flow.pendingCalls.find(RequestKindName(7)); found != flow.pendingCalls.end())
            found->second->Complete(parameters);
    }));
    std::vector<std::pair<int32_t, int32_t>> replies; // seat, state
    // A null value is noted as seat -2, which keeps it apart from -1, the seat of a reply without
    // the key.
    auto onReply = [&](const std::shared_ptr<SeatReply>& value, int32_t state, PendingCall*) { replies.emplace_back(value ? value->seat : -2, state); };
    auto first = std::make_shared<SeatRequest>();
    first->seat = 3;
    flow.SendRequest<SeatReply>(first, onReply, nullptr, 5);
    auto second = std::make_shared<SeatRequest>();
    second->seat = 8;
    // Has the same kind as the first request and so the same table key.
    flow.SendRequest<SeatReply>(second, onReply, nullptr, 5);
    ASSERT_EQ(flow.pendingCalls.size(), 1u) << "a second call of the same kind is not stored";
    // The entry still belongs to the first request; the later one must not replace it.
    EXPECT_EQ(flow.pendingCalls.begin()->second->Request, first);

    // A null request is refused with the script error for a null argument, and the check below
    // shows the table unchanged.
    auto refused = bindingstest::Catch([&] { flow.SendRequest<SeatReply>(nullptr, onReply, nullptr, 5); });
    EXPECT_EQ(refused.className, "System.ArgumentNullException");
    EXPECT_EQ(flow.pendingCalls.size(), 1u);

    // Holds its own reference, because the table drops the call after the answer and its state is
    // read later.
    const std::shared_ptr<PendingCall> call = flow.pendingCalls.begin()->second;
    ASSERT_TRUE(FramesUntil(scope, [&] { return answered && !replies.empty(); }));
    // Seat 3 was sent by the first request, so its answer has come back through the typed reply to
    // the right callback.
    EXPECT_EQ(replies.front(), std::make_pair(3, int32_t(PendingCall::kCompleted)));
    EXPECT_EQ(call->State, PendingCall::kCompleted);
    // Completing a call does not remove it from the table; one more frame lets the flow's own tick
    // do that.
    scope.Frame(0.02);
    EXPECT_TRUE(flow.pendingCalls.empty()) << "an answered call leaves the table on the next tick";
}
