// The sign-in scene's panels as the sign-in chain meets them, against the game's web service on
// 127.0.0.1: an account whose answer asks for the follow-up or the panel step gets the panel shown
// (UI panel 3 in the mode the follow-up answer gives, UI panel 4 with one of its fields), and what
// the player types there reaches the service; a version answer that names a login page enables the
// web login panel, which loads that page, and the page's login message signs in through the
// screen.
#include "Game/SignIn/SignInPanelsScene.h"

#include "Game/Helpers/WebLoginPanel.h"
#include "Game/Literals/WebPagesLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/SignIn/AccountInputPanel.h"
#include "Game/SignIn/RequiredValuePanel.h"
#include "Game/SignIn/Testing/SignInTestSupport.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/WebView/Plugin/WebViewPlugin.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"

#include <gtest/gtest.h>

namespace signinpanelsscenetests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
using namespace signintest;

struct PanelsFixture : SignInFixture
{
    ScriptRef<api::GameObject> interfaceCanvas, canvas;
    Game::SignInPanels panels;
    std::string savedPage = Game::WebLoginPanel::pageUrl;

    PanelsFixture()
    {
        interfaceCanvas = Game::Kit::Node("Interface", nullptr, Game::Kit::Centre(0.0f, 0.0f, 640.0f, 480.0f));
        canvas = Game::Kit::Node("Login Canvas", nullptr, Game::Kit::Centre(0.0f, 0.0f, 640.0f, 480.0f));
        panels = Game::BuildSignInPanels(interfaceCanvas.Get(), canvas.Get(), screen);
    }
    ~PanelsFixture()
    {
        if (Game::IsAlive(panels.webLogin.Get()))
            panels.webLogin->Close();
        ScriptRef<api::GameObject> holder = api::GameObject::Find(ScriptStringNew(GameLiterals::WebLoginTexts::kWebViewObjectName).Get());
        if (api::Object::op_Implicit(holder.Get()))
            api::Object::DestroyImmediate(holder.Get());
        api::Object::DestroyImmediate(canvas.Get());
        api::Object::DestroyImmediate(interfaceCanvas.Get());
        Game::WebLoginPanel::pageUrl = savedPage;
    }
    static bool Shown(api::Component* view) { return view->get_gameObject()->get_activeInHierarchy(); }
    // The button of that name under the view, pressed.
    static void Press(api::Component* view, const char* name)
    {
        ScriptRef<api::Transform> found;
        std::vector<api::Transform*> open{ view->get_transform().Get() };
        while (!open.empty() && !found)
        {
            api::Transform* at = open.back();
            open.pop_back();
            if (gametest::Utf8(at->get_gameObject()->get_name().Get()) == name)
                found = ScriptRef<api::Transform>(at);
            for (int32_t i = 0; i < at->get_childCount(); ++i)
                open.push_back(at->GetChild(i).Get());
        }
        ASSERT_TRUE(found) << "no " << name;
        found->GetComponent<ui::Button>()->get_onClick()->Invoke();
    }
    void SignIn(const std::string& status, const std::string& followUp)
    {
        service->WithState([&](gamewebservice::ServiceState& state) {
            auto* account = state.accounts.Find(kUser);
            account->values["status"] = status;
            account->values["followUpAnswer"] = followUp;
        });
        Start();
        Type(kUser, kPassword);
        screen->OnLoginClicked();
    }
};

