/*
 * Keeps video textures in one shared list and feeds them pixels, either from a CPU buffer the base
 * class allocates or from a camera session reached through a table of function pointers. A texture
 * joins the list in AwakeAfterLoad and leaves it on clean-up; the installed walks go over a copy
 * of that list to stop, pause, notify or update the textures. For a webcam, Play opens the device,
 * the capture layer raises a flag on a shared record, Update adopts the frame's size, and
 * GetImageBuffer later pulls the pixels on demand. The record has to outlive the capture session
 * that was given its address.
 */
#include "Runtime/Video/VideoTexture.h"

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Video/VideoCommon.h"

#include <algorithm>
#include <climits>
#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(BaseVideoTexture)
ORVEX_DEFINE_OBJECT_CLASS(WebCamTexture)

namespace videotexture_detail
{
// Each entry of this table is tested for null before it is called, so a partly filled table works
// and the missing operations are skipped or answered with a default.
WebCamPlatform s_WebCam;
VideoShellServices s_Shell;

// The list holds plain pointers and owns nothing, so a texture has to remove itself before its
// memory goes. Being a function-local static, the list is constructed on first use, whatever the
// initialization order of other globals.
std::vector<BaseVideoTexture*>& List()
{
    static std::vector<BaseVideoTexture*> list;
    return list;
}

// A power of two has a single bit set, so clearing the lowest set bit leaves zero: 8 & 7 is 0,
// while 12 & 11 is 8. The value > 0 test rejects zero and negatives, and it runs first, so value -
// 1 cannot overflow at INT32_MIN.
bool IsPowerOfTwo(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }

int32_t RenderingAPI() { return s_Shell.renderingAPI != nullptr ? s_Shell.renderingAPI() : 3; }
constexpr int32_t kRenderingAPIMetal = 4;

// ---- the walks ----------------------------------------------------------------------------------
void StopAll()
{
    for (BaseVideoTexture* texture : GetVideoTextures())
    {
        texture->Stop();
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
}

void UpdateAll()
{
    for (BaseVideoTexture* texture : GetVideoTextures())
    {
        // The flag is cleared for paused and stopped textures as well; otherwise one that was
        // updated just before pausing would go on reporting a new frame.
        texture->ClearUpdatedThisFrame();
        if (texture->IsPlaying())
            texture->Update();
    }
}

void PauseAll()
{
    for (BaseVideoTexture* texture : GetVideoTextures())
        texture->Pause();
}

void NotifyAllA()
{
    for (BaseVideoTexture* texture : GetVideoTextures())
        texture->NotifyA();
}

void NotifyAllB()
{
    for (BaseVideoTexture* texture : GetVideoTextures())
        texture->NotifyB();
}

// Callback for enumerateDevices: list is the vector that EnumerateDevices passed in, handed back
// untyped. A null device is skipped and a null name becomes an empty string, which then goes
// through the same duplicate check.
void CollectDevice(void* list, const CameraDeviceInfo* device)
{
    if (device == nullptr)
        return;
    auto* devices = static_cast<std::vector<WebCamTexture::Device>*>(list);
    WebCamTexture::Device entry;
    entry.name = device->name != nullptr ? device->name : "";
    entry.isFrontFacing = device->isFrontFacing;
    // A name already listed gets " 1", " 2", ... appended to what it is so far, until it is not.
    for (int attempt = 1;; ++attempt)
    {
        const bool taken = std::any_of(devices->begin(), devices->end(), [&entry](const WebCamTexture::Device& d) { return d.name == entry.name; });
        if (!taken)
            break;
        // Suffixes accumulate instead of replacing each other. Three cameras all called Cam become
        // "Cam", "Cam 1" and "Cam 1 2", because the third finds both "Cam" and "Cam 1" taken.
        entry.name += FormatString(" %d", attempt);
    }
    devices->push_back(entry);
}
} // namespace videotexture_detail

using namespace videotexture_detail;

// Sessions are not tied to the table that started them: later calls go through whichever table is
// installed at that time. Replacing it while a device is open would hand the old session to the
// new layer.
void SetWebCamPlatform(const WebCamPlatform& platform) { s_WebCam = platform; }
const WebCamPlatform& GetWebCamPlatform() { return s_WebCam; }
void SetVideoShellServices(const VideoShellServices& services) { s_Shell = services; }
const VideoShellServices& GetVideoShellServices() { return s_Shell; }

std::vector<BaseVideoTexture*> GetVideoTextures() { return List(); }

void InstallVideoTextureWalks()
{
    VideoTextureWalks walks;
    walks.stopAll = &StopAll;
    walks.updateAll = &UpdateAll;
    walks.pauseAll = &PauseAll;
    walks.notifyAllA = &NotifyAllA;
    walks.notifyAllB = &NotifyAllB;
    SetVideoTextureWalks(walks);
}

void UninstallVideoTextureWalks() { SetVideoTextureWalks(VideoTextureWalks()); }

void RegisterVideoTextureClasses()
{
    ObjectClassOptions abstract;
    // The class has a pure virtual Update, so no plain instance of it can be constructed.
    abstract.isAbstract = true;
    RegisterObjectClass<BaseVideoTexture>("BaseVideoTexture", BaseVideoTexture::kClassID, abstract);
    RegisterObjectClass<WebCamTexture>("WebCamTexture", WebCamTexture::kClassID);
}

// ---- BaseVideoTexture -------------------------------------------------------------------------------

BaseVideoTexture::BaseVideoTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
    // Matches the default image size of 16 x 16, so the texel size is consistent before any size
    // has been set.
    m_TexelSizeX = 1.0f / 16.0f;
    m_TexelSizeY = 1.0f / 16.0f;
}

