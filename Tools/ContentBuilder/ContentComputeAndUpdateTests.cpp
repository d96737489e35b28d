// The content builder's compute shader and custom render texture update shader on the headless
// OpenGL ES device, each stored and loaded as the player loads assets.
#include "Tools/ContentBuilder/ContentShaders.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GLESLevelScope.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/CustomRenderTexture.h"
#include "Runtime/Renderers/CustomRenderTextureManager.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/Testing/CommandStreamRecording.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shading/ComputeShader.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/TextureCopy.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <unistd.h>
#include <vector>

namespace contentcomputetests_detail
{
// The objects written into one file by the engine's writer (local IDs 1, 2, ...), loaded from it
// by the persistent manager and awoken; the loaded objects in the same order.
std::vector<Object*> LoadFromFile(std::initializer_list<Object*> made)
{
    ObjectFileWriter writer;
    int64_t localID = 0;
    for (Object* object : made)
        writer.AddObject(*object, ++localID);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    char path[] = "/tmp/orvex-content-compute-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), core::string(path)));
    InitPersistentManager();
    PersistentManager& manager = GetPersistentManager();
    EXPECT_EQ(manager.LoadFileCompletely(path), 0);
    std::vector<Object*> loaded;
    for (int64_t i = 1; i <= localID; ++i)
        loaded.push_back(PPtr<Object>(manager.GetInstanceIDFromPathAndLocalID(path, i)));
    unlink(path);
    return loaded;
}

std::vector<uint32_t> ReadBuffer(GfxDevice& device, const ComputeBuffer& buffer)
{
    std::vector<uint32_t> values(buffer.GetCount(), 0xFFFFFFFFu);
    device.GetComputeBufferData(buffer.GetBufferID(), values.data(), values.size() * 4);
    return values;
}

int32_t Name(const char* name) { return FastPropertyName::IndexOf(name).index; }

void RecordCopyCounter(RenderingCommandBuffer& buffer, const ComputeBuffer* source, const ComputeBuffer* destination, uint32_t offset)
{
    const uint32_t kind = kRenderingCommandCopyCounterValue;
    const CopyCounterValueRecord record{ source, destination, offset, 0 };
    commandstreamtest::RecordCommand(buffer, &kind, 4, &record, sizeof(record));
}

// The main device for the scope.
class MainDeviceScope
{
public:
    explicit MainDeviceScope(GfxDevice* device) : m_Previous(GetMainGfxDevice()) { SetMainGfxDevice(device); }
    ~MainDeviceScope() { SetMainGfxDevice(m_Previous); }
    MainDeviceScope(const MainDeviceScope&) = delete;
    MainDeviceScope& operator=(const MainDeviceScope&) = delete;

private:
    GfxDevice* m_Previous;
};

double s_Clock = 0.0;

// The core player loop with the render targets' frame update, a time manager and a clock the
// test moves; the previous loop given back at the end.
class CorePlayerLoopScope
{
public:
    // The time manager is an object of its own (an instance ID), as a player's is: the frame
    // updates tell one run's time manager from the next by it.
    CorePlayerLoopScope() : m_Callbacks(GetPlayerLoopCallbacks()), m_Services(GetPlayerLoopServices()), m_Time(Object::Produce<TimeManager>())
    {
        SetElapsedSecondsFunction([] { return s_Clock; });
        s_Clock = 1.0;
        m_Time->ResetToDefaults();
        SetGameManager(kTimeManagerSlot, m_Time);
        GetPlayerLoopCallbacks().Clear();
        RegisterCorePlayerLoopCallbacks();
        GetPlayerLoopCallbacks()[kPlayerLoopMemoryFrameMaintenance] = nullptr; // the process's allocators are not this test's
        PlayerLoopServices services;
        services.renderTargetsFrameUpdate = &UpdateCustomRenderTexturesForFrame;
        SetPlayerLoopServices(services);
        SetIsRenderingFrame(true);
    }
    ~CorePlayerLoopScope()
    {
        GetPlayerLoopCallbacks() = m_Callbacks;
        SetPlayerLoopServices(m_Services);
        SetGameManager(kTimeManagerSlot, nullptr);
        Object::DestroyAndFree(m_Time);
        SetElapsedSecondsFunction(nullptr);
    }
    CorePlayerLoopScope(const CorePlayerLoopScope&) = delete;
    CorePlayerLoopScope& operator=(const CorePlayerLoopScope&) = delete;
    void Frame()
    {
        s_Clock += 1.0 / 60.0;
        PlayerLoop();
    }

private:
    PlayerLoopCallbacks m_Callbacks;
    PlayerLoopServices m_Services;
    TimeManager* m_Time;
};

// The texture's pixels, RGBA32 rows from the bottom.
std::vector<uint8_t> ReadTexture(GfxDevice& device, RenderTexture* texture, int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    EXPECT_TRUE(RenderTexture::SetActive(texture));
    ImageReference image(width, height, width * 4, kTexFormatRGBA32, pixels.data());
    EXPECT_TRUE(device.ReadPixelsToImage(image, 0, 0, width, height, 0, 0));
    RenderTexture::SetActive(nullptr);
    return pixels;
}
} // namespace contentcomputetests_detail

