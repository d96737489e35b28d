/*
 * Turns JSON text into JsonValue trees and back. Decoding runs a recursive Reader over the text:
 * it peeks at the next token, hands over to the method for that kind, and reports trouble through
 * one success flag that it only ever clears. Objects become JsonTable, which keeps its entries in
 * insertion order and adds a hash index once it grows. Encoding walks the tree recursively and
 * appends pure ASCII text, giving nothing when a number is not finite or the nesting is too deep.
 * Reader and writer share the same depth limit.
 */
#include "Game/UIFramework/Components/JsonCodec.h"

#include "Runtime/Core/StringUtilities.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

namespace Game
{
JsonValue::JsonValue(JsonTable value) : m_Value(JsonBox<JsonTable>(std::move(value))) {}
JsonValue::JsonValue(JsonList value) : m_Value(JsonBox<JsonList>(std::move(value))) {}

const JsonTable* JsonValue::AsTable() const
{
    // The variant holds containers in a box, so the first star reaches the box and the second its
    // content. A value of another kind gives null, here and in the three accessors below.
    const auto* box = std::get_if<JsonBox<JsonTable>>(&m_Value);
    return box ? &**box : nullptr;
}
const JsonList* JsonValue::AsList() const
{
    const auto* box = std::get_if<JsonBox<JsonList>>(&m_Value);
    return box ? &**box : nullptr;
}
JsonTable* JsonValue::AsTable()
{
    auto* box = std::get_if<JsonBox<JsonTable>>(&m_Value);
    return box ? &**box : nullptr;
}
JsonList* JsonValue::AsList()
{
    auto* box = std::get_if<JsonBox<JsonList>>(&m_Value);
    return box ? &**box : nullptr;
}

// Kinds are compared before contents, so an Int32 of 1 and an Int64 of 1 are different values.
// Tables and lists recurse through their own comparison, and a NaN equals nothing, itself
// included.
bool operator==(const JsonValue& a, const JsonValue& b)
{
    if (a.GetKind() != b.GetKind())
        return false;
    switch (a.GetKind())
    {
    case JsonValue::Kind::Null: return true;
    case JsonValue::Kind::Bool: return *a.AsBool() == *b.AsBool();
    case JsonValue::Kind::Int32: return *a.AsInt32() == *b.AsInt32();
    case JsonValue::Kind::Int64: return *a.AsInt64() == *b.AsInt64();
    case JsonValue::Kind::Float: return *a.AsFloat() == *b.AsFloat();
    case JsonValue::Kind::Double: return *a.AsDouble() == *b.AsDouble();
    case JsonValue::Kind::String: return *a.AsString() == *b.AsString();
    case JsonValue::Kind::Table: return *a.AsTable() == *b.AsTable();
    case JsonValue::Kind::List: return *a.AsList() == *b.AsList();
    }
    return false;
}

// ---- JsonTable ------------------------------------------------------------------------------------

namespace jsontable_detail
{
// Up to this many entries a lookup scans the entries; beyond, it goes through the index.
constexpr size_t kLinearEntries = 16;

// The index is built and searched with this one hash; using another in either place would make
// stored keys unfindable.
size_t HashKey(std::string_view key) { return std::hash<std::string_view>()(key); }
} // namespace jsontable_detail

// Gives the entry's position, or the number of entries when the key is absent. The hash is looked
// at only when there is an index, so callers may pass 0 without one.
size_t JsonTable::FindIndex(std::string_view key, size_t hash) const
{
    if (m_Slots.empty())
    {
        for (size_t i = 0; i < m_Entries.size(); ++i)
            if (m_Entries[i].first == key)
                return i;
        return m_Entries.size();
    }
    // The mask replaces a modulo and works only when the slot count is a power of two.
    const size_t mask = m_Slots.size() - 1;
    // Linear probing, wrapping at the end. The loop has no other exit for an absent key than an
    // empty slot, so the index must never be full.
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
    {
        // A slot holds the entry's position plus one, which leaves 0 free to mean empty.
        const uint32_t entry = m_Slots[slot];
        if (entry == 0)
            return m_Entries.size();
        if (m_Entries[entry - 1].first == key)
            return entry - 1;
    }
}

// Builds the index afresh from the entries. The slot count has to be a power of two and larger
// than the number of entries, or the probe below finds no free slot.
void JsonTable::Rehash(size_t slotCount)
{
    m_Slots.assign(slotCount, 0);
    const size_t mask = slotCount - 1;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        size_t slot = jsontable_detail::HashKey(m_Entries[i].first) & mask;
        while (m_Slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_Slots[slot] = uint32_t(i + 1);
    }
}

// Adds a key or replaces its value. A replaced key keeps its old place in the order, so setting a,
// b and then a again leaves a first.
void JsonTable::Set(std::string key, JsonValue value)
{
    // Hashed now because the key is moved into the entries further down, and the value is still
    // needed to fill its slot.
    const size_t hash = m_Slots.empty() ? 0 : jsontable_detail::HashKey(key);
    const size_t found = FindIndex(key, hash);
    if (found < m_Entries.size())
    {
        m_Entries[found].second = std::move(value);
        return;
    }
    m_Entries.emplace_back(std::move(key), std::move(value));
    if (m_Slots.empty())
    {
        // Grown by Set alone, the seventeenth entry builds an index of 32 slots; the eighteenth,
        // with 36 above 32, doubles it to 64.
        if (m_Entries.size() > jsontable_detail::kLinearEntries)
            Rehash(32);
        return;
    }
    // Kept at most half full.
    if (m_Entries.size() * 2 > m_Slots.size())
    {
        // The new entry is already among the entries, so Rehash indexes it too and nothing is left
        // to insert.
        Rehash(m_Slots.size() * 2);
        return;
    }
    const size_t mask = m_Slots.size() - 1;
    size_t slot = hash & mask;
    while (m_Slots[slot] != 0)
        slot = (slot + 1) & mask;
    // The entry was just appended, so the count is its position plus one, the form a slot stores.
    m_Slots[slot] = uint32_t(m_Entries.size());
}

const JsonValue* JsonTable::Find(std::string_view key) const
{
    const size_t found = FindIndex(key, m_Slots.empty() ? 0 : jsontable_detail::HashKey(key));
    return found < m_Entries.size() ? &m_Entries[found].second : nullptr;
}

// Order plays no part: every entry of one table is looked up in the other. One direction is
// enough, because Set keeps keys unique and the sizes are equal.
bool operator==(const JsonTable& a, const JsonTable& b)
{
    if (a.Size() != b.Size())
        return false;
    for (const JsonTable::Entry& entry : a.Entries())
    {
        const JsonValue* other = b.Find(entry.first);
        if (other == nullptr || !(*other == entry.second))
            return false;
    }
    return true;
}

// ---- Reader ---------------------------------------------------------------------------------------

namespace jsoncodec_detail
{
// kTokenNone stands both for the end of the text and for a character that starts no token; callers
// treat the two alike.
enum Token : int32_t
{
    kTokenNone = 0,
    kTokenObjectOpen = 1,
    kTokenObjectClose = 2,
    kTokenArrayOpen = 3,
    kTokenArrayClose = 4,
    kTokenColon = 5,
    kTokenComma = 6,
    kTokenString = 7,
    kTokenNumber = 8,
    kTokenTrue = 9,
    kTokenFalse = 10,
    kTokenNull = 11,
};

// The four blank characters of JSON text.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// What a number's text may be made of: digits, signs, the point and the exponent letters.
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }
constexpr char kDecimalPoint = '.';

// A starting reservation for the output, not a limit on it.
constexpr size_t kBuilderCapacity = 2000;


// Encodes one code point in one to four bytes; 0xe9, for instance, becomes c3 a9. Surrogates are
// not checked here, so callers replace them beforehand.
void AppendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80)
        out += char(codePoint);
    else if (codePoint < 0x800)
    {
        out += char(0xc0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3f));
    }
    else if (codePoint < 0x10000)
    {
        out += char(0xe0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3f));
        out += char(0x80 | (codePoint & 0x3f));
    }
    else
    {
        out += char(0xf0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3f));
        out += char(0x80 | ((codePoint >> 6) & 0x3f));
        out += char(0x80 | (codePoint & 0x3f));
    }
}

