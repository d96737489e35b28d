/*
 * Converts between UTF-16 script strings and bytes in a named encoding. UTF-8 and ASCII are
 * handled by local code, other charsets by iconv. GetEncoding turns a name into a shared object
 * that lives as long as the program, and its Encode and Decode choose the path by kind; GetBytes
 * and GetString wrap their results as script objects. Text that cannot be converted is replaced
 * and not reported, while a null script string or array raises. The list of iconv encodings is the
 * shared state, guarded by a mutex.
 */
#include "ScriptApi/Web/TextEncoding.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <iconv.h>
#include <mutex>

namespace OrvexEngine
{
namespace textencoding_detail
{
constexpr char16_t kReplacementCharacter = 0xFFFD;

// Writes one code point in 1 to 4 bytes: 0x20AC gives E2 82 AC. Surrogates and values above
// 0x10FFFF are not checked, so the caller must keep them out.
void AppendUtf8(std::vector<uint8_t>& out, uint32_t c)
{
    if (c < 0x80)
        out.push_back(uint8_t(c));
    else if (c < 0x800)
    {
        out.push_back(uint8_t(0xC0 | (c >> 6)));
        out.push_back(uint8_t(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(uint8_t(0xE0 | (c >> 12)));
        out.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(uint8_t(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(uint8_t(0xF0 | (c >> 18)));
        out.push_back(uint8_t(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(uint8_t(0x80 | (c & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, uint32_t c)
{
    if (c < 0x10000)
        out.push_back(char16_t(c));
    else
    {
        // What remains has 20 bits, split 10 and 10 over the pair: 0x1F600 leaves 0xF600, giving
        // D83D and DE00.
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    }
}

std::vector<uint8_t> EncodeUtf8(const char16_t* chars, size_t length)
{
    std::vector<uint8_t> out;
    // A minimum only; a unit outside ASCII takes more than one byte and the vector grows.
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        uint32_t c = chars[i];
        // The test of i + 1 comes before the read of the next unit, so a high surrogate at the end
        // of the text is treated as a lone one.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && chars[i + 1] >= 0xDC00 && chars[i + 1] < 0xE000)
        {
            // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i then passes over the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c < 0xE000)
            c = kReplacementCharacter; // a lone surrogate has no UTF-8 form
        AppendUtf8(out, c);
    }
    return out;
}

// Each ill-formed sequence (a maximal prefix of a valid one, or one stray byte) gives one U+FFFD.
std::u16string DecodeUtf8(const uint8_t* bytes, size_t length)
{
    std::u16string out;
    // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
    out.reserve(length);
    size_t i = 0;
    while (i < length)
    {
        const uint8_t b = bytes[i];
        if (b < 0x80)
        {
            out.push_back(char16_t(b));
            ++i;
            continue;
        }
        size_t need = 0;
        uint32_t c = 0;
        // Bounds for the first continuation byte only. The narrower ranges set below reject
        // overlong forms (after E0 and F0), surrogates (after ED) and values above 0x10FFFF (after
        // F4); later bytes use the full 80 to BF.
        uint8_t low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
            need = 1, c = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF)
        {
            need = 2, c = b & 0x0F;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        }
        else if (b >= 0xF0 && b <= 0xF4)
        {
            need = 3, c = b & 0x07;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        }
        else
        {
            // Reached by stray continuation bytes and by C0, C1 and F5 to FF, which never start a
            // valid sequence.
            out.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (size_t k = 0; k < need; ++k, ++j)
        {
            const uint8_t lo = k == 0 ? low : 0x80, hi = k == 0 ? high : 0xBF;
            if (j >= length || bytes[j] < lo || bytes[j] > hi)
            {
                ok = false;
                break;
            }
            // Adds six bits per byte: E2 82 AC goes from 2 to 0x82 to 0x20AC.
            c = (c << 6) | (bytes[j] & 0x3F);
        }
        if (ok)
            AppendUtf16(out, c);
        else
            out.push_back(kReplacementCharacter);
        // After a failure j stands on the byte that did not fit, which is then read as a new
        // start: E2 82 41 gives one U+FFFD and then "A". As j is at least i + 1, the loop always
        // advances.
        i = j;
    }
    return out;
}

// One conversion through iconv; a byte it cannot take is replaced and skipped.
template<class Out>
void ConvertThroughIconv(const char* to, const char* from, const char* input, size_t inputLength, size_t unit, Out& out, const char* replacement,
             size_t replacementLength)
{
    // If the converter cannot be opened, out stays as it was. Names from GetEncoding have been
    // tried in both directions beforehand.
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return;
    char buffer[4096];
    char* in = const_cast<char*>(input);
    size_t left = inputLength;
    auto flush = [&](char* end) {
        const size_t produced = size_t(end - buffer);
        using Unit = typename Out::value_type;
        const Unit* units = reinterpret_cast<const Unit*>(buffer);
        out.insert(out.end(), units, units + produced / sizeof(Unit));
    };
    using Unit = typename Out::value_type;
    while (left > 0)
    {
        char* o = buffer;
        size_t room = sizeof(buffer);
        // Advances in and left past what it converted, also when it stops early, so the output so
        // far is flushed before the result is examined.
        const size_t r = iconv(cd, &in, &left, &o, &room);
        flush(o);
        // E2BIG only means the buffer was full; the next round carries on with it empty.
        if (r != size_t(-1) || errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL for a sequence cut by the end: one replacement, one unit skipped.
        const Unit* units = reinterpret_cast<const Unit*>(replacement);
        out.insert(out.end(), units, units + replacementLength / sizeof(Unit));
        // The unit is 2 bytes for UTF-16 input and 1 for encoded bytes, so the input stays aligned
        // to whole units. Skipping at least one byte is also what makes the loop end on bad input.
        const size_t skip = left < unit ? left : unit;
        in += skip;
        left -= skip;
    }
    char* o = buffer;
    size_t room = sizeof(buffer);
    // Stateful charsets such as ISO-2022-JP need this to return to their initial state at the end
    // of the text.
    iconv(cd, nullptr, nullptr, &o, &room); // the closing shift sequence, if any
    flush(o);
    iconv_close(cd);
}

bool ConverterKnows(const std::string& name)
{
    // Charset names are letters, digits and a little punctuation. The converter itself ignores
    // other characters (quotes among them) and reads suffixes such as "//TRANSLIT" as options,
    // so a name is checked before it is asked.
    if (name.empty())
        return false;
    for (char c : name)
    {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && c != '-' && c != '_' && c != '.' && c != ':' && c != '+' && c != '(' && c != ')')
            return false;
    }
    // Both directions are tried because Encode converts to the charset and Decode from it.
    for (const char* pair : { "to", "from" })
    {
        iconv_t cd = pair[0] == 't' ? iconv_open(name.c_str(), "UTF-16LE") : iconv_open("UTF-16LE", name.c_str());
        if (cd == iconv_t(-1))
            return false;
        iconv_close(cd);
    }
    return true;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}
} // namespace textencoding_detail

using namespace textencoding_detail;

const TextEncoding* TextEncoding::ASCII()
{
    static const TextEncoding ascii{ Kind::Ascii, "us-ascii" };
    return &ascii;
}

const TextEncoding* TextEncoding::UTF8()
{
    static const TextEncoding utf8{ Kind::Utf8, "utf-8" };
    return &utf8;
}

// Returns null for a name that iconv does not know; such names are not remembered and are tried
// again on the next call. Spellings that differ only in case share one object.
const TextEncoding* TextEncoding::GetEncoding(const std::string& name)
{
    const std::string lower = Lower(name);
    if (lower == "utf-8" || lower == "utf8")
        return UTF8();
    if (lower == "us-ascii" || lower == "ascii")
        return ASCII();
    static std::mutex mutex;
    // A deque, because push_back leaves existing elements in place. The pointers handed out
    // earlier would dangle if a vector grew.
    static std::deque<TextEncoding> known;
    // Held over both the search and the insertion, so two threads asking for a new name cannot add
    // it twice.
    std::lock_guard<std::mutex> lock(mutex);
    for (const TextEncoding& e : known)
        if (e.m_Name == lower)
            return &e;
    if (!ConverterKnows(lower))
        return nullptr;
    known.push_back(TextEncoding{ Kind::Converter, lower });
    return &known.back();
}

std::vector<uint8_t> TextEncoding::Encode(const char16_t* chars, size_t length) const
{
    switch (m_Kind)
    {
        case Kind::Utf8:
            return EncodeUtf8(chars, length);
        case Kind::Ascii:
        {
            std::vector<uint8_t> out(length);
            for (size_t i = 0; i < length; ++i)
                out[i] = chars[i] < 0x80 ? uint8_t(chars[i]) : uint8_t('?');
            return out;
        }
        case Kind::Converter:
            break;
    }
    std::vector<uint8_t> out;
    out.reserve(length);
    // The length is given in bytes, two per unit. Reading the units in memory as UTF-16LE relies
    // on a little-endian host.
    ConvertThroughIconv(m_Name.c_str(), "UTF-16LE", reinterpret_cast<const char*>(chars), length * 2, 2, out, "?", 1);
    return out;
}

std::vector<uint8_t> TextEncoding::Encode(const ScriptString* text) const
{
    if (text == nullptr)
        ScriptRaise(ScriptArgumentNullException("s"));
    return Encode(text->Chars(), size_t(text->m_Length));
}

ScriptRef<ScriptArray> TextEncoding::GetBytes(const ScriptString* text) const
{
    return NewByteArray(Encode(text));
}

std::u16string TextEncoding::Decode(const uint8_t* bytes, size_t length) const
{
    switch (m_Kind)
    {
        case Kind::Utf8:
            return DecodeUtf8(bytes, length);
        case Kind::Ascii:
        {
            std::u16string out(length, u'\0');
            // Bytes from 0x80 up become '?' here, whereas the other two kinds decode bad input to
            // U+FFFD.
            for (size_t i = 0; i < length; ++i)
                out[i] = bytes[i] < 0x80 ? char16_t(bytes[i]) : u'?';
            return out;
        }
        case Kind::Converter:
            break;
    }
    std::u16string out;
    out.reserve(length);
    const char16_t replacement = kReplacementCharacter;
    ConvertThroughIconv("UTF-16LE", m_Name.c_str(), reinterpret_cast<const char*>(bytes), length, 1, out, reinterpret_cast<const char*>(&replacement), 2);
    return out;
}

ScriptRef<ScriptString> TextEncoding::GetString(const uint8_t* bytes, size_t length) const
{
    const std::u16string chars = Decode(bytes, length);
    // Passes the length explicitly, so zero characters inside the text are kept.
    return ScriptStringNewUtf16(chars.data(), chars.size());
}

ScriptRef<ScriptString> TextEncoding::GetString(const ScriptArray* bytes) const
{
    if (bytes == nullptr)
        ScriptRaise(ScriptArgumentNullException("bytes"));
    return GetString(ByteArrayData(bytes), ByteArrayLength(bytes));
}

ScriptRef<ScriptArray> NewByteArray(const uint8_t* bytes, size_t length)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(ScriptGetCorlibClasses().byte, length);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (length > 0)
        std::memcpy(array->Elements(), bytes, length);
    return array;
}

// Points into the array itself, so it is valid only while the array is alive. Null gives null,
// matching the length of 0 from ByteArrayLength.
const uint8_t* ByteArrayData(const ScriptArray* bytes)
{
    return bytes != nullptr ? reinterpret_cast<const uint8_t*>(const_cast<ScriptArray*>(bytes)->Elements()) : nullptr;
}

size_t ByteArrayLength(const ScriptArray* bytes)
{
    return bytes != nullptr ? ScriptArrayLength(bytes) : 0;
}
} // namespace OrvexEngine
