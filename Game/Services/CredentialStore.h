// CredentialStore: the game's six saved preferences (sound effects, music, three switches and
// the language) as texts, in memory and in the player preferences, one key per slot. Load
// applies the stored sound and language choices. Main thread.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Game
{
enum class PreferenceSlot : int32_t
{
    EffectsOn = 0,
    MusicOn = 1,
    Option2 = 2,
    Option3 = 3, // the sign-out paths store the sign-out value here
    Option4 = 4,
    Language = 5,
};

struct CredentialStore : LazySingleton<CredentialStore>
{
    std::vector<PreferenceSlot> slots{PreferenceSlot::EffectsOn, PreferenceSlot::MusicOn, PreferenceSlot::Option2,
                                      PreferenceSlot::Option3,   PreferenceSlot::Option4, PreferenceSlot::Language};
    std::map<PreferenceSlot, std::string> values;

    // The slot's stored key.
    static const char* KeyOf(PreferenceSlot slot);
    // The default text; empty for a number outside 0 to 5.
    static std::string DefaultValue(int32_t slot);
    // Reads every slot (a missing or empty one takes its default and applies nothing); always true.
    bool Load();
    void Save() const;
    // Replaces a loaded slot's text (false when the slot is not loaded).
    bool SetValue(PreferenceSlot slot, const std::string& text);
    // SetValue, then the text is stored whether or not the slot was loaded.
    void SaveValue(PreferenceSlot slot, const std::string& text);
    std::string GetValue(PreferenceSlot slot) const;
    bool ReadBool(PreferenceSlot slot) const;

    // "True" / "False" in any letter case, blanks around; none otherwise.
    static std::optional<bool> ParseBool(const std::string& text);
};
} // namespace Game