constexpr uint32_t kReplacementCharacter = 0xfffd;

// The code point of the UTF-8 sequence at text[i] (advancing i), or the replacement character
// for a byte that starts no valid sequence (advancing one byte).
uint32_t NextCodePoint(std::string_view text, size_t& i)
{
    // The position must lie inside the text on entry, since the lead byte is read without a check.
    const auto byte = [&](size_t k) { return uint8_t(text[k]); };
    const uint8_t lead = byte(i);
    if (lead < 0x80)
    {
        ++i;
        return lead;
    }
    size_t length = 0;
    uint32_t codePoint = 0;
    uint32_t least = 0;
    // Leads c0 and c1 could only begin overlong forms, and those above f4 only values past
    // 0x10ffff, so they keep length 0 and are refused.
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2, codePoint = lead & 0x1f, least = 0x80;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3, codePoint = lead & 0x0f, least = 0x800;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4, codePoint = lead & 0x07, least = 0x10000;
    if (length == 0 || text.size() - i < length)
    {
        ++i;
        return kReplacementCharacter;
    }
    for (size_t k = 1; k < length; ++k)
    {
        const uint8_t next = byte(i + k);
        if ((next & 0xc0) != 0x80)
        {
            // Only the lead is passed over, so the byte that broke the sequence is looked at
            // again. With e2 82 before a closing quote, both bytes give a replacement character
            // and the quote still ends the string.
            ++i;
            return kReplacementCharacter;
        }
        codePoint = (codePoint << 6) | (next & 0x3f);
    }
    // Refuses overlong forms, values past the Unicode range and surrogates: e0 80 80 decodes to 0,
    // which is below the least value 0x800 for three bytes.
    if (codePoint < least || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
    {
        ++i;
        return kReplacementCharacter;
    }
    i += length;
    return codePoint;
}

// A recursive-descent reader over a view, so the text must outlive it. The flag belongs to the
// caller and must be true at the start: it is tested after each nested read, and a false left from
// before would fail the first container.
class Reader
{
public:
    Reader(std::string_view text, bool& success) : m_Text(text), m_Success(success) {}

    JsonValue ReadValue()
    {
        // Peeking leaves the token in place, because the string, number and container readers
        // consume their own opening character.
        switch (PeekTokenKind())
        {
        case kTokenString:
        {
            // An incomplete string gives the null value; a bad hexadecimal escape gives the empty text.
            std::optional<std::string> text = ReadString();
            return text ? JsonValue(std::move(*text)) : JsonValue();
        }
        case kTokenNumber: return ReadNumber();
        case kTokenObjectOpen: return ReadObject();
        case kTokenArrayOpen: return ReadArray();
        case kTokenTrue: NextTokenKind(); return JsonValue(true);
        case kTokenFalse: NextTokenKind(); return JsonValue(false);
        case kTokenNull: NextTokenKind(); return JsonValue();
        // A closing bracket, a colon or a comma where a value should stand ends here, as does
        // empty text.
        default: m_Success = false; return JsonValue();
        }
    }

private:
    void SkipBlanks()
    {
        while (m_Position < m_Text.size() && IsBlank(m_Text[m_Position]))
            ++m_Position;
    }

    // Near the end substr gives a shorter piece, which simply compares unequal; the position
    // itself must not pass the end of the text.
    bool StartsWith(std::string_view word) const { return m_Text.substr(m_Position, word.size()) == word; }

    // Skips blanks and consumes one token, but of a string or number only the first character.
    // Code that wants their contents has to peek instead.
    int32_t NextTokenKind()
    {
        SkipBlanks();
        if (m_Position == m_Text.size())
            return kTokenNone;
        const char c = m_Text[m_Position++];
        switch (c)
        {
        case '{': return kTokenObjectOpen;
        case '}': return kTokenObjectClose;
        case '[': return kTokenArrayOpen;
        case ']': return kTokenArrayClose;
        case ',': return kTokenComma;
        case '"': return kTokenString;
        case ':': return kTokenColon;
        default: break;
        }
        if ((c >= '0' && c <= '9') || c == '-')
            return kTokenNumber;
        // Steps back onto the letter so the whole word can be compared. When no word fits, the
        // position stays on that character.
        --m_Position;
        if (StartsWith("false"))
        {
            m_Position += 5;
            return kTokenFalse;
        }
        if (StartsWith("true"))
        {
            m_Position += 4;
            return kTokenTrue;
        }
        if (StartsWith("null"))
        {
            m_Position += 4;
            return kTokenNull;
        }
        return kTokenNone;
    }

    int32_t PeekTokenKind()
    {
        const size_t saved = m_Position;
        const int32_t token = NextTokenKind();
        m_Position = saved;
        return token;
    }

    // Counts one nesting level for the scope of an object or array read.
    struct DepthScope
    {
        explicit DepthScope(Reader& reader) : m_Reader(reader) { ++m_Reader.m_Depth; }
        ~DepthScope() { --m_Reader.m_Depth; }
        DepthScope(const DepthScope&) = delete;
        DepthScope& operator=(const DepthScope&) = delete;
        Reader& m_Reader;
    };

    JsonValue ReadObject()
    {
        DepthScope depth(*this);
        // Bounds the recursion, and with it the call stack that nested input can use. The
        // outermost container counts as level 1.
        if (m_Depth > JsonCodec::kMaxDepth)
        {
            m_Success = false;
            return JsonValue();
        }
        // Members gather on the reader's stack and move into a table of their exact number.
        const size_t base = m_Members.size();
        NextTokenKind(); // the left brace
        for (;;)
        {
            switch (PeekTokenKind())
            {
            case kTokenNone: return Fail(m_Members, base);
            // Commas are merely skipped, so {"a":1,} reads like {"a":1}.
            case kTokenComma: NextTokenKind(); continue;
            case kTokenObjectClose:
            {
                NextTokenKind();
                JsonTable table;
                table.Reserve(m_Members.size() - base);
                // Set runs in text order, so for a repeated key the last value wins at the first
                // one's place.
                for (size_t i = base; i < m_Members.size(); ++i)
                    table.Set(std::move(m_Members[i].first), std::move(m_Members[i].second));
                m_Members.resize(base);
                return JsonValue(std::move(table));
            }
            default: break;
            }
            std::optional<std::string> key = ReadString();
            // A missing key always comes with a cleared flag, so past this check the key can be
            // dereferenced.
            if (!m_Success)
                return Fail(m_Members, base);
            if (NextTokenKind() != kTokenColon)
            {
                m_Success = false;
                return Fail(m_Members, base);
            }
            JsonValue value = ReadValue();
            if (!m_Success)
                return Fail(m_Members, base);
            m_Members.emplace_back(std::move(*key), std::move(value));
        }
    }

    JsonValue ReadArray()
    {
        DepthScope depth(*this);
        if (m_Depth > JsonCodec::kMaxDepth)
        {
            m_Success = false;
            return JsonValue();
        }
        // Works like the member stack: elements of enclosing arrays lie below base and stay
        // untouched.
        const size_t base = m_Elements.size();
        NextTokenKind(); // the left bracket
        for (;;)
        {
            switch (PeekTokenKind())
            {
            case kTokenNone: return Fail(m_Elements, base);
            case kTokenComma: NextTokenKind(); continue;
            case kTokenArrayClose:
            {
                NextTokenKind();
                // The elements are moved out, and the resize then drops the emptied ones left on
                // the stack.
                JsonList list(std::make_move_iterator(m_Elements.begin() + ptrdiff_t(base)), std::make_move_iterator(m_Elements.end()));
                m_Elements.resize(base);
                return JsonValue(std::move(list));
            }
            default: break;
            }
            JsonValue value = ReadValue();
            if (!m_Success)
                return Fail(m_Elements, base);
            m_Elements.push_back(std::move(value));
        }
    }

    // Clears the flag and drops what the failed container had gathered.
    template<class Stack>
    JsonValue Fail(Stack& stack, size_t base)
    {
        m_Success = false;
        stack.resize(base);
        return JsonValue();
    }

    // The four hexadecimal digits at the position as a UTF-16 unit, or -1.
    int32_t ReadHexUnit(size_t at) const
    {
        int32_t unit = 0;
        for (size_t i = 0; i < 4; ++i)
        {
            const int digit = HexDigitOrNone(m_Text[at + i]);
            if (digit < 0)
                return -1;
            unit = unit * 16 + digit;
        }
        return unit;
    }

    // Reads a string; the character at the position (after blanks) is taken as its opening quote.
    // Text that ends inside the string gives no string; a bad hexadecimal escape gives the empty text.
    std::optional<std::string> ReadString()
    {
        SkipBlanks();
        ++m_Position; // the opening quote, whatever it is
        std::string out;
        for (;;)
        {
            // A run of plain characters at once.
            const size_t start = m_Position;
            // Stops at a quote, a backslash or a byte outside ASCII. Raw control characters, line
            // breaks among them, pass into the string as they are.
            while (m_Position < m_Text.size() && m_Text[m_Position] != '"' && m_Text[m_Position] != '\\' && uint8_t(m_Text[m_Position]) < 0x80)
                ++m_Position;
            out.append(m_Text.data() + start, m_Position - start);
            if (m_Position < m_Text.size() && uint8_t(m_Text[m_Position]) >= 0x80)
            {
                // Text that is no valid UTF-8 gives the replacement character, so every string
                // the reader makes is valid UTF-8 (and keys stay distinct when written).
                AppendUtf8(out, NextCodePoint(m_Text, m_Position));
                continue;
            }
            if (m_Position >= m_Text.size())
            {
                m_Success = false;
                return std::nullopt;
            }
            // Only a quote or a backslash can stand here, since the run stopped at it and other
            // bytes were handled above.
            if (m_Text[m_Position++] == '"')
                return out;
            if (m_Position == m_Text.size())
            {
                m_Success = false;
                return std::nullopt;
            }
            const char escaped = m_Text[m_Position++];
            switch (escaped)
            {
            case '"':
            case '\\':
            case '/': out += escaped; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u':
            {
                if (m_Text.size() - m_Position < 4)
                {
                    m_Success = false;
                    return std::nullopt;
                }
                const int32_t unit = ReadHexUnit(m_Position);
                if (unit < 0)
                {
                    m_Success = false;
                    return std::string();
                }
                m_Position += 4;
                uint32_t codePoint = uint32_t(unit);
                if (unit >= 0xd800 && unit <= 0xdbff)
                {
                    // A high surrogate makes one character with the escaped low surrogate after it;
                    // alone it cannot be held in UTF-8.
                    codePoint = kReplacementCharacter;
                    // Six more characters are needed: the backslash, the u and four digits.
                    if (m_Text.size() - m_Position >= 6 && m_Text[m_Position] == '\\' && m_Text[m_Position + 1] == 'u')
                    {
                        const int32_t low = ReadHexUnit(m_Position + 2);
                        if (low >= 0xdc00 && low <= 0xdfff)
                        {
                            // Each half carries ten bits: d83d gives 0x3d, shifted to 0xf400, and
                            // de00 gives 0x200, so with 0x10000 the result is 0x1f600.
                            codePoint = 0x10000 + ((uint32_t(unit) - 0xd800) << 10) + (uint32_t(low) - 0xdc00);
                            m_Position += 6;
                        }
                    }
                }
                else if (unit >= 0xdc00 && unit <= 0xdfff)
                    codePoint = kReplacementCharacter;
                AppendUtf8(out, codePoint);
                break;
            }
            default: break; // an unknown escape gives nothing
            }
        }
    }

    // The text decides the kind: with a point the number is a Float, without one an Int32 or
    // Int64. An exponent therefore needs a point, since 1e5 goes to the integer parser, which
    // stops at the e and fails.
    JsonValue ReadNumber()
    {
        SkipBlanks();
        const size_t start = m_Position;
        while (m_Position < m_Text.size() && IsNumberChar(m_Text[m_Position]))
            ++m_Position;
        const char* first = m_Text.data() + start;
        const char* last = m_Text.data() + m_Position;
        const size_t length = m_Position - start;
        if (std::memchr(first, kDecimalPoint, length) != nullptr)
        {
            float value = 0.0f;
            const char* from = first;
            if (from != last && *from == '+')
                ++from;
            const auto result = std::from_chars(from, last, value, std::chars_format::general);
            // The parser must use up the whole run, so 1.2.3 fails after 1.2. A value beyond the
            // range of float fails as well.
            if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
            {
                m_Success = false;
                return JsonValue(0.0f);
            }
            return JsonValue(value);
        }
        int64_t value = 0;
        const auto result = std::from_chars(first, last, value);
        const bool parsed = result.ec == std::errc() && result.ptr == last;
        // Up to ten characters the size of the value picks the kind: 2000000000 becomes an Int32,
        // 3000000000 an Int64. Longer text gives an Int64 whatever its value.
        if (length <= 10)
        {
            // Ten characters hold every 32-bit integer; a ten-digit value beyond them is kept as
            // a 64-bit integer rather than refused.
            if (!parsed)
            {
                m_Success = false;
                return JsonValue(int32_t(0));
            }
            if (value >= INT32_MIN && value <= INT32_MAX)
                return JsonValue(int32_t(value));
            return JsonValue(value);
        }
        // Also reached when the digits overflow 64 bits.
        if (!parsed)
        {
            m_Success = false;
            return JsonValue(int64_t(0));
        }
        return JsonValue(value);
    }

    std::string_view m_Text;
    size_t m_Position = 0;
    int m_Depth = 0;
    // Work stacks shared by all nesting levels; each read leaves them at the size it found, on
    // failure too.
    std::vector<JsonTable::Entry> m_Members;
    JsonList m_Elements;
    bool& m_Success;
};

// ---- Writer ---------------------------------------------------------------------------------------

constexpr char kElementSeparator = ',';
constexpr char kKeySeparator = ':';

void AppendUnitEscape(std::string& out, uint32_t unit)
{
    static const char kHex[] = "0123456789abcdef";
    const char escape[6] = { '\\', 'u', kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15], kHex[unit & 15] };
    out.append(escape, 6);
}

