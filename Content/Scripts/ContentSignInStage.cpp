// The sign-in stage: a game script written against the script-side engine API and the canvas UI
// library, as the game's screens are. When it starts it gives the scene's overlay canvas its
// raycaster and the event system, and builds the sign-in screen in the canvas's centre (or at its
// centreX and centreY fields' offset from it): a scroll
// view (vertical only, no coasting) whose content holds the name and password fields, two
// toggles in a group that always keeps one on, and the sign-in button. The field and button
// listeners are methods of the stage. With its showAfter field set the screen comes up later in
// the scene, over what the scene already shows.
#include "Content/Scripts/ContentScripts.h"
#include "Content/Scripts/ContentStageSupport.h"

#include "Platform/GameKits/Common/KitScripts.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Objects/Object.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Input/Time.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Scrollbar.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Core/DefaultControls.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace contentsigninstage_detail
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

ContentSignInState s_State;
ScriptClass* s_StageClass = nullptr;
// The stage's objects, by instance ID (0 before the stage started).
struct Objects
{
    int32_t scrollView = 0, content = 0, name = 0, password = 0, toggles[2] = { 0, 0 }, button = 0;
};
Objects s_Objects;

api::Color ToApiColour(const float (&rgba)[4]) { return api::Color(rgba[0], rgba[1], rgba[2], rgba[3]); }

template <typename T>
ScriptRef<T> Lookup(int32_t id)
{
    return ScriptRef<T>(static_cast<T*>(GetOrCreateScriptingWrapper(::Object::IDToPointer(id))));
}

// A touch screen has no keys to move between controls: a tapped control does not keep the
// selection, so it shows its normal colour again once the finger lifts.
void NoNavigation(ui::Selectable* control)
{
    ui::Navigation navigation = control->get_navigation();
    navigation.m_Mode = ui::Navigation::Mode::None;
    control->set_navigation(navigation);
}

// Puts a control into the content, centred across it, its centre `down` pixels below the top.
void Place(api::GameObject* control, api::GameObject* content, float down, const float (&size)[2])
{
    ui::DefaultControls::SetParentAndAlign(control, content);
    ScriptRef<api::RectTransform> rect = control->GetComponent<api::RectTransform>();
    rect->set_anchorMin(api::Vector2(0.5f, 1.0f));
    rect->set_anchorMax(api::Vector2(0.5f, 1.0f));
    rect->set_pivot(api::Vector2(0.5f, 0.5f));
    rect->set_sizeDelta(api::Vector2(size[0], size[1]));
    rect->set_anchoredPosition(api::Vector2(0.0f, -down));
}

struct SignInStage : api::MonoBehaviour
{
    // > 0: the screen is built at the first update that many seconds into the scene, so that it
    // comes up over a scene already shown; otherwise when the stage starts.
    float showAfter = 0.0f;
    // Where the screen's centre is, in canvas pixels from the canvas's centre: a screen brought
    // up over a scene stands beside what the scene shows rather than over it.
    float centreX = 0.0f, centreY = 0.0f;
    bool built = false;

    void Start()
    {
        if (showAfter <= 0.0f)
            Build();
    }

    void Update()
    {
        if (!built && showAfter > 0.0f && api::Time::get_timeSinceLevelLoad() >= showAfter)
            Build();
    }

    void Build()
    {
        built = true;
        ScriptRef<api::GameObject> canvas = PrepareStageCanvas(kContentSignInStageCanvasName, "SignInStage");
        if (!canvas)
            return;
        const ui::DefaultControls::Resources resources{};

        ScriptRef<api::GameObject> view = ui::DefaultControls::CreateScrollView(resources);
        ui::DefaultControls::SetParentAndAlign(view.Get(), canvas.Get());
        view->GetComponent<api::RectTransform>()->set_sizeDelta(api::Vector2(kContentSignInViewSize[0], kContentSignInViewSize[1]));
        view->GetComponent<api::RectTransform>()->set_anchoredPosition(api::Vector2(centreX, centreY));
        ScriptRef<ui::ScrollRect> scroll = view->GetComponent<ui::ScrollRect>();
        // The screen scrolls up and down only, and stops where the finger lifts.
        scroll->set_horizontal(false);
        scroll->set_inertia(false);
        ScriptRef<ui::Scrollbar> horizontalBar = scroll->get_horizontalScrollbar();
        scroll->set_horizontalScrollbar(nullptr);
        if (horizontalBar)
            horizontalBar->get_gameObject()->SetActive(false);
        NoNavigation(scroll->get_verticalScrollbar().Get());
        ScriptRef<api::RectTransform> contentRect = scroll->get_content();
        contentRect->set_sizeDelta(api::Vector2(0.0f, kContentSignInContentHeight));
        api::GameObject* content = contentRect->get_gameObject().Get();

        ScriptRef<api::GameObject> name = ui::DefaultControls::CreateInputField(resources);
        name->set_name(ScriptStringNew("Name").Get());
        Place(name.Get(), content, kContentSignInNameDown, kContentSignInFieldSize);
        ScriptRef<ui::InputField> nameField = name->GetComponent<ui::InputField>();
        nameField->set_contentType(ui::InputField::ContentType::Name);
        NoNavigation(nameField.Get());
        nameField->get_onEndEdit()->AddListener(
            api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(s_StageClass, "NameEnded", 1)).Get());

