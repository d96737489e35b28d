// Sections: kinds and sizes; the buffer; target resolution; the replay (save, walk, restore);
// event lists; cameras.
#include "Runtime/Renderers/RenderingCommandBuffer.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuInstancing.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Shading/ComputeShader.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Passes/ShaderProgram.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureCopy.h"

#include <cstring>
#include <new>

namespace renderingcommandbuffer_detail
{
// One row per command kind, filled from RenderingCommands.def. It lets the walk in Run find where
// a command ends without knowing its struct, so a wrong row would make the walk misread everything
// after that command.
struct KindInfo
{
    const char* name;
    // Bytes of the fixed part. For most kinds this counts from the kind word; for a pointer kind
    // it covers only the record that follows the kind word and its padding.
    uint32_t size;
    // Byte offset, from the start of the command, of the 32-bit element count. It is read only
    // when elementSize is not zero.
    uint32_t countOffset;
    // Bytes per counted element that trails the fixed part; zero marks a kind with no counted
    // data.
    uint32_t elementSize;
    // True when the record is placed at the next multiple of 8 in the stream, so the command's
    // length depends on the offset it starts at.
    bool pointerKind;
};

const KindInfo kKinds[kRenderingCommandKindCount] = {
#define ORVEX_RENDERING_COMMAND(kind, name, size, countOffset, elementSize, pointerKind) { #name, size, countOffset, elementSize, pointerKind },
#include "Runtime/Renderers/RenderingCommands.def"
#undef ORVEX_RENDERING_COMMAND
};

// The list's lines are in kind order, so each kind is its own index.
constexpr uint32_t kKindOrder[] = {
#define ORVEX_RENDERING_COMMAND(kind, name, size, countOffset, elementSize, pointerKind) kind,
#include "Runtime/Renderers/RenderingCommands.def"
#undef ORVEX_RENDERING_COMMAND
};
// Checks at compile time both the order and the number of lines. The kind read from a stream
// indexes kKinds directly, so a swapped line would give a command another kind's size, and a
// missing one would leave a zeroed row whose size of 0 would keep the walk from advancing.
constexpr bool KindsInOrder()
{
    for (uint32_t i = 0; i < sizeof(kKindOrder) / sizeof(kKindOrder[0]); ++i)
        if (kKindOrder[i] != i)
            return false;
    return sizeof(kKindOrder) / sizeof(kKindOrder[0]) == kRenderingCommandKindCount;
}
static_assert(KindsInOrder(), "RenderingCommands.def lists every kind once, in order");

// The alignment must be a power of two, or the mask is wrong. AlignUp(13, 8) is 20 with its low
// three bits cleared, so 16; a value already aligned, such as 16, is returned unchanged.
constexpr size_t AlignUp(size_t value, size_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// Called by ReleaseCameraCommandBuffers when set. It stays null until
// SetLightCommandBuffersRelease hands in a function.
LightCommandBuffersRelease s_LightRelease = nullptr;

// Copies the value out instead of casting the pointer, because the walk aligns commands to 4 bytes
// only and a struct may need more. It checks no bounds: the caller must know that sizeof(T) bytes
// lie at that offset, and T must be trivially copyable.
template<class T>
T ReadAt(const uint8_t* stream, size_t at)
{
    T value;
    std::memcpy(&value, stream + at, sizeof(T));
    return value;
}

RenderTexture* TextureByID(int32_t instanceID) { return PPtr<RenderTexture>::Dereference(instanceID); }

// Takes the sixteen floats in the order Matrix4x4f stores them; nothing is transposed.
Matrix4x4f MatrixFrom(const float values[16])
{
    Matrix4x4f m;
    std::memcpy(m.GetPtr(), values, sizeof(float) * 16);
    return m;
}

// Turns a missing name into an empty string, since the result goes straight into %s arguments of
// the log messages.
const char* PropertyNameText(int32_t name)
{
    const char* text = FastPropertyName(name).GetName();
    return text != nullptr ? text : "";
}
} // namespace renderingcommandbuffer_detail

using namespace renderingcommandbuffer_detail;

// ---- Kinds and sizes -----------------------------------------------------------------------------
const char* GetRenderingCommandName(uint32_t kind) { return kind < kRenderingCommandKindCount ? kKinds[kind].name : nullptr; }

// Returns the bytes from offset at to the end of the command, or -1 for an unknown kind or a
// negative count. Run asks it for each command's length, so whatever writes the stream has to lay
// commands out by the same arithmetic. The count is ignored for kinds without counted data.
int64_t GetRenderingCommandSize(uint32_t kind, size_t at, int32_t count)
{
    if (kind >= kRenderingCommandKindCount)
        return -1;
    const KindInfo& info = kKinds[kind];
    // The padding depends on the start offset. With a 24-byte record, a command at offset 8 has
    // its record at 16 and takes 16 + 24 - 8 = 32 bytes; one at offset 4 has its record at 8 and
    // takes 28.
    if (info.pointerKind)
        return static_cast<int64_t>(AlignUp(at + 4, 8) + info.size - at);
    if (info.elementSize == 0)
        return info.size;
    if (count < 0)
        return -1;
    // Widened to 64 bits before multiplying, so that a huge count gives a huge size, which Run
    // then rejects, instead of wrapping to a small one that would seem to fit. A fixed part of 12
    // with 3 elements of 16 gives 60.
    return static_cast<int64_t>(info.size) + static_cast<int64_t>(count) * info.elementSize;
}

// ---- The buffer ----------------------------------------------------------------------------------
RenderingCommandBuffer::RenderingCommandBuffer(const char* name) : m_Name(name != nullptr ? name : "") {}

// The stream is copied but the property blocks are shared, each with one more reference. They are
// appended in the source's order because draw commands name a block by its index. The base is
// default-constructed so the copy does not take over the source's reference count, and the
// temporary textures and held materials of the source's replays are left behind.
RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& source)
    : ThreadSharedObject(), m_Stream(source.m_Stream), m_RenderNodeCount(source.m_RenderNodeCount), m_Name(source.m_Name)
{
    for (ShaderPropertySheet* block : source.m_PropertyBlocks)
    {
        block->Retain();
        m_PropertyBlocks.push_back(block);
    }
}

// What the replays still hold goes back first, then the one reference per entry that
// AddPropertyBlock or the copy constructor took.
RenderingCommandBuffer::~RenderingCommandBuffer()
{
    ReleaseExecutionState();
    for (ShaderPropertySheet* block : m_PropertyBlocks)
        block->Release(block->GetMemLabel());
}

RenderingCommandBuffer* RenderingCommandBuffer::Create(const char* name)
{
    void* block = AllocateMemory(sizeof(RenderingCommandBuffer), alignof(RenderingCommandBuffer), kMemRenderer, 0, __FILE__, __LINE__);
    return new (block) RenderingCommandBuffer(name);
}

RenderingCommandBuffer* RenderingCommandBuffer::CreateCopy(const RenderingCommandBuffer& source)
{
    void* block = AllocateMemory(sizeof(RenderingCommandBuffer), alignof(RenderingCommandBuffer), kMemRenderer, 0, __FILE__, __LINE__);
    return new (block) RenderingCommandBuffer(source);
}

// The returned index is what a draw command records as its propertyBlock. Nothing is looked up
// first: adding the same block twice gives two indices and two references, and the destructor
// drops both. Entries are never removed singly, so an index stays valid for the buffer's life.
int32_t RenderingCommandBuffer::AddPropertyBlock(ShaderPropertySheet* block)
{
    block->Retain();
    m_PropertyBlocks.push_back(block);
    return static_cast<int32_t>(m_PropertyBlocks.size() - 1);
}

