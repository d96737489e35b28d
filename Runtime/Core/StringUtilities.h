// Free functions over C strings and engine strings: parsing numbers, ASCII case-folding
// comparisons (A-Z to a-z only; bytes compare unsigned), prefix and suffix tests, trimming,
// joining and splitting, hexadecimal text, colour and file-time conversions, and the CRC-32
// checksum (IEEE 802.3, reflected polynomial 0xEDB88320). Stateless; callable from any thread.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline char ToLowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Replaces every occurrence of find (nothing when find is empty) from left to right, never
// inside a replacement already made; true when anything was replaced.
bool ReplaceAll(std::string& text, const std::string& find, const std::string& replacement);

// Parsing.
int StringToInt(const char* text);
uint64_t StringToUInt64(const char* text);
// Sign, digits, optionally '.' and fraction digits; no exponent. consumed (optional) receives
// the number of characters read.
float StringToFloat(const char* text, size_t* consumed = nullptr);
// The value of one hexadecimal digit (either letter case), or -1 for any other character.
constexpr int HexDigitOrNone(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c >= U'a' && c <= U'f')
        return int(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return int(c - U'A') + 10;
    return -1;
}
// Two digits per byte, both letter cases; nothing is validated.
void HexStringToBytes(const char* text, size_t byteCount, uint8_t* bytes);
// Two lower-case digits per byte, high nibble first; no terminator is written.
void BytesToHexString(const void* bytes, size_t byteCount, char* text);

// Comparisons (strcmp semantics: the difference of the first differing bytes).
int CompareStrings(const char* a, const char* b);
int CompareStringsNoCase(const char* a, const char* b);
int CompareStringsNoCaseN(const char* a, const char* b, size_t n);
bool StartsWith(const char* text, const char* prefix);
bool StartsWithNoCase(const char* text, const char* prefix);
bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWithNoCase(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
inline bool StartsWith(const core::string& text, const char* prefix) { return StartsWith(text.c_str(), prefix); }
inline bool EndsWith(const core::string& text, const char* suffix) { return EndsWith(text.c_str(), text.size(), suffix, core::string::Length(suffix)); }
// Letters followed by "://".
bool HasURLScheme(const core::string& text);

// Building and splitting.
core::string JoinWithSeparator(const core::string& a, const char* separator, const core::string& b);
core::string ConcatCStrings(const char* a, const char* b);
core::string AppendCharacter(const core::string& text, char c);
core::string Trim(const core::string& text, const char* characters);
// Non-empty pieces between separators; with maxPieces m > 1 the m-th piece is the rest after
// the (m - 1)-th separator; m = 1 gives the whole text; 0 is unlimited.
void SplitString(const core::string& text, char separator, std::vector<core::string>& pieces, int maxPieces = 0);
std::vector<core::string> SplitByCharacter(const char* text, size_t length, char separator);

// Each channel clamped to [0, 1] (NaN as 0), times 255, plus 0.5, truncated.
void ConvertColorToRGBA32(float r, float g, float b, float a, uint8_t rgba[4]);

struct FileTime
{
    uint16_t highSeconds; // bits 32-47 of the seconds
    uint16_t reserved;
    uint32_t lowSeconds; // bits 0-31
};
void ClearFileTime(FileTime& time);
FileTime FileTimeFromSeconds(int64_t seconds);

uint32_t CRC32Begin();
uint32_t CRC32Update(uint32_t crc, const void* bytes, size_t length);
uint32_t CRC32End(uint32_t crc);