// The characters that may stand unescaped. Leaving out everything above 126 is what keeps the
// output pure ASCII.
bool IsPlainCharacter(uint8_t c) { return c >= 32 && c <= 126 && c != '"' && c != '\\'; }

void WriteString(std::string& out, std::string_view text)
{
    out += '"';
    size_t i = 0;
    while (i < text.size())
    {
        const size_t start = i;
        while (i < text.size() && IsPlainCharacter(uint8_t(text[i])))
            ++i;
        out.append(text.data() + start, i - start);
        if (i == text.size())
            break;
        const char c = text[i];
        switch (c)
        {
        // The continue belongs to the outer loop, so a short escape never reaches the general one
        // below.
        case '\b': out += "\\b"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        case '\n': out += "\\n"; ++i; continue;
        case '\f': out += "\\f"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        case '"': out += "\\\""; ++i; continue;
        case '\\': out += "\\\\"; ++i; continue;
        default: break;
        }
        // Every other character as the escapes of its UTF-16 units.
        const uint32_t codePoint = NextCodePoint(text, i);
        if (codePoint >= 0x10000)
        {
            // Splits the code point into a surrogate pair: 0x1f600 less 0x10000 is 0xf600, whose
            // upper ten bits give d83d and lower ten de00. Smaller code points are never
            // surrogates, since NextCodePoint replaces those.
            AppendUnitEscape(out, 0xd800 + ((codePoint - 0x10000) >> 10));
            AppendUnitEscape(out, 0xdc00 + ((codePoint - 0x10000) & 0x3ff));
        }
        else
            AppendUnitEscape(out, codePoint);
    }
    out += '"';
}

