/*
 * Keeps the state of one outstanding request and builds the parameter objects that requests send.
 * A PendingCall starts out waiting, gathers time through Tick, and ends through Complete or Fail,
 * which both run the same callback with the call itself as an argument. Its owner has to call Tick
 * and act on IsExpired, because nothing here fails a call on its own.
 */
#include "Game/Network/PendingCalls.h"

#include "Game/Literals/NetworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "ScriptApi/Core/Logging.h"

namespace Game
{
namespace
{
// Replaces the first {0} and the first {1}; a format without a placeholder is left as it is.
std::string FillFormat(std::string format, const std::string& first, const std::string& second = std::string())
{
    if (const auto at = format.find("{0}"); at != std::string::npos)
        format.replace(at, 3, first);
    if (const auto at = format.find("{1}"); at != std::string::npos)
        format.replace(at, 3, second);
    return format;
}
} // namespace

std::string RequestKindName(int32_t kind)
{
    return std::to_string(kind);
}

TypedObjectRef RequestMessage::GetParameters()
{
    TypedObjectRef parameters = TypedObject::NewInstance();
    WriteParameters(*parameters);
    return parameters;
}

TypedObjectRef ObjectIntRecord::GetParameters()
{
    TypedObjectRef parameters = TypedObject::NewInstance();
    WriteParameters(*parameters);
    const std::string line = FillFormat(GameLiterals::Network::kRequestParametersFormat, RequestKindName(Kind), parameters->GetDump(false));
    OrvexEngine::Debug::Log(ScriptStringNew(line.c_str()).Get());
    return parameters;
}

PendingCall::PendingCall(std::shared_ptr<RequestDescriptor> request, DoneCallback onDone, int32_t timeoutSeconds)
    : Request(std::move(request)), Timeout(timeoutSeconds), OnDone(std::move(onDone))
{
    // Tests the member, because the request parameter has already been moved from.
    if (!Request)
        RaiseArgumentNullError(GameLiterals::Network::kPendingCallRequestParam);
}

void PendingCall::Complete(const TypedObjectRef& reply)
{
    if (State == kCompleted)
        return;
    // Set before the callback runs, so the callback reads kCompleted and a nested Complete returns
    // at once.
    State = kCompleted;
    if (OnDone)
        OnDone(reply, *this);
}

void PendingCall::Fail()
{
    if (State == kFailed)
        return;
    // Only kFailed stops a repeat, so failing a completed call runs the callback again with a null
    // reply.
    State = kFailed;
    if (!OnDone)
        return;
    try
    {
        OnDone(nullptr, *this);
    }
    catch (...)
    {
        const std::string line = Request ? FillFormat(GameLiterals::Network::kPendingCallFailedFormat, RequestKindName(Request->GetRequestKind()))
                                         : std::string(GameLiterals::Network::kPendingCallFailedNoRequest);
        OrvexEngine::Debug::LogError(ScriptStringNew(line.c_str()).Get());
        LogCurrentFailure();
    }
}

void PendingCall::Tick(float seconds)
{
    if (State == kCompleted)
        return;
    State = kWaiting;
    Elapsed += seconds;
}
} // namespace Game
