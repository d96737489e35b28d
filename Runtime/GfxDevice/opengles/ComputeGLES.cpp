/*
 * Runs compute shaders on the GLES back end: it keeps compute buffers and constant buffers by ID,
 * builds and reflects programs, binds resources and dispatches. For a dispatch, constants are
 * written and resources applied first; the resource binds mark reads and writes in the barrier
 * tracker, and Dispatch then issues the pending barriers before it starts the work. Draws go the
 * same way through PrepareForDraw and the random-write slots. Buffer counters live in two places,
 * a small buffer of their own and a slot of one shared atomic-counter buffer, and the slot-owner
 * table says which copy is current.
 */
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESRecords.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace computegles_detail
{
enum
{
    kComputeUsageConstants = 8,
    kComputeUsageBuffers = 9,
    // Either flag gives a buffer its own 4-byte counter. The shared buffer has 4 bytes for each
    // slot, so slot 3 starts at byte 12.
    kComputeCounterFlags = 0x2 | 0x4,
    kComputeSharedCounterBytes = kSharedCounterSlots * 4,
    kGLFormatR32Float = 24, // the texture-buffer view's GLES format
};

bool HasCompute() { return GetGraphicsCapabilities().gl.hasComputeShaders; }

// Binds a buffer to one of the copy targets, keeping the state cache's view of it true.
void BindCopyTarget(GLInterfaceGLES& gl, int kind, GLuint name)
{
    gl.m_Cache.buffers[kind] = name;
    gl.gl.glBindBuffer(GLInterfaceGLES::BufferTarget(kind), name);
}

void CopyBufferBytes(GLInterfaceGLES& gl, GLuint source, GLintptr sourceOffset, GLuint destination, GLintptr destinationOffset, GLsizeiptr size)
{
    // The copy targets leave the other buffer bindings as they are. Source and destination may be
    // the same buffer as long as the two ranges do not overlap, which GL refuses.
    BindCopyTarget(gl, kGLBufferCopyRead, source);
    BindCopyTarget(gl, kGLBufferCopyWrite, destination);
    gl.gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, sourceOffset, destinationOffset, size);
}
} // namespace computegles_detail

using namespace computegles_detail;

ComputeGLES::ComputeGLES(GfxDeviceGLES& device) : m_Device(device) {}

ComputeGLES::~ComputeGLES()
{
    for (auto& entry : m_Buffers)
    {
        ReleaseBuffers(*entry.second);
        delete entry.second;
    }
    for (auto& entry : m_Constants)
        if (entry.second != nullptr)
            entry.second->Release();
    if (m_SharedCounters != 0 && GetCurrentGLInterface() != nullptr)
        GL().DeleteBuffer(m_SharedCounters);
}

GLInterfaceGLES& ComputeGLES::GL() { return m_Device.GetGL(); }

// Starts over with no shared counter buffer. The owner table and the buffers' slots must be reset
// together with it, so that the next counter bind fills a new slot from the buffer's own counter.
void ComputeGLES::Init()
{
    if (m_SharedCounters != 0)
        GL().DeleteBuffer(m_SharedCounters);
    m_SharedCounters = 0;
    std::fill(std::begin(m_SharedSlotOwner), std::end(m_SharedSlotOwner), 0);
    for (auto& entry : m_Buffers)
        entry.second->sharedSlot = -1;
}

ComputeBufferGLES* ComputeGLES::FindBuffer(ComputeBufferID id) const
{
    if (id == 0)
        return nullptr;
    auto it = m_Buffers.find(id);
    return it == m_Buffers.end() ? nullptr : it->second;
}

GLuint ComputeGLES::GetNativeComputeBuffer(ComputeBufferID id) const
{
    const ComputeBufferGLES* b = FindBuffer(id);
    return b != nullptr && b->data != nullptr ? b->data->GetName() : 0;
}

void ComputeGLES::ReleaseBuffers(ComputeBufferGLES& b)
{
    if (b.data != nullptr)
        b.data->Release();
    if (b.counter != nullptr)
        b.counter->Release();
    // Cleared so that later code sees no buffer and a second call releases nothing.
    b.data = b.counter = nullptr;
}

