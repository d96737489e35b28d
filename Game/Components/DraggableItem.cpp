/*
 * Runs one drag of a canvas item from press to release. OnBeginDrag records the starting place and
 * the grab offset, OnDrag moves the item and its companion by that offset, and OnEndDrag either
 * snaps the item onto the target or hands over to PutBack. The static draggedObject is shared by
 * all items and is set only between a begin and an end or return. canDrag gates the begin and the
 * moves, and a snap clears it until Unlock. The stored references are optional, so each is tested
 * with IsAlive before use.
 */
#include "Game/Components/DraggableItem.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "UI/Controls/Selectable.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/EventInterfaces.h"
#include "UI/EventSystem/UIClassRegistration.h"

namespace Game
{
namespace api = OrvexEngine;
namespace es = OrvexEngine::EventSystems;

// The field has no initializer of its own, so without this a new item would have no defined answer
// to whether it can be dragged.
void DraggableItem::Construct() { canDrag = true; }

void DraggableItem::Start()
{
    startPosition = get_transform()->get_position();
    startParent = get_transform()->get_parent();
}

void DraggableItem::OnBeginDrag(es::PointerEventData* eventData)
{
    if (!canDrag)
        return;
    if (IsAlive(selectable.Get()))
        selectable->set_interactable(false);
    draggedObject = get_gameObject();
    // Records the place again, so a return goes to where this drag began and not to where the item
    // first stood. It must come before the offset below, which is taken from startPosition.
    Start();
    if (IsAlive(hideWhileDragging.Get()))
        hideWhileDragging->SetActive(false);
    // Pressed at (110, 105) with the item at (100, 100), the offset is (10, 5); a pointer at (310,
    // 205) then puts the item at (300, 200), with no jump to the pointer.
    pointerOffset = api::Vector2(eventData->pressPosition.x - startPosition.x, eventData->pressPosition.y - startPosition.y);
    if (IsAlive(target.Get()))
        target->get_gameObject()->SetActive(true);
}

void DraggableItem::OnDrag(es::PointerEventData* eventData)
{
    if (!canDrag)
        return;
    if (IsAlive(watchedBehaviour.Get()))
        watchedBehaviour->set_enabled(false);
    // The depth becomes 0 during the drag; PutBack restores the recorded one.
    const api::Vector3 p(eventData->position.x - pointerOffset.x, eventData->position.y - pointerOffset.y, 0.0f);
    get_transform()->set_position(p);
    if (IsAlive(companion.Get()))
        companion->get_transform()->set_position(p);
}

void DraggableItem::PutBack()
{
    // A new parent means something else has taken the item, so its position, the companion and the
    // hidden object are all left alone.
    if (get_transform()->get_parent().Get() != startParent.Get())
        return;
    get_transform()->set_position(startPosition);
    if (IsAlive(companion.Get()))
        companion->get_transform()->set_position(startPosition);
    if (IsAlive(hideWhileDragging.Get()))
        hideWhileDragging->SetActive(true);
}

void DraggableItem::OnEndDrag(es::PointerEventData*)
{
    draggedObject = ScriptRef<api::GameObject>();
    if (IsAlive(target.Get()))
    {
        // The comparison is strict: at exactly 400 units the item goes back.
        if (api::Vector3::Distance(get_transform()->get_localPosition(), target->get_localPosition()) < kSnapDistance)
        {
            get_transform()->set_position(target->get_position());
            canDrag = false;
            // Leaves before the controls are restored, so a snapped item keeps its selectable and
            // watched behaviour off and the hidden object hidden.
            return;
        }
    }
    PutBack();
    if (IsAlive(watchedBehaviour.Get()))
        watchedBehaviour->set_enabled(true);
    if (IsAlive(selectable.Get()))
        selectable->set_interactable(true);
}

// canDrag is not touched: an item returned after a snap stays locked until Unlock.
void DraggableItem::ReturnToStart()
{
    draggedObject = ScriptRef<api::GameObject>();
    PutBack();
    if (IsAlive(watchedBehaviour.Get()))
        watchedBehaviour->set_enabled(true);
    if (IsAlive(target.Get()))
        target->get_gameObject()->SetActive(false);
}

void DraggableItem::Unlock()
{
    canDrag = true;
    if (IsAlive(selectable.Get()))
        selectable->set_interactable(true);
}

void RegisterDraggableItemClass()
{
    // Registering twice is harmless to the class: a second call finds it by name and leaves.
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "DraggableItem") != nullptr)
        return;
    const uint32_t pub = kScriptFieldPublic;
    const ScriptType object = ScriptTypeOf(api::ScriptClassOf<api::GameObject>());
    ScriptClass* klass = api::RegisterScriptClassOf<DraggableItem>(image, "", "DraggableItem", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "companion", object, pub, ScriptFieldOffset(&DraggableItem::companion));
    ScriptAddField(klass, "hideWhileDragging", object, pub, ScriptFieldOffset(&DraggableItem::hideWhileDragging));
    ScriptAddField(klass, "selectable", ScriptTypeOf(api::ScriptClassOf<api::UI::Selectable>()), pub, ScriptFieldOffset(&DraggableItem::selectable));
    ScriptAddField(klass, "watchedBehaviour", ScriptTypeOf(api::ScriptClassOf<api::Behaviour>()), pub,
                   ScriptFieldOffset(&DraggableItem::watchedBehaviour));
    ScriptAddField(klass, "target", ScriptTypeOf(api::ScriptClassOf<api::Transform>()), pub, ScriptFieldOffset(&DraggableItem::target));
    ScriptAddVoidMethod<DraggableItem, &DraggableItem::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<DraggableItem, &DraggableItem::Start>(klass, "Start");
    ScriptAddVoidMethod<DraggableItem, &DraggableItem::ReturnToStart>(klass, "ReturnToStart");
    ScriptAddVoidMethod<DraggableItem, &DraggableItem::Unlock>(klass, "Unlock");
    es::ImplementInterface<es::IBeginDragHandler, DraggableItem>(klass);
    es::ImplementInterface<es::IDragHandler, DraggableItem>(klass);
    es::ImplementInterface<es::IEndDragHandler, DraggableItem>(klass);
}
} // namespace Game