// Searches the list chosen by the latest ExecuteCommandBuffer and returns the first entry with
// that name, or null when the name was not created there.
RenderTexture* RenderingCommandBuffer::FindTempRT(int32_t name) const
{
    // The pointer is null before the first execution and again after ReleaseExecutionState. This
    // is reported apart from an unknown name, since the lookup then has no list to search at all.
    if (m_ActiveTempRTs == nullptr)
    {
        ErrorString(FormatString("CommandBuffer %s FindTempRT %s called while command buffer is not setup for execution (m_ActiveTempRTs is NULL)",
                                 m_Name.c_str(), PropertyNameText(name))
                        .c_str());
        return nullptr;
    }
    for (const TempRenderTextureEntry& entry : *m_ActiveTempRTs)
        if (entry.name == name)
            return entry.texture;
    return nullptr;
}

// Ends what replays leave alive: temporary textures go back to the pool and material data loses
// the references the draws took. Only the buffer's own list is emptied; textures put into a list
// that the caller passed to ExecuteCommandBuffer stay the caller's to release. A second call finds
// both lists empty and does nothing.
void RenderingCommandBuffer::ReleaseExecutionState()
{
    for (const TempRenderTextureEntry& entry : m_TempRTs)
        GetTempRenderTextureManager().ReleaseTempBuffer(entry.texture);
    m_TempRTs.clear();
    m_ActiveTempRTs = nullptr;
    // There is one entry per draw or blit, not per material, so data used by three commands is
    // listed and released three times, matching its three acquisitions.
    for (SharedMaterialData* material : m_MaterialsInUse)
        material->Release(kMemMaterial);
    m_MaterialsInUse.clear();
}

// ---- Target resolution ---------------------------------------------------------------------------
bool ResolveRenderTarget(RenderingCommandBuffer& buffer, int32_t builtinType, int32_t tempName, const char* label, RenderTexture*& texture)
{
    // Answered from the live state, not from the table filled at the start, so it follows any
    // SetRenderTarget that ran earlier in the same replay.
    if (builtinType == kRenderTargetCurrentActive)
    {
        texture = RenderTexture::GetActive();
        return true;
    }
    if (builtinType >= kRenderTargetCameraTarget && builtinType < kRenderTargetBuiltinCount)
    {
        // The table holds what FillBuiltinTable found when the replay began. A null camera target
        // is a valid answer, meaning the back buffer, while any other built-in type that is null
        // counts as missing and fails with a warning logged once.
        texture = buffer.m_BuiltinTextures[builtinType];
        if (texture != nullptr || builtinType == kRenderTargetCameraTarget)
            return true;
        LogMessageOnce(FormatString("CommandBuffer: built-in render texture type %i not found while executing %s (%s)", builtinType,
                                    buffer.GetName().c_str(), label),
                       kLogModeScriptingWarning, 0);
        return false;
    }
    // Neither a built-in type nor a temporary name: texture keeps the value the caller put in,
    // which Replay::Resolve has looked up by ID. It may be null and the result is still true, so
    // callers must handle null themselves.
    if (tempName == -1)
        return true;
    texture = buffer.FindTempRT(tempName);
    if (texture != nullptr)
        return true;
    LogMessageOnce(FormatString("CommandBuffer: temporary render texture %s not found while executing %s (%s)", PropertyNameText(tempName),
                                buffer.GetName().c_str(), label),
                   kLogModeScriptingWarning, 0);
    return false;
}

// ---- The replay ----------------------------------------------------------------------------------
namespace renderingcommandbuffer_detail
{
// What the restore step puts back.
struct SavedDeviceState
{
    float depthBias = 0, slopeBias = 0;
    Matrix4x4f view, world, projection;
    // The surfaces that were bound, kept apart from activeTexture because the two need not match.
    RenderTargetBinding targets;
    RenderTexture* activeTexture = nullptr;
    RectInt viewport{};
    // The value executingCommandBuffer had before this replay. Putting it back, instead of writing
    // false, keeps the flag set for an outer replay when one runs inside another.
    bool replaying = false;
};

// One replay of one buffer, built on the stack by ExecuteCommandBuffer. It owns none of what it
// points to. The device may be null: device calls and draws are then skipped, while global shader
// properties and keywords are still applied. The queue may be null too, in which case the commands
// that need a render node draw nothing.
class Replay
{
public:
    Replay(RenderingCommandBuffer& buffer, GlobalShaderContext& passState, GfxDevice* device, RenderNodeQueue* queue)
        : m_Buffer(buffer), m_PassState(passState), m_Device(device), m_Queue(queue)
    {
    }

    void Run(uint32_t flags);

private:
    void FillBuiltinTable();
    void Save();
    void Restore();
    // Seeds texture with the object named by ID, then lets a built-in type or temporary name
    // replace it. False means the target was asked for and not found; true with a null texture
    // usually stands for the back buffer.
    bool Resolve(const RenderTargetRef& ref, const char* label, RenderTexture*& texture)
    {
        texture = TextureByID(ref.textureID);
        return ResolveRenderTarget(m_Buffer, ref.builtinType, ref.tempName, label, texture);
    }
    // Takes the stream offset beside the pointer because the padding of pointer kinds is worked
    // out from the offset, not from the address.
    void Perform(uint32_t kind, const uint8_t* command, size_t at);
    // The world matrix is set once the pass is known to be valid; keyword -1: none of its own.
    template<class Draw>
    void DrawPasses(const char* command, Material& material, int32_t pass, int32_t blockIndex, const Matrix4x4f& world, uint32_t transformType,
                    int32_t keyword, Draw draw);
    // The next reserved node slot, -1 when there is none (no queue, or more node-taking commands
    // than the buffer counted: those draw nothing rather than write past the reservation).
    int32_t TakeNodeSlot();
    // A mesh command's slot: the mesh's render data from the queue's pages, its clean-up, the
    // matrix. False when the pages are exhausted.
    bool FillMeshSlot(uint32_t slot, Mesh& mesh, const Matrix4x4f& world, uint32_t transformType);
    BatchRunContext NodeContext() const;
    void DrawRenderer(const DrawRendererCommand& c);
    void DrawMesh(const DrawMeshCommand& c);
    void DrawMeshInstanced(uint32_t kind, const uint8_t* command);
    void SetRenderTarget(const SetRenderTargetCommand& c);
    void SetMultipleRenderTargets(const SetMultipleRenderTargetsCommand& c);
    void CopyTexture(const CopyTextureCommand& c);
    void Blit(const BlitCommand& c);
    void GetTemporaryRT(const GetTemporaryRTCommand& c);
    void SetGlobalArray(uint32_t kind, const uint8_t* command);
    void SetViewProjection(const SetViewProjectionCommand& c);
    void SetShadowSamplingMode(const SetShadowSamplingModeCommand& c);
    void SetComputeTextureParam(const SetComputeTextureParamCommand& c);

