// The panel stage: the game's UI framework put together as a screen of the game is. When it
// starts it gives the scene's overlay canvas its raycaster and the event system, puts the message
// hub on the canvas, a default button with a ButtonEventSource in the canvas's lower left, a
// receiver beside the hub, and a panel (a UIPanel whose view is built in code rather than loaded)
// with its open and close presets, registered with the UI manager. The receiver opens the panel
// when the button's message reaches it; the view records its hooks with the time they came. Its
// fields move the whole stage off the canvas's centre and have it tap its own button later in
// the scene (the Player's content shows the panel open that way).
#include "Content/Scripts/ContentScripts.h"
#include "Content/Scripts/ContentStageSupport.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Core/TweenPreset.h"
#include "Game/UIFramework/Core/UIEventSources.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Objects/Object.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Input/Time.h"
#include "UI/Controls/Selectable.h"
#include "UI/Core/Button.h"
#include "UI/Core/DefaultControls.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace contentpanelstage_detail
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

ContentPanelState s_State;
ScriptClass* s_StageClass = nullptr;

api::Color ToApiColour(const float (&rgba)[4]) { return api::Color(rgba[0], rgba[1], rgba[2], rgba[3]); }

std::string Utf8(ScriptString* text) { return text != nullptr ? ScriptStringToUtf8(text) : std::string(); }

// Puts a rect under the canvas's centre at the offset, of the size.
void Place(api::GameObject* child, api::GameObject* parent, const float (&offset)[2], const float (&size)[2])
{
    ui::DefaultControls::SetParentAndAlign(child, parent);
    ScriptRef<api::RectTransform> rect = child->GetComponent<api::RectTransform>();
    rect->set_sizeDelta(api::Vector2(size[0], size[1]));
    rect->set_anchoredPosition(api::Vector2(offset[0], offset[1]));
}

void Record(const char* hook)
{
    s_State.hooks.push_back(ContentPanelState::Hook{ hook, api::Time::get_time(), api::Time::get_frameCount() });
}

// The view's hooks, recorded.
struct StageView : Game::ViewBehaviour
{
    void OnShow(ScriptObject*) { Record("OnShow"); }
    void OnShown() { Record("OnShown"); }
    void OnHide(ScriptObject*) { Record("OnHide"); }
    void OnHidden(bool) { Record("OnHidden"); }
};

// The panel's view, made in code where the game loads a prefab: one image of the stage's colour,
// the anchor the presets animate, made at kContentPanelStageViewStartScale.
struct StagePanel : Game::UIPanel
{
    ScriptRef<api::GameObject> LoadView()
    {
        ScriptRef<api::GameObject> made = ui::DefaultControls::CreateImage(ui::DefaultControls::Resources{});
        made->set_name(ScriptStringNew("View").Get());
        Place(made.Get(), get_gameObject().Get(), kContentPanelStageViewOffset, kContentPanelStageViewSize);
        made->GetComponent<ui::Image>()->set_color(ToApiColour(kContentPanelStageViewColour));
        // The open preset grows it to its full size.
        const float scale = kContentPanelStageViewStartScale;
        made->get_transform()->set_localScale(api::Vector3(scale, scale, 1.0f));
        anchor = made;
        viewBehaviour = GetComponent<Game::ViewBehaviour>();
        s_State.viewID = made->GetInstanceID();
        return made;
    }
};

// Every message it hears is recorded; the button's opens the panel.
struct StageReceiver : Game::MessageReceiver
{
    void ReceiveMessage(ScriptString* name, ScriptObject*, ScriptArray*)
    {
        const std::string text = Utf8(name);
        s_State.messages.push_back(text);
        if (text == std::string(kContentPanelStagePrefix) + GameLiterals::UIFramework::kControlChangedSuffix)
            Game::UIManager::GetInstance()->OpenPanel(kContentPanelStagePanelId, nullptr);
    }
};

void AddPreset(api::GameObject* owner, const char* name)
{
    ScriptRef<Game::TweenPreset> preset = owner->AddComponent<Game::TweenPreset>();
    preset->presetName = ScriptStringNew(name);
    preset->kind = kContentPanelStagePresetKind;
    auto args = std::make_shared<GameKits::TweenArgs>();
    args->Set(GameKits::TableTweenArgs::kScale, GameKits::BoxVector3(api::Vector3(1.0f, 1.0f, 1.0f)).Get());
    args->Set(GameLiterals::UIFramework::kPanelDurationArg, GameKits::BoxFloat(kContentPanelStagePresetSeconds).Get());
    preset->SetArgs(args);
}

struct PanelStage : api::MonoBehaviour
{
    // Where the stage's centre is, in canvas pixels from the canvas's centre.
    float centreX = 0.0f, centreY = 0.0f;
    // > 0: the stage taps its own button that many seconds into the scene, as a finger would,
    // so that a run without touches shows the panel open.
    float pressAfter = 0.0f;
    int32_t buttonID = 0;
    bool pressed = false;

