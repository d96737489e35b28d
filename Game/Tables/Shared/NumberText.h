// NumberText: the table screens' amount texts: short amounts (thousands and millions
// abbreviated with the given unit formats), full amounts, and typed amounts read back. Main
// thread.
#pragma once

#include <cstdint>
#include <string>

namespace Game::NumberText
{
// The value as a decimal number of the significant digits its type carries (15 for a double),
// divided by 10^shift exactly, in plain text: no exponent, no group separators, no trailing
// zeros ("1.23456" for 1234.56 shifted by 3, "0.3" for 0.1 + 0.2). A value that is not finite
// gives "0" and a log line: no screen shows "nan" or "inf" as an amount.
std::string DecimalText(double value, int shift = 0, int significantDigits = 15);
// The value is taken as a decimal number (DecimalText) and every comparison and quotient below is
// decimal, so 1234.56 gives "1.23456K" and not the binary quotient's digits.
// Below 1000 (negatives included) the plain decimal text; below 1,000,000 the thousands format
// applied to value / 1000; else the millions format applied to value / 1,000,000. Each is a
// composite format of one argument, the quotient (its plain text for "{0}", or the numeric
// pattern it carries, "{0:N1}"); every occurrence of the trim text leaves the result; a malformed
// format raises the format error. The third format is taken and never reached.
std::string Abbreviate(double value, const std::string& thousandsFormat, const std::string& millionsFormat, const std::string& thirdFormat);
// A float is read at its own precision (1500.0f and 1500 give the same text).
std::string Abbreviate(float value, const std::string& thousandsFormat, const std::string& millionsFormat, const std::string& thirdFormat);
std::string Abbreviate(int32_t value, const std::string& thousandsFormat, const std::string& millionsFormat, const std::string& thirdFormat);
std::string Abbreviate(int64_t value, const std::string& thousandsFormat, const std::string& millionsFormat, const std::string& thirdFormat);
// The table's short amount with the screen's unit formats.
std::string Abbreviate(double value);
// Whole, thousands grouped ("1,234,568").
std::string FormatNumber(double value);
// Thousands grouped with up to two decimals ("1,234.5", "12").
std::string FormatAmount(double value);
// The table screens' amount text (FormatNumber's).
std::string FormatAmountText(double value);
// The display characters (group separators, blanks, currency marks) removed, the rest one
// decimal number; anything else raises the format error.
double ParseNumber(const std::string& text);
// A typed amount in any number style of the game's (invariant) culture: blanks around it, a
// leading or trailing sign, parentheses for a negative, group separators, a decimal point, an
// exponent and the currency sign "\u00A4"; false (and value untouched) for anything else, an
// empty text, "NaN", the infinities and a number too large for a double.
bool TryParseAmount(const std::string& text, double& value);
} // namespace Game::NumberText