template<class T>
void AppendInteger(std::string& out, T value)
{
    // Room enough for the longest 64-bit value, which takes 20 characters with its sign. The text
    // gets no terminating zero, so its length comes from the result pointer.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, size_t(result.ptr - buffer));
}

// A float or double in the shortest text that reads back as the same value: whole values below
// 1e15 as integers, others with a point, so that the reader takes them as numbers again.
template<class T>
bool WriteNumber(std::string& out, T value)
{
    // JSON has no text for infinity or NaN; the refusal travels up through WriteValue and leaves
    // the whole encoding without a result.
    if (!std::isfinite(value))
        return false;
    // The bound keeps the conversion to 64 bits in range. A Float of 2.0 is written as 2, which
    // the reader takes as an Int32.
    if (value == std::trunc(value) && std::fabs(value) < T(1e15))
    {
        AppendInteger(out, int64_t(value));
        return true;
    }
    char buffer[48];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    const std::string_view text(buffer, size_t(result.ptr - buffer));
    const size_t exponent = text.find('e');
    // The shortest form of 1e20 is 1e+20, which the reader would treat as an integer and refuse;
    // it is written as 1.0e+20.
    if (exponent != std::string_view::npos && text.find(kDecimalPoint) == std::string_view::npos)
    {
        out.append(text.substr(0, exponent));
        out += ".0";
        out.append(text.substr(exponent));
    }
    else
        out.append(text);
    return true;
}

