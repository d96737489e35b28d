/*
 * Wraps GL buffers in objects that allocate storage on demand, and recycles them through one
 * process-wide pool keyed by usage and size. A buffer comes from Acquire, is written through
 * Update, Map or CopyFrom, is stamped by MarkUsed when the GPU needs it, and returns through
 * Release. OnFrameEnd must run once per frame: it learns which frames the GPU has finished, moves
 * buffers that are no longer in use to the free lists, and deletes those that stay idle.
 */
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>

namespace databuffer_detail
{
DataBufferPoolGLES* s_Pool = nullptr;

// Both tables are indexed by usage and must stay in step. A -1 in the second means that the usage
// has no target of its own and uploads through the copy-write target; usage 3, for example,
// combines GL_STATIC_COPY with -1.
const GLenum kHints[kDataBufferUsageCount] = { GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
                                               GL_STREAM_DRAW, GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW };
const int kOwnTargets[kDataBufferUsageCount] = { kGLBufferArray, kGLBufferArray, kGLBufferArray, -1, kGLBufferElementArray, kGLBufferElementArray,
                                                 kGLBufferElementArray, -1, -1, -1, -1 };
} // namespace databuffer_detail

DataBufferPoolGLES& GetDataBufferPool()
{
    if (databuffer_detail::s_Pool == nullptr)
        databuffer_detail::s_Pool = new DataBufferPoolGLES();
    return *databuffer_detail::s_Pool;
}

bool HasDataBufferPool() { return databuffer_detail::s_Pool != nullptr; }

// GL objects are deleted while the pool still exists, because the buffers hold a reference to it.
void DestroyDataBufferPool()
{
    if (databuffer_detail::s_Pool == nullptr)
        return;
    databuffer_detail::s_Pool->DestroyAll(true);
    delete databuffer_detail::s_Pool;
    databuffer_detail::s_Pool = nullptr;
}

// For names that are already gone with their context: the records are dropped without GL delete
// calls, and the pool object itself stays usable.
void ReleaseAllDataBuffers()
{
    if (databuffer_detail::s_Pool != nullptr)
        databuffer_detail::s_Pool->DestroyAll(false);
}

// Normally just records size and usage; the GL buffer appears on first use. Clearing is the
// exception, as there must be storage to clear.
DataBufferGLES::DataBufferGLES(DataBufferPoolGLES& pool, uint64_t size, int usage, bool clearToZero)
    : m_Pool(pool), m_Size(size), m_Usage(usage)
{
    if (usage < 0 || usage >= kDataBufferUsageCount)
    {
        PrintToConsole("ERROR: Invalid DataBufferGLES usage: %d", usage);
        m_Hint = GL_DYNAMIC_DRAW;
    }
    else
        m_Hint = databuffer_detail::kHints[usage];
    m_CreatedFrame = m_WriteFrame = pool.CurrentFrame();
    if (clearToZero)
    {
        RecreateStorage(size, nullptr);
        GetCurrentGLInterface()->ClearBuffer(m_Name, UploadKind(), 0, static_cast<GLintptr>(size));
    }
}

DataBufferGLES::~DataBufferGLES()
{
    if (m_Name != 0 && GetCurrentGLInterface() != nullptr)
        GetCurrentGLInterface()->DeleteBuffer(m_Name);
}

int DataBufferGLES::UploadKind() const
{
    if (m_Usage >= 0 && m_Usage < kDataBufferUsageCount && databuffer_detail::kOwnTargets[m_Usage] >= 0)
        return databuffer_detail::kOwnTargets[m_Usage];
    return kGLBufferCopyWrite;
}

// Keeps an existing GL name and replaces its storage, so earlier contents are lost. Both 0 and
// 0xFFFFFFFF count as having no name and lead to a new buffer.
void DataBufferGLES::RecreateStorage(uint64_t size, const void* data)
{
    GLInterfaceGLES& gl = *GetCurrentGLInterface();
    if (m_Name != 0 && m_Name != 0xFFFFFFFFu)
        gl.BufferData(m_Name, UploadKind(), static_cast<GLsizeiptr>(size), data, m_Hint);
    else
        m_Name = gl.CreateBuffer(UploadKind(), static_cast<GLsizeiptr>(size), data, m_Hint);
    m_Size = size;
    m_CreatedFrame = m_Pool.CurrentFrame();
    m_HasStorage = true;
}