void ComputeGLES::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    if (!HasCompute() || id == 0)
        return;
    const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(stride);
    // Dividing back finds a wrapped product: count 2^62 with stride 8 wraps to 0, and 0 / 8 is not
    // 2^62. A stride of 0 skips the division. The check comes before the old record is destroyed,
    // so a refused size leaves that record alone.
    if (stride != 0 && bytes / stride != count)
    {
        ErrorString("Compute buffer size overflows");
        return;
    }
    DestroyComputeBuffer(id); // a reused ID must not leak the previous record
    ComputeBufferGLES* b = new ComputeBufferGLES();
    b->count = static_cast<uint32_t>(count);
    b->stride = static_cast<uint32_t>(stride);
    b->flags = flags;
    b->data = GetDataBufferPool().Acquire(bytes, kComputeUsageBuffers, true);
    if (flags & kComputeCounterFlags)
        b->counter = GetDataBufferPool().Acquire(4, kComputeUsageBuffers, true);
    m_Buffers[id] = b;
}

void ComputeGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    auto it = id != 0 ? m_Buffers.find(id) : m_Buffers.end();
    if (it == m_Buffers.end())
        return;
    ComputeBufferGLES* b = it->second;
    // The view is a texture over the data buffer, so it goes first.
    if (b->textureView != 0)
        m_Device.DeleteTexture(b->textureView);
    ReleaseBuffers(*b);
    if (b->sharedSlot >= 0 && m_SharedSlotOwner[b->sharedSlot] == id)
        m_SharedSlotOwner[b->sharedSlot] = 0;
    // A slot that kept the ID would bind whatever buffer is created under it next.
    for (RandomWriteSlot& s : m_RandomWrite)
        if (s.buffer == id)
            s.buffer = 0;
    m_Buffers.erase(it);
    delete b;
}

void ComputeGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    ComputeBufferGLES* b = FindBuffer(id);
    if (b == nullptr || data == nullptr)
        return;
    // A buffer still in use, or one too small, is swapped for another from the pool instead of
    // being overwritten. Writing in place needs a barrier first, against earlier shader writes.
    if (b->data == nullptr || b->data->IsInUse() || b->data->GetSize() < size)
    {
        if (b->data != nullptr)
            b->data->Release();
        b->data = GetDataBufferPool().Acquire(size, kComputeUsageBuffers, false);
    }
    else
        m_Barriers.IssueBarrierNow(GL(), b->writeStamp, kBarrierBufferUpdate);
    b->data->Update(0, size, data);
    // An update from the CPU is stamped with the current counter, while shader writes to the data
    // are stamped one higher.
    b->writeStamp = m_Barriers.Counter();
    m_Barriers.MarkRead(b->writeStamp, kBarrierBufferUpdate);
}

void ComputeGLES::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    ComputeBufferGLES* b = FindBuffer(id);
    if (b == nullptr || b->data == nullptr || destination == nullptr)
        return;
    // Shader writes must have landed before the CPU maps the data.
    m_Barriers.IssueBarrierNow(GL(), b->writeStamp, kBarrierBufferUpdate);
    // Never read past the buffer: a larger request leaves the rest of the destination alone.
    const uint64_t n = std::min<uint64_t>(size, b->data->GetSize());
    if (n == 0)
        return;
    const void* p = b->data->Map(0, n, GL_MAP_READ_BIT);
    if (p == nullptr)
        return;
    std::memcpy(destination, p, static_cast<size_t>(n));
    b->data->Unmap();
}

void ComputeGLES::SetComputeBufferCounter(ComputeBufferID id, uint32_t value)
{
    ComputeBufferGLES* b = FindBuffer(id);
    if (b == nullptr || b->counter == nullptr)
        return;
    b->counter->Update(0, 4, &value);
    // While the buffer owns a shared slot, shaders count there, so the new value has to go to both
    // copies. Written to its own counter alone, it would be overwritten when the slot is saved.
    if (b->sharedSlot >= 0 && m_SharedSlotOwner[b->sharedSlot] == id && m_SharedCounters != 0)
        GL().BufferSubData(m_SharedCounters, kGLBufferCopyWrite, b->sharedSlot * 4, 4, &value);
}

void ComputeGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset)
{
    ComputeBufferGLES* s = FindBuffer(source);
    ComputeBufferGLES* d = FindBuffer(destination);
    if (s == nullptr || d == nullptr || d->data == nullptr || s->counterBinding < 0 || m_SharedCounters == 0)
        return;
    // Widened to 64 bits because offset 0xFFFFFFFE plus 4 would wrap to 2 in 32 bits and pass.
    if (static_cast<uint64_t>(destinationOffset) + 4 > d->data->GetSize())
    {
        ErrorString("CopyCount: destination offset is outside the buffer");
        return;
    }
    GLInterfaceGLES& gl = GL();
    m_Barriers.IssueBarrierNow(gl, s->writeStamp, kBarrierBufferUpdate);
    m_Barriers.IssueBarrierNow(gl, s->counterWriteStamp, kBarrierAtomicCounter);
    m_Barriers.IssueBarrierNow(gl, d->writeStamp, kBarrierBufferUpdate);
    // The shared slot holds the current count as long as the source owns it; otherwise the
    // source's own counter has it.
    if (s->sharedSlot >= 0 && m_SharedSlotOwner[s->sharedSlot] == source)
        CopyBufferBytes(gl, m_SharedCounters, s->sharedSlot * 4, d->data->GetName(), destinationOffset, 4);
    else if (s->counter != nullptr)
        CopyBufferBytes(gl, s->counter->GetName(), 0, d->data->GetName(), destinationOffset, 4);
}

// ---- Constant buffers

void ComputeGLES::CreateComputeConstants(int count, const uint32_t* sizes, void** out)
{
    if (count < 0 || count > kMaxComputeConstantsPerCall)
    {
        ErrorString(FormatString("CreateComputeConstants: %d constant buffers, at most 16 in one call", count).c_str());
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        out[i] = nullptr;
        if (!HasCompute())
            continue;
        // The handle is a running number dressed as a pointer, to be looked up in m_Constants and
        // not dereferenced. Without compute support the entry stays null.
        const uintptr_t id = m_NextConstantID++;
        m_Constants[id] = GetDataBufferPool().Acquire(sizes[i], kComputeUsageConstants, false);
        out[i] = reinterpret_cast<void*>(id);
    }
}

void ComputeGLES::DestroyComputeConstants(int count, void** constants)
{
    if (count < 0 || count > kMaxComputeConstantsPerCall)
    {
        ErrorString(FormatString("DestroyComputeConstants: %d constant buffers, at most 16 in one call", count).c_str());
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        auto it = m_Constants.find(reinterpret_cast<uintptr_t>(constants[i]));
        // Unknown handles, including those already destroyed, are passed over; the ones destroyed
        // here are set to null in the caller's array.
        if (it == m_Constants.end())
            continue;
        if (it->second != nullptr)
            it->second->Release();
        m_Constants.erase(it);
        constants[i] = nullptr;
    }
}

void ComputeGLES::WriteComputeConstants(int count, void** constants, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                                        const uint32_t* offsets, const int* bindPoints)
{
    if (count < 0 || count > kMaxComputeConstantsPerCall)
    {
        ErrorString(FormatString("WriteComputeConstants: %d constant buffers, at most 16 in one call", count).c_str());
        return;
    }
    GLInterfaceGLES& gl = GL();
    for (int i = 0; i < count; ++i)
    {
        // Constants without a bind point are skipped even when dirty, so their data is not
        // uploaded.
        if (bindPoints[i] < 0)
            continue;
        auto it = m_Constants.find(reinterpret_cast<uintptr_t>(constants[i]));
        if (it == m_Constants.end() || it->second == nullptr)
            continue;
        DataBufferGLES*& buffer = it->second;
        // Bit i of the mask belongs to constant buffer i; the limit on count keeps the shift
        // within the mask's 32 bits.
        if (dirtyMask & (1u << i))
        {
            // Earlier dispatches may still read the old contents, so a buffer in use is replaced
            // by one of the same size. The variable is a reference into the map, so the entry
            // follows the swap.
            if (buffer->IsInUse())
            {
                const uint64_t size = buffer->GetSize();
                buffer->Release();
                buffer = GetDataBufferPool().Acquire(size, kComputeUsageConstants, false);
            }
            buffer->Update(0, std::min<uint64_t>(sizes[i], buffer->GetSize()), data + offsets[i]);
        }
        gl.BindUniformBuffer(bindPoints[i], buffer->GetName());
        // Marked also when nothing was uploaded, so that the next dirty write can tell that the
        // buffer has been used.
        buffer->MarkUsed();
    }
}

// ---- Resources

