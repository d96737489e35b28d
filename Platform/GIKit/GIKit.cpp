// The GI kit. Sections: memory and log; streams and the RGBX texture; precomputed data; materials
// and albedo; texel encodings; systems, solution spaces and probe sets; the solve; the solver
// thread and its command ring.
#include "Platform/GIKit/GIKit.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace Geo
{
namespace gikit_detail
{
// GetMemoryAllocator falls back to this object whenever no allocator has been installed, so
// allocation works before any set-up call.
AnsiAllocator s_DefaultAllocator;
// Null means the default allocator. A block is freed through whichever allocator is installed at
// that moment, so swap allocators only while no kit block is live.
std::atomic<IGeoMemoryAllocator*> s_Allocator{ nullptr };
std::atomic<GeoLogHandler> s_LogHandler{ nullptr };

void EngineLog(int32_t level, const char* message)
{
    // Any level other than error or warning, including unknown values, is logged as a plain
    // message.
    const uint32_t mode = level == kGeoLogError ? kLogModeError : level == kGeoLogWarning ? kLogModeScriptingWarning : kLogModeLog;
    LogMessage(message, 0, "", 0, mode);
}
} // namespace gikit_detail

void* AnsiAllocator::Allocate(size_t size, size_t alignment, const char* /*name*/)
{
    // Alignment is raised to at least 16, so a request for 4 gets 16 and float4 data can rely on
    // it. Running out of memory gives null, which the callers here test for.
    return AllocateMemory(size, alignment < 16 ? 16 : alignment, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void AnsiAllocator::Free(void* block, const char* /*name*/) { FreeMemory(block, kMemGI); }

void SetMemoryAllocator(IGeoMemoryAllocator* allocator) { gikit_detail::s_Allocator.store(allocator); }

IGeoMemoryAllocator* GetMemoryAllocator()
{
    // The pointer is loaded once, so the null test and the returned value agree even if another
    // thread installs an allocator in between.
    IGeoMemoryAllocator* allocator = gikit_detail::s_Allocator.load();
    return allocator != nullptr ? allocator : &gikit_detail::s_DefaultAllocator;
}

void* AlignedMalloc(size_t size, size_t alignment, const char* name) { return GetMemoryAllocator()->Allocate(size, alignment, name); }

void AlignedFree(void* block, const char* name)
{
    // Null is filtered out here, so an installed allocator never has to cope with it and callers
    // can free a pointer without testing it.
    if (block != nullptr)
        GetMemoryAllocator()->Free(block, name);
}

void SetLogHandler(GeoLogHandler handler) { gikit_detail::s_LogHandler.store(handler); }

namespace gikit_detail
{
// A depth rather than a flag, so nested silences end only with the outermost one. It is per
// thread: silencing one thread leaves messages from the others alone.
thread_local int t_Silence = 0;
}
ScopedLogSilence::ScopedLogSilence() { ++gikit_detail::t_Silence; }
ScopedLogSilence::~ScopedLogSilence() { --gikit_detail::t_Silence; }

void GeoPrintf(int32_t level, const char* format, ...)
{
    // Tested before formatting, so a silenced message costs almost nothing.
    if (gikit_detail::t_Silence != 0)
        return;
    // vsnprintf cuts longer messages to 1023 characters and still terminates them.
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // Loaded once, so a handler removed by another thread between the test and the call cannot
    // turn this into a call through null.
    GeoLogHandler handler = gikit_detail::s_LogHandler.load();
    (handler != nullptr ? handler : &gikit_detail::EngineLog)(level, text);
}

// ---- Streams and the RGBX texture ---------------------------------------------------------

void* IGeoInputStream::ReadAll(uint64_t& size)
{
    size = 0;
    uint8_t* data = nullptr;
    uint64_t capacity = 0;
    while (!IsEof())
    {
        // Keeps room for one full 1024-byte piece before every read. With a capacity of 4096 the
        // reads at sizes 0, 1024, 2048 and 3072 fit; at 4096 the test is 5120 > 4096 and the block
        // doubles to 8192.
        if (size + 1024 > capacity)
        {
            const uint64_t grown = capacity == 0 ? 4096 : capacity * 2;
            uint8_t* next = static_cast<uint8_t*>(AlignedMalloc(grown, 16, "GeoStream ReadAll"));
            if (next == nullptr)
                break;
            // On the first pass there is no old block, and memcpy must not be given a null source.
            if (size != 0)
                std::memcpy(next, data, size);
            AlignedFree(data, "GeoStream ReadAll");
            data = next;
            capacity = grown;
        }
        const uint64_t got = Read(data + size, 1, 1024);
        size += got;
        // A stream that never reports its end still stops at its first short piece.
        if (got < 1024)
            break;
    }
    // An empty stream may still have caused an allocation, so the block is freed and the caller
    // gets null with a size of 0.
    if (size == 0)
    {
        AlignedFree(data, "GeoStream ReadAll");
        return nullptr;
    }
    // The caller now owns the block and gives it back through AlignedFree. Only the first `size`
    // bytes are filled; the block itself may be larger.
    return data;
}

GeoRGBXTexture* GeoRGBXTexture::Create()
{
    void* block = AlignedMalloc(sizeof(GeoRGBXTexture), 16, "GeoRGBXTexture");
    // The object is built in place inside kit memory, so it has to be ended with Release and not
    // with delete.
    return block != nullptr ? new (block) GeoRGBXTexture() : nullptr;
}

void GeoRGBXTexture::Release()
{
    // The reverse of Create: the destructor frees the texels through Clear, then the object's own
    // memory goes back. Nothing may touch the object afterwards.
    this->~GeoRGBXTexture();
    AlignedFree(this, "GeoRGBXTexture");
}

GeoRGBXTexture::~GeoRGBXTexture() { Clear(); }

void GeoRGBXTexture::Clear()
{
    // Needs no test for an empty texture because AlignedFree ignores null.
    AlignedFree(m_Data, "GeoRGBXTexture data");
    m_Data = nullptr;
    m_Width = m_Height = 0;
}

// Old texels are dropped before the new size is checked, so a refused size or a failed allocation
// leaves an empty 0 x 0 texture. A side of 0 is accepted and gives a texture without data.
bool GeoRGBXTexture::SetSize(int32_t width, int32_t height)
{
    Clear();
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        return false;
    // Widened before multiplying, since the product of two sides and 4 bytes per texel may not fit
    // in 32 bits.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
    if (bytes != 0)
    {
        m_Data = static_cast<uint32_t*>(AlignedMalloc(bytes, 16, "GeoRGBXTexture data"));
        if (m_Data == nullptr)
            return false;
        std::memset(m_Data, 0, bytes);
    }
    // The size is stored only once the texels exist, so a non-zero area always comes with a valid
    // m_Data.
    m_Width = width;
    m_Height = height;
    return true;
}

// The layout is four 32-bit words (magic, version, width, height), then 4 bytes per texel, as Save
// writes it. The section mask has no effect. Texels are held only after a complete load, but a bad
// header returns before the old contents are touched.
bool GeoRGBXTexture::Load(IGeoInputStream& stream, uint32_t /*sectionMask*/)
{
    uint32_t header[4] = {};
    if (stream.Read(header, 4, 4) != 4 || header[0] != kMagic || header[1] != kVersion)
        return false;
    const int32_t width = static_cast<int32_t>(header[2]);
    const int32_t height = static_cast<int32_t>(header[3]);
    if (width < 0 || height < 0)
        return false;
    // Two sides of at most 2^31 - 1 give fewer than 2^62 texels, so the byte count `texels * 4`
    // below still fits in 64 bits.
    const uint64_t texels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // A size the stream cannot hold is refused before the texels are allocated.
    uint64_t length = 0;
    // The position is compared with the length first, because the unsigned subtraction would wrap
    // if the position were past the end. A 64 x 64 texture needs 16384 bytes after the header. A
    // stream that cannot tell its length skips this test and relies on the read count.
    if (stream.GetLength(length) && (stream.GetPosition() > length || texels * 4u > length - stream.GetPosition()))
        return false;
    if (!SetSize(width, height))
        return false;
    // A short read empties the texture instead of leaving it half filled.
    if (texels != 0 && stream.Read(m_Data, 4, texels) != texels)
    {
        Clear();
        return false;
    }
    // The stream can also report an error apart from the count, and that discards the texels too.
    if (!stream.IsOk())
    {
        Clear();
        return false;
    }
    return true;
}

bool GeoRGBXTexture::Save(IGeoStream& stream) const
{
    const uint32_t header[4] = { kMagic, kVersion, static_cast<uint32_t>(m_Width), static_cast<uint32_t>(m_Height) };
    const uint64_t texels = static_cast<uint64_t>(m_Width) * static_cast<uint64_t>(m_Height);
    // An empty texture is saved as the header alone, which Load accepts. The result is true only
    // when every item was written.
    return stream.Write(header, 4, 4) == 4 && (texels == 0 || stream.Write(m_Data, 4, texels) == texels);
}
} // namespace Geo

namespace Enlighten
{
namespace gikit_detail
{
// The main block of an input workspace: a 16-byte header, then the points.
struct WorkspaceHeader
{
    int32_t albedoWidth;
    int32_t albedoHeight;
    // After ReadWorkspaceHeader this is never negative and never more than the block has room for,
    // so loops may run up to it directly.
    int32_t pointCount;
    uint32_t reserved;
};

// The gate for reading a workspace: it rejects a null or too short main block and albedo sides
// outside 0 to kMaxSide. On false, `out` must not be used.
bool ReadWorkspaceHeader(const InputWorkspace* workspace, WorkspaceHeader& out)
{
    if (workspace == nullptr || workspace->m_Main.m_Data == nullptr || workspace->m_Main.m_Length < static_cast<int32_t>(sizeof(WorkspaceHeader)))
        return false;
    std::memcpy(&out, workspace->m_Main.m_Data, sizeof(out));
    if (out.albedoWidth < 0 || out.albedoHeight < 0 || out.albedoWidth > Geo::GeoRGBXTexture::kMaxSide || out.albedoHeight > Geo::GeoRGBXTexture::kMaxSide)
        return false;
    // The points the block really holds, whatever the header promises.
    const int64_t room = (static_cast<int64_t>(workspace->m_Main.m_Length) - static_cast<int64_t>(sizeof(WorkspaceHeader))) / static_cast<int64_t>(sizeof(InputPoint));
    // A negative count becomes 0 and a count beyond the block is cut to the number of whole points
    // that fit, so a truncated block yields fewer points rather than a failure.
    out.pointCount = static_cast<int32_t>(std::clamp<int64_t>(out.pointCount, 0, room));
    return true;
}

const InputPoint* WorkspacePoints(const InputWorkspace* workspace)
{
    // Does no checks of its own. Call it only once the workspace is known to hold at least one
    // point, as its callers here do through the point count.
    return reinterpret_cast<const InputPoint*>(static_cast<const uint8_t*>(workspace->m_Main.m_Data) + sizeof(WorkspaceHeader));
}

int32_t HeaderInt(const uint8_t* header, size_t offset)
{
    int32_t value;
    // Copied byte by byte because the header is a plain byte array and promises no alignment for
    // an integer.
    std::memcpy(&value, header + offset, 4);
    return value;
}

// Texel buffers of albedo and emission: a header, then float4 texels.
struct TexelBufferHeader
{
    uint32_t magic;
    int32_t width;
    int32_t height;
    uint32_t reserved;
};
constexpr uint32_t kAlbedoMagic = 0x4F424C41u;   // "ALBO"
constexpr uint32_t kEmissiveMagic = 0x494D4545u; // "EEMI"

// A 16-byte header plus 16 bytes per texel: a 32 x 32 workspace gives 16 + 1024 * 16 = 16400. An
// unusable workspace gives 0.
size_t TexelBufferSize(const InputWorkspace* workspace)
{
    WorkspaceHeader header;
    if (!ReadWorkspaceHeader(workspace, header))
        return 0;
    return sizeof(TexelBufferHeader) + static_cast<size_t>(header.albedoWidth) * static_cast<size_t>(header.albedoHeight) * 16u;
}

// `memory` belongs to the caller and must hold at least TexelBufferSize bytes for the same
// workspace. The buffer is built in place, and all texels start at zero.
void* CreateTexelBuffer(const InputWorkspace* workspace, void* memory, uint32_t magic)
{
    WorkspaceHeader header;
    if (memory == nullptr || !ReadWorkspaceHeader(workspace, header))
        return nullptr;
    TexelBufferHeader* buffer = static_cast<TexelBufferHeader*>(memory);
    // The magic tells albedo from emission, which share one layout; the fill and update functions
    // refuse a buffer with the wrong one.
    buffer->magic = magic;
    buffer->width = header.albedoWidth;
    buffer->height = header.albedoHeight;
    buffer->reserved = 0;
    std::memset(buffer + 1, 0, static_cast<size_t>(header.albedoWidth) * static_cast<size_t>(header.albedoHeight) * 16u);
    return buffer;
}

// The header is 16 bytes long, so the texels are 16-byte aligned whenever the buffer is.
float* Texels(void* buffer) { return reinterpret_cast<float*>(static_cast<TexelBufferHeader*>(buffer) + 1); }
const float* Texels(const void* buffer) { return reinterpret_cast<const float*>(static_cast<const TexelBufferHeader*>(buffer) + 1); }

// The dynamic material workspace: a header, then one record per material of the data.
struct DynamicMaterial
{
    // Copied from the material data and compared as 16 raw bytes in FindDynamicMaterial.
    uint8_t identifier[16];
    // While this is 0 the colour is ignored and the material's texels keep what the texture gave
    // them.
    uint32_t dynamic;
    float colour[3];
};
// Sixteen bytes, with the records following directly. Record i describes material i of the data,
// so a texel's material index is also its record index.
struct DynamicWorkspaceHeader
{
    uint32_t magic;
    int32_t count;
    uint32_t reserved[2];
};
constexpr uint32_t kDynamicMagic = 0x4D59444Eu; // "NDYM"

int32_t MaterialCount(const ClusterAlbedoWorkspaceMaterialData* materials)
{
    if (materials == nullptr || materials->m_Blocks[0].m_Data == nullptr || materials->m_Blocks[0].m_Length <= 0)
        return 0;
    // An identifier takes 16 bytes and an incomplete one at the end is not counted: a length of 40
    // gives 2 materials.
    return materials->m_Blocks[0].m_Length / 16;
}

DynamicMaterial* DynamicMaterials(DynamicMaterialWorkspace* workspace)
{
    return reinterpret_cast<DynamicMaterial*>(reinterpret_cast<DynamicWorkspaceHeader*>(workspace) + 1);
}
int32_t DynamicCount(const DynamicMaterialWorkspace* workspace)
{
    const DynamicWorkspaceHeader* header = reinterpret_cast<const DynamicWorkspaceHeader*>(workspace);
    // Memory without the magic counts as having no records, so loops over it do nothing. The
    // pointer itself must not be null.
    return header->magic == kDynamicMagic ? header->count : 0;
}

// A linear search that returns the first match, or null when nothing matches. The result points
// into the workspace and lives as long as that memory does.
DynamicMaterial* FindDynamicMaterial(DynamicMaterialWorkspace* workspace, const void* materialID)
{
    if (workspace == nullptr || materialID == nullptr)
        return nullptr;
    DynamicMaterial* records = DynamicMaterials(workspace);
    for (int32_t i = 0; i < DynamicCount(workspace); ++i)
        if (std::memcmp(records[i].identifier, materialID, 16) == 0)
            return &records[i];
    return nullptr;
}

// The material index of albedo texel i, or -1.
int32_t TexelMaterial(const ClusterAlbedoWorkspaceMaterialData* materials, int64_t texel)
{
    // Block 1 holds one 32-bit material index per albedo texel, in row order.
    const DataBlock& block = materials->m_Blocks[1];
    // The whole 4-byte entry must lie inside the block: with a length of 40, texel 9 is the last
    // one that can be read.
    if (block.m_Data == nullptr || texel < 0 || (texel + 1) * 4 > block.m_Length)
        return -1;
    uint32_t index;
    std::memcpy(&index, static_cast<const uint8_t*>(block.m_Data) + texel * 4, 4);
    // Compared as unsigned, so an entry such as 0xFFFFFFFF also ends up as -1.
    return index < static_cast<uint32_t>(MaterialCount(materials)) ? static_cast<int32_t>(index) : -1;
}

// The texture must match the buffer texel for texel, since nothing is resampled. The pitch is in
// bytes and must cover 4 per texel; padding beyond that is allowed.
bool CheckTexture(const TextureParam& texture, const TexelBufferHeader* buffer)
{
    return texture.m_Data != nullptr && buffer->width == texture.m_Width && buffer->height == texture.m_Height &&
           texture.m_RowPitch >= texture.m_Width * 4;
}

// Applies the colours of dynamic materials to their texels.
void ApplyDynamicEmission(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials, TexelBufferHeader* buffer)
{
    if (workspace == nullptr || materials == nullptr)
        return;
    DynamicMaterial* records = DynamicMaterials(workspace);
    const int32_t count = DynamicCount(workspace);
    float* texels = Texels(buffer);
    const int64_t total = static_cast<int64_t>(buffer->width) * buffer->height;
    for (int64_t i = 0; i < total; ++i)
    {
        const int32_t m = TexelMaterial(materials, i);
        // Both bounds matter: TexelMaterial checks the index against the material data passed in
        // now, while `count` was fixed when the workspace was created.
        if (m < 0 || m >= count || records[m].dynamic == 0)
            continue;
        // The colour replaces the texel and is not added to it. It is taken as set, without the
        // maximum that applies to texture values.
        for (int c = 0; c < 3; ++c)
            texels[i * 4 + c] = records[m].colour[c];
        texels[i * 4 + 3] = 1.0f;
    }
}
} // namespace gikit_detail

using namespace gikit_detail;

// ---- Precomputed data ---------------------------------------------------------------------

void InitialiseRadSystemCore(RadSystemCore& core) { std::memset(&core, 0, sizeof(core)); }
void InitialiseRadProbeSetCore(RadProbeSetCore& core) { std::memset(static_cast<void*>(&core), 0, sizeof(core)); }

// The block is reset to empty after freeing, so a second call on it does nothing.
void FreeDataBlock(DataBlock& block)
{
    Geo::AlignedFree(block.m_Data, "DataBlock");
    block = DataBlock{ nullptr, 0, 0, 0 };
}

// The identifier is read from the start of the header; the integers used below start at offset 16.
GeoGuid GetSystemGuid(const RadSystemCore& core) { return GeoGuid::FromBytes(core.m_Header); }
GeoGuid GetProbeSetGuid(const RadProbeSetCore& core) { return GeoGuid::FromBytes(core.m_Header); }
// A negative stored count is treated as no probes.
int32_t GetProbeCount(const RadProbeSetCore& core) { return std::max(HeaderInt(core.m_Header, 16), 0); }

// Kind 0 reads its width and height at offsets 16 and 20, kind 1 at 24 and 28. A null core or
// another kind returns false without touching the outputs.
bool GetTextureSize(const RadSystemCore* core, int32_t kind, int32_t& width, int32_t& height)
{
    if (core == nullptr || (kind != 0 && kind != 1))
        return false;
    width = HeaderInt(core->m_Header, kind == 0 ? 16 : 24);
    height = HeaderInt(core->m_Header, kind == 0 ? 20 : 28);
    if (width < 0 || height < 0 || width > Geo::GeoRGBXTexture::kMaxSide || height > Geo::GeoRGBXTexture::kMaxSide)
    {
        // Zeroed as well as reported, because the CpuSystemSolutionSpace constructor ignores the
        // result and relies on getting 0 x 0 here.
        width = height = 0;
        return false;
    }
    return true;
}

int32_t GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace)
{
    WorkspaceHeader header;
    return ReadWorkspaceHeader(workspace, header) ? header.pointCount : 0;
}

bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, int32_t index, InputWorkspaceDebugPoint& out)
{
    // A null or unreadable workspace has 0 points, so this one test refuses it along with any
    // index out of range.
    if (index < 0 || index >= GetNumberOfPointsInInputWorkspace(workspace))
        return false;
    const InputPoint& p = WorkspacePoints(workspace)[index];
    std::memcpy(out.m_Position, p.m_Position, sizeof(out.m_Position));
    out.m_Values[0] = p.m_Normal[0];
    out.m_Values[1] = p.m_Normal[1];
    out.m_LastWord = p.m_Texel;
    return true;
}

bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, const void* inputLighting, int32_t index, float rgb[3])
{
    // The lighting buffer carries no size of its own, so the index is checked against the
    // workspace. The buffer must therefore be the one solved for this workspace.
    if (inputLighting == nullptr || index < 0 || index >= GetNumberOfPointsInInputWorkspace(workspace))
        return false;
    // Lighting is stored as four floats per point; the fourth is left out of the result.
    std::memcpy(rgb, static_cast<const float*>(inputLighting) + index * 4, 12);
    return true;
}

