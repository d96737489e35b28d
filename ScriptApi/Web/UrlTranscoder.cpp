/*
 * Turns bytes into escaped form and back with one Encode and one Decode routine; the URL and Q
 * forms differ only in the escape byte, space substitute, forbidden list and hex case passed in.
 * The text overloads first convert the text to bytes in the caller's encoding, escape those, and
 * read the result as ASCII. UrlDecode goes the other way and reads characters only after
 * unescaping, since one character may span several escapes. Nothing is kept between calls.
 */
#include "ScriptApi/Web/UrlTranscoder.h"

#include <cstring>

namespace OrvexEngine
{
const uint8_t UrlTranscoder::upperHexDigits[16] = { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F' };
const uint8_t UrlTranscoder::lowerHexDigits[16] = { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f' };
// Everything but the unreserved characters of a URL (letters, digits, - . _ ~).
const char UrlTranscoder::urlForbidden[] = "!\"#$%&'()*+,/:;<=>?@[\\]^`{|}";
// The characters an encoded word in a phrase may not hold as they are.
const char UrlTranscoder::qForbidden[] = "=?_\"()<>@,;:\\/[].";

namespace urltranscoder_detail
{
struct EscapeTable
{
    bool escape[256];
};

// A null list is accepted and leaves only the bytes outside 32..126 marked. Space (32) is not
// marked here because Encode replaces it before it consults the table.
EscapeTable MakeEscapeTable(const char* forbidden)
{
    EscapeTable table{};
    for (int b = 0; b < 256; ++b)
        table.escape[b] = b < 32 || b > 126;
    // The cast keeps the index within 0..255 where char is signed.
    for (const char* f = forbidden; f != nullptr && *f != '\0'; ++f)
        table.escape[uint8_t(*f)] = true;
    return table;
}

// Expects output of Encode, which is printable ASCII for both forms, so reading it as ASCII loses
// nothing.
ScriptRef<ScriptString> AsciiText(const std::vector<uint8_t>& bytes)
{
    return TextEncoding::ASCII()->GetString(bytes.data(), bytes.size());
}

std::vector<uint8_t> TextBytes(const ScriptString* text, const TextEncoding* encoding)
{
    if (encoding == nullptr)
        ScriptRaiseNullReference();
    return encoding->Encode(text);
}
} // namespace urltranscoder_detail

using namespace urltranscoder_detail;

// With the URL settings "a b&" gives "a+b%26": the space is substituted, '&' (0x26) is forbidden,
// the letters pass. A literal '+' or '%' is forbidden too and becomes %2b or %25, so Decode can
// tell it from a substitute or an escape.
std::vector<uint8_t> UrlTranscoder::Encode(const uint8_t* bytes, size_t length, uint8_t escapeChar, uint8_t space, const char* forbidden,
                                           bool uppercase)
{
    const EscapeTable table = MakeEscapeTable(forbidden);
    const uint8_t* digits = uppercase ? upperHexDigits : lowerHexDigits;
    // Room for every byte escaped; trimmed at the end.
    std::vector<uint8_t> out(length * 3);
    uint8_t* o = out.data();
    for (size_t i = 0; i < length; ++i)
    {
        const uint8_t b = bytes[i];
        if (b == ' ')
            *o++ = space;
        else if (table.escape[b])
        {
            o[0] = escapeChar;
            o[1] = digits[b >> 4];
            o[2] = digits[b & 15];
            o += 3;
        }
        else
            *o++ = b;
    }
    out.resize(size_t(o - out.data()));
    return out;
}

std::vector<uint8_t> UrlTranscoder::Decode(const uint8_t* bytes, size_t length, uint8_t escapeChar, uint8_t space)
{
    std::vector<uint8_t> out(length);
    uint8_t* o = out.data();
    for (size_t i = 0; i < length; ++i)
    {
        const uint8_t b = bytes[i];
        // The substitute is looked for in the raw input only, so an escape that decodes to it
        // stays as it is: %2b gives '+', not a space.
        if (b == space)
            *o++ = ' ';
        else if (b == escapeChar && i + 2 < length) // two characters follow
        {
            *o++ = HexPairToByte(bytes, i + 1);
            // Together with the loop's own step this skips both digits, even of an invalid pair:
            // "%zz" gives a single '?'.
            i += 2;
        }
        else
            *o++ = b;
    }
    out.resize(size_t(o - out.data()));
    return out;
}

std::vector<uint8_t> UrlTranscoder::UrlEncode(const uint8_t* bytes, size_t length)
{
    return Encode(bytes, length, urlEscapeChar, urlSpaceChar, urlForbidden, false);
}

ScriptRef<ScriptString> UrlTranscoder::UrlEncode(const ScriptString* text, const TextEncoding* encoding)
{
    const std::vector<uint8_t> bytes = TextBytes(text, encoding);
    return AsciiText(UrlEncode(bytes.data(), bytes.size()));
}

ScriptRef<ScriptString> UrlTranscoder::QEncode(const ScriptString* text, const TextEncoding* encoding)
{
    const std::vector<uint8_t> bytes = TextBytes(text, encoding);
    return AsciiText(Encode(bytes.data(), bytes.size(), qEscapeChar, qSpaceChar, qForbidden, true));
}

ScriptRef<ScriptString> UrlTranscoder::UrlDecode(const ScriptString* text, const TextEncoding* encoding)
{
    if (encoding == nullptr)
        ScriptRaiseNullReference();
    const std::vector<uint8_t> ascii = TextEncoding::ASCII()->Encode(text);
    const std::vector<uint8_t> bytes = Decode(ascii.data(), ascii.size(), urlEscapeChar, urlSpaceChar);
    return encoding->GetString(bytes.data(), bytes.size());
}

void UrlTranscoder::ByteToHexPair(uint8_t b, const uint8_t digits[16], uint8_t out[2])
{
    out[0] = digits[b >> 4];
    out[1] = digits[b & 15];
}

uint8_t UrlTranscoder::HexPairToByte(const uint8_t* bytes, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = offset; i < offset + 2; ++i)
    {
        const uint8_t c = bytes[i];
        uint32_t digit = c;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = uint32_t(c - 'a' + 10);
        // 'G' keeps its own code 71 and fails here; "2f" runs 2, then 2 * 16 + 15 = 47, which is
        // '/'.
        if (digit > 15)
            return '?';
        value = value * 16 + digit;
    }
    return uint8_t(value);
}

bool UrlTranscoder::Contains(const uint8_t* bytes, size_t length, uint8_t b)
{
    // memchr is skipped for an empty range, whose pointer may be null.
    return length > 0 && std::memchr(bytes, b, length) != nullptr;
}

// Tabs and line breaks fail too, being below 32.
bool UrlTranscoder::IsSevenBitClean(const uint8_t* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] < 32 || bytes[i] > 126)
            return false;
    return true;
}

bool UrlTranscoder::IsSevenBitClean(const ScriptString* text, const TextEncoding* encoding)
{
    const std::vector<uint8_t> bytes = TextBytes(text, encoding);
    return IsSevenBitClean(bytes.data(), bytes.size());
}
} // namespace OrvexEngine
