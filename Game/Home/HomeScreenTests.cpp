// The home screen on a scene built in code, against the game's web service on 127.0.0.1: its
// switches, the older server's replies (balance update, server list, amount levels, the sign-in
// reply), the balance, notice and schedule downloads, the panels and tabs, the carousel, and the
// road into the game against a local older-protocol game server on port 0.
#include "Game/Home/HomeScreen.h"

#include "Game/Carousel/GameCarousel.h"
#include "Game/Carousel/Testing/MainCameraFake.h"
#include "Game/Literals/CarouselLiterals.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Lobby/LobbyController.h"

#include "Game/Components/GameWebRequests.h"
#include "Game/Components/SmallComponents.h"
#include "Game/Components/TextRowList.h"
#include "Game/Home/HomeScreenScene.h"
#include "Game/Home/NoticePanel.h"
#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SoundController.h"
#include "Game/SignIn/ProfileLoginScreen.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/NextFrameScenes.h"
#include "Game/Testing/PreferencesFolder.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "Tools/GameServer/GameServer.h"
#include "UI/Controls/Slider.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace homescreentests
{
using namespace Game;
using namespace webpaneltest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace H = GameLiterals::Home;

// A child is appended behind those its parent already has, so the order of creation fixes the
// child indexes. The helpers and the fixture rely on that when they reach children by index.
ScriptRef<api::GameObject> NewObject(const char* name, api::GameObject* parent = nullptr)
{
    ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew(name).Get());
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform().Get());
    return go;
}

// A button of a switch or tab row: an Image, a Text on its first child (and, for tab row 1, the
// selected text on a child of its own).
ScriptRef<api::GameObject> NewButton(api::GameObject* row, const char* name, bool selectedTextChild = false)
{
    // The Text child has to be made before the optional selected-text child, because ShowsSelected
    // reads the label through child 0.
    ScriptRef<api::GameObject> button = NewObject(name, row);
    button->AddComponent<ui::Image>();
    NewObject("Text", button.Get())->AddComponent<ui::Text>();
    if (selectedTextChild)
        NewObject(H::kSelectedTabTextChild, button.Get())->AddComponent<ui::Text>();
    return button;
}

// Reads the switch state from what is drawn: the chosen button's label is black, and a label of
// another colour counts as not chosen. The row must hold a child of the given name, since the
// result of Find is used unchecked.
bool ShowsSelected(api::GameObject* row, const char* name)
{
    ScriptRef<api::Transform> button = row->get_transform()->Find(ScriptStringNew(name).Get());
    return button->GetChild(0)->GetComponent<ui::Text>()->get_color() == OptionColors::kBlack;
}

std::string LabelText(ui::Text* label) { return ScriptStringToUtf8(label->get_text().Get()); }

// Builds a reply in the object form that belongs to the XML format. It holds just the command, and
// a test puts in the further fields its command needs.
LegacyDataObjectPtr Reply(const char* command)
{
    auto reply = std::make_shared<LegacyDataObject>();
    reply->Put(std::string(GameLiterals::Server::kReplyCommandKey), std::string(command));
    return reply;
}

// The counterpart of Reply for the JSON format. The text must be valid JSON, because the parse
// result is not looked at here.
std::shared_ptr<LegacyJsonObject> JsonReply(const std::string& text)
{
    auto reply = std::make_shared<LegacyJsonObject>();
    reply->document.Parse(text.c_str());
    return reply;
}

// Wires a HomeScreen by hand from bare objects, on top of the web service fixture. Pass false to
// the constructor when a test has to save preferences or set registry values first, then call
// Start, because the screen reads them while it starts.
struct HomeFixture : WebPanelFixture
{
    // As a member it is constructed before the constructor body runs, so it is in place when the
    // body loads the credential store.
    gametest::PreferencesFolder preferences;
    HomeScreen* screen = nullptr;
    ::GameObject* screenObject = nullptr;
    NoticePanel* noticePanel = nullptr;
    ScriptRef<api::GameObject> noticeRoot;

    // Much of the state the screen uses is static or sits in singletons and so outlives a test.
    // The body puts it back to known values before the screen exists; a value left by an earlier
    // test would otherwise steer the start-up.
    explicit HomeFixture(bool start = true) : WebPanelFixture({ H::kNoticeLabelKey1, H::kNoticeLabelKey2 })
    {
        CredentialStore::GetInstance()->Load(); // the sign-in screen loads the saved preferences
        HomeScreen::tabMode = 0;
        HomeScreen::SelectedTab() = std::string(H::kTabK3);
        ProfileLoginScreen::specialAccount = 0;
        GlobalSettings::inputFlag = false;
        UIManager::GetInstance()->panels.clear();
        UIManager::GetInstance()->openPanels.clear();
        session->webNumber = 0;
        session->commandFlag = false;
        session->commandTable.clear();
        session->commandValue.reset();
        PlayerRegistry::GetInstance()->startupText1.clear();
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(0.0);

        // The object is added inactive. All references below must be filled in before Start
        // activates it, or the screen would start with empty fields.
        screen = scope.AddScript<HomeScreen>(gametest::GameClass("HomeScreen"), false, &screenObject);
        // The panels start hidden, so a panel found active later was opened by the call under
        // test.
        for (size_t i = 0; i < screen->panels.size(); ++i)
        {
            screen->panels[i] = NewObject(("Panel" + std::to_string(i + 1)).c_str());
            screen->panels[i]->SetActive(false);
        }
        // One row of names per tab group. Groups with two tabs are padded with a null pointer,
        // which the loop below skips.
        const char* tabs[5][3] = { { H::kTabK1, H::kTabK2, nullptr }, { H::kTabK3, H::kTabK4, H::kTabK5 }, { H::kTabT8, "MailSent", nullptr },
                                   { H::kTabT6, "RanksWeek", nullptr }, { H::kTabT7, "EventsPast", nullptr } };
        for (size_t g = 0; g < 5; ++g)
        {
            screen->tabGroups[g] = NewObject(("TabGroup" + std::to_string(g + 1)).c_str());
            if (g < 2)
                NewObject("Title", screen->tabGroups[g].Get()); // rows 1 and 2 start at child 1
            // The last argument is true for the first group alone, whose buttons carry the second,
            // selected text.
            for (const char* tab : tabs[g])
                if (tab != nullptr)
                    NewButton(screen->tabGroups[g].Get(), tab, g == 0);
        }
        screen->contentA = NewObject("ContentA");
        screen->contentB = NewObject("ContentB");
        screen->contentC = NewObject("ContentC");
        screen->extraPanel = NewObject("Extra");
        screen->aboutLabel = NewObject("About")->AddComponent<ui::Text>();
        screen->aboutLabel->set_text(ScriptStringNew("About").Get());
        screen->soundSwitch = NewObject("Sound");
        // The caption takes child 0, so the two buttons of the switch are children 1 and 2. The
        // option switch below is laid out the same way.
        NewObject("Caption", screen->soundSwitch.Get());
        NewButton(screen->soundSwitch.Get(), H::kSoundOnButton);
        NewButton(screen->soundSwitch.Get(), H::kSoundOffButton);
        screen->optionSwitch = NewObject("Option");
        NewObject("Caption", screen->optionSwitch.Get());
        NewButton(screen->optionSwitch.Get(), H::kOptionOnButton);
        NewButton(screen->optionSwitch.Get(), H::kOptionOffButton);
        screen->objectX = NewObject("X");
        screen->objectY = NewObject("Y");
        // X starts visible and Y hidden, so that a swap at start-up can be told from no swap.
        screen->objectY->SetActive(false);
        screen->amountLabel = NewObject("Amount")->AddComponent<ui::Text>();
        screen->optionSlider = NewObject("OptionSlider")->AddComponent<ui::Slider>();
        screen->musicSlider = NewObject("MusicSlider")->AddComponent<ui::Slider>();
        screen->scheduleList = NewObject("Schedule")->AddComponent<TextRowList>();
        // Hidden from the start: the schedule test takes a list that is still inactive as proof
        // that a bad answer showed nothing.
        screen->scheduleList->get_gameObject()->SetActive(false);
        ScriptRef<api::GameObject> badge = NewObject("Badge");
        screen->noticeBadge = badge->AddComponent<ToggleImageButton>();
        screen->noticeBadge->image = badge->AddComponent<ui::Image>();
        ScriptRef<api::GameObject> panelObject = NewObject("NoticePanel");
        // The raw pointer is a shortcut for the tests; the screen gets its own reference to the
        // same component further down.
        noticePanel = panelObject->AddComponent<NoticePanel>().Get();
        noticeRoot = NewObject("NoticeRoot");
        noticePanel->panelRoot = noticeRoot->get_transform();
        noticePanel->rowContainer = NewObject("Rows")->get_transform();
        ScriptRef<api::GameObject> rowPrefab = NewObject("NoticeRow");
        rowPrefab->SetActive(false);
        rowPrefab->AddComponent<NoticeRowView>();
        noticePanel->rowPrefab = rowPrefab->get_transform();
        // The name set here and the name the pool is registered under in the next statement must
        // agree, since the panel knows its row pool by name alone.
        noticePanel->poolName = "home-notice-rows";
        GameKits::PoolRegistry::Create(NewObject("Pools").Get(), noticePanel->poolName);
        screen->noticePanel = ScriptRef<NoticePanel>(noticePanel);
        screen->refreshButton = NewObject("Refresh")->AddComponent<ui::Button>();
        if (start)
            Start();
    }