// ---- Materials and albedo -----------------------------------------------------------------

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials)
{
    // A 16-byte header plus 32 bytes per material: 3 materials need 16 + 96 = 112. Data without
    // materials still needs the header.
    return materials != nullptr ? sizeof(DynamicWorkspaceHeader) + static_cast<size_t>(MaterialCount(materials)) * sizeof(DynamicMaterial) : 0;
}

// Builds the workspace in the caller's memory, which must hold CalcDynamicMaterialWorkspaceSize
// bytes for the same data. Identifiers are copied, so later lookups by identifier do not read the
// material data.
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materials, void* memory)
{
    if (materials == nullptr || memory == nullptr)
        return nullptr;
    DynamicWorkspaceHeader* header = static_cast<DynamicWorkspaceHeader*>(memory);
    header->magic = kDynamicMagic;
    header->count = MaterialCount(materials);
    header->reserved[0] = header->reserved[1] = 0;
    DynamicMaterial* records = reinterpret_cast<DynamicMaterial*>(header + 1);
    for (int32_t i = 0; i < header->count; ++i)
    {
        std::memcpy(records[i].identifier, static_cast<const uint8_t*>(materials->m_Blocks[0].m_Data) + i * 16, 16);
        // Every material starts as not dynamic and black; InitialiseMaterialEmissiveAsDynamic has
        // to mark it before a colour is accepted.
        records[i].dynamic = 0;
        records[i].colour[0] = records[i].colour[1] = records[i].colour[2] = 0.0f;
    }
    return reinterpret_cast<DynamicMaterialWorkspace*>(header);
}

