/*
 * Turns command-line options, the processor count and the selected API into a graphics device, and
 * keeps the process-wide pointers to it. CreateMainGfxDevice works out the creation flags and
 * hands them to CreateGfxDevice, which makes either a direct device or a client; a null result
 * ends the sequence early. The subsystems around it are reached through the hooks of
 * GetGfxDeviceSetupServices, which must be installed before creation to take part. Lookups prefer
 * a thread's render-job device or the registered executing device and fall back to the main one.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceCreationCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderBufferIdMap.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Threads/CurrentThread.h"

#include <atomic>
#include <new>

namespace gfxdevicesetup_detail
{
std::atomic<int> s_ThreadingOption{ kGfxThreadingOptionAuto };
// Set by CreateGfxDevice: 1 for a client with a render thread, 2 for a client without one, 0 when
// the client could not be made. Creating a direct device leaves it as it was.
std::atomic<int> s_ThreadingMode{ 0 };
std::vector<core::string> s_RecognisedOptions;
GfxDevice* s_MainDevice = nullptr;
GfxDevice* s_ExecutingDevice = nullptr;
std::atomic<ThreadId> s_ExecutingThread{};
} // namespace gfxdevicesetup_detail

// The table is built on the first call, so an owner can install its hooks during static
// initialisation whatever the order of the source files.
GfxDeviceSetupServices& GetGfxDeviceSetupServices()
{
    static GfxDeviceSetupServices services;
    return services;
}

// The order of the table decides, not the order on the command line: with both -force-gfx-mt and
// -force-gfx-direct given, direct wins. When no option is present the list is emptied but the
// stored threading option keeps its value.
void ReadGfxThreadingOptions()
{
    using namespace gfxdevicesetup_detail;
    s_RecognisedOptions.clear();
    const char* const names[] = { "force-gfx-direct", "force-gfx-st", "force-gfx-mt" };
    const int modes[] = { kGfxThreadingOptionDirect, kGfxThreadingOptionSingleThreaded, kGfxThreadingOptionMultiThreaded };
    for (int i = 0; i < 3; ++i)
    {
        if (HasArgument(names[i]))
        {
            s_RecognisedOptions.push_back(core::string("-") + names[i]);
            s_ThreadingOption = modes[i];
            return;
        }
    }
}

const std::vector<core::string>& GetRecognisedGfxOptions() { return gfxdevicesetup_detail::s_RecognisedOptions; }
int GetGfxThreadingOption() { return gfxdevicesetup_detail::s_ThreadingOption; }
void SetGfxThreadingOption(int mode) { gfxdevicesetup_detail::s_ThreadingOption = mode; }
void SetGfxThreadingMode(int mode) { gfxdevicesetup_detail::s_ThreadingMode = mode; }
int GetGfxThreadingMode() { return gfxdevicesetup_detail::s_ThreadingMode; }

RendererKind RendererKindForAPI(int api)
{
    switch (api)
    {
    case 2: return kRendererOpenGLES20;
    case 3: return kRendererOpenGLES3x;
    case 4: return kRendererMetal;
    default: return kRendererNone;
    }
}

// Bit kind - 1 of the mask says whether the kind can run behind a client. Metal is 16 and bit 15
// is set; OpenGL ES 3 is 11 and bit 10 is clear. The range test comes first because shifting by a
// negative count, or by 32 and more, is undefined.
bool RendererSupportsClient(int kind)
{
    return kind >= 1 && kind <= 32 && ((0x0038B803u >> (kind - 1)) & 1u) != 0;
}

namespace gfxdevicesetup_detail
{
GfxDevice* CreateRealGfxDeviceOfKind(RendererKind kind)
{
    switch (kind)
    {
    case kRendererOpenGLES20:
    case kRendererOpenGLES3x:
    case kRendererOpenGLCore:
        return CreateGfxDeviceGLES(kind);
    case kRendererMetal:
        return GetGfxDeviceSetupServices().createMetalDevice != nullptr ? GetGfxDeviceSetupServices().createMetalDevice() : nullptr;
    default:
        return nullptr;
    }
}
} // namespace gfxdevicesetup_detail

// A device whose construction could not have its memory undoes itself and throws; the caller
// sees a device that could not be created.
GfxDevice* CreateRealGfxDevice(RendererKind kind, bool)
{
    try
    {
        return gfxdevicesetup_detail::CreateRealGfxDeviceOfKind(kind);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// The direct flag outranks the threaded one. For a client the threading mode is published before
// creation, so code that runs during creation already reads it, and it goes back to 0 if no client
// results. Running out of memory ends the same way as a null client.
GfxDevice* CreateGfxDevice(RendererKind kind, uint32_t flags)
{
    if (flags & kGfxCreateDirect)
        return CreateRealGfxDevice(kind);
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    PrintToConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? 1 : 2);
    GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    GfxDevice* client = nullptr;
    try
    {
        client = services.createClientDevice != nullptr ? services.createClientDevice(kind, flags) : CreateGfxDeviceClient(kind, flags);
    }
    catch (const std::bad_alloc&)
    {
    }
    if (client == nullptr)
        SetGfxThreadingMode(0);
    return client;
}

namespace gfxdevicesetup_detail
{
uint32_t NextDynamicVBOFrame()
{
    const GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    return services.advanceDynamicVBOFrame != nullptr ? services.advanceDynamicVBOFrame() : 0;
}
} // namespace gfxdevicesetup_detail

// Together with GfxDeviceFinishFrameGeometry this advances the dynamic buffers: the two test
// DoesFrameEndInRender in opposite senses, so a device advances in one of them and not in both.
// DestroyMainGfxDevice does not remove the hook; the null test makes it return at once when there
// is no device.
void GfxDeviceFrameUpdate()
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr || device->DoesFrameEndInRender())
        return;
    device->WaitForAsyncJobs();
    device->AdvanceDynamicBufferFrame(gfxdevicesetup_detail::NextDynamicVBOFrame());
}

void GfxDeviceFinishFrameGeometry()
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr)
        return;
    // Comes before the frame-end test because the fences are due for both kinds of device.
    device->SubmitAllGeometryJobFences();
    if (!device->DoesFrameEndInRender())
        return;
    if (device->UsesGraphicsJobsLocking())
        device->WaitForAsyncJobs();
    device->AdvanceDynamicBufferFrame(gfxdevicesetup_detail::NextDynamicVBOFrame());
}

CallbackList<>& GetWillCreateMainGfxDeviceCallbacks()
{
    static CallbackList<> s_List;
    return s_List;
}

GfxDevice* CreateMainGfxDevice(uint32_t flags)
{
    using namespace gfxdevicesetup_detail;
    GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    if (HasArgument("force-gfx-jobs"))
    {
        const core::string value = GetFirstValueForArgument("force-gfx-jobs");
        // Any value but exactly "off" turns the jobs on. "Native" therefore enables them and
        // leaves the mode alone, as it matches neither name below.
        const bool on = value != "off";
        if (services.setGraphicsJobs != nullptr)
            services.setGraphicsJobs(on);
        if (services.setGraphicsJobsMode != nullptr)
        {
            if (value == "native")
                services.setGraphicsJobsMode(0);
            else if (value == "legacy")
                services.setGraphicsJobsMode(1);
        }
    }
    const bool secondary = (flags & kGfxCreateSecondary) != 0;
    if (!secondary)
        GetWillCreateMainGfxDeviceCallbacks().Invoke();

    const int cores = services.processorCount != nullptr ? services.processorCount() : 1;
    const bool allowed = !HasArgument("batchmode") && !HasArgument("runTests") && !HasArgument("runEditorTests") && !HasArgument("automated");
    const int mode = s_ThreadingOption;
    // The multi-threaded option wins even on one core or in batch mode. Automatic mode needs more
    // than one core and none of the four unattended-run arguments: 4 cores give a threaded client,
    // 4 cores with -batchmode do not.
    const bool threaded = mode == kGfxThreadingOptionMultiThreaded || (mode != kGfxThreadingOptionSingleThreaded && cores > 1 && allowed);
    const RendererKind kind = RendererKindForAPI(services.selectedRenderingAPI != nullptr ? services.selectedRenderingAPI() : 0);
    const bool direct = mode == kGfxThreadingOptionDirect || !RendererSupportsClient(kind);
    // The caller's flags are only added, so a caller can ask for a direct device but cannot undo a
    // choice made above.
    const uint32_t deviceFlags = (threaded ? kGfxCreateThreaded : 0u) | (direct ? kGfxCreateDirect : 0u) | flags;

    GfxDevice* device = CreateGfxDevice(kind, deviceFlags);
    if (device == nullptr)
        return nullptr;
    // Set before the steps below, so that whatever they call finds the new device through
    // GetMainGfxDevice. A secondary device never replaces the main one.
    if (!secondary)
        s_MainDevice = device;
    // The project's colour space, as the loaded player settings give it, decides from the first
    // frame whether the device writes sRGB.
    device->SetColorSpaceLinear(GetColorSpace() == 1);
    FinishGraphicsCapabilities();
    if (!secondary)
    {
        CreateTextureIdMap();
        CreateRenderBufferIdMap();
        if (services.setBackBufferActive != nullptr)
            services.setBackBufferActive();
        GetPlayerLoopCallbacks()[kPlayerLoopGraphicsDeviceFrameUpdate] = &GfxDeviceFrameUpdate;
    }
    if (services.notifyGfxInited != nullptr)
        services.notifyGfxInited();
    // What keeps device content (font glyph textures) makes it now that a device can hold it.
    if (!secondary)
    {
        g_GfxDeviceCreatedCallbacks.Invoke();
        // The engine's global list for the main device (the VR device manager loads its device now).
        GetGlobalCallbacks().didCreateGfxDevice.Invoke();
    }
    return device;
}

void DestroyMainGfxDevice()
{
    using namespace gfxdevicesetup_detail;
    if (s_MainDevice == nullptr)
        return;
    // What holds device resources lets go of them while the device can still free them.
    g_GfxDeviceDestroyingCallbacks.Invoke();
    GfxDevice* device = s_MainDevice;
    // The destructor is called by hand and the block returned under its label, since plain delete
    // would not give the memory back to the labelled allocator. The pointer is cleared last, so
    // code run by the destructor still finds a main device.
    device->~GfxDevice();
    FreeLabelled(device, kMemGfxDevice);
    s_MainDevice = nullptr;
    GetGraphicsCapabilities().ClearDeviceStrings();
    GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    if (services.releaseShaderGfxResources != nullptr)
        services.releaseShaderGfxResources();
    DestroyTextureIdMap();
    DestroyRenderBufferIdMap();
}

namespace gfxdevicesetup_detail
{
thread_local GfxDevice* t_RenderJobDevice = nullptr;
}

void SetMainGfxDevice(GfxDevice* device) { gfxdevicesetup_detail::s_MainDevice = device; }
GfxDevice* GetMainGfxDevice()
{
    using namespace gfxdevicesetup_detail;
    return t_RenderJobDevice != nullptr ? t_RenderJobDevice : s_MainDevice;
}
void SetRenderJobThreadDevice(GfxDevice* device) { gfxdevicesetup_detail::t_RenderJobDevice = device; }
// Looks at the main pointer alone; a render-job device set for the calling thread does not count.
bool IsGfxDeviceCreated() { return gfxdevicesetup_detail::s_MainDevice != nullptr; }

GfxDevice* GetExecutingGfxDevice()
{
    using namespace gfxdevicesetup_detail;
    return s_ExecutingDevice != nullptr ? s_ExecutingDevice : s_MainDevice;
}

bool IsExecutingGfxDeviceThread()
{
    using namespace gfxdevicesetup_detail;
    // With no executing device registered, every thread passes.
    return s_ExecutingDevice == nullptr || pthread_equal(s_ExecutingThread.load(), GetCurrentThreadID());
}

// Must be called on the thread that will execute the device's work, because the calling thread is
// the one recorded.
void RegisterExecutingDevice(GfxDevice* device)
{
    gfxdevicesetup_detail::s_ExecutingDevice = device;
    gfxdevicesetup_detail::s_ExecutingThread = GetCurrentThreadID();
}

void SetExecutingThread() { gfxdevicesetup_detail::s_ExecutingThread = GetCurrentThreadID(); }

void DestroyExecutingDevice()
{
    using namespace gfxdevicesetup_detail;
    if (s_ExecutingDevice == nullptr)
        return;
    s_ExecutingDevice->~GfxDevice();
    FreeLabelled(s_ExecutingDevice, kMemGfxDevice);
    // From here GetExecutingGfxDevice falls back to the main device and IsExecutingGfxDeviceThread
    // is true on every thread.
    s_ExecutingDevice = nullptr;
}
