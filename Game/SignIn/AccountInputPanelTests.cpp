// The account input panel and its request against the game's web service on 127.0.0.1: the
// value and name reach the service escaped and the log holds only the service base, the answers'
// outcomes in both modes, the length check, the count rule and the failed request.
#include "Game/SignIn/AccountInputPanel.h"

#include "Game/Components/GameWebRequests.h"
#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/SignIn/RequiredValuePanel.h"
#include "Game/Testing/PreferencesFolder.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "UI/Controls/InputField.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace accountinputtests
{
using namespace Game;
using namespace webpaneltest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace S = GameLiterals::SignIn;

TEST(AccountInputRequest, CountedAnswersShowTheirNumberPlainOnesFromFour)
{
    const struct
    {
        const char* answer;
        std::optional<int32_t> shown;
    } cases[] = {
        { "3", std::nullopt },
        { "4", 4 },
        { " 12 ", 12 },
        { "-7", std::nullopt },
        { "COUNT: 2 left", 2 }, // the below-4 rule is for plain answers only
        { "COUNT:2left", 2 },
        { "COUNT: two left", std::nullopt },
        { "COUNT: left", std::nullopt },
        { "abc", std::nullopt },
        { "", std::nullopt },
        { "99999999999", std::nullopt },
        { "2147483647", 2147483647 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(AccountInputPanel::CountToShow(c.answer), c.shown);
    }
}

struct AccountInputFixture : WebPanelFixture
{
    AccountInputPanel* panel = nullptr;
    ::GameObject* panelObject = nullptr;

    AccountInputFixture()
    {
        SetTexts({ { S::kAccountRequestErrorKey, Text(S::kAccountRequestErrorKey) },
                   { S::kAccountSetSuccessKey, Text(S::kAccountSetSuccessKey) },
                   { S::kAccountCountKey, "{0} tries" },
                   { S::kAccountCountSuffixKey, "so far" },
                   { S::kAccountTooShortKey, Text(S::kAccountTooShortKey) },
                   { S::kAccountOptionalCaptionKey, "optional" },
                   { S::kAccountRequiredCaptionKey, "required" } });
        GlobalSettings::inputFlag = false;
        PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "ann & bo#1";
        service->AddAccount({ "ann & bo#1", "pw", 0, 0, {} });
        panel = scope.AddScript<AccountInputPanel>(gametest::GameClass("AccountInputPanel"), true, &panelObject);
        panel->input = api::GameObject::New(ScriptStringNew("Input").Get())->AddComponent<ui::InputField>();
        panel->extraObjectA = api::GameObject::New(ScriptStringNew("A").Get())->get_transform();
        panel->extraObjectB = api::GameObject::New(ScriptStringNew("B").Get())->get_transform();
        panel->label = api::GameObject::New(ScriptStringNew("Label").Get())->AddComponent<ui::Text>();
    }
    void Open(bool optional)
    {
        ScriptRef<ScriptObject> boxed = ScriptValueBox(ScriptGetCorlibClasses().boolean, &optional);
        panel->OnShow(boxed.Get());
    }
    void Type(const char* text) { panel->input->set_text(ScriptStringNew(text).Get()); }
    bool ExtrasShown() const { return panel->extraObjectA->get_gameObject()->get_activeSelf() && panel->extraObjectB->get_gameObject()->get_activeSelf(); }
    std::string Caption() const { return ScriptStringToUtf8(panel->label->get_text().Get()); }
    std::string Stored()
    {
        std::string value;
        service->WithState([&](gamewebservice::ServiceState& state) { value = state.accounts.Find("ann & bo#1")->values["accountInput"]; });
        return value;
    }
};

TEST(AccountInputRequest, TheOptionalFormSetsTheValueEscapedAndLogsOnlyTheServiceBase)
{
    AccountInputFixture f;
    const char* kValue = "my value & #7 =x";
    f.Open(true);
    EXPECT_FALSE(f.ExtrasShown());
    EXPECT_EQ(f.Caption(), "optional");
    f.Type(kValue);
    f.panel->Submit();
    ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
    EXPECT_EQ(f.Stored(), kValue) << "the value arrived whole, neither split nor cut";
    const auto requests = f.service->RequestsFor(f.Path(S::kAccountSetServicePath));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].QueryValues().at(S::kAccountNameParameter), "ann & bo#1");
    EXPECT_EQ(requests[0].Header(GameLiterals::Services::kSessionHeaderName), "session=s1; Path=/");
    EXPECT_EQ(f.Messages()[0], WebPanelFixture::Text(S::kAccountSetSuccessKey));
    EXPECT_TRUE(f.log.Contains(std::string(S::kAccountSendingLine) + f.session->GetUrl()));
    for (const std::string& secret : { std::string(kValue), EscapeForAddress(kValue), std::string(S::kAccountSetPath) })
        EXPECT_FALSE(f.Logged(secret)) << secret;
    // Outside the lobby scene the panel turns to the required step.
    EXPECT_FALSE(f.panel->optional);
    EXPECT_TRUE(f.ExtrasShown());
    EXPECT_EQ(f.Caption(), "required");
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
}

