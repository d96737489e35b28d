// The account settings panel against the game's web service on 127.0.0.1: passwords reach the
// service escaped and never the log (also when the request fails and the platform's error text
// quotes the address), the form's checks, the answer's markers, the tabs and the check question.
#include "Game/Home/AccountSettingsPanel.h"

#include "Game/Components/GameWebRequests.h"
#include "Game/Home/AccountSettingsScene.h"
#include "Game/Home/HomeScreen.h"
#include "Game/Home/HomeScreenScene.h"
#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Tables/OlderClient/OrientationSettingScene.h"
#include "UI/Core/CanvasScaler.h"
#include "Game/Testing/PreferencesFolder.h"
#include "UI/Core/Button.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SoundController.h"
#include "UI/Controls/InputField.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace accountsettingstests
{
using namespace Game;
using namespace webpaneltest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace H = GameLiterals::Home;

std::vector<std::string> Keys()
{
    return std::vector<std::string>(std::begin(H::kPasswordKeys), std::end(H::kPasswordKeys));
}

struct SettingsFixture : WebPanelFixture
{
    AccountSettingsPanel* panel = nullptr;
    ::GameObject* panelObject = nullptr;
    ScriptRef<api::GameObject> tabs[2];

    SettingsFixture() : WebPanelFixture(Keys())
    {
        UIManager::GetInstance()->panels.clear();
        UIManager::GetInstance()->openPanels.clear();
        PlayerRegistry::GetInstance()->startupText2.clear();
        AccountSettingsPanel::SelectedTab() = std::string(H::kPanelTab);
        panel = scope.AddScript<AccountSettingsPanel>(gametest::GameClass("AccountSettingsPanel"), false, &panelObject);
        panel->tabRow = NewObject("Tabs");
        NewObject("Title", panel->tabRow.Get()); // child 0 is no tab
        tabs[0] = NewTab(H::kPanelTab);
        tabs[1] = NewTab(H::kPasswordTab);
        panel->panelTabContent = NewObject("PanelContent");
        panel->passwordContent = NewObject("PasswordContent");
        panel->noTabsObject = NewObject("NoTabs");
        panel->noTabsObject->SetActive(false);
        panel->oldPasswordInput = Field();
        panel->newPasswordInput = Field();
        panel->confirmPasswordInput = Field();
        panelObject->SetActive(true); // routines run on an active panel
    }
    ~SettingsFixture() { PlayerRegistry::GetInstance()->startupText2.clear(); }

    static ScriptRef<api::GameObject> NewObject(const char* name, api::GameObject* parent = nullptr)
    {
        ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew(name).Get());
        if (parent != nullptr)
            go->get_transform()->SetParent(parent->get_transform().Get());
        return go;
    }
    ScriptRef<api::GameObject> NewTab(const char* name)
    {
        ScriptRef<api::GameObject> tab = NewObject(name, panel->tabRow.Get());
        tab->AddComponent<ui::Image>();
        NewObject("Text", tab.Get())->AddComponent<ui::Text>();
        NewObject(H::kSelectedTabTextChild, tab.Get())->AddComponent<ui::Text>();
        return tab;
    }
    static ScriptRef<ui::InputField> Field() { return NewObject("Field")->AddComponent<ui::InputField>(); }
    static void Type(ui::InputField* field, const std::string& text) { field->set_text(ScriptStringNew(text.c_str()).Get()); }
    static std::string Typed(ui::InputField* field) { return ScriptStringToUtf8(field->get_text().Get()); }
    // The selected look colours the tab's text of the fixed name; every selection gives each
    // tab's first text the normal colour.
    bool Selected(int tab)
    {
        const api::Color colour = tabs[tab]->get_transform()->Find(ScriptStringNew(H::kSelectedTabTextChild).Get())->GetComponent<ui::Text>()->get_color();
        return colour == OptionColors::kTabSelected;
    }
    bool ShownNormal(int tab) { return tabs[tab]->get_transform()->GetChild(0)->GetComponent<ui::Text>()->get_color() == OptionColors::kTabNormal; }

    void Submit(const std::string& oldPassword, const std::string& newPassword, const std::string& confirmation)
    {
        Type(panel->oldPasswordInput.Get(), oldPassword);
        Type(panel->newPasswordInput.Get(), newPassword);
        Type(panel->confirmPasswordInput.Get(), confirmation);
        panel->SubmitPasswordChange();
    }
    // Nothing of the passwords or of the address after the service base in any log line.
    void ExpectNoSecretInTheLog(const std::vector<std::string>& passwords)
    {
        for (const std::string& password : passwords)
        {
            EXPECT_FALSE(Logged(password)) << password;
            EXPECT_FALSE(Logged(EscapeForAddress(password))) << password;
        }
        EXPECT_FALSE(Logged(H::kPasswordAddress1));
        EXPECT_FALSE(Logged(H::kPasswordPath));
    }
};

