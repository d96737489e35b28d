// Rendering command buffers on a recording null device: command sizes and placement, the walk's
// unknown kinds and its bound check (the restore step still runs), temporary textures and their
// lookup, the restore of render targets and what a replay leaves set, event lists (copies,
// masks, counts), the draws that take render-node slots (DrawMesh, DrawRenderer), and the compute
// kinds on a device that records compute calls.
#include "Runtime/Renderers/RenderingCommandBuffer.h"

#include "Runtime/Camera/Testing/BlitTestSupport.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Renderers/Testing/CommandStreamRecording.h"
#include "Runtime/Shading/ComputeShader.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Testing/ComputeTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using cameratest::RegisterTestCameraClasses;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTestCameraClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterMeshRendererClasses);

namespace renderingcommandbuffertests
{
using namespace commandstreamtest;

// Keeps the bound render targets, so that saving and restoring them can be seen.
class TargetDevice : public shadertest::ProgramDevice
{
public:
    // The null renderer kind means no real graphics API is involved. The overrides below record
    // calls or hand back what was last bound.
    TargetDevice() : ProgramDevice(kRendererNone) {}
    // Keeps the binding twice: `bound` is the current state that the getters below answer from,
    // and `bindings` is the history that lets a test prove no rebinding took place.
    void ApplyRenderTargets(const RenderTargetBinding& binding) override
    {
        bound = binding;
        bindings.push_back(binding);
    }
    // Code that saves the targets before a replay can read back what was bound here. An index at
    // or past the colour count gives null, so stale entries of the array are not reported as
    // active.
    RenderSurfaceBase* GetActiveColorTarget(int index) override { return index < bound.colorCount ? bound.color[index] : nullptr; }
    RenderSurfaceBase* GetActiveDepthTarget() override { return bound.depth; }
    int GetActiveTargetCount() override { return bound.colorCount; }
    void Clear(uint32_t flags, const float color[4], float, int) override
    {
        // The target is taken from the binding at the time of the clear. A later restore therefore
        // can't change which surface the entry names.
        clears.push_back(Cleared{ flags, bound.color[0], { color[0], color[1], color[2], color[3] } });
    }
    struct Cleared
    {
        uint32_t flags;
        RenderSurfaceBase* target;
        float color[4];
    };
    void DrawWithoutVertices(PrimitiveTopology topology, int vertexCount, int instanceCount) override
    {
        draws.push_back({ int(topology), vertexCount, instanceCount });
    }
    // Mesh buffers exist (so meshes upload) and their draws are kept with the world matrix.
    struct MeshBuffer : GfxBuffer
    {
    };
    class Declaration : public VertexDeclaration
    {
    };
    // Gives out a raw pointer while the device keeps ownership. The entries are unique_ptrs, so a
    // buffer's address stays the same when the vector grows. The contents are dropped, but the
    // description is stored on the buffer for code that asks for it.
    GfxBuffer* CreateBuffer(const BufferDesc& desc, const void*, uint32_t) override
    {
        meshBuffers.push_back(std::make_unique<MeshBuffer>());
        meshBuffers.back()->m_Desc = desc;
        return meshBuffers.back().get();
    }
    void UpdateBuffer(GfxBuffer*, const void*, uint32_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        // Matches by address and destroys the buffer as its owner leaves the vector. A pointer
        // that is not in the list removes nothing.
        meshBuffers.erase(std::remove_if(meshBuffers.begin(), meshBuffers.end(), [buffer](const std::unique_ptr<MeshBuffer>& b) { return b.get() == buffer; }),
                          meshBuffers.end());
    }
    // One declaration serves whatever layout is asked for, because the tests look at draw ranges
    // and not at vertex formats.
    VertexDeclaration* GetVertexDeclaration(const VertexLayoutKey&) override { return &declaration; }
    struct MeshDraw
    {
        int32_t indexCount, firstIndexByte;
        float worldX; // the world matrix's x translation
    };
    void DrawBuffers(GfxBuffer*, const VertexStreamBinding*, int, const DrawRange* ranges, int rangeCount, VertexDeclaration*, uint32_t) override
    {
        // Records the first range of a call and skips calls with none, so one entry stands for one
        // draw call. The world matrix is read now, at draw time, which shows whether the command's
        // matrix was in force when its mesh was drawn.
        if (rangeCount > 0)
            meshDraws.push_back(MeshDraw{ ranges[0].indexCount, ranges[0].firstIndexByte, GetWorldMatrix().Get(0, 3) });
    }
    void DrawBuffersIndirect(GfxBuffer*, const VertexStreamBinding*, int, VertexDeclaration*, PrimitiveTopology, ComputeBufferID args, uint32_t offset,
                             uint32_t) override
    {
        // The argument buffer's ID and byte offset are kept as a pair of ints, so a test can
        // compare a whole list of draws with a literal one.
        indirectDraws.push_back({ int(args), int(offset) });
    }
    std::vector<std::vector<int>> indirectDraws;
    std::vector<std::unique_ptr<MeshBuffer>> meshBuffers;
    Declaration declaration;
    std::vector<MeshDraw> meshDraws;

    RenderTargetBinding bound;
    std::vector<RenderTargetBinding> bindings;
    std::vector<std::vector<int>> draws;
    std::vector<Cleared> clears;
};

class CommandBufferFixture : public testing::Test
{
protected:
    // The capabilities are saved after the environment is built, and TearDown puts them back
    // before the environment goes. The environment is thus taken down with the capabilities as
    // they stood when SetUp saved them.
    void SetUp() override
    {
        environment.reset(new blittest::BlitEnvironment(device, objects));
        // The recording device keeps no viewport: its clears stand for clears of the viewport. It
        // draws instances and indirect arguments.
        savedCaps = GetGraphicsCapabilities();
        // This is a reference to the global capabilities, so the assignments below change them for
        // the whole process. The copy in `savedCaps` has to be made first.
        GraphicsCaps& caps = GetGraphicsCapabilities();
        caps.clearHonoursViewport = caps.hasInstancing = caps.hasDrawIndirect = true;
    }
    void TearDown() override
    {
        GetGraphicsCapabilities() = savedCaps;
        // Drops the reference that Create gave to each buffer, while the environment still exists.
        // A test that needs its temporaries or materials let go earlier calls
        // ReleaseExecutionState itself.
        for (RenderingCommandBuffer* buffer : buffers)
            buffer->Release();
        environment.reset();
    }
    // The fixture owns the new buffer until TearDown. The returned reference survives later calls,
    // since the vector stores pointers and its growth doesn't move the buffers. Names need not be
    // unique: several tests make a fresh buffer with the same name in each turn of a loop.
    RenderingCommandBuffer& Buffer(const char* name)
    {
        buffers.push_back(RenderingCommandBuffer::Create(name));
        return *buffers.back();
    }
    // A small 8 by 4 texture, handed to `objects` to keep. Callers use its address or instance ID
    // to tell one target from another.
    RenderTexture* Target()
    {
        RenderTexture* texture = objects.Keep(Object::Produce<RenderTexture>());
        texture->SetWidth(8);
        texture->SetHeight(4);
        return texture;
    }
    // Passes no render-node queue, so it suits streams without slot-taking draws. Those go through
    // NodeDrawFixture::Replay, which supplies a queue.
    void Run(RenderingCommandBuffer& buffer, uint32_t flags = 0) { ExecuteCommandBuffer(buffer, GetGlobalShaderContext(), nullptr, flags); }