TEST(AccountInputRequest, OpeningWithTheSecondObjectButNoFirstObjectOrCaptionFailsAfterTheSecondObject)
{
    struct Case
    {
        const char* name;
        bool dropFirst, dropCaption;
    } cases[] = { { "no first object", true, false }, { "no caption", false, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AccountInputFixture f;
        ScriptRef<api::Component> first = f.panel->extraObjectA;
        if (c.dropFirst)
            f.panel->extraObjectA = nullptr;
        if (c.dropCaption)
            f.panel->label = nullptr;
        const bindingstest::Raised raised = bindingstest::Catch([&] { f.Open(true); });
        EXPECT_EQ(raised.className, "System.NullReferenceException");
        EXPECT_FALSE(f.panel->extraObjectB->get_gameObject()->get_activeSelf()) << "the steps before the failure stay done";
        if (!c.dropFirst)
        {
            EXPECT_FALSE(first->get_gameObject()->get_activeSelf());
        }
    }
}

TEST(AccountInputRequest, TheRequiredStepMovesOnCountsTriesAndRefusesShortValues)
{
    AccountInputFixture f;
    f.service->WithState([](gamewebservice::ServiceState& state) { state.accounts.Find("ann & bo#1")->values["accountInput"] = "right value"; });
    f.Open(false);

    // Five characters or fewer: the message, nothing sent.
    f.Type("12345");
    f.panel->Submit();
    ASSERT_EQ(f.Messages().size(), 1u);
    EXPECT_EQ(f.Messages()[0], WebPanelFixture::Text(S::kAccountTooShortKey));
    f.Messages().clear();

    // Wrong values: the service counts; the plain counts below 4 show nothing.
    const std::string path = f.Path(S::kAccountCheckServicePath);
    for (size_t tries = 1; tries <= 4; ++tries)
    {
        SCOPED_TRACE(tries);
        f.Type("wrong value");
        f.panel->Submit();
        ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(path) == tries; }));
        f.Settle();
        f.RunUntil([&] { return !UIManager::GetInstance()->IsLoadingShown(); });
        EXPECT_EQ(f.Messages().size(), tries < 4 ? 0u : 1u);
    }
    EXPECT_EQ(f.Messages()[0], "4 tries so far");
    EXPECT_FALSE(f.Logged("wrong value"));

    f.Type("right value");
    f.panel->Submit();
    ASSERT_TRUE(f.RunUntil([&] { return !gametest::RequestedScenes().empty(); }));
    EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ S::kAccountLobbyScene });
}

TEST(AccountInputRequest, AFailedRequestOffersOnlyTheSignOut)
{
    for (bool optional : { false, true })
    {
        SCOPED_TRACE(optional);
        AccountInputFixture f;
        f.service->ScriptNextDrop(f.Path(optional ? S::kAccountSetServicePath : S::kAccountCheckServicePath));
        f.Open(optional);
        f.Type("secret value 1");
        f.panel->Submit();
        ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
        EXPECT_EQ(f.Messages()[0], WebPanelFixture::Text(S::kAccountRequestErrorKey));
        EXPECT_FALSE(f.Logged("secret value 1"));
        EXPECT_FALSE(f.Logged("secret+value+1"));
        EXPECT_TRUE(UIManager::GetInstance()->CloseMessage());
        EXPECT_EQ(gametest::RequestedScenes().size(), 1u) << "the entry scene";
    }
}
} // namespace accountinputtests

