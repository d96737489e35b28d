// The request/reply pairs of the newer game-server client: the base classes of the game's typed
// requests and replies, the request descriptor the login flow sends, PendingCall (one
// outstanding request with its time-out) and ReplyHandler (turns a reply into the caller's reply
// type and hands it on). The login flow owns the table of pending calls and drives them every
// frame. Main thread.
#pragma once

#include "Game/UIFramework/Core/DataHelpers.h"
#include "ServerClient/Data/TypedObject.h"

#include <any>
#include <functional>
#include <memory>
#include <string>

namespace Game
{
// The name of a request kind: the key of the login flow's pending-call table and the text of
// log lines. A kind without a name gives its number in decimal.
std::string RequestKindName(int32_t kind);

// What the login flow sends: the parameter object, the command name and the request kind.
class RequestDescriptor
{
public:
    virtual ~RequestDescriptor() = default;
    virtual TypedObjectRef GetRequestParameters() = 0;
    virtual std::string GetCommandName() = 0;
    virtual int32_t GetRequestKind() = 0;
};

// Base of the game's typed requests.
class RequestMessage
{
public:
    explicit RequestMessage(int32_t kind) : Kind(kind) {}
    virtual ~RequestMessage() = default;
    // A new empty object filled by WriteParameters.
    TypedObjectRef GetParameters();

    int32_t Kind;

protected:
    virtual void WriteParameters(TypedObject&) {}
};

// Base of the game's typed replies; derived replies read their fields from the reply object.
class ResponseMessage
{
public:
    explicit ResponseMessage(int32_t kind) : Kind(kind) {}
    virtual ~ResponseMessage() = default;
    int32_t GetDetail() const { return Detail; }
    void SetDetail(int32_t value) { Detail = value; }
    // A reply the login flow runs from its reply-type table: reads its fields (a missing key
    // reads as the empty value), then applies itself.
    virtual void ReadFields(const TypedObjectRef&) {}
    virtual void Handle() {}

    int32_t Kind;
    int32_t Detail = 0;
};

// A request descriptor record: a command object, a kind and a payload.
class ObjectIntRecord
{
public:
    ObjectIntRecord(std::any command, int32_t kind) : Command(std::move(command)), Kind(kind) {}
    virtual ~ObjectIntRecord() = default;
    const std::any& GetCommand() const { return Command; }
    void SetCommand(std::any value) { Command = std::move(value); }
    int32_t GetKind() const { return Kind; }
    void SetKind(int32_t value) { Kind = value; }
    const std::any& GetPayload() const { return Payload; }
    void SetPayload(std::any value) { Payload = std::move(value); }
    // A new object filled by WriteParameters, logged with the kind's name.
    TypedObjectRef GetParameters();

    std::any Command;
    int32_t Kind;
    std::any Payload;

protected:
    virtual void WriteParameters(TypedObject&) {}
};

class IntRecord
{
public:
    explicit IntRecord(int32_t value) : Value(value) {}
    int32_t GetValue() const { return Value; }
    void SetValue(int32_t value) { Value = value; }

    int32_t Value;
};

class PendingCall
{
public:
    enum : int32_t
    {
        kWaiting = 1,
        kCompleted = 2,
        kFailed = 3,
    };
    // The reply (null when the call failed) and the record itself.
    using DoneCallback = std::function<void(const TypedObjectRef&, PendingCall&)>;

    // A null request raises the argument-null error.
    PendingCall(std::shared_ptr<RequestDescriptor> request, DoneCallback onDone, int32_t timeoutSeconds);

    // Completes once: later calls do nothing.
    void Complete(const TypedObjectRef& reply);
    // Fails once; a failure raised by the callback is logged, never passed on.
    void Fail();
    // Counts waiting time unless completed (a failed call counts again as waiting).
    void Tick(float seconds);
    bool IsExpired() const { return Elapsed >= float(Timeout); }

    const std::shared_ptr<RequestDescriptor>& GetRequest() const { return Request; }
    void SetRequest(std::shared_ptr<RequestDescriptor> value) { Request = std::move(value); }
    int32_t GetTimeout() const { return Timeout; }
    void SetTimeout(int32_t value) { Timeout = value; }
    float GetElapsed() const { return Elapsed; }
    void SetElapsed(float value) { Elapsed = value; }
    int32_t GetState() const { return State; }
    void SetState(int32_t value) { State = value; }
    const DoneCallback& GetOnDone() const { return OnDone; }
    void SetOnDone(DoneCallback value) { OnDone = std::move(value); }

    std::shared_ptr<RequestDescriptor> Request;
    int32_t Timeout;
    float Elapsed = 0.0f;
    int32_t State = kWaiting;
    DoneCallback OnDone;
};

// The reply handler over the reply type T (constructible from one 32-bit integer and
// initialised from the reply, see CreateInitialized).
template<class T>
class ReplyHandler
{
public:
    using Callback = std::function<void(const std::shared_ptr<T>&, int32_t, PendingCall*)>;

    // Makes the reply value, reads the record's state and calls the callback; every failure
    // (a missing callback or record too) is logged and goes no further.
    void Invoke(const TypedObjectRef& reply, PendingCall* record)
    {
        try
        {
            std::shared_ptr<T> value = CreateInitialized<T>(reply);
            if (record == nullptr || !callback)
                RaiseNullReferenceError();
            const int32_t state = record->State;
            callback(value, state, record);
        }
        catch (...)
        {
            LogReplyHandlerFailure();
        }
    }

    Callback callback;
};
} // namespace Game