    TargetDevice device;
    shadertest::Objects objects;
    std::unique_ptr<blittest::BlitEnvironment> environment;
    GraphicsCaps savedCaps;
    std::vector<RenderingCommandBuffer*> buffers;
};

// Commands carry a property name as an integer index, not as text. Asking again with the same text
// must give the same index, which is how a recorded name and a later lookup meet.
int32_t Name(const char* text) { return FastPropertyName::IndexOf(text).index; }
} // namespace renderingcommandbuffertests

using namespace renderingcommandbuffertests;

TEST(RenderingCommandStream, SizesFollowTheKindCountsAndPointerAlignment)
{
    // `at` is the stream offset of the command's kind word. It matters for kinds that carry
    // pointers, because the padding before their record depends on it. A size of -1 stands for a
    // command that can't be measured.
    struct Case
    {
        uint32_t kind;
        size_t at;
        int32_t count;
        int64_t size;
    };
    // The array kinds have a fixed head followed by their payload: three floats take 12 + 3 * 4 =
    // 24 bytes, two vectors 12 + 2 * 16 = 44, one matrix 12 + 64 = 76. Compute bytes are counted
    // without rounding, 16 + 5 = 21. For pointer kinds P is the next multiple of 8 after the kind
    // word: at offset 4 the word ends at 8, so the 24-byte record ends at 32 and the size is 28.
    // At offset 8 four bytes of padding make it 32.
    const Case cases[] = {
        { kRenderingCommandSetGlobalFloatArray, 0, 3, 24 },
        { kRenderingCommandSetGlobalVectorArray, 0, 2, 44 },
        { kRenderingCommandSetGlobalMatrixArray, 0, 1, 76 },
        { kRenderingCommandSetComputeParamBytes, 0, 5, 21 },
        { kRenderingCommandSetGlobalFloatArray, 0, -1, -1 },
        { kRenderingCommandCopyCounterValue, 4, 0, 28 },  // P = 8, ends at 32
        { kRenderingCommandCopyCounterValue, 8, 0, 32 },  // P = 16, ends at 40
        { kRenderingCommandIssuePluginEvent, 0, 0, 24 },  // P = 8
        { kRenderingCommandMarkerA, 12, 0, 12 },          // P = 16
        { kRenderingCommandBlit, 0, 0, 36 },
        { kRenderingCommandGetTemporaryRT, 0, 0, 56 },
        { 33, 0, 0, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.at);
        EXPECT_EQ(c.size, GetRenderingCommandSize(c.kind, c.at, c.count));
    }
    EXPECT_STREQ("SetGlobalFloatArray", GetRenderingCommandName(kRenderingCommandSetGlobalFloatArray));
    EXPECT_EQ(nullptr, GetRenderingCommandName(33));

    // This test has no fixture, so it has to release the buffer itself at the end.
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("sizes");
    const float values[3] = { 1, 2, 3 };
    Record(*buffer, SetGlobalArrayCommand{ kRenderingCommandSetGlobalFloatArray, Name("_Values"), 3 }, values, sizeof(values));
    Record(*buffer, SetShaderKeyword(3, true));
    // The array command takes 24 bytes and the keyword command 12, which gives 36. The recorder
    // and the size function must agree on this, or the walk would land in the middle of a command.
    EXPECT_EQ(36u, buffer->GetStream().GetSize()) << "the next command begins 24 bytes after the array's start";
    uint32_t second;
    // Copies the kind word out of the raw bytes at the offset where the walk would look for the
    // second command.
    std::memcpy(&second, buffer->GetStream().GetData() + 24, 4);
    EXPECT_EQ(uint32_t(kRenderingCommandSetShaderKeyword), second);
    buffer->Release();
}

