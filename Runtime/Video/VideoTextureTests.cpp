// Video textures: their image memory (the warning without non-power-of-two support, the extra
// row, the black fill by buffer format, overflowing sizes), the list the audio module's hooks
// walk, and the webcam texture over an empty capture layer and over a test one.
#include "Runtime/Video/VideoTexture.h"

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Textures.h"

#include <gtest/gtest.h>

namespace videotexturetests
{
ORVEX_TEST_CLASS_REGISTRATION(RegisterTextureClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterVideoTextureClasses);

// A video texture of the tests: its update counts, its buffer format is chosen.
class CountingVideoTexture final : public BaseVideoTexture
{
public:
    // The format is fixed at construction because InitVideoMemory asks for it through
    // GetBufferTextureFormat when it picks the value for black.
    CountingVideoTexture(int32_t format) : BaseVideoTexture(kMemTexture), m_Format(format) {}
    void Update() override { ++updates; }
    int32_t GetBufferTextureFormat() const override { return m_Format; }
    int updates = 0;

private:
    int32_t m_Format;
};

// The counting device, keeping the texture of the last sampling request it received.
class SamplingGfxDevice final : public gfxtest::CountingGfxDevice
{
public:
    void SetTextureSampling(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrapU, TextureWrapMode wrapV,
                            TextureWrapMode wrapW, int anisoLevel, float mipBias, bool hasMipMap, TextureColorSpace colorSpace,
                            int compareMode) override
    {
        // The request is noted first and then passed on unchanged, so the counting base sees it as
        // if this override were not there.
        sampledTexture = texture;
        sampledFilter = filter;
        gfxtest::CountingGfxDevice::SetTextureSampling(texture, dim, filter, wrapU, wrapV, wrapW, anisoLevel, mipBias, hasMipMap, colorSpace,
                                                       compareMode);
    }
    // Zero stands for no request so far; a test can set it back to 0 to tell a new request from an
    // old one.
    TextureID sampledTexture = 0;
    // Starts at a filter other than the bilinear one the tests expect, so the default cannot
    // satisfy them.
    TextureFilterMode sampledFilter = kTexFilterNearest;
};

// Swaps process-wide state for each test: the main device, the capabilities and the webcam
// platform. The device is a member, so it outlives the objects in a test body.
class VideoTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        {
            // The inner scope ends this capture before a test body starts its own, so messages
            // from setting up the object model are not counted there.
            LogCapture quiet;
            EnsureObjectModel();
        }
        // A copy by value, taken before a test changes the capabilities; TearDown writes it back.
        m_Caps = GetGraphicsCapabilities();
        SetMainGfxDevice(&device);
    }
    void TearDown() override
    {
        // The fixture owns the device, so it must stop being the main device before the member is
        // destroyed.
        gfxtest::GiveBackMainDevice(&device, nullptr);
        GetGraphicsCapabilities() = m_Caps;
        // An empty platform drops the capture functions a test installed; the test without cameras
        // relies on finding none.
        SetWebCamPlatform(WebCamPlatform());
    }
    SamplingGfxDevice device;
    GraphicsCaps m_Caps;
};

TEST_F(VideoTextureTest, VideoMemoryHasOneRowMoreThanTheImageAndStartsBlack)
{
    GetGraphicsCapabilities().gl.npotSupport = 0;
    struct Case
    {
        int32_t format;
        uint32_t black;
    };
    // Both values are opaque black read as a little-endian 32-bit word. ARGB32 has alpha in the
    // first byte, which gives 0x000000FF = 255; BGRA32 has it in the last, which gives 0xFF000000.
    for (const Case& c : { Case{ kTexFormatARGB32, 255u }, Case{ kTexFormatBGRA32, 0xFF000000u } })
    {
        SCOPED_TRACE(c.format);
        CountingVideoTexture texture(c.format);
        LogCapture log;
        texture.InitVideoMemory(100, 50);
        // An assertion that ends the test, because the next lines index the first entry.
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("Warning! Video texture requires non-power-of-two-textures support in hardware.", log.Entries()[0].message);
        EXPECT_NE(0u, log.Entries()[0].mode & kLogModeNoStackTrace);
        // 50 image rows and one more, 100 pixels of 4 bytes each: 20400 bytes.
        EXPECT_EQ(100u * 51u * 4u, texture.GetImageAllocationSize());
        ASSERT_NE(nullptr, texture.GetImageBuffer());
        EXPECT_EQ(c.black, texture.GetImageBuffer()[0]);
        // Index 4999 is the last pixel of the image itself; the extra row begins at 5000.
        EXPECT_EQ(c.black, texture.GetImageBuffer()[100 * 50 - 1]);
        EXPECT_EQ(100, texture.GetDataWidth());
        // The texel height comes from the 50 image rows, not from the 51 allocated ones.
        EXPECT_FLOAT_EQ(1.0f / 50.0f, texture.GetTexelSizeY());
        EXPECT_TRUE(texture.WasUpdatedThisFrame());
        // 20000 bytes, 400 fewer than the allocation: the extra row is not sent to the device.
        EXPECT_EQ(100u * 50u * 4u, device.lastUpload.size());
        // A power-of-two size warns of nothing.
        log.Clear();
        // A second call on the same texture replaces the first allocation, here with 64 * 33 * 4 =
        // 8448 bytes.
        texture.InitVideoMemory(64, 32);
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(64u * 33u * 4u, texture.GetImageAllocationSize());
    }
}

