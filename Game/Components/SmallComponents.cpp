/*
 * Gives four small screen components their behaviour and enters them in the script runtime's class
 * tables. The two UI components hook a button or toggle by looking up their own handler by name in
 * the script class, so RegisterSmallComponentClasses has to run before one is enabled or started.
 * From there a click runs a C++ callback, and a toggle change runs Select or Deselect, which drive
 * the outline and an endless tween. The UI references are checked before use, so an empty or
 * destroyed one skips the step that needs it.
 */
#include "Game/Components/SmallComponents.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/MeshEffects.h"

#include <memory>

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::Components;

// ---- ToggleImageButton --------------------------------------------------------------------------------

void ToggleImageButton::SetState(bool value)
{
    // Stored before the image check, so GetState answers the new value even with no image to show
    // it on.
    state = value;
    if (IsAlive(image.Get()))
        image->set_sprite(value ? spriteOn.Get() : spriteOff.Get());
}

void ToggleImageButton::OnClick()
{
    // Calling an empty std::function is an error, so a click with no callback set has to stop
    // here.
    if (onClick)
        onClick();
}

namespace
{
// Builds a new callback on every call. OnDisable can still remove what OnEnable added because a
// listener is matched by its target and method, not by the callback object, so both have to use
// this helper.
ScriptRef<api::EventCallback<>> ClickListener(ToggleImageButton* self)
{
    // The name and the parameter count 0 must match the OnClick entry made in
    // RegisterSmallComponentClasses.
    return api::EventCallback<>::Create(self, api::FindOwnMethod(api::ScriptClassOf<ToggleImageButton>(), "OnClick", 0));
}
} // namespace

void ToggleImageButton::OnEnable()
{
    if (IsAlive(button.Get()))
        button->get_onClick()->AddListener(ClickListener(this).Get());
}

// Pairs with OnEnable. Without the removal, one disable and enable would leave two listeners, and
// a single click would run onClick twice.
void ToggleImageButton::OnDisable()
{
    if (IsAlive(button.Get()))
        button->get_onClick()->RemoveListener(ClickListener(this).Get());
}

// ---- SelectableImageItem ------------------------------------------------------------------------------

void SelectableImageItem::Start()
{
    // The toggle is looked at only here: one assigned after Start gets no listener. The 1 is the
    // parameter count of OnToggleChanged, its bool.
    if (IsAlive(toggle.Get()))
        toggle->onValueChanged->AddListener(
            api::EventCallback<bool>::Create(this, api::FindOwnMethod(api::ScriptClassOf<SelectableImageItem>(), "OnToggleChanged", 1)).Get());
}

api::Sprite* SelectableImageItem::GetSprite() { return IsAlive(image.Get()) ? image->get_sprite().Get() : nullptr; }

void SelectableImageItem::SetSprite(api::Sprite* sprite)
{
    if (IsAlive(image.Get()))
        image->set_sprite(sprite);
}

void SelectableImageItem::SetToggleGroup(api::UI::ToggleGroup* group)
{
    if (IsAlive(toggle.Get()))
        toggle->set_group(group);
}

void SelectableImageItem::Select()
{
    // Both parts are needed. With either missing, onSelected is not called, as its sprite comes
    // from the image.
    if (!IsAlive(image.Get()) || !IsAlive(outline.Get()))
        return;
    outline->set_enabled(true);
    struct PulseState
    {
        api::Color captured;
        float alpha;
    };
    // The colour is read once and shared with the tween's callback, which outlives this call. Red,
    // green and blue are written back as captured while the alpha moves: captured at 1.0, it goes
    // from 1.0 to 0.2, then starts again at 1.0.
    auto pulse = std::make_shared<PulseState>(PulseState{ outline->get_effectColor(), outline->get_effectColor().a });
    // The callback holds its own reference instead of this, so it does not depend on the component
    // or on a later change of its outline field.
    ScriptRef<api::UI::Shadow> target = outline;
    GameKits::TweenHandle tween = GameKits::TweenFloatFromTo(
        pulse->captured.a, 0.2f,
        [pulse, target](float alpha) {
            pulse->alpha = alpha;
            // The pulse has no end of its own, so the outline may have been destroyed since the
            // last step.
            if (IsAlive(target.Get()))
                target->set_effectColor(api::Color(pulse->captured.r, pulse->captured.g, pulse->captured.b, alpha));
        },
        0.3f);
    // -1 repeats without end, and Restart jumps back to the start value instead of running back up
    // to it.
    tween->SetLoops(-1, GameKits::TweenLoop::Restart);
    tween->SetTarget(outline.Get());
    // Called last, when the outline is on and the pulse set up, so the callback sees the finished
    // selection.
    if (onSelected)
        onSelected(image->get_sprite().Get());
}

void SelectableImageItem::Deselect()
{
    if (!IsAlive(image.Get()) || !IsAlive(outline.Get()))
        return;
    // Only the drawing is switched off; the colour keeps the alpha last written to it.
    outline->set_enabled(false);
}

void SelectableImageItem::OnToggleChanged(bool on)
{
    if (on)
        Select();
    else
        Deselect();
}

// ---- TableTweenStarter and SceneIndexLoader -----------------------------------------------------------