TEST_F(CommandBufferFixture, ABadStreamStopsWithItsErrorOnceAndTheTargetsAreRestored)
{
    RenderTexture* before = Target();
    RenderTexture* other = Target();
    struct Case
    {
        const char* what;
        // A lambda without captures converts to this plain function pointer. That is why the
        // target's ID comes in as a parameter and not as a capture.
        void (*record)(RenderingCommandBuffer& buffer, int32_t otherID);
        std::string message;
    };
    const Case cases[] = {
        { "unknown first kind",
          [](RenderingCommandBuffer& b, int32_t) {
              // With no command before it, the message reports 33 as the previous one. That is a
              // value outside the known kinds: its size is -1 and its name is null in the size
              // test above.
              const uint32_t kind = 40;
              b.GetStream().Append(&kind, 4, 4);
          },
          "Unknown RenderingCommandBuffer command: 40 (previous command: 33) in bad" },
        { "unknown after a target switch",
          [](RenderingCommandBuffer& b, int32_t id) {
              // A valid switch comes first, so the bound target differs from the original when the
              // walk stops and the restore has something to undo.
              Record(b, SetRenderTarget(TargetByID(id)));
              const uint32_t kind = 77;
              b.GetStream().Append(&kind, 4, 4);
          },
          "Unknown RenderingCommandBuffer command: 77 (previous command: 11) in bad" },
        { "last command cut short",
          [](RenderingCommandBuffer& b, int32_t id) {
              Record(b, SetRenderTarget(TargetByID(id)));
              Record(b, SetRenderTarget(TargetByID(id)));
              // A SetRenderTarget command takes 28 bytes. Cutting 4 off the end leaves the first
              // one whole and 24 bytes of the second, which is the number in the message.
              b.GetStream().Truncate(b.GetStream().GetSize() - 4);
          },
          "RenderingCommandBuffer command 11 (SetRenderTarget) does not fit in the 24 bytes left in bad" },
        { "negative count",
          [](RenderingCommandBuffer& b, int32_t id) {
              Record(b, SetRenderTarget(TargetByID(id)));
              // No payload is written, so the 12 bytes left are just the kind, the name and the
              // count. A negative count must be refused before it is turned into a byte size.
              Record(b, SetGlobalArrayCommand{ kRenderingCommandSetGlobalVectorArray, Name("_V"), -2 });
          },
          "RenderingCommandBuffer command 24 (SetGlobalVectorArray) does not fit in the 12 bytes left in bad" },
        { "count past the end",
          [](RenderingCommandBuffer& b, int32_t id) {
              Record(b, SetRenderTarget(TargetByID(id)));
              const float one[4] = { 1, 1, 1, 1 };
              // The head and one vector make 12 + 16 = 28 bytes, while the count asks for 12 +
              // 16,000,000. The check has to compare the claimed size with what is left before the
              // payload is read.
              Record(b, SetGlobalArrayCommand{ kRenderingCommandSetGlobalVectorArray, Name("_V"), 1000000 }, one, sizeof(one));
          },
          "RenderingCommandBuffer command 24 (SetGlobalVectorArray) does not fit in the 28 bytes left in bad" },
        { "count word itself missing",
          [](RenderingCommandBuffer& b, int32_t) {
              // Only the kind and the name are present, 8 bytes in all. The count would be the
              // third word, so the walk must check that the head fits before it reads the count.
              const uint32_t head[2] = { kRenderingCommandSetGlobalMatrixArray, uint32_t(Name("_M")) };
              b.GetStream().Append(head, sizeof(head), 4);
          },
          "RenderingCommandBuffer command 25 (SetGlobalMatrixArray) does not fit in the 8 bytes left in bad" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Opened anew for each case and kept over both replays below, so the second replay of the
        // same bad stream should add no log entry.
        LogOnceScope once;
        RenderTexture::SetActive(before);
        device.bindings.clear();
        RenderingCommandBuffer& buffer = Buffer("bad");
        c.record(buffer, other->GetInstanceID());
        const float biasBefore = 0.25f;
        // Gives the bias a known value before the replay, to be compared with the device's value
        // once the walk has stopped early.
        device.SetGlobalDepthBias(biasBefore, 0.5f);
        LogCapture log;
        Run(buffer);
        Run(buffer);
        EXPECT_EQ(1u, log.Count(c.message)) << "logged once per text";
        // Counts entries of whatever text, so a second, different message from the same failure
        // would also fail the test.
        EXPECT_EQ(1u, log.Entries().size());
        EXPECT_EQ(before, RenderTexture::GetActive()) << "the restore step ran";
        EXPECT_EQ(before->GetColorSurface(), device.bound.color[0]);
        float bias, slope;
        device.GetGlobalDepthBias(bias, slope);
        EXPECT_EQ(biasBefore, bias);
        EXPECT_FALSE(GetGlobalShaderContext().executingCommandBuffer);
    }
}

TEST_F(CommandBufferFixture, AnEmptyStreamOrABadFirstKindLeavesTheDeviceUntouched)
{
    RenderTexture* before = Target();
    RenderTexture::SetActive(before);
    // Binding `before` was itself recorded, so the history is emptied here. Whatever appears in it
    // later came from a replay.
    device.bindings.clear();
    RenderingCommandBuffer& empty = Buffer("empty");
    Run(empty);
    EXPECT_TRUE(device.bindings.empty());
    EXPECT_EQ(nullptr, empty.m_ActiveTempRTs) << "an empty stream is not even set up";

    RenderingCommandBuffer& bad = Buffer("bad first");
    // An unknown kind as the first word stops the walk before a command has run. This is the case
    // where even the restore step has no binding to do.
    const uint32_t kind = 40;
    bad.GetStream().Append(&kind, 4, 4);
    LogCapture log;
    Run(bad);
    EXPECT_TRUE(device.bindings.empty()) << "no target was changed, so none is rebound";
    EXPECT_TRUE(device.clears.empty());
    EXPECT_EQ(before, RenderTexture::GetActive());
}

TEST_F(CommandBufferFixture, TargetsComeBackUnlessTheCallerKeepsThem)
{
    RenderTexture* before = Target();
    RenderTexture* inside = Target();
    RenderingCommandBuffer& buffer = Buffer("switch");
    // The command names its target by instance ID, so the texture is looked up when the buffer is
    // replayed.
    Record(buffer, SetRenderTarget(TargetByID(inside->GetInstanceID())));
    Record(buffer, ClearRenderTarget(0.5f, 0.25f, 1.0f, 1.0f));

    RenderTexture::SetActive(before);
    Run(buffer);
    ASSERT_EQ(1u, device.clears.size());
    EXPECT_EQ(inside->GetColorSurface(), device.clears[0].target) << "the clear went to the buffer's target";
    EXPECT_EQ(0.25f, device.clears[0].color[1]);
    EXPECT_EQ(before, RenderTexture::GetActive());

    RenderTexture::SetActive(before);
    // With the keep-state flag the restore is skipped, and the target set inside the buffer stays
    // active for the caller.
    Run(buffer, kCommandBufferKeepState);
    EXPECT_EQ(inside, RenderTexture::GetActive());
}

TEST_F(CommandBufferFixture, TemporariesAreFoundByTheirOwnBufferUntilReleased)
{
    const int32_t name = Name("_CommandBufferTemp");
    RenderingCommandBuffer& owner = Buffer("owner");
    // Both requests use one name but different sizes. The width found later, 16 or 32, tells which
    // of the two textures a lookup returns.
    Record(owner, GetTemporaryRT(name, 16, 16));
    Record(owner, GetTemporaryRT(name, 32, 32));
    Record(owner, SetRenderTarget(TargetByName(name)));
    RenderingCommandBuffer& stranger = Buffer("stranger");
    Record(stranger, SetRenderTarget(TargetByName(name)));

    LogCapture log;
    // Before the first replay the buffer has no active list of temporaries, so the lookup logs an
    // error and returns null.
    EXPECT_EQ(nullptr, owner.FindTempRT(name));
    EXPECT_TRUE(log.Contains("CommandBuffer owner FindTempRT _CommandBufferTemp called while command buffer is not setup for execution"));
    log.Clear();

    LogOnceScope once;
    Run(owner);
    ASSERT_EQ(2u, owner.m_TempRTs.size());
    EXPECT_EQ(owner.m_TempRTs[0].texture, owner.FindTempRT(name)) << "the first of two with one name";
    EXPECT_EQ(16, owner.FindTempRT(name)->GetDataWidth());
    // The second request doesn't replace the first: both textures stay taken from the pool after
    // the replay, until the buffer's execution state is released.
    EXPECT_EQ(2, GetTempRenderTextureManager().GetTakenCount());
    // The stranger runs while the owner's texture with this name is still alive. Its lookup fails
    // all the same, since temporaries belong to the buffer that asked for them.
    Run(stranger);
    EXPECT_TRUE(log.Contains("CommandBuffer: temporary render texture _CommandBufferTemp not found while executing stranger (SetRenderTarget)"));
    log.Clear();
    Run(owner); // the same buffer again before the release: its own temporaries are still there
    EXPECT_FALSE(log.Contains("not found"));

    owner.ReleaseExecutionState();
    EXPECT_EQ(0, GetTempRenderTextureManager().GetTakenCount()) << "every temporary went back to the pool";
    EXPECT_EQ(nullptr, owner.m_ActiveTempRTs);
}

TEST_F(CommandBufferFixture, KeywordsSetByABufferStayAndBuiltinTypesResolve)
{
    RenderingCommandBuffer& buffer = Buffer("keywords");
    // Keywords are not part of what the restore step puts back. The replay below uses no
    // keep-state flag, and the keyword is still on afterwards.
    Record(buffer, SetShaderKeyword(200, true));
    Record(buffer, SetRenderTarget(TargetBuiltin(7)));
    // Turned off first, so finding it on after the replay can only be the buffer's doing.
    GetGlobalShaderContext().keywords.Disable(200);
    LogCapture log;
    LogOnceScope once;
    Run(buffer);
    EXPECT_TRUE(GetGlobalShaderContext().keywords.IsEnabled(200));
    EXPECT_TRUE(log.Contains("CommandBuffer: built-in render texture type 7 not found while executing keywords (SetRenderTarget)"));
    RenderTexture* texture = nullptr;
    // A true result with a null texture is a valid answer here, meaning the back buffer. Callers
    // must test the returned bool, not the pointer, to tell failure from it.
    EXPECT_TRUE(ResolveRenderTarget(buffer, kRenderTargetCameraTarget, -1, "test", texture)) << "a null camera target is the back buffer";
    EXPECT_EQ(nullptr, texture);
    // The shader context is global and outlives the test, so the keyword is switched off again for
    // whichever test runs next.
    GetGlobalShaderContext().keywords.Disable(200);
}

TEST(RenderEventCommandBuffers, CopiesKeepTheBuffersAndMasksPickWhichRun)
{
    RenderingCommandBuffer* a = RenderingCommandBuffer::Create("a");
    RenderingCommandBuffer* b = RenderingCommandBuffer::Create("b");
    Record(*a, SetShaderKeyword(5, true));
    {
        RenderEventCommandBuffers lists(kLightEventCount);
        // The third argument is a mask. Bit 6 for `a` and bit 10 for `b` don't overlap, so one
        // ExecuteEvent call can pick either alone.
        lists.AddCommandBuffer(0, a, 1u << 6);
        lists.AddCommandBuffer(0, b, 1u << 10);
        lists.AddCommandBuffer(3, a);
        lists.AddCommandBuffer(kLightEventCount, b); // out of range: ignored
        EXPECT_EQ(3u, lists.TotalCount());
        // One reference from Create and one for each of the two events that hold `a`.
        EXPECT_EQ(3, a->GetRefCount());

        // Copying hands the original buffers to the copy and leaves duplicates in the source. Code
        // that holds a buffer pointer and wants to remove it must therefore ask the copy, as the
        // RemoveCommandBuffer call below does.
        RenderEventCommandBuffers copy(lists);
        EXPECT_EQ(a, copy.GetBuffer(0, 0)) << "the copy holds the very buffers";
        EXPECT_EQ(b, copy.GetBuffer(0, 1));
        EXPECT_NE(a, lists.GetBuffer(0, 0)) << "the source holds duplicates";
        EXPECT_EQ(a->GetStream().GetSize(), lists.GetBuffer(0, 0)->GetStream().GetSize());
        EXPECT_STREQ("a", lists.GetBuffer(0, 0)->GetName().c_str());
        EXPECT_EQ(lists.TotalCount(), copy.TotalCount());

        // Only the buffer whose mask shares a bit runs: a's keyword appears, b has nothing.
        GlobalShaderContext state;
        // Bit 10 selects `b`, whose stream is empty, so keyword 5 must stay off.
        copy.ExecuteEvent(0, 1u << 10, state, nullptr);
        EXPECT_FALSE(state.keywords.IsEnabled(5));
        // 960 is 64 + 128 + 256 + 512, bits 6 to 9. It shares bit 6 with the mask of `a` and
        // nothing with bit 10 of `b`. One common bit is enough for a buffer to run.
        copy.ExecuteEvent(0, 960, state, nullptr); // every cascade bit of a directional light
        EXPECT_TRUE(state.keywords.IsEnabled(5));

        // Takes `a` out of event 0 only. `b` remains there and the entry at event 3 is untouched
        // until RemoveEvent, which leaves a total of one.
        copy.RemoveCommandBuffer(0, a);
        EXPECT_EQ(1u, copy.GetCount(0));
        copy.RemoveEvent(3);
        EXPECT_EQ(1u, copy.TotalCount());
    }
    // Checked after the inner scope has destroyed both lists and the duplicates with them. Just
    // the references from Create are left, and the two Release calls below give those up.
    EXPECT_EQ(1, a->GetRefCount()) << "every list let go of its references";
    EXPECT_EQ(1, b->GetRefCount());
    a->Release();
    b->Release();
}

TEST_F(CommandBufferFixture, ProceduralDrawsRunTheSelectedPassesAndHoldTheirMaterial)
{
    Shader* shader = objects.MakeShader(shadertest::ShaderWith("Tests/Procedural", { { shadertest::SimplePass("A"), shadertest::SimplePass("B") } }));
    Material* material = objects.MakeMaterial(shader);
    struct Case
    {
        int32_t pass;
        size_t draws;
    };
    // Pass -1 draws both passes of the shader, and 1 draws one. 7 is past the end and -3 is
    // negative without being the "every pass" value, so both are refused with a message and draw
    // nothing.
    const Case cases[] = { { -1, 2 }, { 1, 1 }, { 7, 0 }, { -3, 0 } };
    LogOnceScope once;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pass);
        RenderingCommandBuffer& buffer = Buffer("procedural");
        DrawProceduralCommand draw{};
        draw.kind = kRenderingCommandDrawProcedural;
        // The command was zeroed, so setting the four diagonal elements gives the identity matrix.
        draw.matrix[0] = draw.matrix[5] = draw.matrix[10] = draw.matrix[15] = 1.0f;
        draw.material = material->GetInstanceID();
        draw.pass = c.pass;
        draw.topology = kPrimitiveTriangles;
        draw.vertexCount = 6;
        draw.instanceCount = 2;
        draw.propertyBlock = -1;
        Record(buffer, draw);
        device.draws.clear();
        LogCapture log;
        Run(buffer);
        Run(buffer);
        // Each valid replay repeats the selected draws: pass -1 gives 2 * 2 = 4 entries and pass 1
        // gives 2.
        EXPECT_EQ(2 * c.draws, device.draws.size()) << "both replays";
        if (c.draws != 0)
            EXPECT_EQ((std::vector<int>{ int(kPrimitiveTriangles), 6, 2 }), device.draws[0]);
        else
            EXPECT_EQ(1u, log.Count(std::string("RenderingCommandBuffer: invalid pass index ") + std::to_string(c.pass) + " in DrawProcedural"));
        // The reference is taken even when the pass is invalid, and replays add to the list until
        // ReleaseExecutionState empties it. A buffer replayed often without that call keeps
        // collecting references.
        EXPECT_EQ(2u, buffer.m_MaterialsInUse.size()) << "one material reference a replay";
        buffer.ReleaseExecutionState();
        EXPECT_TRUE(buffer.m_MaterialsInUse.empty());
    }
}

