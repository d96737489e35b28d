// The two character properties the GUI's texts need beyond ASCII, for UTF-16 code units (a
// surrogate is neither): whether a unit is a letter or a decimal digit by its general category,
// and its simple upper case without culture rules. Tables written by scripts/gen-unicode-tables.py.
// Any thread.
#pragma once

#include <cstdint>

namespace OrvexEngine
{
// General category Lu, Ll, Lt, Lm, Lo or Nd.
bool IsUnicodeLetterOrDigit(char16_t unit);
// The unit's simple upper-case mapping; the unit itself when it has none (or several units).
char16_t UnicodeSimpleUpper(char16_t unit);
} // namespace OrvexEngine