BaseVideoTexture::~BaseVideoTexture()
{
    // A virtual call inside a destructor runs this class's own version, not an override from a
    // derived class, which is already destroyed here.
    ReleaseVideoMemory();
    // A texture destroyed without its clean-up leaves the list too.
    if (!HasRunCleanupBeforeDestroy())
        std::erase(List(), this);
}

void BaseVideoTexture::AwakeAfterLoad(int32_t awakeMode)
{
    Texture::AwakeAfterLoad(awakeMode);
    // The list is searched first because awaking can happen more than once; a second entry would
    // make the walks visit the texture twice per pass.
    std::vector<BaseVideoTexture*>& list = List();
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
}

void BaseVideoTexture::CleanupBeforeDestroy()
{
    // An ID of 0 means no device texture was created, so there is nothing to delete.
    if (GfxDevice* device = Device(); device != nullptr && m_TexID != 0)
        device->DeleteTexture(m_TexID);
    std::erase(List(), this);
    Texture::CleanupBeforeDestroy();
}

void BaseVideoTexture::SetImageSize(int32_t width, int32_t height)
{
    m_ImageWidth = width;
    m_ImageHeight = height;
    // Each side is guarded separately against division by zero: 0 x 480 gives a texel size of (1,
    // 1/480).
    m_TexelSizeX = width != 0 ? 1.0f / static_cast<float>(width) : 1.0f;
    m_TexelSizeY = height != 0 ? 1.0f / static_cast<float>(height) : 1.0f;
}

void BaseVideoTexture::ApplyVideoSamplerState()
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    device->SetTextureSampling(m_TexID, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, kTexWrapClamp, kTexWrapClamp, 1, 0.0f, false,
                               static_cast<TextureColorSpace>(GetActiveColorSpace()), 2);
}