namespace renderingcommandbuffertests
{
// The callback is a plain function that receives nothing but the event ID, so it needs a global to
// write to. A test must clear this list before it replays.
std::vector<int> s_PluginEvents;
void RecordPluginEvent(int eventID) { s_PluginEvents.push_back(eventID); }

// IssuePluginEvent's pointer sits at the first 8-byte aligned offset after the kind word, which
// depends on where the command starts.
void RecordPluginEvent(RenderingCommandBuffer& buffer, uint32_t eventID)
{
    const uint32_t kind = kRenderingCommandIssuePluginEvent;
    // RecordPluginEvent is overloaded. The type of the record's callback field makes the compiler
    // choose the version that takes an int.
    const PluginEventRecord record{ &RecordPluginEvent, eventID, 0 };
    // The kind word and the record are passed separately, so RecordCommand can put the padding
    // between them. A single struct would fix that gap and be wrong for half of the possible start
    // offsets.
    RecordCommand(buffer, &kind, 4, &record, sizeof(record));
}
} // namespace renderingcommandbuffertests

TEST_F(CommandBufferFixture, GlobalValuesAndPluginEventsReadTheirArgumentsWhereverTheCommandStarts)
{
    RenderingCommandBuffer& buffer = Buffer("values");
    RecordPluginEvent(buffer, 7);                                                          // at 0: P = 8
    Record(buffer, SetGlobalFloatCommand{ kRenderingCommandSetGlobalFloat, Name("_CommandBufferFloat"), 2.5f }); // at 24
    // The first event ends at 8 + 16 = 24 and the float command at 36. This kind word then ends at
    // 40, already a multiple of 8, so the record follows with no padding. The event at offset 0
    // needed 4 bytes of it.
    RecordPluginEvent(buffer, 9);                                                          // at 36: P = 40
    // The tag bits mark the index as a built-in vector. The same SetGlobalVector kind then writes
    // to the device's built-in values and not to the global property sheet.
    const int32_t builtinVector = int32_t(uint32_t(FastPropertyName::kBuiltinVectorTag) | uint32_t(kBuiltinVectorProjectionParams));
    Record(buffer, SetGlobalVectorCommand{ kRenderingCommandSetGlobalVector, builtinVector, { 1, 2, 3, 4 } });
    Record(buffer, SetGlobalDepthBiasCommand{ kRenderingCommandSetGlobalDepthBias, 3.0f, 4.0f });
    SetViewProjectionCommand viewProjection{};
    viewProjection.kind = kRenderingCommandSetViewProjection;
    // Fills both matrices with 1 to 16, values that differ in each element, so a partial or
    // transposed copy would show in the byte comparison.
    for (int i = 0; i < 16; ++i)
        viewProjection.projection[i] = viewProjection.view[i] = float(i + 1);
    // These flags choose which of the two matrices the command applies. Both are wanted here.
    viewProjection.setProjection = viewProjection.setView = 1;
    Record(buffer, viewProjection);

    s_PluginEvents.clear();
    // Taken by value, so it stays a snapshot of the matrix while the replay changes the device's
    // own.
    const Matrix4x4f viewBefore = device.GetViewMatrix();
    device.SetGlobalDepthBias(0.0f, 0.0f);
    Run(buffer);
    EXPECT_EQ((std::vector<int>{ 7, 9 }), s_PluginEvents);
    const ShaderPropertySheet& globals = GetGlobalShaderContext().properties;
    // Float and vector globals are restored by neither kind of replay tested here: after a normal
    // run the buffer's float is still found in the sheet.
    const int index = globals.FindPropertyIndex(FastPropertyName(Name("_CommandBufferFloat")), kShaderPropFloat);
    ASSERT_GE(index, 0);
    EXPECT_EQ(2.5f, globals.GetFloat(index));
    EXPECT_EQ(3.0f, device.GetBuiltinParamValues().GetVector(kBuiltinVectorProjectionParams)[2]) << "a built-in vector goes to the device";
    float bias, slope;
    device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(0.0f, bias) << "the depth bias is restored";
    EXPECT_EQ(0, std::memcmp(viewBefore.GetPtr(), device.GetViewMatrix().GetPtr(), 64)) << "the view matrix is restored";

    // The same stream with the keep-state flag now leaves the bias and the view matrix in place,
    // which shows that the first run did set them and then undid it.
    Run(buffer, kCommandBufferKeepState);
    device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(3.0f, bias);
    EXPECT_EQ(0, std::memcmp(viewProjection.view, device.GetViewMatrix().GetPtr(), 64));
}