size_t CalcAlbedoBufferSize(const InputWorkspace* workspace) { return TexelBufferSize(workspace); }
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace) { return TexelBufferSize(workspace); }

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory)
{
    return static_cast<AlbedoBuffer*>(CreateTexelBuffer(workspace, memory, kAlbedoMagic));
}

EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory)
{
    return static_cast<EmissiveBuffer*>(CreateTexelBuffer(workspace, memory, kEmissiveMagic));
}

// Turns 8-bit texels into floats from 0 to 1, so a byte of 51 becomes 0.2. The texture's fourth
// byte is ignored and 1 is stored in its place. Everything is checked before the first write, so a
// refusal leaves the buffer as it was.
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                                       const TextureParam& texture, int32_t /*flags*/, AlbedoBuffer* buffer)
{
    TexelBufferHeader* header = reinterpret_cast<TexelBufferHeader*>(buffer);
    if (workspace == nullptr || materials == nullptr || header == nullptr || header->magic != kAlbedoMagic || !CheckTexture(texture, header))
        return false;
    float* texels = Texels(header);
    for (int32_t y = 0; y < texture.m_Height; ++y)
    {
        // Rows are found through the pitch, since the texture's rows may be padded while the
        // buffer's rows are packed.
        const uint8_t* row = static_cast<const uint8_t*>(texture.m_Data) + static_cast<size_t>(y) * static_cast<size_t>(texture.m_RowPitch);
        for (int32_t x = 0; x < texture.m_Width; ++x)
        {
            float* t = texels + (static_cast<size_t>(y) * texture.m_Width + x) * 4;
            for (int c = 0; c < 3; ++c)
                t[c] = row[x * 4 + c] / 255.0f;
            t[3] = 1.0f;
        }
    }
    return true;
}

