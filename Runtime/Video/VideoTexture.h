// Video and webcam textures: BaseVideoTexture (237) is a texture whose pixels come from a CPU
// image buffer that a video source fills; every live video texture is in one list, which the
// engine drives through the audio module's hooks (the walks installed here: per rendered frame,
// at shutdown, when a scene load replaced the scenes). WebCamTexture (158) captures from a camera
// through the shell's capture layer (WebCamPlatform, a table the wiring installs); the layer of
// this system lists no camera, so a webcam texture never opens a device. Main thread; the
// capture layer may set a device's new-frame flag from its own thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Textures/Texture.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct EAGLContext;

// A camera as the shell's capture layer reports it (the shell only forward-declares it).
struct CameraDeviceInfo
{
    const char* name;
    bool isFrontFacing;
};
typedef void (*WebCamDeviceCallback)(void* list, const CameraDeviceInfo* device);

// The shell's camera capture layer; an empty entry behaves as the empty layer does.
struct WebCamPlatform
{
    void (*enumerateDevices)(void* list, WebCamDeviceCallback callback) = nullptr;
    void* (*startCapture)(void* device, int width, int height, int frameRate, void* captureRecord) = nullptr;
    void (*play)(void* session) = nullptr;
    void (*pause)(void* session) = nullptr;
    void (*stop)(void* session) = nullptr;
    void (*frameSize)(void* session, int* width, int* height) = nullptr;
    void (*readPixels)(void* session, void* buffer) = nullptr;
    int (*rotationAngle)(void* session) = nullptr;
    bool (*isMirrored)(void* session) = nullptr;
};
void SetWebCamPlatform(const WebCamPlatform& platform);
const WebCamPlatform& GetWebCamPlatform();

// What the video module asks of the shell's display and rendering set-up.
struct VideoShellServices
{
    EAGLContext* (*mainDisplayEAGLContext)() = nullptr;
    int32_t (*renderingAPI)() = nullptr; // 4 Metal, 3 GLES 3, 2 GLES 2 (none: 3)
};
void SetVideoShellServices(const VideoShellServices& services);
const VideoShellServices& GetVideoShellServices();

class BaseVideoTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(BaseVideoTexture, Texture)
public:
    static constexpr int32_t kClassID = 237;

    explicit BaseVideoTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~BaseVideoTexture() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    size_t GetExtraMemorySize() const override { return static_cast<size_t>(m_ImageWidth) * static_cast<size_t>(m_ImageHeight) * 4; }
    int32_t GetDataWidth() const override { return m_ImageWidth; }
    int32_t GetDataHeight() const override { return m_ImageHeight; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    // The two left empty (the shutdown walk calls them after Stop).
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference& destination, BlitMode blitMode, int32_t imageIndex) override;

    // Added operations, in slot order.
    virtual void InitVideoMemory(int32_t width, int32_t height);
    virtual void ReleaseVideoMemory();
    virtual uint32_t* GetImageBuffer() { return m_ImageBuffer; }
    virtual void UploadTextureData();
    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }
    virtual void NotifyA() {}
    virtual void NotifyB() {}
    virtual int32_t GetVideoRotationAngle() const { return 0; }
    virtual bool IsVideoVerticallyMirrored() const { return false; }
    virtual int32_t GetBufferTextureFormat() const { return kTexFormatARGB32; }

    bool WasUpdatedThisFrame() const { return m_UpdatedThisFrame; }
    void ClearUpdatedThisFrame() { m_UpdatedThisFrame = false; }
    bool UsesImageBuffer() const { return m_UsesImageBuffer; }
    // Bytes of the buffer's allocation (one row more than the image, but exactly the image for
    // a captured frame), 0 without one.
    size_t GetImageAllocationSize() const { return m_AllocationSize; }