namespace renderingcommandbuffertests
{
// Two passes; submesh 0 has 6 indices, submesh 1 has 3, so each draw shows which one it drew.
class NodeDrawFixture : public CommandBufferFixture
{
protected:
    // Extends the base setup with a four-vertex mesh. Submesh 1 reuses the first three indices of
    // the quad, so index counts of 6 and 3 identify the submesh in a recorded draw.
    void SetUp() override
    {
        CommandBufferFixture::SetUp();
        shader = objects.MakeShader(shadertest::ShaderWith("Tests/NodeDraws", { { shadertest::SimplePass("A"), shadertest::SimplePass("B") } }));
        material = objects.MakeMaterial(shader);
        const Vector3f p[4] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
        mesh->SetVertices(p, 4);
        mesh->SetSubMeshCount(2);
        const uint16_t quad[6] = { 0, 1, 2, 0, 2, 3 };
        mesh->SetIndices(quad, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        mesh->SetIndices(quad, 3, 1, kPrimitiveTriangles, Mesh::kIndices16Bit);
    }
    void TearDown() override
    {
        // The queue is emptied before the base TearDown releases the buffers and the environment
        // that its nodes were filled under.
        queue.Cleanup();
        CommandBufferFixture::TearDown();
    }
    void Replay(RenderingCommandBuffer& buffer)
    {
        // Clears the mesh draws of the previous replay but not the indirect ones, which therefore
        // add up over several replays.
        device.meshDraws.clear();
        ExecuteCommandBuffer(buffer, GetGlobalShaderContext(), &queue, 0);
    }
    // Packs the submesh into the low 16 bits and the pass into the high 16: submesh 1 with pass
    // 0xFFFF gives 0xFFFF0001. The cast through uint16_t keeps a negative submesh from spreading
    // its sign into the pass: -1 with pass 1 gives 0x0001FFFF.
    static uint32_t SubMeshAndPass(int16_t subMesh, uint16_t pass) { return uint32_t(uint16_t(subMesh)) | (uint32_t(pass) << 16); }

    Shader* shader = nullptr;
    Material* material = nullptr;
    meshtest::MeshScope mesh;
    RenderNodeQueue queue{ kMemDefault };
};
} // namespace renderingcommandbuffertests

TEST_F(NodeDrawFixture, DrawMeshDrawsTheNamedSubmeshAtItsMatrixInItsOwnSlot)
{
    struct Case
    {
        const char* what;
        bool withMesh;
        int16_t subMesh, pass;
        std::vector<int32_t> indexCounts; // one per draw
    };
    // Expected counts follow the mesh: 6 indices for submesh 0 and 3 for submesh 1, once for each
    // pass drawn. Submesh 5 is clamped to the last one, so it draws 3 indices. An invalid pass is
    // not clamped and draws nothing.
    const Case cases[] = {
        { "every pass of submesh 0", true, 0, -1, { 6, 6 } },
        { "pass 1 of submesh 1", true, 1, 1, { 3 } },
        { "a submesh past the last draws the last", true, 5, 0, { 3 } },
        { "an invalid pass draws nothing", true, 0, 7, {} },
        { "no mesh: the slot stays empty", false, 0, -1, {} },
    };
    LogOnceScope once;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderingCommandBuffer& buffer = Buffer("meshes");
        DrawMeshCommand draw{};
        draw.kind = kRenderingCommandDrawMesh;
        draw.matrix[0] = draw.matrix[5] = draw.matrix[10] = draw.matrix[15] = 1.0f;
        // Element 12 is row 0 of column 3 in a column-major matrix. The device reads the same
        // element with Get(0, 3).
        draw.matrix[12] = 4.0f; // x translation
        draw.mesh = c.withMesh ? mesh->GetInstanceID() : 0;
        draw.material = material->GetInstanceID();
        draw.subMesh = c.subMesh;
        draw.pass = c.pass;
        draw.propertyBlock = -1;
        Record(buffer, draw);
        // The stream doesn't count its slot-taking commands by itself when a raw command is
        // recorded. The test must declare them, because the replay reserves nodes from this
        // number.
        buffer.AddRenderNodeCount(1);
        // The queue keeps its nodes from one case to the next, so the count before the replay is
        // the index of the first slot this replay will reserve.
        const size_t slot = queue.GetNodeCount();
        LogCapture log;
        Replay(buffer);
        ASSERT_EQ(slot + 1, queue.GetNodeCount()) << "one slot reserved for the command";
        std::vector<int32_t> counts;
        for (const TargetDevice::MeshDraw& d : device.meshDraws)
        {
            counts.push_back(d.indexCount);
            EXPECT_EQ(4.0f, d.worldX);
        }
        EXPECT_EQ(c.indexCounts, counts);
        const RenderNode& node = queue.GetNode(slot);
        // The node is filled whenever the mesh exists, even with pass 7. The pass is refused
        // later, when the node is drawn, so an invalid pass still leaves a node that needs its
        // cleanup callback.
        EXPECT_EQ(c.withMesh, node.customData != nullptr);
        EXPECT_EQ(c.withMesh, node.cleanupCallback != nullptr);
        if (c.pass == 7)
        {
            EXPECT_EQ(1u, log.Count("RenderingCommandBuffer: invalid pass index 7 in DrawMesh"));
        }
        buffer.ReleaseExecutionState();
    }
}

