/*
 * Keeps the screen orientation, two sprites and the canvas scaling in step with the main camera's
 * aspect. ApplySaved sets the orientation from the stored preference, while Update runs Refresh,
 * which compares the aspect with layoutState and changes orientation and preference only when the
 * side changes. RotateToLandscape turns the screen at once and leaves its callback and the
 * preference to a coroutine. In Refresh the two numbers run opposite ways: layoutState 1 is wide,
 * but a stored 1 is portrait.
 */
#include "Game/Tables/OlderClient/OrientationSetting.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/TablePeripheryLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Rendering/Camera.h"
#include "UI/Core/CanvasScaler.h"
#include "UI/Graphics/Image.h"

#include <string>

namespace Game
{
namespace orientationsetting
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TablePeriphery;

ScriptRef<ScriptString> Key() { return ScriptStringNew(lit::kPrefOrientationPortrait); }

void SetSprite(api::GameObject* holder, api::Sprite* sprite)
{
    // A missing holder or one without an Image is skipped quietly, unlike the camera and the
    // scaler, whose absence raises an error.
    if (!IsAlive(holder))
        return;
    if (ScriptRef<api::UI::Image> image = holder->GetComponent<api::UI::Image>(); IsAlive(image.Get()))
        image->set_sprite(sprite);
}
} // namespace orientationsetting

void OrientationSetting::Construct()
{
    // This value must be neither 0 nor 1, or the first Refresh would take that side as already
    // applied and not set the orientation.
    layoutState = kNoLayout;
}

void OrientationSetting::Store(int32_t portrait)
{
    // The temporary key lives to the end of this statement, so its raw pointer holds for the call.
    OrvexEngine::PlayerPrefs::SetInt(orientationsetting::Key().Get(), portrait);
    OrvexEngine::PlayerPrefs::Save();
}

void OrientationSetting::ApplySaved()
{
    namespace api = OrvexEngine;
    ScriptRef<ScriptString> key = orientationsetting::Key();
    // With nothing stored yet, 0 is written first, so a first run starts in landscape and leaves
    // the key in place.
    if (!api::PlayerPrefs::HasKey(key.Get()))
        Store(0);
    const int32_t stored = api::PlayerPrefs::GetInt(key.Get(), 0);
    // Any non-zero value counts as portrait, not just 1.
    api::Screen::set_orientation(stored != 0 ? kScreenPortrait : kScreenLandscapeLeft);
    api::Debug::Log(ScriptStringNew((std::string(orientationsetting::lit::kLogOrientationValue) + std::to_string(stored)).c_str()).Get());
}

void OrientationSetting::Update()
{
    Refresh();
}

void OrientationSetting::Refresh()
{
    namespace api = OrvexEngine;
    ScriptRef<api::Camera> camera = api::Camera::get_main();
    // Raised before sprites, scaler or layoutState are touched.
    if (!IsAlive(camera.Get()))
        RaiseNullReferenceError();
    // A square view, aspect exactly 1, counts as tall; 1920 by 1080 gives about 1.78 and is wide.
    const bool wide = camera->get_aspect() > 1.0f;
    // Sprites and scaler are set on every call, whatever layoutState says, so a changed sprite or
    // reference size shows at the next Refresh.
    ApplySprites(wide ? 1 : 0);
    ApplyScaler(wide ? 1 : 0);
    // The layoutState test keeps the orientation call and the preference write, with its save,
    // from running on every Update.
    if (wide && layoutState != 1)
    {
        layoutState = 1;
        api::Screen::set_orientation(kScreenLandscapeLeft);
        Store(0);
    }
    else if (!wide && layoutState != 0)
    {
        layoutState = 0;
        api::Screen::set_orientation(kScreenPortrait);
        Store(1);
    }
}

void OrientationSetting::Apply()
{
    OrvexEngine::Screen::set_orientation(layoutState != 0 ? kScreenPortrait : kScreenLandscapeLeft);
}

void OrientationSetting::ApplySprites(int32_t wide)
{
    namespace d = orientationsetting;
    d::SetSprite(imageObjectB.Get(), (wide == 1 ? spriteBWide : spriteBTall).Get());
    d::SetSprite(imageObjectA.Get(), (wide == 1 ? spriteAWide : spriteATall).Get());
}