void ComputeGLES::ApplyComputeResources(int textureCount, const TextureID* textures, const TextureDimension* dims, const int* units,
                                        const uint32_t* samplers, int bufferCount, const ComputeBufferID* buffers, const int* bindings,
                                        const int64_t* counterBindings, int randomWriteCount, const TextureID* randomWriteTextures,
                                        const ComputeBufferID* randomWriteBuffers, const int* randomWriteBindings,
                                        const int64_t* randomWriteCounterBindings)
{
    for (int i = 0; i < textureCount; ++i)
    {
        TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(textures[i]);
        if (r == nullptr || r->texture == 0)
            continue;
        m_Barriers.MarkRead(r->writeStamp, kBarrierTextureFetch);
        // A dimension with no GL target falls back to the target stored with the texture. Sampler
        // values above 4 are passed on as 4.
        const GLenum target = GL().TextureTarget(dims[i]) != kGLInvalidEnum ? GL().TextureTarget(dims[i]) : r->target;
        m_Device.SetTexture(r->texture, target, units[i], samplers[i] <= 4 ? static_cast<int>(samplers[i]) : 4);
    }
    // A counter binding is the atomic-counter binding in the low half and the byte offset in the
    // shared counter buffer in the high half (-1: no counter).
    for (int i = 0; i < bufferCount; ++i)
        BindComputeBuffer(buffers[i], bindings[i], counterBindings != nullptr ? counterBindings[i] : -1, true, false);
    for (int i = 0; i < randomWriteCount; ++i)
    {
        // The sign bit tells a texture from a buffer: 0x80000003 binds the texture to image unit
        // 3, a plain 3 binds the buffer at 3. Buffers here are bound as written, those in the loop
        // above as read.
        if (randomWriteBindings[i] < 0)
            BindImageTexture(randomWriteTextures[i], randomWriteBindings[i] & 0x7FFFFFFF);
        else
            BindComputeBuffer(randomWriteBuffers[i], randomWriteBindings[i],
                              randomWriteCounterBindings != nullptr ? randomWriteCounterBindings[i] : -1, false, true);
    }
}

void ComputeGLES::EnsureSharedCounterBuffer()
{
    if (m_SharedCounters != 0)
        return;
    // Made on first need, with zeros so that the slots have defined contents.
    std::vector<uint8_t> zeros(kComputeSharedCounterBytes, 0);
    m_SharedCounters = GL().CreateBuffer(kGLBufferCopyWrite, kComputeSharedCounterBytes, zeros.data(), GL_DYNAMIC_DRAW);
}

// The counter of the slot's owner goes back into its own counter buffer before another takes
// the slot.
void ComputeGLES::SaveSharedSlot(int slot)
{
    const ComputeBufferID owner = m_SharedSlotOwner[slot];
    ComputeBufferGLES* o = FindBuffer(owner);
    if (o != nullptr && o->counter != nullptr)
    {
        // The counts of earlier shaders must be in the shared buffer before they are copied out.
        m_Barriers.IssueBarrierNow(GL(), o->counterWriteStamp, kBarrierAtomicCounter);
        CopyBufferBytes(GL(), m_SharedCounters, slot * 4, o->counter->GetName(), 0, 4);
    }
    // An owner that has since moved to another slot keeps that one.
    if (o != nullptr && o->sharedSlot == slot)
        o->sharedSlot = -1;
    m_SharedSlotOwner[slot] = 0;
}