namespace accountinputtests
{
TEST(AccountInputRequest, LockedAndBackSignOutWithTheSignOutValue)
{
    gametest::PreferencesFolder preferences;
    const struct
    {
        const char* name;
        bool optional;
        bool locked; // else the back control
        bool signsOut;
    } cases[] = {
        { "locked answer", false, true, true },
        { "back, required step", false, false, true },
        { "back, optional form", true, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AccountInputFixture f;
        WebPanelFixture::SetTexts({ { S::kAccountLockedKey, WebPanelFixture::Text(S::kAccountLockedKey) } });
        CredentialStore::GetInstance()->Load();
        CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option3, "True");
        f.Open(c.optional);
        if (c.locked)
        {
            f.service->ScriptNext(f.Path(S::kAccountCheckServicePath), gamewebservice::WebAnswer::Text(S::kAccountLocked));
            f.Type("locked value");
            f.panel->Submit();
            ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
            EXPECT_EQ(f.Messages()[0], WebPanelFixture::Text(S::kAccountLockedKey));
            EXPECT_EQ(CredentialStore::GetInstance()->GetValue(PreferenceSlot::Option3), "True") << "stored when the message closes";
            UIManager::GetInstance()->ShowLoading(false, true);
            EXPECT_TRUE(UIManager::GetInstance()->CloseMessage());
            EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
        }
        else
        {
            f.panel->Back();
            if (c.signsOut)
            {
                EXPECT_TRUE(gametest::RequestedScenes().empty()) << "a quarter second first";
                ASSERT_TRUE(f.RunUntil([&] { return !gametest::RequestedScenes().empty(); }));
            }
            f.Settle();
        }
        EXPECT_EQ(gametest::RequestedScenes().size(), c.signsOut ? 1u : 0u);
        EXPECT_EQ(CredentialStore::GetInstance()->GetValue(PreferenceSlot::Option3), c.signsOut ? GameLiterals::Services::kSignOutValue : "True");
    }
}

// The panels' sign-out routine cannot start over (its reset is the runtime's not-supported
// failure, the routine left where it was), and disposed during its pause it ends there: the
// sign-out value is not stored and no scene is loaded.
TEST(AccountInputRequest, TheSignOutRoutineRefusesAResetAndEndsWhenDisposed)
{
    gametest::PreferencesFolder preferences;
    AccountInputFixture f;
    CredentialStore::GetInstance()->Load();
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option3, "True");
    ScriptRef<ScriptEnumerator> routine = RequiredValuePanel::SignOutAndReturn().ToEnumerator();
    ASSERT_TRUE(ScriptEnumeratorMoveNext(routine.Get())) << "the panels closed, the pause begins";
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    auto call = [&](ScriptClass* face, const char* name) {
        ScriptRef<ScriptException> exception;
        ScriptRuntimeInvoke(ScriptObjectGetVirtualMethod(routine.Get(), ScriptClassGetMethod(face, name, 0)), routine.Get(), nullptr, &exception);
        return exception;
    };
    ScriptRef<ScriptException> refused = call(c.ienumerator, "Reset");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->m_Class, ScriptClassFromName(ScriptGetCorlib(), "System", "NotSupportedException"));
    EXPECT_FALSE(call(c.idisposable, "Dispose"));
    EXPECT_FALSE(ScriptEnumeratorMoveNext(routine.Get()));
    f.scope.Frame(0.5);
    EXPECT_EQ(CredentialStore::GetInstance()->GetValue(PreferenceSlot::Option3), "True");
    EXPECT_TRUE(gametest::RequestedScenes().empty());
}
} // namespace accountinputtests