void BaseVideoTexture::InitVideoMemory(int32_t width, int32_t height)
{
    // This only warns; the set-up below goes on with the size as requested.
    if ((!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) && GetNPOTSupport() == 0)
        LogMessage("Warning! Video texture requires non-power-of-two-textures support in hardware.", 0, "", __LINE__,
                   kLogModeScriptingWarning | kLogModeNoStackTrace, GetInstanceID());
    SetImageSize(width, height);
    if (m_UsesImageBuffer)
    {
        // The old buffer goes before the new size is checked, so after either error return the
        // image buffer is null while the new size is already stored. Code that takes the buffer
        // has to allow for null, as ExtractImage does.
        ReleaseVideoMemory();
        if (height == INT32_MAX)
        {
            ErrorString("integer overflow in addition");
            return;
        }
        // One row more than the image: the image starts one row into the allocation.
        const uint64_t pixels = static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0) + 1);
        // The product is formed in 64 bits, and the byte count must still fit in 32. With the
        // extra row, 32768 x 32766 passes at 4294836224 bytes, while 32768 x 32767 needs exactly
        // 2^32 and is refused.
        if (width < 0 || height < 0 || pixels > UINT32_MAX || pixels * 4 > UINT32_MAX)
        {
            ErrorString("integer overflow in multiplication");
            return;
        }
        m_AllocationSize = static_cast<size_t>(pixels * 4);
        m_Allocation = static_cast<uint8_t*>(AllocateMemory(m_AllocationSize, 16, GetMemoryLabel(), 0, __FILE__, __LINE__));
        // For 640 x 480 the allocation is 640 * 481 * 4 = 1231360 bytes and the image begins 2560
        // bytes in. Memory must therefore be freed through m_Allocation, not through this pointer.
        m_ImageBuffer = reinterpret_cast<uint32_t*>(m_Allocation + static_cast<size_t>(width) * 4);
        // Opaque black in both byte orders: on a little-endian machine 255 stores the bytes FF 00
        // 00 00, alpha first as ARGB32 needs, and 0xFF000000 stores alpha last.
        const uint32_t black = GetBufferTextureFormat() == kTexFormatARGB32 ? 255u : 0xFF000000u;
        std::fill(m_ImageBuffer, m_ImageBuffer + static_cast<size_t>(width) * static_cast<size_t>(height), black);
        if (GfxDevice* device = Device())
        {
            // The ID is created once and reused when the memory is set up again, so holders of the
            // ID keep a valid one across a resize.
            if (m_TexID == 0)
                m_TexID = device->CreateTextureID();
            device->UploadTexture2D(m_TexID, kTexDim2D, reinterpret_cast<const uint8_t*>(m_ImageBuffer), static_cast<size_t>(width) * height * 4, width,
                                    height, static_cast<TextureFormat>(GetBufferTextureFormat()), 1, 0, 0,
                                    static_cast<TextureColorSpace>(GetActiveColorSpace()));
            RegisterTextureID(m_TexID);
        }
        m_UpdatedThisFrame = true;
    }
    ApplyVideoSamplerState();
}

void BaseVideoTexture::UploadTextureData()
{
    if (m_ImageBuffer != nullptr)
        if (GfxDevice* device = Device())
            device->UploadTexture2D(m_TexID, kTexDim2D, reinterpret_cast<const uint8_t*>(m_ImageBuffer), static_cast<size_t>(m_ImageWidth) * m_ImageHeight * 4,
                                    m_ImageWidth, m_ImageHeight, static_cast<TextureFormat>(GetBufferTextureFormat()), 1, 0, 0,
                                    static_cast<TextureColorSpace>(GetActiveColorSpace()));
    // Without a buffer this still reports an update for textures that do not use one, such as an
    // opened webcam; a texture that should have a buffer but lacks it reports none.
    m_UpdatedThisFrame = m_ImageBuffer != nullptr || !m_UsesImageBuffer;
}

// Negative sides count as zero. The pixels are left uninitialized and the stored image size is
// untouched, so the caller fills the buffer and passes the size the texture already has.
uint32_t* BaseVideoTexture::AllocateFrameBuffer(int32_t width, int32_t height)
{
    ReleaseVideoMemory();
    m_AllocationSize = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * 4;
    m_Allocation = static_cast<uint8_t*>(AllocateMemory(m_AllocationSize, 16, GetMemoryLabel(), 0, __FILE__, __LINE__));
    m_ImageBuffer = reinterpret_cast<uint32_t*>(m_Allocation);
    return m_ImageBuffer;
}

// Clears all three fields together, so calling it again, or without a buffer, does nothing. The
// image size is kept.
void BaseVideoTexture::ReleaseVideoMemory()
{
    if (m_Allocation != nullptr)
        FreeMemory(m_Allocation, GetMemoryLabel());
    m_Allocation = nullptr;
    m_ImageBuffer = nullptr;
    m_AllocationSize = 0;
}