using namespace contentcomputetests_detail;

// The test compute shader on OpenGL ES 3.1: "Scale" dispatched straight from the asset and then
// indirectly from a command buffer, each read back; "Append" run from a command buffer fills the
// buffer through its counter, whose value the buffer copies out.
TEST(ContentComputeGLES, TheTestComputeShadersKernelsWriteBuffersThatAreReadBack)
{
    GFX_REQUIRE_EGL();
    StartContentBuilderEngine();
    gfxtest::GLESLevelScope scope(kGLLevelES31);
    GfxDeviceGLES* device = scope.Device();
    if (device == nullptr)
        GTEST_SKIP() << "no OpenGL ES 3.1 device on this machine";
    if (!GetGraphicsCapabilities().gl.hasComputeShaders)
        GTEST_SKIP() << "the driver offers no compute shaders: " << GetGraphicsCapabilities().versionString;
    MainDeviceScope main(device);
    ComputeShader* made = MakeContentTestComputeShader();
    ComputeShader* shader = static_cast<ComputeShader*>(LoadFromFile({ made })[0]);
    ASSERT_NE(shader, nullptr);
    LogCapture log;
    ASSERT_EQ(shader->GetKernelCount(), 2);
    ASSERT_EQ(shader->GetConstantBufferCount(), 1) << "the programs report their block";

    std::vector<uint32_t> expected(256);
    std::iota(expected.begin(), expected.end(), 0u);
    ComputeBuffer data(256, 4, 0);
    device->SetComputeBufferData(data.GetBufferID(), expected.data(), expected.size() * 4);
    const uint32_t multiplier = 3, addend = 5;
    EXPECT_TRUE(shader->SetValueParam(FastPropertyName::IndexOf("multiplier"), 4, &multiplier));
    EXPECT_TRUE(shader->SetValueParam(FastPropertyName::IndexOf("addend"), 4, &addend));
    EXPECT_TRUE(shader->SetBufferParam(0, FastPropertyName::IndexOf("Data"), data.GetBufferID()));
    EXPECT_TRUE(shader->Dispatch(0, 4, 1, 1));
    for (uint32_t& v : expected)
        v = v * 3 + 5;
    EXPECT_EQ(ReadBuffer(*device, data), expected);

    // New values from a command buffer, four groups from an argument buffer.
    ComputeBuffer arguments(3, 4, 0x100);
    const uint32_t groups[3] = { 4, 1, 1 };
    device->SetComputeBufferData(arguments.GetBufferID(), groups, sizeof(groups));
    ComputeBuffer appended(8, 4, ComputeBuffer::kComputeBufferAppend), count(2, 4, 0);
    device->SetComputeBufferData(appended.GetBufferID(), std::vector<uint32_t>(8, 0).data(), 32);
    device->SetComputeBufferData(count.GetBufferID(), std::vector<uint32_t>(2, 0).data(), 8);
    device->SetComputeBufferCounter(appended.GetBufferID(), 0);
    const int32_t id = shader->GetInstanceID();
    const uint32_t twice = 2, one = 1;
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("compute");
    using commandstreamtest::Record;
    Record(*buffer, SetComputeParamBytesCommand{ kRenderingCommandSetComputeParamBytes, id, Name("multiplier"), 4 }, &twice, 4);
    Record(*buffer, SetComputeParamBytesCommand{ kRenderingCommandSetComputeParamBytes, id, Name("addend"), 4 }, &one, 4);
    Record(*buffer, DispatchComputeCommand{ kRenderingCommandDispatchCompute, id, 0, 0, 0, 0, static_cast<uint32_t>(arguments.GetBufferID()), 0 });
    Record(*buffer, SetComputeBufferParamCommand{ kRenderingCommandSetComputeBufferParam, id, 1, Name("Data"), static_cast<uint32_t>(appended.GetBufferID()) });
    Record(*buffer, DispatchComputeCommand{ kRenderingCommandDispatchCompute, id, 1, 5, 1, 1, 0, 0 });
    RecordCopyCounter(*buffer, &appended, &count, 4);
    ExecuteCommandBuffer(*buffer, GetGlobalShaderContext(), nullptr, 0);
    buffer->ReleaseExecutionState();
    buffer->Release();

    for (uint32_t& v : expected)
        v = v * 2 + 1;
    EXPECT_EQ(ReadBuffer(*device, data), expected);
    std::vector<uint32_t> slots = ReadBuffer(*device, appended);
    std::sort(slots.begin(), slots.begin() + 5); // the groups take their slots in any order
    EXPECT_EQ(slots, (std::vector<uint32_t>{ 100, 101, 102, 103, 104, 0, 0, 0 }));
    EXPECT_EQ(ReadBuffer(*device, count), (std::vector<uint32_t>{ 0, 5 }));
    EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;

    DestroyObjectHighLevel(shader, true);
    DestroyObjectHighLevel(made, true);
}

