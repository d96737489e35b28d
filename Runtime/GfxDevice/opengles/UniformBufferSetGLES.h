// UniformBufferSetGLES: CPU copies of the uniform blocks a program reads, keyed by block name
// and size, uploaded into pooled buffers (usage 8) when they changed. A buffer the GPU may still
// read is swapped for another pooled one instead of being overwritten. Only on the thread that
// owns the GL context.
#pragma once

#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include <cstdint>
#include <vector>

class DataBufferGLES;

class UniformBufferSetGLES
{
public:
    ~UniformBufferSetGLES() { Clear(); }
    // The entry of (name, size), made when missing; initialData (size bytes, or null) overwrites
    // its copy.
    int FindOrCreate(int nameID, int size, const void* initialData);
    // Binds the entry of (name, size) at a binding point; -1 when no such entry exists.
    int SetBinding(int nameID, int bindingIndex, int size);
    int Find(int nameID, int size) const;
    void ResetBindings();
    // Writes size bytes at offset of the entry's copy; refused when the range leaves the block.
    void SetConstant(int entry, int offset, const void* data, int size);
    void Upload(GLInterfaceGLES& gl);
    void MarkUsed();
    void Clear();
    // After a lost context: the entries go without touching GL (their buffers died with it).
    void ForgetAll();

    struct Entry
    {
        bool dirty;
        std::vector<uint8_t> copy;
        int size;
        DataBufferGLES* buffer;
        int16_t binding;
    };
    size_t Count() const { return m_Entries.size(); }
    const Entry& At(int entry) const { return m_Entries[entry]; }

private:
    std::vector<Entry> m_Entries;
    std::vector<uint32_t> m_Keys; // name | size << 16
};
