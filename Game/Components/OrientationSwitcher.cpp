#include "Game/Components/OrientationSwitcher.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Components/ScreenAdapter.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "UI/Core/CanvasScaler.h"

#include <string>

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::Components;

namespace
{
// The main camera's aspect; a scene without a main camera is a set-up error.
float CameraAspect()
{
    const float aspect = ScreenAdapter::MainCameraAspect();
    if (!(aspect > 0.0f))
        RaiseNullReferenceError();
    return aspect;
}

ScriptCoroutine RotationRoutine(OrientationSwitcher* self, std::function<void()> callback, int32_t previous)
{
    ScriptRef<OrientationSwitcher> keep(self);
    const float started = api::Time::get_time();
    while (CameraAspect() <= 1.0f && api::Time::get_time() - started < 5.0f)
    {
        ScriptRef<ScriptObject> step(api::WaitForSeconds::New(api::Time::get_deltaTime()).Get());
        co_yield step;
    }
    {
        ScriptRef<ScriptObject> settle(api::WaitForSeconds::New(0.5f).Get());
        co_yield settle;
    }
    if (callback)
        callback();
    self->followScreen = false;
    // The orientation the layout had before the rotation stays the player's choice.
    self->Save(previous == OrientationSwitcher::kPortraitLayout ? 1 : 0);
}
} // namespace

void OrientationSwitcher::Construct() { layoutMode = kNoLayout; }

void OrientationSwitcher::Awake() { CollectElements(); }
void OrientationSwitcher::OnEnable() { CollectElements(); }

void OrientationSwitcher::CollectElements() { elements = GetComponentsInChildren<TwoStateElement>(true); }
void OrientationSwitcher::ReleaseElements() { elements = ScriptRef<ScriptArray>(); }
void OrientationSwitcher::ReapplyElements() { ApplyToElements(layoutMode); }

void OrientationSwitcher::ApplyToElements(int32_t layout)
{
    // The elements' state 1 is their landscape variant.
    const int32_t state = layout == kLandscapeLayout ? 1 : 0;
    const size_t n = elements ? ScriptArrayLength(elements.Get()) : 0;
    for (size_t i = 0; i < n; ++i)
        if (auto* element = static_cast<TwoStateElement*>(elements->At<ScriptObject*>(i)); IsAlive(element))
            element->SetState(state);
}

void OrientationSwitcher::ApplyLayout(int32_t layout)
{
    ScriptRef<api::UI::CanvasScaler> scaler = GetComponent<api::UI::CanvasScaler>();
    if (!IsAlive(scaler.Get()))
        RaiseNullReferenceError();
    ApplyToElements(layout);
    const bool landscape = layout == kLandscapeLayout;
    scaler->set_referenceResolution(landscape ? landscapeResolution : portraitResolution);
    scaler->set_matchWidthOrHeight(landscape ? 0.0f : 1.0f);
    layoutMode = landscape ? kLandscapeLayout : kPortraitLayout;
}

bool OrientationSwitcher::Saving() const { return savePreference && preferenceKey && preferenceKey->m_Length > 0; }

void OrientationSwitcher::Save(int32_t orientation)
{
    if (!Saving())
        return;
    api::PlayerPrefs::SetInt(preferenceKey.Get(), orientation);
    api::PlayerPrefs::Save();
}

void OrientationSwitcher::Start()
{
    layoutMode = kNoLayout;
    followScreen = true;
    if (!Saving())
        return;
    if (!api::PlayerPrefs::HasKey(preferenceKey.Get()))
    {
        api::PlayerPrefs::SetInt(preferenceKey.Get(), 0);
        api::PlayerPrefs::Save();
    }
    const int32_t saved = api::PlayerPrefs::GetInt(preferenceKey.Get(), 0);
    api::Screen::set_orientation(saved != 0 ? kScreenPortrait : kScreenLandscapeLeft);
    api::Debug::Log(ScriptStringNew((std::string(lit::kOrientationStartLine) + std::to_string(saved)).c_str()).Get());
}

void OrientationSwitcher::Update()
{
    if (followScreen)
        FollowScreenShape();
}

