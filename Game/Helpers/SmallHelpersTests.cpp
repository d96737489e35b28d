// The text entry's submit, the hand category texts, the game selection's first state, the ping
// indicator's bands and its loop without a host, the host resolver.
#include "Game/Helpers/SmallHelpers.h"

#include "Game/Tables/Shared/HandRankView.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/HelpersLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/SignIn/LoginScreen.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/LegacyNetworking/Ping.h"
#include "UI/Controls/InputField.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace smallhelperstests
{
namespace api = OrvexEngine;

// Texts the screen's hub delivered, by event name.
struct TextRecorder : Game::MessageReceiver
{
    // Static because the test adds this component without keeping a pointer to it. The list
    // therefore outlives a test, which clears it before and after use.
    static inline std::vector<std::pair<std::string, std::vector<std::string>>> events;
    void ReceiveMessage(ScriptString* name, ScriptObject*, ScriptArray* args)
    {
        std::vector<std::string> texts;
        // A null argument array is tested before its length is read, so such an event is recorded
        // with no texts. The elements are cast to strings unchecked, so the recorder fits only
        // events whose arguments are strings.
        for (size_t i = 0; args != nullptr && i < ScriptArrayLength(args); ++i)
            texts.push_back(ScriptStringToUtf8(static_cast<ScriptString*>(args->At<ScriptObject*>(uint32_t(i)))));
        events.emplace_back(ScriptStringToUtf8(name), texts);
    }
};

// Registers the class on the first call and finds it by name on later ones, so tests may call it
// repeatedly within a process.
ScriptClass* TextRecorderClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "SmallHelpersTextRecorder"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<TextRecorder>(image, "", "SmallHelpersTextRecorder", Game::MessageReceiverClass());
    Game::AddMessageReceiverMembers<TextRecorder, &TextRecorder::ReceiveMessage>(klass);
    return klass;
}

TEST(TextEntryView, ATextRaisesOneEventAndEmptiesTheFieldAndAnEmptyOneNothing)
{
    gametest::GameScope scope;
    auto* hub = scope.AddScript<Game::MessageHub>(Game::MessageHubClass());
    TextRecorderClass();
    hub->get_gameObject()->AddComponent<TextRecorder>();
    TextRecorder::events.clear();
    auto* entry = scope.AddScript<Game::TextEntryView>(gametest::GameClass("TextEntryView"));
    entry->eventPrefix = ScriptStringNew("table.chat");
    ScriptRef<api::GameObject> field = scope.MakeObject("Field");
    entry->input = field->AddComponent<api::UI::InputField>();
    // The field has no text yet, so this submit must leave the recorder empty.
    entry->Submit();
    EXPECT_TRUE(TextRecorder::events.empty());
    entry->SetText("hello all");
    entry->Submit();
    // An ASSERT, because the next checks index events[0] and must not run on an empty list.
    ASSERT_EQ(TextRecorder::events.size(), 1u);
    EXPECT_EQ(TextRecorder::events[0].first, std::string("table.chat") + GameLiterals::SmallHelpers::kSubmitEventSuffix);
    EXPECT_EQ(TextRecorder::events[0].second, std::vector<std::string>{ "hello all" });
    EXPECT_EQ(entry->GetText(), "");
    // The entry still refers to the destroyed field. GetText must then give the empty text and
    // Submit must raise nothing, so the count stays at the 1 from the first submission.
    api::Object::DestroyImmediate(field.Get());
    EXPECT_EQ(entry->GetText(), "");
    entry->Submit();
    EXPECT_EQ(TextRecorder::events.size(), 1u);
    TextRecorder::events.clear();
}

TEST(HandCategoryText, CategoriesZeroToNineOnly)
{
    // 10 and -1 are the nearest numbers outside the valid range, one on each side.
    EXPECT_EQ(Game::HandCategoryText::LabelFor(10), "");
    EXPECT_EQ(Game::HandCategoryText::LabelFor(-1), "");
    // Built from the localization key instead of a literal, so the check holds whatever the
    // language's wording is.
    EXPECT_EQ(Game::HandCategoryText::LabelFor(3), Game::UpperCaseRoot(Game::Localization::Get(Game::HandRankView::NameKey(3))));
}

TEST(GameSelection, TheFirstInstanceHasNoTableIndexMinusOneAndKindZero)
{
    // A selection as the first instance starts (the shared one may have been chosen in by now).
    const Game::GameSelection fresh;
    EXPECT_EQ(fresh.GetIndex(), -1);
    EXPECT_EQ(fresh.GetGameKind(), 0);
    EXPECT_FALSE(fresh.GetSelectedTable());
    EXPECT_FALSE(fresh.GetSecondItem());
    Game::GameSelection& selection = Game::GameSelection::Instance();
    selection.Clear();
    // Compares addresses, not values: both calls must give the same object.
    EXPECT_EQ(&Game::GameSelection::Instance(), &selection);
}