    // Starts the screen and waits for the notices its first refresh downloads, so that no
    // answer of the start-up lands in the middle of a test.
    void Start()
    {
        // Activating the object lets the screen start, and one frame runs its first update. The
        // wait then ends when the notices pointer is filled, so the service must be able to answer
        // the notices request.
        screenObject->SetActive(true);
        scope.Frame(0.02);
        EXPECT_TRUE(RunUntil([&] { return bool(screen->notices); }));
    }
    // Counts from 1 like the panel names, so Panel(1) is panels[0]. Zero is no valid argument: it
    // would turn into a huge unsigned index.
    api::GameObject* Panel(int n) { return screen->panels[size_t(n - 1)].Get(); }
    // Frames, each after every answer under way was delivered, with none left under way.
    void Pump(int frames)
    {
        webrequesttest::FramesSettled(frames, [&] { scope.Frame(0.02); });
    }
    // Returns the stored text as it is, so a test compares it with "True" or "False" and not with
    // a boolean.
    static std::string Saved(PreferenceSlot slot) { return CredentialStore::GetInstance()->GetValue(slot); }
    // Writes the same two texts the screen itself stores, straight into the store and past the
    // screen's own handlers.
    static void Store(PreferenceSlot slot, bool value) { CredentialStore::GetInstance()->SaveValue(slot, value ? "True" : "False"); }
};

// Three of the eight combinations are enough to show each preference in both states. Music and
// effects differ in the first two rows, so a mix-up of those two slots would fail.
TEST(HomeScreen, StartUpShowsTheSavedSwitchesAndMutesThePlayers)
{
    const struct
    {
        bool musicOn, effectsOn, option4;
    } cases[] = { { false, true, false }, { true, false, true }, { true, true, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.musicOn << c.effectsOn << c.option4);
        // Built without starting, because the preferences saved next must be in the store when the
        // screen reads them.
        HomeFixture f(false);
        f.Store(PreferenceSlot::MusicOn, c.musicOn);
        f.Store(PreferenceSlot::EffectsOn, c.effectsOn);
        f.Store(PreferenceSlot::Option4, c.option4);
        f.Start();
        EXPECT_EQ(ShowsSelected(f.screen->soundSwitch.Get(), H::kSoundOnButton), c.musicOn);
        // The sound switch follows the music preference and not the effects one: in the first case
        // effects are on, yet the Off button is the selected one.
        EXPECT_EQ(ShowsSelected(f.screen->soundSwitch.Get(), H::kSoundOffButton), !c.musicOn);
        EXPECT_EQ(*HomeScreen::SoundChoice(), c.musicOn ? H::kSoundOnButton : H::kSoundOffButton);
        // The muted flags are the reverse of the preferences. Music false and effects true must
        // give musicMuted true and effectsMuted false.
        EXPECT_EQ(SoundController::GetInstance()->musicMuted, !c.musicOn);
        EXPECT_EQ(SoundController::GetInstance()->effectsMuted, !c.effectsOn);
        EXPECT_EQ(ShowsSelected(f.screen->optionSwitch.Get(), H::kOptionOnButton), c.option4);
        EXPECT_EQ(*HomeScreen::OptionChoice(), c.option4 ? H::kOptionOnButton : H::kOptionOffButton);
        EXPECT_EQ(f.Saved(PreferenceSlot::Option4), c.option4 ? "True" : "False") << "stored back";
        EXPECT_FALSE(f.noticeRoot->get_activeSelf()) << "the notice panel starts closed";
    }
}

TEST(HomeScreen, StartUpSwapsObjectsXAndYForItsStartupTextOutsideGameKind24)
{
    // The swap needs both conditions. The second row has the right text but the excluded kind, the
    // third a harmless kind but another text, and both must leave X visible.
    const struct
    {
        const char* text;
        int32_t gameKind;
        bool swapped;
    } cases[] = { { H::kHomeStartupText, 0, true }, { H::kHomeStartupText, H::kHomeStartupExcludedKind, false }, { "other", 0, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.gameKind);
        HomeFixture f(false);
        // The text and the game kind are both set before Start, since the choice between X and Y
        // is made during start-up.
        PlayerRegistry::GetInstance()->startupText1 = c.text;
        // A named object, so that the game kind stays in force until the end of the loop body. An
        // unnamed temporary would be gone before Start runs.
        const gametest::SessionGameKind kind(c.gameKind);
        f.Start();
        EXPECT_EQ(f.screen->objectY->get_activeSelf(), c.swapped);
        EXPECT_EQ(f.screen->objectX->get_activeSelf(), !c.swapped);
        PlayerRegistry::GetInstance()->startupText1.clear();
    }
}

TEST(HomeScreen, SwitchChoicesFlipAndSaveOnlyOnAChange)
{
    // Music and effects begin equal, both on. The sound switch later writes one value to both
    // slots, and from this start a single press turns both off.
    HomeFixture f(false);
    f.Store(PreferenceSlot::MusicOn, true);
    f.Store(PreferenceSlot::EffectsOn, true);
    f.Store(PreferenceSlot::Option4, false);
    f.Start();

    // The selected sound button again: nothing changes, nothing is saved.
    f.Store(PreferenceSlot::MusicOn, true);
    // The marker is a text the sound switch does not write. If the repeated choice saved anything,
    // the marker would be replaced by "True" or "False".
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::EffectsOn, "marker");
    f.screen->OnSoundChoice(H::kSoundOnButton);
    EXPECT_EQ(f.Saved(PreferenceSlot::EffectsOn), "marker");

    // The other one: effects flip, and one boolean text goes into both slots and both players.
    f.screen->OnSoundChoice(H::kSoundOffButton);
    // effectsOn was true, so the flip makes it false, and that one result is what both slots below
    // hold as "False".
    EXPECT_FALSE(f.screen->effectsOn);
    EXPECT_EQ(f.Saved(PreferenceSlot::EffectsOn), "False");
    EXPECT_EQ(f.Saved(PreferenceSlot::MusicOn), "False");
    EXPECT_TRUE(SoundController::GetInstance()->musicMuted);
    EXPECT_TRUE(SoundController::GetInstance()->effectsMuted);
    EXPECT_TRUE(ShowsSelected(f.screen->soundSwitch.Get(), H::kSoundOffButton));
    EXPECT_FALSE(ShowsSelected(f.screen->soundSwitch.Get(), H::kSoundOnButton));

    // The option began as off, so choosing On is a real change and has to be saved.
    f.screen->OnOptionChoice(H::kOptionOnButton);
    EXPECT_TRUE(f.screen->option4);
    EXPECT_EQ(f.Saved(PreferenceSlot::Option4), "True");
    EXPECT_TRUE(SoundController::GetInstance()->musicMuted) << "the option changes no sound";

    // The sliders store their state; the music slider also (un)mutes the music.
    const struct
    {
        float value;
        const char* text;
    } sliders[] = { { 1.0f, "True" }, { 0.0f, "False" } };
    for (const auto& c : sliders)
    {
        // The value is set first and the handler called after it, because the handler takes the
        // state from the slider: 1 is stored as "True" and 0 as "False".
        f.screen->musicSlider->set_value(c.value);
        f.screen->OnMusicSlider();
        EXPECT_EQ(f.Saved(PreferenceSlot::MusicOn), c.text);
        EXPECT_EQ(SoundController::GetInstance()->musicMuted, c.value == 0.0f);
        f.screen->optionSlider->set_value(c.value);
        f.screen->OnOptionSlider();
        EXPECT_EQ(f.Saved(PreferenceSlot::Option4), c.text);
    }
    // The loop above left the slider at 0, so the first flip gives 1 and the second brings it back
    // to 0.
    f.screen->FlipMusicSlider();
    EXPECT_EQ(f.screen->musicSlider->get_value(), 1.0f);
    f.screen->FlipMusicSlider();
    EXPECT_EQ(f.screen->musicSlider->get_value(), 0.0f);
}

