// The loading overlay's time-out and the header.
#include "Game/Services/UIManager.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/WebRequest/Testing/FakeWebConnection.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace uimanagertests
{
using namespace Game;
namespace L = GameLiterals::Services;

// Counts the entries equal to the localized time-out text, so other notices in the list do not
// disturb the tests. Whole strings are compared, and the key is looked up at the time of the call.
size_t TimeoutMessages(const UIManager* ui)
{
    return size_t(std::count(ui->messages.begin(), ui->messages.end(), Localization::Get(L::kOverlayTimeoutKey)));
}

// At 0.02 s a frame, 50 frames make one second, so the 20 s limit is 1000 frames. The test sets no
// overlay object of its own: IsLoadingShown can be true here because the manager already holds
// one.
TEST(UIManagerOverlay, GivesUpAfterTwentySecondsShownAndEveryShowRestartsTheCount)
{
    gametest::GameScope scope;
    UIManager* ui = UIManager::GetInstance();
    // The manager is reached through GetInstance, so its overlay and message list may carry
    // something over. Both are reset to make the later counts start from zero.
    ui->HideLoading(true);
    ui->messages.clear();
    // 1100 frames are 22 s, longer than the limit, so a count that ran while hidden would have
    // left a message by now.
    scope.Frames(1100, 0.02); // hidden: nothing counts
    EXPECT_EQ(TimeoutMessages(ui), 0u);

    ui->ShowLoading(false, true);
    scope.Frames(900, 0.02); // 18 s
    ui->ShowLoading(false, true); // the count starts again
    // Another 18 s makes 36 s since the first show but 18 s since the second. If the second show
    // did not restart the count, the overlay would already be gone here.
    scope.Frames(900, 0.02);
    EXPECT_TRUE(ui->IsLoadingShown());
    EXPECT_EQ(TimeoutMessages(ui), 0u);
    // 150 frames add 3 s, which brings the time since the second show to 21 s.
    scope.Frames(150, 0.02); // past 20 s since the second show
    EXPECT_FALSE(ui->IsLoadingShown());
    EXPECT_EQ(TimeoutMessages(ui), 1u);
    // Another 22 s would be enough for a second time-out if the count went on after the overlay
    // was hidden.
    scope.Frames(1100, 0.02);
    EXPECT_EQ(TimeoutMessages(ui), 1u) << "once hidden it stays quiet";
    ui->messages.clear();
}
} // namespace uimanagertests