bool BaseVideoTexture::ExtractImage(ImageReference& destination, BlitMode blitMode, int32_t)
{
    // Goes through the virtual getter, so for a webcam this call may itself allocate the buffer
    // and read the captured frame into it.
    uint32_t* buffer = GetImageBuffer();
    if (buffer == nullptr)
        return false;
    const ImageReference source(m_ImageWidth, m_ImageHeight, m_ImageWidth * 4, static_cast<TextureFormat>(GetBufferTextureFormat()), buffer);
    destination.BlitImage(source, blitMode);
    return true;
}

// ---- WebCamTexture ----------------------------------------------------------------------------------

WebCamTexture::WebCamTexture(MemLabelIdentifier label, ObjectCreationMode mode) : BaseWebCamTexture(label, mode) {}

WebCamTexture::~WebCamTexture()
{
    if (!HasRunCleanupBeforeDestroy())
        CloseDevice();
}

void WebCamTexture::SignalNewFrame(void* captureRecord)
{
    // Runs on the capture layer's thread, so it does nothing but an atomic store; the rest of the
    // record belongs to the main thread.
    if (captureRecord != nullptr)
        static_cast<DeviceRecord*>(captureRecord)->newFrame.store(true);
}

std::vector<WebCamTexture::Device> WebCamTexture::EnumerateDevices()
{
    std::vector<Device> devices;
    if (s_WebCam.enumerateDevices != nullptr)
        s_WebCam.enumerateDevices(&devices, &CollectDevice);
    return devices;
}

// Matching uses the names after duplicates were renamed, so "Cam 1" picks the second of two
// cameras called Cam. An empty name takes the first device. The result is a position in a fresh
// enumeration, not a lasting handle.
int32_t WebCamTexture::SelectDevice(const core::string& name)
{
    const std::vector<Device> devices = EnumerateDevices();
    if (!name.empty())
    {
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].name == name)
                return static_cast<int32_t>(i);
        ErrorString((core::string("Cannot find webcam device ") + name + ".").c_str());
        return -1;
    }
    if (!devices.empty())
        return 0;
    ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by other applications (like Skype).");
    return -1;
}

void WebCamTexture::Open()
{
    SetUsesImageBuffer(false);
    const int32_t device = SelectDevice(m_DeviceName);
    if (device < 0)
        return;
    // A record left by an open whose capture failed is taken again: Stop keeps it while no device
    // is open, and making a second would lose the first.
    if (m_Device == nullptr)
        m_Device = video::VideoNew<DeviceRecord>();
    m_Device->textureID = m_TexID;
    // The record is reset before startCapture receives it, because the layer may signal a frame
    // before that call returns; resetting afterwards could wipe out the first frame.
    m_Device->newFrame.store(false);
    m_Device->bufferFilled = false;
    // The device index travels inside the pointer argument and is not an address. The frame rate
    // is truncated to a whole number, so 29.97 is requested as 29.
    void* capture = s_WebCam.startCapture != nullptr
                        ? s_WebCam.startCapture(reinterpret_cast<void*>(static_cast<intptr_t>(device)), m_RequestedWidth, m_RequestedHeight,
                                                static_cast<int>(m_RequestedFrameRate), m_Device)
                        : nullptr;
    m_Device->capture = capture;
    m_DeviceOpen = capture != nullptr;
    // With m_DeviceOpen false, Stop closes nothing and only clears the playing flag, so the record
    // stays for the next attempt.
    if (!m_DeviceOpen)
        Stop();
    // On Metal the texture would take the captured frames as its own native texture; no
    // capture layer here produces Metal textures, they all hand CPU pixels to the buffer.
    (void)kRenderingAPIMetal;
}

void WebCamTexture::CleanupBeforeDestroy()
{
    // The capture's stop call belongs to the main thread, like its start.
    CloseDevice();
    BaseWebCamTexture::CleanupBeforeDestroy();
}

void WebCamTexture::CloseDevice()
{
    if (m_Device != nullptr)
    {
        // The session is stopped before the record is deleted, since the capture layer holds the
        // record's address and may still write its flag until then.
        if (m_DeviceOpen && s_WebCam.stop != nullptr)
            s_WebCam.stop(m_Device->capture);
        video::VideoDelete(m_Device);
        m_Device = nullptr;
    }
    m_DeviceOpen = false;
}

