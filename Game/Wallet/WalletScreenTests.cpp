// The wallet against the game's web service on 127.0.0.1: its text records, the balance and
// history replies, the transfer's reply markers, and that typed values reach the service
// percent-encoded while no log line holds them.
#include "Game/Wallet/WalletScreen.h"

#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Testing/FakedCall.h"
#include "Game/Wallet/WalletLiterals.h"
#include "Game/Wallet/WalletScreenScene.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/UIFramework/Components/HistoryLists.h"
#include "Game/UIFramework/Components/TabMarks.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace walletscreentests
{
namespace api = OrvexEngine;
namespace W = Game::WalletLiterals;
using gamewebservice::WebAnswer;

// WalletHistoryEntries cuts a reply into records at each # and a record into fields at the commas.
// The cases fix the edges of that split: one # at the very end closes the last record and opens no
// further one, and a blank in front of the reply doesn't reach the first text.
TEST(WalletRecords, TheTrailingSeparatorGivesNoEmptyRecord)
{
    struct Case
    {
        const char* reply;
        std::vector<std::string> entries; // each entry's first text
        // The third field of each record, or an empty text where the record has fewer than three.
        std::vector<std::string> amounts;
    };
    // In "a,b,c,d##" only the last # counts as the closing one, so the empty record between the
    // two stays: the entries are "a" with amount "c", then one with both texts empty. "a,b#c" has
    // no closing # and still gives two records, so the one at the end is optional.
    const Case cases[] = {
        { "a,b,c,d#e,f,g,h#", { "a", "e" }, { "c", "g" } },
        { " a,b,c,d#e,f,g,h \n", { "a", "e" }, { "c", "g" } },
        { "a,b#c", { "a", "c" }, { "", "" } },
        { "a,b,c,d##", { "a", "" }, { "c", "" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply);
        std::vector<std::string> firsts, amounts;
        for (const Game::HistoryEntry& entry : Game::WalletHistoryEntries(c.reply))
        {
            firsts.push_back(entry.entryText);
            amounts.push_back(entry.amountText);
        }
        EXPECT_EQ(firsts, c.entries);
        EXPECT_EQ(amounts, c.amounts);
    }
    const std::vector<Game::HistoryEntry> short_ = Game::WalletHistoryEntries("only,two");
    // Fatal, because the checks after it index entry 0.
    ASSERT_EQ(short_.size(), 1u);
    // The second field lands in statusCode. With two fields nothing is left for typeCode, and that
    // shows as an unset optional, not as an empty text; amountText above is a plain string and
    // cannot show the difference.
    EXPECT_EQ(short_[0].statusCode, std::optional<std::string>("two"));
    EXPECT_FALSE(short_[0].typeCode.has_value()) << "fields that do not exist stay unset";
}

// The device's pasteboard, recording what the wallet copies (on a platform that has one).
constexpr const char kPlatformCall[] = "OrvexEngine.Application::get_platform()";
using PlatformSlot = api::InternalCallSlot<"OrvexEngine.Application::get_platform()", int32_t()>;
// The fake clipboard setter is a lambda without captures, turned into a plain function pointer, so
// it cannot reach a fixture and writes to this static instead. The list outlives each fixture,
// which is why the constructor of WalletFixture empties it.
std::vector<std::string>& Copied()
{
    static std::vector<std::string> copied;
    return copied;
}

// The wallet with its whole panel: a tab bar (a title, then one button per page), the pages, the
// history list, the drop-down and the texts. It starts in the game kind given (17 loads nothing).
struct WalletFixture
{
    // Declared first, so it is built before the members below and destroyed after them; their
    // initialisers already create script objects and resolve a native call.
    webpaneltest::WebPanelFixture f;
    Game::WalletScreen* wallet = nullptr;
    ScriptRef<api::GameObject> tabBar;
    // The two sprites matter by identity alone: Marks compares the pointer a tab's image holds
    // with the selected one.
    ScriptRef<api::Sprite> normal = api::NewScriptObject<api::Sprite>();
    ScriptRef<api::Sprite> selected = api::NewScriptObject<api::Sprite>();
    // Set in the initialiser list, before the constructor's body adds the wallet, so the wallet
    // starts in this kind.
    gametest::SessionGameKind gameKind;
    gametest::PagesOpened pages; // read back as gametest::OpenedPages()
    // Member initialisers run before the constructor's body, so this is the platform function from
    // before the fake was registered. The destructor registers it again.
    const void* realPlatform = ScriptResolveInternalCall(kPlatformCall);

    explicit WalletFixture(int32_t kind = 17)
        : f({ W::kMsgTransferFailA, W::kMsgTransferOk, W::kMsgNoRecipient, W::kMsgNoAmount, W::kMsgNotEnough, W::kMsgRequestOk, W::kMsgRequestError }), gameKind(kind)
    {
        // Drops what an earlier test copied.
        Copied().clear();
        scriptapitest::FakeNative(GameLiterals::UIFramework::kClipboardSetterCall, +[](const char* text) { Copied().push_back(text); });
        scriptapitest::FakeNative(kPlatformCall, +[]() -> int32_t { return 8; });
        // The slot holds on to the function it has resolved. Emptying it makes the next call look
        // the name up again and find the fake just registered; a slot filled by an earlier test
        // would go on calling the old function.
        PlatformSlot::s_Function.store(nullptr);
        wallet = f.scope.AddScript<Game::WalletScreen>(gametest::GameClass("WalletScreen"));
        wallet->amountInput = f.scope.MakeObject("Amount")->AddComponent<api::UI::InputField>();
        wallet->recipientInput = f.scope.MakeObject("Recipient")->AddComponent<api::UI::InputField>();
        wallet->requestAmountInput = f.scope.MakeObject("RequestAmount")->AddComponent<api::UI::InputField>();
        for (ScriptRef<api::UI::Text>* text : { &wallet->summaryTextA, &wallet->summaryTextB, &wallet->summaryTextC, &wallet->balanceText,
                                                &wallet->optionDetailText, &wallet->optionCopyText, &wallet->infoTextA, &wallet->infoTextB,
                                                &wallet->infoTextC })
            *text = f.scope.MakeObject("Text")->AddComponent<api::UI::Text>();
        for (ScriptRef<api::UI::Selectable>* button : { &wallet->buttonA, &wallet->buttonB, &wallet->buttonC, &wallet->buttonD })
            *button = f.scope.MakeObject("Button")->AddComponent<api::UI::Selectable>();
        tabBar = f.scope.MakeObject("Tabs");
        for (const char* name : { "Title", W::kTabTransfer, W::kTabHistory, W::kTabRequest })
        {
            // The order of these calls is the child order: 0 is the title, 1 to 3 are the
            // transfer, history and request tabs. Marks depends on the shape of each child, an
            // image on the tab itself and a text on the tab's own child 0.
            ScriptRef<api::GameObject> tab = Child(name, tabBar);
            tab->AddComponent<api::UI::Image>();
            Child("Label", tab)->AddComponent<api::UI::Text>();
        }
        wallet->tabBar = tabBar;
        wallet->tabSpriteNormal = normal;
        wallet->tabSpriteSelected = selected;
        for (ScriptRef<api::GameObject>* page : { &wallet->transferPage, &wallet->requestPage, &wallet->extraPage, &wallet->noDataNotice,
                                                  &wallet->panelRoot, &wallet->altObjectA, &wallet->altObjectB, &wallet->kindEightObject,
                                                  &wallet->kindEightHidden })
            *page = f.scope.MakeObject("Part");
        // Kind 8 moves this object and keeps its x. Starting at (12, 40, 3) makes a move visible,
        // since afterwards z is 0 and not 3, and an object left alone still stands at 40 and 3.
        wallet->kindEightObject->get_transform()->set_localPosition(api::Vector3(12.0f, 40.0f, 3.0f));
        wallet->historyList = ScriptRef<Game::HistoryListView>(f.scope.AddScript<Game::HistoryListView>(gametest::GameClass("HistoryListView")));
        wallet->optionDropdown = f.scope.MakeObject("Options")->AddComponent<api::UI::Dropdown>();
        ScriptRef<api::GameObject> badge = f.scope.MakeObject("Badge");
        // Off from the start, so a badge found active can only have been switched on by the
        // wallet.
        badge->SetActive(false);
        wallet->profileBadge = badge->AddComponent<api::UI::Image>();
        // The balance is given twice, as the local player's number and as the grouped text on the
        // panel. The transfer checks build on it: 1000 can still be sent, 1001 cannot.
        Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(1000.0);
        wallet->balanceText->set_text(ScriptStringNew("1,000").Get());
        // This frame runs the wallet's Start, which already marks a tab and shows a page, so it
        // has to come after every reference above is in place.
        f.scope.Frame(0.02);
    }
    // The player registry and the registered calls are shared by all tests. The amount goes back
    // to 0, the clipboard call is taken out, the earlier platform function returns, and the slot
    // is emptied once more because it may still hold the fake.
    ~WalletFixture()
    {
        Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(0.0);
        RegisterInternalCall(GameLiterals::UIFramework::kClipboardSetterCall, nullptr);
        RegisterInternalCall(kPlatformCall, realPlatform);
        PlatformSlot::s_Function.store(nullptr);
    }
    // The scope makes the object first and it is moved below its parent afterwards, so a child's
    // index follows from the order of the calls.
    ScriptRef<api::GameObject> Child(const char* name, const ScriptRef<api::GameObject>& parent)
    {
        ScriptRef<api::GameObject> child = f.scope.MakeObject(name);
        child->get_transform()->SetParent(parent->get_transform().Get());
        return child;
    }
    static void Type(const ScriptRef<api::UI::InputField>& field, const std::string& text) { field->set_text(ScriptStringNew(text.c_str()).Get()); }
    static std::string Shown(const ScriptRef<api::UI::Text>& text) { return scriptapitest::Utf8(text->get_text()); }
    // Waits until the wallet's list of requests in flight is empty. The list is just as empty
    // before anything was sent, so a load has to be started before this is called; the result is
    // worth asserting, as it tells whether the wait succeeded.
    bool Finish() { return f.RunUntil([&] { return wallet->requests.empty(); }); }
    // Each tab button's mark (child 0 first): whether it shows the selected sprite and colour.
    std::vector<bool> Marks()
    {
        std::vector<bool> marks;
        for (int32_t i = 0; i < tabBar->get_transform()->get_childCount(); ++i)
        {
            ScriptRef<api::Transform> tab = tabBar->get_transform()->GetChild(i);
            const bool sprite = tab->get_gameObject()->GetComponent<api::UI::Image>()->get_sprite().Get() == selected.Get();
            const bool colour = tab->GetChild(0)->get_gameObject()->GetComponent<api::UI::Text>()->get_color() == Game::kTabSelectedLabel;
            // On a tab the sprite and the label colour change together, and a mismatch is reported
            // with the tab's index. Child 0 is left out because a test gives the title the
            // selected sprite without the colour.
            if (i > 0)
            {
                EXPECT_EQ(sprite, colour) << i;
            }
            marks.push_back(sprite);
        }
        return marks;
    }
    // Shown: transfer page, history, request page, no-data notice, extra page.
    std::vector<bool> Pages()
    {
        return { wallet->transferPage->get_activeSelf(), wallet->historyList->get_gameObject()->get_activeSelf(), wallet->requestPage->get_activeSelf(),
                 wallet->noDataNotice->get_activeSelf(), wallet->extraPage->get_activeSelf() };
    }
    // Reads the names back from the drop-down itself and not from the wallet's optionNames, so it
    // checks what is on show.
    std::vector<std::string> Options()
    {
        std::vector<std::string> names;
        ScriptRef<ScriptList> options = wallet->optionDropdown->get_options();
        for (size_t i = 0; i < api::ListCount(options.Get()); ++i)
            names.push_back(scriptapitest::Utf8(static_cast<api::UI::OptionData*>(api::ListAt(options.Get(), i))->get_text()));
        return names;
    }
};

// The rounds share one wallet and each starts on the page the last one left. SelectTab skips a
// name that is already current, so neighbouring cases must name different tabs, as they do here.
TEST(WalletScreen, TheTabsMarkTheirPageAndTheNoTabNameOnlyUnmarks)
{
    WalletFixture w;
    // Start shows the first page: the transfer tab.
    EXPECT_EQ(w.wallet->currentTab, W::kTabTransfer);
    EXPECT_EQ(w.Marks(), (std::vector<bool>{ false, true, false, false }));
    EXPECT_EQ(w.Pages(), (std::vector<bool>{ true, false, false, false, false }));
    // The title (child 0) is never restyled: a look of its own stays.
    ScriptRef<api::Transform> title = w.tabBar->get_transform()->GetChild(0);
    // From here on Marks gives true for child 0, and it turns false as soon as SelectTab puts the
    // normal sprite on the title.
    title->get_gameObject()->GetComponent<api::UI::Image>()->set_sprite(w.selected.Get());

    struct Case
    {
        const char* name;
        bool noData;
        std::vector<bool> marks; // the three tabs after the title
        std::vector<bool> pages;
    };
    // Here noData matters to the request tab alone: with it set, that tab shows the notice in
    // place of its page, while the transfer page opens as usual. A name without a button still
    // becomes the current tab, but marks nothing and leaves every page hidden.
    const Case cases[] = {
        { W::kTabHistory, false, { false, true, false }, { false, true, false, false, false } },
        { W::kTabRequest, false, { false, false, true }, { false, false, true, false, false } },
        { W::kTabTransfer, true, { true, false, false }, { true, false, false, false, false } },
        { W::kTabRequest, true, { false, false, true }, { false, false, false, true, false } },
        { "Elsewhere", false, { false, false, false }, { false, false, false, false, false } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        w.wallet->noData = c.noData;
        WalletFixture::Type(w.wallet->amountInput, "5");
        WalletFixture::Type(w.wallet->requestAmountInput, "6");
        w.wallet->SelectTab(c.name);
        EXPECT_EQ(w.wallet->currentTab, c.name);
        std::vector<bool> marks = w.Marks();
        EXPECT_TRUE(marks[0]) << "the title keeps its look";
        // The title was checked on its own, so the rest lines up with the three marks of the case.
        marks.erase(marks.begin());
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(w.Pages(), c.pages);
    }
    // The inputs of the page shown are emptied.
    w.wallet->SelectTab(W::kTabTransfer);
    // The last round typed 5 here before it selected "Elsewhere". Switching to the transfer page
    // empties the field, whereas the same call with that page already current, as below, leaves a
    // new 5 standing.
    EXPECT_EQ(scriptapitest::Utf8(w.wallet->amountInput->get_text()), "");
    WalletFixture::Type(w.wallet->amountInput, "5");
    w.wallet->SelectTab(W::kTabTransfer);
    EXPECT_EQ(scriptapitest::Utf8(w.wallet->amountInput->get_text()), "5") << "the current page is not shown again";

    // kTabNone takes the marks away without becoming the current tab, so the transfer page stays
    // open with no button marked.
    w.wallet->SelectTab(W::kTabNone);
    EXPECT_EQ(w.wallet->currentTab, W::kTabTransfer);
    EXPECT_EQ(w.Marks(), (std::vector<bool>{ true, false, false, false }));
    EXPECT_EQ(w.Pages(), (std::vector<bool>{ true, false, false, false, false })) << "the page stays";

    // The extra page: the tabs un-marked, the request page hidden.
    w.wallet->SelectTab(W::kTabRequest);
    // Unlike kTabNone, the name given here becomes the current tab, and the page that was open,
    // the request page, is hidden.
    w.wallet->ShowExtraPage("Guide");
    EXPECT_EQ(w.wallet->currentTab, "Guide");
    EXPECT_EQ(w.Marks(), (std::vector<bool>{ true, false, false, false }));
    EXPECT_EQ(w.Pages(), (std::vector<bool>{ false, false, false, false, true }));
}

TEST(WalletScreen, OpeningTwiceShowsTheCurrentPageAfreshAndClosingRestoresTheHeader)
{
    // Kind 14 has the ordinary panel; the fixture's default of 17 opens the alternative objects
    // and would leave panelRoot closed. Kind 14 also loads at the start, so those requests are
    // waited for first.
    WalletFixture w(14);
    ASSERT_TRUE(w.Finish());
    Game::UIManager* ui = Game::UIManager::GetInstance();
    ui->headerObject1 = w.f.scope.MakeObject("Header");
    w.wallet->restoreHeader = true;
    w.wallet->panelRoot->SetActive(false);
    // Makes history the current tab while the panel is closed; opening must then show this page
    // and not go back to the first one.
    w.wallet->SelectTab(W::kTabHistory);
    for (int open = 0; open < 2; ++open)
    {
        SCOPED_TRACE(open);
        // Hidden by hand in each round, because the tab is already current and a plain SelectTab
        // would skip it. The list can be active again only if opening shows the current page
        // regardless.
        w.wallet->historyList->get_gameObject()->SetActive(false);
        w.wallet->OnButton(W::kButtonOpen);
        EXPECT_TRUE(w.wallet->panelRoot->get_activeSelf());
        EXPECT_EQ(w.wallet->currentTab, W::kTabHistory);
        EXPECT_EQ(w.Pages(), (std::vector<bool>{ false, true, false, false, false })) << "shown again";
        EXPECT_EQ(w.Marks(), (std::vector<bool>{ false, false, true, false }));
        EXPECT_TRUE(ui->screenFlag);
        EXPECT_FALSE(ui->headerObject1->get_activeSelf());
    }
    w.wallet->OnButton(W::kButtonClose);
    EXPECT_FALSE(w.wallet->panelRoot->get_activeSelf());
    EXPECT_FALSE(ui->screenFlag);
    EXPECT_TRUE(ui->headerObject1->get_activeSelf());
    // An unknown button name leaves the closed panel closed.
    w.wallet->OnButton("SomethingElse");
    EXPECT_FALSE(w.wallet->panelRoot->get_activeSelf());
    // The UI manager outlives this test, so the header object, which belongs to the fixture's
    // scope, is taken out of it before the scope ends.
    ui->headerObject1 = ScriptRef<api::GameObject>();
}

TEST(WalletScreen, TheGameKindDecidesTheLayoutAndWhatOpens)
{
    struct Case
    {
        int32_t kind;
        bool alternative;
        bool kindEight;
    };
    // Three layouts are covered. Kinds 17, 21 and 24 open altObjectA and altObjectB in place of
    // the panel; kind 8 opens the panel but hides kindEightHidden and buttonB and moves
    // kindEightObject; kind 14 opens the panel with nothing changed.
    for (const Case& c : { Case{ 17, true, false }, Case{ 21, true, false }, Case{ 24, true, false }, Case{ 8, false, true }, Case{ 14, false, false } })
    {
        SCOPED_TRACE(c.kind);
        WalletFixture w(c.kind);
        // Only the alternative kinds start no load: once every request has finished, the web
        // service has seen the load or nothing (a fast service may finish it within the first
        // frame, so the panel's own list of requests in flight tells nothing).
        ASSERT_TRUE(w.Finish());
        EXPECT_EQ(w.f.service->Requests().empty(), c.alternative);
        // All three are switched off after the start, so whatever is active below was opened by
        // OpenPanel.
        w.wallet->panelRoot->SetActive(false);
        w.wallet->altObjectA->SetActive(false);
        w.wallet->altObjectB->SetActive(false);
        w.wallet->OpenPanel();
        EXPECT_EQ(w.wallet->panelRoot->get_activeSelf(), !c.alternative);
        EXPECT_EQ(w.wallet->altObjectA->get_activeSelf(), c.alternative);
        EXPECT_EQ(w.wallet->altObjectB->get_activeSelf(), c.alternative);
        EXPECT_EQ(w.wallet->kindEightHidden->get_activeSelf(), !c.kindEight);
        EXPECT_EQ(w.wallet->buttonB->get_gameObject()->get_activeSelf(), !c.kindEight);
        const api::Vector3 at = w.wallet->kindEightObject->get_transform()->get_localPosition();
        EXPECT_EQ(at.x, 12.0f);
        EXPECT_EQ(at.y, c.kindEight ? W::kKindEightY : 40.0f);
        EXPECT_EQ(at.z, c.kindEight ? 0.0f : 3.0f);
    }
}

TEST(WalletScreen, TheOptionsFillTheDropDownAndEveryChoiceAppliesItsRecord)
{
    WalletFixture w;
    const std::string path = w.f.Path(W::kOptionsPath);
    // Record 1 is no option, record 2 the notes; the choices are records 3 onward.
    w.f.service->ScriptNext(path, WebAnswer::Text("-,x,y#Notes,Read me, help#Bank, Account 12 ,REF-1#Card,Card 99,R-E-F-2#Gift,Code,G-1#"));
    w.wallet->StartOptionsLoad();
    ASSERT_TRUE(w.Finish());
    EXPECT_EQ(w.Options(), (std::vector<std::string>{ "Bank", "Card", "Gift" }));
    // Record 2 does not fill the texts in order: its first field goes to infoTextB, its second to
    // infoTextA and its third to infoTextC. The third keeps its leading blank, whereas the detail
    // of an option, " Account 12 " in the reply, is shown without its blanks.
    EXPECT_EQ(WalletFixture::Shown(w.wallet->infoTextA), "Read me");
    EXPECT_EQ(WalletFixture::Shown(w.wallet->infoTextB), "Notes");
    EXPECT_EQ(WalletFixture::Shown(w.wallet->infoTextC), " help");
    struct Case
    {
        int32_t choice;
        const char* option;
        const char* detail;
        const char* copy;
        const char* copied; // the copy text without the strip text
        const char* page;   // null: none opens
    };
    // Choice 0 comes first because the load itself applies the first option; the other two are
    // picked by hand. The page depends on the option, and "Gift" has none.
    const Case cases[] = {
        { 0, "Bank", "Account 12", "REF-1", "REF1", W::kOptionUrlA },
        { 2, "Gift", "Code", "G-1", "G1", nullptr },
        { 1, "Card", "Card 99", "R-E-F-2", "REF2", W::kOptionUrlB },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option);
        if (c.choice != 0)
        {
            w.wallet->optionDropdown->set_value(c.choice);
            // The handler is called directly here. That a change in the drop-down reaches it by
            // itself is checked on the built panel, in the WalletScreenScene test.
            w.wallet->OnOptionChanged();
        }
        EXPECT_EQ(w.wallet->selectedOption, c.option);
        EXPECT_EQ(WalletFixture::Shown(w.wallet->optionDetailText), c.detail);
        EXPECT_EQ(WalletFixture::Shown(w.wallet->optionCopyText), c.copy);
        // Opened pages and copied texts pile up over the rounds, so each list is emptied right
        // before the action it records.
        gametest::OpenedPages().clear();
        w.wallet->OpenOptionPage();
        EXPECT_EQ(gametest::OpenedPages(), c.page ? std::vector<std::string>{ c.page } : std::vector<std::string>{});
        Copied().clear();
        w.wallet->CopyOptionText();
        // Every dash goes, not just the first: "R-E-F-2" stays as it is on the panel and is copied
        // as "REF2".
        EXPECT_EQ(Copied(), std::vector<std::string>{ c.copied });
    }
    EXPECT_TRUE(w.wallet->buttonA->get_interactable());
    // A second load keeps the drop-down's options.
    w.f.service->ScriptNext(path, WebAnswer::Text("-,x,y#Notes,a,b#Other,c,d#"));
    w.wallet->StartOptionsLoad();
    ASSERT_TRUE(w.Finish());
    EXPECT_EQ(w.Options(), (std::vector<std::string>{ "Bank", "Card", "Gift" }));
}

TEST(WalletScreen, WithoutOptionsTheOptionButtonsAreOff)
{
    struct Case
    {
        const char* name;
        WebAnswer answer;
        bool noData;
    };
    // Choices begin with the third record, so the second reply, with two, offers none and switches
    // buttons A, B and D off while C stays usable. It still counts as data, and noData remains
    // false.
    const Case cases[] = {
        { "an empty reply", WebAnswer::Text(""), true },
        { "no option records", WebAnswer::Text("-,x,y#Notes,a,b#"), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WalletFixture w;
        w.f.service->ScriptNext(w.f.Path(W::kOptionsPath), c.answer);
        w.wallet->StartOptionsLoad();
        ASSERT_TRUE(w.Finish());
        EXPECT_EQ(w.wallet->noData, c.noData);
        EXPECT_TRUE(w.Options().empty());
        // The empty reply ends the load before the buttons are looked at.
        EXPECT_EQ(w.wallet->buttonA->get_interactable(), c.noData);
        EXPECT_EQ(w.wallet->buttonB->get_interactable(), c.noData);
        EXPECT_TRUE(w.wallet->buttonC->get_interactable());
        EXPECT_EQ(w.wallet->buttonD->get_interactable(), c.noData);
        // The flag set by the load decides here: after the empty reply the request tab shows the
        // notice, after the other one its own page.
        w.wallet->SelectTab(W::kTabRequest);
        EXPECT_EQ(w.Pages(), (std::vector<bool>{ false, false, !c.noData, c.noData, false }));
    }
}

TEST(WalletScreen, TheProfileBadgeShowsForTheProfileMarkerOnly)
{
    Game::PlayerRegistry* registry = Game::PlayerRegistry::GetInstance();
    // The registry is shared by the tests, so its text is kept and put back at the end.
    const std::string saved = registry->startupText4;
    for (const std::string& marker : { std::string(W::kProfileMarker), std::string("-") })
    {
        SCOPED_TRACE(marker);
        // The wallet looks at the marker when it starts, so the text is set before the fixture is
        // built, and each marker gets a fixture of its own.
        registry->startupText4 = marker;
        WalletFixture w;
        EXPECT_EQ(w.wallet->profileBadge->get_gameObject()->get_activeSelf(), marker == W::kProfileMarker);
    }
    registry->startupText4 = saved;
}

TEST(WalletScreen, ABalanceReplyOfSixFieldsSetsTheAmount)
{
    WalletFixture w;
    const std::string path = w.f.Path(W::kBalancePath);
    struct Case
    {
        const char* reply;
        double amount;
    };
    // The sixth field is the amount. Five fields leave the fixture's 1000 untouched, which is why
    // that case runs first; six set 2500; a seventh is ignored, so the last reply gives 300 and
    // not 7.
    for (const Case& c : { Case{ "a,b,c,d,e", 1000.0 }, Case{ "a,b,c,d,e,2500", 2500.0 }, Case{ "a,b,c,d,e,300,7", 300.0 } })
    {
        SCOPED_TRACE(c.reply);
        w.f.service->ScriptNext(path, WebAnswer::Text(c.reply));
        w.wallet->StartBalanceLoad();
        ASSERT_TRUE(w.Finish());
        EXPECT_EQ(Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount(), c.amount);
    }
}

TEST(WalletScreen, TheTransfersRepliesAreShownByTheirFirstMarker)
{
    struct Case
    {
        const char* name;
        std::string reply;
        const char* message; // null: none
    };
    // The failure wins over the success even though the reply names the success first, so the
    // order in which the wallet looks for the markers decides, not their place in the reply.
    const Case cases[] = {
        { "both the failure and the success", std::string(W::kReplyOkTransfer) + "," + W::kReplyFailA, W::kMsgTransferFailA },
        { "the success", W::kReplyOkTransfer, W::kMsgTransferOk },
        { "no marker", "whatever", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WalletFixture w;
        const std::string path = w.f.Path("/wallet/transfer");
        w.f.service->ScriptNext(path, WebAnswer::Text(c.reply));
        WalletFixture::Type(w.wallet->recipientInput, "bob");
        WalletFixture::Type(w.wallet->amountInput, "100");
        w.wallet->SubmitTransfer();
        ASSERT_TRUE(w.Finish());
        w.f.Settle();
        EXPECT_EQ(w.f.Messages(), c.message ? std::vector<std::string>{ webpaneltest::WebPanelFixture::Text(c.message) } : std::vector<std::string>{});
        // The loading display has to go away after every reply, including one that holds no marker
        // and shows no message.
        EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown());
    }
}

TEST(WalletScreen, ATransferIsCheckedAgainstTheBalanceBeforeItIsSent)
{
    struct Case
    {
        const char* recipient;
        const char* amount;
        const char* message; // null: sent
    };
    // Against a balance of 1000, an amount of 1001 is refused and 1000 is sent, so the whole
    // balance may be spent. The first two cases each leave just one field empty, which ties the
    // message to that field.
    const Case cases[] = {
        { "", "10", W::kMsgNoRecipient }, { "bob", "", W::kMsgNoAmount }, { "bob", "1001", W::kMsgNotEnough }, { "bob", "1000", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.recipient) + "/" + c.amount);
        WalletFixture w;
        const std::string path = w.f.Path("/wallet/transfer");
        w.f.service->ScriptNext(path, WebAnswer::Text("whatever"));
        WalletFixture::Type(w.wallet->recipientInput, c.recipient);
        WalletFixture::Type(w.wallet->amountInput, c.amount);
        w.wallet->SubmitTransfer();
        ASSERT_TRUE(w.Finish());
        if (c.message)
        {
            EXPECT_EQ(w.f.Messages(), std::vector<std::string>{ webpaneltest::WebPanelFixture::Text(c.message) });
        }
        // Counting the requests shows that a refused transfer stops before the service is called,
        // and not merely that a message appears.
        EXPECT_EQ(w.f.service->RequestCount(path), c.message ? 0u : 1u);
    }
}

TEST(WalletScreen, TypedValuesArrivePercentEncodedAndStayOutOfTheLog)
{
    WalletFixture w;
    const std::string transfer = w.f.Path("/wallet/transfer");
    const std::string request = w.f.Path("/wallet/request");
    w.f.service->ScriptNext(transfer, WebAnswer::Text(W::kReplyFailB));
    w.f.service->ScriptNext(request, WebAnswer::Text(std::string(W::kReplyOkRequest) + "#account 99-ACC-77"));
    // Holds a blank, &, = and #, which would split or cut off the query if they were sent as
    // typed. QueryValues gives decoded values, so getting the same text back shows that it was
    // encoded on the way.
    const std::string recipient = "bo b&x=1#y";
    WalletFixture::Type(w.wallet->recipientInput, recipient);
    WalletFixture::Type(w.wallet->amountInput, "12&z=3");
    // The amount is no number: the check raises before anything is sent.
    EXPECT_NE(scriptapitest::Catch([&] { w.wallet->SubmitTransfer(); }).className, "");
    WalletFixture::Type(w.wallet->amountInput, "12");
    w.wallet->SubmitTransfer();
    ASSERT_TRUE(w.Finish());
    // No options were loaded in this fixture, so the chosen option, its detail and its copy text
    // are put in by hand.
    w.wallet->selectedOption = "bank&transfer";
    w.wallet->optionDetailText->set_text(ScriptStringNew("99-ACC-77 #main").Get());
    w.wallet->optionCopyText->set_text(ScriptStringNew("ref=5&x").Get());
    WalletFixture::Type(w.wallet->requestAmountInput, " 300 ");
    w.wallet->SubmitRequest();
    ASSERT_TRUE(w.Finish());

    const auto sentTransfer = w.f.service->RequestsFor(transfer);
    // Only the attempt with 12 arrived; the one with "12&z=3" raised before anything was sent.
    ASSERT_EQ(sentTransfer.size(), 1u);
    EXPECT_EQ(sentTransfer[0].QueryValues()["to"], recipient);
    EXPECT_EQ(sentTransfer[0].QueryValues()["amount"], "12");
    const auto sentRequest = w.f.service->RequestsFor(request);
    ASSERT_EQ(sentRequest.size(), 1u);
    EXPECT_EQ(sentRequest[0].QueryValues()["option"], "bank&transfer");
    // The blanks typed around 300 are gone.
    EXPECT_EQ(sentRequest[0].QueryValues()["amount"], "300");
    std::vector<std::string> fields; // the repeated field, in order, decoded
    // The name occurs three times in the query, so a lookup by name is not enough and the raw text
    // is walked.
    for (size_t at = sentRequest[0].query.find("&field="); at != std::string::npos; at = sentRequest[0].query.find("&field=", at + 1))
    {
        // "&field=" is 7 characters long, so the value starts at at + 7 and runs to the next &.
        // For the last field that search finds nothing and substr takes the rest of the query. An
        // & inside a value is encoded and cannot end it early.
        const size_t from = at + 7;
        fields.push_back(gamewebservice::PercentDecode(sentRequest[0].query.substr(from, sentRequest[0].query.find('&', from) - from), true));
    }
    // All three share one name, so their order alone tells them apart: the copy text, then the
    // detail, then 1.
    EXPECT_EQ(fields, (std::vector<std::string>{ "ref=5&x", "99-ACC-77 #main", "1" })) << sentRequest[0].query;
    for (const auto* sent : { &sentTransfer[0], &sentRequest[0] })
    {
        EXPECT_EQ(sent->method, "POST");
        // Everything travels in the query; the body is one zero byte and not empty.
        EXPECT_EQ(sent->body, std::string(1, '\0'));
        EXPECT_EQ(sent->Header(GameLiterals::Services::kSessionHeaderName), "session=s1; Path=/");
    }
    // Pieces are looked for as well as whole values. "ACC" and "bank" read the same after
    // percent-encoding, so a logged query fails this check too, and since the service's reply
    // repeats the account, so does a logged reply.
    for (const char* secret : { "bo b", "99-ACC-77", "ACC", "ref=5", "bank" })
        EXPECT_FALSE(w.f.Logged(secret)) << secret;
}
TEST(WalletScreen, TheHistoryLoadReleasesItsRequestOnEveryReply)
{
    WalletFixture w;
    w.wallet->historyList = ScriptRef<Game::HistoryListView>(w.f.scope.AddScript<Game::HistoryListView>(gametest::GameClass("HistoryListView")));
    const std::string path = w.f.Path(W::kHistoryPath);
    struct Case
    {
        const char* name;
        WebAnswer answer;
        bool noData;
        size_t entries;
    };
    const Case cases[] = {
        { "an empty reply", WebAnswer::Text(""), true, 0 },
        { "two records", WebAnswer::Text("a,b,c,d#e,f,g,h#"), false, 2 },
        { "a failure", WebAnswer::Drop(), false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rounds share one wallet. Without these resets the failure would be judged by the two
        // entries and the flag that earlier replies left behind.
        w.wallet->noData = false;
        w.wallet->historyList->entries.reset();
        w.f.service->ScriptNext(path, c.answer);
        w.wallet->RefreshHistory();
        // A request that stayed in the wallet's list would keep this from finishing, for the
        // dropped answer just as for the two good ones.
        ASSERT_TRUE(w.Finish()) << "released";
        EXPECT_EQ(w.wallet->noData, c.noData);
        // Entries that were never set count as 0, so the empty reply and the failure look alike
        // here and only noData tells them apart.
        EXPECT_EQ(w.wallet->historyList->entries ? w.wallet->historyList->entries->size() : 0u, c.entries);
    }
}

// The panel the kit lays out wires every part the wallet uses, names its tab buttons after the
// pages (after the bar's line), and its drop-down's change applies the chosen option.
TEST(WalletScreenScene, TheBuiltPanelWiresEveryPartAndItsDropDownAppliesAChoice)
{
    webpaneltest::WebPanelFixture f;
    ScriptRef<api::GameObject> canvas = f.scope.MakeObject("Canvas");
    Game::WalletScreen* wallet = nullptr;
    {
        // The kind is needed only while the panel is built and its wallet starts, so it ends with
        // this block, after the first frame.
        const gametest::SessionGameKind kind(17);
        wallet = Game::BuildWalletPanel(canvas.Get(), false);
        ASSERT_NE(wallet, nullptr);
        f.scope.Frame(0.02);
    }
    for (const api::Object* part : std::initializer_list<const api::Object*>{
             wallet->amountInput.Get(), wallet->recipientInput.Get(), wallet->summaryTextA.Get(), wallet->summaryTextB.Get(), wallet->summaryTextC.Get(),
             wallet->balanceText.Get(), wallet->successDialog.Get(), wallet->historyList.Get(), wallet->tabBar.Get(), wallet->transferPage.Get(),
             wallet->panelRoot.Get(), wallet->altObjectA.Get(), wallet->altObjectB.Get(), wallet->noDataNotice.Get(), wallet->buttonA.Get(),
             wallet->buttonB.Get(), wallet->buttonC.Get(), wallet->buttonD.Get(), wallet->requestPage.Get(), wallet->kindEightObject.Get(),
             wallet->extraPage.Get(), wallet->kindEightHidden.Get(), wallet->infoTextA.Get(), wallet->infoTextB.Get(), wallet->infoTextC.Get(),
             wallet->optionDetailText.Get(), wallet->optionCopyText.Get(), wallet->optionDropdown.Get(), wallet->requestAmountInput.Get(),
             wallet->historyList->rowContainer.Get(), wallet->historyList->rowPrefab.Get() })
        EXPECT_TRUE(api::Object::op_Implicit(part));
    std::vector<std::string> tabs;
    // Begins at 1 because child 0 is the bar's line and not a tab.
    for (int32_t i = 1; i < wallet->tabBar->get_transform()->get_childCount(); ++i)
        tabs.push_back(scriptapitest::Utf8(wallet->tabBar->get_transform()->GetChild(i)->get_gameObject()->get_name()));
    EXPECT_EQ(tabs, (std::vector<std::string>{ W::kTabTransfer, W::kTabHistory, W::kTabRequest }));
    EXPECT_FALSE(wallet->panelRoot->get_activeSelf()) << "built closed";
    // The panel is closed and the first tab is nevertheless chosen: the wallet sits on an object
    // of its own outside the panel, so it starts all the same.
    EXPECT_EQ(wallet->currentTab, W::kTabTransfer);

    wallet->optionNames = { "Bank", "Card" };
    // The records keep the two leading ones that are no options, so a choice stands two places
    // further on: choice 1 is record index 3, the "Card" one with "Card 9" as its detail.
    wallet->optionRecords = { {}, { "Notes", "a", "b" }, { "Bank", "Acc 1", "R-1" }, { "Card", "Card 9", "R-2" } };
    ScriptRef<ScriptList> names = api::NewScriptList(ScriptGetCorlibClasses().string);
    for (const char* name : { "Bank", "Card" })
        api::ListAdd(names.Get(), ScriptStringNew(name).Get());
    // The options go in before a value is set, so that 1 names an existing one.
    wallet->optionDropdown->AddOptionTexts(names.Get());
    // The value moves from 0 to 1, and nothing here calls OnOptionChanged; the texts below change
    // only if the panel connected the event.
    wallet->optionDropdown->set_value(1);
    EXPECT_EQ(wallet->selectedOption, "Card") << "the change event reached the handler";
    EXPECT_EQ(scriptapitest::Utf8(wallet->optionDetailText->get_text()), "Card 9");
}
} // namespace walletscreentests
