// Test helper: an OpenGL ES device started at a chosen feature level (for example ES 3.1, which
// the start-up path only asks for through the shell's API codes) on the shared surfaceless ES 3
// context. Destroyed with the scope; its start-up console lines are kept off the console.
#pragma once

#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/Memory/MemoryManager.h"

#include <new>

namespace gfxtest
{
class GLESLevelScope
{
public:
    explicit GLESLevelScope(int level)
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
    }
    ~GLESLevelScope() { Destroy(); }
    GfxDeviceGLES* Device() const { return m_Device; }

private:
    void Destroy()
    {
        if (m_Device == nullptr)
            return;
        m_Device->~GfxDeviceGLES();
        FreeLabelled(m_Device, kMemGfxDevice);
        m_Device = nullptr;
    }
    GfxDeviceGLES* m_Device = nullptr;
    std::string m_StartupText;
};
} // namespace gfxtest