namespace uimanagertests
{
// The header's balance line for an amount, the session's currency label and its rate.
struct BalanceCase
{
    // Goes to SCOPED_TRACE, so a failure in the shared loop says which row it belongs to.
    const char* name;
    double amount;
    const char* label;
    // The amount is divided by this: 12345 at rate 100 is shown as 123.45. Rates of 1 and 0 give
    // the plain line with the undivided amount.
    double rate;
    std::string line;
    // What BalanceLine must leave in its out-parameter. It is empty for the plain line, where
    // nothing is converted, and holds the divided amount otherwise.
    std::optional<double> converted;
};

TEST(UIManagerHeader, BalanceLineCases)
{
    const std::string native = L::kCurrencyLabelNative;
    const std::string points = L::kCurrencyLabelPoints;
    // The expected conversions are written as floats widened to double, as in double(123.45f),
    // because the result is compared exactly and has single precision; a plain 123.45 would differ
    // in the last digits. The converted figure is shown without grouping, as in 12345.67, next to
    // a grouped 1,234,567.25. The points label shows both figures above zero, and just the
    // converted one at zero or below: -30 at rate 10 gives -3.
    const BalanceCase cases[] = {
        {"rate one is the plain line", 12345.0, "USD", 1.0, "12,345" + std::string(L::kBalanceSuffix7), std::nullopt},
        {"the native label is the plain line", 12345.0, L::kCurrencyLabelNative, 100.0, "12,345" + std::string(L::kBalanceSuffix7), std::nullopt},
        {"another label converts", 12345.0, "USD", 100.0,
         "USD" + std::string(L::kBalanceSeparator1) + "123.45" + L::kBalanceSeparator2 + "12,345" + L::kBalanceClosing3, double(123.45f)},
        {"points above zero", 250.0, L::kCurrencyLabelPoints, 10.0,
         std::string(L::kBalanceSeparator1) + "25" + L::kBalanceSeparator5 + "250" + L::kBalanceClosing6, 25.0},
        {"points at zero", 0.0, L::kCurrencyLabelPoints, 10.0, std::string(L::kBalanceSeparator1) + "0" + L::kBalanceClosing4, 0.0},
        {"points below zero", -30.0, L::kCurrencyLabelPoints, 10.0, std::string(L::kBalanceSeparator1) + "-3" + L::kBalanceClosing4, -3.0},
        // A session without a rate (0) must not show an endless number, nor does 0 / 0.
        {"no rate keeps the plain line", 500.0, "USD", 0.0, "500" + std::string(L::kBalanceSuffix7), std::nullopt},
        {"nothing at no rate keeps the plain line", 0.0, "USD", 0.0, "0" + std::string(L::kBalanceSuffix7), std::nullopt},
        {"no label and no rate (before any profile)", 500.0, "", 0.0, "500" + std::string(L::kBalanceSuffix7), std::nullopt},
        // One amount format for every figure of the line: grouped, with up to two decimals.
        {"the plain line keeps the cents", 12345.5, "USD", 1.0, "12,345.5" + std::string(L::kBalanceSuffix7), std::nullopt},
        {"the plain line of the native label keeps the cents", 2500.25, L::kCurrencyLabelNative, 100.0,
         "2,500.25" + std::string(L::kBalanceSuffix7), std::nullopt},
        {"a converted line keeps the amount's cents", 1234567.25, "USD", 100.0,
         "USD" + std::string(L::kBalanceSeparator1) + "12345.67" + L::kBalanceSeparator2 + "1,234,567.25" + L::kBalanceClosing3, double(12345.67f)},
        {"a converted amount rounds to two decimals", 1000.0, "USD", 3.0,
         "USD" + std::string(L::kBalanceSeparator1) + "333.33" + L::kBalanceSeparator2 + "1,000" + L::kBalanceClosing3, double(333.33f)},
        {"points keep the amount's cents", 2505.5, L::kCurrencyLabelPoints, 10.0,
         std::string(L::kBalanceSeparator1) + "250.55" + L::kBalanceSeparator5 + "2,505.5" + L::kBalanceClosing6, double(250.55f)},
    };
    for (const BalanceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts with a value that no row expects, so the plain-line rows prove that BalanceLine
        // clears the parameter instead of leaving it untouched.
        std::optional<double> converted = 999.0;
        EXPECT_EQ(UIManager::BalanceLine(c.amount, c.label, c.rate, converted), c.line);
        // Two optionals are equal when both are empty or when both hold the same value, so one
        // check serves both kinds of row.
        EXPECT_EQ(converted, c.converted);
    }
}

// The game's registry and session carry a local player and a currency while alive.
struct HeaderFixture
{
    // Declared first because members are built in this order: the scope exists before the
    // singletons are fetched and their values saved. It is also destroyed last, after the
    // destructor body has put everything back.
    gametest::GameScope scope;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    SessionManager* session = SessionManager::GetInstance();
    UIManager* ui = UIManager::GetInstance();
    // Holding a shared_ptr keeps the earlier player alive while a test installs another one, so
    // the destructor can hand the same record back.
    std::shared_ptr<LocalPlayerInfo> savedPlayer = registry->localPlayer;
    bool savedHas = registry->hasLocalPlayer;
    // The session's webText is the currency label of the balance line and webAmount is its rate.
    std::string savedLabel = session->webText;
    double savedRate = session->webAmount;