// The answer's status opens the panel it names, placed on the sign-in canvas, with the sign-in's
// loading overlay gone; the value typed there is posted to the service, which hears it under the
// account's name.
TEST(SignInPanelsScene, TheSignInsPanelsShowAndSendWhatIsTypedInThem)
{
    const struct
    {
        const char* name;
        std::string status, followUp;
        int32_t panel;
        bool optional;      // panel 3's mode
        const char* path;   // where the typed value goes
        const char* submit; // the panel's submit control
    } cases[] = {
        { "follow-up, required step", S::kFollowUpStatus, "ok#4711", 3, false, S::kAccountCheckServicePath, S::kAccountSubmitControl },
        { "follow-up, optional form", S::kFollowUpStatus, std::string("ok#4711") + S::kPanelMarker, 3, true, S::kAccountSetServicePath,
          S::kAccountSubmitControl },
        { "panel step", S::kPanelStatus, "", 4, false, S::kRequiredValuePath, S::kSubmitControl },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PanelsFixture f;
        api::Component* view = c.panel == 3 ? static_cast<api::Component*>(f.panels.accountInput.Get()) : f.panels.requiredValue.Get();
        EXPECT_FALSE(PanelsFixture::Shown(view));
        f.SignIn(c.status, c.followUp);
        ASSERT_TRUE(f.RunUntil([&] { return PanelsFixture::Shown(view); })) << "panel " << c.panel << " shows";
        EXPECT_TRUE(Game::UIManager::GetInstance()->IsPanelOpen(c.panel));
        EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown()) << "the sign-in's overlay would take the panel's touches";
        EXPECT_FALSE(f.log.Contains(GameLiterals::UIFramework::kManagerNoPanel));
        ScriptRef<ui::InputField> field;
        if (c.panel == 3)
        {
            EXPECT_EQ(f.panels.accountInput->optional, c.optional);
            EXPECT_EQ(f.panels.accountInput->extraObjectA->get_gameObject()->get_activeSelf(), !c.optional);
            EXPECT_EQ(gametest::Utf8(f.panels.accountInput->label->get_text().Get()),
                      Game::Localization::Get(c.optional ? S::kAccountOptionalCaptionKey : S::kAccountRequiredCaptionKey));
            field = f.panels.accountInput->input;
        }
        else
        {
            // One of the two fields, by the mode the sign-in drew (1 or 2).
            const bool text = f.panels.requiredValue->textInput->get_gameObject()->get_activeSelf();
            EXPECT_NE(text, f.panels.requiredValue->numberInput->get_gameObject()->get_activeSelf());
            field = text ? f.panels.requiredValue->textInput : f.panels.requiredValue->numberInput;
        }
        field->set_text(ScriptStringNew("123456").Get());
        PanelsFixture::Press(view, c.submit);
        const std::string path = f.Path(c.path);
        ASSERT_TRUE(f.RunUntil([&] { return !f.service->RequestsFor(path).empty(); })) << path;
        const auto sent = f.service->RequestsFor(path)[0];
        const std::string name = c.panel == 3 ? S::kAccountNameParameter : S::kNameField;
        const std::string value = c.panel == 3 ? S::kAccountValueParameter : S::kValueField;
        EXPECT_EQ(sent.Value(name), kUser);
        EXPECT_NE(sent.Value(value).find("123"), std::string::npos) << sent.Value(value);
        if (c.panel == 4)
        {
            // An accepted value moves on to the signed-in scene.
            EXPECT_TRUE(f.RunUntil([&] { return !gametest::RequestedScenes().empty(); }));
            ASSERT_FALSE(gametest::RequestedScenes().empty());
            EXPECT_EQ(gametest::RequestedScenes().back(), S::kNextScene);
        }
        f.ExpectNoSecretLogged();
    }
}

// A version answer naming a login page enables the web login panel: the page is fetched from the
// service, and its login message signs in with the page's credentials.
TEST(SignInPanelsScene, AVersionAnswerWithAPageOpensTheWebLoginPageWhichSignsIn)
{
    PanelsFixture f;
    f.service->AddPath("/weblogin.html", [](const gamewebservice::WebRequest&, gamewebservice::ServiceState&) {
        return gamewebservice::WebAnswer::Text("<html>sign in</html>");
    });
    const std::string page = f.service->BaseUrl() + "/weblogin.html";
    f.service->WithState([&](gamewebservice::ServiceState& state) { state.options.pageText = page; });
    EXPECT_FALSE(f.panels.webLogin->get_enabled()) << "hidden until a version answer names a page";
    f.Start();
    EXPECT_TRUE(f.panels.webLogin->get_enabled());
    ASSERT_TRUE(f.RunUntil([&] {
        webview::DeliverWebViewEvents();
        return !f.service->RequestsFor("/weblogin.html").empty() && Game::IsAlive(f.panels.webLogin->webView.Get()) &&
               f.panels.webLogin->webView->CurrentUrl() == page;
    })) << "the page is loaded";
    f.panels.webLogin->webView->RaisePageMessage(std::string(GameLiterals::WebLoginTexts::kWebLoginPath) + "?user=ann&password=" +
                                                  Game::EscapeForAddress(kPassword));
    const std::string signIn = f.AccountPath(S::kSignInAction);
    ASSERT_TRUE(f.RunUntil([&] { return !f.service->RequestsFor(signIn).empty(); }));
    EXPECT_EQ(f.service->RequestsFor(signIn)[0].QueryValues().at(S::kUserQueryKey), kUser);
    EXPECT_EQ(SignInFixture::FieldText(f.screen->userNameField), kUser);
}

// The dialogs are the interface canvas's once: the sign-in scene built again (the entry scene
// reloaded) finds them there instead of adding a second pair.
TEST(SignInPanelsScene, ASecondSignInSceneFindsTheDialogsItMadeBefore)
{
    PanelsFixture f;
    const int32_t children = f.interfaceCanvas->get_transform()->get_childCount();
    ScriptRef<api::GameObject> again = Game::Kit::Node("Login Canvas Again", nullptr, Game::Kit::Centre(0.0f, 0.0f, 640.0f, 480.0f));
    const Game::SignInPanels second = Game::BuildSignInPanels(f.interfaceCanvas.Get(), again.Get(), f.screen);
    EXPECT_EQ(second.accountInput.Get(), f.panels.accountInput.Get());
    EXPECT_EQ(second.requiredValue.Get(), f.panels.requiredValue.Get());
    EXPECT_EQ(f.interfaceCanvas->get_transform()->get_childCount(), children);
    api::Object::DestroyImmediate(again.Get());
}
} // namespace signinpanelsscenetests