    RenderingCommandBuffer& m_Buffer;
    GlobalShaderContext& m_PassState;
    GfxDevice* m_Device;
    RenderNodeQueue* m_Queue;
    // The half-open range of reserved node slots still to be handed out. Both stay 0 when nothing
    // is reserved, so TakeNodeSlot then answers -1.
    uint32_t m_NextSlot = 0, m_SlotEnd = 0;
    RenderTexture* m_ShadowMap = nullptr; // the last one SetShadowSamplingMode touched
    int32_t m_ShadowMapFilter = 0;        // its filter mode before the replay touched it
    SavedDeviceState m_Saved;
    // Set by the commands that bind a target, including Blit. Restore rebinds targets only when it
    // is set, which spares buffers that merely set properties or draw a needless target switch.
    bool m_TargetChanged = false;
};

// Fills the table that ResolveRenderTarget reads. It is cleared first so that textures of an
// earlier replay, perhaps for another camera, cannot be found. Without a current camera all
// entries stay null; with a camera but no current stack only the camera target is filled.
void Replay::FillBuiltinTable()
{
    std::memset(m_Buffer.m_BuiltinTextures, 0, sizeof(m_Buffer.m_BuiltinTextures));
    CameraManager& manager = GetCameraManager();
    Camera* camera = manager.GetCurrentCamera();
    if (camera == nullptr)
        return;
    m_Buffer.m_BuiltinTextures[kRenderTargetCameraTarget] = dynamic_pptr_cast<RenderTexture>(camera->GetCurrentTargetTexture());
    if (manager.GetCurrentStack() == nullptr)
        return;
    for (int32_t type = 0; type < kRenderTargetBuiltinCount; ++type)
        if (type != kRenderTargetCameraTarget)
            m_Buffer.m_BuiltinTextures[type] = dynamic_pptr_cast<RenderTexture>(GetCameraBuiltinRenderTexture(type));
}

// Records what Restore needs. The executing flag is handled before the device test because it must
// be kept right even when there is no device.
void Replay::Save()
{
    m_Saved.replaying = m_PassState.executingCommandBuffer;
    m_PassState.executingCommandBuffer = true;
    if (m_Device == nullptr)
        return;
    m_Device->GetGlobalDepthBias(m_Saved.depthBias, m_Saved.slopeBias);
    m_Saved.view = m_Device->GetViewMatrix();
    m_Saved.world = m_Device->GetWorldMatrix();
    m_Saved.projection = m_Device->GetProjectionMatrix();
    // Read from the device as surfaces, since the active render texture alone would not tell which
    // buffers a camera has bound explicitly.
    m_Saved.targets.colorCount = m_Device->GetActiveTargets(m_Saved.targets.color, &m_Saved.targets.depth);
    m_Saved.targets.cubemapFace = m_Device->GetActiveCubemapFace();
    m_Saved.activeTexture = RenderTexture::GetActive();
    m_Saved.viewport = m_Device->GetViewport();
}

// Puts back device state only. Global properties and keywords that the commands set in the pass
// state are not undone, so they stay visible to later rendering.
void Replay::Restore()
{
    if (m_ShadowMap != nullptr)
    {
        m_ShadowMap->SetDepthSamplingMode(0);
        m_ShadowMap->SetFilterMode(m_ShadowMapFilter);
    }
    m_PassState.executingCommandBuffer = m_Saved.replaying;
    if (m_Device == nullptr)
        return;
    if (m_TargetChanged)
    {
        // The active texture first (it is what GetActive answers), then the very surfaces that
        // were bound, which may be a camera's explicit buffers rather than the texture's own.
        RenderTexture::SetActive(m_Saved.activeTexture, 0, m_Saved.targets.cubemapFace, 0, 1u);
        // With no colour and no depth surface recorded there is nothing to bind again, and
        // SetActive's result stands.
        if (m_Saved.targets.colorCount > 0 || m_Saved.targets.depth != nullptr)
            m_Device->SetRenderTargets(m_Saved.targets);
        // Set after the targets, so that whatever viewport the rebinding leaves is overwritten by
        // the saved one.
        m_Device->SetViewport(m_Saved.viewport);
    }
    m_Device->SetGlobalDepthBias(m_Saved.depthBias, m_Saved.slopeBias);
    m_Device->SetProjectionMatrix(m_Saved.projection);
    m_Device->SetViewMatrix(m_Saved.view);
    m_Device->SetWorldMatrix(m_Saved.world);
    // Has to follow both setters, because the combined matrix is made from the view and projection
    // just put back.
    m_Device->UpdateViewProjectionMatrix();
}

// Fills the built-in table, saves, reserves nodes, then walks the stream command by command. A
// malformed command ends the walk with one logged error, but the commands before it have already
// run, and the closing restore still happens. With kCommandBufferKeepState only the executing flag
// is put back, and the targets, matrices and bias stay as the commands left them.
void Replay::Run(uint32_t flags)
{
    FillBuiltinTable();
    Save();
    // The slots are reserved in one block for the whole buffer, so a draw only has to take the
    // next number. The size is the count kept while recording, which is why TakeNodeSlot still
    // guards the end.
    if (m_Queue != nullptr && m_Buffer.GetRenderNodeCount() != 0)
    {
        m_NextSlot = m_Queue->ReserveNodes(m_Buffer.GetRenderNodeCount());
        m_SlotEnd = m_NextSlot + m_Buffer.GetRenderNodeCount();
    }
    // Pointer and length are read once for the whole walk, so the buffer must not be recorded into
    // while it replays.
    const uint8_t* stream = m_Buffer.GetStream().GetData();
    const size_t used = m_Buffer.GetStream().GetSize();
    uint32_t previous = kRenderingCommandKindCount; // reads 33 before the first command
    size_t at = 0;
    while (at < used)
    {
        // Counted data may end off a 4-byte boundary: after a command that ends at offset 45 the
        // next kind word is at 48.
        at = AlignUp(at, 4);
        // After the rounding, at may lie past the end. With 43 bytes used and a command ending at
        // 41, at becomes 44 and the walk stops silently, as only padding was left. With 46 bytes
        // used and at equal to 44, two stray bytes remain and are reported.
        if (at + 4 > used)
        {
            // Padding alone may close a stream; a kind word cut short may not.
            if (at < used)
                LogMessageOnce(FormatString("RenderingCommandBuffer command at offset %zu is cut short in %s", at, m_Buffer.GetName().c_str()),
                               kLogModeError, 0);
            break;
        }
        const uint32_t kind = ReadAt<uint32_t>(stream, at);
        if (kind >= kRenderingCommandKindCount)
        {
            LogMessageOnce(FormatString("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", static_cast<int32_t>(kind),
                                        static_cast<int32_t>(previous), m_Buffer.GetName().c_str()),
                           kLogModeError, 0);
            break;
        }
        // The whole command, counted data included, must lie inside the stream before any of it
        // is read: a count is read only once its own word is known to be there.
        const KindInfo& info = kKinds[kind];
        const size_t left = used - at;
        // Stays -1 when the count word itself would lie past the end, so the test below rejects
        // that case together with negative counts and commands that are too long.
        int64_t size = -1;
        if (info.elementSize == 0 || static_cast<size_t>(info.countOffset) + 4 <= left)
            size = GetRenderingCommandSize(kind, at, info.elementSize != 0 ? ReadAt<int32_t>(stream, at + info.countOffset) : 0);
        if (size < 0 || static_cast<uint64_t>(size) > left)
        {
            LogMessageOnce(FormatString("RenderingCommandBuffer command %d (%s) does not fit in the %zu bytes left in %s", static_cast<int32_t>(kind),
                                        info.name, left, m_Buffer.GetName().c_str()),
                           kLogModeError, 0);
            break;
        }
        Perform(kind, stream + at, at);
        previous = kind;
        // The size was checked against the bytes left, so at cannot pass the end here and the
        // unsigned subtraction for the next command cannot wrap.
        at += static_cast<size_t>(size);
    }
    if ((flags & kCommandBufferKeepState) == 0)
        Restore();
    else
        m_PassState.executingCommandBuffer = m_Saved.replaying;
}

// The material draws' common part: the material's data held until the buffer is released, the
// pass range (an out-of-range pass logs once and draws nothing), its keywords (and the command's
// own) around the draws, the property block handed over after each pass. draw gets the applied
// pass's vertex channels and chosen programs.
template<class Draw>
void Replay::DrawPasses(const char* command, Material& material, int32_t pass, int32_t blockIndex, const Matrix4x4f& world, uint32_t transformType,
                        int32_t keyword, Draw draw)
{
    if (m_Device == nullptr)
        return;
    // Any missing link, be it shader, runtime shader or active subshader, ends the draw without a
    // message.
    Shader* shader = material.GetShader();
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    ShaderLab::SubShader* sub = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (sub == nullptr)
        return;
    SharedMaterialData* shared = material.AcquireSharedMaterialData();
    // Listed before the pass index is checked, so the reference just acquired is dropped by
    // ReleaseExecutionState on the early return as well.
    m_Buffer.m_MaterialsInUse.push_back(shared);
    // Pass -1 means the whole range. With three passes, -1 draws passes 0 to 2, 1 draws only pass
    // 1, and 3 or -2 is logged and draws nothing.
    int32_t first = 0, last = sub->GetPassCount() - 1;
    if (pass != -1)
    {
        if (pass < 0 || pass > last)
        {
            LogMessageOnce(FormatString("RenderingCommandBuffer: invalid pass index %i in %s", pass, command), kLogModeError, 0);
            return;
        }
        first = last = pass;
    }
    // An index outside the buffer's list, -1 included, simply means no block; the draw goes on
    // without one.
    const ShaderPropertySheet* block =
        blockIndex >= 0 && static_cast<size_t>(blockIndex) < m_Buffer.GetPropertyBlockCount() ? m_Buffer.GetPropertyBlock(static_cast<size_t>(blockIndex)) : nullptr;
    m_Device->SetWorldMatrixAndType(world, transformType);
    // A full copy, put back after the last pass. The material's keywords and the command's own
    // therefore end with this draw, while those switched by a SetShaderKeyword command were
    // already in the copy and persist.
    const ShaderKeywordSet saved = m_PassState.keywords;
    m_PassState.keywords.Union(shared->keywords);
    if (keyword >= 0)
        m_PassState.keywords.Enable(keyword);
    for (int32_t p = first; p <= last; ++p)
    {
        // Declared inside the loop so that each pass starts from nulls and cannot see the programs
        // chosen for the pass before.
        ShaderLab::SubProgram* chosen[ShaderLab::kStageCount] = {};
        const int32_t channels = sub->GetPass(p)->ApplyPass(shared->stateKey, &shared->properties, m_PassState, shader, nullptr, chosen);
        // A negative result means the pass could not be applied. Only that pass is skipped; the
        // later ones are still tried.
        if (channels < 0)
            continue;
        if (block != nullptr)
            m_Device->SetShaderValuesByCopy(*block);
        draw(static_cast<uint32_t>(channels), chosen, block);
    }
    m_PassState.keywords = saved;
}

// Hands out slots in stream order. A slot once taken is not given back, even when its command then
// draws nothing.
int32_t Replay::TakeNodeSlot()
{
    if (m_Queue == nullptr || m_NextSlot >= m_SlotEnd)
        return -1;
    return static_cast<int32_t>(m_NextSlot++);
}

// Needs a queue, so callers must hold a valid slot from TakeNodeSlot first. It writes the reserved
// node as a mesh's own node would be, which lets DrawMeshNode and the instanced path draw from it.
bool Replay::FillMeshSlot(uint32_t slot, Mesh& mesh, const Matrix4x4f& world, uint32_t transformType)
{
    // A mesh changed since its last upload gets its device buffers rebuilt before Init reads from
    // it.
    if (mesh.GetMeshFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty))
        mesh.CreateDeviceBuffers();
    auto* data = static_cast<MeshRenderingData*>(m_Queue->AllocateRenderNodeData(sizeof(MeshRenderingData)));
    if (data == nullptr)
        return false;
    data->Init(mesh, nullptr, 0, nullptr, nullptr);
    RenderNode& node = m_Queue->GetNode(slot);
    node.customData = data;
    node.drawFlags = 0;
    node.hasMeshRecord = true;
    // Tied to the record in customData, so the two must be set together: the callback is what
    // cleans up that record when the node goes.
    node.cleanupCallback = &CleanupMeshNode;
    node.worldMatrix = world;
    // The same matrix as the current one, so the node shows no movement since the last frame.
    node.previousWorldMatrix = world;
    node.transformType = transformType;
    node.localAABB = mesh.GetBounds();
    return true;
}