TEST_F(VideoTextureTest, SizesThatOverflowLeaveNoBuffer)
{
    struct Case
    {
        int32_t width, height;
        const char* message;
    };
    // The message tells which step failed. A height of INT32_MAX leaves no room for the extra row
    // in a signed 32-bit value, while 70000 * 70000 = 4900000000 is past even the unsigned range.
    const Case cases[] = { { 4, INT32_MAX, "integer overflow in addition" }, { 70000, 70000, "integer overflow in multiplication" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        CountingVideoTexture texture(kTexFormatARGB32);
        LogCapture log;
        texture.InitVideoMemory(c.width, c.height);
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_EQ(nullptr, texture.GetImageBuffer());
        // The width is therefore no sign that a buffer exists; callers have to test the pointer.
        EXPECT_EQ(c.width, texture.GetDataWidth()) << "the new size is kept";
    }
}

TEST_F(VideoTextureTest, TheWalksReachEveryListedTextureWhilePlaying)
{
    // The table of walks is process-wide, so the one in place is kept and set back at the end.
    const VideoTextureWalks saved = GetVideoTextureWalks();
    InstallVideoTextureWalks();
    CountingVideoTexture playing(kTexFormatARGB32), stopped(kTexFormatARGB32);
    playing.AwakeAfterLoad(0);
    stopped.AwakeAfterLoad(0);
    playing.AwakeAfterLoad(0); // listed once
    // The count covers the whole list, so the list must also be empty when the test starts.
    ASSERT_EQ(2u, GetVideoTextures().size());
    playing.Play();
    GetVideoTextureWalks().updateAll();
    EXPECT_EQ(1, playing.updates);
    EXPECT_EQ(0, stopped.updates);
    GetVideoTextureWalks().pauseAll();
    EXPECT_FALSE(playing.IsPlaying());
    // Walking again after the pause shows that the update walk skips a paused texture: the count
    // stays at 1.
    GetVideoTextureWalks().updateAll();
    EXPECT_EQ(1, playing.updates);
    playing.Play();
    GetVideoTextureWalks().stopAll();
    EXPECT_FALSE(playing.IsPlaying());
    // Cleanup takes the texture off the list, which leaves the other one.
    stopped.CleanupBeforeDestroy();
    EXPECT_EQ(1u, GetVideoTextures().size());
    UninstallVideoTextureWalks();
    EXPECT_EQ(nullptr, GetVideoTextureWalks().updateAll);
    // Has to come after the uninstall, which would otherwise clear the restored table.
    SetVideoTextureWalks(saved);
}

TEST_F(VideoTextureTest, AWebcamWithoutCamerasNeverOpens)
{
    WebCamTexture* texture = Object::Produce<WebCamTexture>();
    {
        LogCapture log;
        texture->Play();
        EXPECT_EQ(1u, log.Count("No available webcams are found. Either there is no webcam connected, or they are all in use by other applications (like Skype)."));
        // Playing and created are separate states: Play sets the first even when no device could
        // be opened.
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_TRUE(texture->IsPlaying());
        EXPECT_EQ(0, texture->GetVideoRotationAngle());
        EXPECT_EQ(1u, log.Count("Accesing WebCamTexture.videoRotationAngle before it is fully inited. Returning 0"));
        EXPECT_FALSE(texture->IsVideoVerticallyMirrored());
        // The entry carries the instance ID, which ties the message to this texture.
        EXPECT_EQ(texture->GetInstanceID(), log.Entries().back().instanceID);
        // The stop and second Play force another open attempt, now by name, which fails with a
        // message of its own.
        texture->SetDeviceName(core::string("Front"));
        texture->Stop();
        texture->Play();
        EXPECT_TRUE(log.Contains("Cannot find webcam device Front."));
    }
    EXPECT_EQ(kTexFormatBGRA32, texture->GetBufferTextureFormat());
    // The four fixed answers: 0, nothing done, two identity transforms.
    EXPECT_EQ(0, texture->GetCaptureValue());
    texture->RefreshCapture();
    EXPECT_FALSE(texture->IsCreated());
    // In a 4 x 4 matrix of 16 values the indices divisible by 5 are 0, 5, 10 and 15, the diagonal.
    for (const Matrix4x4f& m : { texture->GetCaptureTransform(), texture->GetCaptureTextureTransform() })
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, m.m_Data[i]) << i;
    Object::DestroyAndFree(texture);
}

