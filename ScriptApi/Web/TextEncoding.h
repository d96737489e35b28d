// Text encodings as the web classes use them: ASCII and UTF-8 built in, every other charset
// through the C library's converter (iconv), looked up by its name. An encoding is a long-lived
// record (never freed), so it can be handed around by address. Bytes an encoding cannot read
// become U+FFFD (ASCII: '?'); characters it cannot write become '?'. Any thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OrvexEngine
{
struct TextEncoding
{
    enum class Kind : uint8_t
    {
        Ascii,
        Utf8,
        Converter, // through iconv under m_Name
    };
    Kind m_Kind;
    std::string m_Name; // the charset name as written in headers ("utf-8", "us-ascii")

    static const TextEncoding* ASCII();
    static const TextEncoding* UTF8();
    // The encoding of a charset name (letter case aside); null when the converter knows none.
    static const TextEncoding* GetEncoding(const std::string& name);

    // The charset name for headers.
    const std::string& get_WebName() const { return m_Name; }

    std::vector<uint8_t> Encode(const char16_t* chars, size_t length) const;
    std::vector<uint8_t> Encode(const ScriptString* text) const;
    // A new byte[] of the text's bytes (a null text raises ArgumentNullException).
    ScriptRef<ScriptArray> GetBytes(const ScriptString* text) const;
    std::u16string Decode(const uint8_t* bytes, size_t length) const;
    ScriptRef<ScriptString> GetString(const uint8_t* bytes, size_t length) const;
    ScriptRef<ScriptString> GetString(const ScriptArray* bytes) const;
};

// A new byte[] holding the bytes.
ScriptRef<ScriptArray> NewByteArray(const uint8_t* bytes, size_t length);
inline ScriptRef<ScriptArray> NewByteArray(const std::vector<uint8_t>& bytes)
{
    return NewByteArray(bytes.data(), bytes.size());
}
// The elements of a byte[] (null: none).
const uint8_t* ByteArrayData(const ScriptArray* bytes);
size_t ByteArrayLength(const ScriptArray* bytes);
} // namespace OrvexEngine