        ScriptRef<api::GameObject> password = ui::DefaultControls::CreateInputField(resources);
        password->set_name(ScriptStringNew("Password").Get());
        Place(password.Get(), content, kContentSignInPasswordDown, kContentSignInFieldSize);
        ScriptRef<ui::InputField> passwordField = password->GetComponent<ui::InputField>();
        passwordField->set_contentType(ui::InputField::ContentType::Password);
        NoNavigation(passwordField.Get());
        passwordField->get_onEndEdit()->AddListener(
            api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(s_StageClass, "PasswordEnded", 1)).Get());

        // The group lives on the content; the first toggle starts on, the second off.
        ScriptRef<ui::ToggleGroup> group = content->AddComponent<ui::ToggleGroup>();
        group->set_allowSwitchOff(false);
        for (int i = 0; i < 2; ++i)
        {
            ScriptRef<api::GameObject> toggleObject = ui::DefaultControls::CreateToggle(resources);
            toggleObject->set_name(ScriptStringNew(i == 0 ? "Remember" : "Forget").Get());
            Place(toggleObject.Get(), content, kContentSignInToggleDown[i], kContentSignInToggleSize);
            ScriptRef<ui::Toggle> toggle = toggleObject->GetComponent<ui::Toggle>();
            toggle->graphic->set_color(ToApiColour(kContentSignInCheckmark));
            NoNavigation(toggle.Get());
            toggle->set_isOn(i == 0);
            toggle->set_group(group.Get());
            s_Objects.toggles[i] = toggleObject->GetInstanceID();
        }

        ScriptRef<api::GameObject> button = ui::DefaultControls::CreateButton(resources);
        button->set_name(ScriptStringNew("Sign In").Get());
        Place(button.Get(), content, kContentSignInButtonDown, kContentSignInButtonSize);
        ScriptRef<ui::Button> control = button->GetComponent<ui::Button>();
        NoNavigation(control.Get());
        control->get_onClick()->AddListener(api::EventCallback<>::Create(this, api::FindOwnMethod(s_StageClass, "Clicked", 0)).Get());

        s_Objects.scrollView = view->GetInstanceID();
        s_Objects.content = content->GetInstanceID();
        s_Objects.name = name->GetInstanceID();
        s_Objects.password = password->GetInstanceID();
        s_Objects.button = button->GetInstanceID();
    }

    void NameEnded(ScriptString* value)
    {
        ++s_State.nameEndEdits;
        s_State.nameEnded = ScriptStringToUtf8(value);
    }
    void PasswordEnded(ScriptString* value)
    {
        ++s_State.passwordEndEdits;
        s_State.passwordEnded = ScriptStringToUtf8(value);
    }
    void Clicked()
    {
        ++s_State.clicks;
        s_State.lastClickFrame = api::Time::get_frameCount();
    }
};

// A rect's place on the screen: the overlay canvas's units are the display's pixels and nothing
// is rotated or scaled, so the world position of the pivot plus the local rect is the screen rect.
ContentScreenRect ScreenRectOf(api::GameObject* go)
{
    ScriptRef<api::RectTransform> rect = go->GetComponent<api::RectTransform>();
    const api::Vector3 position = rect->get_position();
    const api::Rect local = rect->get_rect();
    return ContentScreenRect{ position.x + local.get_xMin(), position.y + local.get_yMin(), local.get_width(), local.get_height() };
}

bool Alive(api::Object* object) { return !api::Object::CompareObjects(object, nullptr); }
} // namespace contentsigninstage_detail

void RegisterContentSignInStageClass(ScriptImage* image)
{
    using namespace contentsigninstage_detail;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    // A program without the script-side engine API runs no game script of it.
    if (behaviour == nullptr || s_StageClass != nullptr)
        return;
    s_StageClass = api::RegisterScriptClassOf<SignInStage>(image, kFrameCounterNamespace, kContentSignInStageClassName, behaviour);
    api::EventSystems::AddMessage<SignInStage, &SignInStage::Start>(s_StageClass, "Start");
    api::EventSystems::AddMessage<SignInStage, &SignInStage::Update>(s_StageClass, "Update");
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptAddField(s_StageClass, kContentStageShowAfterField, ScriptTypeOf(c.single), kScriptFieldPublic, GameKits::ScriptFieldOffset(&SignInStage::showAfter));
    ScriptAddField(s_StageClass, kContentPanelStageCentreXField, ScriptTypeOf(c.single), kScriptFieldPublic, GameKits::ScriptFieldOffset(&SignInStage::centreX));
    ScriptAddField(s_StageClass, kContentPanelStageCentreYField, ScriptTypeOf(c.single), kScriptFieldPublic, GameKits::ScriptFieldOffset(&SignInStage::centreY));
    api::AddScriptMethod<&SignInStage::NameEnded>(s_StageClass, "NameEnded");
    api::AddScriptMethod<&SignInStage::PasswordEnded>(s_StageClass, "PasswordEnded");
    api::AddScriptMethod<&SignInStage::Clicked>(s_StageClass, "Clicked");
}

