// Test helper: an OpenGL ES device started at a chosen feature level (for example ES 3.1, which
// the start-up path only asks for through the shell's API codes) on the shared surfaceless ES 3
// context. Destroyed with the scope; its start-up console lines are kept off the console.
#pragma once

#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Memory/MemoryManager.h"

#include <new>

namespace gfxtest
{
class GLESLevelScope
{
public:
    // The capabilities the device detects are given back at the end, so later tests see the
    // record as it was.
    explicit GLESLevelScope(int level) : m_SavedCaps(GetGraphicsCapabilities())
    {
        EAGLContext* context = ContextFor(3);
        if (context == nullptr || !EAGLSetCurrentContext(context))
            return;
        ConsoleCapture console;
        void* block = AllocateLabelled(sizeof(GfxDeviceGLES), kMemGfxDevice, alignof(GfxDeviceGLES), __FILE__, __LINE__);
        m_Device = new (block) GfxDeviceGLES();
        if (!m_Device->Init(level))
        {
            Destroy();
            return;
        }
        m_StartupText = console.Text();
        if (GetTextureIdMapTable() == nullptr)
        {
            CreateTextureIdMap();
            m_OwnsTextureIds = true;
        }
    }
    ~GLESLevelScope() { Destroy(); }
    GfxDeviceGLES* Device() const { return m_Device; }
    // A small colour target bound for draws (the surfaceless context has no framebuffer of its
    // own, and even a draw with rasterisation discarded needs a complete one).
    void BindColorTarget(int width, int height)
    {
        m_Color = m_Device->CreateColorSurface(m_Device->CreateTextureID(), width, height, 1, 1, kTexDim2D, 0, 0);
        RenderTargetBinding b;
        b.color[0] = m_Color;
        b.colorCount = 1;
        m_Device->SetRenderTargets(b);
    }

private:
    void Destroy()
    {
        if (m_Device == nullptr)
            return;
        if (m_Color != nullptr)
        {
            LogCapture destroyingTheActiveTarget;
            m_Device->DestroySurface(m_Color);
        }
        // What holds objects of the device lets go of them as it does for the main device, so the
        // next test's device never meets them.
        GfxDevice* previous = GetMainGfxDevice();
        SetMainGfxDevice(m_Device);
        gfxtest::GiveBackMainDevice(m_Device, previous == m_Device ? nullptr : previous);
        m_Device->~GfxDeviceGLES();
        FreeLabelled(m_Device, kMemGfxDevice);
        m_Device = nullptr;
        if (m_OwnsTextureIds)
            DestroyTextureIdMap();
        m_OwnsTextureIds = false;
        GetGraphicsCapabilities() = m_SavedCaps;
    }
    GraphicsCapabilities m_SavedCaps;
    GfxDeviceGLES* m_Device = nullptr;
    bool m_OwnsTextureIds = false;
    RenderSurfaceBase* m_Color = nullptr;
    std::string m_StartupText;
};
} // namespace gfxtest
