// The web request form against the local web service on 127.0.0.1: the choices fetched once and
// upper-cased, refusals before any request, the three values percent-encoded into the address
// and kept out of the log, the host asked to reload after an answer, and an answer without its
// message field logged as a failure with the form left open.
#include "Game/Shared/WebRequestForm.h"

#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/SignIn/LoginScreen.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "Tools/GameWebService/TableViewsAnswers.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Dropdown.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace webrequestformtests
{
namespace lit = GameLiterals::SharedScreens;
namespace api = OrvexEngine;

struct FormFixture : webpaneltest::WebPanelFixture
{
    Game::WebRequestForm* form = nullptr;
    Game::FormHostScreen* host = nullptr;
    std::vector<ScriptRef<api::GameObject>> loose;
    int reloads = 0;

    explicit FormFixture(const std::string& options = "0#silver,gold,platinum#")
    {
        gamewebservice::AddWebRequestFormAnswerPaths(*service, options);
        host = scope.AddScript<Game::FormHostScreen>(gametest::GameClass("FormHostScreen"));
        host->reloaded.push_back([this] { ++reloads; });
        ScriptRef<api::GameObject> done = Object("Done");
        done->SetActive(false);
        host->doneObject = done;
        form = scope.AddScript<Game::WebRequestForm>(gametest::GameClass("WebRequestForm"));
        form->amountInput = Object("Amount")->AddComponent<api::UI::InputField>();
        form->referenceInput = Object("Reference")->AddComponent<api::UI::InputField>();
        form->optionDropdown = Object("Choices")->AddComponent<api::UI::Dropdown>();
        form->optionDropdown->set_captionText(Object("Caption")->AddComponent<api::UI::Text>().Get());
        form->host = ScriptRef<Game::FormHostScreen>(host);
    }
    ~FormFixture()
    {
        for (const auto& go : loose)
            if (api::Object::op_Implicit(go.Get()))
                api::Object::DestroyImmediate(go.Get());
    }
    ScriptRef<api::GameObject> Object(const char* name)
    {
        ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew(name).Get());
        loose.push_back(go);
        return go;
    }
    size_t OptionCount() { return api::ListCount(form->optionDropdown->get_options().Get()); }
    std::string Caption() { return ScriptStringToUtf8(form->optionDropdown->get_captionText()->get_text().Get()); }
    std::string OptionsPath() { return std::string(GameLiterals::Services::kWebRequestPath) + lit::kFormOptionsPath; }
    bool LoadOptions()
    {
        return RunUntil([&] { return service->RequestCount(OptionsPath()) > 0 && OptionCount() > 0; });
    }
};

TEST(WebRequestForm, TheChoicesAnswerFillsTheListOnceUpperCased)
{
    FormFixture f;
    ASSERT_TRUE(f.LoadOptions());
    EXPECT_EQ(f.OptionCount(), 3u);
    EXPECT_EQ(f.Caption(), "SILVER");
    EXPECT_EQ(f.service->RequestsFor(f.OptionsPath())[0].body, std::string(1, '\0')) << "one zero byte";
    f.form->BeginLoadOptions();
    ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(f.OptionsPath()) == 2; }));
    webrequesttest::FramesSettled(5, [&] { f.scope.Frame(0.02); });
    EXPECT_EQ(f.OptionCount(), 3u) << "opening the form again keeps the options";
}

