// The game helpers' text operations the network layer and the screens use. Main thread.
#pragma once

#include <string>
#include <vector>

namespace Game
{
// The shortest decimal text that reads back as the value ("999.999", "1000", "0.5").
std::string PlainNumberText(double value);
// The same for a single-precision value: its own shortest text ("12.5", "0.1", not the double's
// digits of the float).
std::string PlainNumberText(float value);
// The fields between separators, empty ones included: n separators give n + 1 fields, and an
// empty text one empty field.
std::vector<std::string> SplitFields(const std::string& text, char separator);
// The text without blanks (space, tab, line breaks, vertical tab, form feed) at either end.
std::string TrimBlanks(const std::string& text);
// The composite format with every "{n}" replaced by values[n]; a placeholder without a value
// stays as it is.
std::string FormatComposite(const std::string& format, const std::vector<std::string>& values);
// The UTF-8 text upper-cased in the root locale (the same in every language the player picks);
// bytes that are not UTF-8 become U+FFFD.
std::string UpperCaseRoot(const std::string& text);
// The same lower-cased: every letter by its full case rules, not only A-Z.
std::string LowerCaseRoot(const std::string& text);
} // namespace Game
