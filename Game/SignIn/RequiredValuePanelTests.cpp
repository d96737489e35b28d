// The required value panel against the game's web service on 127.0.0.1: the number's groups, the
// posted form and the three outcomes of the answer, the fields each mode shows, and no log line
// holding the value.
#include "Game/SignIn/RequiredValuePanel.h"

#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Testing/PreferencesFolder.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "UI/Controls/InputField.h"

#include <gtest/gtest.h>

namespace requiredvaluetests
{
using namespace Game;
using namespace webpaneltest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace S = GameLiterals::SignIn;

// Each row pairs typed text with the grouping expected of it. Both hyphens are written even when
// the later blocks are empty, so "1" gives "1--" and "1234" gives "123-4-". Only the first two
// blocks are limited to three units: ten digits give "123-456-7890", and thirteen leave "7890123"
// whole in the last block. The accented row would split inside a character if bytes were counted,
// since each of its letters takes two bytes in UTF-8.
TEST(RequiredValuePanel, NumbersAreRegroupedInBlocksOfThree)
{
    const struct
    {
        const char16_t* typed;
        const char* grouped;
    } cases[] = {
        { u"1", "1--" },
        { u"12", "12--" },
        { u"123", "123--" },
        { u"1234", "123-4-" },
        { u"12345", "123-45-" },
        { u"123456", "123-456-" },
        { u"1234567", "123-456-7" },
        { u"1234567890", "123-456-7890" },
        { u"1234567890123", "123-456-7890123" },
        { u"12345678901234", "123-456-" }, // from 14 on the rest is dropped
        { u"\u00e9\u00e9\u00e9\u00e9", "\xc3\xa9\xc3\xa9\xc3\xa9-\xc3\xa9-" }, // counted in UTF-16 units
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.grouped);
        EXPECT_EQ(RequiredValuePanel::GroupNumber(c.typed), c.grouped);
    }
}

// Builds the panel under test without its scene: the script is added to an object and given two
// bare input fields, which is all these tests reach. The tests drive it through OnShow, Submit,
// ToggleMode and Back, then read the outcome from the service's requests, the messages, the
// requested scenes and the log.
struct RequiredValueFixture : WebPanelFixture
{
    RequiredValuePanel* panel = nullptr;
    ::GameObject* panelObject = nullptr;

    RequiredValueFixture() : WebPanelFixture({ S::kInvalidValueKey, S::kRequestErrorKey })
    {
        GlobalSettings::inputFlag = false;
        // The tests add their service account under this same name, and the posted name field is
        // checked against it.
        PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "ann";
        panel = scope.AddScript<RequiredValuePanel>(gametest::GameClass("RequiredValuePanel"), true, &panelObject);
        panel->textInput = Field();
        panel->numberInput = Field();
    }
    // Every call makes a new object, so the text and number fields can be shown and hidden
    // independently of each other.
    static ScriptRef<ui::InputField> Field() { return api::GameObject::New(ScriptStringNew("Field").Get())->AddComponent<ui::InputField>(); }
    void Open(int32_t mode)
    {
        // OnShow takes its parameter as a script object, so the mode has to be boxed as a 32-bit
        // integer first.
        ScriptRef<ScriptObject> boxed = ScriptValueBox(ScriptGetCorlibClasses().int32, &mode);
        panel->OnShow(boxed.Get());
    }
    static void Type(ui::InputField* field, const char* text) { field->set_text(ScriptStringNew(text).Get()); }
    bool TextShown() const { return panel->textInput->get_gameObject()->get_activeSelf(); }
    bool NumberShown() const { return panel->numberInput->get_gameObject()->get_activeSelf(); }
};