// The top two bits of the binding choose the path: 5 is storage buffer 5, 0x80000002 is a texture
// buffer on unit 2, 0x40000003 is an image on unit 3. With kNoBufferBinding the data is not bound,
// but the barriers and the counter are still handled.
void ComputeGLES::BindComputeBuffer(ComputeBufferID id, int binding, int64_t counterBinding, bool markUsed, bool writes)
{
    ComputeBufferGLES* b = FindBuffer(id);
    if (b == nullptr || b->data == nullptr)
        return;
    GLInterfaceGLES& gl = GL();
    const GraphicsCapabilities::GL& caps = GetGraphicsCapabilities().gl;
    const uint32_t ubinding = static_cast<uint32_t>(binding);
    if (binding != kNoBufferBinding)
    {
        if (ubinding & 0xC0000000u)
        {
            if (caps.hasTextureBuffer && gl.gl.glTexBufferEXT != nullptr)
            {
                // The view is made on the first such bind and reused. Its internal format is kept
                // in the record because BindImageTexture passes it to GL.
                if (b->textureView == 0)
                {
                    b->textureView = m_Device.CreateTextureID();
                    TextureRecordGLES* r = m_Device.FindOrCreateTextureRecord(b->textureView, GL_TEXTURE_BUFFER);
                    gl.gl.glGenTextures(1, &r->texture);
                    gl.gl.glBindTexture(GL_TEXTURE_BUFFER, r->texture);
                    r->internalFormat = gl.Format(kGLFormatR32Float).internalFormat;
                    gl.gl.glTexBufferEXT(GL_TEXTURE_BUFFER, r->internalFormat, b->data->GetName());
                    gl.gl.glBindTexture(GL_TEXTURE_BUFFER, 0);
                }
                if (ubinding & 0x80000000u)
                {
                    m_Barriers.MarkRead(b->writeStamp, kBarrierTextureFetch);
                    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(b->textureView);
                    if (r != nullptr)
                        m_Device.SetTexture(r->texture, GL_TEXTURE_BUFFER, static_cast<int>(ubinding & 0xFFFF), 4);
                }
                else
                    BindImageTexture(b->textureView, static_cast<int>(ubinding & 0x3FFFFFFF));
            }
        }
        else
            gl.gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, ubinding, b->data->GetName());
    }
    if (markUsed)
        b->data->MarkUsed();
    // Reads are marked before the write is stamped below; the other way round the bind would be
    // checked against its own write.
    m_Barriers.MarkRead(b->writeStamp, kBarrierShaderStorage);
    if (b->flags & 0x100)
        m_Barriers.MarkRead(b->writeStamp, kBarrierCommand);
    // The stamp is one above the current counter, as the write happens in work still to be
    // started.
    if (writes)
        b->writeStamp = m_Barriers.Counter() + 1;

    // For 0x0000000800000001 the atomic binding is 1 and the byte offset 8, which is slot 2.
    const int32_t glBinding = static_cast<int32_t>(counterBinding & 0xFFFFFFFF);
    const int32_t offset = static_cast<int32_t>(counterBinding >> 32);
    // The data buffer is bound by now; just the counter part is left out.
    if (counterBinding < 0 || glBinding < 0 || offset < 0 || b->counter == nullptr)
        return;
    const int slot = offset / 4;
    if (slot >= kSharedCounterSlots)
    {
        ErrorString("Compute buffer counter offset is outside the shared counter buffer");
        return;
    }
    EnsureSharedCounterBuffer();
    // The slot's present owner gets its count saved first, or the copy below would overwrite it.
    if (m_SharedSlotOwner[slot] != 0 && m_SharedSlotOwner[slot] != id)
        SaveSharedSlot(slot);
    if (m_SharedSlotOwner[slot] != id)
    {
        // If the buffer still owns another slot, its newest count is there and not in its own
        // counter. Buffer 7 moving from slot 1 to slot 3 copies bytes 4 to 7 onto bytes 12 to 15.
        // The two slots differ, so the ranges cannot overlap.
        if (b->sharedSlot >= 0 && m_SharedSlotOwner[b->sharedSlot] == id)
            CopyBufferBytes(gl, m_SharedCounters, b->sharedSlot * 4, m_SharedCounters, slot * 4, 4);
        else
        {
            m_Barriers.IssueBarrierNow(gl, b->counterWriteStamp, kBarrierAtomicCounter);
            CopyBufferBytes(gl, b->counter->GetName(), 0, m_SharedCounters, slot * 4, 4);
        }
    }
    else
        m_Barriers.MarkRead(b->counterWriteStamp, kBarrierAtomicCounter);
    b->counterWriteStamp = m_Barriers.Counter();
    // The slot moved away from becomes free; the copy above had to see it as still owned.
    if (b->sharedSlot >= 0 && b->sharedSlot != slot && m_SharedSlotOwner[b->sharedSlot] == id)
        m_SharedSlotOwner[b->sharedSlot] = 0;
    b->sharedSlot = slot;
    b->counterBinding = glBinding;
    b->counterOffset = offset;
    m_SharedSlotOwner[slot] = id;
    // The whole shared buffer is bound from its start, so the shader's own offset selects the
    // slot.
    gl.gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(glBinding), m_SharedCounters);
}

void ComputeGLES::BindImageTexture(TextureID texture, int unit)
{
    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(texture);
    if (r == nullptr || r->texture == 0 || GL().gl.glBindImageTexture == nullptr)
        return;
    m_Barriers.MarkRead(r->writeStamp, kBarrierShaderImageAccess);
    r->writeStamp = m_Barriers.Counter() + 1;
    // GL_TRUE binds level 0 with its layers; the access is write-only, so shaders must not read
    // through this image.
    GL().gl.glBindImageTexture(static_cast<GLuint>(unit), r->texture, 0, GL_TRUE, 0, GL_WRITE_ONLY, r->internalFormat);
}

// ---- Random-write targets

void ComputeGLES::SetRandomWriteTarget(int index, TextureID texture, ComputeBufferID buffer)
{
    if (index < 0 || index >= kRandomWriteTargetSlots)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_RandomWrite[index].texture = texture;
    m_RandomWrite[index].buffer = buffer;
    // The highest index used bounds the loops in PrepareForDraw and ClearRandomWriteTargets.
    m_HighestRandomWrite = std::max(m_HighestRandomWrite, index);
}

