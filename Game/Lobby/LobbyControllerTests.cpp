// The lobby controller's start-up on a scene built in code, against the game's web service on
// 127.0.0.1: the header of each game kind's list, the category tabs, the language's font sizes,
// the filter labels, the account refresh and the handlers removed with the behaviour.
#include "Game/Lobby/LobbyController.h"

#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/SignIn/ProfileLoginScreen.h"
#include "Game/Testing/PreferencesFolder.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace lobbycontrollertests
{
using namespace Game;
using namespace webpaneltest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace L = GameLiterals::Lobby;

// Without a parent the object stays at the top of the scene; with one it is appended as the last
// child. The order of calls therefore decides the child indices that LabelOf and the filter label
// checks rely on.
ScriptRef<api::GameObject> NewObject(const std::string& name, api::GameObject* parent = nullptr)
{
    ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew(name.c_str()).Get());
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform().Get());
    return go;
}

// A button whose first child holds its label.
ScriptRef<api::GameObject> NewLabelledButton(api::GameObject* parent, const std::string& name, const char* labelName = "Label")
{
    ScriptRef<api::GameObject> button = NewObject(name, parent);
    button->AddComponent<ui::Image>();
    // The label is the button's sole child, so LabelOf finds it at index 0 whatever its name. The
    // name still matters to the category tabs, which pass kTabLabel instead of the default.
    NewObject(labelName, button.Get())->AddComponent<ui::Text>();
    return button;
}

std::string TextOf(ui::Text* text) { return ScriptStringToUtf8(text->get_text().Get()); }

// Reads child 0 without checking that it exists, so the object must already have a first child
// carrying a Text. It also serves nameMatchObject, which is no button but has the same shape.
ui::Text* LabelOf(api::GameObject* button) { return button->get_transform()->GetChild(0)->GetComponent<ui::Text>().Get(); }

// Both the tabs the fixture builds and the names the tab test walks. A category that a test stores
// must lead to one of these, or there is no tab to mark.
const char* const kCategories[] = { L::kDefaultCategoryTab, "Hot", "Quick" };

// Builds the lobby's scene on an object that stays inactive until Start(kind), so a test can still
// change class-wide state, preferences and scripted web answers after construction and have the
// start-up see them. The raw lobby pointer is valid until the object is destroyed.
struct LobbyFixture : WebPanelFixture
{
    gametest::PreferencesFolder preferences;
    LobbyController* lobby = nullptr;
    ::GameObject* lobbyObject = nullptr;
    ScriptRef<api::Sprite> normalSprite;
    ScriptRef<api::Sprite> selectedSprite;
    ScriptRef<api::GameObject> titleHolder;