TEST(AccountSettingsPanel, PasswordsReachTheServiceEscapedAndNeverTheLog)
{
    const struct
    {
        const char* oldPassword;
        const char* newPassword;
    } cases[] = {
        { "old&pw=1", "new#pass&word" },
        { "a b c", "with spaces and+plus" },
        { "per%25cent", "\xc3\xa9t\xc3\xa9 #1 & 2" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.oldPassword);
        SettingsFixture f;
        f.service->AddAccount({ "ann", c.oldPassword, 0, 0, {} });
        f.Submit(c.oldPassword, c.newPassword, c.newPassword);
        const std::string path = f.Path(H::kPasswordPath);
        ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
        const auto requests = f.service->RequestsFor(path);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].body, std::string(1, '\0'));
        EXPECT_EQ(requests[0].Header(GameLiterals::Services::kSessionHeaderName), "session=s1; Path=/");
        const auto values = requests[0].QueryValues();
        ASSERT_EQ(values.size(), 3u) << "no value split or cut: " << requests[0].query;
        EXPECT_EQ(values.at(H::kPasswordOldParameter), c.oldPassword);
        EXPECT_EQ(values.at(H::kPasswordNewParameter), c.newPassword);
        EXPECT_EQ(values.at(H::kPasswordConfirmParameter), c.newPassword);
        EXPECT_EQ(requests[0].query.find_first_of(" #"), std::string::npos) << requests[0].query;
        EXPECT_EQ(f.Messages().back(), WebPanelFixture::Text(H::kPasswordKeys[5]));
        f.service->WithState([&](gamewebservice::ServiceState& state) { EXPECT_EQ(state.accounts.Find("ann")->password, c.newPassword); });
        f.ExpectNoSecretInTheLog({ c.oldPassword, c.newPassword });

        // Closing the changed-password message returns to the entry scene.
        EXPECT_TRUE(UIManager::GetInstance()->CloseMessage());
        EXPECT_EQ(gametest::RequestedScenes().size(), 1u);
    }
}

TEST(AccountSettingsPanel, AFailedChangeIsLoggedWithoutTheAddress)
{
    const char* kOld = "s3cret&old";
    const char* kNew = "n3w#secret pw";
    {
        SCOPED_TRACE("the connection drops");
        SettingsFixture f;
        f.service->ScriptNextDrop(f.Path(H::kPasswordPath));
        f.Submit(kOld, kNew, kNew);
        ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(f.Path(H::kPasswordPath)) == 1; }));
        f.Settle();
        EXPECT_TRUE(f.Messages().empty()) << "a failed request shows nothing";
        f.ExpectNoSecretInTheLog({ kOld, kNew });
    }
    {
        SCOPED_TRACE("the platform's error text quotes the address");
        SettingsFixture f;
        FailingConnections failing;
        f.Submit(kOld, kNew, kNew);
        ASSERT_TRUE(f.RunUntil([&] { return f.log.Contains("Could not connect to the server."); }));
        f.Settle();

        EXPECT_TRUE(f.log.Contains("Could not connect to the server. (" + f.session->GetUrl() + ")")) << "the error, cut at the service base";
        EXPECT_TRUE(f.Messages().empty());
        f.ExpectNoSecretInTheLog({ kOld, kNew });
    }
}

TEST(AccountSettingsPanel, TheFirstFailingCheckOfTheFormShowsItsMessageAndNothingIsSent)
{
    const struct
    {
        const char *oldPassword, *newPassword, *confirmation;
        int key;
    } cases[] = {
        { "", "", "", 0 }, { "old", "", "x", 1 }, { "old", "new1", "", 2 }, { "old", "new1", "new2", 3 }, { "", "new1", "new2", 0 },
    };
    SettingsFixture f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        f.Messages().clear();
        const int32_t played = SoundController::GetInstance()->played;
        f.Submit(c.oldPassword, c.newPassword, c.confirmation);
        EXPECT_EQ(SoundController::GetInstance()->played, played + 1) << "the click comes first";
        ASSERT_EQ(f.Messages().size(), 1u);
        EXPECT_EQ(f.Messages()[0], WebPanelFixture::Text(H::kPasswordKeys[c.key]));
    }
    f.Settle();
    EXPECT_EQ(f.service->RequestCount(f.Path(H::kPasswordPath)), 0u);
}

