// GL buffers of the GLES back end: DataBufferGLES (one GL buffer object with its size, usage and
// the frames it was last written and used in) and the process-wide pool that recycles released
// buffers per usage once the GPU is done with them and drops those nobody reused. Only on the
// thread that owns the GL context.
#pragma once

#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include <cstdint>
#include <map>
#include <vector>

class DataBufferPoolGLES;

enum { kDataBufferUsageCount = 11 };

class DataBufferGLES
{
public:
    DataBufferGLES(DataBufferPoolGLES& pool, uint64_t size, int usage, bool clearToZero);
    ~DataBufferGLES();
    void RecreateStorage(uint64_t size, const void* data);
    void EnsureStorage(uint64_t size);
    void Update(uint64_t offset, uint64_t size, const void* data);
    void* Map(uint64_t offset, uint64_t length, GLbitfield access);
    void Unmap();
    void FlushMapped(uint64_t offset, uint64_t length);
    void CopyFrom(DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size);
    void MarkWritten();
    void MarkUsed();
    bool IsInUse() const;
    void Release();

    GLuint GetName() const { return m_Name; }
    uint64_t GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    bool HasStorage() const { return m_HasStorage; }
    void ForgetName() { m_Name = 0; }
    int UploadKind() const;
    uint32_t GetUseFrame() const { return m_UseFrame; }

private:
    DataBufferPoolGLES& m_Pool;
    GLuint m_Name = 0;
    uint64_t m_Size;
    int m_Usage;
    GLenum m_Hint;
    bool m_HasStorage = false;
    bool m_MappedReadOnly = false;
    uint32_t m_CreatedFrame = 0, m_WriteFrame = 0, m_UseFrame = 0;
};

class DataBufferPoolGLES
{
public:
    DataBufferGLES* Acquire(uint64_t size, int usage, bool clearToZero);
    void Release(DataBufferGLES* buffer);
    void OnFrameEnd();
    void DestroyAll(bool deleteGLObjects);
    uint32_t CurrentFrame() const { return m_Frame; }
    uint32_t LastCompletedFrame() const { return m_LastCompleted; }
    size_t PendingCount() const { return m_Pending.size(); }
    size_t FreeCount(int usage) const { return m_Free[usage].size(); }

private:
    uint32_t m_Frame = 4;
    uint32_t m_LastCompleted = 0;
    std::vector<DataBufferGLES*> m_Pending;
    std::multimap<uint64_t, DataBufferGLES*> m_Free[kDataBufferUsageCount];
    struct Fence
    {
        GLsync sync;
        uint32_t frame;
    };
    std::vector<Fence> m_Fences;
};

DataBufferPoolGLES& GetDataBufferPool();
// Whether the pool exists now (asking does not make it).
bool HasDataBufferPool();
void DestroyDataBufferPool();
void ReleaseAllDataBuffers(); // after a lost context: records dropped, GL names not deleted
