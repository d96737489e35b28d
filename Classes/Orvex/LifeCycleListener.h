// Plugins' view of the application's life cycle: a listener answers any of six events, and
// RegisterLifeCycleListener makes it observe exactly the events it answers. The application
// controller posts each event as it happens. Main thread only.
#pragma once

#include <cstdint>

enum LifeCycleEvent : uint32_t
{
    kLifeCycleDidFinishLaunching = 1u << 0,
    kLifeCycleDidBecomeActive = 1u << 1,
    kLifeCycleWillResignActive = 1u << 2,
    kLifeCycleDidEnterBackground = 1u << 3,
    kLifeCycleWillEnterForeground = 1u << 4,
    kLifeCycleWillTerminate = 1u << 5,
};

// The system notification names of the events.
const char* LifeCycleNotificationName(LifeCycleEvent event);

struct LifeCycleNotification
{
    const char* name;
};

class LifeCycleListener
{
public:
    virtual ~LifeCycleListener();
    // Which of the events below this object answers (its optional methods); none by default.
    virtual uint32_t AnsweredLifeCycleEvents() const { return 0; }
    virtual void DidFinishLaunching(const LifeCycleNotification&) {}
    virtual void DidBecomeActive(const LifeCycleNotification&) {}
    virtual void WillResignActive(const LifeCycleNotification&) {}
    virtual void DidEnterBackground(const LifeCycleNotification&) {}
    virtual void WillEnterForeground(const LifeCycleNotification&) {}
    virtual void WillTerminate(const LifeCycleNotification&) {}
};

// Observes each event the listener answers; registering twice observes once. A listener is
// unregistered when it is destroyed.
void RegisterLifeCycleListener(LifeCycleListener* listener);
void UnregisterLifeCycleListener(LifeCycleListener* listener);
bool IsObservingLifeCycle(const LifeCycleListener* listener, LifeCycleEvent event);
// Tells every observer of the event, in registration order.
void PostLifeCycleNotification(LifeCycleEvent event);
