// UrlTranscoder: the byte-level URL encoding (escape '%', space '+', lower-case hex) and the
// Q encoding of encoded words in headers (escape '=', space '_', upper-case hex), their
// decoding, and the test for bytes that may stand in a header as they are. The escaped sets
// are in docs/web-forms-and-transcoding.md. Any thread.
#pragma once

#include "ScriptApi/Web/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OrvexEngine
{
struct UrlTranscoder
{
    static constexpr uint8_t urlEscapeChar = '%';
    static constexpr uint8_t urlSpaceChar = '+';
    static constexpr uint8_t qEscapeChar = '=';
    static constexpr uint8_t qSpaceChar = '_';
    static const uint8_t upperHexDigits[16];
    static const uint8_t lowerHexDigits[16];
    // Printable ASCII bytes the two encodings escape, as null-terminated texts.
    static const char urlForbidden[];
    static const char qForbidden[];

    // A space becomes the substitute; bytes outside 32..126 and forbidden bytes become the
    // escape byte and two hex digits; every other byte stays.
    static std::vector<uint8_t> Encode(const uint8_t* bytes, size_t length, uint8_t escapeChar, uint8_t space, const char* forbidden,
                                       bool uppercase);
    // The substitute becomes a space; the escape byte followed by two characters becomes their
    // byte (HexPairToByte); every other byte stays, an escape byte near the end too.
    static std::vector<uint8_t> Decode(const uint8_t* bytes, size_t length, uint8_t escapeChar, uint8_t space);
    static std::vector<uint8_t> UrlEncode(const uint8_t* bytes, size_t length);
    static std::vector<uint8_t> UrlEncode(const std::vector<uint8_t>& bytes) { return UrlEncode(bytes.data(), bytes.size()); }
    // The text's bytes in the encoding, URL-encoded, as ASCII text.
    static ScriptRef<ScriptString> UrlEncode(const ScriptString* text, const TextEncoding* encoding);
    static ScriptRef<ScriptString> QEncode(const ScriptString* text, const TextEncoding* encoding);
    // The text's ASCII bytes decoded, read back in the encoding.
    static ScriptRef<ScriptString> UrlDecode(const ScriptString* text, const TextEncoding* encoding);

    static void ByteToHexPair(uint8_t b, const uint8_t digits[16], uint8_t out[2]);
    // The byte the two characters at the offset write: '0'-'9', 'A'-'F' and 'a'-'f' are their
    // digits, any other character its own code; a digit above 15 makes the result '?'.
    static uint8_t HexPairToByte(const uint8_t* bytes, size_t offset);
    static bool Contains(const uint8_t* bytes, size_t length, uint8_t b);
    // Every byte lies in 32..126 (true for none).
    static bool IsSevenBitClean(const uint8_t* bytes, size_t length);
    static bool IsSevenBitClean(const ScriptString* text, const TextEncoding* encoding);
};
} // namespace OrvexEngine