namespace capture
{
// Three equal names make the texture code invent unique ones; the differing first flag shows that
// each entry keeps its own facing.
const CameraDeviceInfo kDevices[] = { { "Cam", true }, { "Cam", false }, { "Cam", false } };
int s_Started = 0, s_Stopped = 0;
void Enumerate(void* list, WebCamDeviceCallback callback)
{
    for (const CameraDeviceInfo& device : kDevices)
        callback(list, &device);
}
// Returns the record as the capture handle. It is not null, which counts as a successful start.
void* Start(void*, int, int, int, void* record)
{
    ++s_Started;
    return record;
}
void Stop(void*) { ++s_Stopped; }
// Shared by Size and Read and left as the last test set them, so a test that depends on the size
// sets both before it opens.
int s_Width = 8, s_Height = 4;
void Size(void*, int* w, int* h)
{
    *w = s_Width;
    *h = s_Height;
}
// Writes width * height * 4 bytes, 128 for 8 x 4 and none when a side is zero. One repeated byte
// makes the comparison independent of row and channel order.
void Read(void*, void* buffer) { std::memset(buffer, 0x7F, static_cast<size_t>(s_Width) * s_Height * 4); }
int Angle(void*) { return 90; }
} // namespace capture

TEST_F(VideoTextureTest, DevicesGetUniqueNamesAndAnOpenDeviceCaptures)
{
    WebCamPlatform platform;
    platform.enumerateDevices = &capture::Enumerate;
    platform.startCapture = &capture::Start;
    platform.stop = &capture::Stop;
    platform.frameSize = &capture::Size;
    platform.readPixels = &capture::Read;
    platform.rotationAngle = &capture::Angle;
    SetWebCamPlatform(platform);
    const std::vector<WebCamTexture::Device> devices = WebCamTexture::EnumerateDevices();
    ASSERT_EQ(3u, devices.size());
    EXPECT_EQ("Cam", std::string(devices[0].name.c_str()));
    EXPECT_EQ("Cam 1", std::string(devices[1].name.c_str()));
    // The suffix goes onto the name already tried: "Cam" is taken, "Cam 1" is taken too, so the
    // third device becomes "Cam 1 2".
    EXPECT_EQ("Cam 1 2", std::string(devices[2].name.c_str()));
    EXPECT_TRUE(devices[0].isFrontFacing);
    // Selection goes by the unique name and gives the position in the enumeration, not a count
    // from one.
    EXPECT_EQ(2, WebCamTexture::SelectDevice(core::string("Cam 1 2")));

    WebCamTexture* texture = Object::Produce<WebCamTexture>();
    // The counters are globals, so they are zeroed before the open that is measured.
    capture::s_Started = capture::s_Stopped = 0;
    capture::s_Width = 8;
    capture::s_Height = 4;
    texture->SetDeviceName(core::string("Cam 1"));
    texture->Play();
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(1, capture::s_Started);
    EXPECT_EQ(90, texture->GetVideoRotationAngle());
    EXPECT_FALSE(texture->UsesImageBuffer());
    EXPECT_EQ(nullptr, texture->GetImageBuffer()) << "the frame is not the texture's size yet";
    texture->Stop();
    EXPECT_EQ(1, capture::s_Stopped);
    EXPECT_FALSE(texture->IsCreated());
    Object::DestroyAndFree(texture);
}

