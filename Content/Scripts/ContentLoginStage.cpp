// The login stage: the start scene's sign-in screen, laid out from the art kit. When it starts it
// points the session at the game web servers the program was started with, makes the interface
// layer (the UI manager's objects), adds the game's LoginScreen and builds the screen it drives on
// the overlay canvas named kContentLoginStageCanvasName: the background, a fan of cards, the
// game's title, the account and password fields with their captions, the sign-in button and the
// language list, and over them the sign-in's follow-up panels and the web login page's panel.
// Its automatic sign-in (which waits for the version answer) starts on the second frame, or once
// the screen has shown for signInAfter seconds. Without configured web servers it
// builds nothing (one log line): the content's other scenes run without a web service.
#include "Content/Scripts/ContentGameScreens.h"
#include "Content/Scripts/ContentScripts.h"
#include "Content/Scripts/ContentStageSupport.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/SignIn/LoginScreen.h"
#include "Game/SignIn/SignInPanelsScene.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"
#include "UI/Core/DefaultControls.h"
#include "UI/Core/Dropdown.h"
#include "UI/EventSystem/UIClassRegistration.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/MeshEffects.h"
#include "UI/Graphics/Text.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace contentloginstage_detail
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace kit = Game::Kit;

ScriptClass* s_StageClass = nullptr;

// The screen's own texts.
constexpr const char* kTitleKey = "game_title";
constexpr const char* kSubtitleKey = "signin_subtitle";
constexpr const char* kUserCaptionKey = "signin_user_label";
constexpr const char* kUserHintKey = "signin_user_hint";
constexpr const char* kPasswordCaptionKey = "signin_password_label";
constexpr const char* kPasswordHintKey = "signin_password_hint";
constexpr const char* kButtonKey = "signin_button";
constexpr const char* kLanguageKeyPrefix = "language_";

// A fan of the royal flush in spades above the title.
void BuildFan(api::GameObject* canvas)
{
    ScriptRef<api::GameObject> fan = kit::Node("Fan", canvas, kit::Centre(0.0f, 146.0f, 300.0f, 120.0f));
    for (int32_t i = 0; i < 5; ++i)
    {
        const float offset = float(i - 2);
        ScriptRef<api::GameObject> card =
            kit::Node(("Card" + std::to_string(i + 1)).c_str(), fan.Get(), kit::Centre(offset * 36.0f, -std::abs(offset) * 5.0f, kit::kCardSize[0], kit::kCardSize[1]));
        kit::SetRotation(card.Get(), -offset * 9.0f);
        kit::AddImage(card.Get(), kit::CardPath(4, 9 + i));
    }
}

