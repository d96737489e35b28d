/*
 * Fits the canvas it is given with the two components that work its canvas scaler, and hands them
 * their reference sizes, pictures and switches. Both functions look for a live scaler first and
 * return null with the canvas untouched when there is none. They read the same two size constants,
 * so the setting and the switcher cannot drift apart. Only the first turns the screen to the
 * stored choice; the second hands its component on to the UI manager.
 */
#include "Game/Tables/OlderClient/OrientationSettingScene.h"

#include "Game/Components/OrientationSwitcher.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Core/CanvasScaler.h"

namespace Game
{
namespace orientationsettingscene
{
namespace api = OrvexEngine;

// The canvas's object at the path, or none.
ScriptRef<api::GameObject> Child(api::GameObject* canvas, const char* path)
{
    // The path is followed from the canvas's own transform, name by name. A path that leads
    // nowhere gives an empty reference, which the setting later passes over.
    ScriptRef<api::Transform> found = canvas->get_transform()->Find(ScriptStringNew(path).Get());
    return IsAlive(found.Get()) ? found->get_gameObject() : ScriptRef<api::GameObject>();
}
} // namespace orientationsettingscene

ScriptRef<OrientationSetting> PlaceOrientationSetting(OrvexEngine::GameObject* canvas)
{
    namespace d = orientationsettingscene;
    namespace ui = OrvexEngine::UI;
    ScriptRef<ui::CanvasScaler> scaler = canvas->GetComponent<ui::CanvasScaler>();
    if (!IsAlive(scaler.Get()))
        return ScriptRef<OrientationSetting>();
    // The script class has to be known before AddComponent below can attach a component of it.
    RegisterOrientationSettingClass();
    OrientationSetting::ApplySaved();
    scaler->set_screenMatchMode(ui::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
    ScriptRef<OrientationSetting> setting = canvas->AddComponent<OrientationSetting>();
    setting->imageObjectA = d::Child(canvas, "Popup/Root/Panel");
    setting->imageObjectB = d::Child(canvas, "Backdrop");
    // One sprite fills both slots, so a layout change assigns the same picture again and only the
    // scaler's numbers differ.
    setting->spriteATall = setting->spriteAWide = Kit::LoadSprite(Kit::kPanel);
    setting->spriteBTall = setting->spriteBWide = Kit::LoadSprite(Kit::kDim);
    setting->wideReferenceSize = OrvexEngine::Vector2(kOrientationWideReference[0], kOrientationWideReference[1]);
    setting->tallReferenceSize = OrvexEngine::Vector2(kOrientationTallReference[0], kOrientationTallReference[1]);
    return setting;
}

ScriptRef<OrientationSwitcher> PlaceLayoutSwitcher(OrvexEngine::GameObject* canvas)
{
    if (!IsAlive(canvas->GetComponent<OrvexEngine::UI::CanvasScaler>().Get()))
        return ScriptRef<OrientationSwitcher>();
    ScriptRef<OrientationSwitcher> switcher = canvas->AddComponent<OrientationSwitcher>();
    switcher->portraitResolution = OrvexEngine::Vector2(kOrientationTallReference[0], kOrientationTallReference[1]);
    switcher->landscapeResolution = OrvexEngine::Vector2(kOrientationWideReference[0], kOrientationWideReference[1]);
    // The orientation choice is the setting's to keep (its start-up applies it).
    switcher->savePreference = false;
    // Takes the place of the adapter the manager held until now.
    UIManager::GetInstance()->layoutAdapter = switcher;
    return switcher;
}
} // namespace Game