TEST(HomeScreen, RepliesOfTheOlderServer)
{
    HomeFixture f;
    LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();

    // Commands it does not handle change nothing, in either format.
    f.screen->OnExtensionResponse(std::any(Reply("somethingElse")), LegacyLiterals::kXmlFormat);
    // JSON replies are the case with a log line: the command is logged even when the screen has no
    // use for it, which the check of the log below relies on. The amount in this reply must not
    // reach the player.
    f.screen->OnExtensionResponse(std::any(JsonReply(R"({"_cmd":"somethingElse","amount":"5"})")), LegacyLiterals::kJsonFormat);
    EXPECT_FALSE(f.session->commandFlag);
    EXPECT_EQ(player->GetAmount(), 0.0);
    EXPECT_TRUE(f.log.Contains(std::string(H::kJsonCommandLog) + "somethingElse"));

    // A reply of another data kind than its format's is the invalid-cast failure; nothing applies.
    const struct
    {
        // The std::any must hold exactly the pointer type that goes with the format. The rows try
        // a JSON object sent as XML, an XML object sent as JSON, and a plain string.
        std::any data;
        const char* format;
    } wrongKinds[] = {
        { std::any(JsonReply(R"({"_cmd":"homeSignedIn"})")), LegacyLiterals::kXmlFormat },
        { std::any(Reply(H::kAmountLevelsCommand)), LegacyLiterals::kJsonFormat },
        { std::any(std::string("homeSignedIn")), LegacyLiterals::kXmlFormat },
    };
    for (const auto& c : wrongKinds)
    {
        SCOPED_TRACE(c.format);
        // The failure has to reach the caller as a script exception. The flag and the amount are
        // checked once below, after all the failing replies.
        EXPECT_THROW(f.screen->OnExtensionResponse(c.data, c.format), ScriptExceptionError);
    }
    // Here the container is right but a value is not: the amount is a text where the update needs
    // a number. The exception must come before anything is stored, so the player's amount stays 0.
    LegacyDataObjectPtr noAmount = Reply(H::kBalanceUpdateCommand);
    noAmount->Put(std::string(H::kUpdateAmountKey), std::string("12"));
    EXPECT_THROW(f.screen->OnExtensionResponse(std::any(noAmount), LegacyLiterals::kXmlFormat), ScriptExceptionError);
    EXPECT_FALSE(f.session->commandFlag);
    EXPECT_EQ(player->GetAmount(), 0.0);

    // The sign-in reply needs no fields beyond its command; its whole effect checked here is the
    // session's flag.
    f.screen->OnExtensionResponse(std::any(Reply(H::kHomeSignInReplyCommand)), LegacyLiterals::kXmlFormat);
    EXPECT_TRUE(f.session->commandFlag);

    LegacyDataObjectPtr update = Reply(H::kBalanceUpdateCommand);
    // Put as a double, the type the screen expects. The display text travels next to it and is
    // kept as sent, thousands separator included.
    update->Put(std::string(H::kUpdateAmountKey), 2500.5);
    update->Put(std::string(H::kUpdateTextKey), std::string("2,500.5"));
    // The loading display is switched on first, so that the update switching it off can be seen.
    UIManager::GetInstance()->ShowLoading(false, true);
    f.screen->OnExtensionResponse(std::any(update), LegacyLiterals::kXmlFormat);
    EXPECT_EQ(player->GetAmount(), 2500.5);
    EXPECT_EQ(player->amountUpdateText, "2,500.5");
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());

    // The amount comes as text and decides about the whole reply. "12,345" is read as 12345 with
    // its separator, while "lots" or a missing amount leaves the levels untouched too. Levels
    // missing beside a good amount become 0, as in the second row.
    const struct
    {
        const char* json;
        bool applied;
        double amount;
        double levels[3];
    } levels[] = {
        { R"({"_cmd":"amountLevels","name":"a","amount":"12,345","level1":10,"level2":20.5,"level3":30})", true, 12345.0, { 10.0, 20.5, 30.0 } },
        { R"({"_cmd":"amountLevels","name":"a","amount":"7","level1":1})", true, 7.0, { 1.0, 0.0, 0.0 } },
        { R"({"_cmd":"amountLevels","name":"a","amount":"lots","level1":1,"level2":2,"level3":3})", false, 0.0, {} },
        { R"({"_cmd":"amountLevels","name":"a","level1":1,"level2":2,"level3":3})", false, 0.0, {} },
    };
    for (const auto& c : levels)
    {
        SCOPED_TRACE(c.json);
        // Every case starts from these levels and an amount of -1, which no row produces. A reply
        // that is not applied must leave exactly these four values.
        GlobalSettings::amountLevel1 = 100.0;
        GlobalSettings::amountLevel2 = 500.0;
        GlobalSettings::amountLevel3 = 1000.0;
        player->SetAmount(-1.0);
        f.screen->OnExtensionResponse(std::any(JsonReply(c.json)), LegacyLiterals::kJsonFormat);
        EXPECT_EQ(player->GetAmount(), c.applied ? c.amount : -1.0);
        EXPECT_EQ(GlobalSettings::amountLevel1, c.applied ? c.levels[0] : 100.0);
        EXPECT_EQ(GlobalSettings::amountLevel2, c.applied ? c.levels[1] : 500.0);
        EXPECT_EQ(GlobalSettings::amountLevel3, c.applied ? c.levels[2] : 1000.0);
    }
    // The levels are static and would carry the last case's values into later tests.
    GlobalSettings::amountLevel1 = 100.0;
    GlobalSettings::amountLevel2 = 500.0;
    GlobalSettings::amountLevel3 = 1000.0;
}

// The three lists run in parallel: the entries at the same index are the name, the address and the
// value of one server. An address is the host, a colon and the port.
LegacyDataObjectPtr ServerListReply(const LegacyList& names, const LegacyList& addresses, const LegacyList& values)
{
    LegacyDataObjectPtr reply = Reply(H::kServerListCommand);
    reply->PutList(std::string(H::kServerNamesKey), names);
    reply->PutList(std::string(H::kServerAddressesKey), addresses);
    reply->PutList(std::string(H::kServerValuesKey), values);
    return reply;
}

