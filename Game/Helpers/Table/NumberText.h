// NumberText: the table screens' short amount text (thousands and millions abbreviated with
// the given unit formats). Main thread.
#pragma once

#include <string>

namespace Game::NumberText
{
// Below 1000 the plain decimal text; below 1,000,000 the thousands format applied to
// value / 1000; else the millions format applied to value / 1,000,000. Each format holds one
// "{0}", which takes the quotient's shortest text.
std::string Abbreviate(double value, const std::string& thousandsFormat, const std::string& millionsFormat, const std::string& thirdFormat);
// The table's short amount with the screen's unit formats.
std::string Abbreviate(double value);
// The table screens' amount text (FormatNumber's: whole, thousands grouped).
std::string FormatAmountText(double value);
// A typed amount in any number style: blanks around it, a sign, group separators, a decimal
// point and an exponent; false (and value untouched) for anything else or an empty text.
bool TryParseAmount(const std::string& text, double& value);
} // namespace Game::NumberText