// Never shrinks: a buffer recorded at 1024 bytes without storage gets 1024 even when 256 are asked
// for. Growing discards the contents.
void DataBufferGLES::EnsureStorage(uint64_t size)
{
    if (!m_HasStorage || m_Size < size)
        RecreateStorage(std::max(size, m_Size), nullptr);
}

void DataBufferGLES::Update(uint64_t offset, uint64_t size, const void* data)
{
    if (!m_HasStorage)
    {
        // A first upload covering the whole buffer allocates and fills it in one call. A partial
        // one needs full-size storage first, since a sub-range can be written only into storage
        // that exists.
        if (offset == 0 && size == m_Size)
        {
            RecreateStorage(size, data);
            m_WriteFrame = m_Pool.CurrentFrame();
            return;
        }
        RecreateStorage(m_Size, nullptr);
    }
    if (data != nullptr)
        GetCurrentGLInterface()->BufferSubData(m_Name, UploadKind(), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
    m_WriteFrame = m_Pool.CurrentFrame();
}

void* DataBufferGLES::Map(uint64_t offset, uint64_t length, GLbitfield access)
{
    if (!m_HasStorage)
        RecreateStorage(m_Size, nullptr);
    // Remembered for Unmap, which must not stamp a write for a mapping that could only read.
    m_MappedReadOnly = (access & GL_MAP_READ_BIT) && !(access & GL_MAP_WRITE_BIT);
    return GetCurrentGLInterface()->MapBufferRange(m_Name, UploadKind(), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length), access);
}

void DataBufferGLES::Unmap()
{
    GetCurrentGLInterface()->UnmapBuffer(m_Name, UploadKind());
    if (!m_MappedReadOnly)
        m_WriteFrame = m_Pool.CurrentFrame();
}

void DataBufferGLES::FlushMapped(uint64_t offset, uint64_t length)
{
    if (GetGraphicsCapabilities().gl.hasMapBufferRange)
        GetCurrentGLInterface()->FlushMappedBufferRange(m_Name, UploadKind(), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length));
}

// Allocates the destination if necessary, but takes the source's name as it is, so the source must
// already have storage.
void DataBufferGLES::CopyFrom(DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size)
{
    if (!m_HasStorage)
        RecreateStorage(m_Size, nullptr);
    GetCurrentGLInterface()->CopyBufferSubData(source.m_Name, m_Name, static_cast<GLintptr>(sourceOffset), static_cast<GLintptr>(destinationOffset),
                                               static_cast<GLsizeiptr>(size));
    m_WriteFrame = m_Pool.CurrentFrame();
}

void DataBufferGLES::MarkWritten() { m_WriteFrame = m_Pool.CurrentFrame(); }
void DataBufferGLES::MarkUsed() { m_UseFrame = m_Pool.CurrentFrame(); }

// Compares the last use with GPU progress: a buffer used in frame 12 is busy while the last
// completed frame is 11 and free once it reaches 12.
bool DataBufferGLES::IsInUse() const
{
    return m_Pool.CurrentFrame() >= m_UseFrame && m_Pool.LastCompletedFrame() < m_UseFrame;
}

void DataBufferGLES::Release() { m_Pool.Release(this); }

DataBufferGLES* DataBufferPoolGLES::Acquire(uint64_t size, int usage, bool clearToZero)
{
    if (usage >= 0 && usage < kDataBufferUsageCount)
    {
        auto& pool = m_Free[usage];
        auto it = pool.lower_bound(size);
        // Takes the smallest free buffer that fits, but wastes less than half the requested size:
        // a request for 1000 bytes accepts up to 1499. The result can therefore be larger than
        // asked for, and it keeps old contents unless clearing is requested.
        if (it != pool.end() && it->first < size * 3 / 2)
        {
            DataBufferGLES* buffer = it->second;
            pool.erase(it);
            if (clearToZero && buffer->HasStorage())
                GetCurrentGLInterface()->ClearBuffer(buffer->GetName(), buffer->UploadKind(), 0, static_cast<GLintptr>(buffer->GetSize()));
            return buffer;
        }
    }
    return new DataBufferGLES(*this, size, usage, clearToZero);
}