ContentSignInState GetContentSignInState()
{
    using namespace contentsigninstage_detail;
    ContentSignInState state = s_State;
    ScriptRef<api::GameObject> content = Lookup<api::GameObject>(s_Objects.content);
    if (s_Objects.content == 0 || !Alive(content.Get()))
        return state;
    state.started = true;
    state.content = ScreenRectOf(content.Get());
    state.viewport = ScreenRectOf(Lookup<api::GameObject>(s_Objects.scrollView)->GetComponent<ui::ScrollRect>()->get_viewport()->get_gameObject().Get());
    ScriptRef<ui::InputField> fields[2] = { Lookup<api::GameObject>(s_Objects.name)->GetComponent<ui::InputField>(),
                                            Lookup<api::GameObject>(s_Objects.password)->GetComponent<ui::InputField>() };
    ContentSignInState::Field* out[2] = { &state.name, &state.password };
    for (int i = 0; i < 2; ++i)
    {
        out[i]->rect = ScreenRectOf(fields[i]->get_gameObject().Get());
        out[i]->textRect = ScreenRectOf(fields[i]->get_textComponent()->get_gameObject().Get());
        out[i]->text = ScriptStringToUtf8(fields[i]->get_text().Get());
        out[i]->label = ScriptStringToUtf8(fields[i]->get_textComponent()->get_text().Get());
        out[i]->focused = fields[i]->get_isFocused();
    }
    for (int i = 0; i < 2; ++i)
    {
        ScriptRef<ui::Toggle> toggle = Lookup<api::GameObject>(s_Objects.toggles[i])->GetComponent<ui::Toggle>();
        state.toggles[i].rect = ScreenRectOf(toggle->get_gameObject().Get());
        state.toggles[i].checkmark = ScreenRectOf(toggle->graphic->get_gameObject().Get());
        state.toggles[i].on = toggle->get_isOn();
    }
    state.button = ScreenRectOf(Lookup<api::GameObject>(s_Objects.button).Get());
    return state;
}

bool ShowContentSignInReferenceTexts(const char* name, const char* password)
{
    using namespace contentsigninstage_detail;
    if (s_Objects.name == 0)
        return false;
    const int32_t ids[2] = { s_Objects.name, s_Objects.password };
    const char* strings[2] = { name, password };
    for (int i = 0; i < 2; ++i)
    {
        ScriptRef<api::GameObject> fieldObject = Lookup<api::GameObject>(ids[i]);
        if (!Alive(fieldObject.Get()))
            return false;
        ScriptRef<ui::Text> label = fieldObject->GetComponent<ui::InputField>()->get_textComponent();
        ScriptRef<api::RectTransform> labelRect = label->get_gameObject()->GetComponent<api::RectTransform>();
        ScriptRef<api::GameObject> reference = ui::DefaultControls::CreateText(ui::DefaultControls::Resources{});
        reference->set_name(ScriptStringNew("Reference").Get());
        ui::DefaultControls::SetParentAndAlign(reference.Get(), fieldObject.Get());
        ScriptRef<api::RectTransform> rect = reference->GetComponent<api::RectTransform>();
        rect->set_anchorMin(labelRect->get_anchorMin());
        rect->set_anchorMax(labelRect->get_anchorMax());
        rect->set_pivot(labelRect->get_pivot());
        rect->set_offsetMin(labelRect->get_offsetMin());
        rect->set_offsetMax(labelRect->get_offsetMax());
        ScriptRef<ui::Text> text = reference->GetComponent<ui::Text>();
        text->set_font(label->get_font().Get());
        text->set_fontSize(label->get_fontSize());
        text->set_fontStyle(label->get_fontStyle());
        text->set_alignment(label->get_alignment());
        text->set_supportRichText(label->get_supportRichText());
        text->set_lineSpacing(label->get_lineSpacing());
        text->set_horizontalOverflow(label->get_horizontalOverflow());
        text->set_verticalOverflow(label->get_verticalOverflow());
        text->set_color(label->get_color());
        text->set_text(ScriptStringNew(strings[i]).Get());
        label->set_enabled(false);
    }
    return true;
}