// Works like the albedo version, but each channel is capped at `maxValue`: with 0.5, a byte of 255
// is stored as 0.5 and a byte of 51 stays 0.2.
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                                         const TextureParam& texture, int32_t /*flags*/, EmissiveBuffer* buffer, float maxValue)
{
    TexelBufferHeader* header = reinterpret_cast<TexelBufferHeader*>(buffer);
    if (workspace == nullptr || materials == nullptr || header == nullptr || header->magic != kEmissiveMagic || !CheckTexture(texture, header))
        return false;
    float* texels = Texels(header);
    for (int32_t y = 0; y < texture.m_Height; ++y)
    {
        const uint8_t* row = static_cast<const uint8_t*>(texture.m_Data) + static_cast<size_t>(y) * static_cast<size_t>(texture.m_RowPitch);
        for (int32_t x = 0; x < texture.m_Width; ++x)
        {
            float* t = texels + (static_cast<size_t>(y) * texture.m_Width + x) * 4;
            for (int c = 0; c < 3; ++c)
                t[c] = std::min(row[x * 4 + c] / 255.0f, maxValue);
            t[3] = 1.0f;
        }
    }
    // Must come after the texture loop, which would otherwise overwrite the dynamic colours.
    ApplyDynamicEmission(workspace, materials, header);
    return true;
}

// Changes no texel: it only reports whether the arguments form a usable set with a real albedo
// buffer.
bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials, AlbedoBuffer* buffer)
{
    const TexelBufferHeader* header = reinterpret_cast<const TexelBufferHeader*>(buffer);
    return workspace != nullptr && materials != nullptr && header != nullptr && header->magic == kAlbedoMagic;
}

// Brings colours set through SetMaterialEmissiveColour into the texels; until this runs, a new
// colour exists only in the workspace. Texels of other materials keep their values.
bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials, EmissiveBuffer* buffer)
{
    TexelBufferHeader* header = reinterpret_cast<TexelBufferHeader*>(buffer);
    if (workspace == nullptr || materials == nullptr || header == nullptr || header->magic != kEmissiveMagic)
        return false;
    ApplyDynamicEmission(workspace, materials, header);
    return true;
}

size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials)
{
    // Sixteen bytes plus 4 per material, so 5 materials give 36. Null material data gives 16.
    return 16 + static_cast<size_t>(MaterialCount(materials)) * 4;
}

// Finds the material by identifier alone; the instance and mesh make no difference. `scratch` must
// not be null, though nothing is written to it.
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* /*materials*/, const void* materialID,
                                         const GeoGuid& /*instance*/, const GeoGuid& /*mesh*/, void* scratch)
{
    DynamicMaterial* record = FindDynamicMaterial(workspace, materialID);
    if (record == nullptr || scratch == nullptr)
        return false;
    // The stored colour is left alone, so a newly marked material emits black until a colour is
    // set.
    record->dynamic = 1;
    return true;
}

bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* /*materials*/, const void* materialID,
                               const GeoGuid& /*instance*/, const GeoGuid& /*mesh*/, const float colour[3], void* scratch)
{
    DynamicMaterial* record = FindDynamicMaterial(workspace, materialID);
    // A colour is refused for a material that was not marked dynamic first, so the marking call
    // has to come before this one.
    if (record == nullptr || record->dynamic == 0 || scratch == nullptr)
        return false;
    std::memcpy(record->colour, colour, 12);
    return true;
}

// A null buffer gives null and a size of 0 x 0, so callers may use the size without testing the
// pointer. The returned texels stay inside the buffer.
const float* GetBufferTexels(const AlbedoBuffer* buffer, int32_t& width, int32_t& height)
{
    const TexelBufferHeader* header = reinterpret_cast<const TexelBufferHeader*>(buffer);
    width = header != nullptr ? header->width : 0;
    height = header != nullptr ? header->height : 0;
    return header != nullptr ? Texels(header) : nullptr;
}

const float* GetBufferTexels(const EmissiveBuffer* buffer, int32_t& width, int32_t& height)
{
    // Both buffers have the same header and texel layout and the magic is not checked there, so
    // the albedo version serves for emission too.
    return GetBufferTexels(reinterpret_cast<const AlbedoBuffer*>(buffer), width, height);
}

// ---- Texel encodings ----------------------------------------------------------------------

uint32_t EncodeRGB9E5(const float rgb[3])
{
    // Nine mantissa bits and a shared exponent biased by 15, as the GL format reads it.
    const float maxValue = 65408.0f;
    float c[3];
    // Infinities and NaN become 0, not the maximum; negative channels become 0 as well. The limit
    // 65408 is 511 * 2^7, the largest value that nine bits reach with the top exponent of 31.
    for (int i = 0; i < 3; ++i)
        c[i] = std::clamp(std::isfinite(rgb[i]) ? rgb[i] : 0.0f, 0.0f, maxValue);
    const float largest = std::max({ c[0], c[1], c[2] });
    // The exponent follows the brightest channel so that its mantissa uses the upper half of the
    // nine bits. For 1.0, log2 is 0, the exponent is 16, the scale is 2^-8 and the mantissa 256.
    // Values too small for the format settle at exponent 0.
    int exponent = largest > 0.0f ? std::max(-16, static_cast<int>(std::floor(std::log2(largest)))) + 16 : 0;
    float scale = std::ldexp(1.0f, exponent - 15 - 9);
    // Rounding can reach 512, which needs a tenth bit. For 1.999 the scale is 2^-8 and the
    // mantissa rounds to 512, so the exponent goes to 17 and the mantissa becomes 256, which reads
    // back as 2.0. The clamped maximum gives exactly 511 and never steps past exponent 31.
    if (static_cast<int>(std::floor(largest / scale + 0.5f)) == 512)
    {
        ++exponent;
        scale *= 2.0f;
    }
    // The exponent takes the top five bits; red, green and blue follow from bit 0 upwards, nine
    // bits each.
    uint32_t texel = static_cast<uint32_t>(exponent) << 27;
    for (int i = 0; i < 3; ++i)
        texel |= (static_cast<uint32_t>(std::floor(c[i] / scale + 0.5f)) & 511u) << (9 * i);
    return texel;
}

void DecodeRGB9E5(uint32_t texel, float rgb[3])
{
    // The same scale the encoder ended with, so decoding is one multiplication per channel.
    const float scale = std::ldexp(1.0f, static_cast<int>(texel >> 27) - 15 - 9);
    for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<float>((texel >> (9 * i)) & 511u) * scale;
}

uint32_t EncodeRGBM(const float rgb[3], float range)
{
    // RGB times M times the range gives the colour back; M is rounded up so no channel overflows.
    const float largest = std::max({ rgb[0], rgb[1], rgb[2], 1e-6f });
    // Example with a range of 4 and the colour (1, 0.5, 0): 1 / 4 * 255 = 63.75 rounds up to 64,
    // so M is 64 / 255 and the channels become 254, 127 and 0. The lower limit of 1 / 255 keeps
    // the division below away from zero for black.
    const float m = std::clamp(std::ceil(std::min(largest / range, 1.0f) * 255.0f) / 255.0f, 1.0f / 255.0f, 1.0f);
    uint8_t bytes[4];
    // Colours brighter than the range have M at 1, and their channels stop at 255.
    for (int i = 0; i < 3; ++i)
        bytes[i] = static_cast<uint8_t>(std::clamp(std::floor(std::max(rgb[i], 0.0f) / (m * range) * 255.0f + 0.5f), 0.0f, 255.0f));
    bytes[3] = static_cast<uint8_t>(std::floor(m * 255.0f + 0.5f));
    uint32_t texel;
    // Copied as bytes, so red is first in memory whatever the byte order of the machine.
    std::memcpy(&texel, bytes, 4);
    return texel;
}

// `range` must be the one used for encoding, since it is not stored in the texel.
void DecodeRGBM(uint32_t texel, float rgb[3], float range)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &texel, 4);
    for (int i = 0; i < 3; ++i)
        rgb[i] = bytes[i] / 255.0f * (bytes[3] / 255.0f) * range;
}

// ---- Systems, solution spaces and probe sets ----------------------------------------------