// The pool takes ownership. A buffer that the GPU may still be reading waits in the pending list,
// so that Acquire cannot hand it out too early.
void DataBufferPoolGLES::Release(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (!buffer->IsInUse() && buffer->GetUsage() >= 0 && buffer->GetUsage() < kDataBufferUsageCount)
        m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
    else
        m_Pending.push_back(buffer);
}

void DataBufferPoolGLES::OnFrameEnd()
{
    GLInterfaceGLES* gl = GetCurrentGLInterface();
    // Without fences, the completed frame simply advances by one per call, in step with the
    // current frame.
    const bool fences = gl != nullptr && gl->m_Level >= kGLLevelES30 && gl->gl.glFenceSync != nullptr;
    if (fences)
    {
        size_t done = 0;
        // Polls with a zero timeout so that the CPU never blocks. Fences signal in the order they
        // were issued, so the first unfinished one ends the search.
        for (; done < m_Fences.size(); ++done)
        {
            if (gl->gl.glClientWaitSync(m_Fences[done].sync, 0, 0) != GL_ALREADY_SIGNALED)
                break;
            m_LastCompleted = m_Fences[done].frame;
            gl->gl.glDeleteSync(m_Fences[done].sync);
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + static_cast<std::ptrdiff_t>(done));
        // Placed after the frame's commands and tagged with the frame number before it is
        // incremented, so its signal means that this very frame is done.
        GLsync sync = gl->gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        if (sync != nullptr)
            m_Fences.push_back(Fence{ sync, m_Frame });
    }
    else
        m_LastCompleted++;
    m_Frame++;
    // Fills a vacated place with the last entry and leaves the index alone, so the moved entry is
    // examined too.
    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* b = m_Pending[i];
        if (!b->IsInUse() && b->GetUsage() >= 0 && b->GetUsage() < kDataBufferUsageCount)
        {
            m_Free[b->GetUsage()].emplace(b->GetSize(), b);
            m_Pending[i] = m_Pending.back();
            m_Pending.pop_back();
        }
        else
            ++i;
    }
    if (m_Frame % 10 == 0)
    {
        for (auto& pool : m_Free)
            for (auto it = pool.begin(); it != pool.end();)
            {
                DataBufferGLES* b = it->second;
                // Larger buffers are given up sooner. One of 3,000 bytes weighs about 0.5 and goes
                // after 59 idle frames; one of 600,000 is capped at 50 and goes after 9. The check
                // runs every tenth frame, so removal can come slightly later.
                const double weight = std::min(static_cast<double>(b->GetSize()) * 0.00016666666, 50.0);
                const double idle = static_cast<double>(m_Frame - b->GetUseFrame());
                if (!b->IsInUse() && idle + weight >= 59.0)
                {
                    delete b;
                    it = pool.erase(it);
                }
                else
                    ++it;
            }
    }
}

// Reaches pending and free buffers, not those still held by callers. Forgetting the name first
// keeps the destructor from making a GL delete call.
void DataBufferPoolGLES::DestroyAll(bool deleteGLObjects)
{
    auto drop = [deleteGLObjects](DataBufferGLES* b) {
        if (!deleteGLObjects)
            b->ForgetName();
        delete b;
    };
    for (DataBufferGLES* b : m_Pending)
        drop(b);
    m_Pending.clear();
    for (auto& pool : m_Free)
    {
        for (auto& entry : pool)
            drop(entry.second);
        pool.clear();
    }
    GLInterfaceGLES* gl = GetCurrentGLInterface();
    for (const Fence& f : m_Fences)
        if (deleteGLObjects && gl != nullptr && gl->gl.glDeleteSync != nullptr)
            gl->gl.glDeleteSync(f.sync);
    m_Fences.clear();
}
