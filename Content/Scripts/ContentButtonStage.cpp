// The button stage: a game script written against the script-side engine API and the canvas UI
// library, as the game's menus are. When it starts it gives the scene's overlay canvas its
// raycaster, makes the event system with its standalone input module, and puts a default button
// in the canvas's centre whose pressed colour is red without a fade and which takes no part in
// navigation; the click listener counts the clicks and paints the caption.
#include "Content/Scripts/ContentScripts.h"
#include "Content/Scripts/ContentStageSupport.h"

#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Objects/Object.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Core/Button.h"
#include "UI/Core/DefaultControls.h"
#include "UI/Graphics/Text.h"

namespace contentbuttonstage_detail
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

ContentButtonState s_State;
ScriptClass* s_StageClass = nullptr;

api::Color ToApiColour(const float (&rgba)[4]) { return api::Color(rgba[0], rgba[1], rgba[2], rgba[3]); }

struct ButtonStage : api::MonoBehaviour
{
    void Start()
    {
        ScriptRef<api::GameObject> canvas = PrepareStageCanvas(kContentButtonStageCanvasName, "ButtonStage");
        if (!canvas)
            return;

        ScriptRef<api::GameObject> button = ui::DefaultControls::CreateButton(ui::DefaultControls::Resources{});
        ui::DefaultControls::SetParentAndAlign(button.Get(), canvas.Get());
        button->GetComponent<api::RectTransform>()->set_sizeDelta(api::Vector2(kContentButtonStageSize[0], kContentButtonStageSize[1]));
        ScriptRef<ui::Button> control = button->GetComponent<ui::Button>();
        ui::ColorBlock colours = control->get_colors();
        colours.m_PressedColor = ToApiColour(kContentButtonStagePressed);
        colours.m_FadeDuration = 0.0f;
        control->set_colors(colours);
        // A touch screen has no keys to move between controls: a pressed button does not keep
        // the selection, so it shows its normal colour again once the finger lifts.
        ui::Navigation navigation = control->get_navigation();
        navigation.m_Mode = ui::Navigation::Mode::None;
        control->set_navigation(navigation);
        control->get_onClick()->AddListener(api::EventCallback<>::Create(this, api::FindOwnMethod(s_StageClass, "Clicked", 0)).Get());
        s_State.buttonID = button->GetInstanceID();
    }

    void Clicked()
    {
        ++s_State.clicks;
        s_State.lastClickFrame = api::Time::get_frameCount();
        ScriptRef<api::GameObject> button(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(::Object::IDToPointer(s_State.buttonID))));
        if (!api::Object::CompareObjects(button.Get(), nullptr))
            button->GetComponentInChildren<ui::Text>()->set_color(ToApiColour(kContentButtonStageCaption));
    }
};

api::Color RendererColour(api::GameObject* go)
{
    ScriptRef<api::CanvasRenderer> renderer = go->GetComponent<api::CanvasRenderer>();
    return api::Object::CompareObjects(renderer.Get(), nullptr) ? api::Color(0, 0, 0, 0) : renderer->GetColor();
}
} // namespace contentbuttonstage_detail

void RegisterContentButtonStageClass(ScriptImage* image)
{
    using namespace contentbuttonstage_detail;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    // A program without the script-side engine API runs no game script of it.
    if (behaviour == nullptr || s_StageClass != nullptr)
        return;
    s_StageClass = api::RegisterScriptClassOf<ButtonStage>(image, kFrameCounterNamespace, kContentButtonStageClassName, behaviour);
    api::EventSystems::AddMessage<ButtonStage, &ButtonStage::Start>(s_StageClass, "Start");
    api::AddScriptMethod<&ButtonStage::Clicked>(s_StageClass, "Clicked");
}

ContentButtonState GetContentButtonState()
{
    using namespace contentbuttonstage_detail;
    ContentButtonState state = s_State;
    ScriptRef<api::GameObject> button(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(::Object::IDToPointer(state.buttonID))));
    if (state.buttonID == 0 || api::Object::CompareObjects(button.Get(), nullptr))
        return state;
    const api::Color image = RendererColour(button.Get());
    ScriptRef<ui::Text> text = button->GetComponentInChildren<ui::Text>();
    const api::Color caption = api::Object::CompareObjects(text.Get(), nullptr) ? api::Color(0, 0, 0, 0) : text->get_color();
    const float images[4] = { image.r, image.g, image.b, image.a }, captions[4] = { caption.r, caption.g, caption.b, caption.a };
    for (int i = 0; i < 4; ++i)
    {
        state.imageColour[i] = images[i];
        state.captionColour[i] = captions[i];
    }
    return state;
}
