// SharedString: one pointer to reference-counted, immutable NUL-terminated characters. An
// allocated text is preceded by an 8-byte header (32-bit count, 32-bit memory label of the
// block); a text inside the common string table (well-known names, handed in by the
// serialization layer at start-up) has no header and is never counted or freed. Counts change
// atomically, so names may be shared across threads; each SharedString object is one thread's.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <cstddef>
#include <cstring>

// The common string table: one static block of NUL-separated names. Lookup returns the entry
// equal to text (length bytes), or null. Installed once, before any SharedString refers to it.
typedef const char* (*CommonStringLookup)(const char* text, size_t length);
void SetCommonStringTable(const char* begin, const char* end, CommonStringLookup lookup);
bool IsInCommonStringTable(const char* text);
// What SetCommonStringTable installed, so that a test can put it back.
struct CommonStringTableInstall
{
    const char* begin;
    const char* end;
    CommonStringLookup lookup;
};
CommonStringTableInstall GetCommonStringTableInstall();

class SharedString
{
public:
    SharedString();
    SharedString(const char* text, MemLabelIdentifier label) : SharedString() { Assign(text, std::strlen(text), label); }
    SharedString(const SharedString& other) : SharedString() { Assign(other); }
    SharedString& operator=(const SharedString& other)
    {
        Assign(other);
        return *this;
    }
    ~SharedString() { Clear(); }

    // Releases the current text; takes the common-table entry equal to text when there is one,
    // otherwise a new block under label with count 1 (length + 9 bytes: count, label, the
    // characters and a NUL).
    void Assign(const char* text, size_t length, MemLabelIdentifier label);
    void Assign(const char* text, MemLabelIdentifier label) { Assign(text, std::strlen(text), label); }
    // Releases the current text and shares the other's (counted unless it is a table text).
    void Assign(const SharedString& other);
    // Drops this reference; the text becomes the empty text that ends the common table.
    void Clear();

    const char* c_str() const { return m_text; }
    size_t size() const { return std::strlen(m_text); }
    bool empty() const { return m_text[0] == 0; }
    // The count of an allocated text (0 for common-table texts).
    int RefCount() const;

    bool operator==(const SharedString& other) const { return m_text == other.m_text || std::strcmp(m_text, other.m_text) == 0; }
    bool operator==(const char* text) const { return std::strcmp(m_text, text) == 0; }

private:
    const char* m_text;
};