TEST_F(NodeDrawFixture, DrawRendererDrawsTheRendererThroughItsNode)
{
    // The renderer takes its mesh from the MeshFilter on the same object, so the draws below show
    // the fixture's two submeshes.
    GameObject* go = CreateGameObject("drawn", "Transform", nullptr);
    static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()))->SetSharedMesh(mesh.mesh);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
    struct Case
    {
        const char* what;
        bool withRenderer;
        uint16_t staticBatchCount; // 0: not statically batched
        int16_t subMesh;
        uint16_t pass;
        std::vector<int32_t> indexCounts;
    };
    // The batch cases depend on the order of the fields. With a batch count of 0 the renderer
    // offers both submeshes, so submesh 1 gives 3 indices. With a batch of one submesh starting at
    // 0, a request for submesh 1 falls back to that one and draws 6.
    const Case cases[] = {
        { "every pass (0xFFFF)", true, 0, 1, 0xFFFF, { 3, 3 } },
        { "one pass of submesh 0", true, 0, 0, 1, { 6 } },
        { "a request past the node's submesh count takes its last", true, 1, 1, 0, { 6 } },
        { "an invalid pass draws nothing", true, 0, 0, 7, {} },
        { "no renderer: the slot stays empty", false, 0, 0, 0xFFFF, {} },
    };
    LogOnceScope once;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        renderer->SetStaticBatchInfo(0, c.staticBatchCount);
        RenderingCommandBuffer& buffer = Buffer("renderers");
        // A node-taking command before this one: each takes its own slot in order.
        DrawMeshCommand missing{};
        // The mesh ID is left at 0, so this command draws nothing but still uses up the first
        // slot. A renderer written to the wrong slot would be seen in the checks below.
        missing.kind = kRenderingCommandDrawMesh;
        missing.propertyBlock = -1;
        Record(buffer, missing);
        // The pass travels as an unsigned 16-bit value here, so 0xFFFF plays the part that -1 has
        // in the mesh commands.
        Record(buffer, DrawRendererCommand{ kRenderingCommandDrawRenderer, c.withRenderer ? renderer->GetInstanceID() : 0, material->GetInstanceID(),
                                            SubMeshAndPass(c.subMesh, c.pass) });
        buffer.AddRenderNodeCount(2);
        const size_t slot = queue.GetNodeCount();
        LogCapture log;
        Replay(buffer);
        ASSERT_EQ(slot + 2, queue.GetNodeCount());
        std::vector<int32_t> counts;
        for (const TargetDevice::MeshDraw& d : device.meshDraws)
            counts.push_back(d.indexCount);
        EXPECT_EQ(c.indexCounts, counts);
        EXPECT_EQ(nullptr, queue.GetNode(slot).customData) << "the first command's slot";
        EXPECT_EQ(c.withRenderer, queue.GetNode(slot + 1).renderer == renderer) << "the renderer fills the second slot";
        if (c.pass == 7)
        {
            EXPECT_EQ(1u, log.Count("RenderingCommandBuffer: invalid pass index 7 in DrawRenderer"));
        }
        buffer.ReleaseExecutionState();
    }
    // The nodes still point at the renderer, so the queue is emptied before the object that owns
    // it is destroyed. TearDown cleans the queue a second time, which must be harmless.
    queue.Cleanup();
    DestroyObjectHighLevel(go, true);
}

// A stream with more node-taking commands than its count reserved: the extra ones draw nothing
// instead of writing past the reservation.
TEST_F(NodeDrawFixture, NodeCommandsBeyondTheCountedSlotsDrawNothing)
{
    RenderingCommandBuffer& buffer = Buffer("uncounted");
    DrawMeshCommand draw{};
    draw.kind = kRenderingCommandDrawMesh;
    draw.matrix[0] = draw.matrix[5] = draw.matrix[10] = draw.matrix[15] = 1.0f;
    draw.mesh = mesh->GetInstanceID();
    draw.material = material->GetInstanceID();
    // One explicit pass makes one draw per command. With -1, a single command would draw both
    // passes and the count of draws could not show that the second command was dropped.
    draw.pass = 0;
    draw.propertyBlock = -1;
    Record(buffer, draw);
    Record(buffer, draw);
    // Reserves one slot for two commands on purpose. The replay must compare its running slot
    // index with the reservation, not trust the stream.
    buffer.AddRenderNodeCount(1);
    Replay(buffer);
    EXPECT_EQ(1u, queue.GetNodeCount());
    EXPECT_EQ(1u, device.meshDraws.size());
    buffer.ReleaseExecutionState();
}