    HeaderFixture()
    {
        ui->nameText = LabelOn("Name");
        ui->balanceText = LabelOn("Balance");
        // The avatar holder starts hidden, because a refresh asks for the picture when it finds
        // the holder hidden, and the tests need to see the refresh show it.
        ui->secondaryObject = scope.MakeObject("Avatar");
        ui->secondaryObject->SetActive(false);
    }
    ~HeaderFixture()
    {
        registry->localPlayer = savedPlayer;
        registry->hasLocalPlayer = savedHas;
        session->webText = savedLabel;
        session->webAmount = savedRate;
        // The manager lets go of the labels and the holder before the scope that made them ends. A
        // test that sets further manager fields, such as avatarImage or versionText, has to clear
        // those itself.
        ui->nameText = nullptr;
        ui->balanceText = nullptr;
        ui->secondaryObject = nullptr;
    }
    // A text on an inactive object of its own: no canvas is needed to hold its string.
    ScriptRef<OrvexEngine::UI::Text> LabelOn(const char* name)
    {
        ScriptRef<OrvexEngine::GameObject> holder = scope.MakeObject(name);
        holder->SetActive(false);
        return holder->AddComponent<OrvexEngine::UI::Text>();
    }
    std::string Name() const { return gametest::Utf8(ui->nameText->get_text().Get()); }
    std::string Balance() const { return gametest::Utf8(ui->balanceText->get_text().Get()); }
};

TEST(UIManagerHeader, RefreshShowsTheLocalPlayerAndAlwaysShowsTheAvatarHolder)
{
    HeaderFixture f;
    // Clearing the flag is enough to mean that nobody is signed in; the localPlayer pointer is
    // left as it was.
    f.registry->hasLocalPlayer = false;
    f.ui->RefreshPlayerHeader();
    EXPECT_EQ(f.Name(), "") << "no local player: the labels stay";
    EXPECT_TRUE(f.ui->secondaryObject->get_activeSelf()) << "the holder shows without a local player too";

    // Signing in raises the flag again, since the next refresh fills the labels that the first one
    // left alone.
    f.registry->SetLocalPlayer("ann", "");
    // 4200 at rate 100 is 42, so the line carries the converted 42 followed by the grouped 4,200.
    f.registry->GetLocalPlayer()->SetAmount(4200.0);
    f.session->webText = "USD";
    f.session->webAmount = 100.0;
    f.ui->RefreshPlayerHeader();
    EXPECT_EQ(f.Name(), "ann");
    EXPECT_EQ(f.Balance(), "USD" + std::string(L::kBalanceSeparator1) + "42" + L::kBalanceSeparator2 + "4,200" + L::kBalanceClosing3);
    EXPECT_EQ(UIManager::lastBalance, 42.0) << "the converted value is remembered";

    // At rate 1 nothing is converted, and the value remembered in lastBalance is then the amount
    // itself, 4200.
    f.session->webAmount = 1.0;
    f.ui->RefreshPlayerHeader();
    EXPECT_EQ(f.Balance(), "4,200" + std::string(L::kBalanceSuffix7));
    EXPECT_EQ(UIManager::lastBalance, 4200.0);
}

// Every refresh of a hidden avatar holder asks for the picture, also while the avatar address is
// empty (no player signed in, or one without a name yet): the request of that address fails, and
// the holder shows with the image as it was.
TEST(UIManagerHeader, RefreshAsksForThePictureAlsoWithTheEmptyAddress)
{
    const struct
    {
        const char* name;
        bool signedIn;
    } cases[] = {
        { "no player signed in", false },
        { "a player without a name yet", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each row hides the holder again; with the holder still shown from the
        // first row, the second would ask for nothing.
        HeaderFixture f;
        webrequesttest::WebRequestModuleScope module;
        webrequesttest::FakeAnswer refused;
        refused.errorNumber = -1002;
        refused.errorText = "unsupported URL";
        // The handler copies the prepared answer, so it does not depend on the local variable. Any
        // address asked for gets the same failure.
        webrequesttest::FakeWebConnection web([refused](const webrequesttest::FakeRequest&) { return refused; });
        f.registry->hasLocalPlayer = false;
        if (c.signedIn)
            f.registry->SetLocalPlayer("", "");
        // Both rows have to reach the download with the same address. An ASSERT stops here if the
        // setup yields another one, as the checks below would then be about a different case.
        ASSERT_EQ(f.session->GetAvatarUrl(), "");
        ScriptRef<OrvexEngine::UI::RawImage> image = f.scope.MakeObject("AvatarImage")->AddComponent<OrvexEngine::UI::RawImage>();
        // The image gets a picture beforehand, so that a failed download overwriting or clearing
        // it would be noticed.
        ScriptRef<OrvexEngine::Texture2D> picture = OrvexEngine::Texture2D::New(2, 2);
        image->set_texture(picture.Get());
        f.ui->avatarImage = image;
        f.ui->RefreshPlayerHeader();
        EXPECT_TRUE(f.ui->secondaryObject->get_activeSelf());
        // Waits until each connection that was created has been destroyed again. The Created() >=
        // 1 part is needed because 0 == 0 would end the wait before the request had even started.
        ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] {
            webrequesttest::PumpUntilSettled();
            return web.Created() >= 1 && web.Destroyed() == web.Created();
        })) << "the download of the empty address ends";
        const std::vector<webrequesttest::FakeRequest> asked = web.Requests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].url, "");
        EXPECT_EQ(image->get_texture().Get(), picture.Get()) << "a failed download leaves the picture";
        // The first refresh left the holder shown, so this one must not start a download. Two
        // frames follow to give an unwanted request time to appear in the list.
        f.ui->RefreshPlayerHeader();
        f.scope.Frames(2, 0.02);
        EXPECT_EQ(web.Requests().size(), 1u) << "a shown holder asks for nothing";
        // The fixture does not reset this field, so the manager would otherwise keep the image
        // after the scope that made its object has ended.
        f.ui->avatarImage = nullptr;
    }
}

