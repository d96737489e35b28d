#include "Runtime/Core/GlobalCallbacks.h"

#include "Runtime/Core/CallbackInvocationGuard.h"

namespace globalcallbacks_detail
{
// Constant-initialised: every list is empty before the first static constructor runs, so a
// module may register from anywhere in start-up.
constinit GlobalCallbacks s_GlobalCallbacks;
}

GlobalCallbacks& GetGlobalCallbacks()
{
    return globalcallbacks_detail::s_GlobalCallbacks;
}

bool IsListInvokedFromAnyThread(const CallbackListBase& list)
{
    return &list == &globalcallbacks_detail::s_GlobalCallbacks.logMessageReceived;
}
