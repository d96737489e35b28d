// SlidingMenu: a panel of the table screen opened and closed by its toggle button, in one of two
// modes: 0 slides the panel in along x (to anchored x 0 from slideDistance, 300 by default),
// 1 flies a fan of buttons out of the toggle button to their scene places and back into it. The
// toggle's icon turns to 180 degrees while open. Each click kills the running animation first,
// so the other one starts from where it stopped. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Math/Geometry.h"

#include <vector>

namespace OrvexEngine
{
struct RectTransform;
}

namespace Game::TableViews
{
struct SlidingMenu : MessagingBehaviour
{
    // ---- Fields, in declaration order (the first five set in the scene) ----
    ScriptRef<OrvexEngine::Transform> toggleButton;
    ScriptRef<OrvexEngine::RectTransform> content;
    ScriptRef<OrvexEngine::Transform> closedMarker;
    int32_t mode = 0; // 0 slide, 1 fan
    float slideDistance = 300.0f;
    bool isOpen = false;
    std::vector<OrvexEngine::Vector3> fanPositions; // the fan items' anchored places, taken at start-up

    void Start() { Init(); }
    // Binds the toggle button's click; a toggle without a button logs one warning.
    void Init();
    void ToggleOpen();
    void CloseNow();
    void InitFan();
    void SlideOpen();
    void SlideClose();
    void FanOpen();
    void FanClose();
    void KillTweens();
    void KillChildTweens();
};

ScriptClass* SlidingMenuClass();
} // namespace Game::TableViews