void OrientationSetting::ApplyScaler(int32_t wide)
{
    ScriptRef<OrvexEngine::UI::CanvasScaler> scaler = GetComponent<OrvexEngine::UI::CanvasScaler>();
    if (!IsAlive(scaler.Get()))
        RaiseNullReferenceError();
    scaler->set_referenceResolution(wide == 1 ? wideReferenceSize : tallReferenceSize);
    // 0 scales by the reference width, 1 by the reference height.
    scaler->set_matchWidthOrHeight(wide == 1 ? 0.0f : 1.0f);
}

void OrientationSetting::RotateToLandscape(std::function<void()> callback)
{
    // Copied before the turn, because a Refresh during the coroutine's wait can change
    // layoutState.
    const int32_t state = layoutState;
    OrvexEngine::Screen::set_orientation(kScreenLandscapeLeft);
    StartCoroutine(Rotation(std::move(callback), state));
}

ScriptCoroutine OrientationSetting::Rotation(std::function<void()> callback, int32_t state)
{
    // Holds a reference to this object in the coroutine's frame across the wait; the callback,
    // taken by value, lives there too.
    ScriptRef<OrientationSetting> self(this);
    co_yield NewWaitForSeconds(0.5f);
    // Calling an empty std::function would throw, so the callback may be left out. It runs before
    // the preference is stored.
    if (callback)
        callback();
    Store(state == 0 ? 1 : 0);
}

void RegisterOrientationSettingClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "OrientationSetting") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const uint32_t pub = kScriptFieldPublic;
    const ScriptType object = ScriptTypeOf(api::ScriptClassOf<api::GameObject>());
    const ScriptType sprite = ScriptTypeOf(api::ScriptClassOf<api::Sprite>());
    const ScriptType vector2 = ScriptTypeOf(api::ScriptClassOf<api::Vector2>());
    ScriptClass* klass = api::RegisterScriptClassOf<OrientationSetting>(image, "", "OrientationSetting", api::ScriptClassOf<api::MonoBehaviour>());
    // Each field is registered by name, type and offset, so renaming or retyping a member means
    // changing its line here as well.
    ScriptAddField(klass, "imageObjectA", object, pub, ScriptFieldOffset(&OrientationSetting::imageObjectA));
    ScriptAddField(klass, "imageObjectB", object, pub, ScriptFieldOffset(&OrientationSetting::imageObjectB));
    ScriptAddField(klass, "spriteBTall", sprite, pub, ScriptFieldOffset(&OrientationSetting::spriteBTall));
    ScriptAddField(klass, "spriteBWide", sprite, pub, ScriptFieldOffset(&OrientationSetting::spriteBWide));
    ScriptAddField(klass, "spriteATall", sprite, pub, ScriptFieldOffset(&OrientationSetting::spriteATall));
    ScriptAddField(klass, "spriteAWide", sprite, pub, ScriptFieldOffset(&OrientationSetting::spriteAWide));
    ScriptAddField(klass, "tallReferenceSize", vector2, pub, ScriptFieldOffset(&OrientationSetting::tallReferenceSize));
    ScriptAddField(klass, "wideReferenceSize", vector2, pub, ScriptFieldOffset(&OrientationSetting::wideReferenceSize));
    ScriptAddField(klass, "layoutState", ScriptTypeOf(c.int32), pub, ScriptFieldOffset(&OrientationSetting::layoutState));
    AddPersistentSingletonMessages<OrientationSetting>(klass);
    // Construct is bound as the script constructor, which is how a script-made instance gets its
    // starting layoutState.
    ScriptAddVoidMethod<OrientationSetting, &OrientationSetting::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<OrientationSetting, &OrientationSetting::Update>(klass, "Update");
    ScriptAddVoidMethod<OrientationSetting, &OrientationSetting::Refresh>(klass, "Refresh");
    ScriptAddVoidMethod<OrientationSetting, &OrientationSetting::Apply>(klass, "Apply");
}
} // namespace Game