CpuSystemSolutionSpace::CpuSystemSolutionSpace(const RadSystemCore& core, IGpuTexture* const textures[4], int32_t irradianceFormat)
    : m_IrradianceFormat(irradianceFormat)
{
    // The destructor releases every non-null texture, so this object must have a reference of its
    // own to each of them.
    for (int i = 0; i < 4; ++i)
        m_Textures[i] = textures[i];
    GetTextureSize(&core, 0, m_Width, m_Height);
    // Four floats per texel for each of the two buffers.
    const size_t bytes = static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height) * 16u;
    m_Irradiance = static_cast<float*>(Geo::AlignedMalloc(bytes, 16, "SolutionSpace irradiance"));
    m_Direction = static_cast<float*>(Geo::AlignedMalloc(bytes, 16, "SolutionSpace direction"));
    // A failed allocation is not reported here; the pointer stays null and Update then returns
    // false.
    if (m_Irradiance != nullptr)
        std::memset(m_Irradiance, 0, bytes);
    if (m_Direction != nullptr)
        std::memset(m_Direction, 0, bytes);
}

CpuSystemSolutionSpace::~CpuSystemSolutionSpace()
{
    Geo::AlignedFree(m_Irradiance, "SolutionSpace irradiance");
    Geo::AlignedFree(m_Direction, "SolutionSpace direction");
    // Taken by reference so that the member itself is cleared after its release.
    for (IGpuTexture*& texture : m_Textures)
        if (texture != nullptr)
        {
            texture->Release();
            texture = nullptr;
        }
}

// Solves every texel as albedo * (environment + direct light) * scale + emission. With 0.5, 0.2,
// 0.6, a scale of 1 and emission 0.1 that is 0.5 * 0.8 + 0.1 = 0.5. It fills only the float
// buffers; Commit carries them to the textures.
bool CpuSystemSolutionSpace::Update(const SolveArgs& args, const float* albedo, const float* emission, int32_t albedoWidth, int32_t albedoHeight,
                                    const float direct[3])
{
    if (m_Irradiance == nullptr || m_Direction == nullptr || m_Width <= 0 || m_Height <= 0)
        return false;
    // Without an albedo size there is no texel to sample, and both inputs count as black.
    if (albedoWidth <= 0 || albedoHeight <= 0)
        albedo = emission = nullptr;
    float change = 0.0f;
    const size_t count = static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height);
    for (size_t i = 0; i < count; ++i)
    {
        // Albedo and emission are sampled at the nearest albedo texel when the sizes differ.
        const size_t x = i % static_cast<size_t>(m_Width), y = i / static_cast<size_t>(m_Width);
        // Integer division picks the nearest lower texel: with 4 output columns and 8 albedo
        // columns, x = 3 reads column 6; with 2 albedo columns it reads column 1. The index always
        // stays inside the albedo buffer.
        const size_t source = (y * static_cast<size_t>(albedoHeight) / static_cast<size_t>(m_Height)) * static_cast<size_t>(albedoWidth) +
                              x * static_cast<size_t>(albedoWidth) / static_cast<size_t>(m_Width);
        float* out = m_Irradiance + i * 4;
        for (int c = 0; c < 3; ++c)
        {
            const float a = albedo != nullptr ? albedo[source * 4 + c] : 0.0f;
            const float e = emission != nullptr ? emission[source * 4 + c] : 0.0f;
            const float value = a * (args.m_EnvironmentAverage[c] + direct[c]) * args.m_IndirectOutputScale + e;
            // Must come before the overwrite below: it compares the new value with the one from
            // the last solve and keeps the largest difference over all channels.
            change = std::max(change, std::fabs(value - out[c]));
            out[c] = value;
        }
        out[3] = 1.0f;
        float* d = m_Direction + i * 4;
        // The direction is a constant +Z with a fourth component of 1, whatever the lighting.
        d[0] = 0.0f;
        d[1] = 0.0f;
        d[2] = 1.0f;
        d[3] = 1.0f;
    }
    m_HasOutput[0] = true;
    // The direction buffer is always filled, but only solve type 1 marks it as output, and Commit
    // skips a kind that is not marked.
    m_HasOutput[1] = args.m_SolveType == 1;
    m_LastChange.store(change, std::memory_order_release);
    return true;
}

void CpuSystemSolutionSpace::Commit()
{
    // Only the first two textures are written: 0 receives irradiance and 1 direction. The other
    // two are just held until the destructor.
    for (int kind = 0; kind < 2; ++kind)
    {
        IGpuTexture* texture = m_Textures[kind];
        IGpuTextureUpdater* updater = texture != nullptr ? texture->GetUpdater() : nullptr;
        uint8_t* base = updater != nullptr ? static_cast<uint8_t*>(updater->GetDataAddress()) : nullptr;
        // A kind without output, texture, updater or writable memory is skipped, and the other
        // kind is still written.
        if (!m_HasOutput[kind] || base == nullptr)
            continue;
        // Writing takes place strictly between this call and OnOutputChanged, and both are reached
        // or neither.
        updater->OnOutputWillChange();
        const int32_t pitch = updater->GetRowPitch();
        const bool shared = kind == 0 && updater->IsFormat(kTextureFormatRGB9E5);
        const float* source = kind == 0 ? m_Irradiance : m_Direction;
        for (int32_t y = 0; y < m_Height; ++y)
        {
            // The pitch is in bytes, so it is added to the byte pointer before the cast to texels.
            uint32_t* row = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * pitch);
            for (int32_t x = 0; x < m_Width; ++x)
            {
                const float* v = source + (static_cast<size_t>(y) * m_Width + x) * 4;
                if (kind == 1)
                {
                    // Maps -1..1 to 0..255 with rounding: 0 becomes 128 and 1 becomes 255, so the
                    // constant direction is stored as 128, 128, 255, 255.
                    const uint8_t bytes[4] = { static_cast<uint8_t>((v[0] * 0.5f + 0.5f) * 255.0f + 0.5f), static_cast<uint8_t>((v[1] * 0.5f + 0.5f) * 255.0f + 0.5f),
                                               static_cast<uint8_t>((v[2] * 0.5f + 0.5f) * 255.0f + 0.5f), 255 };
                    std::memcpy(&row[x], bytes, 4);
                }
                else
                    row[x] = shared ? EncodeRGB9E5(v) : EncodeRGBM(v);
            }
        }
        updater->OnOutputChanged();
    }
}

bool CpuSystemSolutionSpace::HasOutput(int32_t kind) const { return kind >= 0 && kind < 2 && m_HasOutput[kind]; }

// Keeps the workspace and visibility pointers without copying the data, so both must outlive the
// system. Without a workspace the identifier keeps its default.
BaseSystem::BaseSystem(const InputWorkspace* workspace, const void* visibility) : m_Workspace(workspace), m_Visibility(visibility)
{
    if (workspace != nullptr)
        m_Guid = GeoGuid::FromBytes(workspace->m_Identifier);
    const int32_t points = GetNumberOfPointsInInputWorkspace(workspace);
    if (points > 0)
    {
        // Four floats per point, zeroed so that a copy taken before the first solve reads black.
        // With no points or no memory the pointer stays null, which SolveInputLighting accepts.
        m_InputLighting = static_cast<float*>(Geo::AlignedMalloc(static_cast<size_t>(points) * 16u, 16, "InputLighting"));
        if (m_InputLighting != nullptr)
            std::memset(m_InputLighting, 0, static_cast<size_t>(points) * 16u);
    }
}

BaseSystem::~BaseSystem()
{
    // Only the system's own buffers are freed. The workspace, the visibility data and the active
    // solution space belong to others.
    Geo::AlignedFree(m_Albedo, "System albedo");
    Geo::AlignedFree(m_Emission, "System emission");
    Geo::AlignedFree(m_InputLighting, "InputLighting");
}