// A captured frame reaches the device texture through the texture's one image buffer, and a
// new frame size sets the texel size to the inverse size, or (1, 1) when either side is zero.
TEST_F(VideoTextureTest, ACapturedFrameIsUploadedAndANewSizeSetsTheTexelSize)
{
    WebCamPlatform platform;
    platform.enumerateDevices = &capture::Enumerate;
    platform.startCapture = &capture::Start;
    platform.frameSize = &capture::Size;
    platform.readPixels = &capture::Read;
    SetWebCamPlatform(platform);
    struct Case
    {
        int width, height;
        float texelX, texelY;
    };
    // 1 / 8 = 0.125 and 1 / 4 = 0.25. With one side zero the other falls back as well: 8 x 0 gives
    // 1 for x, not 0.125.
    for (const Case& c : { Case{ 8, 4, 0.125f, 0.25f }, Case{ 8, 0, 1.0f, 1.0f }, Case{ 0, 4, 1.0f, 1.0f } })
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        capture::s_Width = c.width;
        capture::s_Height = c.height;
        WebCamTexture* texture = Object::Produce<WebCamTexture>();
        texture->Play();
        ASSERT_TRUE(texture->IsCreated());
        // Plays the part of the platform reporting a frame through the record. Update then takes
        // the frame up, so the signal must come first.
        WebCamTexture::SignalNewFrame(texture->GetCaptureRecord());
        texture->Update();
        EXPECT_TRUE(texture->WasUpdatedThisFrame());
        float x = 0, y = 0;
        texture->GetTexelSize(x, y);
        EXPECT_FLOAT_EQ(c.texelX, x);
        EXPECT_FLOAT_EQ(c.texelY, y);
        if (c.width * c.height > 0)
        {
            uint32_t* frame = texture->GetImageBuffer();
            ASSERT_NE(nullptr, frame);
            // The upload and the flag left by earlier calls are wiped, so the checks below see the
            // work of UploadTextureData alone.
            device.lastUpload.clear();
            texture->ClearUpdatedThisFrame();
            texture->UploadTextureData();
            EXPECT_EQ(std::vector<uint8_t>(static_cast<size_t>(c.width) * c.height * 4, 0x7F), device.lastUpload);
            EXPECT_TRUE(texture->WasUpdatedThisFrame());
            texture->Stop();
            EXPECT_EQ(nullptr, texture->GetImageBuffer()) << "Stop frees the frame";
        }
        Object::DestroyAndFree(texture);
    }
}
namespace failingcapture
{
// A null handle means that the capture did not start, although enumeration found a device.
void* Start(void*, int, int, int, void*) { return nullptr; }
} // namespace failingcapture

// Every new frame sets the device texture's sampling, also when its size is the texture's.
TEST_F(VideoTextureTest, EveryNewFrameSetsTheSamplingOfTheDeviceTexture)
{
    WebCamPlatform platform;
    platform.enumerateDevices = &capture::Enumerate;
    platform.startCapture = &capture::Start;
    platform.frameSize = &capture::Size;
    SetWebCamPlatform(platform);
    capture::s_Width = 8;
    capture::s_Height = 4;
    WebCamTexture* texture = Object::Produce<WebCamTexture>();
    texture->Play();
    ASSERT_TRUE(texture->IsCreated());
    // The first pass changes the texture to 8 x 4; the second finds that size already set and must
    // still request the sampling.
    for (const char* frame : { "a new size", "the same size" })
    {
        SCOPED_TRACE(frame);
        // Without this reset the ID from the first pass would satisfy the second.
        device.sampledTexture = 0;
        WebCamTexture::SignalNewFrame(texture->GetCaptureRecord());
        texture->Update();
        EXPECT_EQ(texture->GetTextureID(), device.sampledTexture);
        EXPECT_EQ(kTexFilterBilinear, device.sampledFilter);
    }
    Object::DestroyAndFree(texture);
}

// Stop without an open device keeps the image and the record an open whose capture failed left;
// the next open takes that record again.
TEST_F(VideoTextureTest, StopWithoutAnOpenDeviceKeepsTheImageAndTheRecord)
{
    WebCamPlatform platform;
    platform.enumerateDevices = &capture::Enumerate;
    platform.startCapture = &failingcapture::Start;
    SetWebCamPlatform(platform);
    WebCamTexture* texture = Object::Produce<WebCamTexture>();
    // Gives the texture an image with no device involved, so there is something Stop could wrongly
    // free.
    texture->InitVideoMemory(4, 4);
    ASSERT_NE(nullptr, texture->GetImageBuffer());
    texture->Stop();
    EXPECT_NE(nullptr, texture->GetImageBuffer()) << "nothing was open to stop";
    // This open gets as far as making the record and then fails to start: the texture is playing
    // but not created.
    texture->Play();
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_TRUE(texture->IsPlaying());
    void* record = texture->GetCaptureRecord();
    EXPECT_NE(nullptr, record) << "the failed open's record stays";
    texture->Stop();
    EXPECT_FALSE(texture->IsPlaying());
    EXPECT_EQ(record, texture->GetCaptureRecord());
    texture->Play();
    // Comparing pointers shows that the same record is used and not a new one.
    EXPECT_EQ(record, texture->GetCaptureRecord()) << "the open takes the record again";
    Object::DestroyAndFree(texture);
}
} // namespace videotexturetests
