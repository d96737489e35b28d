/*
 * Turns amounts into short display text and reads typed amounts back into numbers. The Abbreviate
 * overloads lead to the double one, which picks plain, thousands or millions text by size, fills
 * the unit format through the script runtime and trims the result. The full-length formatters and
 * ParseNumber hand over to GameUtility, while TryParseAmount does its own checking. No state is
 * kept between calls.
 */
#include "Game/Helpers/Table/NumberText.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/GameLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Game::NumberText
{
namespace numbertext
{
std::string Trimmed(std::string text)
{
    const std::string trim = GameLiterals::NumberTexts::kAbbrevTrimText;
    // An empty search text matches at every position and erasing it moves nothing, so without this
    // return the loop would not end.
    if (trim.empty())
        return text;
    // The search resumes at the same index because the erase has moved the following text there.
    for (size_t at = text.find(trim); at != std::string::npos; at = text.find(trim, at))
        text.erase(at, trim.size());
    return text;
}

// The unit format applied to the quotient through the runtime's composite formatter, so a format
// may carry a numeric pattern ("{0:N1}"), an alignment or escaped braces; a malformed one raises
// the format error.
std::string Formatted(const std::string& format, double quotient)
{
    // The argument array holds a raw pointer, so this reference must keep the boxed number alive
    // until the formatter returns.
    ScriptRef<ScriptObject> boxed = ScriptValueBox(ScriptGetCorlibClasses().doubleClass, &quotient);
    ScriptObject* args[] = { boxed.Get() };
    ScriptRef<ScriptString> text = ScriptStringFormat(ScriptStringNew(format.c_str()).Get(), args, 1);
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}
} // namespace numbertext

std::string Abbreviate(double value, const std::string& thousandsFormat, const std::string& millionsFormat, const std::string&)
{
    // Written as a negated comparison so that NaN takes the plain path too, as does a negative
    // amount of whatever size.
    if (!(value >= 1000.0))
        return PlainNumberText(value);
    // 1500 passes 1.5 to the thousands format, and 999999 passes 999.999. 1000000 is the first
    // value for the millions format, as 1.
    if (value < 1000000.0)
        return numbertext::Trimmed(numbertext::Formatted(thousandsFormat, value / 1000.0));
    return numbertext::Trimmed(numbertext::Formatted(millionsFormat, value / 1000000.0));
}

std::string Abbreviate(float value, const std::string& thousandsFormat, const std::string& millionsFormat, const std::string& thirdFormat)
{
    // The float's own shortest digits, so 0.1f reads as 0.1 and not as the double nearest it.
    return Abbreviate(std::strtod(PlainNumberText(value).c_str(), nullptr), thousandsFormat, millionsFormat, thirdFormat);
}

std::string Abbreviate(int32_t value, const std::string& thousandsFormat, const std::string& millionsFormat, const std::string& thirdFormat)
{
    return Abbreviate(double(value), thousandsFormat, millionsFormat, thirdFormat);
}

std::string Abbreviate(int64_t value, const std::string& thousandsFormat, const std::string& millionsFormat, const std::string& thirdFormat)
{
    // Small amounts print straight from the integer. A large negative one goes on to the double
    // overload and comes out as plain text there.
    if (value > -1000 && value < 1000)
        return std::to_string(value);
    return Abbreviate(double(value), thousandsFormat, millionsFormat, thirdFormat);
}

std::string Abbreviate(double value)
{
    namespace lit = GameLiterals::NumberTexts;
    return Abbreviate(value, lit::kAbbrevThousandsFormat, lit::kAbbrevMillionsFormat, lit::kAbbrevThirdFormat);
}

std::string FormatNumber(double value)
{
    return GameUtility::FormatNumber(value);
}

std::string FormatAmount(double value)
{
    return GameUtility::FormatAmount(value);
}

std::string FormatAmountText(double value)
{
    return FormatNumber(value);
}

double ParseNumber(const std::string& text)
{
    return GameUtility::ParseNumber(text);
}

bool TryParseAmount(const std::string& text, double& value)
{
    std::string plain;
    // Commas are dropped wherever they stand, so "1,234.5" becomes "1234.5" and "1,2,3" reads as
    // 123.
    for (char c : TrimBlanks(text))
        if (c != ',')
            plain += c;
    // Needed because strtod on an empty text gives 0 and stops at its end, which the test below
    // would accept as a complete number.
    if (plain.empty())
        return false;
    // Only decimal text: no hexadecimal, no "inf" or "nan" words.
    for (char c : plain)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    char* end = nullptr;
    const double parsed = std::strtod(plain.c_str(), &end);
    // "1-2" stops the parser before the end, and "1e999" overflows to infinity; both are refused,
    // and value keeps what it held.
    if (end != plain.c_str() + plain.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}
} // namespace Game::NumberText