void BaseSystem::SetAlbedoData(SystemAlbedoData data)
{
    // The solver keeps copies: the owner rewrites its buffers between solves.
    int32_t w = 0, h = 0;
    const float* albedo = data.m_AlbedoBuffer != nullptr ? GetBufferTexels(data.m_AlbedoBuffer, w, h) : nullptr;
    int32_t ew = 0, eh = 0;
    const float* emission = data.m_EmissiveBuffer != nullptr ? GetBufferTexels(data.m_EmissiveBuffer, ew, eh) : nullptr;
    // Emission must have the albedo's size, because Update indexes both with the same texel
    // number. Emission given without albedo is dropped here too, as the albedo size is then 0 x 0.
    if (emission != nullptr && (ew != w || eh != h))
        emission = nullptr;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 16u;
    // Buffers are reallocated only when the size changes; repeated updates of one size reuse them.
    // Passing no albedo makes the size 0 and frees both.
    if (w != m_AlbedoWidth || h != m_AlbedoHeight)
    {
        Geo::AlignedFree(m_Albedo, "System albedo");
        Geo::AlignedFree(m_Emission, "System emission");
        m_Albedo = bytes != 0 ? static_cast<float*>(Geo::AlignedMalloc(bytes, 16, "System albedo")) : nullptr;
        m_Emission = bytes != 0 ? static_cast<float*>(Geo::AlignedMalloc(bytes, 16, "System emission")) : nullptr;
        // Either both buffers exist or the size is 0. After a failed allocation the stored size
        // differs from the requested one, so the next call tries again.
        m_AlbedoWidth = m_Albedo != nullptr && m_Emission != nullptr ? w : 0;
        m_AlbedoHeight = m_Albedo != nullptr && m_Emission != nullptr ? h : 0;
    }
    if (m_AlbedoWidth == 0)
        return;
    if (albedo != nullptr)
        std::memcpy(m_Albedo, albedo, bytes);
    if (emission != nullptr)
        std::memcpy(m_Emission, emission, bytes);
    else
        std::memset(m_Emission, 0, bytes);
}

bool CpuSystem::UpdateOutput(CpuSystemSolutionSpace& solutionSpace, const SolveArgs& args)
{
    // Commit runs only after a successful Update, so a failed solve leaves the textures untouched.
    if (!solutionSpace.Update(args, GetAlbedoTexels(), GetEmissionTexels(), m_AlbedoWidth, m_AlbedoHeight, GetDirectLight()))
        return false;
    solutionSpace.Commit();
    return true;
}

// `core` must not be null, as it is read in the initialisers. The output pointer is kept without a
// copy, so the buffer has to stay valid while solves can run.
BaseProbeSet::BaseProbeSet(const RadProbeSetCore* core, const void* /*positions*/, int32_t coefficients, float* output, uint32_t outputBytes)
    : m_Guid(GetProbeSetGuid(*core)), m_ProbeCount(GetProbeCount(*core)), m_Coefficients(coefficients), m_Output(output), m_OutputBytes(outputBytes)
{
}

void BaseProbeSet::Release()
{
    // Ends the object in place and returns its memory to the kit, so a probe set must have been
    // created in memory from the kit's allocator.
    this->~BaseProbeSet();
    Geo::AlignedFree(this, "BaseProbeSet");
}

// The release store pairs with an acquiring load in the waiter: once it sees true, it also sees
// everything done by the commands executed before this one.
void FlushCommand::Execute(CpuUpdateManager& /*manager*/) { m_Done->store(true, std::memory_order_release); }

// ---- The solve ----------------------------------------------------------------------------

struct LightRecord
{
    GeoGuid guid;
    int32_t type = 0; // 0 spot, 1 point, 2 directional (the kit's codes)
    float position[3] = { 0, 0, 0 };
    float direction[3] = { 0, 0, 1 };
    float colour[3] = { 0, 0, 0 };
    // A spot or point light with a radius of 0 or less lights nothing; directional lights do not
    // use it.
    float radius = 0.0f;
    float cosOuter = -1.0f, cosInner = -1.0f;
    float falloff[16] = {};
};

// One parallel loop: the threads share this record and draw item numbers from `next`. Update keeps
// its phases on the stack, so no task may still use one when RunPhase returns.
struct CpuUpdateManager::Phase
{
    std::atomic<int32_t> next{ 0 };
    int32_t count = 0;
    void (*run)(CpuUpdateManager& manager, Phase& phase, int32_t item) = nullptr;
    CpuUpdateManager* manager = nullptr;
    SolveArgs args{};
};

bool ProcessTask(void* worker, int32_t /*threadIndex*/)
{
    CpuUpdateManager::Phase* phase = static_cast<CpuUpdateManager::Phase*>(worker);
    // Each call claims a different item without a lock. With a count of 2 the calls get 0 and 1,
    // and the next gets 2 and returns false. `next` may run past the count, which is harmless
    // because it is only compared.
    const int32_t item = phase->next.fetch_add(1, std::memory_order_acq_rel);
    if (item >= phase->count)
        return false;
    phase->run(*phase->manager, *phase, item);
    return true;
}

CpuUpdateManager::CpuUpdateManager(const UpdateManagerProperties& properties) : m_Properties(properties)
{
    m_Parameters.m_Mode = 1;
    m_Parameters.m_IndirectOutputScale = 1.0f;
    m_Parameters.m_BounceScale = 1.0f;
    m_Parameters.m_TemporalCoherenceThreshold = 1.0f;
    m_Parameters.m_ConvergenceThreshold = 0.0625f;
    m_Parameters.m_OutputScale = 1.0f;
}

CpuUpdateManager::~CpuUpdateManager()
{
    // Drops the lights and frees the environment copy while the manager is still whole.
    ExecuteReset();
    for (BaseSystem* system : m_Systems)
        DestroySystem(system);
    m_Systems.clear();
    for (BaseProbeSet* probeSet : m_ProbeSets)
        probeSet->Release();
    m_ProbeSets.clear();
    // The group is stopped before its reference is released; after the release the pointer may no
    // longer be valid.
    StopThreadGroup();
    if (m_Properties.m_ThreadGroup != nullptr)
        m_Properties.m_ThreadGroup->Release();
    m_Properties.m_ThreadGroup = nullptr;
}

// Called at the start of each phase that has work, so the threads start with the first real solve.
// Without a group, or once it is started, it does nothing.
void CpuUpdateManager::StartThreadGroup()
{
    IThreadGroup* group = m_Properties.m_ThreadGroup;
    if (group == nullptr || m_GroupStarted)
        return;
    group->Start();
    m_GroupStarted = true;
    // One task record per group thread, in thread order.
    const int32_t threads = std::max(group->GetNumThreads(), 0);
    m_Tasks.assign(static_cast<size_t>(threads), TaskRecord{ nullptr, nullptr, 0 });
    for (int32_t i = 0; i < threads; ++i)
        m_Tasks[static_cast<size_t>(i)].m_ThreadIndex = i;
}

void CpuUpdateManager::StopThreadGroup()
{
    if (!m_GroupStarted)
        return;
    m_Properties.m_ThreadGroup->Stop();
    m_GroupStarted = false;
    // The records match the group's threads one to one, so they are dropped with them and rebuilt
    // at the next start.
    m_Tasks.clear();
}

// Runs all items of a phase and returns when none are left to claim. With no group or no threads,
// the calling thread does all the work in the loop at the end.
void CpuUpdateManager::RunPhase(Phase& phase, const char* name)
{
    // A phase without items must not start the threads for nothing.
    if (phase.count == 0)
        return;
    StartThreadGroup();
    if (m_GroupStarted && !m_Tasks.empty())
    {
        for (TaskRecord& task : m_Tasks)
        {
            // The records are reused from phase to phase, so they have to be pointed at the
            // current one before each run.
            task.m_Worker = &phase;
            task.m_Limiter = m_Properties.m_Limiter;
        }
        m_Properties.m_ThreadGroup->Execute(m_Tasks.data(), name);
    }
    // Whatever the group left (none when it ran every task to its end).
    while (ProcessTask(&phase, 0))
    {
    }
}

