// The language selector on a default dropdown (three entries): the saved number at start, clamped
// to the entries, and a change that switches the language, saves it twice and rewrites the
// version line.
#include "Game/Components/LanguageSelector.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/MediaComponents.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "UI/Core/DefaultControls.h"
#include "UI/Core/Dropdown.h"

#include <gtest/gtest.h>

namespace languageselectortests
{
using namespace Game;
namespace api = OrvexEngine;
namespace C = GameLiterals::Components;
namespace S = GameLiterals::Services;

struct SelectorFixture
{
    componenttest::ComponentScope scope;
    gamecomponenttest::ScratchPreferences preferences;
    ScriptRef<api::GameObject> root;
    ScriptRef<api::UI::Dropdown> dropdown;
    ScriptRef<LanguageSelector> selector;
    ScriptRef<RequiredTextCheck> header;
    SessionManager* session = SessionManager::GetInstance();
    std::shared_ptr<SessionConfig> savedConfig = session->config;
    int32_t savedLanguage = Localization::CurrentLanguage;

    SelectorFixture()
    {
        root = api::UI::DefaultControls::CreateDropdown(api::UI::DefaultControls::Resources{});
        dropdown = root->GetComponent<api::UI::Dropdown>();
        selector = gamecomponenttest::Add<LanguageSelector>(root.Get(), "LanguageSelector");
        header = gamecomponenttest::Add<RequiredTextCheck>(scope.MakeObject("Header").Get(), "RequiredTextCheck");
        selector->target = header;
        session->config = std::make_shared<SessionConfig>();
        session->config->appVersion = "2.0.1";
        session->config->buildNumber = "77";
        UIManager::GetInstance()->versionText = scope.MakeObject("Version")->AddComponent<api::UI::Text>();
    }
    ~SelectorFixture()
    {
        UIManager::GetInstance()->versionText = nullptr;
        session->config = savedConfig;
        Localization::CurrentLanguage = savedLanguage;
        api::Object::DestroyImmediate(root.Get());
    }
    static int32_t SavedIndex() { return api::PlayerPrefs::GetInt(ScriptStringNew(C::kLanguageIndexKey).Get(), -1); }
};

TEST(LanguageSelector, StartShowsTheSavedNumberClampedToTheEntries)
{
    const struct
    {
        const char* name;
        int32_t saved; // -1: none saved
        int32_t shown;
    } cases[] = {
        {"nothing saved", -1, 0},
        {"an entry", 2, 2},
        {"beyond the entries", 7, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectorFixture f;
        if (c.saved >= 0)
            api::PlayerPrefs::SetInt(ScriptStringNew(C::kLanguageIndexKey).Get(), c.saved);
        f.selector->Start();
        EXPECT_EQ(f.dropdown->get_value(), c.shown);
    }
}

TEST(LanguageSelector, AChangeSwitchesSavesTwiceAndRewritesTheVersionLine)
{
    SelectorFixture f;
    f.header->value = ScriptStringNew("title");
    f.dropdown->set_value(2);
    LogCapture logs;
    f.selector->OnLanguageChanged();
    EXPECT_EQ(Localization::GetLanguage(), 2);
    EXPECT_EQ(scriptapitest::Utf8(api::PlayerPrefs::GetString(ScriptStringNew(CredentialStore::KeyOf(PreferenceSlot::Language)).Get()).Get()),
              S::kLanguageNames[2])
        << "the name is stored";
    EXPECT_EQ(SelectorFixture::SavedIndex(), 2);
    EXPECT_EQ(scriptapitest::Utf8(UIManager::GetInstance()->versionText->get_text().Get()),
              Localization::Get(S::kVersionKey) + S::kVersionSeparator1 + "2.0.1" + S::kVersionSeparator2 + "77");
    EXPECT_FALSE(logs.Contains(GameLiterals::UIFramework::kRequiredTextMissing)) << "the header has its key";

    f.header->value = nullptr;
    f.dropdown->set_value(1);
    f.selector->OnLanguageChanged();
    EXPECT_TRUE(logs.Contains(GameLiterals::UIFramework::kRequiredTextMissing)) << "a header without its key is told";
    EXPECT_EQ(SelectorFixture::SavedIndex(), 1);
}

// The version line belongs to the change: a missing version text or session configuration
// fails it there, after the language and both saves, and before the header's refresh.
TEST(LanguageSelector, AChangeWithoutTheVersionLinesPartsFailsAfterTheSaves)
{
    struct Case
    {
        const char* name;
        bool config, versionText;
    } cases[] = { { "no session configuration", false, true }, { "no version text", true, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectorFixture f;
        if (!c.config)
            f.session->config.reset();
        if (!c.versionText)
            UIManager::GetInstance()->versionText = nullptr;
        f.header->value = nullptr; // its refresh would say so in the log
        f.dropdown->set_value(2);
        LogCapture logs;
        EXPECT_EQ(bindingstest::Catch([&] { f.selector->OnLanguageChanged(); }).className, "System.NullReferenceException");
        EXPECT_EQ(Localization::GetLanguage(), 2);
        EXPECT_EQ(SelectorFixture::SavedIndex(), 2);
        EXPECT_FALSE(logs.Contains(GameLiterals::UIFramework::kRequiredTextMissing)) << "the header is not reached";
    }
}
} // namespace languageselectortests
