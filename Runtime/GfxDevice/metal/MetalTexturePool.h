// The pool the Metal device's texture records (TextureMetal, 16 bytes) come from: 4 KiB pages
// of 255 records each, under the graphics-device memory label. A free record's first byte is
// the index of the next free record of its page; a page's last 16 bytes hold the next page,
// the page's free-list head and its free count. Process-wide, made at static initialisation
// (or on first use) and freed at shutdown; any thread, under its own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

struct TextureMetal;

namespace metal
{
class TexturePool
{
public:
    static constexpr size_t kPageBytes = 4096;
    static constexpr size_t kRecordBytes = 16;
    static constexpr uint32_t kRecordsPerPage = 255;

    TexturePool() = default;
    ~TexturePool() { Clear(); }
    TexturePool(const TexturePool&) = delete;
    TexturePool& operator=(const TexturePool&) = delete;

    // A zero-filled record (a new page is chained at the end when every page is full).
    TextureMetal* Allocate();
    // Gives a record back to its page; a pointer that is no record of this pool is ignored.
    // Returns whether it was taken back.
    bool Free(TextureMetal* record);
    // Frees every page; records still handed out become invalid.
    void Clear();

    size_t PageCount() const;
    size_t FreeCount() const;

    struct Page;

private:
    Page* PageOf(const void* record) const;
    Page* NewPage();

    mutable std::mutex m_Lock;
    Page* m_First = nullptr;
    Page* m_LastUsed = nullptr;
};

TexturePool& GetTexturePool();
} // namespace metal