// The language list at the top right: a dark pill with the globe, the language's name and the
// arrow; its list opens below it in a panel. Its options are the languages' names, filled once the
// localisation table is loaded (FillLanguageList).
ScriptRef<ui::Dropdown> BuildLanguageList(api::GameObject* canvas)
{
    ui::DefaultControls::Resources resources;
    resources.standard = kit::LoadSprite(kit::kPlate);
    resources.background = kit::LoadSprite(kit::kPanel);
    resources.dropdown = kit::LoadSprite(kit::kIconChevronDown);
    resources.checkmark = kit::LoadSprite(kit::kIconCheck);
    resources.mask = kit::LoadSprite(kit::kField);
    ScriptRef<api::GameObject> node = ui::DefaultControls::CreateDropdown(resources);
    node->set_name(ScriptStringNew("Language").Get());
    ui::DefaultControls::SetParentAndAlign(node.Get(), canvas);
    ScriptRef<api::RectTransform> rect = node->GetComponent<api::RectTransform>();
    rect->set_anchorMin(api::Vector2(1.0f, 1.0f));
    rect->set_anchorMax(api::Vector2(1.0f, 1.0f));
    rect->set_pivot(api::Vector2(1.0f, 1.0f));
    rect->set_sizeDelta(api::Vector2(200.0f, 32.0f));
    rect->set_anchoredPosition(api::Vector2(-12.0f, -12.0f));
    ScriptRef<ui::Dropdown> list = node->GetComponent<ui::Dropdown>();
    ui::Navigation none{};
    none.m_Mode = ui::Navigation::Mode::None;
    list->set_navigation(none);
    const api::Color light(kit::kText.r, kit::kText.g, kit::kText.b, 1.0f);
    ScriptRef<ScriptArray> texts = node->GetComponentsInChildren<ui::Text>(true);
    for (size_t i = 0; texts && i < ScriptArrayLength(texts.Get()); ++i)
    {
        ui::Text* text = texts->At<ui::Text*>(i);
        if (text == nullptr)
            continue; // a text without its managed object
        text->set_font(kit::RegularFont().Get());
        text->set_fontSize(13);
        text->set_color(light);
    }
    const auto child = [&](const char* path) { return node->get_transform()->Find(ScriptStringNew(path).Get()); };
    child("Arrow")->GetComponent<ui::Image>()->set_color(light);
    child("Label")->GetComponent<api::RectTransform>()->set_offsetMin(api::Vector2(34.0f, 6.0f));
    kit::AddImage(kit::Node("Globe", node.Get(), kit::Place{ 0.0f, 0.5f, 10.0f, 0.0f, 18.0f, 18.0f }).Get(), kit::kIconGlobe, kit::kText);
    ScriptRef<api::Transform> item = child("Template/Viewport/Content/Item");
    item->Find(ScriptStringNew("Item Background").Get())->GetComponent<ui::Image>()->set_color(api::Color(0.11f, 0.15f, 0.24f, 1.0f));
    item->Find(ScriptStringNew("Item Checkmark").Get())->GetComponent<ui::Image>()->set_color(api::Color(kit::kGold.r, kit::kGold.g, kit::kGold.b, 1.0f));
    child("Template")->GetComponent<ui::Image>()->set_sprite(kit::LoadSprite(kit::kPanel).Get());
    return list;
}

// The languages' names in the current language, the current language shown.
void FillLanguageList(ui::Dropdown* list)
{
    list->ClearOptions();
    for (int32_t language = 0; language < GameLiterals::Services::kLanguageCount; ++language)
        api::ListAdd(list->get_options().Get(),
                     ui::OptionData::New(ScriptStringNew(Game::Localization::Get(kLanguageKeyPrefix + std::to_string(language)).c_str()).Get()).Get());
    if (list->get_value() != Game::Localization::GetLanguage())
        list->set_value(Game::Localization::GetLanguage());
    list->RefreshShownValue();
}

struct LoginScreenStage : api::MonoBehaviour
{
    ScriptRef<Game::LoginScreen> screen;
    int32_t frames;
    float signInAfter; // a content line sets it
    float shownAt;
    bool signInStarted;