namespace gikit_detail
{
// `t` is the distance divided by the radius. At 0.5 the position is 7.5, halfway between entries 7
// and 8.
float FalloffAt(const float table[16], float t)
{
    // Entry 15 is the light's centre, entry 0 its range.
    const float f = std::clamp((1.0f - t) * 15.0f, 0.0f, 15.0f);
    const int i = static_cast<int>(f);
    // At the light's centre i is already 15, and the limit keeps the second entry inside the
    // table.
    const int j = std::min(i + 1, 15);
    return table[i] + (table[j] - table[i]) * (f - static_cast<float>(i));
}

// Adds to `out` instead of setting it, so the caller clears it once and lets the lights
// accumulate. Directions and normals are not normalised here and are expected to have unit length.
void LightAtPoint(const LightRecord& light, const InputPoint& point, float out[3])
{
    float l[3];
    float attenuation = 1.0f;
    if (light.type == 2)
    {
        // `l` points towards the light, hence the minus sign. A directional light has no range or
        // cone, so its attenuation stays 1.
        for (int c = 0; c < 3; ++c)
            l[c] = -light.direction[c];
    }
    else
    {
        float distance2 = 0.0f;
        for (int c = 0; c < 3; ++c)
        {
            l[c] = light.position[c] - point.m_Position[c];
            distance2 += l[c] * l[c];
        }
        const float distance = std::sqrt(distance2);
        // Also rejects a radius of 0 or less, so the division by the radius below has a positive
        // divisor.
        if (distance >= light.radius || light.radius <= 0.0f)
            return;
        // A point exactly at the light has no direction; `l` stays zero, and the Lambert term
        // makes its contribution zero.
        for (float& v : l)
            v = distance > 0.0f ? v / distance : 0.0f;
        attenuation = FalloffAt(light.falloff, distance / light.radius);
        if (light.type == 0)
        {
            const float cosAngle = -(l[0] * light.direction[0] + l[1] * light.direction[1] + l[2] * light.direction[2]);
            if (cosAngle <= light.cosOuter)
                return;
            // The lower limit covers equal inner and outer angles, which give a hard edge instead
            // of a division by zero. With an outer cosine of 0.5, an inner of 0.9 and an angle
            // cosine of 0.7 the factor is 0.5.
            const float range = std::max(light.cosInner - light.cosOuter, 1e-6f);
            attenuation *= std::clamp((cosAngle - light.cosOuter) / range, 0.0f, 1.0f);
        }
    }
    const float lambert = std::max(0.0f, l[0] * point.m_Normal[0] + l[1] * point.m_Normal[1] + l[2] * point.m_Normal[2]);
    for (int c = 0; c < 3; ++c)
        out[c] += light.colour[c] * attenuation * lambert;
}
} // namespace gikit_detail

// Lights each point of the system, then stores the plain mean as the single direct colour that
// CpuSystem::UpdateOutput uses for all texels. It writes only to its own system and just reads the
// lights, so several systems can run at once.
void CpuUpdateManager::SolveInputLighting(BaseSystem& system)
{
    const int32_t points = GetNumberOfPointsInInputWorkspace(system.m_Workspace);
    float sum[3] = { 0, 0, 0 };
    if (points > 0 && system.m_InputLighting != nullptr)
    {
        const InputPoint* list = WorkspacePoints(system.m_Workspace);
        for (int32_t i = 0; i < points; ++i)
        {
            // Starts at black for each point, because LightAtPoint accumulates.
            float lit[3] = { 0, 0, 0 };
            for (const LightRecord& light : m_Lights)
                LightAtPoint(light, list[i], lit);
            float* out = system.m_InputLighting + i * 4;
            for (int c = 0; c < 3; ++c)
            {
                out[c] = lit[c];
                sum[c] += lit[c];
            }
            out[3] = 1.0f;
        }
        for (float& v : sum)
            v /= static_cast<float>(points);
    }
    // Without points the sum is still zero, so the direct colour is reset to black and no old
    // value remains.
    std::memcpy(system.m_Direct, sum, sizeof(sum));
}

void CpuUpdateManager::Update()
{
    SolveArgs args{};
    if (m_Environment != nullptr && m_EnvironmentResolution > 0)
    {
        // Six square faces with four floats per texel, of which the fourth is not averaged. A
        // resolution of 64 gives 24576 texels.
        const size_t texels = static_cast<size_t>(m_EnvironmentResolution) * m_EnvironmentResolution * 6u;
        // Summed in double precision so that small texels are not lost against a large running
        // sum.
        double sum[3] = { 0, 0, 0 };
        for (size_t i = 0; i < texels; ++i)
            for (int c = 0; c < 3; ++c)
                sum[c] += m_Environment[i * 4 + c];
        for (int c = 0; c < 3; ++c)
            args.m_EnvironmentAverage[c] = static_cast<float>(sum[c] / static_cast<double>(texels));
    }
    args.m_IndirectOutputScale = m_Parameters.m_IndirectOutputScale;
    args.m_SolveType = m_Properties.m_SolveType;

    m_Solving.clear();
    // A system takes part when it has a solution space and a count that is not 0. The list is
    // fixed before the phases, so both system phases work on the same items.
    for (BaseSystem* system : m_Systems)
        if (system->m_Active != nullptr && system->m_UpdateCount != 0)
            m_Solving.push_back(system);
    m_SolvingProbeSets.clear();
    for (BaseProbeSet* probeSet : m_ProbeSets)
        if (probeSet->m_UpdateCount != 0)
            m_SolvingProbeSets.push_back(probeSet);

    Phase input;
    input.count = static_cast<int32_t>(m_Solving.size());
    input.manager = this;
    input.run = [](CpuUpdateManager& m, Phase&, int32_t item) { m.SolveInputLighting(*m.m_Solving[static_cast<size_t>(item)]); };
    // Has to finish before the solvers start, since they read the direct light computed here.
    RunPhase(input, "Enlighten Input Lighting");

    Phase solvers;
    solvers.count = input.count;
    solvers.manager = this;
    solvers.args = args;
    solvers.run = [](CpuUpdateManager& m, Phase& phase, int32_t item) {
        BaseSystem* system = m.m_Solving[static_cast<size_t>(item)];
        // The cast relies on every system in the list being a CpuSystem, as CreateCpuSystem makes
        // them. m_Active is not null because the list was filtered by it.
        static_cast<CpuSystem*>(system)->UpdateOutput(*system->m_Active, phase.args);
    };
    RunPhase(solvers, "Enlighten Solvers");

    Phase probes;
    probes.count = static_cast<int32_t>(m_SolvingProbeSets.size());
    probes.manager = this;
    probes.args = args;
    probes.run = [](CpuUpdateManager& m, Phase& phase, int32_t item) {
        BaseProbeSet& set = *m.m_SolvingProbeSets[static_cast<size_t>(item)];
        // Three channels times the coefficients for each probe: 10 probes with 4 coefficients need
        // 120 floats, or 480 bytes. The 64-bit product keeps large counts from wrapping.
        const uint64_t floats = static_cast<uint64_t>(set.m_ProbeCount) * 3u * static_cast<uint64_t>(std::max(set.m_Coefficients, 1));
        // A missing or too small output is left untouched and its counter does not move.
        if (set.m_Output == nullptr || floats * 4u > set.m_OutputBytes)
            return;
        std::memset(set.m_Output, 0, floats * 4u);
        for (int32_t p = 0; p < set.m_ProbeCount; ++p)
            for (int c = 0; c < 3; ++c)
                set.m_Output[(static_cast<size_t>(p) * 3 + c) * static_cast<size_t>(set.m_Coefficients)] = phase.args.m_EnvironmentAverage[c];
        // Raised after the data is written, so a reader that sees the new value through an
        // acquiring load also sees the coefficients behind it.
        set.m_UpdateCounter.fetch_add(1, std::memory_order_acq_rel);
    };
    RunPhase(probes, "Enlighten Dynamic Object Interpolation");

    // Counts drop after the phases, on the calling thread. A count of 3 gives three solves and
    // then rests at 0; a negative count is never lowered and solves every time.
    for (BaseSystem* system : m_Solving)
        if (system->m_UpdateCount > 0)
            --system->m_UpdateCount;
    for (BaseProbeSet* probeSet : m_SolvingProbeSets)
        if (probeSet->m_UpdateCount > 0)
            --probeSet->m_UpdateCount;
}

CpuSystem* CpuUpdateManager::CreateCpuSystem(const InputWorkspace* workspace, const void* visibility)
{
    return Geo::GeoNew<CpuSystem>("CpuSystem", workspace, visibility);
}

void CpuUpdateManager::DestroySystem(BaseSystem* system)
{
    if (system == nullptr)
        return;
    // Destroyed in place and freed through the kit, matching GeoNew in CreateCpuSystem. Its
    // solution space is not deleted with it; ExecuteReleaseSolutionSpaces does that.
    system->~BaseSystem();
    Geo::AlignedFree(system, "BaseSystem");
}

// A linear search returning the first match, or null. If two systems shared an identifier, only
// the one added earlier would be found.
BaseSystem* CpuUpdateManager::FindSolverSystem(GeoGuid guid)
{
    for (BaseSystem* system : m_Systems)
        if (system->m_Guid == guid)
            return system;
    return nullptr;
}