// Appends as it goes, so after a failure the output holds an unfinished piece that the caller has
// to discard.
bool WriteValue(std::string& out, const JsonValue& value, int depth)
{
    switch (value.GetKind())
    {
    case JsonValue::Kind::String: WriteString(out, *value.AsString()); return true;
    case JsonValue::Kind::Table:
    {
        // Depth starts at 0 here and at 1 in the reader, so this test admits exactly as many
        // levels as the reader's.
        if (depth >= JsonCodec::kMaxDepth)
            return false;
        out += '{';
        bool first = true;
        // Members go out in entry order, so decoding and encoding again keeps the order of the
        // keys.
        for (const JsonTable::Entry& entry : value.AsTable()->Entries())
        {
            if (!first)
                out += kElementSeparator;
            first = false;
            WriteString(out, entry.first);
            out += kKeySeparator;
            if (!WriteValue(out, entry.second, depth + 1))
                return false;
        }
        out += '}';
        return true;
    }
    case JsonValue::Kind::List:
    {
        if (depth >= JsonCodec::kMaxDepth)
            return false;
        out += '[';
        bool first = true;
        for (const JsonValue& element : *value.AsList())
        {
            if (!first)
                out += kElementSeparator;
            first = false;
            if (!WriteValue(out, element, depth + 1))
                return false;
        }
        out += ']';
        return true;
    }
    case JsonValue::Kind::Int32: AppendInteger(out, *value.AsInt32()); return true;
    case JsonValue::Kind::Int64: AppendInteger(out, *value.AsInt64()); return true;
    case JsonValue::Kind::Float: return WriteNumber(out, *value.AsFloat());
    case JsonValue::Kind::Double: return WriteNumber(out, *value.AsDouble());
    case JsonValue::Kind::Bool: out += *value.AsBool() ? "true" : "false"; return true;
    case JsonValue::Kind::Null: out += "null"; return true;
    }
    return false;
}
} // namespace jsoncodec_detail