    // The keys handed to the base are the ones whose localised texts the tests compare: the word
    // appended to the filter labels and the title of kind 1.
    LobbyFixture() : WebPanelFixture({ L::kPlayerNameKey, "title_kind_1" })
    {
        session->ExtensionName = "game";
        // Start-up is expected to clear this flag and to open the search bar, so both begin at the
        // opposite value here. Left at the expected result, the checks would pass even if Start
        // did nothing.
        session->Reconnecting = true;
        PlayerRegistry::GetInstance()->startupText1.clear();
        // Class-wide members keep their values from one test to the next, so the fixture sets them
        // before the controller exists. A test that wants another category has to store it after
        // constructing the fixture.
        LobbyController::currentCategory = L::kFilterAllA;
        LobbyController::searchOpen = false;
        GlobalSettings::jackpot = 0.0;
        lobby = scope.AddScript<LobbyController>(gametest::GameClass("LobbyController"), false, &lobbyObject);
        titleHolder = NewObject("Title");
        lobby->titleImage = titleHolder->AddComponent<ui::Image>();
        NewObject("TitleText", titleHolder.Get())->AddComponent<ui::Text>();
        LobbyTitleEntry entry;
        // Kind 1 alone gets a title entry; the other kinds start with no match in the list.
        entry.kind = 1;
        entry.textKey = "title_kind_1";
        lobby->titleEntries.push_back(entry);
        lobby->lobbyTitleText = NewObject("LobbyTitle")->AddComponent<ui::Text>();
        ScriptRef<api::GameObject> nameMatch = NewObject("NameMatch");
        NewObject("NameText", nameMatch.Get())->AddComponent<ui::Text>();
        lobby->nameMatchObject = nameMatch->get_transform();
        lobby->jackpotText = NewObject("Jackpot")->AddComponent<ui::Text>();
        lobby->jackpotText->set_text(ScriptStringNew("0").Get());
        lobby->refreshButton = NewObject("Refresh")->AddComponent<ui::Button>();
        // The per-list arrays are filled for all seven lists, also for kinds that show a single
        // one, so a change to the wrong list shows up as a wrong active state. New objects start
        // active, which is why kind 11 expects all headers shown.
        for (size_t i = 0; i < LobbyController::kListCount; ++i)
        {
            const std::string n = std::to_string(i);
            lobby->listHeaders[i] = NewObject("Header" + n);
            lobby->openSearchButtons[i] = NewObject("OpenSearch" + n);
            lobby->closeSearchButtons[i] = NewObject("CloseSearch" + n);
            lobby->openSearchObjects[i] = NewObject("OpenSearchObject" + n);
            lobby->closedSearchObjects[i] = NewObject("ClosedSearchObject" + n);
        }
        lobby->searchAccessory = NewObject("SearchAccessory");
        // These are the indices for which group F has an entry. Three buttons are made for each,
        // although list 5 labels two, so that the untouched third can be checked.
        for (size_t i : { 0u, 2u, 5u, 6u })
        {
            lobby->filterGroupF[i] = NewObject("FilterF" + std::to_string(i));
            for (int b = 0; b < 3; ++b)
                NewLabelledButton(lobby->filterGroupF[i].Get(), "F" + std::to_string(b));
        }
        lobby->filterGroupD = NewObject("FilterD");
        for (int b = 0; b < 2; ++b)
            NewLabelledButton(lobby->filterGroupD.Get(), "D" + std::to_string(b));
        lobby->categoryTabs = NewObject("Categories");
        for (const char* category : kCategories)
            NewLabelledButton(lobby->categoryTabs.Get(), category, L::kTabLabel);
        // Two separate sprite objects, so that the tab test can tell the normal look from the
        // selected one by comparing pointers; neither needs any picture.
        normalSprite = api::NewScriptObject<api::Sprite>();
        selectedSprite = api::NewScriptObject<api::Sprite>();
        lobby->normalTabImage = NewObject("NormalTab")->AddComponent<ui::Image>();
        lobby->normalTabImage->set_sprite(normalSprite.Get());
        lobby->selectedTabImage = NewObject("SelectedTab")->AddComponent<ui::Image>();
        lobby->selectedTabImage->set_sprite(selectedSprite.Get());
    }
    // Puts back class-wide values that would otherwise leak into the next test, such as a
    // small-font language or a game kind. searchOpen is not among them because the constructor
    // sets it.
    ~LobbyFixture()
    {
        LobbyController::currentGameKind = 0;
        LobbyController::currentCategory = L::kFilterAllA;
        Localization::CurrentLanguage = 0;
        ProfileLoginScreen::specialAccount = 0;
        GlobalSettings::jackpot = 0.0;
    }
    void Start(int32_t kind)
    {
        // The kind must be set before the object is activated, since start-up picks the list,
        // header and title from it. The frame that follows gives Start its turn; without it the
        // checks would see the scene as built.
        LobbyController::currentGameKind = kind;
        lobbyObject->SetActive(true);
        scope.Frame(0.02);
    }
    api::GameObject* Tab(const char* name) const
    {
        // Finds a direct child by name, so the name has to be one of kCategories; an unknown one
        // would give nothing to take the game object from.
        return lobby->categoryTabs->get_transform()->Find(ScriptStringNew(name).Get())->get_gameObject().Get();
    }
    // The number of live handlers of the older client's two events the lobby subscribes to.
    size_t HandlerCount() const
    {
        // Counted on the session's client, not on the lobby, so the number can still be read after
        // the behaviour is destroyed. Other subscribers may be included, hence callers compare
        // differences.
        LegacyEventHandlers& handlers = session->GetClient().Handlers();
        return handlers.ExtensionResponse().Count() + handlers.SignedOut().Count();
    }
};