// The instanced kinds take a slot each; DrawMeshInstanced refuses a material without instancing
// (once per text, slot cleared), the indirect kind does not ask and draws from its argument buffer.
TEST_F(NodeDrawFixture, InstancedDrawsTakeTheirSlotsAndOnlyTheDirectOneNeedsInstancing)
{
    RenderingCommandBuffer& buffer = Buffer("instanced");
    Record(buffer, DrawMeshInstancedCommand{ kRenderingCommandDrawMeshInstanced, mesh->GetInstanceID(), material->GetInstanceID(), 0, -1, -1 });
    // The pair 9 and 16 is the argument buffer's ID and the byte offset into it. Both are expected
    // unchanged in the device's list.
    Record(buffer, DrawMeshInstancedIndirectCommand{ kRenderingCommandDrawMeshInstancedIndirect, mesh->GetInstanceID(), material->GetInstanceID(), 1, 0,
                                                     9u, 16u, -1 });
    buffer.AddRenderNodeCount(2);
    // The fixture has switched on the device's instancing support, so this material setting is
    // what the direct draw is refused for.
    material->SetEnableInstancingVariants(false);
    LogOnceScope once;
    LogCapture log;
    Replay(buffer);
    Replay(buffer);
    const std::string refused = std::string("CommandBuffer: material '") + material->GetName() +
                                "' cannot be used with DrawMeshInstanced because it doesn't enable instancing.";
    EXPECT_EQ(1u, log.Count(refused.c_str()));
    // Two replays with two slots each. Nodes 0 and 1 belong to the first, in command order, so
    // node 0 is the direct draw and node 1 the indirect one.
    ASSERT_EQ(4u, queue.GetNodeCount());
    EXPECT_EQ(nullptr, queue.GetNode(0).customData) << "the refused draw's slot is cleared";
    EXPECT_NE(nullptr, queue.GetNode(1).customData);
    EXPECT_EQ((std::vector<std::vector<int>>{ { 9, 16 }, { 9, 16 } }), device.indirectDraws) << "pass 0 once a replay";
    buffer.ReleaseExecutionState();
}

TEST_F(CommandBufferFixture, ShadowSamplingModeLastsForTheReplayOnShadowMapsOnly)
{
    RenderTexture* shadowMap = Target();
    shadowMap->SetColorFormat(RenderTexture::kFormatShadowmap);
    RenderTexture* colour = Target();
    ASSERT_EQ(int32_t(RenderTexture::kFormatShadowmap), shadowMap->GetColorFormat());
    RenderingCommandBuffer& buffer = Buffer("shadows");
    // The shadow map is recorded twice so that the second command meets a filter already changed
    // by the first. The colour texture comes last to show that a texture of another format is
    // passed over.
    for (RenderTexture* texture : { shadowMap, shadowMap, colour })
        Record(buffer, SetShadowSamplingModeCommand{ kRenderingCommandSetShadowSamplingMode, TargetByID(texture->GetInstanceID()), 1 });
    // Set after recording, yet still what the replay starts from, because the commands hold just
    // the texture's ID and the mode.
    for (RenderTexture* texture : { shadowMap, colour })
        texture->SetFilterMode(kTexFilterBilinear);

    Run(buffer, kCommandBufferKeepState);
    EXPECT_EQ(1, shadowMap->GetDepthSamplingMode());
    EXPECT_EQ(int32_t(kTexFilterNearest), shadowMap->GetFilterMode()) << "mode 1 samples with point filtering";
    EXPECT_EQ(int32_t(kTexFilterBilinear), colour->GetFilterMode()) << "not a shadow map";

    // The kept replay left the filter at nearest. It is set to bilinear again so the next replay
    // has something distinct to restore.
    shadowMap->SetFilterMode(kTexFilterBilinear);
    // The first command saves bilinear and sets nearest. If the second saved again it would store
    // nearest, and the restore would bring back the wrong filter. The sampling mode goes to 0, not
    // to the 1 that the kept replay left.
    Run(buffer);
    EXPECT_EQ(0, shadowMap->GetDepthSamplingMode());
    EXPECT_EQ(int32_t(kTexFilterBilinear), shadowMap->GetFilterMode()) << "touched twice, the filter from before the first touch comes back";
}

namespace renderingcommandbuffertests
{
// The compute kinds on a device that records compute calls, with compute support.
class ComputeCommandFixture : public testing::Test
{
protected:
    // Follows the same order as the other fixture: environment, saved capabilities, then the
    // change. Compute support has to be on before a test makes its shader or compute buffers.
    void SetUp() override
    {
        environment.reset(new blittest::BlitEnvironment(device, objects));
        savedCaps = GetGraphicsCapabilities();
        GetGraphicsCapabilities().hasComputeShaders = true;
    }
    void TearDown() override
    {
        GetGraphicsCapabilities() = savedCaps;
        buffer->Release();
        environment.reset();
    }
    // One kernel: block "P" (16 bytes, "v" at 0) at bind point 0, texture "_Tex" at 0, input "In"
    // at 1, output "Out" at 2.
    ComputeShader* MakeShader()
    {
        ComputeShaderVariant v = computetest::Variant(kRendererNone);
        v.kernels.push_back(computetest::Kernel("Main", "k0"));
        // A reference into the vector, so no further kernel may be added while it is in use:
        // growth could move the elements.
        ComputeShaderKernel& k = v.kernels.back();
        k.cbs.push_back(computetest::Resource("P", 0));
        k.textures.push_back(computetest::Resource("_Tex", 0));
        k.inBuffers.push_back(computetest::Resource("In", 1));
        k.outBuffers.push_back(computetest::Resource("Out", 2));
        v.constantBuffers.push_back(computetest::ConstantBuffer("P", 16, { computetest::Param("v", 0) }));
        ComputeShader* shader = objects.Keep(Object::Produce<ComputeShader>());
        // Stores a copy of the variant, so it must be complete by this point. AwakeAfterLoad comes
        // after it, because the shader can only set itself up from variants it already has.
        shader->GetVariants().push_back(v);
        shader->AwakeAfterLoad(0);
        return shader;
    }
    // Like the plugin event, this record holds pointers and starts at an aligned offset after the
    // kind word, so the two parts are handed over separately.
    void RecordCopyCounter(const ComputeBuffer* source, const ComputeBuffer* destination, uint32_t offset)
    {
        const uint32_t kind = kRenderingCommandCopyCounterValue;
        const CopyCounterValueRecord record{ source, destination, offset, 0 };
        RecordCommand(*buffer, &kind, 4, &record, sizeof(record));
    }

    computetest::ComputeDevice device{ kRendererNone };
    shadertest::Objects objects;
    std::unique_ptr<blittest::BlitEnvironment> environment;
    GraphicsCaps savedCaps;
    // Created together with the fixture object and released in TearDown, so each test starts with
    // an empty stream of its own.
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("compute");
};
} // namespace renderingcommandbuffertests

