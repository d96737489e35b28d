#include "Runtime/Camera/RenderStateScope.h"

#include "Runtime/Renderers/RenderTexture.h"

RenderStateScope::RenderStateScope(GfxDevice& device) : m_Device(device), m_Viewport(device.GetViewport()), m_Target(RenderTexture::GetActive(0))
{
    device.SaveState(m_State);
}

RenderStateScope::~RenderStateScope()
{
    // The target first: making it current sets a viewport of its own, which the saved one
    // then replaces.
    RenderTexture::SetActive(m_Target);
    m_Device.SetViewport(m_Viewport);
    m_Device.RestoreState(m_State);
}