TEST(HomeScreen, ServerListsRefillTheTableAndKeepTheFirstChoice)
{
    HomeFixture f;
    // The host is set before the lists arrive because the choice compares against it. The second
    // entry has the same host, so B becomes the chosen server.
    f.session->SetHost("10.0.0.2");
    const LegacyList names = { LegacyValue(std::string("A")), LegacyValue(std::string("B")), LegacyValue(std::string("C")) };
    f.screen->OnExtensionResponse(std::any(ServerListReply(names,
                                                           { LegacyValue(std::string("10.0.0.1:9339")), LegacyValue(std::string("10.0.0.2:9340")),
                                                             LegacyValue(std::string("no-port")) },
                                                           { LegacyValue(4.5), LegacyValue(5.5), LegacyValue(std::string(H::kServerMarker)) })),
                                  LegacyLiterals::kXmlFormat);
    // A reference to the session's own table, so it shows the second list later without being
    // fetched again.
    ServerTable& table = f.session->commandTable;
    ASSERT_EQ(table.size(), 3u);
    // 4.5 goes to 4 and 5.5 to 6. Rounding halves up would give 5 and 6, so the first entry is the
    // one that tells the two rules apart.
    EXPECT_EQ(table[0]->number, 4) << "half to even";
    EXPECT_EQ(table[1]->number, 6);
    EXPECT_FALSE(table[0]->marker);
    // The third value is the marker text and no number. It sets the marker and leaves number at 0.
    EXPECT_TRUE(table[2]->marker);
    EXPECT_EQ(table[2]->number, 0);
    EXPECT_EQ(table[2]->host, "") << "an address without one colon sets nothing";
    EXPECT_EQ(table[1]->portText, "9340");
    ASSERT_TRUE(f.session->commandValue);
    // Holding a shared pointer keeps entry B alive after the table is refilled, and lets the last
    // check compare identity and not just the name.
    const std::shared_ptr<ServerEntry> chosen = f.session->commandValue;
    EXPECT_EQ(chosen->name, "B");

    // D has the very host the session is set to and would be the match in a fresh choice. The
    // table must be replaced by it while the chosen server stays B.
    f.screen->OnExtensionResponse(std::any(ServerListReply({ LegacyValue(std::string("D")) }, { LegacyValue(std::string("10.0.0.2:1")) },
                                                           { LegacyValue(1.0) })),
                                  LegacyLiterals::kXmlFormat);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0]->name, "D");
    EXPECT_EQ(f.session->commandValue, chosen) << "chosen once per run";
}

// An answer is a line of comma-separated fields. The fifth is the whole number for webNumber and
// the sixth the player's amount; later fields are ignored, and with fewer than six nothing is
// applied.
TEST(HomeScreen, BalanceDownloadSetsTheAmountAndCountsUp)
{
    const struct
    {
        const char* answer; // empty: the request fails
        bool applied;
        int32_t number;
        double amount;
    } cases[] = {
        { "a,b,c,d,7,12.5", true, 7, 12.5 },
        { "a,b,c,d,7,12.5,more", true, 7, 12.5 },
        { "a,b,c,d,7", false, 0, 0.0 },
        { "a,b,c,d,x,12.5", false, 0, 0.0 }, // fields that are no numbers: the download fails there
        { "a,b,c,d,7,much", false, 0, 0.0 },
        { "", false, 0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        HomeFixture f;
        // The start-up downloads have to be over before an answer is scripted and the log is
        // cleared, or their traffic would mix with the refresh under test.
        f.Settle();
        // The starting values 3 and 1.0 match no row of the table, so a value that was wrongly
        // applied cannot pass for one left alone.
        f.session->webNumber = 3;
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(1.0);
        // The name has a space, an ampersand and an equals sign in it. Without proper escaping the
        // service would see a shorter or different path, and the request count below would stay at
        // 0.
        api::PlayerPrefs::SetString(ScriptStringNew(H::kSavedUserNameKey).Get(), ScriptStringNew("al ice&x=1").Get());
        const std::string path = f.Path(H::kBalancePath) + "al ice&x=1";
        if (*c.answer)
            f.service->ScriptNext(path, gamewebservice::WebAnswer::Text(c.answer));
        else
            f.service->ScriptNextDrop(path);
        // Cleared here so that the log checks below speak about this refresh alone.
        f.log.Clear();
        f.screen->OnRefreshClicked();
        const bool asked = f.RunUntil([&] { return f.service->RequestCount(path) == 1; });
        ASSERT_TRUE(asked) << "the typed name reaches the service whole";
        // Picks the two rows whose fifth or sixth field is no number. They need a branch of their
        // own, because their download stops with an error and the label never counts.
        const bool malformed = std::string(c.answer).find(",x,") != std::string::npos || std::string(c.answer).find("much") != std::string::npos;
        if (malformed)
        {
            const std::string before = LabelText(f.screen->amountLabel.Get());
            // The logged format error is the sign that the routine has failed. The 40 frames after
            // it, 0.8 seconds of game time, give a count-up the chance to show if one had been
            // started.
            ASSERT_TRUE(f.RunUntil([&] { return f.log.Contains("Input string was not in a correct format."); }));
            for (int i = 0; i < 40; ++i)
                f.scope.Frame(0.02);
            EXPECT_EQ(LabelText(f.screen->amountLabel.Get()), before) << "no count-up after the failure";
            // For "a,b,c,d,7,much" the 7 is readable, yet webNumber is still 3: a bad amount also
            // keeps the number before it from being stored.
            EXPECT_EQ(f.session->webNumber, 3);
            EXPECT_EQ(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount(), 1.0);
            continue;
        }
        // The count-up ends every other download, applied or not.
        const std::string counted = c.applied ? std::to_string(c.number) : "3";
        ASSERT_TRUE(f.RunUntil([&] { return LabelText(f.screen->amountLabel.Get()) == counted; }));
        EXPECT_EQ(f.session->webNumber, c.applied ? c.number : 3);
        EXPECT_EQ(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount(), c.applied ? c.amount : 1.0);
        EXPECT_EQ(LabelText(f.screen->amountLabel.Get()), c.applied ? std::to_string(c.number) : "3") << "counted up to webNumber";
        // The failure line belongs to the dropped request alone. An answer with too few fields is
        // skipped without it.
        EXPECT_EQ(f.log.Contains(H::kBalanceFailedLog), !*c.answer);
        EXPECT_FALSE(f.log.Contains("al ice")) << "no address past the base in the log";
    }
}

// The special-account flag is the sign-in chains' own: an account they found special asks the
// special account's balance path.
TEST(HomeScreen, TheBalancePathFollowsTheSignInsSpecialAccountFlag)
{
    for (int32_t special : { 0, 1 })
    {
        SCOPED_TRACE(special);
        HomeFixture f;
        f.Settle();
        api::PlayerPrefs::SetString(ScriptStringNew(H::kSavedUserNameKey).Get(), ScriptStringNew("ann").Get());
        // Set after the fixture is built, because its constructor puts the flag back to 0.
        ProfileLoginScreen::specialAccount = special;
        const std::string path = f.Path(special != 0 ? H::kSpecialBalancePath : H::kBalancePath) + "ann";
        f.service->ScriptNext(path, gamewebservice::WebAnswer::Text("a,b,c,d,7,12.5"));
        f.screen->OnRefreshClicked();
        // The answer is scripted for one exact path, so a count of 1 there shows which of the two
        // paths was chosen. EXPECT and not ASSERT lets the test go on to reset the static flag if
        // the request never comes.
        EXPECT_TRUE(f.RunUntil([&] { return f.service->RequestCount(path) == 1; }));
        ProfileLoginScreen::specialAccount = 0;
    }
}

TEST(HomeScreen, TheServiceAnswersTheBalanceOfTheSavedAccountAndItsNotices)
{
    HomeFixture f;
    f.Settle();
    gamewebservice::Account account;
    account.name = "bob smith";
    account.balance = 2500.75;
    // No answer is scripted in this test. The service builds the balance line itself from the
    // account it finds under the saved name.
    f.service->AddAccount(account);
    api::PlayerPrefs::SetString(ScriptStringNew(H::kSavedUserNameKey).Get(), ScriptStringNew("bob smith").Get());
    f.screen->OnRefreshClicked();
    // The balance 2500.75 arrives twice: as the whole number 2500 for the label and in full as the
    // player's amount.
    ASSERT_TRUE(f.RunUntil([&] { return f.session->webNumber == 2500; }));
    EXPECT_EQ(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount(), 2500.75);

    // The start-up has already filled the notices. Without the reset the wait below would be
    // satisfied by the old ones.
    f.screen->notices.reset();
    f.screen->Refresh();
    ASSERT_TRUE(f.RunUntil([&] { return bool(f.screen->notices); })) << "the service's notices carry the expected content type";
    ASSERT_TRUE(f.screen->notices->items);
    EXPECT_FALSE(f.screen->notices->items->empty());
    EXPECT_TRUE(f.screen->noticeBadge->GetState());
    f.screen->noticeBadge->OnClick(); // the badge's click shows the notices
    EXPECT_TRUE(f.noticeRoot->get_activeSelf());
    EXPECT_EQ(f.noticePanel->rowContainer->get_childCount(), int32_t(f.screen->notices->items->size()));

    // No items: the badge's click opens nothing.
    f.noticePanel->Close();
    // Empties the list but leaves the notices object in place, so the click meets an empty list
    // and not a missing one.
    f.screen->notices->items->clear();
    f.screen->noticeBadge->OnClick();
    EXPECT_FALSE(f.noticeRoot->get_activeSelf());

    // The version panel (14) opens unless this version's preference or the shared flag says seen.
    const struct
    {
        int32_t seen;
        bool flag;
        bool opens;
    } versions[] = { { 0, false, true }, { 1, false, false }, { 0, true, false } };
    for (const auto& c : versions)
    {
        SCOPED_TRACE(testing::Message() << c.seen << c.flag);
        // The preference key is the version text itself, so another version has its own, still
        // unset entry and shows the panel once more.
        api::PlayerPrefs::SetInt(ScriptStringNew(f.session->GetAppVersion().c_str()).Get(), c.seen);
        GlobalSettings::versionPanelFlag = c.flag;
        // Without this the line of the first, opening case would still be in the log and make the
        // other two look as if they had opened.
        f.log.Clear();
        f.screen->OpenVersionPanel();
        // No panel 14 is registered here: an opening shows as the manager's unknown-id line.
        EXPECT_EQ(f.log.Contains("14"), c.opens);
    }
    // The flag is static, and the last row left it at true.
    GlobalSettings::versionPanelFlag = false;
}

TEST(HomeScreen, NoticesNeedTheirContentTypeAndDriveTheBadge)
{
    // Both the read flags and the badge go by text1, here n1 and n2. The unread state sent along
    // is 0, so a badge that lights up cannot have its state from the service.
    const std::string items = R"({"notices":{"unreadState":0,"items":[{"text1":"n1","text2":"d1","value":"v1","text3":"t1"},)"
                              R"({"text1":"n2","text2":"d2","value":"v2","text3":"t2"}]}})";
    const struct
    {
        const char* contentType;
        bool readBefore;
        bool stored;
        bool badge;
    } cases[] = {
        { H::kNoticesContentType, false, true, true },
        { H::kNoticesContentType, true, true, false }, // all read: off look, unread state 0
        { "text/plain", false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.contentType);
        HomeFixture f;
        f.Settle();
        // The account id is part of each read flag's key, so it has to be set before the flags are
        // written and before the refresh looks them up.
        f.session->accountId = "77";
        if (c.readBefore)
            for (const char* id : { "n1", "n2" })
                api::PlayerPrefs::SetInt(ScriptStringNew((std::string("77") + H::kNoticeReadFlag + id).c_str()).Get(), 1);
        gamewebservice::WebAnswer answer = gamewebservice::WebAnswer::Json(items);
        // Json() brings its own content type; it is overwritten so that the same valid body is
        // tried under each type of the table.
        answer.contentType = c.contentType;
        const std::string path = f.Path(H::kNoticesPathPrefix) + Localization::GetLanguageCode() + ".json";
        f.service->ScriptNext(path, answer);
        // Start-up has already filled the notices and may have set the badge. All three are put
        // back, so that what is checked below comes from this refresh.
        f.screen->notices.reset();
        f.screen->unreadState = 0;
        f.screen->noticeBadge->SetState(false);
        // The same path was asked during start-up, so the wait compares with the count so far and
        // not with 1.
        const size_t asked = f.service->RequestCount(path);
        f.screen->Refresh();
        ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(path) > asked; }));
        // Stored notices can be waited for. A refused answer leaves no visible sign, so in that
        // case 50 settled frames pass before the checks expect nothing to have changed.
        if (c.stored)
            ASSERT_TRUE(f.RunUntil([&] { return bool(f.screen->notices); }));
        else
            f.Pump(50);
        EXPECT_EQ(bool(f.screen->notices), c.stored);
        EXPECT_EQ(f.screen->noticeBadge->GetState(), c.badge);
        // In the first case this becomes 1 although the service sent 0, because two items have no
        // read flag on this device.
        EXPECT_EQ(f.screen->unreadState, c.badge ? 1 : 0);
        f.session->accountId.clear();
    }
}

