/*
 * Drives a DraggableItem through its begin, drag and end handlers and checks where it lands and
 * what state its controls are left in. Each test builds a DragFixture, whose Drag sends a begin
 * and one move and whose Release sends the end. The item starts at x 100 and the target at x 600
 * on the same height, so the release position alone decides between a snap and a return.
 */
#include "Game/Components/DraggableItem.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "UI/Controls/Selectable.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/EventInterfaces.h"
#include "UI/EventSystem/UIClassRegistration.h"

#include <gtest/gtest.h>

namespace draggableitemtests
{
using namespace Game;
using namespace gamecomponenttest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace es = OrvexEngine::EventSystems;

// An item and its target under one board, with every optional reference set.
struct DragFixture
{
    // Declared first because the initializers below create their objects through it; members are
    // initialized in declaration order.
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> board = scope.MakeRectObject("Board");
    // Item and target are both children of the board, so the local distance the item measures can
    // be compared with the world positions used here.
    ScriptRef<api::GameObject> itemObject = scope.MakeRectObject("Chip", board.Get());
    ScriptRef<api::GameObject> targetObject = scope.MakeRectObject("Spot", board.Get());
    ScriptRef<api::GameObject> companion = scope.MakeRectObject("Shadow", board.Get());
    ScriptRef<api::GameObject> hidden = scope.MakeRectObject("Hint", board.Get());
    ScriptRef<ui::Button> button = itemObject->AddComponent<ui::Button>();
    ScriptRef<ui::Button> watched = board->AddComponent<ui::Button>();
    ScriptRef<DraggableItem> item;

    DragFixture()
    {
        itemObject->get_transform()->set_position(api::Vector3(100, 100, 0));
        targetObject->get_transform()->set_position(api::Vector3(600, 100, 0));
        // Hidden at the start, so that a test can see the drag itself show it.
        targetObject->SetActive(false);
        item = Add<DraggableItem>(itemObject.Get(), "DraggableItem");
        item->companion = companion;
        item->hideWhileDragging = hidden;
        item->selectable = ScriptRef<ui::Selectable>(button.Get());
        item->watchedBehaviour = ScriptRef<api::Behaviour>(watched.Get());
        item->target = targetObject->get_transform();
        scope.Frame(0.02); // Start
    }