BaseProbeSet* CpuUpdateManager::FindSolverProbeSet(GeoGuid guid)
{
    for (BaseProbeSet* probeSet : m_ProbeSets)
        if (probeSet->m_Guid == guid)
            return probeSet;
    return nullptr;
}

// The manager takes ownership and destroys the system on removal or in its destructor. The lists
// have no lock, so this and the other Execute methods must not overlap with Update.
void CpuUpdateManager::ExecuteAddSystem(BaseSystem* system) { m_Systems.push_back(system); }

void CpuUpdateManager::ExecuteRemoveSystem(GeoGuid guid)
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i]->m_Guid == guid)
        {
            BaseSystem* system = m_Systems[i];
            // Taken out of the list before it is destroyed, so the list never holds a dead
            // pointer. Only the first match is removed, and an unknown identifier changes nothing.
            m_Systems.erase(m_Systems.begin() + static_cast<ptrdiff_t>(i));
            DestroySystem(system);
            return;
        }
}

// Null detaches the solution space, and Update then skips the system. The previous space is not
// deleted, and an unknown system is ignored.
void CpuUpdateManager::ExecuteSetSolutionSpace(GeoGuid guid, CpuSystemSolutionSpace* solutionSpace)
{
    if (BaseSystem* system = FindSolverSystem(guid))
        system->m_Active = solutionSpace;
}

void CpuUpdateManager::ExecuteReleaseSolutionSpaces(CpuSystemSolutionSpace* const* spaces, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        // Every system that still uses the space is detached before the delete; otherwise the next
        // Update would write into freed memory.
        for (BaseSystem* system : m_Systems)
            if (system->m_Active == spaces[i])
                system->m_Active = nullptr;
        Geo::GeoDelete(spaces[i], "CpuSystemSolutionSpace");
    }
}

void CpuUpdateManager::ExecuteAddProbeSet(BaseProbeSet* probeSet) { m_ProbeSets.push_back(probeSet); }

void CpuUpdateManager::ExecuteRemoveProbeSet(GeoGuid guid)
{
    for (size_t i = 0; i < m_ProbeSets.size(); ++i)
        if (m_ProbeSets[i]->m_Guid == guid)
        {
            BaseProbeSet* probeSet = m_ProbeSets[i];
            m_ProbeSets.erase(m_ProbeSets.begin() + static_cast<ptrdiff_t>(i));
            // Release also frees the object's memory, so the pointer is dead after this line.
            probeSet->Release();
            return;
        }
}

// `type` decides which struct `light` is read as, so the two must match; an unknown type is
// ignored. Everything needed, including the falloff table, is copied, so the caller's light may go
// away afterwards.
void CpuUpdateManager::ExecuteSetLight(int32_t type, const void* light)
{
    LightRecord record;
    auto copyFalloff = [&record](const LightFalloffTable* table) {
        // Without a table the light keeps its full strength up to its radius and ends there.
        for (int i = 0; i < 16; ++i)
            record.falloff[i] = table != nullptr ? table->m_Values[i] : 1.0f;
    };
    if (type == 2)
    {
        const DirectionalLight& d = *static_cast<const DirectionalLight*>(light);
        record.guid = d.m_Guid;
        std::memcpy(record.direction, d.m_Direction, 12);
        std::memcpy(record.colour, d.m_Colour, 12);
    }
    else if (type == 1)
    {
        const PointLight& p = *static_cast<const PointLight*>(light);
        record.guid = p.m_Guid;
        std::memcpy(record.position, p.m_Position, 12);
        std::memcpy(record.colour, p.m_Colour, 12);
        record.radius = p.m_Radius;
        copyFalloff(p.m_Falloff);
    }
    else if (type == 0)
    {
        const Spotlight& s = *static_cast<const Spotlight*>(light);
        record.guid = s.m_Guid;
        std::memcpy(record.position, s.m_Position, 12);
        std::memcpy(record.direction, s.m_Direction, 12);
        std::memcpy(record.colour, s.m_Colour, 12);
        record.radius = s.m_Radius;
        // The angles are full cone angles in radians, so half of each is used: an outer angle of
        // 90 degrees gives cos(45 degrees) = 0.707.
        record.cosOuter = std::cos(s.m_OuterAngle * 0.5f);
        record.cosInner = std::cos(s.m_InnerAngle * 0.5f);
        copyFalloff(s.m_Falloff);
    }
    else
        return;
    record.type = type;
    // A light with a known identifier is replaced in place, even if its type changed, so setting
    // it again never adds a second one.
    for (LightRecord& existing : m_Lights)
        if (existing.guid == record.guid)
        {
            existing = record;
            return;
        }
    m_Lights.push_back(record);
}

void CpuUpdateManager::ExecuteRemoveLight(GeoGuid guid)
{
    // An unknown identifier leaves the list as it is.
    m_Lights.erase(std::remove_if(m_Lights.begin(), m_Lights.end(), [guid](const LightRecord& l) { return l.guid == guid; }), m_Lights.end());
}

int32_t CpuUpdateManager::GetSolverLightCount() const { return static_cast<int32_t>(m_Lights.size()); }
int32_t CpuUpdateManager::GetSolverSystemCount() const { return static_cast<int32_t>(m_Systems.size()); }

// Takes ownership of `data`, which must come from AlignedMalloc and hold resolution * resolution *
// 6 texels of four floats. The old copy is freed first, so `data` must be a different block. Null
// leaves no environment, and its average is then black.
void CpuUpdateManager::ExecuteSetEnvironment(GeoGuid guid, int32_t resolution, float* data)
{
    Geo::AlignedFree(m_Environment, "Environment copy");
    m_EnvironmentGuid = guid;
    m_Environment = data;
    m_EnvironmentResolution = data != nullptr ? resolution : 0;
}

// Gives idle systems one more solve. Systems that still have solves to come, or that solve without
// end, keep their count. The identifier is not compared.
void CpuUpdateManager::ExecuteEnvironmentChanged(GeoGuid /*guid*/)
{
    // Systems and probe sets bound to the environment pick it up at the next solve.
    for (BaseSystem* system : m_Systems)
        if (system->m_UpdateCount == 0)
            system->m_UpdateCount = 1;
}

void CpuUpdateManager::ExecuteSetParameters(const UpdateParameters& parameters) { m_Parameters = parameters; }

// 0 pauses everything, a positive number allows that many solves, and a negative one solves at
// every Update.
void CpuUpdateManager::ExecuteSetAllUpdateCounts(int32_t count)
{
    for (BaseSystem* system : m_Systems)
        system->m_UpdateCount = count;
    for (BaseProbeSet* probeSet : m_ProbeSets)
        probeSet->m_UpdateCount = count;
}

// Removes lights and environment only; systems and probe sets stay registered and keep their
// counts. The destructor relies on it to free the environment copy.
void CpuUpdateManager::ExecuteReset()
{
    m_Lights.clear();
    ExecuteSetEnvironment(GeoGuid(), 0, nullptr);
}

// Gives the caller its own copy of a system's input lighting, to be freed through AlignedFree. The
// output is set to null first, so an unknown system or a failed allocation is seen as null.
void CopyInputLightingBuffer(CpuUpdateManager& manager, const CopyInputLightingBufferInfo& info)
{
    *info.m_Output = nullptr;
    BaseSystem* system = manager.FindSolverSystem(info.m_System);
    if (system == nullptr)
        return;
    const int32_t points = GetNumberOfPointsInInputWorkspace(system->GetInputWorkspace());
    // Room for at least one point, so a system without points still gives a block and is not
    // mistaken for an unknown one.
    const size_t bytes = static_cast<size_t>(std::max(points, 1)) * 16u;
    void* copy = Geo::AlignedMalloc(bytes, 16, "InputLighting copy");
    if (copy == nullptr)
        return;
    // Covers a system without lighting of its own: the caller then reads black rather than
    // leftover memory.
    std::memset(copy, 0, bytes);
    if (points > 0 && system->GetInputLighting() != nullptr)
        std::memcpy(copy, system->GetInputLighting(), bytes);
    *info.m_Output = copy;
}
} // namespace Enlighten