// Reads m_Queue unchecked. Both callers have a slot of 0 or more by then, which TakeNodeSlot gives
// only when there is a queue.
BatchRunContext Replay::NodeContext() const
{
    BatchRunContext context;
    context.device = m_Device;
    context.nodes = m_Queue->GetNodes();
    context.prepareMeshDrawBuffers = &PrepareMeshNodeBuffers;
    return context;
}

// Has the renderer write itself into the reserved node, as it does for the normal render loops,
// then draws that node with the command's material instead of the renderer's own.
void Replay::DrawRenderer(const DrawRendererCommand& c)
{
    const int32_t slot = TakeNodeSlot();
    Renderer* component = PPtr<Renderer>::Dereference(c.renderer);
    Material* material = PPtr<Material>::Dereference(c.material);
    if (slot < 0 || component == nullptr || material == nullptr || m_Device == nullptr)
        return;
    BaseRenderer& renderer = *component;
    renderer.PrepareForRendering();
    VisibleRendererRecord record;
    record.renderer = &renderer;
    record.nodeIndex = static_cast<uint32_t>(slot);
    record.queue = m_Queue;
    const int32_t index = renderer.AddAsRenderNode(&m_Queue->GetNode(0), record);
    // A negative index means the renderer added no node. The slot is cleared so that the queue
    // does not keep a reserved node with nothing valid in it.
    if (index < 0)
    {
        m_Queue->ClearReservedNode(static_cast<uint32_t>(slot));
        return;
    }
    const RenderNode& node = m_Queue->GetNode(static_cast<size_t>(index));
    // The low half holds the submesh as a signed 16-bit number and the high half the pass:
    // 0x00010002 is submesh 2, pass 1, and a low half of 0xFFFF reads as -1.
    int32_t subMesh = static_cast<int16_t>(c.subMeshAndPass & 0xFFFFu);
    const int32_t count = node.data.staticBatchSubMeshCount;
    // In a static batch the submesh is first held to the renderer's own share, then shifted to
    // where that share starts. With 3 submeshes starting at 5, a request for 7 becomes 2 and then
    // 7, while a request for 1 becomes 6. Without the limit a request could draw a neighbour's
    // geometry from the same batch.
    if (count != 0 && subMesh >= count)
        subMesh = count - 1;
    subMesh += node.data.staticBatchFirstSubMesh;
    // A high half of 0xFFFF stands for -1, all passes. Other values stay positive, and DrawPasses
    // checks them against the pass count.
    const uint32_t passWord = c.subMeshAndPass >> 16;
    const BatchRunContext context = NodeContext();
    DrawPasses("DrawRenderer", *material, passWord == 0xFFFFu ? -1 : static_cast<int32_t>(passWord), -1, node.worldMatrix, node.transformType, -1,
               [&](uint32_t channels, ShaderLab::SubProgram* const*, const ShaderPropertySheet*) {
                   if (node.drawCallback != nullptr)
                       node.drawCallback(context, index, channels, subMesh);
               });
}

void Replay::DrawMesh(const DrawMeshCommand& c)
{
    const int32_t slot = TakeNodeSlot();
    Mesh* mesh = PPtr<Mesh>::Dereference(c.mesh);
    Material* material = PPtr<Material>::Dereference(c.material);
    const Matrix4x4f world = MatrixFrom(c.matrix);
    const uint32_t transformType = ComputeTransformType(world, 0.00001f);
    // FillMeshSlot stands last on purpose: it uses the queue and the mesh, which the earlier tests
    // have shown to be there, and nothing is allocated for a draw that cannot happen.
    if (slot < 0 || mesh == nullptr || material == nullptr || m_Device == nullptr || !FillMeshSlot(static_cast<uint32_t>(slot), *mesh, world, transformType))
        return;
    const BatchRunContext context = NodeContext();
    DrawPasses("DrawMesh", *material, c.pass, c.propertyBlock, world, transformType, -1,
               [&](uint32_t channels, ShaderLab::SubProgram* const*, const ShaderPropertySheet*) { DrawMeshNode(context, slot, channels, c.subMesh); });
}

