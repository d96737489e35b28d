/*
 * Entries and their packed keys sit in two parallel arrays, and an entry's index is the handle
 * that SetConstant takes. Entries are appended one by one and dropped all together, so an index
 * holds until Clear or ForgetAll. SetConstant changes the CPU copy and its dirty flag, Upload
 * later sends dirty copies and binds the entries that have a binding, and MarkUsed then covers
 * those same bound entries.
 */
#include "Runtime/GfxDevice/opengles/UniformBufferSetGLES.h"

#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

#include <cstring>

namespace uniformbufferset_detail
{
// The low 16 bits hold the name and the high 16 the size: name 5 with size 64 gives 0x00400005.
uint32_t KeyOf(int nameID, int size) { return (static_cast<uint32_t>(nameID) & 0xFFFFu) | (static_cast<uint32_t>(size) << 16); }
const int kUniformUsage = 8;
} // namespace uniformbufferset_detail

int UniformBufferSetGLES::Find(int nameID, int size) const
{
    const uint32_t key = uniformbufferset_detail::KeyOf(nameID, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
            return static_cast<int>(i);
    return -1;
}

int UniformBufferSetGLES::FindOrCreate(int nameID, int size, const void* initialData)
{
    if (size <= 0)
        return -1;
    const int found = Find(nameID, size);
    if (found >= 0)
    {
        Entry& e = m_Entries[found];
        if (initialData != nullptr)
            std::memcpy(e.copy.data(), initialData, static_cast<size_t>(size));
        // Marked even without new data, so the next Upload sends this block again.
        e.dirty = true;
        return found;
    }
    Entry e;
    e.dirty = true;
    // Zero filling gives constants nobody has set a defined value, which SetConstant can compare
    // against.
    e.copy.assign(static_cast<size_t>(size), 0);
    if (initialData != nullptr)
        std::memcpy(e.copy.data(), initialData, static_cast<size_t>(size));
    e.size = size;
    e.buffer = GetDataBufferPool().Acquire(static_cast<uint64_t>(size), uniformbufferset_detail::kUniformUsage, false);
    e.binding = -1;
    m_Entries.push_back(std::move(e));
    m_Keys.push_back(uniformbufferset_detail::KeyOf(nameID, size));
    return static_cast<int>(m_Entries.size() - 1);
}

int UniformBufferSetGLES::SetBinding(int nameID, int bindingIndex, int size)
{
    const int entry = Find(nameID, size);
    if (entry >= 0)
        m_Entries[entry].binding = static_cast<int16_t>(bindingIndex);
    return entry;
}

void UniformBufferSetGLES::ResetBindings()
{
    for (Entry& e : m_Entries)
        e.binding = -1;
}

void UniformBufferSetGLES::SetConstant(int entry, int offset, const void* data, int size)
{
    if (entry < 0 || entry >= static_cast<int>(m_Entries.size()) || offset < 0 || size <= 0)
        return;
    Entry& e = m_Entries[entry];
    // A value reaching past the block would write beyond its copy.
    if (static_cast<int64_t>(offset) + size > e.size)
        return;
    uint8_t* at = e.copy.data() + offset;
    if (size == 4)
    {
        // Copying through locals avoids an unaligned read; the comparison is on bits, not on float
        // values.
        uint32_t value, old;
        std::memcpy(&value, data, 4);
        std::memcpy(&old, at, 4);
        if (value != old)
        {
            std::memcpy(at, &value, 4);
            e.dirty = true;
        }
        return;
    }
    if (std::memcmp(at, data, static_cast<size_t>(size)) != 0)
    {
        std::memcpy(at, data, static_cast<size_t>(size));
        e.dirty = true;
    }
}

void UniformBufferSetGLES::Upload(GLInterfaceGLES& gl)
{
    for (Entry& e : m_Entries)
    {
        if (e.dirty)
        {
            // The whole copy is sent below, so the replacement buffer needs nothing from the old
            // one.
            if (e.buffer->IsInUse())
            {
                e.buffer->Release();
                e.buffer = GetDataBufferPool().Acquire(static_cast<uint64_t>(e.size), uniformbufferset_detail::kUniformUsage, false);
            }
            e.buffer->Update(0, static_cast<uint64_t>(e.size), e.copy.data());
            e.dirty = false;
        }
        // Binding comes after the possible swap, so the name bound is that of the current buffer.
        // Unchanged entries are bound again too.
        if (e.binding >= 0)
            gl.BindUniformBuffer(e.binding, e.buffer->GetName());
    }
}

void UniformBufferSetGLES::MarkUsed()
{
    for (Entry& e : m_Entries)
        if (e.binding >= 0)
            e.buffer->MarkUsed();
}

void UniformBufferSetGLES::Clear()
{
    for (Entry& e : m_Entries)
        if (e.buffer != nullptr)
            e.buffer->Release();
    m_Entries.clear();
    m_Keys.clear();
}

void UniformBufferSetGLES::ForgetAll()
{
    for (Entry& e : m_Entries)
        if (e.buffer != nullptr)
        {
            // The buffer is deleted here instead of going back to the pool as in Clear.
            e.buffer->ForgetName();
            delete e.buffer;
        }
    m_Entries.clear();
    m_Keys.clear();
}
