// The saved preferences over the player preferences in a temporary folder.
#include "Game/Services/CredentialStore.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SoundController.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/PreferencesFolder.h"
#include "ScriptApi/Platform/PlayerPrefs.h"

#include <gtest/gtest.h>

namespace credentialstoretests
{
using namespace Game;
namespace L = GameLiterals::Services;

// Members are built in declaration order, so the scope and the folder exist before the store and
// before the sound controller is fetched.
struct StoreFixture
{
    gametest::GameScope scope;
    gametest::PreferencesFolder folder;
    CredentialStore store;
    SoundController* sound = SoundController::GetInstance();

    StoreFixture()
    {
        // The controller and the language are shared by the whole process, so each test starts
        // from unmuted sound and language 0.
        sound->effectsMuted = sound->musicMuted = false;
        // The field is set directly, which skips the label refresh that SetLanguage would run.
        Localization::CurrentLanguage = 0;
    }
    ~StoreFixture()
    {
        // A destructor's body runs before its members are destroyed, so the scope is still in
        // place for this reset.
        sound->effectsMuted = sound->musicMuted = false;
        Localization::CurrentLanguage = 0;
    }
    static void Stored(PreferenceSlot slot, const char* text)
    {
        // Writes under the slot's own key without going through the store, so the text is there
        // before Load and the map knows nothing of it.
        OrvexEngine::PlayerPrefs::SetString(ScriptStringNew(CredentialStore::KeyOf(slot)).Get(), ScriptStringNew(text).Get());
    }
};

TEST(CredentialStore, AnEmptyStoreLoadsTheDefaultsAndAppliesNothing)
{
    StoreFixture f;
    EXPECT_TRUE(f.store.Load());
    // Listed in slot order, since the loop uses the slot number as the index.
    const std::vector<std::string> expected = {"True", "True", "True", "False", "True", L::kLanguageNames[0]};
    for (int32_t slot = 0; slot < 6; ++slot)
        EXPECT_EQ(f.store.GetValue(PreferenceSlot(slot)), expected[size_t(slot)]) << slot;
    EXPECT_FALSE(f.sound->effectsMuted);
    EXPECT_FALSE(f.sound->musicMuted);
    EXPECT_EQ(Localization::GetLanguage(), 0);
    // 6 and -1 lie just outside the two ends of the slot range and reach the switch's default
    // branch.
    EXPECT_EQ(CredentialStore::DefaultValue(6), "");
    EXPECT_EQ(CredentialStore::DefaultValue(-1), "");
}

TEST(CredentialStore, StoredChoicesAreAppliedOnLoad)
{
    struct Case
    {
        const char* effects;
        const char* music;
        const char* language;
        bool effectsMuted;
        bool musicMuted;
        int32_t languageNumber;
    };
    // In the second row " FALSE " is trimmed and matched without regard to case, so effects are
    // off and effectsMuted is true, while "Thai" sits at position 7 of the language names.
    const Case cases[] = {
        {"True", "false", "Japanese", false, true, 5},
        {" FALSE ", "TRUE", "Thai", true, false, 7},
        {"yes", "0", "japanese", false, false, 0}, // refused by the strict parses: kept, not applied
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.effects);
        // A new fixture per case clears what the previous one applied: the third row expects
        // unmuted effects and language 0 right after the second muted them and chose 7.
        StoreFixture f;
        StoreFixture::Stored(PreferenceSlot::EffectsOn, c.effects);
        StoreFixture::Stored(PreferenceSlot::MusicOn, c.music);
        StoreFixture::Stored(PreferenceSlot::Language, c.language);
        f.store.Load();
        EXPECT_EQ(f.sound->effectsMuted, c.effectsMuted);
        EXPECT_EQ(f.sound->musicMuted, c.musicMuted);
        EXPECT_EQ(Localization::GetLanguage(), c.languageNumber);
        // The text comes back as stored, with the blanks of " FALSE " still around it.
        EXPECT_EQ(f.store.GetValue(PreferenceSlot::EffectsOn), c.effects);
        EXPECT_EQ(f.store.GetValue(PreferenceSlot::Language), c.language);
    }
}

TEST(CredentialStore, SaveValueWritesEvenBeforeALoad)
{
    StoreFixture f;
    EXPECT_FALSE(f.store.SetValue(PreferenceSlot::Option3, "x"));
    EXPECT_FALSE(f.store.ReadBool(PreferenceSlot::Option4)) << "nothing loaded";
    // The map is still empty, so this reaches the player preferences alone and the Load below is
    // what brings it into memory.
    f.store.SaveValue(PreferenceSlot::Option3, L::kSignOutValue);
    EXPECT_EQ(f.store.GetValue(PreferenceSlot::Option3), "") << "not loaded yet";
    f.store.Load();
    EXPECT_EQ(f.store.GetValue(PreferenceSlot::Option3), L::kSignOutValue);
    f.store.SaveValue(PreferenceSlot::Option4, "False");
    EXPECT_FALSE(f.store.ReadBool(PreferenceSlot::Option4));
    f.store.SaveValue(PreferenceSlot::Option4, "True");
    EXPECT_TRUE(f.store.ReadBool(PreferenceSlot::Option4));
    // Only memory changes here; "maybe" is written by the Save below.
    EXPECT_TRUE(f.store.SetValue(PreferenceSlot::Option2, "maybe"));
    EXPECT_FALSE(f.store.ReadBool(PreferenceSlot::Option2)) << "an unparsable text reads as false";
    f.store.Save();
    // A second store has its own map, so what it returns after Load was read from the player
    // preferences.
    CredentialStore again;
    again.Load();
    EXPECT_EQ(again.GetValue(PreferenceSlot::Option2), "maybe") << "Save wrote every slot";
}
} // namespace credentialstoretests