void TableTweenStarter::Run()
{
    namespace args = GameKits::TableTweenArgs;
    // The arguments go in as key and boxed value pairs. The start and complete entries are texts
    // here, not callbacks.
    GameKits::TweenArgs table;
    table.Set(args::kX, GameKits::BoxInt(2).Get());
    table.Set(args::kOnStart, GameKits::BoxText(lit::kTweenStartMessage).Get());
    table.Set(args::kOnComplete, GameKits::BoxText(lit::kTweenCompleteMessage).Get());
    table.Set(args::kDuration, GameKits::BoxFloat(lit::kTweenSeconds).Get());
    GameKits::TableTweenPunchScale(get_gameObject().Get(), table);
}

void SceneIndexLoader::LoadByIndex(int32_t buildIndex) { api::SceneManager::LoadScene(buildIndex, api::LoadSceneMode::Single); }

void RegisterSmallComponentClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The first class stands for all four: they are registered together below, so a repeated call
    // changes nothing.
    if (ScriptClassFromName(image, "", "ToggleImageButton") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const uint32_t pub = kScriptFieldPublic;
    const ScriptType imageType = ScriptTypeOf(api::ScriptClassOf<api::UI::Image>());
    const ScriptType spriteType = ScriptTypeOf(api::ScriptClassOf<api::Sprite>());
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();

    // Each field is entered with its offset in the C++ struct, so the runtime and the C++ code use
    // the same memory. The std::function members get no entry and can be set from C++ only.
    ScriptClass* badge = api::RegisterScriptClassOf<ToggleImageButton>(image, "", "ToggleImageButton", behaviour);
    ScriptAddField(badge, "image", imageType, pub, ScriptFieldOffset(&ToggleImageButton::image));
    ScriptAddField(badge, "button", ScriptTypeOf(api::ScriptClassOf<api::UI::Button>()), pub, ScriptFieldOffset(&ToggleImageButton::button));
    ScriptAddField(badge, "spriteOn", spriteType, pub, ScriptFieldOffset(&ToggleImageButton::spriteOn));
    ScriptAddField(badge, "spriteOff", spriteType, pub, ScriptFieldOffset(&ToggleImageButton::spriteOff));
    ScriptAddField(badge, "state", ScriptTypeOf(c.boolean), pub, ScriptFieldOffset(&ToggleImageButton::state));
    ScriptAddVoidMethod<ToggleImageButton, &ToggleImageButton::OnEnable>(badge, "OnEnable");
    ScriptAddVoidMethod<ToggleImageButton, &ToggleImageButton::OnDisable>(badge, "OnDisable");
    // ClickListener finds the method under this name; a rename has to be made in both places.
    ScriptAddVoidMethod<ToggleImageButton, &ToggleImageButton::OnClick>(badge, "OnClick");
    api::AddScriptMethod<&ToggleImageButton::GetState>(badge, "GetState");
    api::AddScriptMethod<&ToggleImageButton::SetState>(badge, "SetState");

    ScriptClass* item = api::RegisterScriptClassOf<SelectableImageItem>(image, "", "SelectableImageItem", behaviour);
    ScriptAddField(item, "image", imageType, pub, ScriptFieldOffset(&SelectableImageItem::image));
    // Declared as the base type Shadow, so an Outline can be assigned as well.
    ScriptAddField(item, "outline", ScriptTypeOf(api::ScriptClassOf<api::UI::Shadow>()), pub, ScriptFieldOffset(&SelectableImageItem::outline));
    ScriptAddField(item, "toggle", ScriptTypeOf(api::ScriptClassOf<api::UI::Toggle>()), pub, ScriptFieldOffset(&SelectableImageItem::toggle));
    ScriptAddVoidMethod<SelectableImageItem, &SelectableImageItem::Start>(item, "Start");
    ScriptAddVoidMethod<SelectableImageItem, &SelectableImageItem::Select>(item, "Select");
    ScriptAddVoidMethod<SelectableImageItem, &SelectableImageItem::Deselect>(item, "Deselect");
    // Start looks this one up by name with one parameter. Methods with a parameter or a result go
    // through AddScriptMethod, the plain void ones through ScriptAddVoidMethod.
    api::AddScriptMethod<&SelectableImageItem::OnToggleChanged>(item, "OnToggleChanged");
    api::AddScriptMethod<&SelectableImageItem::GetSprite>(item, "GetSprite");
    api::AddScriptMethod<&SelectableImageItem::SetSprite>(item, "SetSprite");
    api::AddScriptMethod<&SelectableImageItem::SetToggleGroup>(item, "SetToggleGroup");

    ScriptClass* tween = api::RegisterScriptClassOf<TableTweenStarter>(image, "", "TableTweenStarter", behaviour);
    ScriptAddVoidMethod<TableTweenStarter, &TableTweenStarter::Run>(tween, "Run");

    ScriptClass* loader = api::RegisterScriptClassOf<SceneIndexLoader>(image, "", "SceneIndexLoader", behaviour);
    api::AddScriptMethod<&SceneIndexLoader::LoadByIndex>(loader, "LoadByIndex");
}
} // namespace Game
