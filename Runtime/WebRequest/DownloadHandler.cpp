/*
 * Collects a response body in one growing memory block and reports its size and progress. The
 * transport announces a length, which reserves a bounded amount, and then delivers chunks that are
 * appended and enlarge the block when needed. Size, capacity and announced length are mirrored in
 * atomics, so progress can be read without touching the array that is being written.
 */
#include "Runtime/WebRequest/DownloadHandler.h"

#include "Runtime/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>


namespace downloadhandler_detail
{
std::atomic<uint64_t> s_ReserveAhead{ uint64_t(1) << 20 };
} // namespace downloadhandler_detail

DownloadHandler::~DownloadHandler() = default;

void DownloadHandler::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 identifies the last holder. The
    // acquire-release order makes the other holders' earlier writes visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void DownloadHandler::SetScriptObject(void* scriptObject)
{
    m_ScriptObject.Set(
        scriptObject, [this](void* old) { ScriptObjectReleased(old); }, [this](void* added) { ScriptObjectAssigned(added); });
}

void SetDownloadBufferReserveAhead(uint64_t bytes)
{
    downloadhandler_detail::s_ReserveAhead.store(bytes, std::memory_order_relaxed);
}

uint64_t GetDownloadBufferReserveAhead()
{
    return downloadhandler_detail::s_ReserveAhead.load(std::memory_order_relaxed);
}

DownloadHandlerBuffer::DownloadHandlerBuffer() : m_Data(kMemWebRequest) {}

void DownloadHandlerBuffer::Reserve(uint64_t capacity)
{
    if (capacity <= m_Data.capacity())
        return;
    m_Data.reserve(static_cast<size_t>(capacity));
    m_Capacity.store(m_Data.capacity(), std::memory_order_release);
}

uint32_t DownloadHandlerBuffer::ReceiveData(const void* bytes, uint32_t length)
{
    // Widened to 64 bits so that the sum cannot wrap at 32.
    const uint64_t needed = uint64_t(m_Data.size()) + length;
    if (needed > m_Data.capacity())
    {
        // With capacity 100, 90 bytes held and 30 arriving, 120 are needed and doubling gives 200.
        // An announced 150 lowers that to 150; an announced 110 is already exceeded and ignored.
        uint64_t grown = std::max<uint64_t>(2 * uint64_t(m_Data.capacity()), needed);
        // Once the length is known the buffer ends at it exactly (unless the server sends more).
        const uint64_t announced = m_Announced.load(std::memory_order_relaxed);
        if (announced >= needed)
            grown = std::min(grown, announced);
        Reserve(grown);
    }
    const size_t at = m_Data.size();
    m_Data.resize_uninitialized(at + length);
    if (length != 0)
        std::memcpy(m_Data.data() + at, bytes, length);
    m_Size.store(m_Data.size(), std::memory_order_release);
    AddBytesReceived(length);
    return length;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    // Only a larger announcement replaces the kept one.
    if (length > m_Announced.load(std::memory_order_relaxed))
        m_Announced.store(length, std::memory_order_release);
    // With nothing held and the default of 1 MiB, an announced 1 GiB reserves 1 MiB, while an
    // announced 500 bytes reserves 500.
    const uint64_t ahead = uint64_t(m_Data.size()) + GetDownloadBufferReserveAhead();
    Reserve(std::min(length, ahead));
}

uint64_t DownloadHandlerBuffer::GetContentLength() const
{
    const uint64_t announced = m_Announced.load(std::memory_order_acquire);
    return announced != 0 ? announced : m_Capacity.load(std::memory_order_acquire);
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    // The buffer's own measure (announced length, else capacity), also under a subclass that
    // reports another content length.
    const uint64_t total = DownloadHandlerBuffer::GetContentLength();
    if (total == 0)
        return 0.0f;
    return std::min(1.0f, static_cast<float>(GetDataSize()) / static_cast<float>(total));
}
