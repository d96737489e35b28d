#include "Game/Tables/Shared/NumberText.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Platform/ScriptRuntime/ScriptNumbers.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptApi/Core/Logging.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace Game::NumberText
{
namespace numbertext
{
namespace lit = GameLiterals::NumberTexts;

void LogNotFinite()
{
    OrvexEngine::Debug::LogError(ScriptStringNew(lit::kAmountNotFiniteLog).Get());
}

// digits x 10^exponent, divided by 10^shift, in plain text without trailing zeros.
std::string PlainDecimal(bool negative, std::string digits, int exponent, int shift)
{
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return lit::kAmountZeroText;
    digits.erase(0, first);
    // Trailing zeros of the digits move into the exponent, so the point never leaves them behind.
    while (digits.size() > 1 && digits.back() == '0')
    {
        digits.pop_back();
        ++exponent;
    }
    exponent -= shift;
    std::string text = negative ? "-" : "";
    const long pointAt = long(digits.size()) + exponent; // digits before the decimal point
    if (exponent >= 0)
        text += digits + std::string(size_t(exponent), '0');
    else if (pointAt <= 0)
        text += "0." + std::string(size_t(-pointAt), '0') + digits;
    else
        text += digits.substr(0, size_t(pointAt)) + "." + digits.substr(size_t(pointAt));
    return text;
}

// The abbreviation over the value's decimal digits: the range is chosen on the decimal value and
// the quotient handed to the formatter is the double nearest the exact decimal quotient, whose
// own shortest text is that quotient's digits.
std::string AbbreviateDecimal(const std::function<std::string(int)>& shifted, const std::string& thousandsFormat,
                              const std::string& millionsFormat);

std::string Trimmed(std::string text)
{
    const std::string trim = GameLiterals::NumberTexts::kAbbrevTrimText;
    if (trim.empty())
        return text;
    for (size_t at = text.find(trim); at != std::string::npos; at = text.find(trim, at))
        text.erase(at, trim.size());
    return text;
}

// The unit format applied to the quotient through the runtime's composite formatter, so a format
// may carry a numeric pattern ("{0:N1}"), an alignment or escaped braces; a malformed one raises
// the format error.
std::string Formatted(const std::string& format, double quotient)
{
    ScriptRef<ScriptObject> boxed = ScriptValueBox(ScriptGetCorlibClasses().doubleClass, &quotient);
    ScriptObject* args[] = { boxed.Get() };
    ScriptRef<ScriptString> text = ScriptStringFormat(ScriptStringNew(format.c_str()).Get(), args, 1);
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}
} // namespace numbertext

std::string numbertext::AbbreviateDecimal(const std::function<std::string(int)>& shifted, const std::string& thousandsFormat,
                                          const std::string& millionsFormat)
{
    const std::string plain = shifted(0);
    const double value = std::strtod(plain.c_str(), nullptr);
    if (!(value >= 1000.0))
        return plain;
    const bool thousands = value < 1000000.0;
    const double quotient = std::strtod(shifted(thousands ? 3 : 6).c_str(), nullptr);
    return Trimmed(Formatted(thousands ? thousandsFormat : millionsFormat, quotient));
}

std::string DecimalText(double value, int shift, int significantDigits)
{
    if (!std::isfinite(value))
    {
        numbertext::LogNotFinite();
        return numbertext::lit::kAmountZeroText;
    }
    // The exponent form rounds the binary value to the digits the type carries, as a decimal
    // number taken from it would.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*e", significantDigits - 1, std::fabs(value));
    const std::string text = buffer;
    const size_t e = text.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    const int exponent = std::atoi(text.c_str() + e + 1) - int(digits.size()) + 1;
    return numbertext::PlainDecimal(value < 0.0, digits, exponent, shift);
}

std::string Abbreviate(double value, const std::string& thousandsFormat, const std::string& millionsFormat, const std::string&)
{
    if (!std::isfinite(value))
        return DecimalText(value);
    return numbertext::AbbreviateDecimal([value](int shift) { return DecimalText(value, shift); }, thousandsFormat, millionsFormat);
}

std::string Abbreviate(float value, const std::string& thousandsFormat, const std::string& millionsFormat, const std::string&)
{
    // A float carries seven significant digits: 0.1f reads as 0.1 and not as the double nearest it.
    if (!std::isfinite(value))
        return DecimalText(value);
    return numbertext::AbbreviateDecimal([value](int shift) { return DecimalText(double(value), shift, 7); }, thousandsFormat,
                                         millionsFormat);
}

std::string Abbreviate(int32_t value, const std::string& thousandsFormat, const std::string& millionsFormat, const std::string& thirdFormat)
{
    return Abbreviate(int64_t(value), thousandsFormat, millionsFormat, thirdFormat);
}

std::string Abbreviate(int64_t value, const std::string& thousandsFormat, const std::string& millionsFormat, const std::string&)
{
    // Integers exactly, every digit of the 64-bit range kept.
    const bool negative = value < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    const std::string digits = std::to_string(magnitude);
    return numbertext::AbbreviateDecimal([&](int shift) { return numbertext::PlainDecimal(negative, digits, 0, shift); }, thousandsFormat,
                                         millionsFormat);
}

std::string Abbreviate(double value)
{
    namespace lit = GameLiterals::NumberTexts;
    return Abbreviate(value, lit::kAbbrevThousandsFormat, lit::kAbbrevMillionsFormat, lit::kAbbrevThirdFormat);
}

std::string FormatNumber(double value)
{
    if (!std::isfinite(value))
        return DecimalText(value);
    return GameUtility::FormatNumber(value);
}

std::string FormatAmount(double value)
{
    if (!std::isfinite(value))
        return DecimalText(value);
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
    // Every number style but hexadecimal, in the game's culture (the invariant one: "," groups,
    // "." decimals, the general currency sign).
    constexpr uint32_t kAnyStyle = kScriptStyleFloat | kScriptStyleThousands | kScriptStyleParentheses | kScriptStyleTrailingSign |
                                   kScriptStyleCurrencySymbol;
    double parsed = 0.0;
    // "NaN", "Infinity" and too large a number are not amounts: no screen shows them.
    if (!ScriptTryParseDouble(text, kAnyStyle, parsed) || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}
} // namespace Game::NumberText