TEST(LobbyController, StartShowsTheHeaderOfTheKindsListAndOpensItsSearchBar)
{
    struct Case
    {
        int32_t kind;
        int32_t shownHeader; // -1: the scene's headers stay as they were (all shown)
        bool searchFormChanged;
    };
    // The kinds cover shared and missing lists: 3 maps to list 2, 5 to list 4, 7 to list 6, while
    // 8 shares list 0 with kind 0, and 11 has no list (-1) and must leave the headers alone.
    const Case cases[] = { { 0, 0, true }, { 1, 1, true }, { 3, 2, false }, { 5, 4, false }, { 7, 6, false }, { 8, 0, false }, { 11, -1, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        LobbyFixture f;
        f.Start(c.kind);
        for (int32_t list = 0; list < LobbyController::kListCount; ++list)
            EXPECT_EQ(f.lobby->listHeaders[size_t(list)]->get_activeSelf(), c.shownHeader < 0 || list == c.shownHeader) << list;
        EXPECT_TRUE(LobbyController::searchOpen);
        EXPECT_FALSE(f.session->Reconnecting);
        EXPECT_FALSE(LobbyController::alternateStatusMode);
        if (c.searchFormChanged)
        {
            // Using the kind as the list index holds because searchFormChanged is set for kinds 0
            // and 1 alone, where the two numbers agree. A case for kind 3 would need ListOfKind,
            // which gives 2.
            const size_t list = size_t(c.kind);
            EXPECT_FALSE(f.lobby->openSearchButtons[list]->get_activeSelf());
            EXPECT_FALSE(f.lobby->closedSearchObjects[list]->get_activeSelf());
            EXPECT_TRUE(f.lobby->closeSearchButtons[list]->get_activeSelf());
        }
        EXPECT_EQ(f.lobby->searchAccessory->get_activeSelf(), c.kind != 3);
        // Index 2 is the list of kind 3, the one case here that hides this object and the search
        // accessory. In the other cases list 2 is not the current list and its object stays shown.
        EXPECT_EQ(f.lobby->openSearchObjects[2]->get_activeSelf(), c.kind != 3);
    }
}

TEST(LobbyController, StartMarksTheCurrentCategorysTab)
{
    struct Case
    {
        int32_t kind;
        std::string stored;
        const char* marked;
        std::string category; // after start
    };
    // The all-categories value and the default tab's name both mark the default tab, and the
    // latter is stored back as the all-categories value. "  Hot " shows that the stored text is
    // trimmed both for finding the tab and in currentCategory.
    const Case cases[] = {
        { 0, L::kFilterAllA, L::kDefaultCategoryTab, L::kFilterAllA },
        { 0, L::kDefaultCategoryTab, L::kDefaultCategoryTab, L::kFilterAllA },
        { 1, "  Hot ", "Hot", "Hot" },
        { 2, "Quick", "Quick", "Quick" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        LobbyFixture f;
        LobbyController::currentCategory = c.stored;
        f.Start(c.kind);
        EXPECT_EQ(LobbyController::currentCategory, c.category);
        for (const char* name : kCategories)
        {
            api::GameObject* tab = f.Tab(name);
            const bool marked = std::string(name) == c.marked;
            EXPECT_EQ(tab->GetComponent<ui::Image>()->get_sprite().Get(), marked ? f.selectedSprite.Get() : f.normalSprite.Get()) << name;
            // A marked tab's label turns white; the others take the bytes 197, 126, 242 scaled to
            // 0..1, about 0.773, 0.494 and 0.949.
            EXPECT_EQ(LabelOf(tab)->get_color(), marked ? api::Color(1, 1, 1, 1) : api::Color(197.0f / 255, 126.0f / 255, 242.0f / 255, 1)) << name;
        }
    }
}

TEST(LobbyController, StartWritesTheTitleTheFilterLabelsAndTheLanguagesFontSizes)
{
    struct Case
    {
        int32_t language;
        int32_t titleSize, nameSize;
    };
    // Languages 0 and 4 keep the sizes the scene had, 40 and 20, which are set below before the
    // start; language 5 replaces both with the small sizes.
    const Case cases[] = { { 0, 40, 20 }, { 4, 40, 20 }, { 5, L::kSmallTitleFontSize, L::kSmallNameFontSize } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        LobbyFixture f;
        f.lobby->lobbyTitleText->set_fontSize(40);
        LabelOf(f.lobby->nameMatchObject->get_gameObject().Get())->set_fontSize(20);
        Localization::CurrentLanguage = c.language;
        f.Start(1);
        EXPECT_EQ(f.lobby->lobbyTitleText->get_fontSize(), c.titleSize);
        EXPECT_EQ(LabelOf(f.lobby->nameMatchObject->get_gameObject().Get())->get_fontSize(), c.nameSize);
    }
    // A fresh fixture for the text checks: the last one in the loop ran with language 5, and its
    // destructor has set the language back to 0.
    LobbyFixture f;
    f.Start(1);
    EXPECT_EQ(TextOf(f.titleHolder->get_transform()->GetChild(0)->GetComponent<ui::Text>().Get()), "TITLE_KIND_1 TEXT");
    const std::string word = WebPanelFixture::Text(L::kPlayerNameKey);
    auto label = [](api::GameObject* group, int32_t button) { return TextOf(LabelOf(group->get_transform()->GetChild(button)->get_gameObject().Get())); };
    EXPECT_EQ(label(f.lobby->filterGroupF[6].Get(), 0), L::kFilterLabelPrefix4 + word);
    EXPECT_EQ(label(f.lobby->filterGroupF[6].Get(), 2), L::kFilterLabelPrefix3 + word);
    EXPECT_EQ(label(f.lobby->filterGroupF[2].Get(), 1), L::kFilterLabelPrefix3 + word);
    EXPECT_EQ(label(f.lobby->filterGroupD.Get(), 1), L::kFilterLabelPrefix2 + word);
    EXPECT_TRUE(label(f.lobby->filterGroupF[5].Get(), 2).empty()) << "group F of list 5 labels two buttons";
}

TEST(LobbyController, AccountRefreshSetsTheAmountAndOnlyATenFieldReplySetsTheJackpot)
{
    struct Case
    {
        std::string reply;
        double amount;
        int32_t number;
        double jackpot;
    };
    // Counting fields from 0, field 4 is the account number, 5 the amount and 9 the jackpot. With
    // "a,b,c,d,17,1250,x,y,z,9000" that gives 17, 1250 and 9000. Six fields leave the jackpot at
    // 5, and five fields change nothing, not even the number.
    const Case cases[] = {
        { "a,b,c,d,17,\"1,250\"", 0.0, 0, 5.0 }, // a quoted amount does not parse: nothing changes
        { "a,b,c,d,17,1250", 1250.0, 17, 5.0 },
        { "a,b,c,d,17,1250,x,y,z,9000", 1250.0, 17, 9000.0 },
        { "a,b,c,d,17", 0.0, 0, 5.0 },
    };
    // The space, ampersand and slash would each alter the address if sent raw. The service is
    // scripted with the unescaped path, while the request's target is checked for the escaped
    // form.
    const std::string account = "ann & bob/1";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply);
        LobbyFixture f;
        api::PlayerPrefs::SetString(ScriptStringNew(L::kAccountPreference).Get(), ScriptStringNew(account.c_str()).Get());
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(0.0);
        f.session->accountInfoNumber = 0;
        GlobalSettings::jackpot = 5.0;
        const std::string path = f.Path(L::kAccountInfoPathA) + account;
        f.service->ScriptNext(path, gamewebservice::WebAnswer::Text(c.reply));
        f.Start(2);
        // Has to be an ASSERT: the front() taken from the recorded requests below needs at least
        // one to be there.
        ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(path) == 1; }));
        // A reply that changes the values is waited for; one that changes nothing is read in
        // frames each of which follows the delivery of every answer under way.
        if (c.number != 0)
        {
            EXPECT_TRUE(f.RunUntil([&] { return GlobalSettings::jackpot == c.jackpot && f.session->accountInfoNumber == c.number; }));
        }
        webrequesttest::FramesSettled(10, [&] { f.scope.Frame(0.02); });
        EXPECT_EQ(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount(), c.amount);
        EXPECT_EQ(f.session->accountInfoNumber, c.number);
        EXPECT_EQ(GlobalSettings::jackpot, c.jackpot);
        const gamewebservice::WebRequest request = f.service->RequestsFor(path).front();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target.find(' '), std::string::npos) << "the account text travels escaped: " << request.target;
        EXPECT_EQ(request.target.find('&'), std::string::npos) << request.target;
    }
}

