/*
 * Holds the saved preferences as raw texts in a map and mirrors them to the player preferences.
 * Load fills the map slot by slot and passes readable sound and language choices on to
 * SoundController and Localization. SetValue changes only the map, SaveValue also writes the one
 * key, and Save writes every slot. Load has to come before Save: with an empty map GetValue gives
 * empty texts, and Save would write those over the stored ones.
 */
#include "Game/Services/CredentialStore.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SoundController.h"
#include "ScriptApi/Platform/PlayerPrefs.h"

#include <algorithm>
#include <cctype>

namespace Game
{
namespace
{
namespace L = GameLiterals::Services;

std::string StoredText(const char* key)
{
    ScriptRef<ScriptString> text = OrvexEngine::PlayerPrefs::GetString(ScriptStringNew(key).Get());
    // A null string becomes an empty text, which Load treats as a missing slot.
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

void Store(const char* key, const std::string& text)
{
    OrvexEngine::PlayerPrefs::SetString(ScriptStringNew(key).Get(), ScriptStringNew(text.c_str()).Get());
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    const std::string other = b;
    // The size test comes first because std::equal reads as many characters from other as a holds.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char can hold, hence the
               // casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

const char* CredentialStore::KeyOf(PreferenceSlot slot)
{
    // The slot's number is the index into the key table, so renumbering an enumerator would point
    // it at another slot's key.
    return L::kPreferenceKeys[int32_t(slot)];
}

std::string CredentialStore::DefaultValue(int32_t slot)
{
    switch (slot)
    {
    case 0:
    case 1:
    case 2:
    case 4: return L::kTrueText;
    case 3: return L::kFalseText;
    case 5: return L::kLanguageNames[0];
    default: return std::string();
    }
}

std::optional<bool> CredentialStore::ParseBool(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n\v\f");
    if (begin == std::string::npos)
        return std::nullopt;
    // A non-blank character exists here, so the last one is found too: " FALSE " has begin 1 and
    // last 5, giving length 5.
    const std::string trimmed = text.substr(begin, text.find_last_not_of(" \t\r\n\v\f") - begin + 1);
    if (EqualsNoCase(trimmed, L::kTrueText))
        return true;
    if (EqualsNoCase(trimmed, L::kFalseText))
        return false;
    return std::nullopt;
}

bool CredentialStore::Load()
{
    values.clear();
    for (const PreferenceSlot slot : slots)
    {
        const std::string stored = StoredText(KeyOf(slot));
        if (stored.empty())
        {
            // The default goes into memory only; it reaches the player preferences with the next
            // Save.
            values[slot] = DefaultValue(int32_t(slot));
            continue;
        }
        // A text the strict parses refuse is kept but applies nothing.
        if (slot == PreferenceSlot::Language)
        {
            // The match is exact, letter case included, and the name's position in the list is the
            // language number.
            const auto* name = std::find_if(std::begin(L::kLanguageNames), std::end(L::kLanguageNames), [&](const char* n) { return stored == n; });
            if (name != std::end(L::kLanguageNames))
                Localization::SetLanguage(int32_t(name - std::begin(L::kLanguageNames)));
        }
        else if (slot == PreferenceSlot::MusicOn)
        {
            // The text says whether music is on while the controller takes muted, so "false"
            // mutes.
            if (const std::optional<bool> on = ParseBool(stored))
                SoundController::GetInstance()->SetMusicMuted(!*on);
        }
        else if (slot == PreferenceSlot::EffectsOn)
        {
            if (const std::optional<bool> on = ParseBool(stored))
                SoundController::GetInstance()->SetEffectsMuted(!*on);
        }
        values[slot] = stored;
    }
    return true;
}

void CredentialStore::Save() const
{
    for (const PreferenceSlot slot : slots)
        Store(KeyOf(slot), GetValue(slot));
}

bool CredentialStore::SetValue(PreferenceSlot slot, const std::string& text)
{
    // find is used because operator[] would create an entry for a slot that was never loaded.
    auto found = values.find(slot);
    if (found == values.end())
        return false;
    found->second = text;
    return true;
}

void CredentialStore::SaveValue(PreferenceSlot slot, const std::string& text)
{
    // The result is ignored: before a Load the map stays as it is and only the stored text
    // changes.
    SetValue(slot, text);
    Store(KeyOf(slot), text);
}

std::string CredentialStore::GetValue(PreferenceSlot slot) const
{
    auto found = values.find(slot);
    return found == values.end() ? std::string() : found->second;
}

bool CredentialStore::ReadBool(PreferenceSlot slot) const
{
    return ParseBool(GetValue(slot)).value_or(false);
}
} // namespace Game