// A schedule row of fewer than four fields is a format error: the routine stops there, and the
// list shows none of the answer's rows, not even those before it.
TEST(HomeScreen, AScheduleRowOfFewerThanFourFieldsShowsNoRow)
{
    HomeFixture f;
    f.Settle();
    const std::string path = f.Path(GameLiterals::Components::kDownloadListPath);
    LogCapture log;
    // Rows are parted by # and fields by commas. The first and third rows have four fields, the
    // middle one just three, so reading its fourth field is what fails. Good rows on both sides
    // show that neither is kept.
    f.service->ScriptNext(path, gamewebservice::WebAnswer::Text("-,A,B,C#-,short,row#-,D,E,F"));
    // Opening panel 3 is what starts the schedule download. The panel becomes visible at once,
    // whatever answer follows.
    f.screen->OpenPanel(std::string(H::kOpenNames[2]));
    EXPECT_TRUE(f.Panel(3)->get_activeSelf());
    ASSERT_TRUE(f.RunUntil([&] { return log.Contains("IndexOutOfRange"); }));
    f.Settle();
    EXPECT_FALSE(f.screen->scheduleList->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(f.screen->scheduleList->GetRows().empty());
}

TEST(HomeScreen, PanelsOpenAndCloseByName)
{
    HomeFixture f;
    UIManager* manager = UIManager::GetInstance();
    // The about label takes its version from this text on the manager. The manager is a singleton,
    // so the reference is dropped again further down.
    manager->versionText = NewObject("Version")->AddComponent<ui::Text>();
    manager->versionText->set_text(ScriptStringNew("v9").Get());

    // N1 appends the version at every opening; the side panel's own opener appends nothing.
    f.screen->OpenPanel(std::string(H::kOpenNames[0]));
    f.screen->OpenPanel(std::string(H::kOpenNames[0]));
    f.screen->OpenSidePanel();
    // Two openings by name append "v9" twice. OpenSidePanel came last and added no third one.
    EXPECT_EQ(LabelText(f.screen->aboutLabel.Get()), std::string("About") + H::kAboutSeparator + "v9" + H::kAboutSeparator + "v9");
    EXPECT_TRUE(f.Panel(1)->get_activeSelf());

    // Which panel each name opens and which close name hides it again.
    const struct
    {
        int openName; // index into the open names
        int panel;
        int closeName; // index into the close names
    } cases[] = { { 2, 3, 2 }, { 3, 7, 3 }, { 4, 6, 4 }, { 5, 9, 5 }, { 6, 8, 6 } };
    // Names and panel numbers do not run in step: open name 3 shows panel 7 and name 4 shows panel
    // 6. Each round also checks that opening raises the manager's flag and closing lowers it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(H::kOpenNames[c.openName]);
        f.screen->OpenPanel(std::string(H::kOpenNames[c.openName]));
        EXPECT_TRUE(f.Panel(c.panel)->get_activeSelf());
        EXPECT_TRUE(manager->screenFlag);
        if (c.openName == 6)
        {
            // For this one panel the open name is tried as a close name first. It must have no
            // effect on the panel, and the real close name then hides it.
            f.screen->ClosePanel(std::string(H::kOpenNames[6]));
            EXPECT_TRUE(f.Panel(8)->get_activeSelf()) << "panel 8 closes only with its own name";
        }
        f.screen->ClosePanel(std::string(H::kCloseNames[c.closeName]));
        EXPECT_FALSE(f.Panel(c.panel)->get_activeSelf());
        EXPECT_FALSE(manager->screenFlag);
    }

    // C8 and C9 neither refresh the header nor clear the flag; an unknown name does both.
    const struct
    {
        const char* name;
        bool clears;
    } closes[] = { { H::kCloseNames[7], false }, { H::kCloseNames[8], false }, { "nothing", true } };
    for (const auto& c : closes)
    {
        SCOPED_TRACE(c.name);
        // Raised by hand before each close, so that a close which leaves the flag alone can be
        // told from one that clears it.
        manager->screenFlag = true;
        f.screen->ClosePanel(std::string(c.name));
        EXPECT_EQ(manager->screenFlag, !c.clears);
    }
    f.Panel(10)->SetActive(true);
    f.screen->OnMenuChoice(std::string(H::kMenuClose));
    EXPECT_FALSE(f.Panel(10)->get_activeSelf());
    f.screen->OnMenuChoice(std::string(H::kMenuEntry));
    // The list records the scenes asked for. One entry means that nothing earlier in this test,
    // the menu's close included, asked for a scene.
    EXPECT_EQ(gametest::RequestedScenes().size(), 1u) << "the entry scene";

    // Without the manager's version text the about panel opens and its label keeps its text:
    // the opening fails on the missing text.
    manager->versionText = nullptr;
    // Hidden first, so that finding it active after the exception proves the order inside
    // OpenPanel: the panel is shown, then the version text is read, and the label is written last.
    f.Panel(1)->SetActive(false);
    const std::string before = LabelText(f.screen->aboutLabel.Get());
    EXPECT_EQ(bindingstest::Catch([&] { f.screen->OpenPanel(std::string(H::kOpenNames[0])); }).className, "System.NullReferenceException");
    EXPECT_TRUE(f.Panel(1)->get_activeSelf());
    EXPECT_EQ(LabelText(f.screen->aboutLabel.Get()), before);
}

