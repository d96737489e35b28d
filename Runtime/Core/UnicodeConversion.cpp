/*
 * Converts between UTF-8 and UTF-16 one whole character at a time. The step functions move the
 * caller's source and target pointers past what they converted and report why they stopped; a
 * character that cannot be finished is left unread. The whole-buffer functions wrap one step call
 * and turn the distance the target moved into a count.
 */
#include "Runtime/Core/UnicodeConversion.h"

namespace unicodeconversion_detail
{
int TrailingBytes(uint8_t lead)
{
    // A lone continuation byte also gives 0 and goes on as a one-byte sequence, which IsWellFormed
    // then rejects.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// The Unicode table of well-formed byte sequences.
bool IsWellFormed(const uint8_t* s, int length)
{
    if (length == 1)
        return s[0] < 0x80;
    if (length > 4)
        return false;
    // C0 and C1 could only start overlong forms, and leads above F4 lie beyond U+10FFFF.
    if (s[0] < 0xC2 || s[0] > 0xF4)
        return false;
    for (int i = 1; i < length; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return false;
    switch (s[0])
    {
    case 0xE0: return s[1] >= 0xA0;
    case 0xED: return s[1] <= 0x9F;
    case 0xF0: return s[1] >= 0x90;
    case 0xF4: return s[1] <= 0x8F;
    default: return true;
    }
}
} // namespace unicodeconversion_detail

namespace Unicode
{
using namespace unicodeconversion_detail;

ConversionResult ConvertUTF8toUTF16Step(const uint8_t** source, const uint8_t* sourceEnd, uint16_t** target, uint16_t* targetEnd)
{
    const uint8_t* s = *source;
    uint16_t* t = *target;
    ConversionResult result = kConversionOK;
    while (s < sourceEnd)
    {
        const int trailing = TrailingBytes(*s);
        // Tested before IsWellFormed, which reads all the sequence's bytes and so must not run
        // past sourceEnd.
        if (trailing >= sourceEnd - s)
        {
            result = kSourceExhausted;
            break;
        }
        if (!IsWellFormed(s, trailing + 1))
        {
            result = kSourceIllegal;
            break;
        }
        if (t >= targetEnd)
        {
            result = kTargetExhausted;
            break;
        }
        // The mask keeps the lead's payload bits. For E2 82 AC trailing is 2 and the mask 0F, so
        // ch goes from 2 to 82 and then to 20AC.
        uint32_t ch = trailing == 0 ? s[0] : (s[0] & (0x3Fu >> trailing));
        for (int i = 1; i <= trailing; ++i)
            ch = (ch << 6) | (s[i] & 0x3Fu);
        // One unit is written per sequence, whatever its length, so the output never has more
        // units than the input has bytes.
        s += trailing + 1;
        *t++ = ch > 0xFFFF || (ch >= 0xD800 && ch <= 0xDFFF) ? 0xFFFD : static_cast<uint16_t>(ch);
    }
    *source = s;
    *target = t;
    return result;
}

ConversionResult ConvertUTF16toUTF8Step(const uint16_t** source, const uint16_t* sourceEnd, uint8_t** target, uint8_t* targetEnd)
{
    const uint16_t* s = *source;
    uint8_t* t = *target;
    ConversionResult result = kConversionOK;
    while (s < sourceEnd)
    {
        const uint16_t* start = s;
        uint32_t ch = *s++;
        // Only a high surrogate directly followed by a low one combines: D83D DE00 gives (3D <<
        // 10) + 200 + 10000 = 1F600 in hex.
        if (ch >= 0xD800 && ch <= 0xDBFF && s < sourceEnd && *s >= 0xDC00 && *s <= 0xDFFF)
            ch = ((ch - 0xD800) << 10) + (*s++ - 0xDC00) + 0x10000;
        const int bytes = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        if (targetEnd - t < bytes)
        {
            // Goes back over one or two units, so that a pair is not split and the caller can
            // resume with this character.
            s = start;
            result = kTargetExhausted;
            break;
        }
        static const uint8_t kLeadMarks[5] = { 0x00, 0x00, 0xC0, 0xE0, 0xF0 };
        // Fills from the last byte backwards, six bits each; what remains in ch belongs to the
        // lead byte.
        for (int i = bytes - 1; i > 0; --i)
        {
            t[i] = static_cast<uint8_t>(0x80 | (ch & 0x3F));
            ch >>= 6;
        }
        t[0] = static_cast<uint8_t>(ch | kLeadMarks[bytes]);
        t += bytes;
    }
    *source = s;
    *target = t;
    return result;
}

bool ConvertUTF8ToUTF16(const char* source, size_t byteCount, uint16_t* destination, size_t& unitCount)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(source);
    uint16_t* t = destination;
    // The destination's end is not checked: it holds a unit per byte.
    const ConversionResult r = ConvertUTF8toUTF16Step(&s, s + byteCount, &t, destination + byteCount);
    if (r == kSourceIllegal)
    {
        unitCount = 0;
        return false;
    }
    unitCount = static_cast<size_t>(t - destination);
    return true;
}

bool ConvertUTF16ToUTF8(const uint16_t* source, size_t unitCount, char* destination, size_t& byteCount)
{
    const uint16_t* s = source;
    uint8_t* begin = reinterpret_cast<uint8_t*>(destination);
    uint8_t* t = begin;
    const ConversionResult r = ConvertUTF16toUTF8Step(&s, s + unitCount, &t, begin + 4 * unitCount);
    if (r == kSourceIllegal)
    {
        byteCount = 0;
        return false;
    }
    byteCount = static_cast<size_t>(t - begin);
    return true;
}
} // namespace Unicode