TEST(AccountSettingsPanel, TheFirstPartHoldingAMarkerDecides)
{
    const std::string m1 = H::kPasswordMarkers[0], m2 = H::kPasswordMarkers[1], m3 = H::kPasswordMarkers[2], m4 = H::kPasswordMarkers[3];
    const struct
    {
        std::string answer;
        int32_t marker;
    } cases[] = {
        { "", -1 },
        { "ok", -1 },
        { m1 + "#" + m2, 0 },
        { "x#" + m2 + "#" + m1, 1 },
        { "lead " + m4 + " and " + m3, 2 }, // one part: markers tested in their order
        { "#" + m4 + "#", 3 },
        { m2.substr(0, 4) + "#" + m2.substr(4), -1 }, // a marker split by '#' is none
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(AccountSettingsPanel::PasswordAnswerMarker(c.answer), c.marker);
    }

    // Through the service: the other markers' messages only close.
    SettingsFixture f;
    f.service->ScriptNext(f.Path(H::kPasswordPath), gamewebservice::WebAnswer::Text("a " + m3 + "#" + m2));
    f.Submit("old1", "new1", "new1");
    ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
    EXPECT_EQ(f.Messages()[0], WebPanelFixture::Text(H::kPasswordKeys[6]));
    UIManager::GetInstance()->CloseMessage();
    EXPECT_TRUE(gametest::RequestedScenes().empty());
}

TEST(AccountSettingsPanel, OpeningRestoresTheSavedTabAfreshOrShowsThePanelAlone)
{
    SettingsFixture f;
    const std::string noSettingsPanel = std::string(GameLiterals::UIFramework::kManagerNoPanel) + "6";
    SoundController* sound = SoundController::GetInstance();
    f.panel->SelectTab(H::kPasswordTab);
    EXPECT_TRUE(f.Selected(1));
    EXPECT_TRUE(f.panel->passwordContent->get_activeSelf());
    EXPECT_FALSE(f.panel->panelTabContent->get_activeSelf());
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE(opening);
        SettingsFixture::Type(f.panel->oldPasswordInput.Get(), "typed");
        const int32_t played = sound->played;
        f.panel->Open();
        EXPECT_EQ(sound->played, played + 1);
        EXPECT_TRUE(f.Selected(1));
        EXPECT_TRUE(f.ShownNormal(0));
        EXPECT_TRUE(f.ShownNormal(1));
        EXPECT_EQ(SettingsFixture::Typed(f.panel->oldPasswordInput.Get()), "") << "the tab was shown again, its fields emptied";
        EXPECT_EQ(AccountSettingsPanel::SelectedTab(), OptionValue(H::kPasswordTab));
    }
    f.log.Clear();
    f.panel->SelectTab(H::kPanelTab);
    EXPECT_TRUE(f.panel->panelTabContent->get_activeSelf());
    EXPECT_FALSE(f.panel->passwordContent->get_activeSelf());
    EXPECT_TRUE(f.log.Contains(noSettingsPanel)) << "the panel tab opens UI panel 6";

    // The no-tabs start-up text: the tabs go, UI panel 6 shows alone, no click.
    PlayerRegistry::GetInstance()->startupText2 = H::kNoTabsText;
    f.log.Clear();
    const int32_t played = sound->played;
    f.panel->Open();
    EXPECT_EQ(sound->played, played);
    EXPECT_FALSE(f.tabs[0]->get_activeSelf());
    EXPECT_FALSE(f.tabs[1]->get_activeSelf());
    EXPECT_TRUE(f.panel->tabRow->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(f.panel->noTabsObject->get_activeSelf());
    EXPECT_TRUE(f.log.Contains(noSettingsPanel));
}