// Passing 0 for the other kind leaves a slot with a texture or a buffer, not both.
void ComputeGLES::SetRandomWriteTargetTexture(int index, TextureID texture) { SetRandomWriteTarget(index, texture, 0); }

void ComputeGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) { SetRandomWriteTarget(index, 0, buffer); }

void ComputeGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_HighestRandomWrite; ++i)
        m_RandomWrite[i] = RandomWriteSlot();
    // At -1 this loop and the one in PrepareForDraw do not run.
    m_HighestRandomWrite = -1;
}

void ComputeGLES::PrepareForDraw()
{
    if (!HasCompute())
        return;
    const GlslGpuProgramGLES* program = m_Device.GetCurrentProgram();
    // With no program the count is 0, so the branch that reads the program's storage blocks is not
    // entered.
    const int bufferParams = program != nullptr ? static_cast<int>(program->GetParams().m_Buffers.size()) : 0;
    for (int i = 0; i <= m_HighestRandomWrite; ++i)
    {
        const RandomWriteSlot& s = m_RandomWrite[i];
        if (s.texture != 0)
            BindImageTexture(s.texture, i);
        else if (s.buffer != 0 && i < bufferParams)
        {
            // An append or counter buffer the draw writes counts through its parameter's counter.
            const std::vector<StorageBlockGLES>& blocks = program->GetStorageBlocks();
            const int64_t counter = i < static_cast<int>(blocks.size()) ? blocks[i].PackedCounterBinding() : -1;
            BindComputeBuffer(s.buffer, i, counter, false, true);
        }
    }
    // Issued after the binds, since they tell the tracker what the draw reads.
    m_Barriers.IssuePendingBarriers(GL());
}

// ---- Programs

ComputeProgramGLES* ComputeGLES::CreateComputeProgram(const char* source, size_t size)
{
    if (!HasCompute() || source == nullptr || GL().gl.glDispatchCompute == nullptr)
        return nullptr;
    GLInterfaceGLES& gl = GL();
    const std::string text(source, size);
    GLuint shader = gl.CreateShader(5, text.c_str());
    if (!gl.CheckShader(shader))
    {
        gl.DeleteShader(shader);
        return nullptr;
    }
    GLuint program = gl.CreateComputeProgram(shader);
    // GL keeps an attached shader alive until its program lets go of it, so the name can be
    // dropped here whether or not the link worked.
    gl.DeleteShader(shader);
    GLint linked = 0;
    gl.gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        ErrorString("ERROR: Unable to link compute shader!");
        gl.DeleteProgram(program);
        return nullptr;
    }
    ComputeProgramGLES* handle = new ComputeProgramGLES();
    handle->program = program;
    return handle;
}

void ComputeGLES::DestroyComputeProgram(ComputeProgramGLES*& program)
{
    if (program == nullptr)
        return;
    // GL can hand out a deleted name again. If the cache still held it, a new program with that
    // name would be taken as already in use.
    if (GL().m_Cache.program == program->program)
        GL().UseProgram(0);
    GL().DeleteProgram(program->program);
    delete program;
    program = nullptr;
}

