#include "Runtime/Core/UTF16String.h"

#include <cstring>

namespace utf16string_detail
{
int TrailingBytes(uint8_t lead)
{
    if (lead < 0x80) return 0;
    if (lead < 0xC2) return -1; // continuation byte or overlong two-byte lead
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF5) return 3;
    return -1;
}

// The legality test of the reference conversion: continuation bytes and the narrowed second
// byte ranges that exclude overlong forms and values above U+10FFFF.
bool IsLegal(const uint8_t* s, int length)
{
    for (int i = 1; i < length; ++i)
        if ((s[i] & 0xC0) != 0x80)
            return false;
    if (length >= 2)
    {
        const uint8_t a = s[1];
        switch (s[0])
        {
        case 0xE0: if (a < 0xA0) return false; break;
        case 0xF0: if (a < 0x90) return false; break;
        case 0xF4: if (a > 0x8F) return false; break;
        default: break;
        }
    }
    return true;
}
} // namespace utf16string_detail

bool ConvertUTF8ToUTF16(const char* utf8, size_t byteLength, char16_t* destination, size_t& outCount)
{
    using namespace utf16string_detail;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(utf8);
    const uint8_t* end = s + byteLength;
    size_t written = 0;
    while (s < end)
    {
        const int trailing = TrailingBytes(*s);
        if (trailing < 0 || end - s < trailing + 1 || !IsLegal(s, trailing + 1))
        {
            outCount = 0;
            return false;
        }
        uint32_t ch = trailing == 0 ? s[0] : (s[0] & (0x3F >> trailing));
        for (int i = 1; i <= trailing; ++i)
            ch = (ch << 6) | (s[i] & 0x3F);
        s += trailing + 1;
        if (ch >= 0xD800 && ch <= 0xDFFF)
            destination[written++] = 0xFFFD;
        else if (ch < 0x10000)
            destination[written++] = static_cast<char16_t>(ch);
        else if (ch > 0x10FFFF)
            destination[written++] = 0xFFFD;
        else
        {
            ch -= 0x10000;
            destination[written++] = static_cast<char16_t>(0xD800 + (ch >> 10));
            destination[written++] = static_cast<char16_t>(0xDC00 + (ch & 0x3FF));
        }
    }
    outCount = written;
    return true;
}

UTF16String::UTF16String(const char* utf8, MemLabelIdentifier label)
    : m_Label(label)
{
    const size_t bytes = utf8 ? std::strlen(utf8) : 0;
    if (bytes == 0)
        return;
    // One unit per byte at most; a four-byte character gives two units.
    char16_t* block = static_cast<char16_t*>(AllocateMemory(bytes * 2, 16, m_Label, 0, __FILE__, __LINE__));
    if (block == nullptr)
        return;
    size_t count = 0;
    ConvertUTF8ToUTF16(utf8, bytes, block, count);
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
    if (owns)
        FreeMemory(const_cast<char16_t*>(text), m_Label);
    text = nullptr;
    length = 0;
    owns = false;
}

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
    Release();
    if (block == nullptr)
        return;
    text = block;
    length = count;
    owns = true;
}