TEST_F(ComputeCommandFixture, TheComputeKindsSetTheShadersParametersDispatchAndCopyCounters)
{
    ComputeShader* shader = MakeShader();
    const int32_t id = shader->GetInstanceID();
    RenderTexture* input = objects.Keep(Object::Produce<RenderTexture>());
    input->SetWidth(4);
    input->SetHeight(4);
    // One buffer has an append counter and the other has none. The copies below go in both
    // directions between them to show that the source's kind decides.
    ComputeBuffer append(4, 4, ComputeBuffer::kComputeBufferAppend), plain(4, 4, 0);

    const float value[4] = { 1, 2, 3, 4 };
    // The payload is 16 bytes long, which makes the whole command 16 + 16 = 32 bytes and fills
    // block "P" completely.
    Record(*buffer, SetComputeParamBytesCommand{ kRenderingCommandSetComputeParamBytes, id, Name("v"), 16 }, value, sizeof(value));
    Record(*buffer, SetComputeTextureParamCommand{ kRenderingCommandSetComputeTextureParam, id, 0, Name("_Tex"), TargetByID(input->GetInstanceID()) });
    Record(*buffer, SetComputeBufferParamCommand{ kRenderingCommandSetComputeBufferParam, id, 0, Name("In"), 77 });
    Record(*buffer, SetComputeBufferParamCommand{ kRenderingCommandSetComputeBufferParam, id, 0, Name("Out"), 88 });
    // Group counts of 2, 3 and 4 with an argument buffer of 0 make a direct dispatch. The later
    // one with buffer 99 and offset 12 is indirect and its group counts stay 0.
    Record(*buffer, DispatchComputeCommand{ kRenderingCommandDispatchCompute, id, 0, 2, 3, 4, 0, 0 });
    // A temporary becomes the output texture, then an indirect dispatch.
    Record(*buffer, GetTemporaryRT(Name("_ComputeTemp"), 4, 4));
    // "Out" was bound to buffer 88 above. Naming a texture for the same output replaces it for the
    // next dispatch, while the inputs set earlier stay in force.
    Record(*buffer, SetComputeTextureParamCommand{ kRenderingCommandSetComputeTextureParam, id, 0, Name("Out"), TargetByName(Name("_ComputeTemp")) });
    Record(*buffer, DispatchComputeCommand{ kRenderingCommandDispatchCompute, id, 0, 0, 0, 0, 99, 12 });
    // Nothing happens for a missing temporary, a missing shader, or a kernel out of range.
    Record(*buffer, SetComputeTextureParamCommand{ kRenderingCommandSetComputeTextureParam, id, 0, Name("_Tex"), TargetByName(Name("_NoSuchTemp")) });
    // Shader ID 0 finds no shader. If the command were applied to the last shader used, buffer 55
    // would show up as the input of a later dispatch.
    Record(*buffer, SetComputeBufferParamCommand{ kRenderingCommandSetComputeBufferParam, 0, 0, Name("In"), 55 });
    Record(*buffer, DispatchComputeCommand{ kRenderingCommandDispatchCompute, id, 3, 1, 1, 1, 0, 0 });
    // Counter copies: from the append buffer (its record at whatever P the stream gives), none from
    // a plain one.
    RecordCopyCounter(&append, &plain, 8);
    // The copy before this ends on a multiple of 8. These 12 bytes put the next kind word 4 bytes
    // past one, so its record follows without padding, as in the 28-byte row of the size test.
    Record(*buffer, SetGlobalFloatCommand{ kRenderingCommandSetGlobalFloat, Name("_Shift"), 0.0f });
    RecordCopyCounter(&plain, &append, 0);

    LogCapture log;
    ExecuteCommandBuffer(*buffer, GetGlobalShaderContext(), nullptr, 0);
    EXPECT_TRUE(log.Contains("CommandBuffer: temporary render texture _NoSuchTemp not found while executing compute (SetComputeTextureParam)"));
    EXPECT_EQ(log.Count("Kernel index (3) out of range"), 1u);

    // Three dispatches were recorded, but the one for kernel 3 is refused because the shader has a
    // single kernel.
    ASSERT_EQ(device.dispatches.size(), 2u);
    EXPECT_TRUE(device.dispatches[0].x == 2 && device.dispatches[0].y == 3 && device.dispatches[0].z == 4 && device.dispatches[0].arguments == 0);
    EXPECT_TRUE(device.dispatches[1].arguments == 99 && device.dispatches[1].offset == 12);
    ASSERT_EQ(device.uploads.size(), 2u);
    ASSERT_GE(device.uploads[0].block.size(), 16u);
    EXPECT_EQ(0, std::memcmp(device.uploads[0].block.data(), value, 16));
    // The first dispatch uploads the changed block, so bit 0 of the mask is set. Nothing writes to
    // "v" between the dispatches, so the second carries a mask of 0.
    EXPECT_EQ(device.uploads[0].dirtyMask, 1u);
    EXPECT_EQ(device.uploads[1].dirtyMask, 0u);

    ASSERT_EQ(device.resources.size(), 2u);
    const computetest::ComputeDevice::Resources& first = device.resources[0];
    EXPECT_TRUE(input->IsCreated()) << "a render texture a kernel binds exists on the device";
    EXPECT_EQ(first.textures, std::vector<TextureID>{ input->GetTextureID() });
    EXPECT_EQ(first.textureDimensions, std::vector<int>{ kTexDim2D });
    EXPECT_EQ(first.inBuffers, std::vector<ComputeBufferID>{ 77 });
    EXPECT_EQ(first.outBuffers, std::vector<ComputeBufferID>{ 88 });
    EXPECT_EQ(first.outBindings, std::vector<int>{ 2 });
    const computetest::ComputeDevice::Resources& second = device.resources[1];
    // The temporary stays in the buffer's list after the replay, which is why its texture ID can
    // still be compared here. It goes back at ReleaseExecutionState below.
    ASSERT_EQ(buffer->m_TempRTs.size(), 1u);
    EXPECT_EQ(second.outTextures, std::vector<TextureID>{ buffer->m_TempRTs[0].texture->GetTextureID() });
    // An output texture shares bind point 2 with the output buffer it replaced. The extra bit
    // tells the device that this binding is a texture.
    EXPECT_EQ(second.outBindings, std::vector<int>{ static_cast<int>(2u | ComputeShader::kOutputTextureBit) });
    EXPECT_EQ(second.inBuffers, std::vector<ComputeBufferID>{ 77 }) << "the command of no shader changed nothing";

    // Two copies were recorded and one reached the device. The plain buffer has no counter to
    // read, so the copy from it is skipped without stopping the replay.
    ASSERT_EQ(device.copies.size(), 1u);
    EXPECT_EQ(device.copies[0].source, append.GetBufferID());
    EXPECT_EQ(device.copies[0].destination, plain.GetBufferID());
    EXPECT_EQ(device.copies[0].offset, 8u);
    buffer->ReleaseExecutionState();
}