TEST(AccountSettingsPanel, ShowOrHideClicksOnlyOnHideWhichAlsoClosesPanelSix)
{
    SettingsFixture f;
    const std::string noSettingsPanel = std::string(GameLiterals::UIFramework::kManagerNoPanel) + "6";
    SoundController* sound = SoundController::GetInstance();
    UIManager* ui = UIManager::GetInstance();
    int32_t played = sound->played;
    f.panel->ShowOrHide(nullptr);
    f.panel->ShowOrHide(ScriptStringNew(H::kSettingsShowCommand).Get());
    EXPECT_EQ(sound->played, played) << "no value and the show command play nothing";
    EXPECT_TRUE(f.panel->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(ui->screenFlag);

    f.log.Clear();
    played = sound->played;
    f.panel->ShowOrHide(ScriptStringNew(H::kSettingsHideCommand).Get());
    EXPECT_EQ(sound->played, played + 1);
    EXPECT_FALSE(f.panel->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(f.log.Contains(noSettingsPanel)) << "hiding closes UI panel 6";
    EXPECT_FALSE(ui->screenFlag);
}

TEST(AccountSettingsPanel, TheCheckOpensPanelThreeOnlyOnYes)
{
    const std::string opened = std::string(GameLiterals::UIFramework::kManagerNoPanel) + "3";
    const struct
    {
        const char* name;
        gamewebservice::WebAnswer answer;
        bool opens;
    } cases[] = {
        { "yes", gamewebservice::WebAnswer::Text(H::kCheckPositive), true },
        { "yes with a line break", gamewebservice::WebAnswer::Text(std::string(H::kCheckPositive) + "\n"), false },
        { "no", gamewebservice::WebAnswer::Text("no"), false },
        { "dropped", gamewebservice::WebAnswer::Drop(), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SettingsFixture f;
        f.service->ScriptNext(f.Path(H::kCheckPath), c.answer);
        f.panel->Check();
        ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(f.Path(H::kCheckPath)) == 1; }));
        if (!c.answer.dropConnection)
        {
            ASSERT_TRUE(f.RunUntil([&] { return f.log.Contains(H::kCheckAnswerPrefix); }));
        }
        f.Settle();
        EXPECT_EQ(f.log.Contains(opened), c.opens);
        EXPECT_TRUE(f.log.Contains(f.session->GetUrl() + H::kCheckSentLine)) << "the base address, then the fixed text";
        EXPECT_FALSE(f.Logged(f.session->GetUrl() + H::kCheckPath));
    }
}

// The panel as the home scene places it: the home's account panel opens it with the saved tab
// (the panel tab, which shows the avatar panel), its password tab's form changes the password
// at the service, and its close button hides it again.
TEST(AccountSettingsPanel, TheHomesAccountPanelOpensItAndItsPasswordFormChangesThePassword)
{
    WebPanelFixture f(Keys());
    gametest::PreferencesFolder preferences;
    CredentialStore::GetInstance()->Load();
    PlayerRegistry::GetInstance()->startupText2.clear();
    AccountSettingsPanel::SelectedTab() = std::string(H::kPanelTab);
    UIManager* manager = UIManager::GetInstance();
    manager->panels.clear();
    manager->openPanels.clear();
    f.service->AddAccount({ "ann", "old pw&1", 0, 0, {} });
    HomeScreenScene* scene = f.scope.AddScript<HomeScreenScene>(gametest::GameClass("HomeScreenScene"));
    f.scope.Frame(0.02);
    ScriptRef<api::Transform> home = scene->get_transform();
    auto tap = [&](const char* path) {
        ScriptRef<api::Transform> found = home->Find(ScriptStringNew(path).Get());
        if (!found || !found->GetComponent<ui::Button>())
            return false;
        found->GetComponent<ui::Button>()->get_onClick()->Invoke();
        return true;
    };
    ScriptRef<api::Transform> dialog = home->Find(ScriptStringNew(kAccountSettingsName).Get());
    ASSERT_TRUE(dialog) << "the home scene holds the panel";
    EXPECT_FALSE(dialog->get_gameObject()->get_activeSelf());
    ASSERT_TRUE(tap("Menu/Account")) << "the home's account panel opens first";
    ASSERT_TRUE(tap((std::string("Panel2/Frame/") + kAccountSettingsOpenName).c_str())) << "the account panel's button";
    EXPECT_TRUE(dialog->get_gameObject()->get_activeSelf());
    AccountSettingsPanel* panel = dialog->GetComponent<AccountSettingsPanel>().Get();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->panelTabContent->get_activeSelf()) << "the saved tab shows";
    EXPECT_TRUE(std::any_of(manager->openPanels.begin(), manager->openPanels.end(),
                            [](const ScriptRef<UIPanel>& open) { return open && open->panelId == H::kSettingsPanelId; }))
        << "the panel tab opens the avatar panel";
    f.Settle(); // the avatar panel shows its choices

    ASSERT_TRUE(tap((std::string(kAccountSettingsName) + "/Bar/Tabs/" + H::kPasswordTab).c_str()));
    EXPECT_TRUE(panel->passwordContent->get_activeSelf());
    EXPECT_FALSE(panel->panelTabContent->get_activeSelf());
    EXPECT_EQ(AccountSettingsPanel::SelectedTab(), OptionValue(H::kPasswordTab));
    ScriptRef<api::Transform> tabText =
        home->Find(ScriptStringNew((std::string(kAccountSettingsName) + "/Bar/Tabs/" + H::kPasswordTab + "/" + H::kSelectedTabTextChild).c_str()).Get());
    ASSERT_TRUE(tabText);
    EXPECT_EQ(tabText->GetComponent<ui::Text>()->get_color(), OptionColors::kTabSelected);
    panel->oldPasswordInput->set_text(ScriptStringNew("old pw&1").Get());
    panel->newPasswordInput->set_text(ScriptStringNew("n#2 b").Get());
    panel->confirmPasswordInput->set_text(ScriptStringNew("n#2 b").Get());
    manager->messages.clear();
    ASSERT_TRUE(tap((std::string(kAccountSettingsName) + "/PasswordContent/Send").c_str()));
    ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
    EXPECT_EQ(f.Messages().back(), WebPanelFixture::Text(H::kPasswordKeys[5]));
    EXPECT_EQ(f.service->RequestsFor(f.Path(H::kPasswordPath)).size(), 1u);
    f.service->WithState([&](gamewebservice::ServiceState& state) { EXPECT_EQ(state.accounts.Find("ann")->password, "n#2 b"); });
    manager->messageCallback = nullptr;

    ASSERT_TRUE(tap((std::string(kAccountSettingsName) + "/Bar/Close").c_str()));
    EXPECT_FALSE(dialog->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(f.log.Contains("Exception")) << "the avatar panel takes the home's list of choices";
}