TEST(LobbyController, TheJackpotCountsToTheGlobalValueAndTheHandlersGoWithTheBehaviour)
{
    LobbyFixture f;
    const size_t before = f.HandlerCount();
    // A two-field answer is too short to carry an amount or a jackpot, so the start-up's account
    // refresh cannot overwrite the 1234 set below while the count is running.
    f.service->ScriptNext(f.Path(L::kAccountInfoPathA), gamewebservice::WebAnswer::Text("1,2"));
    f.Start(4);
    EXPECT_EQ(f.HandlerCount(), before + 2);
    GlobalSettings::jackpot = 1234.0;
    f.lobby->AnimateJackpot();
    // Forty frames of 0.02 s give the count 0.8 s to reach its target; the text is compared once
    // it has arrived, with the thousands grouped.
    for (int i = 0; i < 40; ++i)
        f.scope.Frame(0.02);
    EXPECT_EQ(TextOf(f.lobby->jackpotText.Get()), "1,234");
    // Destroys at once, not at the end of the frame, so the handlers are already gone at the next
    // line. f.lobby must not be used from here on.
    api::Object::DestroyImmediate(f.lobby->get_gameObject().Get());
    EXPECT_EQ(f.HandlerCount(), before);
}

// ---- Data-object replies ----

LegacyDataObjectPtr Reply(const char* command, const char* replyTo)
{
    // A null argument leaves its key out of the reply altogether, which is how a reply without a
    // command is made. The result stays a shared pointer because the callers wrap exactly that
    // type in the std::any the handler receives.
    auto reply = std::make_shared<LegacyDataObject>();
    if (command != nullptr)
        reply->Put(std::string(GameLiterals::Server::kReplyCommandKey), std::string(command));
    if (replyTo != nullptr)
        reply->Put(std::string(L::kReplyToKey), std::string(replyTo));
    return reply;
}