// A 64 x 64 custom render texture updated every frame by the content's colour shader with
// "_Color" (0, 0, 1, 1) over a red initial colour: after one frame of the core loop its pixels
// are the update's blue, and a copy into a second texture reads the same.
TEST(ContentCustomRenderTextureGLES, OneFrameOfTheColourShaderPaintsTheTextureAndACopyReadsTheSame)
{
    GFX_REQUIRE_EGL();
    StartContentBuilderEngine();
    gfxtest::GLESLevelScope scope(kGLLevelES30);
    GfxDeviceGLES* device = scope.Device();
    if (device == nullptr)
        GTEST_SKIP() << "no OpenGL ES 3 device";
    MainDeviceScope main(device);
    Shader* madeShader = MakeContentShader(GetContentCustomRenderTextureColourShaderSource());
    Material* madeMaterial = Object::Produce<Material>();
    madeMaterial->SetShader(madeShader);
    madeMaterial->GetSavedProperties().m_Colors[FastPropertyName::IndexOf("_Color")] = ColorRGBA(0, 0, 1, 1);
    const std::vector<Object*> loaded = LoadFromFile({ madeShader, madeMaterial });
    Material* material = static_cast<Material*>(loaded[1]);
    ASSERT_NE(material, nullptr);
    ASSERT_TRUE(material->GetShader() != nullptr && material->GetShader()->IsSupported());
    LogCapture log;
    CorePlayerLoopScope loop;

    CustomRenderTexture* texture = Object::Produce<CustomRenderTexture>();
    CustomRenderTexture* copy = Object::Produce<CustomRenderTexture>();
    for (CustomRenderTexture* t : { texture, copy })
    {
        t->SetWidth(64);
        t->SetHeight(64);
    }
    texture->SetMaterial(material);
    texture->m_InitColor = ColorRGBA(1, 0, 0, 1);
    texture->m_InitializationMode = CustomRenderTexture::kUpdateOnLoad;
    texture->m_UpdateMode = CustomRenderTexture::kUpdateRealtime;
    for (CustomRenderTexture* t : { texture, copy })
        t->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    loop.Frame();
    ASSERT_TRUE(texture->IsCreated());
    ASSERT_TRUE(copy->Create());
    ASSERT_TRUE(CopyTexture(texture, copy));

    for (CustomRenderTexture* t : { texture, copy })
    {
        SCOPED_TRACE(t == texture ? "the updated texture" : "its copy");
        const std::vector<uint8_t> pixels = ReadTexture(*device, t, 64, 64);
        size_t wrong = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (std::vector<int>(pixels.begin() + i, pixels.begin() + i + 4) != std::vector<int>{ 0, 0, 255, 255 })
                ++wrong;
        EXPECT_EQ(wrong, 0u) << "first pixel " << int(pixels[0]) << ", " << int(pixels[1]) << ", " << int(pixels[2]) << ", " << int(pixels[3]);
    }
    EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;

    for (Object* object : std::initializer_list<Object*>{ copy, texture, loaded[1], loaded[0], madeMaterial, madeShader })
        DestroyObjectHighLevel(object, true);
}
