#include "Runtime/Camera/RenderStateScope.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shading/GlobalShaderContext.h"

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

namespace renderstatescope_detail
{
FastPropertyName DepthTextureName(int i)
{
    static const FastPropertyName s_Names[2] = { FastPropertyName("_CameraDepthTexture"), FastPropertyName("_CameraDepthNormalsTexture") };
    return s_Names[i];
}
} // namespace renderstatescope_detail

using namespace renderstatescope_detail;

void CameraDeviceState::Save(GfxDevice& device, GlobalShaderContext& context)
{
    device.SaveState(m_Device);
    m_Viewport = device.GetViewport();
    m_ScissorEnabled = device.IsScissorEnabled();
    m_Scissor = device.GetScissorRect();
    m_SRGBWrite = device.GetSRGBWrite();
    RenderTexture* active = RenderTexture::GetActive(0);
    m_ActiveTarget = active != nullptr ? active->GetInstanceID() : 0;
    CameraManager& manager = GetCameraManager();
    m_Camera = manager.GetCurrentCamera();
    m_CameraID = m_Camera != nullptr ? m_Camera->GetInstanceID() : 0;
    m_Stack = manager.GetCurrentStack();
    for (int i = 0; i < 2; ++i)
    {
        const int index = context.properties.FindPropertyIndex(DepthTextureName(i), kShaderPropTexture);
        m_HasDepth[i] = index >= 0;
        if (m_HasDepth[i])
            m_Depth[i] = context.properties.GetTextureValue(index).binding;
    }
}

void CameraDeviceState::Restore(GfxDevice& device, GlobalShaderContext& context)
{
    // A camera destroyed meanwhile is not made current again.
    Camera* camera = m_CameraID != 0 && Object::IDToPointer(m_CameraID) == m_Camera ? m_Camera : nullptr;
    GetCameraManager().SetCurrentCamera(camera, camera != nullptr ? m_Stack : nullptr);
    // Its render state is set up again: what lives outside the device's block (the shader
    // keywords of its target, fog and ambient) is the camera's, not the render's that ran
    // meanwhile. The matrices and built-in values the set-up writes are put back below.
    if (camera != nullptr)
        camera->SetupRender(context, camera->GetRenderMatrices(), 0);
    // The target first: making it active sets a viewport of its own, which the saved one
    // then replaces.
    RenderTexture::SetActive(m_ActiveTarget != 0 ? dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(m_ActiveTarget)) : nullptr);
    device.SetViewport(m_Viewport);
    if (m_ScissorEnabled)
        device.SetScissorRect(m_Scissor);
    else
        device.DisableScissor();
    device.SetSRGBWrite(m_SRGBWrite);
    device.RestoreState(m_Device);
    // Only the bound texture goes back: the companions' places in the sheet may have moved.
    for (int i = 0; i < 2; ++i)
    {
        const int index = m_HasDepth[i] ? context.properties.FindPropertyIndex(DepthTextureName(i), kShaderPropTexture) : -1;
        if (index < 0)
            continue;
        SheetTextureValue value = context.properties.GetTextureValue(index);
        value.binding = m_Depth[i];
        context.properties.SetTextureValue(DepthTextureName(i), value);
    }
}

