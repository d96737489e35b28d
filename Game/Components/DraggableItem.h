// DraggableItem: a canvas object the player drags onto a target spot. Released closer than 400
// units to the target (measured between local positions, so item and target should share a
// parent), it snaps onto the target and stays locked there until Unlock; released elsewhere it
// goes back to where the drag began, unless it was re-parented meanwhile. While it is dragged a
// companion follows it, one object is hidden, the target is shown, one watched behaviour is off
// and its selectable is not interactable. Main thread.
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Vector.h"

namespace OrvexEngine
{
namespace UI
{
struct Selectable;
}
namespace EventSystems
{
struct PointerEventData;
}
} // namespace OrvexEngine

namespace Game
{
struct DraggableItem : OrvexEngine::MonoBehaviour
{
    static constexpr float kSnapDistance = 400.0f;

    OrvexEngine::Vector3 startPosition; // world position
    ScriptRef<OrvexEngine::Transform> startParent;
    ScriptRef<OrvexEngine::GameObject> companion;          // stored, optional
    ScriptRef<OrvexEngine::GameObject> hideWhileDragging;  // stored, optional
    ScriptRef<OrvexEngine::UI::Selectable> selectable;     // stored, optional
    ScriptRef<OrvexEngine::Behaviour> watchedBehaviour;    // stored, optional
    ScriptRef<OrvexEngine::Transform> target;              // stored, optional
    bool canDrag;
    OrvexEngine::Vector2 pointerOffset;

    // The object being dragged, of any item; none between drags.
    static inline ScriptRef<OrvexEngine::GameObject> draggedObject;

    void Construct();
    void Start();
    void OnBeginDrag(OrvexEngine::EventSystems::PointerEventData* eventData);
    void OnDrag(OrvexEngine::EventSystems::PointerEventData* eventData);
    void OnEndDrag(OrvexEngine::EventSystems::PointerEventData* eventData);
    // Back to the start (when still under its start parent), the watched behaviour on and the
    // target hidden; the selectable is left as it is.
    void ReturnToStart();
    // Draggable again, and its selectable interactable.
    void Unlock();

private:
    void PutBack();
};

void RegisterDraggableItemClass();
} // namespace Game