TEST(LobbyReplies, AJackpotReplyThatAnswersABalanceUpdateUpdatesBoth)
{
    LobbyFixture f;
    LegacyDataObjectPtr reply = Reply(L::kJackpotCommand, L::kBalanceUpdate);
    reply->Put(std::string(L::kKey2), 5000.0);
    reply->Put(std::string(L::kBalanceAmountKey), 750.0);
    reply->Put(std::string(L::kBalanceTextKey), std::string("ref-1"));
    // The handler is called directly and f.Start is never used, so the values checked next come
    // from this one reply and not from a start-up refresh.
    f.lobby->OnExtensionResponse(std::any(reply), LegacyLiterals::kXmlFormat);
    EXPECT_EQ(GlobalSettings::jackpot, 5000.0);
    EXPECT_EQ(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount(), 750.0);
    EXPECT_EQ(PlayerRegistry::GetInstance()->GetLocalPlayer()->SessionKey, "ref-1");
    for (int i = 0; i < 40; ++i)
        f.scope.Frame(0.02);
    EXPECT_EQ(TextOf(f.lobby->jackpotText.Get()), "5,000");
    // The same reply in another format is not the lobby's.
    GlobalSettings::jackpot = 0.0;
    f.lobby->OnExtensionResponse(std::any(reply), "text");
    EXPECT_EQ(GlobalSettings::jackpot, 0.0);
}

