// The values of a newer-protocol request as the server records them: every entry of its
// parameter object with its key, kind and text, in put order.
#pragma once

#include "Tools/GameServer/GameExtension.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TypedObject;

namespace gameserver
{
std::vector<RequestValue> RequestValuesOf(const TypedObject& params);
// The texts of the integer and text values by key (what the older command handlers read).
std::map<std::string, std::string> IntAndTextValues(const std::vector<RequestValue>& values);
// The text of the first value under key (empty when there is none) and its whole number (0 when
// missing or not a number; a number's leading digits count, as the scripted rooms read them).
std::string ValueText(const std::vector<RequestValue>& values, const char* key);
int64_t ValueNumber(const std::vector<RequestValue>& values, const char* key);
// The first value under key, or null; its text read as a whole amount of chips (ParseAmount: no
// sign, no fraction, nothing after the digits), or none when it is missing or not one.
const RequestValue* FindValue(const std::vector<RequestValue>& values, const char* key);
std::optional<int64_t> ValueAmount(const std::vector<RequestValue>& values, const char* key);
// "key:kind=text" for each value, in order (for the tests' messages).
std::vector<std::string> ValueTexts(const std::vector<RequestValue>& values);
} // namespace gameserver
