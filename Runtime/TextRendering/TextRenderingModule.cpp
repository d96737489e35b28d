#include "Runtime/TextRendering/TextRenderingModule.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/TextRendering/Font.h"

namespace TextRendering
{
namespace
{
// The interface object; what other modules ask of text goes through it.
class TextRenderingModuleImpl : public ::TextRenderingModule
{
};

TextRenderingModuleImpl* s_Module = nullptr;
bool s_DeviceHookAdded = false;

void RegisterTextRenderingTypes() {}
} // namespace

void RegisterTextRenderingModule()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.initializeModules.Register(&InitializeTextRenderingModule);
    callbacks.moduleTypeRegistration.Register(&RegisterTextRenderingTypes);
    callbacks.cleanupModules.Register(&CleanupTextRenderingModule);
}

void InitializeTextRenderingModule()
{
    if (s_Module == nullptr)
    {
        void* memory = AllocateMemory(sizeof(TextRenderingModuleImpl), alignof(TextRenderingModuleImpl), kMemFont, 0, __FILE__, __LINE__);
        s_Module = new (memory) TextRenderingModuleImpl();
    }
    SetTextRenderingModule(s_Module);
    // Glyph textures are device content only: a new device gets them rasterised again. The hook
    // outlives the module, so it is added once.
    if (!s_DeviceHookAdded)
    {
        g_GfxDeviceCreatedCallbacks.Register(&RebuildAllFontTextures);
        s_DeviceHookAdded = true;
    }
}

void CleanupTextRenderingModule()
{
    if (s_Module != nullptr)
    {
        s_Module->~TextRenderingModuleImpl();
        FreeMemory(s_Module, kMemFont);
        s_Module = nullptr;
    }
    SetTextRenderingModule(nullptr);
}
} // namespace TextRendering
