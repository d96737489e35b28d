#include "Game/Services/LoginFlow.h"

namespace Game
{
void LoginFlow::RegisterPendingCall(const std::shared_ptr<PendingCall>& call)
{
    if (!call || !call->Request)
        return;
    pendingCalls.emplace(RequestKindName(call->Request->GetRequestKind()), call);
}
} // namespace Game