protected:
    void SetUsesImageBuffer(bool uses) { m_UsesImageBuffer = uses; }
    void MarkUpdatedThisFrame() { m_UpdatedThisFrame = true; }
    void SetImageSize(int32_t width, int32_t height);
    // A buffer of exactly width x height pixels (no extra row) as the texture's image buffer,
    // freed like any other by `ReleaseVideoMemory`.
    uint32_t* AllocateFrameBuffer(int32_t width, int32_t height);
    void ApplyVideoSamplerState();

    int32_t m_ImageWidth = 16;
    int32_t m_ImageHeight = 16;

private:
    uint32_t* m_ImageBuffer = nullptr;
    uint8_t* m_Allocation = nullptr;
    size_t m_AllocationSize = 0;
    bool m_IsPlaying = false;
    bool m_UpdatedThisFrame = false;
    bool m_UsesImageBuffer = true;
};

class BaseWebCamTexture : public BaseVideoTexture
{
public:
    explicit BaseWebCamTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : BaseVideoTexture(label, mode) {}
    const core::string& GetDeviceName() const { return m_DeviceName; }
    void SetDeviceName(const core::string& name) { m_DeviceName = name; }
    virtual bool IsCreated() const = 0;

protected:
    core::string m_DeviceName;
};

// Registered with BaseVideoTexture as its base (BaseWebCamTexture has no type record of its own).
class WebCamTexture : public BaseWebCamTexture
{
    ORVEX_DECLARE_OBJECT_CLASS(WebCamTexture, BaseVideoTexture)
public:
    static constexpr int32_t kClassID = 158;

    explicit WebCamTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~WebCamTexture() override;
    void CleanupBeforeDestroy() override;

    uint32_t* GetImageBuffer() override;
    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    int32_t GetVideoRotationAngle() const override;
    bool IsVideoVerticallyMirrored() const override;
    int32_t GetBufferTextureFormat() const override { return kTexFormatBGRA32; }
    bool IsCreated() const override { return m_DeviceOpen; }
    // Fixed answers: no capture layer of this system adds anything to what the frames carry, so
    // no extra value, nothing to refresh, and the capture's and its texture's transforms are
    // the identity.
    virtual int32_t GetCaptureValue() const { return 0; }
    virtual void RefreshCapture() {}
    virtual Matrix4x4f GetCaptureTransform() const { return Matrix4x4f::identity; }
    virtual Matrix4x4f GetCaptureTextureTransform() const { return Matrix4x4f::identity; }

    void SetRequestedSize(int32_t width, int32_t height)
    {
        m_RequestedWidth = width;
        m_RequestedHeight = height;
    }
    void SetRequestedFrameRate(float rate) { m_RequestedFrameRate = rate; }

    // The devices the capture layer reports, each with a name unique among those before it
    // (" 1", " 2", ... appended until it is).
    struct Device
    {
        core::string name;
        bool isFrontFacing = false;
    };
    static std::vector<Device> EnumerateDevices();
    // The device's index, or -1 after logging why none fits.
    static int32_t SelectDevice(const core::string& name);
    // What the capture layer calls, from any thread, with the record it was handed at
    // `startCapture` when a new frame is ready.
    static void SignalNewFrame(void* captureRecord);
    // The record handed to the capture layer, null while no device is open.
    void* GetCaptureRecord() const { return m_Device; }

private:
    struct DeviceRecord
    {
        void* capture = nullptr;
        TextureID textureID = 0;
        std::atomic<bool> newFrame{ false };
        bool bufferFilled = false;
    };
    void Open();
    void CloseDevice();

    int32_t m_RequestedWidth = 0;
    int32_t m_RequestedHeight = 0;
    float m_RequestedFrameRate = 0;
    bool m_DeviceOpen = false;
    DeviceRecord* m_Device = nullptr;
};

// Every live video texture, in registration order (a copy: a texture may go while the caller
// walks).
std::vector<BaseVideoTexture*> GetVideoTextures();
// The audio module's walks over the list, installed by the video module.
void InstallVideoTextureWalks();
void UninstallVideoTextureWalks();
// The two texture classes.
void RegisterVideoTextureClasses();
