// The frame driver: the display link's tick, the repaint it runs, one engine frame, input
// draining between ticks, the frame interval from the target frame rate, and the present
// callback.
#include "Classes/OrvexAppController.h"

#include "Classes/UI/OrvexView.h"

namespace orvexappcontrollerframes_detail
{
bool s_PumpInputEachFrame = false;
bool s_IgnoringInteractionEvents = false;

template<class... Args>
void FrameCallHook(void (*function)(Args...), Args... arguments)
{
    if (function != nullptr)
        function(arguments...);
}
} // namespace orvexappcontrollerframes_detail

using namespace orvexappcontrollerframes_detail;

void OrvexAppController::CreateDisplayLink()
{
    m_DisplayLink = std::make_unique<uikit::DisplayLink>([this] { RepaintDisplayLink(); });
    CallbackFramerateChange(shell::TargetFrameRate());
    m_DisplayLink->AddToRunLoop(uikit::RunLoop::Main());
}

void OrvexAppController::DestroyDisplayLink()
{
    if (m_DisplayLink == nullptr)
        return;
    m_DisplayLink->Invalidate();
    // The link may be the one whose tick is running now: it is released after the tick.
    uikit::DisplayLink* released = m_DisplayLink.release();
    uikit::RunLoop::Main().DispatchAsync([released] { delete released; });
}

void OrvexAppController::CallbackFramerateChange(int rate)
{
    int interval = 1;
    if (rate > 0)
        interval = static_cast<int>(60.0f / static_cast<float>(rate));
    s_PumpInputEachFrame = interval <= 1 && shell::ProcessorCount() > 1;
    if (interval < 1)
        interval = 1;
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetFrameInterval(interval);
}

void OrvexAppController::RepaintDisplayLink()
{
    uikit::DisplayLink* link = m_DisplayLink.get();
    // A frame longer than the interval must not queue further ticks.
    if (link != nullptr)
        link->SetPaused(true);
    if (!GetShellStateFlags().appInactive)
    {
        Repaint();
        ProcessTouchEvents();
    }
    // A stop request during the frame destroyed the link.
    if (m_DisplayLink != nullptr && m_DisplayLink.get() == link)
        link->SetPaused(false);
}

void OrvexAppController::Repaint()
{
    CheckOrientationRequest();
    if (m_OrvexView != nullptr)
        m_OrvexView->RecreateGLESSurfaceIfNeeded();
    FrameCallHook(GetShellEngine().showRequestedKeyboard);
    if (!shell::IsPaused())
        ShellRunFrame();
}

void OrvexAppController::ProcessTouchEvents()
{
    // Never waits: it only delivers what is already queued.
    if (s_PumpInputEachFrame && !s_IgnoringInteractionEvents)
        uikit::RunLoop::Main().AcceptInput();
}

void OrvexAppController::CallbackPresent()
{
    const ShellStateFlags& flags = GetShellStateFlags();
    if (flags.skipPresent || flags.appInactive)
        return;
    FrameCallHook(GetShellDisplayHooks().present);
}

bool OrvexAppController::Paused() const { return shell::IsPaused(); }

void OrvexAppController::SetPaused(bool paused) { FrameCallHook(GetShellEngine().pause, paused ? 1 : 0); }

extern "C" {
void ShellRunFrame()
{
    const ShellDisplayHooks& display = GetShellDisplayHooks();
    const ShellEngine& engine = GetShellEngine();
    FrameCallHook(display.enterFrameScope);
    FrameCallHook(engine.processInput);
    FrameCallHook(engine.playerLoop);
    FrameCallHook(display.leaveFrameScope);
}

void NotifyFramePresent()
{
    if (OrvexAppController* controller = GetAppController())
        controller->CallbackPresent();
}

void NotifyTargetFrameRateChanged(int rate)
{
    if (OrvexAppController* controller = GetAppController())
        controller->CallbackFramerateChange(rate);
}

bool ShellPumpInputEachFrame() { return s_PumpInputEachFrame; }
}