// The bar's orientation switch turns the interface layer's layout switcher: landscape, then
// portrait, then landscape again, each read back from the overlay's canvas scaler. A home screen
// built with no layout switcher has no switch on its bar.
TEST(AccountSettingsPanel, TheBarsOrientationSwitchTogglesTheInterfaceLayersLayout)
{
    for (const bool withSwitcher : { true, false })
    {
        SCOPED_TRACE(withSwitcher ? "with the layout switcher" : "without one");
        WebPanelFixture f(Keys());
        gametest::PreferencesFolder preferences;
        UIManager* manager = UIManager::GetInstance();
        manager->panels.clear();
        manager->openPanels.clear();
        ScriptRef<ui::CanvasScaler> scaler;
        ScriptRef<OrientationSwitcher> switcher;
        struct AdapterReset
        {
            ~AdapterReset() { UIManager::GetInstance()->layoutAdapter = nullptr; }
        } adapterReset;
        if (withSwitcher)
        {
            ScriptRef<api::GameObject> overlay = f.scope.MakeObject("Interface Overlay");
            scaler = overlay->AddComponent<ui::CanvasScaler>();
            switcher = PlaceLayoutSwitcher(overlay.Get());
            switcher->set_enabled(false); // no camera here: the switcher follows no screen
        }
        HomeScreenScene* scene = f.scope.AddScript<HomeScreenScene>(gametest::GameClass("HomeScreenScene"));
        f.scope.Frame(0.02);
        ScriptRef<api::Transform> found =
            scene->get_transform()->Find(ScriptStringNew((std::string(kAccountSettingsName) + "/Bar/" + kAccountSettingsOrientationName).c_str()).Get());
        if (!withSwitcher)
        {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found && found->GetComponent<ui::Button>());
        const struct
        {
            int32_t mode;
            float width, height, match;
        } expected[] = { { 1, kOrientationWideReference[0], kOrientationWideReference[1], 0.0f },
                         { 0, kOrientationTallReference[0], kOrientationTallReference[1], 1.0f },
                         { 1, kOrientationWideReference[0], kOrientationWideReference[1], 0.0f } };
        for (const auto& e : expected)
        {
            found->GetComponent<ui::Button>()->get_onClick()->Invoke();
            EXPECT_EQ(switcher->layoutMode, e.mode);
            EXPECT_EQ(scaler->get_referenceResolution().x, e.width);
            EXPECT_EQ(scaler->get_referenceResolution().y, e.height);
            EXPECT_EQ(scaler->get_matchWidthOrHeight(), e.match);
        }
    }
}
} // namespace accountsettingstests