// Both instanced kinds share their first 16 bytes (mesh, material, submesh, pass).
void Replay::DrawMeshInstanced(uint32_t kind, const uint8_t* command)
{
    const bool indirect = kind == kRenderingCommandDrawMeshInstancedIndirect;
    // Read for both kinds, but for an indirect command only the shared fields may be used from it;
    // that is why the property block and the argument buffer come from args.
    const DrawMeshInstancedCommand direct = ReadAt<DrawMeshInstancedCommand>(command, 0);
    DrawMeshInstancedIndirectCommand args{};
    if (indirect)
        args = ReadAt<DrawMeshInstancedIndirectCommand>(command, 0);
    const int32_t slot = TakeNodeSlot();
    Mesh* mesh = PPtr<Mesh>::Dereference(direct.mesh);
    Material* material = PPtr<Material>::Dereference(direct.material);
    if (slot < 0 || mesh == nullptr || material == nullptr || m_Device == nullptr)
        return;
    // Applies to the direct kind only; an indirect draw goes ahead whatever the material's
    // instancing setting is.
    if (!indirect && !material->GetEnableInstancingVariants())
    {
        LogMessageOnce(FormatString("CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it doesn't enable instancing.", material->GetName()),
                       kLogModeError, material->GetInstanceID());
        return;
    }
    // Node and passes both get the identity as object matrix. For a direct draw, what varies
    // between instances comes from the property block.
    Matrix4x4f identity;
    identity.SetIdentity();
    if (!FillMeshSlot(static_cast<uint32_t>(slot), *mesh, identity, 0))
        return;
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(m_Queue->GetNode(static_cast<size_t>(slot)).customData);
    const int32_t subMesh = direct.subMesh;
    GfxDevice& device = *m_Device;
    DrawPasses(indirect ? "DrawMeshInstancedIndirect" : "DrawMeshInstanced", *material, direct.pass, indirect ? args.propertyBlock : direct.propertyBlock,
               identity, 0, indirect ? 26 : 25, [&](uint32_t channels, ShaderLab::SubProgram* const* chosen, const ShaderPropertySheet* block) {
                   MeshBuffers buffers;
                   DrawRange range;
                   // No drawable range for this submesh: only this pass is given up, as the return
                   // leaves the lambda and not the command.
                   if (!data->GetSubMeshDrawRange(device, channels, subMesh, buffers, range, false))
                       return;
                   // The index and instance counts are read by the device from the argument
                   // buffer, so no property block is needed on this path.
                   if (indirect)
                   {
                       device.DrawBuffersIndirect(buffers.indexBuffer, buffers.streams, buffers.streamCount, buffers.vertexDeclaration, range.topology,
                                                  static_cast<ComputeBufferID>(args.argumentBuffer), args.argumentOffset, channels);
                       return;
                   }
                   // The direct kind takes its instance data from the block, so without one there
                   // is nothing to draw.
                   if (block == nullptr)
                       return;
                   // The layout follows the programs ApplyPass chose for this very pass, so it is
                   // built anew for each pass. Stages without a program stay null, and the loop
                   // stops at the shorter of the two stage counts.
                   const ProgramParamLayout* programs[kShaderTypeCount] = {};
                   for (int stage = 0; stage < kShaderTypeCount && stage < ShaderLab::kStageCount; ++stage)
                       if (chosen[stage] != nullptr)
                           programs[stage] = &chosen[stage]->GetParameters();
                   InstancingLayout layout;
                   layout.Build(programs);
                   // A property the block leaves out takes the material's value, not zero.
                   layout.defaults = &material->GetProperties();
                   InstancedMeshBuffers instanced;
                   instanced.indices = buffers.indexBuffer;
                   for (int i = 0; i < buffers.streamCount; ++i)
                       instanced.streams[i] = buffers.streams[i];
                   instanced.streamCount = buffers.streamCount;
                   instanced.declaration = buffers.vertexDeclaration;
                   instanced.range = range;
                   DrawMeshInstancedWithProperties(device, layout, *block, instanced, channels);
               });
}

// When the target cannot be resolved the one bound before stays, and the commands that follow draw
// into it.
void Replay::SetRenderTarget(const SetRenderTargetCommand& c)
{
    RenderTexture* texture = nullptr;
    if (!Resolve(c.target, "SetRenderTarget", texture))
        return;
    RenderTexture::SetActive(texture, c.mipLevel, c.cubeFace, c.depthSlice);
    m_TargetChanged = true;
}

void Replay::SetMultipleRenderTargets(const SetMultipleRenderTargetsCommand& c)
{
    // A count outside 1 to 8 would index past the command's arrays or bind no colour at all, so
    // the command is dropped.
    if (m_Device == nullptr || c.colorCount < 1 || c.colorCount > 8)
        return;
    RenderTargetBinding binding;
    bool resolved = true;
    for (int32_t i = 0; i < c.colorCount; ++i)
    {
        RenderTexture* texture = nullptr;
        const RenderTargetRef ref{ c.colorIDs[i], c.colorBuiltinTypes[i], c.colorTempNames[i] };
        // Resolve is written before the && so that it runs for each target even after one has
        // failed; each missing target then gets its own message.
        resolved = Resolve(ref, "SetRenderTarget color buffer", texture) && resolved;
        // The surfaces exist only once the texture has been created on the device, so this has to
        // come before GetColorSurface.
        if (texture != nullptr)
            texture->Create();
        binding.color[i] = texture != nullptr ? texture->GetColorSurface() : m_Device->GetBackBufferColor();
    }
    RenderTexture* depth = nullptr;
    resolved = Resolve(c.depth, "SetRenderTarget depth buffer", depth) && resolved;
    if (depth != nullptr)
        depth->Create();
    // All or nothing: one unresolved colour or depth target leaves the earlier binding in place
    // instead of a partial set.
    if (!resolved)
        return;
    binding.colorCount = c.colorCount;
    binding.depth = depth != nullptr ? depth->GetDepthSurface() : m_Device->GetBackBufferDepth();
    binding.mipLevel = c.mipLevel;
    binding.cubemapFace = c.cubeFace;
    binding.depthSlice = c.depthSlice;
    m_Device->SetRenderTargets(binding);
    m_TargetChanged = true;
}

// A texture found by ID wins outright; the built-in type or temporary name is consulted only when
// the ID gives nothing. A target that resolves to null, the back buffer, is not copied.
void Replay::CopyTexture(const CopyTextureCommand& c)
{
    RenderTexture* source = TextureByID(c.source.textureID);
    RenderTexture* destination = TextureByID(c.destination.textureID);
    if ((source == nullptr && !Resolve(c.source, "Copy source", source)) || (destination == nullptr && !Resolve(c.destination, "Copy destination", destination)))
        return;
    if (source == nullptr || destination == nullptr || m_Device == nullptr)
        return;
    source->Create();
    destination->Create();
    // Graphics.CopyTexture's checks apply to recorded copies as to direct ones.
    switch (c.mode)
    {
    // The modes go from coarse to fine: the whole texture, one element, one mip of an element, and
    // a rectangle within a mip. Any other value copies nothing.
    case 1: ::CopyTexture(source, destination); break;
    case 2: ::CopyTexture(source, c.sourceElement, destination, c.destinationElement); break;
    case 3: ::CopyTexture(source, c.sourceElement, c.sourceMip, destination, c.destinationElement, c.destinationMip); break;
    case 4:
        ::CopyTexture(source, c.sourceElement, c.sourceMip, c.sourceX, c.sourceY, c.width, c.height, destination, c.destinationElement, c.destinationMip,
                      c.destinationX, c.destinationY);
        break;
    default: break;
    }
}