void ComputeGLES::BindComputeProgramResources(ComputeProgramGLES* program, ComputeProgramKernel* kernel,
                                              std::vector<ComputeConstantBufferDesc>* constantBuffers, std::vector<ComputeParameterDesc>* uniforms,
                                              bool merge)
{
    if (program == nullptr || kernel == nullptr)
        return;
    // Merging keeps what earlier calls put into the kernel and updates resource entries by name;
    // the constant buffer bindings are rebuilt in either case.
    if (!merge)
    {
        kernel->constantBuffers.clear();
        kernel->textures.clear();
        kernel->buffers.clear();
        kernel->images.clear();
    }
    kernel->constantBufferBindings.clear();
    GLInterfaceGLES& gl = GL();
    gl.UseProgram(program->program);
    ProgramParamLayout layout;
    GlslGpuProgramGLES::ReflectProgram(gl, program->program, layout);
    GLint size[3] = { 0, 0, 0 };
    gl.gl.glGetProgramiv(program->program, GL_COMPUTE_WORK_GROUP_SIZE, size);
    for (int i = 0; i < 3; ++i)
        kernel->threadGroupSize[i] = size[i];
    const auto toDesc = [](const ValueParameter& v) {
        ComputeParameterDesc d;
        d.nameID = v.nameID;
        d.location = v.index;
        d.arraySize = v.arraySize;
        // SetComputeUniform switches on these values: 1 for int and bool, 2 for unsigned, 0 for
        // the rest.
        d.type = v.dataType == kShaderParamInt || v.dataType == kShaderParamBool ? 1 : (v.dataType == kShaderParamUInt ? 2 : 0);
        d.rows = v.rows;
        d.columns = v.columns;
        return d;
    };
    if (uniforms != nullptr)
        for (const ValueParameter& v : layout.m_Globals.values)
            uniforms->push_back(toDesc(v));
    for (const ConstantBufferParameters& cb : layout.m_ConstantBuffers)
    {
        if (constantBuffers != nullptr)
        {
            // The list can carry entries from earlier calls: the first program to declare a name
            // sets its size and bind point, and members are filled in just while there are none.
            auto it = std::find_if(constantBuffers->begin(), constantBuffers->end(),
                                   [&](const ComputeConstantBufferDesc& d) { return d.nameID == cb.nameID; });
            if (it == constantBuffers->end())
            {
                constantBuffers->push_back(ComputeConstantBufferDesc());
                // push_back may move the elements, so the iterator is taken anew.
                it = constantBuffers->end() - 1;
                it->nameID = cb.nameID;
                it->size = cb.size;
                it->bindPoint = cb.bindIndex;
            }
            if (it->members.empty())
                for (const ValueParameter& v : cb.params.values)
                    it->members.push_back(toDesc(v));
        }
        // The kernel records the bind point of this program, which can differ from the one in the
        // caller's list.
        kernel->constantBufferBindings.push_back({ cb.nameID, cb.size, cb.bindIndex });
    }
    const auto mergeInto = [merge](std::vector<ComputeResourceDesc>& list, int nameID, int binding, int sampler) {
        if (merge)
            for (ComputeResourceDesc& d : list)
                if (d.nameID == nameID)
                {
                    d.binding = binding;
                    d.sampler = sampler;
                    return;
                }
        list.push_back({ nameID, binding, sampler });
    };
    for (const TextureParameter& t : layout.m_Textures)
        mergeInto(kernel->textures, t.nameID, t.index, t.samplerIndex);
    for (const BufferParameter& b : layout.m_Buffers)
        mergeInto(kernel->buffers, b.nameID, b.index, 0);
    // A buffer the program no longer declares must not be bound for it at its old binding.
    if (merge)
        kernel->buffers.erase(std::remove_if(kernel->buffers.begin(), kernel->buffers.end(),
                                             [&](const ComputeResourceDesc& d) {
                                                 return std::none_of(layout.m_Buffers.begin(), layout.m_Buffers.end(),
                                                                     [&](const BufferParameter& b) { return b.nameID == d.nameID; });
                                             }),
                              kernel->buffers.end());
    for (const RandomWriteParameter& r : layout.m_RandomWrites)
        mergeInto(kernel->images, r.nameID, r.index, 0);
}

