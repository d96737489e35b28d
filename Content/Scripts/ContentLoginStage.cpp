// The login stage: the start scene's sign-in screen as the game's scenes carry it. When it starts
// it points the session at the game web servers the program was started with, builds the user
// name and password fields and the sign-in button on the overlay canvas named
// kContentLoginStageCanvasName, and gives them to the game's LoginScreen on its own object; a
// frame later it starts the screen's automatic sign-in, which waits for the version answer.
// Without configured web servers it builds nothing (one log line): the content's other scenes
// run without a web service.
#include "Content/Scripts/ContentScripts.h"
#include "Content/Scripts/ContentStageSupport.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Game/SignIn/LoginScreen.h"
#include "Game/SignIn/SignInConfiguration.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"
#include "UI/Core/DefaultControls.h"
#include "UI/EventSystem/UIClassRegistration.h"

#include <memory>

namespace contentloginstage_detail
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

ScriptClass* s_StageClass = nullptr;

ScriptRef<api::GameObject> Control(ScriptRef<api::GameObject> control, api::GameObject* canvas, const char* name, float down)
{
    control->set_name(ScriptStringNew(name).Get());
    ui::DefaultControls::SetParentAndAlign(control.Get(), canvas);
    ScriptRef<api::RectTransform> rect = control->GetComponent<api::RectTransform>();
    rect->set_sizeDelta(api::Vector2(kContentLoginFieldSize[0], kContentLoginFieldSize[1]));
    rect->set_anchoredPosition(api::Vector2(0.0f, -down));
    return control;
}

struct LoginScreenStage : api::MonoBehaviour
{
    ScriptRef<Game::LoginScreen> screen;
    int32_t frames = 0;

    void Start()
    {
        const std::vector<std::string>& servers = Game::SignInRunConfiguration::WebServers();
        if (servers.empty())
        {
            api::Debug::Log(ScriptStringNew(kContentLoginStageIdleLine).Get());
            return;
        }
        auto config = std::make_shared<Game::SessionConfig>();
        config->appVersion = kContentLoginAppVersion;
        config->buildNumber = kContentLoginBuildNumber;
        config->requestPath = GameLiterals::Services::kWebRequestPath;
        config->servers = servers;
        Game::SessionManager::GetInstance()->config = config;
        ScriptRef<api::GameObject> canvas = PrepareStageCanvas(kContentLoginStageCanvasName, kContentLoginStageClassName);
        if (!canvas)
            return;
        const ui::DefaultControls::Resources resources{};
        ScriptRef<api::GameObject> name = Control(ui::DefaultControls::CreateInputField(resources), canvas.Get(), "User Name", -40.0f);
        ScriptRef<api::GameObject> password = Control(ui::DefaultControls::CreateInputField(resources), canvas.Get(), "Password", 0.0f);
        password->GetComponent<ui::InputField>()->set_contentType(ui::InputField::ContentType::Password);
        ScriptRef<api::GameObject> button = Control(ui::DefaultControls::CreateButton(resources), canvas.Get(), "Sign In", 40.0f);
        screen = get_gameObject()->AddComponent<Game::LoginScreen>();
        screen->userNameField = name->GetComponent<ui::InputField>();
        screen->passwordField = password->GetComponent<ui::InputField>();
        screen->loginButton = button->GetComponent<ui::Button>();
    }

    void Update()
    {
        // The screen's own start-up (the fields from the opened address, the version check) has
        // run by the second frame.
        if (screen && ++frames == 2)
            screen->AutoSignIn();
    }
};
} // namespace contentloginstage_detail

void RegisterContentLoginStageClass(ScriptImage* image)
{
    using namespace contentloginstage_detail;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    if (behaviour == nullptr || s_StageClass != nullptr)
        return;
    s_StageClass = api::RegisterScriptClassOf<LoginScreenStage>(image, kFrameCounterNamespace, kContentLoginStageClassName, behaviour);
    api::EventSystems::AddMessage<LoginScreenStage, &LoginScreenStage::Start>(s_StageClass, "Start");
    api::EventSystems::AddMessage<LoginScreenStage, &LoginScreenStage::Update>(s_StageClass, "Update");
}
