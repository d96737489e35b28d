// The user's preferred language as the engine's language number (0-41, 42 unknown), from the
// locale environment of this machine (LANGUAGE, then LC_ALL, then LANG). Computed once and
// kept; any thread after the first call.
#pragma once

#include <cstdint>

constexpr int32_t kSystemLanguageUnknown = 42;

int32_t GetSystemLanguage();

// A locale value ("de_DE.UTF-8", "zh_TW", "pt-BR") in the hyphenated form the language rule
// reads: encoding and modifier dropped, '_' turned into '-', Chinese regions turned into
// their script ("zh_CN", "zh_SG" -> "zh-Hans"; "zh_TW", "zh_HK" keep their region).
// LANGUAGE lists several, separated by ':'; the first is used.
const char* NormalizeLocaleName(const char* locale, char* buffer, unsigned bufferSize);
// The number of a hyphenated preferred-language name: "zh-Hans" 40; "zh-Hant", "zh-HK",
// "zh-TW" 41; else by its first two letters; 42 when nothing matches.
int32_t LanguageNumberFromName(const char* name);
// The environment rule on given values (null for unset).
int32_t SystemLanguageFromEnvironment(const char* language, const char* lcAll, const char* lang);