namespace JsonCodec
{
// The flag stays local, so the caller cannot tell the text null from text that failed with a null
// value; DecodeTextChecked reports the difference.
JsonValue DecodeText(std::string_view text)
{
    bool success = true;
    return DecodeTextChecked(text, success);
}

JsonValue DecodeTextChecked(std::string_view text, bool& success)
{
    // Set here because the reader only clears the flag, whatever the caller's variable held
    // before.
    success = true;
    jsoncodec_detail::Reader reader(text, success);
    // Reads a single value; what follows it in the text is not looked at and does not count as a
    // failure.
    return reader.ReadValue();
}

// Each byte above 127 becomes one question mark, so a two-byte UTF-8 character turns into two.
// With size 0 the pointer is not read.
JsonValue DecodeAscii(const uint8_t* bytes, size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = bytes[i] > 127 ? '?' : char(bytes[i]);
    return DecodeText(text);
}

JsonValue DecodeAscii(const std::vector<uint8_t>& bytes) { return DecodeAscii(bytes.data(), bytes.size()); }

std::optional<std::string> EncodeValue(const JsonValue& value)
{
    std::string out;
    out.reserve(jsoncodec_detail::kBuilderCapacity);
    // The partly written text is dropped on failure, so a caller gets either a complete document
    // or nothing.
    if (!jsoncodec_detail::WriteValue(out, value, 0))
        return std::nullopt;
    return out;
}
} // namespace JsonCodec
} // namespace Game
