// UTF16String: text as 16-bit code units for the text renderer and the immediate-mode GUI.
// It either owns a copy of its units (allocated under its memory label) or borrows the
// characters of a script string without copying them. No terminator is stored. One thread.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>

class UTF16String
{
public:
    UTF16String() = default;
    // Converted with the engine's UTF-8 converter (Runtime/Core/UnicodeConversion.h): length 0
    // for text that is not valid UTF-8.
    UTF16String(const char* utf8, MemLabelIdentifier label);
    UTF16String(const UTF16String& source, MemLabelIdentifier label);
    UTF16String(const UTF16String& source) : UTF16String(source, source.m_Label) {}
    UTF16String& operator=(const UTF16String& source);
    ~UTF16String();

    // Borrows the characters of a script string (the runtime's layout: 32-bit length at +16,
    // UTF-16 characters from +20) or becomes empty for null or an empty string.
    void AssignFromScriptString(const void* scriptString);
    // Owns a copy of the units (none for a count of 0 or less).
    void Assign(const char16_t* units, int32_t count);
    void Clear() { Release(); }

    const char16_t* text = nullptr;
    int32_t length = 0;
    bool owns = false;
    MemLabelIdentifier label() const { return m_Label; }

private:
    void Release();
    void CopyFrom(const UTF16String& source);
    MemLabelIdentifier m_Label = kMemUTF16String;
};