void OrientationSwitcher::FollowScreenShape()
{
    if (CameraAspect() <= 1.0f)
    {
        if (layoutMode == kPortraitLayout)
            return;
        ApplyLayout(kPortraitLayout);
        Save(1);
    }
    else
    {
        if (layoutMode == kLandscapeLayout)
            return;
        ApplyLayout(kLandscapeLayout);
        Save(0);
    }
    ScreenAdapter::SetDirty(true);
}

void OrientationSwitcher::FlipOrientation()
{
    api::Screen::set_orientation(layoutMode == kPortraitLayout ? kScreenLandscapeLeft : kScreenPortrait);
}

void OrientationSwitcher::Toggle()
{
    const bool wasRequested = landscapeRequested;
    landscapeRequested = !landscapeRequested;
    if (!wasRequested)
    {
        if (layoutMode == kLandscapeLayout)
            return;
        ApplyLayout(kLandscapeLayout);
        api::Screen::set_orientation(kScreenLandscapeLeft);
        Save(0);
        return;
    }
    if (layoutMode == kPortraitLayout)
        return;
    ApplyLayout(kPortraitLayout);
    api::Screen::set_orientation(kScreenPortrait);
    Save(1);
}

void OrientationSwitcher::RotateToLandscape(std::function<void()> callback)
{
    const int32_t previous = layoutMode;
    api::Screen::set_orientation(kScreenLandscapeLeft);
    StartCoroutine(RotationRoutine(this, std::move(callback), previous));
}

void RegisterOrientationSwitcherClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "OrientationSwitcher") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const uint32_t pub = kScriptFieldPublic;
    const ScriptType vector2 = ScriptTypeOf(api::ScriptClassOf<api::Vector2>());
    ScriptClass* klass = api::RegisterScriptClassOf<OrientationSwitcher>(image, "", "OrientationSwitcher", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "elements", ScriptTypeOf(ScriptArrayClassOf(api::ScriptClassOf<TwoStateElement>())), pub,
                   ScriptFieldOffset(&OrientationSwitcher::elements));
    ScriptAddField(klass, "portraitResolution", vector2, pub, ScriptFieldOffset(&OrientationSwitcher::portraitResolution));
    ScriptAddField(klass, "landscapeResolution", vector2, pub, ScriptFieldOffset(&OrientationSwitcher::landscapeResolution));
    ScriptAddField(klass, "layoutMode", ScriptTypeOf(c.int32), pub, ScriptFieldOffset(&OrientationSwitcher::layoutMode));
    ScriptAddField(klass, "savePreference", ScriptTypeOf(c.boolean), pub, ScriptFieldOffset(&OrientationSwitcher::savePreference));
    ScriptAddField(klass, "preferenceKey", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&OrientationSwitcher::preferenceKey));
    ScriptAddVoidMethod<OrientationSwitcher, &OrientationSwitcher::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<OrientationSwitcher, &OrientationSwitcher::Awake>(klass, "Awake");
    ScriptAddVoidMethod<OrientationSwitcher, &OrientationSwitcher::OnEnable>(klass, "OnEnable");
    ScriptAddVoidMethod<OrientationSwitcher, &OrientationSwitcher::Start>(klass, "Start");
    ScriptAddVoidMethod<OrientationSwitcher, &OrientationSwitcher::Update>(klass, "Update");
    ScriptAddVoidMethod<OrientationSwitcher, &OrientationSwitcher::CollectElements>(klass, "CollectElements");
    ScriptAddVoidMethod<OrientationSwitcher, &OrientationSwitcher::ReleaseElements>(klass, "ReleaseElements");
    ScriptAddVoidMethod<OrientationSwitcher, &OrientationSwitcher::ReapplyElements>(klass, "ReapplyElements");
    ScriptAddVoidMethod<OrientationSwitcher, &OrientationSwitcher::FollowScreenShape>(klass, "FollowScreenShape");
    ScriptAddVoidMethod<OrientationSwitcher, &OrientationSwitcher::FlipOrientation>(klass, "FlipOrientation");
    ScriptAddVoidMethod<OrientationSwitcher, &OrientationSwitcher::Toggle>(klass, "Toggle");
    api::AddScriptMethod<&OrientationSwitcher::ApplyToElements>(klass, "ApplyToElements");
}
} // namespace Game
