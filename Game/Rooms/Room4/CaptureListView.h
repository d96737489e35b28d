// CaptureListView: the view of a room's capture history panel (panel 12 in room 4). Opened with a
// CaptureListArgument, it shows the room's captured hands as a row of pictures, newest first,
// and a line when there is none yet; its close button closes its own panel. The pictures show
// the room's textures: the room owns them (it destroys a capture it drops), the view only shows
// them and lets go of them when it fills the row again. Main thread.
#pragma once

#include "Game/UIFramework/Core/UIPanel.h"
#include "UI/Graphics/Text.h"

#include <cstdint>

namespace Game
{
inline constexpr float kCapturePictureSize[2] = { 76.0f, 44.0f };
inline constexpr float kCapturePictureGap = 6.0f;

struct CaptureListView : ViewBehaviour
{
    ScriptRef<OrvexEngine::GameObject> viewRoot;
    ScriptRef<OrvexEngine::Transform> pictureRow; // one picture per capture, made on opening
    ScriptRef<OrvexEngine::GameObject> emptyLine; // shown while the history holds none

    // Null data only shows the view; anything but a CaptureListArgument raises the invalid-cast
    // error. A capture destroyed since it was listed is left out.
    void OnShow(ScriptObject* data);
    void OnHide(ScriptObject* data);
    // Closes the panel this view belongs to (the UIPanel on its object).
    void Close();
};

void RegisterCaptureListViewClass();
} // namespace Game
