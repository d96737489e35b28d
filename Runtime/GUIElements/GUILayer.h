// The camera side of the legacy GUI: a GUILayer on a camera's game object draws the registered
// GUI elements over that camera's picture at the end of its render, in order of their local z,
// and answers which element lies under a screen point. Main thread only.
#pragma once

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>

class Camera;
class GUIElement;
struct GlobalShaderContext;

class GUILayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)
public:
    static constexpr int32_t kClassID = 92;

    explicit GUILayer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~GUILayer() override;

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Applies the elements' queued changes, then draws those on a layer of cullingMask with
    // sRGB write off, lowest local z first.
    void RenderGUILayer(uint32_t cullingMask, const Rectf& cameraRect, GlobalShaderContext& passContext);
    // The element under the screen point for this layer's camera (x and y used), or null:
    // the greatest local z wins, the lowest instance ID among equals; layer 2 never takes hits.
    GUIElement* HitTest(const Vector3f& screenPosition);

    // Class hooks: the element manager lives from the initialise to the clean-up hook, and the
    // cameras draw their layers meanwhile.
    static void InitializeClass();
    static void CleanupClass();
};

// What a camera calls at the end of its render: its own enabled GUILayer's render.
void RenderCameraGUILayer(Camera& camera);