TEST(HomeScreen, TabsSelectOnlyOnAChangeAndSwitchTheirSections)
{
    HomeFixture f;
    // Takes a tab as selected when its image shows the first of the tab sprites. The group index
    // counts from 0, so 1 means row 2.
    auto selected = [&](int group, const char* tab) {
        ScriptRef<api::Transform> button = f.screen->tabGroups[size_t(group)]->get_transform()->Find(ScriptStringNew(tab).Get());
        return button->GetComponent<ui::Image>()->get_sprite().Get() == f.screen->tabSprites[0].Get();
    };
    // Needs a real object: with a null sprite here the comparison above would also hold for a
    // button that has no sprite at all.
    f.screen->tabSprites[0] = api::NewScriptObject<api::Sprite>();

    // Panel 9 opens row 2 with the empty tab, so any tab redraws; K5 shows section C.
    f.screen->OpenPanel(std::string(H::kOpenNames[5]));
    // The mode is the zero-based index of the row, so 1 stands for row 2. SelectTab works on the
    // row this names.
    EXPECT_EQ(HomeScreen::tabMode, 1);
    f.screen->SelectTab(std::string(H::kTabK5));
    EXPECT_TRUE(selected(1, H::kTabK5));
    EXPECT_FALSE(f.screen->contentB->get_activeSelf());
    EXPECT_TRUE(f.screen->contentC->get_activeSelf());
    f.screen->SelectTab(std::string(H::kTabK3));
    EXPECT_TRUE(f.screen->contentB->get_activeSelf());
    EXPECT_FALSE(f.screen->contentC->get_activeSelf());

    // The tab already selected changes nothing, even in another row.
    HomeScreen::tabMode = 2;
    f.screen->contentB->SetActive(false);
    f.screen->SelectTab(std::string(H::kTabK3));
    EXPECT_FALSE(f.screen->contentB->get_activeSelf());

    // Rows 3 to 5 switch no section.
    f.screen->SelectTab(std::string(H::kTabT8));
    // The new tab is remembered although it switches no section; B stays as hidden as it was left.
    EXPECT_EQ(*HomeScreen::SelectedTab(), H::kTabT8);
    EXPECT_FALSE(f.screen->contentB->get_activeSelf());

    // A tab mode outside 0-4 stores nothing.
    HomeScreen::tabMode = 7;
    f.screen->SelectTab(std::string(H::kTabK4));
    EXPECT_EQ(*HomeScreen::SelectedTab(), H::kTabT8);
    // tabMode is static, and the 7 would otherwise be left for later tests.
    HomeScreen::tabMode = 0;
}

// The play button launches every carousel item within reach of the centre (a locked one stays:
// its launch does nothing); the arrows move the active items.
TEST(HomeScreen, TheCarouselLaunchesEveryCentredItemAndMovesTheActiveOnes)
{
    HomeFixture f;
    gametest::MainCameraFake camera(f.scope.MakeObject("Main Camera")->AddComponent<api::Camera>().Get());
    // Added inactive, so its life-cycle calls are made by hand: Awake below, before the items are
    // added, and OnDestroy at the end of the test.
    GameCarousel* wheel = f.scope.AddScript<GameCarousel>(gametest::GameClass("GameCarousel"), false);
    // Gives the item its game and position and puts it into the wheel's list, as the wheel works
    // on that list.
    auto item = [&](const char* game, api::Vector3 at) {
        GameCarouselItem* made = f.scope.AddScript<GameCarouselItem>(gametest::GameClass("GameCarouselItem"));
        made->gameName = game;
        made->get_transform()->set_position(at);
        wheel->items.emplace_back(made);
        return made;
    };
    wheel->Awake();
    // The first two items lie within 0.2 of the centre and so within reach. The third is 3.5 away
    // and gets switched off, which makes it the one that must not move later.
    GameCarouselItem* a = item(GameLiterals::Carousel::LitGameNone, api::Vector3(0.1f, 0.1f, 0.0f));
    GameCarouselItem* b = item(GameLiterals::Carousel::LitGameKind11, api::Vector3(0.0f, 0.2f, 0.0f));
    GameCarouselItem* c = item(GameLiterals::Carousel::LitTablePool, api::Vector3(0.0f, 3.5f, 0.0f));
    c->get_gameObject()->SetActive(false);
    b->Lock();
    // The current kind is static. It is kept here and put back after the launches.
    const int32_t kind = LobbyController::currentGameKind;
    // 7 is the kind of none of the items, so it stays visible as long as nothing has been
    // launched.
    LobbyController::currentGameKind = 7;
    f.screen->PlayCentredGame();
    EXPECT_EQ(LobbyController::currentGameKind, 7) << "the centred items are no game and a locked one";
    b->Unlock();
    // Same positions as before, with the lock gone: the item without a game still does nothing,
    // and the unlocked one sets kind 11.
    f.screen->PlayCentredGame();
    EXPECT_EQ(LobbyController::currentGameKind, 11);
    LobbyController::currentGameKind = kind;
    GameChoice::GetInstance()->kind = 0;
    f.screen->ScrollGames(1);
    // One step moves an active item by 3.5 along y, here from 0.1 to -3.4. The inactive item keeps
    // its 3.5.
    EXPECT_FLOAT_EQ(a->get_transform()->get_position().y, 0.1f - 3.5f);
    EXPECT_FLOAT_EQ(c->get_transform()->get_position().y, 3.5f);
    wheel->OnDestroy();
}