void ComputeGLES::SetComputeUniform(ComputeProgramGLES* program, const ComputeParameterDesc& p, size_t size, const void* data)
{
    if (program == nullptr || data == nullptr)
        return;
    const int expected = p.rows * p.columns * p.arraySize;
    // Both counts are in 4-byte elements: an array of two 4x4 matrices needs 32, so 128 bytes.
    // More than that is cut with a warning, as GL reads p.arraySize items; fewer is refused, as GL
    // would read past the data.
    const int given = static_cast<int>(size / 4);
    if (given > expected)
        WarningString(FormatString("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data is being "
                                   "discarded.",
                                   given, expected)
                          .c_str());
    else if (given < expected)
    {
        ErrorString(
            FormatString("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.", given, expected)
                .c_str());
        return;
    }
    // The row and column counts index the tables below, so values outside 1 to 4 must stop here.
    if (p.rows < 1 || p.rows > 4 || p.columns < 1 || p.columns > 4)
        return;
    const GLFunctionsGLES& f = GL().gl;
    const GLuint prog = program->program;
    const GLint loc = p.location;
    const GLsizei n = p.arraySize;
    const int r = p.rows - 1;
    if (p.type == 0 && p.columns == 1)
    {
        const float* v = static_cast<const float*>(data);
        decltype(f.glProgramUniform1fv) table[4] = { f.glProgramUniform1fv, f.glProgramUniform2fv, f.glProgramUniform3fv, f.glProgramUniform4fv };
        if (table[r] != nullptr)
            table[r](prog, loc, n, v);
    }
    else if (p.type == 0)
    {
        // [columns - 2][rows - 2]: the shapes 2, 2x3, 2x4, 3x2, 3, 3x4, 4x2, 4x3, 4.
        const float* v = static_cast<const float*>(data);
        decltype(f.glProgramUniformMatrix2fv) table[3][3] = {
            { f.glProgramUniformMatrix2fv, f.glProgramUniformMatrix2x3fv, f.glProgramUniformMatrix2x4fv },
            { f.glProgramUniformMatrix3x2fv, f.glProgramUniformMatrix3fv, f.glProgramUniformMatrix3x4fv },
            { f.glProgramUniformMatrix4x2fv, f.glProgramUniformMatrix4x3fv, f.glProgramUniformMatrix4fv },
        };
        // One row with several columns has no matrix function, and rows - 2 would be -1.
        if (p.rows >= 2)
        {
            // GL names matrices by columns first: 3 columns and 4 rows pick table[1][2],
            // glProgramUniformMatrix3x4fv.
            auto fn = table[p.columns - 2][p.rows - 2];
            if (fn != nullptr)
                fn(prog, loc, n, GL_FALSE, v);
        }
    }
    else if (p.type == 1)
    {
        const GLint* v = static_cast<const GLint*>(data);
        decltype(f.glProgramUniform1iv) table[4] = { f.glProgramUniform1iv, f.glProgramUniform2iv, f.glProgramUniform3iv, f.glProgramUniform4iv };
        if (table[r] != nullptr)
            table[r](prog, loc, n, v);
    }
    else
    {
        const GLuint* v = static_cast<const GLuint*>(data);
        decltype(f.glProgramUniform1uiv) table[4] = { f.glProgramUniform1uiv, f.glProgramUniform2uiv, f.glProgramUniform3uiv,
                                                      f.glProgramUniform4uiv };
        if (table[r] != nullptr)
            table[r](prog, loc, n, v);
    }
}

void ComputeGLES::Dispatch(ComputeProgramGLES* program, uint32_t x, uint32_t y, uint32_t z)
{
    if (program == nullptr)
        return;
    GLInterfaceGLES& gl = GL();
    gl.UseProgram(program->program);
    // The mask must be set before the barriers are issued. The resources have to be bound by then,
    // or their reads are not yet marked.
    m_Barriers.SetMask(kBarrierMaskDispatch);
    m_Barriers.IssuePendingBarriers(gl);
    gl.gl.glDispatchCompute(x, y, z);
}

void ComputeGLES::DispatchIndirect(ComputeProgramGLES* program, ComputeBufferID args, uint32_t offset)
{
    ComputeBufferGLES* b = FindBuffer(args);
    // The arguments are three 32-bit group counts, hence 12 bytes from the offset; the sum is
    // widened so it cannot wrap.
    if (program == nullptr || b == nullptr || b->data == nullptr || static_cast<uint64_t>(offset) + 12 > b->data->GetSize())
        return;
    GLInterfaceGLES& gl = GL();
    gl.UseProgram(program->program);
    m_Barriers.MarkRead(b->writeStamp, kBarrierCommand);
    // The group counts may come from a shader, so the command barrier joins the usual dispatch
    // mask.
    m_Barriers.SetMask(kBarrierMaskDispatch | kMemoryBarrierBits[kBarrierCommand]);
    m_Barriers.IssuePendingBarriers(gl);
    if (gl.m_CacheEnabled && gl.m_Cache.buffers[kGLBufferDispatchIndirect] == b->data->GetName())
        gl.m_SkippedCalls++;
    else
    {
        gl.m_Cache.buffers[kGLBufferDispatchIndirect] = b->data->GetName();
        gl.gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, b->data->GetName());
    }
    b->data->MarkUsed();
    gl.gl.glDispatchComputeIndirect(static_cast<GLintptr>(offset));
}

// Marks the read and sets the mask but issues no barrier; that is left to a later step such as
// PrepareForDraw, which must come before the draw. A result of 0 means the buffer is missing or
// the range does not fit.
GLuint ComputeGLES::PrepareIndirectDrawArguments(ComputeBufferID args, uint32_t offset, uint32_t size)
{
    ComputeBufferGLES* b = FindBuffer(args);
    if (b == nullptr || b->data == nullptr || static_cast<uint64_t>(offset) + size > b->data->GetSize())
        return 0;
    m_Barriers.MarkRead(b->writeStamp, kBarrierCommand);
    m_Barriers.SetMask(kBarrierMaskIndirectDraw);
    b->data->MarkUsed();
    return b->data->GetName();
}