// A table's balance answer rewrites the balance line only: a room that hid the avatar holder for
// its own caption keeps it hidden, and a name written since stays.
TEST(UIManagerHeader, AServerBalanceRewritesOnlyTheBalanceLine)
{
    HeaderFixture f;
    // Rate 1 selects the plain line, so the expected text further down is just the grouped amount
    // with its suffix.
    f.session->webText.clear();
    f.session->webAmount = 1.0;
    f.registry->hasLocalPlayer = false;
    f.ui->ShowServerBalance(900.0);
    EXPECT_EQ(f.Balance(), "") << "no local player: nothing changes";

    f.registry->SetLocalPlayer("ann", "");
    f.registry->GetLocalPlayer()->SetAmount(10000.0);
    // A full refresh first writes the name and shows the holder. The next two lines then change
    // both by hand, so that a full refresh inside ShowServerBalance would give itself away by
    // writing "ann" and showing the holder again.
    f.ui->RefreshPlayerHeader();
    f.ui->secondaryObject->SetActive(false);
    f.ui->nameText->set_text(ScriptStringNew("Card room").Get());
    f.ui->ShowServerBalance(9600.0);
    EXPECT_EQ(f.Balance(), "9,600" + std::string(L::kBalanceSuffix7));
    // The answer is also stored in the player's record, replacing 10000, so a later full refresh
    // shows the same balance.
    EXPECT_EQ(f.registry->GetLocalPlayer()->GetAmount(), 9600.0);
    EXPECT_EQ(UIManager::lastBalance, 9600.0);
    EXPECT_FALSE(f.ui->secondaryObject->get_activeSelf());
    EXPECT_EQ(f.Name(), "Card room");
}

TEST(UIManagerHeader, VersionLineAtStartAndWithoutConfiguration)
{
    HeaderFixture f;
    // The version label is not among the fixture's fields, so this test creates it and clears it
    // at the end.
    f.ui->versionText = f.LabelOn("Version");
    // The session's own configuration is kept alive here while the test replaces it, first with
    // nothing and then with a record of its own.
    std::shared_ptr<SessionConfig> saved = f.session->config;
    f.session->config = nullptr;
    f.ui->versionText->set_text(ScriptStringNew("before").Get());
    // No configuration record: the version's getter fails, and the label stays as it was.
    EXPECT_EQ(bindingstest::Catch([&] { f.ui->Start(); }).className, "System.NullReferenceException");
    EXPECT_EQ(gametest::Utf8(f.ui->versionText->get_text().Get()), "before");

    f.session->config = std::make_shared<SessionConfig>();
    f.session->config->appVersion = "1.4.2";
    f.session->config->buildNumber = "318";
    // Start runs a second time on the same manager and now completes, which shows that the earlier
    // failure does not block it.
    f.ui->Start();
    EXPECT_EQ(gametest::Utf8(f.ui->versionText->get_text().Get()),
              Localization::Get(L::kVersionKey) + L::kVersionSeparator1 + "1.4.2" + L::kVersionSeparator2 + "318");
    // The checks above are EXPECTs, which do not leave the test, so this restoring is reached even
    // when one of them fails.
    f.session->config = saved;
    f.ui->versionText = nullptr;
}