// A lobby list asks for the kind's room list, but not while reconnecting (it clears the flag) and
// not in kind 4's lobby: that lobby enters no lobby room of its own and asks for its list itself,
// and the lobby-list reply it gets is the answer to a row's join re-entering the lobby room, whose
// rebuilt list would destroy the row and stop its join before the announce.
TEST(LobbyReplies, ALobbyListWhileReconnectingClearsTheFlagAndRequestsNothing)
{
    struct Case
    {
        int32_t kind;
        bool reconnecting;
        bool requested;
    };
    for (const Case& c : { Case{ 2, true, false }, Case{ 2, false, true }, Case{ 4, false, false }, Case{ 4, true, false } })
    {
        SCOPED_TRACE(std::to_string(c.kind) + (c.reconnecting ? " reconnecting" : ""));
        LobbyFixture f;
        LobbyController::currentGameKind = c.kind;
        // The request empties the list's rows first, so the current list needs a parent: list 2
        // for kind 2, list 3 for kind 4. ListOfKind must not give -1 here, as the cast would turn
        // it into a huge index.
        f.lobby->listContents[size_t(LobbyController::ListOfKind(c.kind))] = NewObject("List")->get_transform();
        // Set by hand, with the object activated below and no frame run before the reply, because
        // start-up itself clears this flag and would turn the reconnecting cases into ordinary
        // ones.
        f.session->Reconnecting = c.reconnecting;
        NetworkEvents::GetInstance()->TableListReceived = false;
        f.lobby->get_gameObject()->SetActive(true);
        f.lobby->OnExtensionResponse(std::any(Reply(nullptr, L::kLobbyListCommand)), LegacyLiterals::kXmlFormat);
        EXPECT_FALSE(f.session->Reconnecting);
        EXPECT_TRUE(NetworkEvents::GetInstance()->TableListReceived);
        const std::string address = LobbyController::RoomListAddress();
        // An empty roomListRequest means that no request was started or that it has finished, so
        // the count below is final in both situations.
        EXPECT_TRUE(f.RunUntil([&] { return !f.lobby->roomListRequest; }));
        EXPECT_EQ(f.RequestsTo(address), c.requested ? 1u : 0u);
    }
}

TEST(LobbyReplies, RoomPlayersRegisterWholeGroupsAndKeepTheSettingsText)
{
    struct Case
    {
        int32_t entries;
        size_t players;
    };
    // A player takes 23 consecutive entries. 22 entries are one short and register nobody; 46 make
    // exactly two players, p0 and p1.
    for (const Case& c : { Case{ 22, 0 }, Case{ 46, 2 } })
    {
        SCOPED_TRACE(c.entries);
        LobbyFixture f;
        PlayerRegistry::GetInstance()->RemoveUnflaggedPlayers();
        const size_t before = PlayerRegistry::GetInstance()->GetPlayers().size();
        LegacyDataObjectPtr reply = Reply(L::kRoomPlayersCommand, L::kJoinReply);
        LegacyTable players;
        for (int32_t i = 0; i < c.entries; ++i)
        {
            const int32_t slot = i % 23;
            // Slot 3 of a group is the name and slots 4 and 7 hold amounts with a thousands comma,
            // which must be read as 1500. Entry 26, for example, is slot 3 of group 1 and so
            // becomes "p1".
            LegacyValue value = slot == 3 ? LegacyValue("p" + std::to_string(i / 23)) : slot == 4 || slot == 7 ? LegacyValue("1,500") : LegacyValue("2");
            players.emplace_back(LegacyKey(std::to_string(i)), value);
        }
        reply->PutTable(std::string(L::kRankAliasTarget), players);
        LegacyTable settings;
        // Five settings, each 1000, come out as five grouped numbers joined by bars inside
        // brackets. Some of these keys also name the reply's outer tables, but here they are
        // looked up inside the settings table.
        for (const char* key : { L::kKey4, L::kKey3, L::kKey2, L::kRankAliasTarget, GameLiterals::Server::kReplyCommandKey })
            settings.emplace_back(LegacyKey(std::string(key)), LegacyValue("1000"));
        reply->PutTable(std::string(L::kKey4), settings);
        f.lobby->OnExtensionResponse(std::any(reply), LegacyLiterals::kXmlFormat);
        EXPECT_EQ(PlayerRegistry::GetInstance()->GetPlayers().size(), before + c.players);
        if (c.players > 0)
        {
            PlayerInfo* second = PlayerRegistry::GetInstance()->GetPlayer("p1");
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->GetAmount(), 1500.0);
            EXPECT_EQ(second->GetNumber(), 2);
        }
        EXPECT_EQ(f.lobby->pendingRoomText, "[1,000|1,000|1,000|1,000|1,000]");
        // The registry is a singleton that outlives the fixture, so the players added here are
        // taken out before the next case counts its own.
        PlayerRegistry::GetInstance()->RemoveUnflaggedPlayers();
    }
}
} // namespace lobbycontrollertests