    // The two points are kept apart because the begin handler reads only the press position and
    // the move handler only the current one.
    ScriptRef<es::PointerEventData> Pointer(api::Vector2 press, api::Vector2 at)
    {
        ScriptRef<es::PointerEventData> data = es::PointerEventData::New(nullptr);
        data->pressPosition = press;
        data->position = at;
        return data;
    }
    // Through the interface tables, as the event system calls them.
    void Drag(api::Vector2 from, api::Vector2 to)
    {
        ScriptRef<es::PointerEventData> data = Pointer(from, to);
        es::InterfaceOpsFor<es::IBeginDragHandler>(item.Get())->OnBeginDrag(item.Get(), data.Get());
        es::InterfaceOpsFor<es::IDragHandler>(item.Get())->OnDrag(item.Get(), data.Get());
    }
    // The points are left at zero, since the end handler does not read its event data: the item's
    // own position decides the outcome.
    void Release() { es::InterfaceOpsFor<es::IEndDragHandler>(item.Get())->OnEndDrag(item.Get(), Pointer({}, {}).Get()); }
    api::Vector3 Position() { return itemObject->get_transform()->get_position(); }
};

TEST(DraggableItem, WhileDraggedTheControlsChangeAndTheCompanionFollows)
{
    DragFixture f;
    f.Drag(api::Vector2(110, 105), api::Vector2(310, 205)); // grabbed 10, 5 off its centre
    // The pointer's (310, 205) less the grab offset (10, 5).
    EXPECT_EQ(f.Position(), api::Vector3(300, 200, 0));
    EXPECT_EQ(f.companion->get_transform()->get_position(), api::Vector3(300, 200, 0));
    EXPECT_EQ(DraggableItem::draggedObject.Get(), f.itemObject.Get());
    EXPECT_FALSE(f.button->get_interactable());
    EXPECT_FALSE(f.watched->get_enabled());
    EXPECT_FALSE(f.hidden->get_activeSelf());
    EXPECT_TRUE(f.targetObject->get_activeSelf());
    f.Release();
    // Here the release snaps, being about 316 units from the target, but the shared reference is
    // cleared on either outcome.
    EXPECT_EQ(DraggableItem::draggedObject.Get(), nullptr);
}

TEST(DraggableItem, ReleasedBelow400UnitsItSnapsOtherwiseItGoesBack)
{
    const struct
    {
        float releaseX;
        // The distances to x 600 are 399.9, 400, 0 and 400, so the limit is tried from just inside
        // and exactly on it, on both sides of the target.
        bool snaps;
    } cases[] = { { 200.1f, true }, { 200.0f, false }, { 600.0f, true }, { 1000.0f, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.releaseX);
        // A new fixture for each case, since a snap locks the item and would spoil the next one.
        DragFixture f;
        f.Drag(api::Vector2(100, 100), api::Vector2(c.releaseX, 100));
        f.Release();
        if (c.snaps)
        {
            EXPECT_EQ(f.Position(), api::Vector3(600, 100, 0));
            EXPECT_FALSE(f.item->canDrag);
            EXPECT_FALSE(f.button->get_interactable()) << "locked at the target as the drag left it";
            EXPECT_FALSE(f.watched->get_enabled());
        }
        else
        {
            EXPECT_EQ(f.Position(), api::Vector3(100, 100, 0));
            EXPECT_EQ(f.companion->get_transform()->get_position(), api::Vector3(100, 100, 0));
            EXPECT_TRUE(f.hidden->get_activeSelf());
            EXPECT_TRUE(f.item->canDrag);
            EXPECT_TRUE(f.button->get_interactable());
            EXPECT_TRUE(f.watched->get_enabled());
        }
    }
}

TEST(DraggableItem, ASnappedItemIgnoresDragsUntilUnlocked)
{
    DragFixture f;
    // Ends 10 units short of the target, so the release moves it on to x 600.
    f.Drag(api::Vector2(100, 100), api::Vector2(590, 100));
    f.Release();
    ASSERT_FALSE(f.item->canDrag);
    // Both handlers leave at once while canDrag is false, so the item does not follow the pointer.
    f.Drag(api::Vector2(600, 100), api::Vector2(0, 0));
    EXPECT_EQ(f.Position(), api::Vector3(600, 100, 0));
    f.item->Unlock();
    EXPECT_TRUE(f.button->get_interactable());
    // This drag starts at x 600, so its recorded start is the target's place and not the first x
    // 100. At x 1500 the item is 900 units away, too far to snap.
    f.Drag(api::Vector2(600, 100), api::Vector2(1500, 100));
    EXPECT_EQ(f.Position(), api::Vector3(1500, 100, 0));
    f.Release();
    EXPECT_EQ(f.Position(), api::Vector3(600, 100, 0)) << "back to where this drag began";
}

TEST(DraggableItem, AReparentedItemStaysWhereItIsButGetsItsControlsBack)
{
    DragFixture f;
    ScriptRef<api::GameObject> tray = f.scope.MakeRectObject("Tray");
    f.Drag(api::Vector2(100, 100), api::Vector2(1500, 100));
    // Re-parented in the middle of the drag, keeping its world position, so the parent no longer
    // matches the one recorded at the begin.
    f.itemObject->get_transform()->SetParent(tray->get_transform().Get(), true);
    f.Release();
    EXPECT_EQ(f.Position(), api::Vector3(1500, 100, 0));
    // PutBack leaves before it shows this object again, while the end handler restores the button
    // and the watched behaviour on its own.
    EXPECT_FALSE(f.hidden->get_activeSelf());
    EXPECT_TRUE(f.button->get_interactable());
    EXPECT_TRUE(f.watched->get_enabled());

    // The parent still differs, so the item is not moved by this call either.
    f.item->ReturnToStart();
    EXPECT_EQ(f.Position(), api::Vector3(1500, 100, 0));
    EXPECT_FALSE(f.targetObject->get_activeSelf()) << "the return hides the target";
}

TEST(DraggableItem, ReturningToStartLeavesTheSelectableAsItIs)
{
    DragFixture f;
    f.Drag(api::Vector2(100, 100), api::Vector2(1500, 100));
    // Called with no release before it, as when a drag is cut short: it must clear the shared
    // reference itself.
    f.item->ReturnToStart();
    EXPECT_EQ(f.Position(), api::Vector3(100, 100, 0));
    EXPECT_TRUE(f.hidden->get_activeSelf());
    EXPECT_TRUE(f.watched->get_enabled());
    EXPECT_FALSE(f.targetObject->get_activeSelf());
    // The begin turned this off, and only a release without a snap or Unlock turns it on again.
    EXPECT_FALSE(f.button->get_interactable());
    EXPECT_EQ(DraggableItem::draggedObject.Get(), nullptr);
}
} // namespace draggableitemtests
