/*
 * Manages the life of a text through nothing but the pointer to its characters. An address test
 * against the table's range decides whether a header lies in front of them, and counting and
 * freeing depend on that answer. Assigning characters takes a table entry or a new block, copying
 * raises the count, and the last release frees the block. The table variables are plain, so the
 * table has to be installed before threads use strings and stay in place while a string points
 * into it.
 */
#include "Runtime/Core/SharedString.h"

#include <atomic>
#include <cstdint>

namespace sharedstring_detail
{
// Used as the empty text until the serialization layer hands its table in; it counts as a
// common-table text.
const char kEmptyText[1] = { 0 };
const char* s_TableBegin = nullptr;
const char* s_TableEnd = nullptr;
CommonStringLookup s_Lookup = nullptr;

struct Header
{
    std::atomic<int32_t> count;
    MemLabelIdentifier label;
};
static_assert(sizeof(Header) == 8, "the count and the label lie 8 and 4 bytes before the text");

inline Header* HeaderOf(const char* text)
{
    return reinterpret_cast<Header*>(const_cast<char*>(text) - sizeof(Header));
}

// The result is uncounted either way, provided that the lookup returns entries inside the
// installed range.
inline const char* EmptyText()
{
    if (s_Lookup != nullptr)
        if (const char* entry = s_Lookup("", 0))
            return entry;
    return kEmptyText;
}
}

void SetCommonStringTable(const char* begin, const char* end, CommonStringLookup lookup)
{
    sharedstring_detail::s_TableBegin = begin;
    sharedstring_detail::s_TableEnd = end;
    sharedstring_detail::s_Lookup = lookup;
}

CommonStringTableInstall GetCommonStringTableInstall()
{
    using namespace sharedstring_detail;
    return CommonStringTableInstall{ s_TableBegin, s_TableEnd, s_Lookup };
}

bool IsInCommonStringTable(const char* text)
{
    using namespace sharedstring_detail;
    // The fallback text lies outside the table, so it is compared by itself; with no table
    // installed both bounds are null and the range matches nothing.
    return text == kEmptyText || (text >= s_TableBegin && text < s_TableEnd);
}

SharedString::SharedString() : m_text(sharedstring_detail::EmptyText())
{
}

void SharedString::Assign(const char* text, size_t length, MemLabelIdentifier label)
{
    using namespace sharedstring_detail;
    Clear();
    if (length == 0)
        return;
    if (s_Lookup != nullptr)
    {
        if (const char* entry = s_Lookup(text, length))
        {
            m_text = entry;
            return;
        }
    }
    // One block holds header, characters and NUL: 5 characters take 8 + 5 + 1 = 14 bytes, with the
    // text starting 8 bytes in.
    void* block = AllocateMemory(sizeof(Header) + length + 1, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    Header* header = new (block) Header{ { 1 }, label };
    char* characters = reinterpret_cast<char*>(header + 1);
    std::memcpy(characters, text, length);
    characters[length] = 0;
    m_text = characters;
}

void SharedString::Assign(const SharedString& other)
{
    // With equal pointers the count is already right, both for self-assignment and for two owners
    // of one block.
    if (m_text == other.m_text)
        return;
    // Count the other text first: releasing ours may free it when both are the last owners.
    if (!IsInCommonStringTable(other.m_text))
        sharedstring_detail::HeaderOf(other.m_text)->count.fetch_add(1, std::memory_order_relaxed);
    const char* text = other.m_text;
    Clear();
    m_text = text;
}

void SharedString::Clear()
{
    using namespace sharedstring_detail;
    if (m_text != nullptr && !IsInCommonStringTable(m_text))
    {
        Header* header = HeaderOf(m_text);
        // fetch_sub returns the count before the decrement, so 1 means this was the last owner.
        // Acquire-release orders the other owners' use of the block before the free.
        if (header->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            // Copied out first, because the label lies inside the block being freed.
            const MemLabelIdentifier label = header->label;
            header->~Header();
            FreeMemory(header, label);
        }
    }
    m_text = EmptyText();
}

int SharedString::RefCount() const
{
    if (IsInCommonStringTable(m_text))
        return 0;
    return sharedstring_detail::HeaderOf(m_text)->count.load(std::memory_order_relaxed);
}
