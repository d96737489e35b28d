#include "Runtime/TextRendering/RichText.h"

#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Math/ColorUtility.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace
{
// The tag table; a tag's kind is its position here.
const char* const kTagNames[] = { "b", "i", "color", "size", "material", "quad", "x", "y", "width", "height" };
constexpr int32_t kTagCount = 10;
constexpr int32_t kQuadKind = 5;
const int32_t kKindFlags[] = { kFormatBold, kFormatItalic, kFormatColor, kFormatSize, kFormatMaterial, kFormatImage, 0, 0, 0, 0 };

// The name's letters at position, A to Z folded; the whole code unit must equal the letter.
bool NameMatches(const uint16_t* text, int32_t length, int32_t position, const char* name, int32_t& end)
{
    int32_t at = position;
    for (const char* letter = name; *letter != '\0'; ++letter, ++at)
    {
        if (at >= length)
            return false;
        uint16_t unit = text[at];
        if (unit >= 'A' && unit <= 'Z')
            unit = uint16_t(unit + 32);
        if (unit != uint16_t(*letter))
            return false;
    }
    end = at;
    return true;
}

Color32 ColorValue(const core::string& value)
{
    Color32 color(255, 255, 255, 255);
    if (!ParseHtmlColor(value, color))
        color = Color32(255, 255, 255, 255);
    return color;
}

// The C library's formatted input with "%f", with the C locale's decimal point whatever the
// process locale: leading white space (\t \n \v \f \r included) is skipped, hexadecimal
// numbers, infinities and NaN are read, a value beyond the float range gives the infinity (or
// zero) the library stores, and the rest after the number is ignored. Nothing readable leaves
// the field as it was.
void ReadFloat(const core::string& value, float& out)
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    const locale_t previous = cLocale != locale_t(0) ? uselocale(cLocale) : locale_t(0);
    float parsed = 0.0f;
    const int read = std::sscanf(value.c_str(), "%f", &parsed);
    if (previous != locale_t(0))
        uselocale(previous);
    if (read == 1)
        out = parsed;
}
} // namespace

int32_t ParseTag(const uint16_t* text, int32_t length, int32_t& position, bool& closing)
{
    if (position < 0 || position >= length || text[position] != '<' || position + 1 == length)
        return -1;
    closing = text[position + 1] == '/';
    const int32_t nameStart = position + (closing ? 2 : 1);
    for (int32_t kind = 0; kind < kTagCount; ++kind)
    {
        int32_t end = 0;
        if (!NameMatches(text, length, nameStart, kTagNames[kind], end) || end >= length)
            continue;
        const uint16_t next = text[end];
        if ((next == '=' && !closing) || (next == ' ' && kind == kQuadKind) || next == '>')
        {
            position = end;
            return kind;
        }
    }
    return -1;
}

core::string ParseTagValue(const uint16_t* text, int32_t length, int32_t& position, bool stopAtSpace)
{
    core::string value;
    if (position >= length || text[position] != '=')
        return value;
    ++position;
    while (position < length && text[position] != '>' && !(stopAtSpace && text[position] == ' '))
        value += char(text[position++] & 0xFF);
    if (value.size() >= 3 && (value[0] == '\'' || value[0] == '"') && value[value.size() - 1] == value[0])
        value = core::string(value.c_str() + 1, value.size() - 2);
    return value;
}

void ParseQuadAttributes(const uint16_t* text, int32_t length, int32_t& position, TextFormatChange& change)
{
    while (position < length && text[position] != '>')
    {
        int32_t kind = -1, end = 0;
        for (int32_t k = 0; k < kTagCount && kind < 0; ++k)
            if (NameMatches(text, length, position, kTagNames[k], end) && end < length && text[end] == '=')
                kind = k;
        if (kind < 0 || kind == 0 || kind == 1 || kind == kQuadKind)
        {
            // Not an attribute: one character on (a skipped name's letters are read past alike).
            ++position;
            continue;
        }
        position = end;
        const core::string value = ParseTagValue(text, length, position, true);
        switch (kind)
        {
        case 2:
            change.flags |= kFormatColor;
            change.color = ColorValue(value);
            break;
        case 3:
            change.flags |= kFormatSize;
            change.size = StringToInt(value.c_str());
            break;
        case 4:
            change.flags |= kFormatMaterial;
            change.material = StringToInt(value.c_str());
            break;
        case 6: ReadFloat(value, change.imageRect.x); break;
        case 7: ReadFloat(value, change.imageRect.y); break;
        case 8: ReadFloat(value, change.imageRect.width); break;
        default: ReadFloat(value, change.imageRect.height); break;
        }
    }
}

bool ValidateTagNesting(const dynamic_array<TextFormatChange>& changes)
{
    dynamic_array<int32_t> open(kMemTempAlloc);
    for (const TextFormatChange& change : changes)
    {
        if ((change.flags & kFormatClosing) == 0)
        {
            open.push_back(change.flags);
            continue;
        }
        if (open.empty() || open.back() != (change.flags & ~kFormatClosing))
            return false;
        open.pop_back();
    }
    return open.empty();
}

void ParseRichText(const uint16_t* text, int32_t length, dynamic_array<TextFormatChange>& changes)
{
    changes.clear();
    int32_t p = 0;
    while (p < length)
    {
        int32_t position = p;
        bool closing = false;
        const int32_t kind = ParseTag(text, length, position, closing);
        if (kind < 0)
        {
            ++p;
            continue;
        }
        TextFormatChange change;
        change.start = p;
        // Attribute names used as tags keep the bare closing flag: they break the nesting.
        change.flags = kKindFlags[kind] | (closing || kKindFlags[kind] == 0 ? kFormatClosing : 0);
        if (!closing)
        {
            if (kind == 2)
                change.color = ColorValue(ParseTagValue(text, length, position, false));
            else if (kind == 3 || kind == 4)
            {
                const int32_t number = StringToInt(ParseTagValue(text, length, position, false).c_str());
                (kind == 3 ? change.size : change.material) = number;
            }
            else if (kind == kQuadKind)
                ParseQuadAttributes(text, length, position, change);
        }
        change.length = position - change.start + 1;
        changes.push_back(change);
        if (kind == kQuadKind && !closing)
        {
            // An image never opens a span.
            TextFormatChange end = change;
            end.flags |= kFormatClosing;
            end.length = 0;
            changes.push_back(end);
        }
        p = position + 1;
    }
    // Markup that does not nest formats nothing: the layout then shows every tag as text.
    if (!ValidateTagNesting(changes))
        changes.clear();
}
