/*
 * Keeps one process-wide list of listeners, each stored with a bit mask of the events it answers,
 * and hands posted events to those whose mask has the bit. Registering asks the listener for its
 * mask and stores it, and posting tests that stored copy. The list holds plain pointers it does
 * not own, so destroying a listener also takes its entry out.
 */
#include "Classes/Orvex/LifeCycleListener.h"

#include <algorithm>
#include <vector>

namespace lifecyclelistener_detail
{
struct Observer
{
    LifeCycleListener* listener;
    uint32_t events;
};

std::vector<Observer>& Observers()
{
    // Built on first use, so a listener registered during static initialisation still finds a
    // constructed list.
    static std::vector<Observer> observers;
    return observers;
}
} // namespace lifecyclelistener_detail

// Only the address is compared, so this also works for a listener that was not registered.
LifeCycleListener::~LifeCycleListener() { UnregisterLifeCycleListener(this); }

const char* LifeCycleNotificationName(LifeCycleEvent event)
{
    switch (event)
    {
    case kLifeCycleDidFinishLaunching: return "UIApplicationDidFinishLaunchingNotification";
    case kLifeCycleDidBecomeActive: return "UIApplicationDidBecomeActiveNotification";
    case kLifeCycleWillResignActive: return "UIApplicationWillResignActiveNotification";
    case kLifeCycleDidEnterBackground: return "UIApplicationDidEnterBackgroundNotification";
    case kLifeCycleWillEnterForeground: return "UIApplicationWillEnterForegroundNotification";
    case kLifeCycleWillTerminate: return "UIApplicationWillTerminateNotification";
    }
    return "";
}

void RegisterLifeCycleListener(LifeCycleListener* listener)
{
    using namespace lifecyclelistener_detail;
    if (listener == nullptr)
        return;
    // A virtual call: made from a base class constructor, it would not reach the final class's
    // mask.
    const uint32_t events = listener->AnsweredLifeCycleEvents();
    std::vector<Observer>& o = Observers();
    for (Observer& existing : o)
        if (existing.listener == listener)
        {
            // Bits are only added: a stored mask of 3 registered again with 6 becomes 7.
            existing.events |= events;
            return;
        }
    if (events != 0)
        o.push_back(Observer{ listener, events });
}

void UnregisterLifeCycleListener(LifeCycleListener* listener)
{
    std::vector<lifecyclelistener_detail::Observer>& o = lifecyclelistener_detail::Observers();
    o.erase(std::remove_if(o.begin(), o.end(), [&](const lifecyclelistener_detail::Observer& e) { return e.listener == listener; }), o.end());
}

bool IsObservingLifeCycle(const LifeCycleListener* listener, LifeCycleEvent event)
{
    for (const lifecyclelistener_detail::Observer& e : lifecyclelistener_detail::Observers())
        if (e.listener == listener)
            return (e.events & event) != 0;
    return false;
}

void PostLifeCycleNotification(LifeCycleEvent event)
{
    using namespace lifecyclelistener_detail;
    const LifeCycleNotification n{ LifeCycleNotificationName(event) };
    // A copy: a listener may register or unregister others while it is told.
    const std::vector<Observer> observers = Observers();
    for (const Observer& e : observers)
    {
        if (!(e.events & event))
            continue;
        // Looked up afresh before each call, because an earlier listener may have removed or
        // destroyed this one; its pointer is compared, not followed. One added during the post is
        // absent from the copy and waits for the next event.
        const std::vector<Observer>& now = Observers();
        if (std::none_of(now.begin(), now.end(), [&](const Observer& x) { return x.listener == e.listener; }))
            continue;
        switch (event)
        {
        case kLifeCycleDidFinishLaunching: e.listener->DidFinishLaunching(n); break;
        case kLifeCycleDidBecomeActive: e.listener->DidBecomeActive(n); break;
        case kLifeCycleWillResignActive: e.listener->WillResignActive(n); break;
        case kLifeCycleDidEnterBackground: e.listener->DidEnterBackground(n); break;
        case kLifeCycleWillEnterForeground: e.listener->WillEnterForeground(n); break;
        case kLifeCycleWillTerminate: e.listener->WillTerminate(n); break;
        }
    }
}
