// The code form against the local web service on 127.0.0.1: refusals before any request, the
// two values percent-encoded into the address, the answer's second part shown, and no log line
// holding the typed values.
#include "Game/Helpers/CodeSubmitForm.h"

#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Literals/HelpersLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/SignIn/LoginScreen.h"
#include "Tools/GameWebService/TableListAnswers.h"
#include "UI/Controls/InputField.h"

#include <gtest/gtest.h>

namespace codesubmitformtests
{
namespace lit = GameLiterals::CodeForm;
namespace api = OrvexEngine;

// Adds the code form's answer to the local service and builds a form with two real input fields.
// The tests create it as a local object, so each one starts with its own form.
struct FormFixture : webpaneltest::WebPanelFixture
{
    Game::CodeSubmitForm* form = nullptr;
    std::vector<ScriptRef<api::GameObject>> loose;

    FormFixture()
    {
        gamewebservice::AddCodeFormAnswerPath(*service);
        form = scope.AddScript<Game::CodeSubmitForm>(gametest::GameClass("CodeSubmitForm"));
        form->firstInput = Field();
        form->secondInput = Field();
    }
    ~FormFixture()
    {
        // The field objects were made outside the form's own object, so they are destroyed here;
        // the check skips any that are already gone.
        for (const auto& go : loose)
            if (api::Object::op_Implicit(go.Get()))
                api::Object::DestroyImmediate(go.Get());
    }
    ScriptRef<api::UI::InputField> Field()
    {
        // Each field needs a game object of its own to sit on, and loose keeps it for the
        // destructor.
        ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew("Field").Get());
        loose.push_back(go);
        return go->AddComponent<api::UI::InputField>();
    }
};

TEST(CodeSubmitForm, EmptyFieldsAreRefusedBeforeAnyRequest)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* message;
    };
    const Case cases[] = { { "", "77", lit::kFormMissingFirst }, { "AB", "", lit::kFormMissingSecond } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A fresh fixture for each case keeps the first case's message out of the second's list.
        FormFixture f;
        Game::SetInputText(f.form->firstInput, c.first);
        Game::SetInputText(f.form->secondInput, c.second);
        f.form->Submit();
        EXPECT_EQ(f.Messages(), std::vector<std::string>{ c.message });
        // Submit returns before starting the coroutine, so the service must have seen nothing.
        EXPECT_TRUE(f.service->Requests().empty());
    }
}

TEST(CodeSubmitForm, TheValuesGoEncodedAndNoLogLineHoldsThem)
{
    FormFixture f;
    // The blank and the # are characters that would break an unencoded address; the digit shows
    // that upper-casing leaves other characters alone.
    Game::SetInputText(f.form->firstInput, "ab c#9");
    f.form->UpperCaseFirst();
    EXPECT_EQ(Game::InputText(f.form->firstInput), "AB C#9");
    // The outer blanks test the trimming, while & and = test the encoding.
    Game::SetInputText(f.form->secondInput, " 12&x=1 ");
    f.form->Submit();
    ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
    EXPECT_EQ(f.Messages(), std::vector<std::string>{ "Code accepted." });
    const auto requests = f.service->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().target, std::string(GameLiterals::Services::kWebRequestPath) + lit::kFormPathPart1 + "12%26x%3D1" + lit::kFormPathPart2 + "AB%20C%239");
    // The length is given because a plain "\0" literal would make an empty string.
    EXPECT_EQ(requests.back().body, std::string(1, '\0'));
    EXPECT_TRUE(f.log.Contains(lit::kFormSendLog));
    // Pieces of both values are looked for, as typed and as encoded, so a logged address would be
    // caught too.
    for (const char* secret : { "AB C", "AB%20C", "12&x", "12%26x" })
        EXPECT_FALSE(f.log.Contains(secret)) << secret;
    // The routine hides the loading display after showing the message with no yield between, so it
    // is already down once the message is seen.
    EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown());
}
} // namespace codesubmitformtests
