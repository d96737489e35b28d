// GraphicRaycaster: the raycaster of a canvas. For a pointer on its display and inside the
// viewport it finds the canvas's drawn, unculled raycast-target graphics whose rect holds the
// point and whose own filters along the parent chain accept it, topmost first; it drops graphics
// facing away (when asked) and, on a canvas drawn by a camera, graphics behind the camera or
// behind the nearest 3D or 2D physics object of the blocking mask. It orders itself against other
// raycasters by the canvas: an overlay canvas by its sorting order and its root's render order,
// any other by its camera. The sort list is class-wide (main thread, not re-entrant).
#pragma once

#include "UI/Core/Graphic.h"
#include "UI/EventSystem/BaseRaycaster.h"

namespace OrvexEngine::UI
{
struct GraphicRaycaster : EventSystems::BaseRaycaster
{
    using Ops = EventSystems::BaseRaycasterOps;

    enum class BlockingObjects : int32_t
    {
        None = 0,
        TwoD = 1,
        ThreeD = 2,
        All = 3,
    };

    // Stored (older data names them "ignoreReversedGraphics" and "blockingObjects").
    bool m_IgnoreReversedGraphics;
    BlockingObjects m_BlockingObjects;
    int32_t m_BlockingMask;
    // Not stored.
    ScriptRef<Canvas> m_Canvas;
    std::vector<ScriptRef<Graphic>> m_RaycastResults;

    void Construct();

    bool get_ignoreReversedGraphics() const { return m_IgnoreReversedGraphics; }
    void set_ignoreReversedGraphics(bool value) { m_IgnoreReversedGraphics = value; }
    BlockingObjects get_blockingObjects() const { return m_BlockingObjects; }
    void set_blockingObjects(BlockingObjects value) { m_BlockingObjects = value; }
    ScriptRef<Canvas> get_canvas();

    using EventSystems::BaseRaycaster::Raycast;
    void RaycastImpl(EventSystems::PointerEventData* eventData, EventSystems::RaycastResultList& resultAppendList);
    // The canvas's graphics under the point, topmost first, appended to the list.
    static void Raycast(Canvas* canvas, Camera* eventCamera, Vector2 pointerPosition, std::vector<ScriptRef<Graphic>>& results);
    // None over the screen; a camera canvas's camera (none without one); a world canvas's camera,
    // or the main camera.
    ScriptRef<Camera> get_eventCameraImpl();
    int32_t get_sortOrderPriorityImpl();
    int32_t get_renderOrderPriorityImpl();
};

void RegisterGraphicRaycasterClass();
} // namespace OrvexEngine::UI