    void Start()
    {
        ScriptRef<api::GameObject> canvas = PrepareStageCanvas(kContentPanelStageCanvasName, "PanelStage");
        if (!canvas)
            return;
        canvas->AddComponent<Game::MessageHub>();
        canvas->AddComponent<StageReceiver>();

        ScriptRef<api::GameObject> button = ui::DefaultControls::CreateButton(ui::DefaultControls::Resources{});
        const float buttonAt[2] = { centreX + kContentPanelStageButtonOffset[0], centreY + kContentPanelStageButtonOffset[1] };
        Place(button.Get(), canvas.Get(), buttonAt, kContentPanelStageButtonSize);
        buttonID = button->GetInstanceID();
        button->GetComponentInChildren<ui::Text>()->set_text(ScriptStringNew(kContentPanelStageButtonCaption).Get());
        // A touch screen has no keys to move between controls.
        ScriptRef<ui::Button> control = button->GetComponent<ui::Button>();
        ui::Navigation navigation = control->get_navigation();
        navigation.m_Mode = ui::Navigation::Mode::None;
        control->set_navigation(navigation);
        button->AddComponent<Game::ButtonEventSource>()->messagePrefix = ScriptStringNew(kContentPanelStagePrefix);

        ScriptRef<api::GameObject> panelObject = api::GameObject::New(ScriptStringNew("Panel").Get());
        panelObject->AddComponent<api::RectTransform>();
        ui::DefaultControls::SetParentAndAlign(panelObject.Get(), canvas.Get());
        panelObject->GetComponent<api::RectTransform>()->set_anchoredPosition(api::Vector2(centreX, centreY));
        ScriptRef<StagePanel> panel = panelObject->AddComponent<StagePanel>();
        panel->panelId = kContentPanelStagePanelId;
        panelObject->AddComponent<StageView>();
        AddPreset(panelObject.Get(), GameLiterals::UIFramework::kPanelOpenPreset);
        AddPreset(panelObject.Get(), GameLiterals::UIFramework::kPanelClosePreset);
        Game::UIManager::GetInstance()->RegisterPanel(panel.Get());
        s_State.started = true;
    }

    void Update()
    {
        if (pressed || pressAfter <= 0.0f || api::Time::get_timeSinceLevelLoad() < pressAfter)
            return;
        pressed = true;
        // The click a tap ends with: the button's own handler, with the event system's pointer
        // data (the left button), so the press goes on through its listeners as a tap's would.
        ScriptRef<api::GameObject> button(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(::Object::IDToPointer(buttonID))));
        ScriptRef<api::EventSystems::EventSystem> events = api::EventSystems::EventSystem::get_current();
        if (buttonID == 0 || api::Object::CompareObjects(button.Get(), nullptr) || !events)
            return;
        button->GetComponent<ui::Button>()->OnPointerClick(api::EventSystems::PointerEventData::New(events.Get()).Get());
    }
};
} // namespace contentpanelstage_detail

void RegisterContentGameScriptClasses()
{
    using namespace contentpanelstage_detail;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    // A program without the game's classes runs no stage of them.
    if (behaviour == nullptr || s_StageClass != nullptr || Game::UIPanelClass() == nullptr)
        return;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    s_StageClass = api::RegisterScriptClassOf<PanelStage>(image, kFrameCounterNamespace, kContentPanelStageClassName, behaviour);
    api::EventSystems::AddMessage<PanelStage, &PanelStage::Start>(s_StageClass, "Start");
    api::EventSystems::AddMessage<PanelStage, &PanelStage::Update>(s_StageClass, "Update");
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptAddField(s_StageClass, kContentPanelStageCentreXField, ScriptTypeOf(c.single), kScriptFieldPublic, GameKits::ScriptFieldOffset(&PanelStage::centreX));
    ScriptAddField(s_StageClass, kContentPanelStageCentreYField, ScriptTypeOf(c.single), kScriptFieldPublic, GameKits::ScriptFieldOffset(&PanelStage::centreY));
    ScriptAddField(s_StageClass, kContentPanelStagePressAfterField, ScriptTypeOf(c.single), kScriptFieldPublic,
                   GameKits::ScriptFieldOffset(&PanelStage::pressAfter));

    ScriptClass* view = api::RegisterScriptClassOf<StageView>(image, kFrameCounterNamespace, "PanelStageView", Game::ViewBehaviourClass());
    api::AddScriptMethod<&StageView::OnShow>(view, "OnShow", kScriptMethodVirtual);
    api::AddScriptMethod<&StageView::OnShown>(view, "OnShown", kScriptMethodVirtual);
    api::AddScriptMethod<&StageView::OnHide>(view, "OnHide", kScriptMethodVirtual);
    api::AddScriptMethod<&StageView::OnHidden>(view, "OnHidden", kScriptMethodVirtual);

    ScriptClass* panel = api::RegisterScriptClassOf<StagePanel>(image, kFrameCounterNamespace, "PanelStagePanel", Game::UIPanelClass());
    api::AddScriptMethod<&StagePanel::LoadView>(panel, "LoadView", kScriptMethodVirtual);

    ScriptClass* receiver = api::RegisterScriptClassOf<StageReceiver>(image, kFrameCounterNamespace, "PanelStageReceiver", Game::MessageReceiverClass());
    Game::AddMessageReceiverMembers<StageReceiver, &StageReceiver::ReceiveMessage>(receiver);
}

ContentPanelState GetContentPanelState()
{
    using namespace contentpanelstage_detail;
    ContentPanelState state = s_State;
    ScriptRef<api::GameObject> view(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(::Object::IDToPointer(state.viewID))));
    state.viewActive = state.viewID != 0 && !api::Object::CompareObjects(view.Get(), nullptr) && view->get_activeInHierarchy();
    if (Game::UIPanel* panel = Game::UIManager::HasInstance() ? Game::UIManager::GetInstance()->FindPanel(kContentPanelStagePanelId) : nullptr)
        state.panelState = int32_t(panel->GetState());
    return state;
}

bool CloseContentPanelStage()
{
    using namespace contentpanelstage_detail;
    if (!s_State.started)
        return false;
    Game::UIManager::GetInstance()->ClosePanel(kContentPanelStagePanelId, nullptr);
    return true;
}