void Replay::Blit(const BlitCommand& c)
{
    RenderTexture* source = TextureByID(c.source.textureID);
    if (source == nullptr)
    {
        if (c.source.builtinType == kRenderTargetCurrentActive)
            source = RenderTexture::GetActive();
        else
            Resolve(c.source, "Blit source", source); // a failed source still blits (from nothing)
    }
    RenderTexture* destination = nullptr;
    // Unlike a missing source, a missing destination cancels the blit, so nothing lands in
    // whatever target happens to be bound.
    if (!Resolve(c.destination, "Blit destination", destination))
        return;
    Material* material = PPtr<Material>::Dereference(c.material);
    if (material != nullptr)
    {
        SharedMaterialData* shared = material->AcquireSharedMaterialData();
        // Held like a draw's material, until ReleaseExecutionState.
        m_Buffer.m_MaterialsInUse.push_back(shared);
        uint32_t blitFlags = kBlitSetRenderTarget;
        // The source is offered as _MainTex only when the material has that property.
        if (material->HasProperty(FastPropertyName::IndexOf("_MainTex")))
            blitFlags |= kBlitSetMainTexture;
        Graphics::DrawBlitPasses(m_PassState, source, destination, 0, *shared, "(Unknown material)", material->GetShader(), c.pass,
                                 MakeBlitFlags(blitFlags, -1), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    }
    else
        Graphics::Blit(m_PassState, source, destination, 0, false);
    // Set after either kind of blit, since both bind the destination; Restore then brings the
    // earlier targets back.
    m_TargetChanged = true;
}

void Replay::GetTemporaryRT(const GetTemporaryRTCommand& c)
{
    RenderTextureDesc desc;
    desc.width = c.desc.width;
    desc.height = c.desc.height;
    desc.samples = c.desc.samples;
    desc.volumeDepth = c.desc.volumeDepth;
    desc.colorFormat = c.desc.colorFormat;
    desc.depthFormat = c.desc.depthFormat;
    desc.dimension = c.desc.dimension;
    desc.depthSamplingMode = c.desc.depthSamplingMode;
    desc.vrUsage = c.desc.vrUsage;
    desc.flags = c.desc.flags;
    // No VR device here: the default eye usage is none.
    if (c.defaultVRUsage != 0)
        desc.vrUsage = 0;
    RenderTexture* texture = GetTempRenderTextureManager().GetTempBuffer(desc);
    // Nothing is entered under the name, so later commands that use it log it as not found.
    if (texture == nullptr)
        return;
    texture->SetFilterMode(c.filterMode);
    // The list decides who gives the texture back: the buffer's own is emptied by
    // ReleaseExecutionState, a list passed in is the caller's.
    m_Buffer.m_ActiveTempRTs->push_back(TempRenderTextureEntry{ c.name, texture });
    // Also bound as a global under the same name, so shaders can sample it without a
    // SetGlobalTexture command.
    m_PassState.properties.SetTexture(FastPropertyName(c.name), texture);
}

void Replay::SetGlobalArray(uint32_t kind, const uint8_t* command)
{
    const SetGlobalArrayCommand c = ReadAt<SetGlobalArrayCommand>(command, 0);
    const PropertyValueKind valueKind = kind == kRenderingCommandSetGlobalFloatArray ? kShaderPropFloat
                                        : kind == kRenderingCommandSetGlobalVectorArray ? kShaderPropVector
                                                                                         : kShaderPropMatrix;
    // The elements follow the header directly, and the walk has already checked that all of them
    // lie inside the stream. An empty array leaves the property as it was.
    if (c.count > 0)
        m_PassState.properties.SetArray(FastPropertyName(c.name), valueKind, command + sizeof(SetGlobalArrayCommand), c.count);
}

// Either matrix may be left out and then keeps its current value. The combined matrix is refreshed
// last, once both are in place.
void Replay::SetViewProjection(const SetViewProjectionCommand& c)
{
    if (m_Device == nullptr)
        return;
    if (c.setProjection)
        m_Device->SetProjectionMatrix(MatrixFrom(c.projection));
    if (c.setView)
        m_Device->SetViewMatrix(MatrixFrom(c.view));
    m_Device->UpdateViewProjectionMatrix();
}

void Replay::SetShadowSamplingMode(const SetShadowSamplingModeCommand& c)
{
    RenderTexture* texture = nullptr;
    // Applies to shadow map textures only; a target of another format, or one that resolves to
    // null, is left alone.
    if (!Resolve(c.shadowMap, "Shadowmap", texture) || texture == nullptr || texture->GetColorFormat() != RenderTexture::kFormatShadowmap)
        return;
    // A texture touched again keeps the filter it had before the first touch, or the restore
    // would leave the point filter of the first.
    if (texture != m_ShadowMap)
        m_ShadowMapFilter = texture->GetFilterMode();
    m_ShadowMap = texture;
    texture->SetDepthSamplingMode(c.mode);
    if (c.mode == 1)
        texture->SetFilterMode(kTexFilterNearest);
}

// Looks for any kind of texture by ID first, then for a render target by built-in type or
// temporary name. A null target ends the command, as a kernel cannot be given the back buffer
// here.
void Replay::SetComputeTextureParam(const SetComputeTextureParamCommand& c)
{
    ComputeShader* shader = PPtr<ComputeShader>::Dereference(c.shader);
    if (shader == nullptr)
        return;
    Texture* texture = PPtr<Texture>::Dereference(c.texture.textureID);
    if (texture == nullptr)
    {
        RenderTexture* target = nullptr;
        if (!Resolve(c.texture, "SetComputeTextureParam", target) || target == nullptr)
            return;
        texture = target;
    }
    // A render texture a kernel reads or writes must exist on the device first.
    if (RenderTexture* target = dynamic_pptr_cast<RenderTexture>(texture))
        target->Create();
    shader->SetTextureParam(static_cast<uint32_t>(c.kernel), FastPropertyName(c.name), texture->GetTextureID(), texture->GetDimension());
}

// Reads one command and carries it out. It checks no lengths, relying on Run having shown that the
// whole command lies in the stream. Commands that name an object do nothing when that object no
// longer exists, so a buffer may outlive what it refers to.
void Replay::Perform(uint32_t kind, const uint8_t* command, size_t at)
{
    switch (kind)
    {
    case kRenderingCommandDrawRenderer: DrawRenderer(ReadAt<DrawRendererCommand>(command, 0)); break;
    case kRenderingCommandDrawMesh: DrawMesh(ReadAt<DrawMeshCommand>(command, 0)); break;
    case kRenderingCommandDrawMeshInstanced:
    case kRenderingCommandDrawMeshInstancedIndirect: DrawMeshInstanced(kind, command); break;
    case kRenderingCommandDrawProcedural:
    {
        // The lambda may use m_Device unchecked, since DrawPasses returns before calling it when
        // there is no device.
        const DrawProceduralCommand c = ReadAt<DrawProceduralCommand>(command, 0);
        if (Material* material = PPtr<Material>::Dereference(c.material))
            DrawPasses("DrawProcedural", *material, c.pass, c.propertyBlock, MatrixFrom(c.matrix), 1, -1, [&](uint32_t, ShaderLab::SubProgram* const*, const ShaderPropertySheet*) {
                ::DrawProcedural(*m_Device, static_cast<PrimitiveTopology>(c.topology), c.vertexCount, c.instanceCount);
            });
        break;
    }
    case kRenderingCommandDrawProceduralIndirect:
    {
        const DrawProceduralIndirectCommand c = ReadAt<DrawProceduralIndirectCommand>(command, 0);
        if (Material* material = PPtr<Material>::Dereference(c.material))
            DrawPasses("DrawProceduralIndirect", *material, c.pass, c.propertyBlock, MatrixFrom(c.matrix), 1, -1,
                       [&](uint32_t, ShaderLab::SubProgram* const*, const ShaderPropertySheet*) {
                           ::DrawProceduralIndirect(*m_Device, static_cast<PrimitiveTopology>(c.topology), static_cast<ComputeBufferID>(c.argumentBuffer),
                                                    c.argumentOffset);
                       });
        break;
    }
    case kRenderingCommandSetRenderTarget: SetRenderTarget(ReadAt<SetRenderTargetCommand>(command, 0)); break;
    case kRenderingCommandSetMultipleRenderTargets: SetMultipleRenderTargets(ReadAt<SetMultipleRenderTargetsCommand>(command, 0)); break;
    case kRenderingCommandSetViewport:
        if (m_Device != nullptr)
        {
            const SetViewportCommand c = ReadAt<SetViewportCommand>(command, 0);
            m_Device->SetViewport(RectInt{ c.x, c.y, c.width, c.height });
        }
        break;
    case kRenderingCommandCopyTexture: CopyTexture(ReadAt<CopyTextureCommand>(command, 0)); break;
    case kRenderingCommandBlit: Blit(ReadAt<BlitCommand>(command, 0)); break;
    case kRenderingCommandClearRenderTarget:
        if (m_Device != nullptr)
        {
            const ClearRenderTargetCommand c = ReadAt<ClearRenderTargetCommand>(command, 0);
            // By a quad where the device's clear would not keep to the viewport.
            ::ClearRenderTarget(*m_Device, c.flags, ColorRGBA(c.color[0], c.color[1], c.color[2], c.color[3]), c.depth, static_cast<int32_t>(c.stencil));
        }
        break;
    case kRenderingCommandGetTemporaryRT: GetTemporaryRT(ReadAt<GetTemporaryRTCommand>(command, 0)); break;
    case kRenderingCommandSetGlobalFloat:
    {
        const SetGlobalFloatCommand c = ReadAt<SetGlobalFloatCommand>(command, 0);
        m_PassState.properties.SetFloat(FastPropertyName(c.name), c.value);
        break;
    }
    case kRenderingCommandSetGlobalVector:
    {
        const SetGlobalVectorCommand c = ReadAt<SetGlobalVectorCommand>(command, 0);
        const FastPropertyName name(c.name);
        // Built-in vectors live in the device's parameter values, not in the global sheet. Without
        // a device, or with an index past the table, the value is dropped and not stored
        // elsewhere.
        if (name.IsBuiltinVector())
        {
            if (m_Device != nullptr && name.BuiltinIndex() < kBuiltinVectorCount)
                std::memcpy(m_Device->GetBuiltinParamValues().GetVector(name.BuiltinIndex()), c.value, sizeof(c.value));
        }
        else
            m_PassState.properties.SetVector(name, c.value);
        break;
    }
    case kRenderingCommandSetGlobalMatrix:
    {
        const SetGlobalMatrixCommand c = ReadAt<SetGlobalMatrixCommand>(command, 0);
        const FastPropertyName name(c.name);
        // Split as for vectors: built-in matrices go to the device's own values, others to the
        // global sheet.
        if (name.IsBuiltinMatrix())
        {
            if (m_Device != nullptr && name.BuiltinIndex() < kBuiltinMatrixCount)
                m_Device->GetBuiltinParamValues().GetMatrix(name.BuiltinIndex()) = MatrixFrom(c.value);
        }
        else
            m_PassState.properties.SetMatrix(name, MatrixFrom(c.value));
        break;
    }
    case kRenderingCommandSetGlobalTexture:
    {
        const SetGlobalTextureCommand c = ReadAt<SetGlobalTextureCommand>(command, 0);
        RenderTexture* texture = nullptr;
        // Without a built-in type the ID may name any texture, not only a render texture, so it is
        // looked up as Texture instead of going through Resolve.
        if (c.texture.builtinType == -1)
            m_PassState.properties.SetTexture(FastPropertyName(c.name), PPtr<Texture>::Dereference(c.texture.textureID));
        else if (Resolve(c.texture, "SetGlobalTexture", texture))
            m_PassState.properties.SetTexture(FastPropertyName(c.name), texture);
        break;
    }
    case kRenderingCommandSetGlobalBuffer:
    {
        const SetGlobalBufferCommand c = ReadAt<SetGlobalBufferCommand>(command, 0);
        m_PassState.properties.SetBuffer(FastPropertyName(c.name), c.buffer);
        break;
    }
    case kRenderingCommandSetGlobalFloatArray:
    case kRenderingCommandSetGlobalVectorArray:
    case kRenderingCommandSetGlobalMatrixArray: SetGlobalArray(kind, command); break;
    case kRenderingCommandSetViewProjection: SetViewProjection(ReadAt<SetViewProjectionCommand>(command, 0)); break;
    case kRenderingCommandSetShadowSamplingMode: SetShadowSamplingMode(ReadAt<SetShadowSamplingModeCommand>(command, 0)); break;
    case kRenderingCommandSetGlobalDepthBias:
        if (m_Device != nullptr)
        {
            const SetGlobalDepthBiasCommand c = ReadAt<SetGlobalDepthBiasCommand>(command, 0);
            m_Device->SetGlobalDepthBias(c.bias, c.slopeBias);
        }
        break;
    case kRenderingCommandSetShaderKeyword:
    {
        const SetShaderKeywordCommand c = ReadAt<SetShaderKeywordCommand>(command, 0);
        // A number outside 0 to 255 is ignored. The change holds for the draws that follow and is
        // still there after the replay.
        if (c.keyword >= 0 && c.keyword < 256)
        {
            if (c.enable)
                m_PassState.keywords.Enable(c.keyword);
            else
                m_PassState.keywords.Disable(c.keyword);
        }
        break;
    }
    case kRenderingCommandIssuePluginEvent:
        if (m_Device != nullptr)
        {
            // The record's offset within the command. A command at stream offset 16 has it 8 bytes
            // in (20 rounds up to 24), one at offset 20 only 4 bytes in (24 is already a multiple
            // of 8). This has to match GetRenderingCommandSize.
            const size_t p = AlignUp(at + 4, 8) - at;
            const PluginEventRecord record = ReadAt<PluginEventRecord>(command, p);
            m_Device->IssuePluginEvent(record.callback, static_cast<int>(record.eventID));
        }
        break;
    case kRenderingCommandSetComputeParamBytes:
    {
        const SetComputeParamBytesCommand c = ReadAt<SetComputeParamBytesCommand>(command, 0);
        // The walk checked that the counted bytes lie inside the stream.
        if (ComputeShader* shader = PPtr<ComputeShader>::Dereference(c.shader))
            shader->SetValueParam(FastPropertyName(c.name), c.byteCount, command + sizeof(c));
        break;
    }
    case kRenderingCommandSetComputeTextureParam: SetComputeTextureParam(ReadAt<SetComputeTextureParamCommand>(command, 0)); break;
    case kRenderingCommandSetComputeBufferParam:
    {
        const SetComputeBufferParamCommand c = ReadAt<SetComputeBufferParamCommand>(command, 0);
        if (ComputeShader* shader = PPtr<ComputeShader>::Dereference(c.shader))
            shader->SetBufferParam(static_cast<uint32_t>(c.kernel), FastPropertyName(c.name), static_cast<ComputeBufferID>(c.buffer));
        break;
    }
    case kRenderingCommandDispatchCompute:
    {
        const DispatchComputeCommand c = ReadAt<DispatchComputeCommand>(command, 0);
        ComputeShader* shader = PPtr<ComputeShader>::Dereference(c.shader);
        if (shader == nullptr)
            break;
        // Argument buffer 0 means the group counts are in the command itself; otherwise the device
        // reads them from that buffer at the given offset.
        if (c.argumentBuffer == 0)
            shader->Dispatch(static_cast<uint32_t>(c.kernel), c.x, c.y, c.z);
        else
            shader->DispatchIndirect(static_cast<uint32_t>(c.kernel), static_cast<ComputeBufferID>(c.argumentBuffer), c.argumentOffset);
        break;
    }
    case kRenderingCommandCopyCounterValue:
    {
        const CopyCounterValueRecord record = ReadAt<CopyCounterValueRecord>(command, AlignUp(at + 4, 8) - at);
        ComputeBuffer::CopyCount(record.source, record.destination, record.destinationOffset);
        break;
    }
    default: break; // the markers
    }
}
} // namespace renderingcommandbuffer_detail

