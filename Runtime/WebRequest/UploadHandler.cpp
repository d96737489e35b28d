/*
 * Keeps the reference count and script object of upload handlers, and serves a request body from a
 * private copy of a byte block. Read copies bytes out and moves an atomic position on; the
 * remaining size and the progress are worked out from that same position. The block and its length
 * stay fixed from the constructor to the destructor.
 */
#include "Runtime/WebRequest/UploadHandler.h"

#include "Runtime/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

UploadHandler::~UploadHandler() = default;

void UploadHandler::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means the last reference has just
    // gone.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void UploadHandler::SetScriptObject(void* scriptObject)
{
    m_ScriptObject.Set(
        scriptObject, [this](void* old) { ScriptObjectReleased(old); }, [this](void* added) { ScriptObjectAssigned(added); });
}

UploadHandlerRaw::UploadHandlerRaw(const void* data, uint64_t length)
{
    if (data == nullptr || length == 0)
        return;
    m_Data = static_cast<uint8_t*>(AllocateMemory(static_cast<size_t>(length), 16, kMemWebRequest, 0, __FILE__, __LINE__));
    std::memcpy(m_Data, data, static_cast<size_t>(length));
    m_Length = length;
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    if (m_Data != nullptr)
        FreeMemory(m_Data, kMemWebRequest);
    m_Data = nullptr;
    m_Length = 0;
    m_Position.store(0, std::memory_order_relaxed);
}

uint64_t UploadHandlerRaw::Read(void* destination, uint64_t elementSize, uint64_t count)
{
    if (m_Data == nullptr || m_Length == 0)
        return kReadError;
    const uint64_t position = m_Position.load(std::memory_order_acquire);
    if (position >= m_Length)
        return 0;
    // The last read may be short: with 6 bytes and the position at 4, asking for 1 x 4 copies 2.
    const uint64_t n = std::min(elementSize * count, m_Length - position);
    std::memcpy(destination, m_Data + position, static_cast<size_t>(n));
    m_Position.store(position + n, std::memory_order_release);
    return n;
}

uint64_t UploadHandlerRaw::GetRemaining() const
{
    const uint64_t position = m_Position.load(std::memory_order_acquire);
    return position < m_Length ? m_Length - position : 0;
}

float UploadHandlerRaw::GetProgress() const
{
    // An empty body counts as fully sent; the division below would be 0 by 0.
    if (m_Length == 0)
        return 1.0f;
    return static_cast<float>(m_Position.load(std::memory_order_acquire)) / static_cast<float>(m_Length);
}