    void Start()
    {
        // The web servers are those of the configuration record the program's start gave the
        // session (SignInRunConfiguration::GiveStartValues): without any the stage stays idle.
        if (Game::SessionManager::GetInstance()->GetServerList().empty())
        {
            api::Debug::Log(ScriptStringNew(kContentLoginStageIdleLine).Get());
            return;
        }
        ScriptRef<api::GameObject> canvas = PrepareStageCanvas(kContentLoginStageCanvasName, kContentLoginStageClassName);
        if (!canvas)
            return;
        // The screen before the UI manager and the labels: its start loads the localisation table,
        // which their starts read (the manager's version line among them).
        screen = get_gameObject()->AddComponent<Game::LoginScreen>();
        Game::UIManager* manager = BuildContentInterfaceLayer();

        kit::AddImage(kit::FillNode("Background", canvas.Get()).Get(), kit::kBackground);
        BuildFan(canvas.Get());
        kit::TextStyle title;
        title.size = 40;
        title.bold = true;
        title.colour = kit::kGold;
        ScriptRef<api::GameObject> titleNode = kit::Node("Title", canvas.Get(), kit::Centre(0.0f, 68.0f, 600.0f, 46.0f));
        kit::AddLabel(titleNode.Get(), kTitleKey, title);
        ScriptRef<ui::Shadow> shadow = titleNode->AddComponent<ui::Shadow>();
        shadow->set_effectColor(api::Color(0.0f, 0.0f, 0.0f, 0.75f));
        shadow->set_effectDistance(api::Vector2(2.0f, -2.0f));
        kit::TextStyle subtitle;
        subtitle.size = 14;
        subtitle.colour = kit::kTextMuted;
        kit::AddLabel(kit::Node("Subtitle", canvas.Get(), kit::Centre(0.0f, 38.0f, 600.0f, 18.0f)).Get(), kSubtitleKey, subtitle);

        ScriptRef<api::GameObject> panel = kit::Node("Panel", canvas.Get(), kit::Centre(0.0f, -92.0f, 344.0f, 208.0f));
        kit::AddImage(panel.Get(), kit::kPanel);
        kit::TextStyle caption;
        caption.size = 13;
        caption.colour = kit::kTextMuted;
        caption.alignment = 3;
        kit::AddLabel(kit::Node("User Caption", panel.Get(), kit::Centre(0.0f, 78.0f, 300.0f, 16.0f)).Get(), kUserCaptionKey, caption);
        ScriptRef<ui::InputField> name = kit::AddField(panel.Get(), "User Name", kit::Centre(0.0f, 52.0f, 300.0f, 38.0f), kUserHintKey, kit::kIconUser, false);
        kit::AddLabel(kit::Node("Password Caption", panel.Get(), kit::Centre(0.0f, 18.0f, 300.0f, 16.0f)).Get(), kPasswordCaptionKey, caption);
        ScriptRef<ui::InputField> password =
            kit::AddField(panel.Get(), "Password", kit::Centre(0.0f, -8.0f, 300.0f, 38.0f), kPasswordHintKey, kit::kIconLock, true);
        kit::TextStyle button;
        button.size = 18;
        button.bold = true;
        button.colour = kit::kTextOnGold;
        ScriptRef<ui::Button> signIn = kit::AddButton(panel.Get(), "Sign In", kit::Centre(0.0f, -64.0f, 300.0f, 46.0f), kit::kButtonGold, kButtonKey, button);

        screen->userNameField = name;
        screen->passwordField = password;
        screen->loginButton = signIn;
        screen->languageList = BuildLanguageList(canvas.Get());
        // Over the screen: the panels the sign-in moves on to (the UI manager's, on its canvas) and
        // the web login page's panel.
        if (manager != nullptr)
            Game::BuildSignInPanels(manager->get_gameObject().Get(), canvas.Get(), screen.Get());
    }

    void Update()
    {
        if (!screen || signInStarted)
            return;
        // The screen's own start-up (the fields from the opened address, the version check) has
        // run by the second frame; the list then shows the language the preferences gave.
        if (++frames == 2)
        {
            shownAt = api::Time::get_time();
            if (Game::IsAlive(screen->languageList.Get()))
                FillLanguageList(screen->languageList.Get());
        }
        if (frames >= 2 && api::Time::get_time() - shownAt >= signInAfter)
        {
            signInStarted = true;
            screen->AutoSignIn();
        }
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
    ScriptAddField(s_StageClass, kContentLoginSignInAfterField, ScriptTypeOf(ScriptGetCorlibClasses().single), kScriptFieldPublic,
                   GameKits::ScriptFieldOffset(&LoginScreenStage::signInAfter));
    api::EventSystems::AddMessage<LoginScreenStage, &LoginScreenStage::Start>(s_StageClass, "Start");
    api::EventSystems::AddMessage<LoginScreenStage, &LoginScreenStage::Update>(s_StageClass, "Update");
}