TEST(HomeScreen, TeardownRemovesItsHandlers)
{
    HomeFixture f;
    LegacyEventHandlers& handlers = f.session->GetClient().Handlers();
    // Counts are taken as a baseline because others may have subscribed as well. What matters is
    // that each event loses exactly one handler at teardown.
    const size_t replies = handlers.ExtensionResponse().Count();
    const size_t signedOut = handlers.SignedOut().Count();
    // Signed out while the screen lives: the sign-out value is stored, the entry scene loads.
    handlers.SignedOut().Invoke();
    EXPECT_EQ(gametest::RequestedScenes().size(), 1u);
    EXPECT_EQ(f.Saved(PreferenceSlot::Option3), "False");
    // Called directly, so the effect on the handler lists can be checked while the fixture and its
    // session still exist.
    f.screen->OnDestroy();
    EXPECT_EQ(handlers.ExtensionResponse().Count(), replies - 1);
    EXPECT_EQ(handlers.SignedOut().Count(), signedOut - 1);
    handlers.SignedOut().Invoke();
    EXPECT_EQ(gametest::RequestedScenes().size(), 1u) << "no handler of the screen is left";
}

// ---- Entering the game ----------------------------------------------------------------------------

// A local game server that signs in account 100042 with its credential, and the session pointed
// at it; at its end, however the test ended, the session lets go of the server and the account.
struct SignInServer
{
    // Declare it after the fixture. Objects are destroyed in reverse order, so its destructor then
    // still finds the fixture's session alive.
    explicit SignInServer(HomeFixture& f) : session(f.session)
    {
        gameserver::GameServerOptions options;
        // Port 0 lets the system pick a free one, which keeps parallel runs apart. The real port
        // is read back below, once the server runs.
        options.legacyPort = 0;
        // The realm has to be the session's zone, and the credential listed for the account the
        // one the session gets below; the server's sign-in depends on both.
        options.realm = session->Zone;
        options.passwords["100042"] = "cred-5f3a9";
        server = clienttest::StartServer(options);
        session->SetHost("127.0.0.1");
        session->Port = server->LegacyPort();
        session->accountId = "100042";
        session->SetLoginCredential("cred-5f3a9");
    }
    ~SignInServer()
    {
        // The body of a destructor runs before the members are destroyed, so the client
        // disconnects while the server is still up.
        session->GetClient().Disconnect();
        // One test changes the extension name. Since the session is shared it is put back here,
        // where a failed assertion cannot skip it.
        session->ExtensionName = GameLiterals::Network::kLegacyExtensionName;
        session->accountId.clear();
        session->SetLoginCredential("");
        // Stops the session's timed calls, such as those begun after a sign-in, so that none fires
        // in a later test.
        session->CancelInvoke();
    }
    SignInServer(const SignInServer&) = delete;
    SignInServer& operator=(const SignInServer&) = delete;

    decltype(HomeFixture::session) session;
    std::unique_ptr<gameserver::GameServer> server;
};

TEST(HomeScreen, EnterGameSignsInWithTheAccountValuesAndLoadsTheLobby)
{
    // The first two rows differ in whether a connection exists already, the last in the extension
    // name. Together they cover the waiting start, the immediate start and the start without
    // keep-alive.
    const struct
    {
        bool connectedFirst;
        bool defaultExtension;
    } cases[] = { { false, true }, { true, true }, { false, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.connectedFirst << c.defaultExtension);
        HomeFixture f;
        SignInServer signIn(f);
        gameserver::GameServer* server = signIn.server.get();
        f.session->ExtensionName = c.defaultExtension ? GameLiterals::Network::kLegacyExtensionName : "otherGame";
        if (c.connectedFirst)
        {
            f.session->ConnectClient();
            // Connecting takes several frames. The wait makes sure that StartEnterGame finds the
            // connection ready.
            ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return f.session->Connected; }));
        }
        // Read after the optional connect, so the comparison at the end counts just what the
        // entering itself started.
        const int32_t keepAlives = f.session->keepAliveStarts;
        f.log.Clear();
        f.screen->StartEnterGame();
        EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
        // The state is 1 while the connection is still awaited and 2 once the sign-in has gone
        // out. It reads -1 when the entering is over, which the next wait looks for.
        EXPECT_EQ(f.screen->enterState, c.connectedFirst ? 2 : 1) << "connected: the sign-in goes in the first frame";
        ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return f.screen->enterState == -1; }));

        const auto names = server->LegacyRecord().signedInNames;
        ASSERT_EQ(names.size(), 1u) << "zone and credential accepted";
        EXPECT_EQ(names[0], "100042");
        ASSERT_FALSE(server->GameRecords("100042").empty());
        EXPECT_EQ(server->GameRecords("100042")[0].kind, "signIn");
        EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ GameLiterals::Network::kLobbySceneName });
        // Keep-alive belongs to the default extension: one more start there, and none under the
        // other name.
        EXPECT_EQ(f.session->keepAliveStarts, keepAlives + (c.defaultExtension ? 1 : 0));
        EXPECT_FALSE(f.log.Contains("cred-5f3a9")) << "no log line holds the credential";

        // The server's home replies after the sign-in reach the screen too.
        ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return GlobalSettings::amountLevel3 == 5000.0; }));
        EXPECT_EQ(f.session->commandTable.size(), 1u);
        ASSERT_TRUE(f.session->commandValue);
        // The server lists itself as the one entry, so the chosen port must be the one the system
        // picked for it.
        EXPECT_EQ(f.session->commandValue->portText, std::to_string(server->LegacyPort()));
        EXPECT_EQ(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount(), double(gameserver::GameExtension::kDefaultLegacyBalance));
        // Beyond protecting later tests, this is needed between the rounds: with 5000 left over,
        // the wait above would end at once in the next case.
        GlobalSettings::amountLevel1 = 100.0;
        GlobalSettings::amountLevel2 = 500.0;
        GlobalSettings::amountLevel3 = 1000.0;
    }
}

// The lobby the entering ends with replaces the loaded scenes and is the active scene once the
// next frame has run.
TEST(HomeScreen, EnterGamesLobbyIsActiveOnTheNextFrame)
{
    HomeFixture f;
    SignInServer signIn(f);
    // Put in place before the entering starts, so that it sees the request for the lobby. It knows
    // just the scene named here.
    gametest::NextFrameScenes scenes({ GameLiterals::Network::kLobbySceneName });
    f.screen->StartEnterGame();
    // The wait ends when the load has been asked for, which is one frame before the lobby may be
    // expected as the active scene.
    ASSERT_TRUE(gametest::FramesUntil(f.scope, &gametest::NextFrameScenes::LoadAsked));
    EXPECT_EQ(scenes.AfterNextFrame(), GameLiterals::Network::kLobbySceneName);
}
} // namespace homescreentests

