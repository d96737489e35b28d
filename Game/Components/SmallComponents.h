// Small components of the game's screens:
// - ToggleImageButton: a button showing one of two sprites by its state (the home screen's
//   notice badge); its click runs the callback a screen sets, while the component is enabled.
// - SelectableImageItem: an image entry of a sprite list that pulses its outline while it is
//   selected (its toggle's changes select and deselect it) and hands its sprite to the list.
// - TableTweenStarter: starts one short table-driven scale punch on its object.
// - SceneIndexLoader: loads a scene by build index.
// The game-wide pop-up's record is PopupRequest (Game/UIFramework/Core/PopupPanel.h). Main
// thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"

#include <functional>

namespace OrvexEngine
{
struct Sprite;
namespace UI
{
struct Image;
struct Button;
struct Toggle;
struct ToggleGroup;
struct Shadow;
} // namespace UI
} // namespace OrvexEngine

namespace Game
{
struct ToggleImageButton : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Image> image;
    ScriptRef<OrvexEngine::UI::Button> button;
    ScriptRef<OrvexEngine::Sprite> spriteOn;
    ScriptRef<OrvexEngine::Sprite> spriteOff;
    bool state;
    std::function<void()> onClick; // none by default; kept while the component is disabled

    bool GetState() const { return state; }
    // The image shows spriteOn for true, spriteOff for false.
    void SetState(bool value);
    void OnClick();
    // Listen to the button's clicks while enabled.
    void OnEnable();
    void OnDisable();
};

struct SelectableImageItem : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Image> image;
    ScriptRef<OrvexEngine::UI::Shadow> outline;
    ScriptRef<OrvexEngine::UI::Toggle> toggle;
    std::function<void(OrvexEngine::Sprite*)> onSelected; // none by default

    // Listens to the toggle's changes (when there is a toggle).
    void Start();
    // None while the image is missing.
    OrvexEngine::Sprite* GetSprite();
    void SetSprite(OrvexEngine::Sprite* sprite);
    void SetToggleGroup(OrvexEngine::UI::ToggleGroup* group);
    // With image and outline: the outline on, its alpha pulsing from the alpha it had to 0.2 over
    // 0.3 seconds, again and again (each select starts another pulse), then onSelected with the
    // sprite.
    void Select();
    // With image and outline: the outline off (its pulse goes on, undrawn).
    void Deselect();
    void OnToggleChanged(bool on);
};

struct TableTweenStarter : OrvexEngine::MonoBehaviour
{
    void Run();
};

struct SceneIndexLoader : OrvexEngine::MonoBehaviour
{
    // Single mode; the scene is there on the next frame.
    void LoadByIndex(int32_t buildIndex);
};

void RegisterSmallComponentClasses();
} // namespace Game
