/*
 * Passes the main display's surface events and the application's life cycle to a list of
 * delegates. MainDisplayInited has to come first: it stores the surface and registers the object
 * as a life-cycle listener, and without it posted events do not reach the array. Every forwarding
 * method then works alike: it copies the list, skips null entries, asks each member whether it
 * answers the call, and calls the members in list order.
 */
#include "Classes/Orvex/RenderPluginDelegate.h"

// An override must call this version too, or the delegate has no surface and does not listen.
void RenderPluginDelegate::MainDisplayInited(OrvexDisplaySurfaceBase* surface)
{
    m_MainDisplaySurface = surface;
    RegisterLifeCycleListener(this);
}

// A fixed mask, whatever the members answer, even with an empty list; the choice per member is
// made while forwarding.
uint32_t RenderPluginArrayDelegate::AnsweredRenderPluginMethods() const
{
    return kRenderPluginMainDisplayInited | kRenderPluginBeforeMainDisplaySurfaceRecreate | kRenderPluginAfterMainDisplaySurfaceRecreate |
           kRenderPluginFrameResolved;
}

uint32_t RenderPluginArrayDelegate::AnsweredLifeCycleEvents() const
{
    return kLifeCycleDidBecomeActive | kLifeCycleWillResignActive | kLifeCycleDidEnterBackground | kLifeCycleWillEnterForeground |
           kLifeCycleWillTerminate;
}

void RenderPluginArrayDelegate::MainDisplayInited(OrvexDisplaySurfaceBase* surface)
{
    // Runs before the members are told, so the array already has its surface and is listening when
    // their code runs.
    RenderPluginDelegate::MainDisplayInited(surface);
    // A copy, so a delegate that edits the array does not disturb this pass.
    const auto delegates = m_DelegateArray;
    // The copied shared pointers also keep a member alive through its call if it takes itself out
    // of the array.
    for (const auto& d : delegates)
        if (d != nullptr && d->Answers(kRenderPluginMainDisplayInited))
            d->MainDisplayInited(surface);
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    const auto delegates = m_DelegateArray;
    // Members receive the same parameters in turn, so a later one sees the changes of an earlier
    // one: two members each adding 1 to a sample count of 1 leave 3.
    for (const auto& d : delegates)
        if (d != nullptr && d->Answers(kRenderPluginBeforeMainDisplaySurfaceRecreate))
            d->OnBeforeMainDisplaySurfaceRecreate(params);
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    const auto delegates = m_DelegateArray;
    for (const auto& d : delegates)
        if (d != nullptr && d->Answers(kRenderPluginAfterMainDisplaySurfaceRecreate))
            d->OnAfterMainDisplaySurfaceRecreate();
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    const auto delegates = m_DelegateArray;
    for (const auto& d : delegates)
        if (d != nullptr && d->Answers(kRenderPluginFrameResolved))
            d->OnFrameResolved();
}

// A member that listens to the event itself (every delegate starts listening in its
// MainDisplayInited) hears it from there; forwarding it too would tell it twice.
#define ORVEX_FORWARD_LIFECYCLE(Method, Event)                                                      \
    void RenderPluginArrayDelegate::Method(const LifeCycleNotification& n)                          \
    {                                                                                               \
        const auto delegates = m_DelegateArray;                                                     \
        for (const auto& d : delegates)                                                             \
            if (d != nullptr && d->AnswersLifeCycle(Event) && !IsObservingLifeCycle(d.get(), Event)) \
                d->Method(n);                                                                       \
    }
// Both arguments must name the same event: the second picks the members, the first picks what is
// called on them, and a mismatch would still compile.
ORVEX_FORWARD_LIFECYCLE(DidBecomeActive, kLifeCycleDidBecomeActive)
ORVEX_FORWARD_LIFECYCLE(WillResignActive, kLifeCycleWillResignActive)
ORVEX_FORWARD_LIFECYCLE(DidEnterBackground, kLifeCycleDidEnterBackground)
ORVEX_FORWARD_LIFECYCLE(WillEnterForeground, kLifeCycleWillEnterForeground)
ORVEX_FORWARD_LIFECYCLE(WillTerminate, kLifeCycleWillTerminate)
#undef ORVEX_FORWARD_LIFECYCLE
