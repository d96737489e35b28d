// ExpandMenuPanel: turns a button into a menu's toggle. In mode 0 a container slides in and out
// horizontally; in mode 1 the container's items fly out of the button to their places and gather
// back into it (the later items first). While open the button is turned half round; a marker
// shows only while closed. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"

#include <vector>

namespace OrvexEngine
{
struct RectTransform;
}

namespace Game
{
struct ExpandMenuPanel : MessagingBehaviour
{
    ScriptRef<OrvexEngine::Transform> toggleButton;
    ScriptRef<OrvexEngine::RectTransform> container;
    ScriptRef<OrvexEngine::GameObject> closedMarker;
    int32_t mode = 0; // 0 slide, 1 spread; another value prepares nothing
    float slideOffset = 300.0f;
    bool isOpen = false;
    std::vector<OrvexEngine::Vector3> itemPositions; // the items' open places (mode 1)

    void Construct();
    // The start step: binds the button's click to Toggle and prepares the closed state.
    void Init();
    void Toggle();
    void SlideOpen();
    void SlideClose();
    void SpreadOpen();
    void SpreadClose();
    void PrepareSlide();
    void PrepareSpread();
    void KillTweens();
    void KillItemTweens();

private:
    bool Ready() const;
    void Turn(float z);
};

ScriptClass* ExpandMenuPanelClass();
} // namespace Game
