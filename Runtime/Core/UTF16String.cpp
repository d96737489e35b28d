/*
 * Holds UTF-16 text either in a block of its own or as a view into a script string, with the owns
 * flag telling which. Release is the one place that frees, and it leaves the object empty, so the
 * assigning methods can fill it again. Lengths count 16-bit units, and no terminator is added to
 * the blocks.
 */
#include "Runtime/Core/UTF16String.h"

#include "Runtime/Core/UnicodeConversion.h"

#include <cstring>

UTF16String::UTF16String(const char* utf8, MemLabelIdentifier label)
    : m_Label(label)
{
    const size_t bytes = utf8 ? std::strlen(utf8) : 0;
    if (bytes == 0)
        return;
    // One unit per byte at most (the engine's converter writes characters beyond the
    // Basic Multilingual Plane as one replacement unit).
    char16_t* block = static_cast<char16_t*>(AllocateMemory(bytes * 2, 16, m_Label, 0, __FILE__, __LINE__));
    if (block == nullptr)
        return;
    size_t count = 0;
    Unicode::ConvertUTF8ToUTF16(utf8, bytes, reinterpret_cast<uint16_t*>(block), count);
    text = block;
    length = static_cast<int32_t>(count);
    owns = true;
}

UTF16String::UTF16String(const UTF16String& source, MemLabelIdentifier label)
    : m_Label(label)
{
    CopyFrom(source);
}

UTF16String& UTF16String::operator=(const UTF16String& source)
{
    // Without this test, self-assignment would free the text before copying it.
    if (this != &source)
    {
        Release();
        CopyFrom(source);
    }
    return *this;
}

UTF16String::~UTF16String()
{
    Release();
}

void UTF16String::Release()
{
    // A borrowed text belongs to the script string and must not be freed here; an owned block goes
    // back under the label it was allocated with.
    if (owns)
        FreeMemory(const_cast<char16_t*>(text), m_Label);
    text = nullptr;
    length = 0;
    owns = false;
}

// Expects an object that owns nothing, as it overwrites the pointer without freeing. A copy of a
// borrowed text owns its own block.
void UTF16String::CopyFrom(const UTF16String& source)
{
    if (source.length <= 0 || source.text == nullptr)
        return;
    char16_t* block = static_cast<char16_t*>(AllocateMemory(static_cast<size_t>(source.length) * 2, 16, m_Label, 0, __FILE__, __LINE__));
    if (block == nullptr)
        return;
    std::memcpy(block, source.text, static_cast<size_t>(source.length) * 2);
    text = block;
    length = source.length;
    owns = true;
}

// Copies no characters: the count is read at byte 16 and the text points at byte 20, so the script
// string must stay alive and in place while this object refers to it.
void UTF16String::AssignFromScriptString(const void* scriptString)
{
    Release();
    if (scriptString == nullptr)
        return;
    const char* base = static_cast<const char*>(scriptString);
    int32_t count;
    std::memcpy(&count, base + 16, sizeof(count));
    if (count <= 0)
        return;
    text = reinterpret_cast<const char16_t*>(base + 20);
    length = count;
}

void UTF16String::Assign(const char16_t* units, int32_t count)
{
    // Copied before the old block goes: the units may lie inside it.
    char16_t* block = nullptr;
    if (units != nullptr && count > 0)
    {
        block = static_cast<char16_t*>(AllocateMemory(static_cast<size_t>(count) * 2, 16, m_Label, 0, __FILE__, __LINE__));
        if (block != nullptr)
            std::memcpy(block, units, static_cast<size_t>(count) * 2);
    }
    // Runs even when there is no new block, so null units, a count of 0 or a failed allocation
    // leave the string empty.
    Release();
    if (block == nullptr)
        return;
    text = block;
    length = count;
    owns = true;
}