// Mode 2 shows the free-text field, while 0, -1 and 5 all show the number field. The last row
// returns to 2, which the check after the loop relies on.
TEST(RequiredValuePanel, ModesShowTheirFieldAndToggleBetweenTheTwoTexts)
{
    RequiredValueFixture f;
    const struct
    {
        int32_t mode;
        bool text;
    } cases[] = { { 2, true }, { 0, false }, { -1, false }, { 5, false }, { 2, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Text is put in before each opening so that the emptiness check below proves OnShow
        // cleared it, not that it was empty from the start.
        RequiredValueFixture::Type(f.panel->textInput.Get(), "left over");
        f.Open(c.mode);
        EXPECT_EQ(f.TextShown(), c.text);
        EXPECT_EQ(f.NumberShown(), !c.text);
        EXPECT_EQ(f.panel->Mode(), std::to_string(c.mode));
        EXPECT_EQ(ScriptStringToUtf8(f.panel->textInput->get_text().Get()), "") << "both fields are emptied";
    }
    // The mode is still 2 from the last row, so a null parameter that reset it would show up here.
    f.panel->OnShow(nullptr);
    EXPECT_EQ(f.panel->Mode(), "2") << "no parameter keeps the mode";

    // From an empty mode the toggle gives mode A, then B, and the field follows.
    f.panel->modeText = ScriptStringNew("");
    f.panel->ToggleMode();
    EXPECT_EQ(f.panel->Mode(), S::kModeA);
    EXPECT_TRUE(f.NumberShown());
    f.panel->ToggleMode();
    EXPECT_EQ(f.panel->Mode(), S::kModeB);
    EXPECT_TRUE(f.TextShown());
    EXPECT_FALSE(f.NumberShown());
}

TEST(RequiredValuePanel, AnAcceptedValueMovesOnAndNoLogLineHoldsIt)
{
    RequiredValueFixture f;
    // The account holds the grouped form, because that is what the panel posts for the typed
    // "1234567890"; the ungrouped digits would not match it.
    f.service->AddAccount({ "ann", "pw", 0, 0, { { "requiredValue", "123-456-7890" } } });
    f.Open(0);
    RequiredValueFixture::Type(f.panel->numberInput.Get(), "1234567890");
    f.panel->Submit();
    // Shown while the request runs. The local service may have answered before Submit returned:
    // then the overlay may be gone already, before the next scene's load is asked for (a loaded
    // machine showed that moment), but the request has reached the service.
    const std::string path = f.Path(S::kRequiredValuePath);
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown() || !gametest::RequestedScenes().empty() || !f.service->RequestsFor(path).empty());
    // The request finishes asynchronously, so the test runs until a scene is asked for before it
    // looks at the overlay, the messages and the posted form.
    ASSERT_TRUE(f.RunUntil([&] { return !gametest::RequestedScenes().empty(); }));
    EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ S::kNextScene });
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
    EXPECT_TRUE(f.Messages().empty());
    const auto requests = f.service->RequestsFor(path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    const auto form = requests[0].FormValues();
    EXPECT_EQ(form.at(S::kNameField), "ann");
    EXPECT_EQ(form.at(S::kValueField), "123-456-7890");
    EXPECT_EQ(form.at(S::kModeField), "0");
    // Both the typed and the grouped form are looked for, since logging either one would reveal
    // the value; the request path must stay out of the log too.
    for (const char* secret : { "1234567890", "123-456-7890", S::kRequiredValuePath })
        EXPECT_FALSE(f.Logged(secret)) << secret;
    // What the log does hold is the sending line with the session's URL and the mode line, here
    // ending in "0".
    EXPECT_TRUE(f.log.Contains(std::string(S::kSendingLine) + f.session->GetUrl()));
    EXPECT_TRUE(f.log.Contains(std::string(S::kModeLine) + "0"));
}

// Every row ends in exactly one message and no scene change, but the rows differ in whether a
// request goes out. An empty entry is refused by the panel itself with the same message as a value
// the service rejects, and the request count tells the two apart.
TEST(RequiredValuePanel, RefusalsEmptyEntriesAndFailedRequests)
{
    const struct
    {
        const char* name;
        int32_t mode;
        const char* typed;
        bool dropped;
        const char* message; // the message's key
        bool sent;
    } cases[] = {
        { "refused", 2, "free text", false, S::kInvalidValueKey, true },
        { "empty text", 2, "", false, S::kInvalidValueKey, false },
        { "empty number", 0, "", false, S::kInvalidValueKey, false },
        { "dropped", 0, "42", true, S::kRequestErrorKey, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RequiredValueFixture f;
        // The stored value differs from everything typed in the rows, so "free text" reaches the
        // service and is refused there.
        f.service->AddAccount({ "ann", "pw", 0, 0, { { "requiredValue", "other" } } });
        // The drop has to be scripted before Submit, as it applies to the next request on that
        // path.
        if (c.dropped)
            f.service->ScriptNextDrop(f.Path(S::kRequiredValuePath));
        f.Open(c.mode);
        // The text goes into the field that the row's mode shows: the free-text one for mode 2,
        // otherwise the number one.
        RequiredValueFixture::Type(c.mode == 2 ? f.panel->textInput.Get() : f.panel->numberInput.Get(), c.typed);
        f.panel->Submit();
        if (c.sent)
        {
            ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
        }
        // Settling before the counts are taken gives a second message or an unwanted request the
        // chance to appear.
        f.Settle();
        ASSERT_EQ(f.Messages().size(), 1u);
        EXPECT_EQ(f.Messages()[0], WebPanelFixture::Text(c.message));
        EXPECT_EQ(f.service->RequestCount(f.Path(S::kRequiredValuePath)), c.sent ? 1u : 0u);
        EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
        EXPECT_TRUE(gametest::RequestedScenes().empty());
        if (c.dropped)
        {
            // Closing the request-error message signs out and returns to the entry scene.
            EXPECT_TRUE(UIManager::GetInstance()->CloseMessage());
            EXPECT_EQ(gametest::RequestedScenes().size(), 1u);
        }
    }
}

TEST(RequiredValuePanel, BackSignsOutAfterAQuarterSecond)
{
    gametest::PreferencesFolder preferences;
    // Declared after the preferences folder, so the fixture is destroyed first and the folder
    // outlasts it.
    RequiredValueFixture f;
    CredentialStore::GetInstance()->Load();
    // A different value is stored first, so finding the sign-out value at the end shows that Back
    // wrote it.
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option3, "True");
    f.panel->Back();
    // Nothing may be requested at the moment Back returns; the scene change comes only after the
    // delay.
    EXPECT_TRUE(gametest::RequestedScenes().empty());
    ASSERT_TRUE(f.RunUntil([&] { return !gametest::RequestedScenes().empty(); }));
    EXPECT_EQ(gametest::RequestedScenes().size(), 1u) << "the entry scene";
    EXPECT_EQ(CredentialStore::GetInstance()->GetValue(PreferenceSlot::Option3), GameLiterals::Services::kSignOutValue);
}
} // namespace requiredvaluetests
