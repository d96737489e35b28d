/*
 * Holds the process-wide capability record and the steps that complete, empty and judge it.
 * Accessors hand out one lazily made global by reference, so what a back end writes there is what
 * later readers see. Completing the record derives the rendering-path flags from values already in
 * it, then runs an optional installed hook and the ready callbacks, so those values must be in
 * place first. The GPU check reads the record together with the main device's renderer kind and
 * turns the first failed requirement into a message.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/ColorUtility.h"

namespace graphicscaps_detail
{
// Made by the static initialisation pass (or the first use before it) and freed by the clean-up.
StaticLazyGlobal<GraphicsCaps> s_Caps(kMemGfxDevice, 16, "GraphicsCaps", "gGraphicsCaps", kStaticLazyGlobalDeferred, 0);

// Swapping with a temporary hands the old buffer to that temporary, which frees it at once;
// clear() would normally keep the capacity.
void ReleaseString(std::string& text) { std::string().swap(text); }
} // namespace graphicscaps_detail

GraphicsCaps& GetGraphicsCapabilities() { return graphicscaps_detail::s_Caps.Get(); }

CallbackList<>& GetGraphicsCapsFinishedCallbacks() { return GetGlobalCallbacks().graphicsCapsReady; }

void FinishGraphicsCapabilities() { GetGraphicsCapabilities().UpdateRenderingPathSupport(); }

void GraphicsCaps::UpdateRenderingPathSupport()
{
    const GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    // Without an installed memory query the amount is 0, which the next test treats as unknown and
    // lets pass.
    const int memoryMB = services.systemMemoryMB != nullptr ? services.systemMemoryMB() : 0;
    hasRenderingPath2 = shaderLevel >= 30 && renderTextureFormatSupported[1] && (memoryMB == 0 || memoryMB >= 450);
    hasRenderingPath3 = false;
    // Runs after both path flags are assigned, so a value the hook writes to them is what the
    // callbacks see.
    if (services.finishGraphicsCapabilities != nullptr)
        services.finishGraphicsCapabilities();
    GetGraphicsCapsFinishedCallbacks().Invoke();
}

void GraphicsCaps::ClearDeviceStrings()
{
    using graphicscaps_detail::ReleaseString;
    ReleaseString(rendererString);
    ReleaseString(vendorString);
    ReleaseString(versionString);
    ReleaseString(deviceVersionString);
    ReleaseString(driverVersionString);
}

core::string GraphicsCaps::CheckGPUSupported() const
{
    GfxDevice* device = GetMainGfxDevice();
    const RendererKind renderer = device != nullptr ? device->GetRenderer() : kRendererNone;
    const char* name = rendererString.c_str();
    const int major = gl.glVersionMajor, minor = gl.glVersionMinor;
    // Packs the version for single comparisons: 3.1 becomes 31. This orders versions correctly
    // only while the minor number is a single digit.
    const int version = 10 * major + minor;
    // Tested ahead of any version, so a linear project without sRGB support gets this message even
    // if its version is too low as well. With no main device the renderer is kRendererNone and the
    // test is passed over.
    if (!hasSRGBReadWrite && renderer != kRendererNone && GetColorSpace() == 1)
        return FormatString("Your GPU (%s) or driver doesn't support linear rendering", name);
    if (renderer == kRendererOpenGLES20 || renderer == kRendererOpenGLES3x)
    {
        switch (gl.glLevel)
        {
        case 3:
        case 4:
            if (version <= 30)
                return FormatString("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name, major, minor);
            break;
        case 1:
            if (version <= 19)
                return FormatString("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name, major, minor);
            break;
        case 2:
            // Must come before the range test below: an unset version of 0 is also <= 29 and would
            // be reported as "OpenGL 0.0".
            if (version == 0)
                return FormatString("Your GPU (%s) or driver doesn't support OpenGL ES 3", name);
            if (version <= 29)
                return FormatString("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", name, major, minor);
            break;
        default: break;
        }
        return core::string();
    }
    if (renderer == kRendererOpenGLCore && version < 32)
        return FormatString("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", name, major, minor);
    return core::string();
}
