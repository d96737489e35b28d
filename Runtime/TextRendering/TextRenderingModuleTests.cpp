// The text rendering module: its hooks, the interface it publishes and takes back, the device
// hook added once, and the Font class's FreeType start.
#include "Runtime/TextRendering/TextRenderingModule.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FreeTypeSupport.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"

#include <gtest/gtest.h>

namespace textrenderingmoduletests
{
uint32_t CountOf(const CallbackListBase& list, CallbackListBase::GenericFunction function)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        count += list.GetEntry(i).function == function;
    return count;
}
} // namespace textrenderingmoduletests

using namespace textrenderingmoduletests;

TEST(TextRenderingModule, PublishesItsInterfaceUntilCleanupAndHooksTheDeviceOnce)
{
    TextRenderingModule* previous = GetTextRenderingModule();
    const auto rebuild = reinterpret_cast<CallbackListBase::GenericFunction>(&RebuildAllFontTextures);
    const uint32_t hooks = CountOf(g_GfxDeviceCreatedCallbacks, rebuild);
    TextRendering::InitializeTextRenderingModule();
    TextRenderingModule* module = GetTextRenderingModule();
    EXPECT_NE(nullptr, module);
    TextRendering::InitializeTextRenderingModule();
    EXPECT_EQ(module, GetTextRenderingModule());
    EXPECT_EQ(1u, CountOf(g_GfxDeviceCreatedCallbacks, rebuild));
    EXPECT_LE(hooks, 1u);
    TextRendering::CleanupTextRenderingModule();
    EXPECT_EQ(nullptr, GetTextRenderingModule());
    EXPECT_EQ(1u, CountOf(g_GfxDeviceCreatedCallbacks, rebuild)) << "the device hook stays";
    if (previous != nullptr)
        TextRendering::InitializeTextRenderingModule();
}

TEST(TextRenderingModule, FontClassStartsFreeType)
{
    EnsureObjectModel();
    EXPECT_TRUE(TextRendering::IsFreeTypeStarted());
    EXPECT_NE(nullptr, TextRendering::GetFreeTypeLibrary());
}
