// The changes and passes of the lists that any thread may invoke (the log list, 49: every thread
// that logs) exclude each other, so a pass never reads an entry half moved or a slot already
// cleared by an unregistration on the main thread. A pass waits while a change runs; a change
// waits until no pass runs on another thread (the changing thread's own pass, when it changes the
// list from inside one of its callbacks, is counted out). Passes on different threads run side by
// side. Changes come from one thread at a time (the main thread); one guard serves every such
// list. The list's registration and unregistration take the guard themselves; its invoker takes
// it around the pass.
#pragma once

#include <cstdint>

class CallbackListBase;

class CallbackInvocationGuard
{
public:
    static void BeginInvoke();
    static void EndInvoke();
    static void BeginChange();
    static void EndChange();
};

// Whether the list is one that threads other than the main thread invoke (GlobalCallbacks.cpp).
bool IsListInvokedFromAnyThread(const CallbackListBase& list);