namespace homescreentests
{
// The home scene as the built player's content gives it: one behaviour that makes the screen's
// objects. With the session configured the screen starts, downloads and shows its notices
// without one error.
TEST(HomeScreenScene, StartsWithoutErrorsAndShowsTheServicesNotices)
{
    // Takes the plain web fixture and not HomeFixture, because here the scene behaviour has to
    // make and connect the screen's objects itself.
    WebPanelFixture f;
    gametest::PreferencesFolder preferences;
    CredentialStore::GetInstance()->Load();
    HomeScreen::SelectedTab() = std::string(H::kTabK3);
    UIManager::GetInstance()->panels.clear();
    UIManager::GetInstance()->openPanels.clear();
    // Added active, so the scene builds its objects and the screen starts without a call by hand.
    // The screen ends up on the same object, where it is looked up below.
    HomeScreenScene* scene = f.scope.AddScript<HomeScreenScene>(gametest::GameClass("HomeScreenScene"));
    f.scope.Frame(0.02);
    ScriptRef<HomeScreen> screen = scene->get_gameObject()->GetComponent<HomeScreen>();
    ASSERT_TRUE(screen);
    // Every graphic is drawn through a canvas renderer: a graphic without one fails each canvas
    // update.
    ScriptRef<ScriptArray> graphics = scene->GetComponentsInChildren<api::UI::Graphic>(true);
    ASSERT_TRUE(graphics && ScriptArrayLength(graphics.Get()) > 0);
    for (size_t i = 0; i < ScriptArrayLength(graphics.Get()); ++i)
    {
        auto* graphic = graphics->At<api::UI::Graphic*>(i);
        EXPECT_TRUE(IsAlive(graphic->GetComponent<api::CanvasRenderer>().Get())) << gametest::Utf8(graphic->get_gameObject()->get_name().Get());
    }
    // Repeat A runs at once: the notices are asked for well before its first repeat. The frames
    // stay under the repeat's interval in game time; after each one every request it started
    // has been answered, so the service has seen it however slow the machine.
    const std::string notices = f.Path(H::kNoticesPathPrefix) + Localization::GetLanguageCode() + ".json";
    // Half of the frames that fit into the interval. An interval of 10 seconds, for example, is
    // 500 frames of 0.02 and gives 250 here.
    const int framesBeforeRepeat = int(H::kRepeatASeconds / 0.02f) / 2;
    // Stops at the first request seen. Exactly one is then expected, since the first repeat cannot
    // have come yet.
    for (int i = 0; i < framesBeforeRepeat && f.service->RequestCount(notices) == 0; ++i)
    {
        f.scope.Frame(0.02);
        webrequesttest::PumpUntilSettled();
    }
    EXPECT_EQ(f.service->RequestCount(notices), 1u);
    ASSERT_TRUE(f.RunUntil([&] { return bool(screen->notices); }));
    screen->ShowNotices();
    EXPECT_TRUE(screen->noticePanel->panelRoot->get_gameObject()->get_activeSelf());
    EXPECT_EQ(screen->noticePanel->rowContainer->get_childCount(), int32_t(screen->notices->items->size()));
    // A click on the first row must open the notice's own box, which shows that the spawned rows
    // are connected to the panel.
    screen->noticePanel->rowContainer->GetChild(0)->get_gameObject()->GetComponent<NoticeRowView>()->ClickAndMarkRead();
    EXPECT_TRUE(screen->noticePanel->notice->box->get_gameObject()->get_activeSelf());
    // These three calls are made for what they may log: they take the tabs and the sound switch
    // through the built scene before the log is searched for errors.
    screen->OpenPanel(std::string(H::kOpenNames[5]));
    screen->SelectTab(std::string(H::kTabK5));
    screen->OnSoundChoice(H::kSoundOffButton);
    // Requests still under way could log after the check, so they are finished first.
    f.Settle();
    // The test host has no sound player prefabs in its resources; the sound controller says so.
    for (const CapturedLog& entry : f.log.Entries())
    {
        // rfind with position 0 matches at the very start of the message, so this leaves out just
        // the lines that begin with the sound controller's name.
        if (entry.message.rfind("SoundController:", 0) != 0)
        {
            EXPECT_TRUE(entry.type != kLogTypeError && entry.type != kLogTypeException && entry.type != kLogTypeAssert) << "[" << entry.message << "] " << entry.file << ":" << entry.line << " " << entry.stackTrace;
        }
    }
}
} // namespace homescreentests

namespace homescreentests
{
// The built home scene's controls reach the screen: the help panel's tabs switch its sections,
// the menu's about button opens the about panel over it, and its enter button signs the
// account in on the older game server and goes on to the lobby.
TEST(HomeScreenScene, ItsTabsAboutAndEnterButtonsReachTheScreen)
{
    WebPanelFixture f;
    gametest::PreferencesFolder preferences;
    CredentialStore::GetInstance()->Load();
    HomeScreen::tabMode = 0;
    HomeScreen::SelectedTab() = std::string(H::kTabK3);
    UIManager::GetInstance()->panels.clear();
    UIManager::GetInstance()->openPanels.clear();
    HomeScreenScene* scene = f.scope.AddScript<HomeScreenScene>(gametest::GameClass("HomeScreenScene"));
    f.scope.Frame(0.02);
    ScriptRef<HomeScreen> screen = scene->get_gameObject()->GetComponent<HomeScreen>();
    ASSERT_TRUE(screen);
    // Finds a button by its path and fires its click event, so the wiring of the scene is tested
    // and not just the handler. A failed ASSERT leaves the lambda alone; the test itself goes on.
    auto click = [](api::Transform* under, const char* path) {
        ScriptRef<api::Transform> found = under->Find(ScriptStringNew(path).Get());
        ASSERT_TRUE(found) << path;
        ScriptRef<ui::Button> button = found->GetComponent<ui::Button>();
        ASSERT_TRUE(button) << path << " is no button";
        button->get_onClick()->Invoke();
    };
    api::Transform* root = scene->get_transform().Get();
    // panels[9] is panel 10, the menu. The menu's buttons sit under its Frame child, and the paths
    // given to click start there.
    api::Transform* menu = screen->panels[9]->get_transform()->Find(ScriptStringNew("Frame").Get()).Get();

    // The menu row's help button opens panel 9; its tabs pick the sections.
    click(root, "Menu/Help");
    ASSERT_TRUE(screen->panels[8]->get_activeSelf());
    const struct
    {
        const char* tab;
        // The expected visibility of sections B and C. K4 shows neither of them, so it has to hide
        // the C that K5 opened, and K3 then brings back B.
        bool b, c;
    } tabs[] = { { H::kTabK5, false, true }, { H::kTabK4, false, false }, { H::kTabK3, true, false } };
    for (const auto& t : tabs)
    {
        SCOPED_TRACE(t.tab);
        click(screen->tabGroups[1]->get_transform().Get(), t.tab);
        EXPECT_EQ(*HomeScreen::SelectedTab(), t.tab);
        EXPECT_EQ(screen->contentB->get_activeSelf(), t.b);
        EXPECT_EQ(screen->contentC->get_activeSelf(), t.c);
    }

    // The about button opens panel 1, drawn over the menu panel, its label ending in the
    // version line of the interface layer (which the player's every scene carries).
    ScriptRef<ui::Text> version = NewObject("Version")->AddComponent<ui::Text>();
    version->set_text(ScriptStringNew("v3").Get());
    // Set before the about button is pressed, since the label reads it at that moment. It is
    // cleared right after the click because the manager outlives this test.
    UIManager::GetInstance()->versionText = version;
    click(root, "Settings");
    click(menu, "AboutButton");
    UIManager::GetInstance()->versionText = nullptr;
    EXPECT_TRUE(screen->panels[0]->get_activeSelf());
    EXPECT_TRUE(LabelText(screen->aboutLabel.Get()).ends_with(std::string(H::kAboutSeparator) + "v3"));
    // Among siblings the one with the higher index is drawn later and so lies on top.
    EXPECT_GT(screen->panels[0]->get_transform()->GetSiblingIndex(), screen->panels[9]->get_transform()->GetSiblingIndex());

    // The enter button: connect, the account's sign-in, the lobby.
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    options.realm = f.session->Zone;
    options.passwords["100077"] = "cred-77b1";
    std::unique_ptr<gameserver::GameServer> server = clienttest::StartServer(options);
    f.session->SetHost("127.0.0.1");
    f.session->Port = server->LegacyPort();
    f.session->accountId = "100077";
    f.session->SetLoginCredential("cred-77b1");
    // The check below compares the whole list, so scenes asked for earlier have to go.
    gametest::RequestedScenes().clear();
    click(menu, "EnterGame");
    click(menu, "EnterGame"); // a second press while it waits starts no second entering
    ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return screen->enterState == -1; }));
    // A single sign-in and a single lobby request show that the second press was ignored while the
    // first was still at work.
    EXPECT_EQ(server->LegacyRecord().signedInNames, std::vector<std::string>{ "100077" });
    EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ GameLiterals::Network::kLobbySceneName });
    // The server's home replies after the sign-in land before the test puts the values back.
    EXPECT_TRUE(gametest::FramesUntil(f.scope, [&] { return GlobalSettings::amountLevel3 == 5000.0; }));
    GlobalSettings::amountLevel1 = 100.0;
    GlobalSettings::amountLevel2 = 500.0;
    GlobalSettings::amountLevel3 = 1000.0;
    // The server is destroyed before the fixture, as it was declared later. The session has to let
    // go of it first and forget the account, because later tests use the same session.
    f.session->GetClient().Disconnect();
    f.session->accountId.clear();
    f.session->SetLoginCredential("");
    f.session->CancelInvoke();
}
} // namespace homescreentests