// Replays the buffer once. Without a queue the renderer and mesh draws are skipped while the rest
// still runs. Temporary textures stay alive after the return, so the buffer's
// ReleaseExecutionState, or the owner of tempList, has to give them back.
void ExecuteCommandBuffer(RenderingCommandBuffer& buffer, GlobalShaderContext& passState, RenderNodeQueue* queue, uint32_t flags,
                          TempRenderTextureList* tempList)
{
    if (buffer.GetStream().GetSize() == 0)
        return;
    // Must be set before the replay starts, because GetTemporaryRT appends through this pointer
    // without a test and FindTempRT searches it.
    buffer.m_ActiveTempRTs = tempList != nullptr ? tempList : &buffer.m_TempRTs;
    Replay replay(buffer, passState, IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr, queue);
    replay.Run(flags);
}

// ---- Event lists ---------------------------------------------------------------------------------
RenderEventCommandBuffers::RenderEventCommandBuffers(int32_t eventCount) : m_EventCount(eventCount)
{
    // Raw storage with each list constructed in place, so that every list can be given the memory
    // label. The destructor has to mirror this by hand.
    m_Events = static_cast<dynamic_array<Entry>*>(AllocateMemory(sizeof(dynamic_array<Entry>) * static_cast<size_t>(eventCount),
                                                                 alignof(dynamic_array<Entry>), kMemRenderer, 0, __FILE__, __LINE__));
    for (int32_t i = 0; i < eventCount; ++i)
        new (&m_Events[i]) dynamic_array<Entry>(kMemRenderer);
}

