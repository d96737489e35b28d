/*
 * Does its text work with plain loops over characters or through the C library, and keeps no state
 * between calls: the CRC table and the digit string are constants. The functions that ignore case
 * share the Fold helper, so they agree on which letters are equal and on byte order. Raw output
 * buffers are sized by the caller, and functions returning a core::string build a new one. A
 * checksum is made by CRC32Begin, then CRC32Update for each block in order, then CRC32End, with
 * the caller carrying the running value.
 */
#include "Runtime/Core/StringUtilities.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace stringutilities_detail
{
// Goes through unsigned char so that bytes from 0x80 up become 128-255 and not negative values,
// which would sort before ASCII.
inline unsigned Fold(char c) { return static_cast<unsigned char>(ToLowerASCII(c)); }

// Picks the range by upper bound alone, so the character must already be a hex digit: '7' is 55 -
// 48 = 7, 'F' is 70 - 55 = 15, 'f' is 102 - 87 = 15.
inline uint8_t HexDigitValue(char c)
{
    const unsigned u = static_cast<unsigned char>(c);
    if (u < 0x3A)
        return static_cast<uint8_t>(u - 48);
    if (u <= 0x5A)
        return static_cast<uint8_t>(u - 55);
    return static_cast<uint8_t>(u - 87);
}

// The constexpr constructor lets the table be built at compile time, so it is ready before any
// code runs. Entry i is what eight single-bit CRC steps make of byte i; entry 128 shifts down to 1
// in seven steps, and the eighth yields 0xEDB88320.
struct CRCTable
{
    uint32_t entries[256];
    constexpr CRCTable() : entries()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};
constexpr CRCTable kCRCTable;

inline uint8_t ColorChannel(float v)
{
    // Written as a negated test because each comparison with NaN is false; v <= 0.0f would let NaN
    // through to the integer cast.
    if (!(v > 0.0f)) // NaN and negatives
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    // Adding 0.5 makes the truncating cast round to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0
    // gives 255.5, cut to 255.
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}
}

int StringToInt(const char* text)
{
    return static_cast<int>(std::atol(text));
}

uint64_t StringToUInt64(const char* text)
{
    // Text without digits yields 0, and a number too large for the type yields its maximum.
    return std::strtoull(text, nullptr, 10);
}

// Reads no leading spaces and reports no error: without digits the result is 0, and consumed tells
// the caller how far the text was understood. "-12.5x" gives -12.5 with 5 consumed.
float StringToFloat(const char* text, size_t* consumed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // Accumulates in double and narrows once at the end, so rounding to float does not build up
    // digit by digit.
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0 + (*p++ - '0');
    if (*p == '.')
    {
        ++p;
        double scale = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p++ - '0') * scale;
            scale *= 0.1;
        }
    }
    if (consumed != nullptr)
        *consumed = static_cast<size_t>(p - text);
    const float result = static_cast<float>(value);
    return negative ? -result : result;
}

// Reads 2 * byteCount characters without looking for a terminator, so the text must be at least
// that long. "4F" becomes 4 * 16 + 15 = 79.
void HexStringToBytes(const char* text, size_t byteCount, uint8_t* bytes)
{
    using stringutilities_detail::HexDigitValue;
    for (size_t i = 0; i < byteCount; ++i)
        bytes[i] = static_cast<uint8_t>(HexDigitValue(text[2 * i]) * 16 + HexDigitValue(text[2 * i + 1]));
}

void BytesToHexString(const void* bytes, size_t byteCount, char* text)
{
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < byteCount; ++i)
    {
        text[2 * i] = kDigits[b[i] >> 4];
        text[2 * i + 1] = kDigits[b[i] & 15];
    }
}

int CompareStrings(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    // Testing one string for the terminator is enough: if the other ends first, the bytes differ
    // and the loop stops there.
    while (*x != 0 && *x == *y)
    {
        ++x;
        ++y;
    }
    return static_cast<int>(*x) - static_cast<int>(*y);
}

int CompareStringsNoCase(const char* a, const char* b)
{
    using stringutilities_detail::Fold;
    for (;; ++a, ++b)
    {
        const unsigned x = Fold(*a);
        const unsigned y = Fold(*b);
        // Equal zero bytes mean both strings ended together, and the difference returned is then
        // 0.
        if (x != y || x == 0)
            return static_cast<int>(x) - static_cast<int>(y);
    }
}

// Stops at the first difference, at a terminator common to both, or after n bytes, so n may exceed
// the string lengths.
int CompareStringsNoCaseN(const char* a, const char* b, size_t n)
{
    using stringutilities_detail::Fold;
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned x = Fold(a[i]);
        const unsigned y = Fold(b[i]);
        if (x != y || x == 0)
            return static_cast<int>(x) - static_cast<int>(y);
    }
    return 0;
}

bool StartsWith(const char* text, const char* prefix)
{
    // A text shorter than the prefix fails at its own terminator, which differs from the non-zero
    // prefix byte, so nothing past it is read. An empty prefix matches.
    for (size_t i = 0; prefix[i] != 0; ++i)
        if (text[i] != prefix[i])
            return false;
    return true;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    using stringutilities_detail::Fold;
    for (size_t i = 0; prefix[i] != 0; ++i)
        if (Fold(text[i]) != Fold(prefix[i]))
            return false;
    return true;
}

bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    // The length test must come first: with a longer suffix the unsigned subtraction would wrap
    // and point outside the text.
    return textLength >= suffixLength && std::memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithNoCase(const char* text, size_t textLength, const char* suffix, size_t suffixLength)
{
    return textLength >= suffixLength && CompareStringsNoCaseN(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

bool HasURLScheme(const core::string& text)
{
    size_t i = 0;
    // The cast is needed because isalpha is undefined for negative values other than EOF.
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
        ++i;
    // "c:\dir" stops at i = 1, where ":\d" is not "://", so a drive letter is no scheme.
    return i > 0 && text.compare(i, 3, "://", 3) == 0;
}

core::string JoinWithSeparator(const core::string& a, const char* separator, const core::string& b)
{
    core::string result(a);
    // The separator goes in only between two non-empty parts, so an empty side leaves no stray
    // separator.
    if (!a.empty() && !b.empty())
        result.append(separator);
    result.append(b);
    return result;
}

core::string ConcatCStrings(const char* a, const char* b)
{
    const size_t aLength = core::string::Length(a);
    const size_t bLength = core::string::Length(b);
    core::string result(kMemString);
    result.reserve(aLength + bLength);
    result.assign(a, aLength);
    result.append(b, bLength);
    return result;
}

core::string AppendCharacter(const core::string& text, char c)
{
    // The label is passed on explicitly, so the result allocates under the same label as the text.
    core::string result(text.c_str(), text.size(), text.get_memory_label());
    result.push_back(c);
    return result;
}

core::string Trim(const core::string& text, const char* characters)
{
    const size_t first = text.find_first_not_of(characters);
    // With nothing but trimmed characters there is no first position to cut from, so an empty
    // string with the text's label is returned.
    if (first == core::string::npos)
        return core::string(text.get_memory_label());
    const size_t last = text.find_last_not_of(characters);
    // For "  a b \t" first is 2 and last is 4, giving three characters, "a b"; inner spaces stay.
    return text.substr(first, last - first + 1);
}

// Appends to pieces without clearing it. For ",a,,b,c," and a maximum of 3, "a" lowers maxPieces
// to 2, "b" then ends the loop, and the rest "c," is the third piece. Empty pieces do not count
// towards the maximum.
void SplitString(const core::string& text, char separator, std::vector<core::string>& pieces, int maxPieces)
{
    size_t position = 0;
    if (maxPieces != 1)
    {
        for (;;)
        {
            const size_t found = text.find(separator, position);
            if (found == core::string::npos)
                break;
            if (found != position)
            {
                pieces.push_back(text.substr(position, found - position));
                if (maxPieces == 2)
                {
                    position = found + 1;
                    break;
                }
                // A starting value of 0 goes negative here and moves away from 2, which is how it
                // means unlimited.
                --maxPieces;
            }
            position = found + 1;
        }
    }
    // After a trailing separator position equals the size, so no empty last piece is added.
    if (position < text.size())
        pieces.push_back(text.substr(position));
}

std::vector<core::string> SplitByCharacter(const char* text, size_t length, char separator)
{
    std::vector<core::string> pieces;
    size_t start = 0;
    // Runs one step past the last character to flush the final piece; i == length is tested first
    // so that text[length] is not read.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start, kMemString);
            start = i + 1;
        }
    }
    return pieces;
}

void ConvertColorToRGBA32(float r, float g, float b, float a, uint8_t rgba[4])
{
    using stringutilities_detail::ColorChannel;
    rgba[0] = ColorChannel(r);
    rgba[1] = ColorChannel(g);
    rgba[2] = ColorChannel(b);
    rgba[3] = ColorChannel(a);
}

void ClearFileTime(FileTime& time)
{
    time = FileTime{ 0, 0, 0 };
}

FileTime FileTimeFromSeconds(int64_t seconds)
{
    // Only the low 48 bits are kept. 0x123456789ABC splits into 0x1234 and 0x56789ABC.
    const uint64_t s = static_cast<uint64_t>(seconds);
    return FileTime{ static_cast<uint16_t>(s >> 32), 0, static_cast<uint32_t>(s) };
}

uint32_t CRC32Begin()
{
    // Starting from all ones makes leading zero bytes change the checksum; from 0 they would leave
    // it at 0.
    return 0xFFFFFFFFu;
}

// Takes and returns the value before the final inversion, so the result of one call can feed the
// next but that of CRC32End cannot.
uint32_t CRC32Update(uint32_t crc, const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i)
        crc = stringutilities_detail::kCRCTable.entries[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t CRC32End(uint32_t crc)
{
    return ~crc;
}

bool ReplaceAll(std::string& text, const std::string& find, const std::string& replacement)
{
    // An empty string is found at each position, so the loop below would not end.
    if (find.empty())
        return false;
    bool replaced = false;
    // Searching on after the inserted text keeps "a" to "aa" from matching its own output forever.
    for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + replacement.size()))
    {
        text.replace(at, find.size(), replacement);
        replaced = true;
    }
    return replaced;
}