TEST(WebRequestForm, TheChoicesAnswerIsTrimmedAndSplit)
{
    struct Case
    {
        const char* answer;
        bool parsed;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        { "0#silver,gold,platinum#", true, { "SILVER", "GOLD", "PLATINUM" } },
        { "0#silver,gold", true, { "SILVER", "GOLD" } },
        { "  0#straße#  ", true, { "STRASSE" } },
        { "0#a#b#", true, { "A" } },
        { "0#", false, {} },
        { "0", false, {} },
        { "", false, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        std::vector<std::string> options;
        EXPECT_EQ(Game::WebRequestForm::ParseOptions(c.answer, options), c.parsed);
        EXPECT_EQ(options, c.options);
    }
}

TEST(WebRequestForm, EmptyFieldsAreRefusedBeforeAnyRequest)
{
    struct Case
    {
        const char* amount;
        const char* reference;
        const char* message;
    };
    const Case cases[] = { { "", "ref", lit::kFormMissingAmount }, { "100", "", lit::kFormMissingReference }, { "", "", lit::kFormMissingAmount } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        FormFixture f;
        ASSERT_TRUE(f.LoadOptions());
        f.service->ClearRequests();
        Game::SetInputText(f.form->amountInput, c.amount);
        Game::SetInputText(f.form->referenceInput, c.reference);
        f.form->OnSubmitClicked();
        webrequesttest::FramesSettled(3, [&] { f.scope.Frame(0.02); });
        EXPECT_EQ(f.Messages(), std::vector<std::string>{ c.message });
        EXPECT_TRUE(f.service->Requests().empty());
    }
}

TEST(WebRequestForm, TheValuesGoEncodedTheLogHoldsNoneAndTheHostReloads)
{
    FormFixture f;
    ASSERT_TRUE(f.LoadOptions());
    Game::SetInputText(f.form->amountInput, "1,250&x=1");
    Game::SetInputText(f.form->referenceInput, "ref #7 ü");
    f.form->OnSubmitClicked();
    ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
    EXPECT_EQ(f.Messages(), std::vector<std::string>{ "Request for SILVER received." });
    const auto requests = f.service->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().target, std::string(GameLiterals::Services::kWebRequestPath) + lit::kFormQueryChoice + "SILVER" + lit::kFormQueryAmount +
                                          "1250%26x%3D1" + lit::kFormQueryReference + "ref%20%237%20%C3%BC");
    EXPECT_EQ(requests.back().Value("amount"), "1250&x=1") << "the typed group separator is dropped, the rest arrives as typed";
    EXPECT_EQ(requests.back().Value("reference"), "ref #7 ü");
    EXPECT_FALSE(requests.back().Header(GameLiterals::Services::kSessionHeaderName).empty());
    EXPECT_TRUE(f.log.Contains(lit::kFormSubmitLog));
    for (const char* secret : { "SILVER&", "choice=SILVER", "1250", "ref%20", "ref #7" })
        EXPECT_FALSE(f.log.Contains(secret)) << secret;
    EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown());
    ASSERT_TRUE(f.RunUntil([&] { return f.reloads > 0; }));
    EXPECT_EQ(f.reloads, 1);
    EXPECT_FALSE(f.host->formOpen);
    EXPECT_TRUE(f.host->doneObject->get_activeSelf());
    EXPECT_FALSE(f.form->get_gameObject()->get_activeSelf()) << "the form hides itself";
}

TEST(WebRequestForm, AnAnswerWithoutItsMessageFieldIsLoggedAsAFailureAndTheFormStaysOpen)
{
    FormFixture f;
    ASSERT_TRUE(f.LoadOptions());
    const std::string submitPath = std::string(GameLiterals::Services::kWebRequestPath) + "form/submit";
    f.service->ScriptNext(submitPath, gamewebservice::WebAnswer::Text("done"));
    Game::SetInputText(f.form->amountInput, "40");
    Game::SetInputText(f.form->referenceInput, "r");
    f.form->OnSubmitClicked();
    ASSERT_TRUE(f.RunUntil([&] { return f.log.Contains(lit::kFormShortAnswer); }));
    webrequesttest::FramesSettled(3, [&] { f.scope.Frame(0.02); });
    EXPECT_TRUE(f.Messages().empty());
    EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown());
    EXPECT_EQ(f.reloads, 0);
    EXPECT_TRUE(f.form->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(f.host->formOpen);
}

TEST(WebRequestForm, AFailedSubmissionIsAWarningWithoutTheValues)
{
    FormFixture f;
    ASSERT_TRUE(f.LoadOptions());
    const std::string submitPath = std::string(GameLiterals::Services::kWebRequestPath) + "form/submit";
    f.service->ScriptNextError(submitPath);
    Game::SetInputText(f.form->amountInput, "31415926");
    Game::SetInputText(f.form->referenceInput, "secret-ref");
    f.form->OnSubmitClicked();
    ASSERT_TRUE(f.RunUntil([&] { return !Game::UIManager::GetInstance()->IsLoadingShown() && f.service->RequestCount(submitPath) > 0; }));
    webrequesttest::FramesSettled(3, [&] { f.scope.Frame(0.02); });
    EXPECT_TRUE(f.Messages().empty());
    EXPECT_FALSE(f.log.Contains("secret-ref"));
    EXPECT_FALSE(f.log.Contains("31415926"));
    EXPECT_TRUE(f.form->get_gameObject()->get_activeSelf());
}
} // namespace webrequestformtests

namespace webrequestformtests
{
// The host's reload is a routine of its own: a call returns at once and the host's listeners
// hear of it on the next frame, once a call; a host that is gone by then reloads nothing.
TEST(FormHostScreen, ReloadTellsTheListenersOnTheNextFrameOnceACall)
{
    gametest::GameScope scope;
    Game::FormHostScreen* host = scope.AddScript<Game::FormHostScreen>(gametest::GameClass("FormHostScreen"));
    int reloads = 0;
    host->reloaded.push_back([&reloads] { ++reloads; });
    host->Reload();
    EXPECT_EQ(reloads, 0) << "told before the routine's frame";
    scope.Frame(0.02);
    EXPECT_EQ(reloads, 1);
    host->Reload();
    host->Reload();
    scope.Frame(0.02);
    scope.Frame(0.02);
    EXPECT_EQ(reloads, 3) << "each call tells once";

    host->Reload();
    api::Object::DestroyImmediate(host->get_gameObject().Get());
    scope.Frame(0.02);
    EXPECT_EQ(reloads, 3) << "a host gone before the frame";
}
} // namespace webrequestformtests
