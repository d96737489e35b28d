#include "Game/UIFramework/Components/FillToggle.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace Game
{
namespace api = OrvexEngine;

ScriptRef<api::UI::Image> FillToggle::GetImage()
{
    if (!IsAlive(target.Get()))
        return {};
    return target->GetComponent<api::UI::Image>();
}

void FillToggle::Reset()
{
    ScriptRef<api::UI::Image> image = GetImage();
    if (image)
    {
        image->set_type(api::UI::Image::Type::Filled);
        image->set_fillMethod(api::UI::Image::FillMethod::Vertical);
        image->set_fillOrigin(1); // top
        image->set_fillAmount(0.0f);
    }
    shown = false;
}

void FillToggle::Toggle()
{
    if (!GetImage())
        return;
    shown = !shown;
    if (fillTween)
        fillTween->Kill();
    // The getter and setter look the image up again: the target may lose it mid-animation.
    ScriptRef<FillToggle> self(this);
    auto get = [self] {
        ScriptRef<api::UI::Image> image = self->GetImage();
        return image ? image->get_fillAmount() : 0.0f;
    };
    auto set = [self](float amount) {
        if (ScriptRef<api::UI::Image> image = self->GetImage())
            image->set_fillAmount(amount);
    };
    fillTween = GameKits::TweenFloat(get, set, shown ? 1.0f : 0.0f, kFillToggleSeconds);
    fillTween->SetTarget(this);
}

void RegisterFillToggleClass()
{
    ScriptImage* gameImage = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(gameImage, "", "FillToggle") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<FillToggle>(gameImage, "", "FillToggle", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "target", ScriptTypeOf(api::ScriptClassOf<api::Component>()), kScriptFieldPublic, ScriptFieldOffset(&FillToggle::target));
    ScriptAddVoidMethod<FillToggle, &FillToggle::Reset>(klass, "Reset");
    ScriptAddVoidMethod<FillToggle, &FillToggle::Toggle>(klass, "Toggle");
}
} // namespace Game