struct PingFixture
{
    // Declared first, so it is built before the other members and destroyed after them. The
    // destructor body runs earlier still, so the service and host are restored while the scope is
    // alive.
    gametest::GameScope scope;
    Game::PingIndicator* indicator = nullptr;
    std::string savedHost = Game::SessionManager::GetInstance()->settingsValue;
    // Static because the ping service is a plain function and cannot reach a fixture object. The
    // constructor resets pings but not answer, so a test sets answer before it starts pinging.
    static inline int32_t pings = 0;
    static inline int32_t answer = 0;
    PingService savedService = GetPingService();

    PingFixture()
    {
        pings = 0;
        // The plus sign turns the lambda into a function pointer, which works only while it
        // captures nothing. The answer is set within the call, so no network is involved.
        SetPingService(+[](PingRecord* record) {
            ++pings;
            record->SetAnswer(answer);
        });
        indicator = scope.AddScript<Game::PingIndicator>(gametest::GameClass("PingIndicator"));
        for (auto& icon : indicator->signalIcons)
            icon = scope.MakeObject("Icon")->get_transform();
        indicator->pingText = scope.MakeObject("Ping")->AddComponent<api::UI::Text>();
    }
    ~PingFixture()
    {
        SetPingService(savedService);
        Game::SessionManager::GetInstance()->SetSettingsValue(savedHost);
    }
    // Writes the active icons as decimal digits, counted from 1: none gives 0, the first alone 1,
    // the first and third 13. Comparing with a single digit thus also proves that the other icons
    // are hidden.
    int32_t Shown() const
    {
        int32_t shown = 0;
        for (int32_t i = 0; i < 4; ++i)
            if (indicator->signalIcons[size_t(i)]->get_gameObject()->get_activeSelf())
                shown = shown * 10 + i + 1;
        return shown;
    }
};

TEST(PingIndicator, RoundTripsPickTheirIconAndTheLoopPings)
{
    struct Case
    {
        int32_t ms;
        int32_t icon;
    };
    // Each pair of times stands on both sides of a band's edge: 59 and 60, 119 and 120, 299 and
    // 300. The icon is the digit Shown returns, one more than the band.
    const Case cases[] = { { 59, 1 }, { 60, 2 }, { 119, 2 }, { 120, 3 }, { 299, 3 }, { 300, 4 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ms);
        // A new fixture for each case sets the ping count back to 0 and supplies new icons.
        PingFixture f;
        Game::SessionManager::GetInstance()->SetSettingsValue("127.0.0.1");
        PingFixture::answer = c.ms;
        f.indicator->StartPinging();
        // At most five frames of 0.02 s, 0.1 s in all, which is well inside the one second between
        // pings. The count checked below must therefore be exactly 1.
        for (int i = 0; i < 5 && f.Shown() != c.icon; ++i)
            f.scope.Frame(0.02);
        EXPECT_EQ(f.Shown(), c.icon);
        EXPECT_EQ(PingFixture::pings, 1);
        EXPECT_NE(gametest::Utf8(f.indicator->pingText->get_text().Get()).find(std::to_string(c.ms) + GameLiterals::SmallHelpers::kPingSuffix),
                  std::string::npos);
    }
}

TEST(PingIndicator, WithoutAHostTheIconsHideAndNoPingStarts)
{
    PingFixture f;
    Game::SessionManager::GetInstance()->SetSettingsValue("");
    f.indicator->StartPinging();
    // 60 frames of 0.05 s make 3 s, time for several rounds, so a ping that merely started late
    // would be caught too.
    for (int i = 0; i < 60; ++i)
        f.scope.Frame(0.05);
    EXPECT_EQ(f.Shown(), 0);
    EXPECT_EQ(PingFixture::pings, 0);
}

TEST(PingIndicator, TheHostBecomesItsFirstAddress)
{
    EXPECT_EQ(Game::ResolveHostAddress("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(Game::ResolveHostAddress(""), "");
    PingFixture f;
    Game::SessionManager::GetInstance()->SetSettingsValue("localhost");
    f.indicator->ResolveServerHost();
    const std::string resolved = Game::SessionManager::GetInstance()->settingsValue;
    // Which of the two loopback addresses comes first depends on the machine's resolver, so both
    // are accepted.
    EXPECT_TRUE(resolved == "127.0.0.1" || resolved == "::1") << resolved;
}
} // namespace smallhelperstests