void WebCamTexture::Play()
{
    // A paused texture still has its device open and resumes the same session; after Stop a new
    // one is started.
    if (!m_DeviceOpen)
        Open();
    if (m_DeviceOpen && s_WebCam.play != nullptr)
        s_WebCam.play(m_Device->capture);
    // The playing flag is set even if no device could be opened; Update then returns at once for
    // this texture.
    BaseVideoTexture::Play();
}

void WebCamTexture::Pause()
{
    if (m_DeviceOpen && s_WebCam.pause != nullptr)
        s_WebCam.pause(m_Device->capture);
    BaseVideoTexture::Pause();
}

void WebCamTexture::Stop()
{
    // Without an open device there is nothing to stop: the record and the image stay.
    if (m_DeviceOpen)
    {
        CloseDevice();
        ReleaseVideoMemory();
    }
    BaseVideoTexture::Stop();
}

void WebCamTexture::Update()
{
    if (!m_DeviceOpen || m_Device == nullptr || !m_Device->newFrame.load())
        return;
    // Starting from the current size means that a layer without frameSize counts as unchanged.
    int width = m_ImageWidth, height = m_ImageHeight;
    if (s_WebCam.frameSize != nullptr)
        s_WebCam.frameSize(m_Device->capture, &width, &height);
    if (width != m_ImageWidth || height != m_ImageHeight)
    {
        // A buffer of the old size cannot take the new frame, so it is dropped. Going from the
        // default 16 x 16 to 640 x 480, the next GetImageBuffer allocates 1228800 bytes and reads
        // the pixels.
        ReleaseVideoMemory();
        m_Device->bufferFilled = false;
        m_ImageWidth = width;
        m_ImageHeight = height;
        // Either side zero gives (1, 1), unlike the per-side rule of InitVideoMemory.
        const bool empty = width == 0 || height == 0;
        m_TexelSizeX = empty ? 1.0f : 1.0f / static_cast<float>(width);
        m_TexelSizeY = empty ? 1.0f : 1.0f / static_cast<float>(height);
    }
    // Every new frame sets the sampling again, whether or not its size changed.
    if (RenderingAPI() != kRenderingAPIMetal)
        ApplyVideoSamplerState();
    MarkUpdatedThisFrame();
    m_Device->newFrame.store(false);
}

uint32_t* WebCamTexture::GetImageBuffer()
{
    uint32_t* buffer = BaseWebCamTexture::GetImageBuffer();
    if (m_Device == nullptr || m_Device->bufferFilled)
        return buffer;
    int width = 0, height = 0;
    if (s_WebCam.frameSize != nullptr)
        s_WebCam.frameSize(m_Device->capture, &width, &height);
    // readPixels is given no size, so it may run only when the buffer matches the capture exactly.
    // Until Update has adopted the capture's size, the existing buffer, possibly null, is returned
    // and nothing is marked as filled.
    if (width == m_ImageWidth && height == m_ImageHeight)
    {
        if (buffer == nullptr)
            buffer = AllocateFrameBuffer(width, height);
        if (s_WebCam.readPixels != nullptr)
            s_WebCam.readPixels(m_Device->capture, buffer);
        m_Device->bufferFilled = true;
    }
    return buffer;
}

int32_t WebCamTexture::GetVideoRotationAngle() const
{
    // The record exists from the first attempt to open a device until it is closed, so asking
    // before Play or after Stop logs an error and returns 0.
    if (m_Device == nullptr)
    {
        ErrorStringObject("Accesing WebCamTexture.videoRotationAngle before it is fully inited. Returning 0", GetInstanceID());
        return 0;
    }
    return s_WebCam.rotationAngle != nullptr ? s_WebCam.rotationAngle(m_Device->capture) : 0;
}

bool WebCamTexture::IsVideoVerticallyMirrored() const
{
    if (m_Device == nullptr)
    {
        ErrorStringObject("Accesing WebCamTexture.videoVerticallyMirrored before it is fully inited. Returning false", GetInstanceID());
        return false;
    }
    return s_WebCam.isMirrored != nullptr && s_WebCam.isMirrored(m_Device->capture);
}
