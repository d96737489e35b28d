// Render plugin delegates: one object through which native rendering plugins follow the main
// display's surface (first ready, before and after each rebuild, each resolved frame) and the
// application's life cycle; RenderPluginArrayDelegate fans every call out to a list of them.
// The shell calls the optional methods only when the delegate answers them. Main thread, except
// FrameResolved, which comes on the thread that presents.
#pragma once

#include "Classes/Orvex/LifeCycleListener.h"

#include <memory>
#include <vector>

struct OrvexDisplaySurfaceBase;
struct RenderingSurfaceParams;

enum RenderPluginMethod : uint32_t
{
    kRenderPluginMainDisplayInited = 1u << 0,
    kRenderPluginBeforeMainDisplaySurfaceRecreate = 1u << 1,
    kRenderPluginAfterMainDisplaySurfaceRecreate = 1u << 2,
    kRenderPluginFrameResolved = 1u << 3,
};

class RenderPluginDelegate : public LifeCycleListener
{
public:
    // Which optional methods this object answers (a subclass adds those it overrides).
    virtual uint32_t AnsweredRenderPluginMethods() const { return kRenderPluginMainDisplayInited; }
    bool Answers(RenderPluginMethod method) const { return (AnsweredRenderPluginMethods() & method) != 0; }
    bool AnswersLifeCycle(LifeCycleEvent event) const { return (AnsweredLifeCycleEvents() & event) != 0; }

    // Keeps the surface and starts listening to the life cycle.
    virtual void MainDisplayInited(OrvexDisplaySurfaceBase* surface);
    // The delegate may change the parameters; the changed ones are used.
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}

    OrvexDisplaySurfaceBase* MainDisplaySurface() const { return m_MainDisplaySurface; }

protected:
    OrvexDisplaySurfaceBase* m_MainDisplaySurface = nullptr; // not owned
};

class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    uint32_t AnsweredRenderPluginMethods() const override;
    // Launch is over before any surface exists, so that event is not forwarded.
    uint32_t AnsweredLifeCycleEvents() const override;

    void MainDisplayInited(OrvexDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const LifeCycleNotification& n) override;
    void WillResignActive(const LifeCycleNotification& n) override;
    void DidEnterBackground(const LifeCycleNotification& n) override;
    void WillEnterForeground(const LifeCycleNotification& n) override;
    void WillTerminate(const LifeCycleNotification& n) override;

    const std::vector<std::shared_ptr<RenderPluginDelegate>>& DelegateArray() const { return m_DelegateArray; }
    void SetDelegateArray(std::vector<std::shared_ptr<RenderPluginDelegate>> delegates) { m_DelegateArray = std::move(delegates); }

private:
    std::vector<std::shared_ptr<RenderPluginDelegate>> m_DelegateArray;
};