TEST(UIManagerOverlay, FlagsChooseTheBackdropAndTheIndicator)
{
    gametest::GameScope scope;
    UIManager* ui = UIManager::GetInstance();
    ScriptRef<OrvexEngine::GameObject> backdrop = scope.MakeObject("Backdrop");
    ScriptRef<OrvexEngine::GameObject> overlay = scope.MakeObject("Overlay");
    ScriptRef<OrvexEngine::GameObject> indicator = scope.MakeObject("Indicator");
    // The indicator is a child of the overlay, but the checks read activeSelf, its own flag.
    // Hiding the overlay therefore leaves the indicator's flag at true, as the two hide rows
    // expect.
    indicator->get_transform()->SetParent(overlay->get_transform().Get());
    ScriptRef<OrvexEngine::GameObject> previous = ui->loadingOverlay;
    ui->backdrop = backdrop;
    ui->loadingOverlay = overlay;
    const struct
    {
        const char* name;
        bool show; // else hide
        bool withBackdrop;
        bool withIndicator;
        bool backdropShown; // the backdrop starts shown before a hide, hidden before a show
        bool overlayShown;
        bool indicatorShown;
    } cases[] = {
        {"show with both", true, true, true, true, true, true},
        {"show without the indicator", true, true, false, true, true, false},
        {"show without the backdrop", true, false, true, false, true, true},
        {"hide with the backdrop", false, true, false, false, false, true},
        {"hide leaving the backdrop", false, false, false, true, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Backdrop and overlay start in the state opposite to the one asked for. A call that
        // should change them has something to change, and one told to leave the backdrop alone
        // must keep this starting value.
        backdrop->SetActive(!c.show);
        overlay->SetActive(!c.show);
        // Starts on in each row, so the one row that ends with false proves that ShowLoading
        // switched it off.
        indicator->SetActive(true);
        if (c.show)
            ui->ShowLoading(c.withBackdrop, c.withIndicator);
        else
            ui->HideLoading(c.withBackdrop);
        EXPECT_EQ(ui->IsLoadingShown(), c.show);
        EXPECT_EQ(backdrop->get_activeSelf(), c.backdropShown);
        EXPECT_EQ(overlay->get_activeSelf(), c.overlayShown);
        EXPECT_EQ(indicator->get_activeSelf(), c.indicatorShown);
    }
    // Hides the overlay while the manager still refers to the test's objects, and then gives back
    // the overlay it had before.
    ui->HideLoading(true);
    ui->backdrop = nullptr;
    ui->loadingOverlay = previous;
}

// Whether the overlay shows is its object's own active flag: an overlay another hand hid is not
// shown (and its time-out does not count), one active under a hidden parent is, and without an
// overlay object nothing shows, whatever was asked.
TEST(UIManagerOverlay, IsShownWhenTheOverlayObjectIsActiveItself)
{
    gametest::GameScope scope;
    UIManager* ui = UIManager::GetInstance();
    ScriptRef<OrvexEngine::GameObject> previous = ui->loadingOverlay;
    ScriptRef<OrvexEngine::GameObject> parent = scope.MakeObject("Layer");
    ScriptRef<OrvexEngine::GameObject> overlay = scope.MakeObject("Overlay");
    overlay->get_transform()->SetParent(parent->get_transform().Get());
    ui->loadingOverlay = overlay;
    ui->messages.clear();

    ui->ShowLoading(false, true);
    EXPECT_TRUE(ui->IsLoadingShown());
    // With its parent hidden the overlay is not visible in the scene, yet its own flag is still
    // set, and that flag is what IsLoadingShown reports.
    parent->SetActive(false);
    EXPECT_TRUE(ui->IsLoadingShown()) << "its own flag, not the hierarchy's";
    parent->SetActive(true);
    // Switches the object off directly, without HideLoading, so the manager gets no call that
    // could stop its count. It has to notice from the object itself.
    overlay->SetActive(false); // hidden by another hand
    EXPECT_FALSE(ui->IsLoadingShown());
    // 22 s is past the 20 s limit, so a count that ignored the object's state would have left its
    // message by now.
    scope.Frames(1100, 0.02);
    EXPECT_EQ(TimeoutMessages(ui), 0u) << "a hidden overlay's time-out does not count";

    // Showing and hiding must both cope with a null overlay: ShowLoading has nothing to switch on,
    // and HideLoading is called in the same state below.
    ui->loadingOverlay = nullptr;
    ui->ShowLoading(true, true);
    EXPECT_FALSE(ui->IsLoadingShown()) << "no overlay object";
    ui->HideLoading(true);
    ui->loadingOverlay = previous;
}
} // namespace uimanagertests
