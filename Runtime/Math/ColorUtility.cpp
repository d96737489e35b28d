/*
 * Turns colour names, hex strings and temperatures into colours, converts channels between gamma
 * and linear space, and reports the project's colour space. Only the colour space depends on
 * shared state, a function pointer kept in an atomic; the other functions work from their
 * arguments and constant tables. ParseHtmlColor chooses between the name table and the hex parser
 * by the first character.
 */
#include "Runtime/Math/ColorUtility.h"

#include "Runtime/Core/StringUtilities.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace colorutility_detail
{
// Null until a query is installed, and GetColorSpace then answers -1.
std::atomic<ColorSpaceQuery> s_ColorSpaceQuery{ nullptr };

struct NamedColor
{
    const char* name;
    Color32 color;
};

// Search order matters only for the two pairs of aliases, which share their values.
const NamedColor kHtmlColorNames[] = {
    { "red", Color32(255, 0, 0, 255) },
    { "cyan", Color32(0, 255, 255, 255) },
    { "blue", Color32(0, 0, 255, 255) },
    { "darkblue", Color32(0, 0, 160, 255) },
    { "lightblue", Color32(173, 216, 230, 255) },
    { "purple", Color32(128, 0, 128, 255) },
    { "yellow", Color32(255, 255, 0, 255) },
    { "lime", Color32(0, 255, 0, 255) },
    { "fuchsia", Color32(255, 0, 255, 255) },
    { "white", Color32(255, 255, 255, 255) },
    { "silver", Color32(192, 192, 192, 255) },
    { "grey", Color32(128, 128, 128, 255) },
    { "black", Color32(0, 0, 0, 255) },
    { "orange", Color32(255, 165, 0, 255) },
    { "brown", Color32(165, 42, 42, 255) },
    { "maroon", Color32(128, 0, 0, 255) },
    { "green", Color32(0, 128, 0, 255) },
    { "olive", Color32(128, 128, 0, 255) },
    { "navy", Color32(0, 0, 128, 255) },
    { "teal", Color32(0, 128, 128, 255) },
    { "aqua", Color32(0, 255, 255, 255) },
    { "magenta", Color32(255, 0, 255, 255) },
};
// Keeps the table in step with the number of names the header promises.
static_assert(sizeof(kHtmlColorNames) / sizeof(kHtmlColorNames[0]) == 22);

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

float ClampChannel(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The caller has already checked that text[0] is '#'; length counts it. Output is written only on
// success.
bool ParseHexColor(const char* text, size_t length, Color32& output)
{
    if (length > 9)
        return false;
    for (size_t i = 1; i < length; ++i)
        if (!IsHexDigit(text[i]))
            return false;
    // Short forms double each digit: "#f008" becomes "#ff000088", so alpha is 0x88 = 136. The
    // longest result is nine characters plus the terminator, which fills the buffer. The expanded
    // length is 7 or 9, so the call recurses only once.
    if (length == 4 || length == 5)
    {
        char expanded[10];
        expanded[0] = '#';
        for (size_t i = 1; i < length; ++i)
            expanded[2 * i - 1] = expanded[2 * i] = text[i];
        const size_t expandedLength = 2 * length - 1;
        expanded[expandedLength] = 0;
        return ParseHexColor(expanded, expandedLength, output);
    }
    if (length != 7 && length != 9)
        return false;
    // Alpha stays 255 when the text gives only three bytes.
    uint8_t bytes[4] = { 255, 255, 255, 255 };
    // Integer division drops the '#' from the count: 7 / 2 = 3 bytes, 9 / 2 = 4.
    HexStringToBytes(text + 1, length / 2, bytes);
    output = Color32(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}
} // namespace colorutility_detail

void SetColorSpaceQuery(ColorSpaceQuery query)
{
    colorutility_detail::s_ColorSpaceQuery.store(query);
}

ColorSpaceQuery GetColorSpaceQuery() { return colorutility_detail::s_ColorSpaceQuery.load(); }

int GetColorSpace()
{
    // Loaded once, so the null test and the call see the same pointer even if another thread
    // replaces it in between.
    const ColorSpaceQuery query = colorutility_detail::s_ColorSpaceQuery.load();
    return query ? query() : -1;
}

ColorRGBA CorrelatedColorTemperatureToRGB(float kelvin)
{
    using colorutility_detail::ClampChannel;
    // Thousands of kelvin, held within 1 to 40.
    const float t = kelvin < 1000.0f ? 1.0f : std::min(kelvin, 40000.0f) / 1000.0f;
    const float t2 = t * t;
    float red, green, blue;
    if (t < 6.57f)
    {
        red = 1.0f;
        green = (111.543f * t2 + 414.271f * t - 399.809f) / (84.7356f * t2 + 164.143f * t + 2779.24f);
    }
    else
    {
        red = (0.000633715f * t2 + 0.216422f * t + 1.35651f) / (0.918711f * t - 3.24223f);
        green = (0.689955f * t2 + 734.616f * t + 1370.38f) / (1699.87f * t - 4625.69f);
    }
    if (t > 6.57f)
        blue = 1.0f;
    else
        blue = (183.62f * t2 - 523.53f * t + 348.963f) / (78.8614f * t2 - 214.52f * t + 2848.82f);
    // The fits can leave the range: at 1500 K blue comes out near -0.009 and is clamped to 0.
    return ColorRGBA(ClampChannel(red), ClampChannel(green), ClampChannel(blue), 1.0f);
}

bool ParseHtmlColor(const core::string& text, Color32& output)
{
    // Set first, so that each failing return below leaves opaque white.
    output = Color32(255, 255, 255, 255);
    const char* chars = text.c_str();
    // Empty text also takes the name search, where it matches nothing.
    if (text.size() == 0 || chars[0] != '#')
    {
        for (const auto& named : colorutility_detail::kHtmlColorNames)
        {
            if (CompareStringsNoCase(chars, named.name) == 0)
            {
                output = named.color;
                return true;
            }
        }
        return false;
    }
    Color32 parsed;
    if (!colorutility_detail::ParseHexColor(chars, text.size(), parsed))
        return false;
    output = parsed;
    return true;
}

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

// Negative input gives 0 here, while GammaToLinearSpace scales it linearly, so negative values do
// not survive a round trip.
float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}
