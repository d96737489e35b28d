#include "Classes/OrvexAppController+Rendering.h"

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/Orvex/MetalHelper.h"
#include "Classes/Orvex/RenderPluginDelegate.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/Metal/Metal.h"

namespace orvexappcontrollerrendering_detail
{
int32_t s_SelectedAPI = apiNone;
mtl::Device* s_MetalDevice = nullptr;
EAGLContext* s_ProbeContext = nullptr;
DisplayRenderingCaps s_Caps;
std::shared_ptr<RenderPluginDelegate> s_RenderDelegate;
} // namespace orvexappcontrollerrendering_detail

int32_t OrvexSelectedRenderingAPI() { return orvexappcontrollerrendering_detail::s_SelectedAPI; }
mtl::Device* MetalSystemDevice() { return orvexappcontrollerrendering_detail::s_MetalDevice; }
EAGLContext* ProbeEAGLContext() { return orvexappcontrollerrendering_detail::s_ProbeContext; }

void SetRenderingAPISelection(int32_t api, mtl::Device* metalDevice, EAGLContext* probeContext)
{
    using namespace orvexappcontrollerrendering_detail;
    s_SelectedAPI = api;
    mtl::Retained(metalDevice);
    mtl::SafeRelease(s_MetalDevice);
    s_MetalDevice = metalDevice;
    if (s_ProbeContext != probeContext)
        EAGLDestroyContext(s_ProbeContext);
    s_ProbeContext = probeContext;
}

void ResetRenderingAPISelection()
{
    SetRenderingAPISelection(apiNone, nullptr, nullptr);
    orvexappcontrollerrendering_detail::s_Caps = DisplayRenderingCaps();
}

DisplayRenderingCaps& GetDisplayRenderingCaps() { return orvexappcontrollerrendering_detail::s_Caps; }

RenderPluginDelegate* ShellRenderDelegate() { return orvexappcontrollerrendering_detail::s_RenderDelegate.get(); }

void SetShellRenderDelegate(std::shared_ptr<RenderPluginDelegate> delegate)
{
    orvexappcontrollerrendering_detail::s_RenderDelegate = std::move(delegate);
}

void InitRenderingForSelectedAPI()
{
    if (OrvexSelectedRenderingAPI() == apiMetal)
        InitRenderingMTL();
    else
        InitRenderingGLES();
}

void NotifyRenderDelegateMainDisplayInited()
{
    RenderPluginDelegate* delegate = ShellRenderDelegate();
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (delegate != nullptr && main != nullptr)
        delegate->MainDisplayInited(main->Surface());
}

void AllowMainDisplayScreenshots()
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (main != nullptr && main->Surface() != nullptr)
        main->Surface()->allowScreenshot = 1;
}

void RecreateMainDisplaySurface(RenderingSurfaceParams params)
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (main == nullptr)
        return;
    RenderPluginDelegate* delegate = ShellRenderDelegate();
    if (delegate != nullptr && delegate->Answers(kRenderPluginBeforeMainDisplaySurfaceRecreate))
        delegate->OnBeforeMainDisplaySurfaceRecreate(&params);
    main->RecreateSurface(&params);
    // The engine renders into the new buffers from now on.
    if (main->Surface() != nullptr && main->Surface()->api != apiMetal)
        MakeEngineBackBufferGLES(main->SurfaceGLES());
    if (delegate != nullptr && delegate->Answers(kRenderPluginAfterMainDisplaySurfaceRecreate))
        delegate->OnAfterMainDisplaySurfaceRecreate();
}
