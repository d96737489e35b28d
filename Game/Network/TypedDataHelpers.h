// Stateless helpers over the game-server clients' data objects: numbers read whatever type the
// server gave them (older-client data objects and newer-client arrays; ReadNumber over typed
// objects is RequestParameters'), the older client's data objects printed for the debug log,
// the typed-object put helpers, and chaining dictionary edits. Main thread (they log through the script-side log).
#pragma once

#include "Game/Network/GameRequest.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Legacy/LegacyDataObject.h"

#include <string>

namespace Game
{
namespace TypedDataHelpers
{
// The chaining put helpers and ReadNumber are RequestParameters' own, offered here in the same
// order so screens reach every typed-object edit through one helper set.
using RequestParameters::WithValue;
using RequestParameters::WithBool;
using RequestParameters::WithBoolArray;
using RequestParameters::WithByte;
using RequestParameters::WithByteArray;
using RequestParameters::WithShort;
using RequestParameters::WithShortArray;
using RequestParameters::WithDouble;
using RequestParameters::WithDoubleArray;
using RequestParameters::WithFloat;
using RequestParameters::WithFloatArray;
using RequestParameters::WithInt;
using RequestParameters::WithIntArray;
using RequestParameters::WithLong;
using RequestParameters::WithLongArray;
using RequestParameters::WithNull;
using RequestParameters::WithArray;
using RequestParameters::WithObject;
using RequestParameters::WithText;
using RequestParameters::WithTextArray;
using RequestParameters::WithLongText;
using RequestParameters::WithClass;
using RequestParameters::ReadNumber;

// One line per key ("<type> <key> = <value>", indented by depth tabs), nested objects one level
// deeper; a null object gives the empty text.
std::string PrintLegacyObject(const LegacyDataObject* object, int32_t depth);
// The number under the key: numbers as they are, texts parsed (a failure: one warning and 0),
// anything else 0. A missing key or null value raises the null-reference error.
double ReadLegacyNumber(const LegacyDataObject& object, const std::string& key);
// The element's number: 0 for a null array or an index outside it; texts parsed; a failure is
// one warning and 0.
double ReadArrayNumber(const TypedArray* array, int32_t index);

template<class Dictionary, class Key, class Value>
Dictionary& SetEntry(Dictionary& dictionary, const Key& key, Value&& value)
{
    dictionary[key] = std::forward<Value>(value);
    return dictionary;
}

template<class Dictionary, class Key>
Dictionary& RemoveEntry(Dictionary& dictionary, const Key& key)
{
    dictionary.erase(key);
    return dictionary;
}
} // namespace TypedDataHelpers
} // namespace Game