// The new object takes over the source's buffers, and the source is given fresh copies in their
// place. No Retain is needed, as each reference changes hands: the source's goes to the new list,
// and the source keeps the copy just created. This is why the source is not const. Masks and order
// are the same on both sides.
RenderEventCommandBuffers::RenderEventCommandBuffers(RenderEventCommandBuffers& source) : RenderEventCommandBuffers(source.m_EventCount)
{
    for (int32_t e = 0; e < m_EventCount; ++e)
        for (Entry& entry : source.m_Events[e])
        {
            m_Events[e].push_back(entry);
            entry.buffer = RenderingCommandBuffer::CreateCopy(*entry.buffer);
        }
}

RenderEventCommandBuffers::~RenderEventCommandBuffers()
{
    // The buffers are released while the lists still exist; only then are the lists destroyed and
    // their block freed.
    RemoveAll();
    for (int32_t i = 0; i < m_EventCount; ++i)
        m_Events[i].~dynamic_array<Entry>();
    FreeMemory(m_Events, kMemRenderer);
}

// Takes one reference per entry. The same buffer may be attached more than once, even to one
// event, and then runs once per entry. An unknown event or a null buffer is ignored.
void RenderEventCommandBuffers::AddCommandBuffer(int32_t event, RenderingCommandBuffer* buffer, uint32_t mask)
{
    if (event < 0 || event >= m_EventCount || buffer == nullptr)
        return;
    buffer->Retain();
    m_Events[event].push_back(Entry{ buffer, mask });
}

void RenderEventCommandBuffers::RemoveCommandBuffer(int32_t event, RenderingCommandBuffer* buffer)
{
    if (event < 0 || event >= m_EventCount)
        return;
    dynamic_array<Entry>& list = m_Events[event];
    // Removes every entry with this buffer, not only the first. Going from the back keeps the
    // indices still to be visited right after an erase.
    for (size_t i = list.size(); i-- > 0;)
        if (list[i].buffer == buffer)
        {
            // Erased before the release, so the list never holds a pointer to a buffer that
            // Release may just have destroyed.
            list.erase(list.begin() + i);
            buffer->Release();
        }
}

void RenderEventCommandBuffers::RemoveEvent(int32_t event)
{
    if (event < 0 || event >= m_EventCount)
        return;
    for (Entry& entry : m_Events[event])
        entry.buffer->Release();
    m_Events[event].clear();
}

void RenderEventCommandBuffers::RemoveAll()
{
    for (int32_t e = 0; e < m_EventCount; ++e)
        RemoveEvent(e);
}

// An event out of range counts as empty, which lets callers test a number without checking it
// first.
size_t RenderEventCommandBuffers::GetCount(int32_t event) const { return event >= 0 && event < m_EventCount ? m_Events[event].size() : 0; }

// Checks nothing: the event must be valid and the index below GetCount(event). No reference is
// added for the caller.
RenderingCommandBuffer* RenderEventCommandBuffers::GetBuffer(int32_t event, size_t index) const { return m_Events[event][index].buffer; }

size_t RenderEventCommandBuffers::TotalCount() const
{
    size_t total = 0;
    for (int32_t e = 0; e < m_EventCount; ++e)
        total += m_Events[e].size();
    return total;
}

// Runs, in the order they were added, the entries whose mask shares at least one bit with the
// given one. Flags of 0 make each buffer restore the device state before the next one starts.
void RenderEventCommandBuffers::ExecuteEvent(int32_t event, uint32_t mask, GlobalShaderContext& passState, RenderNodeQueue* queue)
{
    if (event < 0 || event >= m_EventCount)
        return;
    // A buffer may detach itself from a plug-in callback: walk by index over what is there.
    dynamic_array<Entry>& list = m_Events[event];
    for (size_t j = 0; j < list.size(); ++j)
        if ((list[j].mask & mask) != 0)
            ExecuteCommandBuffer(*list[j].buffer, passState, queue, 0);
}

// A buffer attached several times is visited several times, which does no harm since its lists are
// empty after the first.
void RenderEventCommandBuffers::ReleaseExecutionState()
{
    for (int32_t e = 0; e < m_EventCount; ++e)
        for (Entry& entry : m_Events[e])
            entry.buffer->ReleaseExecutionState();
}

// ---- Cameras -------------------------------------------------------------------------------------
void ExecuteCameraCommandBuffers(Camera& camera, int32_t event)
{
    RenderEventCommandBuffers* lists = camera.GetCommandBuffersIfAny();
    // Leaves before any queue or context is touched when the camera has nothing for this event.
    if (lists == nullptr || lists->GetCount(event) == 0)
        return;
    if (event == kCameraEventAfterEverything)
    {
        // After everything the render loops' queue is no longer the camera's to add to (and a
        // scriptable pipeline's render, or a camera that turned invalid, never made one): the
        // event's draws fill a queue of their own, whose nodes go with it.
        RenderNodeQueue fresh(kMemRenderer);
        // The mask has all bits set, so any entry with a nonzero mask runs.
        lists->ExecuteEvent(event, 0xFFFFFFFFu, GetGlobalShaderContext(), &fresh);
        return;
    }
    // Without a context the queue is null: renderer and mesh draws are skipped, but blits, target
    // changes and property commands still take effect.
    RenderLoopContext* context = camera.GetRenderLoopHolder().GetContext();
    lists->ExecuteEvent(event, 0xFFFFFFFFu, GetGlobalShaderContext(), context != nullptr ? context->m_Queue : nullptr);
}

// To be called once the camera's events are done, since textures and material data used by the
// replays are held until here. The light hook runs even when the camera has no command buffers of
// its own.
void ReleaseCameraCommandBuffers(Camera& camera)
{
    if (RenderEventCommandBuffers* lists = camera.GetCommandBuffersIfAny())
        lists->ReleaseExecutionState();
    if (s_LightRelease != nullptr)
        s_LightRelease();
}

// Replaces the earlier function; null switches the light step off.
void SetLightCommandBuffersRelease(LightCommandBuffersRelease release) { s_LightRelease = release; }
