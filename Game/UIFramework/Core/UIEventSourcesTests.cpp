// The UI event sources against the script host: the messages each source sends through a hub for
// its control's or the pointer's events, and the drag source's copy, hiding and cancelling.
#include "Game/UIFramework/Core/UIEventSources.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/EventInterfaces.h"
#include "UI/EventSystem/UIClassRegistration.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uieventsourcetests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace es = OrvexEngine::EventSystems;

// Every message the hub delivers: "<name>/<argument count>".
std::vector<std::string>& Heard()
{
    // The function-local static is one list shared by all tests in the process, so SourceFixture
    // clears it before each use.
    static std::vector<std::string> heard;
    return heard;
}

// Test receiver that writes down each delivery as text, so a test can compare names, argument
// counts and order in one vector comparison. A press sent with the prefix Seat is recorded as
// SeatPress/0.
struct ListeningReceiver : MessageReceiver
{
    // The sender and the argument values are dropped. A null argument array counts as 0, so it
    // looks the same here as an empty one.
    void ReceiveMessage(ScriptString* name, ScriptObject*, ScriptArray* args)
    {
        Heard().push_back(Utf8(name) + "/" + std::to_string(args != nullptr ? ScriptArrayLength(args) : 0));
    }
};

// Registers the listener class on the first call and finds it by name on later ones, since several
// fixtures in one process ask for it.
ScriptClass* ListenerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "EventSourceListener"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<ListeningReceiver>(image, "", "EventSourceListener", MessageReceiverClass());
    AddMessageReceiverMembers<ListeningReceiver, &ListeningReceiver::ReceiveMessage>(klass);
    return klass;
}

// A hub with a listening receiver, an input manager the test presses keys on, and game objects
// with rect transforms.
struct SourceFixture
{
    // Declared first and so destroyed last: the scope is still there while the destructor body
    // removes the objects and while the input manager goes away.
    GameScope scope;
    InputManager input{ kMemDefault };
    Object* savedInput = nullptr;
    // Instance ids rather than pointers, because an object may already be gone when the fixture
    // ends; looking up its id then gives null and it is skipped.
    std::vector<int32_t> made;

    // Swaps in the fixture's own input manager and keeps the previous one for the destructor. The
    // hub and the listener share one object, which is made through the scope and so is not listed
    // in made.
    SourceFixture()
    {
        Heard().clear();
        input.ResetToDefaults();
        savedInput = GetGameManager(kInputManagerSlot);
        SetGameManager(kInputManagerSlot, &input);
        ::GameObject* hubObject = scope.Make("Hub");
        bindingstest::AddScript(*hubObject, MessageHubClass());
        bindingstest::AddScript(*hubObject, ListenerClass());
    }
    // Objects go in reverse order of creation, children before the parents they were attached to.
    // The saved input manager must be put back here, because the slot would otherwise point at a
    // member that dies with the fixture.
    ~SourceFixture()
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
        SetGameManager(kInputManagerSlot, savedInput);
    }

    // Makes the native object, records it for cleanup and returns its script wrapper. Passing
    // false to SetParent keeps the local placement instead of preserving the world position.
    ScriptRef<api::GameObject> Rect(const char* name, api::GameObject* parent = nullptr)
    {
        ::GameObject* go = CreateGameObject(name, "RectTransform", nullptr);
        made.push_back(go->GetInstanceID());
        ScriptRef<api::GameObject> managed(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(go)));
        if (parent != nullptr)
            managed->get_transform()->SetParent(parent->get_transform().Get(), false);
        return managed;
    }

    // Adds the script by class name and casts without a check, so className has to name the class
    // of T. The prefix is set before the test runs a frame or raises an event, so every message
    // carries it.
    template<class T>
    T* AddSource(api::GameObject* go, const char* className, const char* prefix)
    {
        auto* native = static_cast<::GameObject*>(GetNativeObjectOfWrapper(go));
        T* source = static_cast<T*>(bindingstest::AddScript(*native, GameClass(className))->GetInstance());
        source->messagePrefix = ScriptStringNew(prefix);
        return source;
    }

    // Builds event data by hand with just the dragged object and the position filled in. A null
    // dragged object is allowed and is what the pointer tests pass.
    ScriptRef<es::PointerEventData> Pointer(api::GameObject* dragged, float x = 0.0f, float y = 0.0f)
    {
        ScriptRef<es::PointerEventData> data = es::PointerEventData::New(nullptr);
        data->pointerDrag = ScriptRef<api::GameObject>(dragged);
        data->position = api::Vector2(x, y);
        return data;
    }
};

// The engine's event system reaches the handlers through their interface tables.
void BeginDrag(DragEventSource* s, es::PointerEventData* d) { es::InterfaceOpsFor<es::IBeginDragHandler>(s)->OnBeginDrag(s, d); }
void Drag(DragEventSource* s, es::PointerEventData* d) { es::InterfaceOpsFor<es::IDragHandler>(s)->OnDrag(s, d); }
// Takes the route of the event system through OnEndDrag, unlike the source's own EndDrag member,
// which has the same name but takes no event data.
void EndDrag(DragEventSource* s, es::PointerEventData* d) { es::InterfaceOpsFor<es::IEndDragHandler>(s)->OnEndDrag(s, d); }

// Counts exact matches, argument count included, and ignores order.
size_t CountHeard(const std::string& entry)
{
    return size_t(std::count(Heard().begin(), Heard().end(), entry));
}
} // namespace uieventsourcetests

using namespace uieventsourcetests;

// Plays a whole visit of the pointer: enter, press, three frames of holding, release, click and
// exit. Held messages are checked by count and the others by order.
TEST(UIEventSources, PointerEventsBecomeMessagesAndHoldingRepeats)
{
    SourceFixture f;
    ScriptRef<api::GameObject> target = f.Rect("Target");
    auto* source = f.AddSource<PointerEventSource>(target.Get(), "PointerEventSource", "Seat");
    ScriptRef<es::PointerEventData> data = f.Pointer(nullptr);
    es::InterfaceOpsFor<es::IPointerEnterHandler>(source)->OnPointerEnter(source, data.Get());
    es::InterfaceOpsFor<es::IPointerDownHandler>(source)->OnPointerDown(source, data.Get());
    EXPECT_TRUE(source->pressed);
    EXPECT_TRUE(source->hovered);
    f.scope.Frames(3, 0.02);
    EXPECT_EQ(CountHeard("SeatHeld/0"), 3u) << "one held message a frame while pressed";
    EXPECT_GT(source->holdTime, 0.0f);
    es::InterfaceOpsFor<es::IPointerUpHandler>(source)->OnPointerUp(source, data.Get());
    es::InterfaceOpsFor<es::IPointerClickHandler>(source)->OnPointerClick(source, data.Get());
    es::InterfaceOpsFor<es::IPointerExitHandler>(source)->OnPointerExit(source, data.Get());
    // Two more frames run so that a source still believing itself pressed would push the held
    // count past 3 and give a hold time above zero.
    f.scope.Frames(2);
    EXPECT_EQ(CountHeard("SeatHeld/0"), 3u) << "no held message after the release";
    EXPECT_EQ(source->holdTime, 0.0f);
    EXPECT_FALSE(source->hovered);
    // Takes the held messages out, leaving just the one-off events in the order they arrived.
    const std::vector<std::string> others = [] {
        std::vector<std::string> rest;
        for (const std::string& h : Heard())
            if (h != "SeatHeld/0")
                rest.push_back(h);
        return rest;
    }();
    EXPECT_EQ(others, (std::vector<std::string>{ "SeatEnter/0", "SeatPress/0", "SeatRelease/0", "SeatClick/0", "SeatExit/0" }));

    // The typed form hands out the hub as its type argument, and refuses another type.
    EXPECT_NE(static_cast<TypedPointerEventSource<MessageHub>*>(source)->TypedHub().Get(), nullptr);
    // TypedPointerEventSource adds no fields, so the same source can be viewed through different
    // type arguments. The hub on the scene is a MessageHub and not a ListeningReceiver, so the
    // checked cast raises.
    EXPECT_EQ(bindingstest::Catch([&] { static_cast<TypedPointerEventSource<ListeningReceiver>*>(source)->TypedHub(); }).className,
              "System.InvalidCastException");
}

// Both events arrive before the next frame, so the update that follows finds the source released:
// no held message is sent and the hold time stays at zero. The handlers are called directly here
// rather than through the interface tables.
TEST(UIEventSources, PressAndReleaseInOneFrameLeaveNoHoldTime)
{
    SourceFixture f;
    auto* source = f.AddSource<PointerEventSource>(f.Rect("Target").Get(), "PointerEventSource", "Chip");
    ScriptRef<es::PointerEventData> data = f.Pointer(nullptr);
    source->OnPointerDown(data.Get());
    source->OnPointerUp(data.Get());
    f.scope.Frame(0.02);
    EXPECT_EQ(Heard(), (std::vector<std::string>{ "ChipPress/0", "ChipRelease/0" }));
    EXPECT_EQ(source->holdTime, 0.0f);
}

// A canvas (the drag layer) holding a panel with the dragged card and its drag source.
struct DragFixture : SourceFixture
{
    ScriptRef<api::GameObject> canvas;
    ScriptRef<api::GameObject> card;
    DragEventSource* source = nullptr;

    // The negative width of -40 lets the drag test tell an absolute size from a copied one. The
    // hide flag is set before the first frame.
    explicit DragFixture(bool hide)
    {
        canvas = Rect("Canvas");
        canvas->AddComponent<api::Canvas>();
        ScriptRef<api::GameObject> panel = Rect("Panel", canvas.Get());
        card = Rect("Card", panel.Get());
        card->GetComponent<api::RectTransform>()->set_sizeDelta(api::Vector2(-40.0f, 60.0f));
        source = AddSource<DragEventSource>(card.Get(), "DragEventSource", "Card");
        source->hideSource = hide;
        scope.Frame(0.02); // Start finds the drag layer
    }

    ScriptRef<api::GameObject> Icon() { return api::GameObject::Find(ScriptStringNew("DragIcon").Get()); }
    // The fixture adds no canvas group to the card, so a card without a live one is read as fully
    // opaque, 1.0.
    float CardAlpha()
    {
        ScriptRef<api::CanvasGroup> group = card->GetComponent<api::CanvasGroup>();
        return IsAlive(group.Get()) ? group->get_alpha() : 1.0f;
    }
};

// Follows one full drag with hiding on, checking the copy after the begin, its position after the
// drag, and the clean-up after the end.
TEST(UIEventSources, DragMovesATranslucentCopyOnTheCanvasAndHidesTheSource)
{
    DragFixture f(true);
    // The card sits in a panel below the canvas, so this shows that the layer is the canvas and
    // not the direct parent.
    EXPECT_EQ(f.source->dragLayer.Get(), f.canvas->get_transform().Get());
    ScriptRef<es::PointerEventData> data = f.Pointer(f.card.Get(), 100.0f, 200.0f);
    BeginDrag(f.source, data.Get());
    // Held in a local reference so the copy can still be asked about after the drag has ended.
    ScriptRef<api::GameObject> icon = f.source->icon;
    ASSERT_TRUE(IsAlive(icon.Get()));
    EXPECT_EQ(Utf8(icon->get_name()), "DragIcon");
    EXPECT_EQ(icon->get_transform()->get_parent().Get(), f.canvas->get_transform().Get());
    EXPECT_FALSE(icon->GetComponent<DragEventSource>()->get_enabled()) << "the copy starts no drag of its own";
    ScriptRef<api::CanvasGroup> iconGroup = icon->GetComponent<api::CanvasGroup>();
    ASSERT_TRUE(IsAlive(iconGroup.Get()));
    EXPECT_FLOAT_EQ(iconGroup->get_alpha(), 0.5f);
    // A copy that blocked raycasts would sit under the pointer and hide the objects beneath it
    // from the event system.
    EXPECT_FALSE(iconGroup->get_blocksRaycasts());
    const api::Rect size = icon->GetComponent<api::RectTransform>()->get_rect();
    EXPECT_FLOAT_EQ(size.get_width(), 40.0f) << "the absolute width of the source's rectangle";
    EXPECT_FLOAT_EQ(size.get_height(), 60.0f);
    EXPECT_FLOAT_EQ(f.CardAlpha(), 0.0f);

    Drag(f.source, data.Get());
    const api::Vector3 at = icon->get_transform()->get_position();
    EXPECT_FLOAT_EQ(at.x, 100.0f);
    EXPECT_FLOAT_EQ(at.y, 200.0f);

    EndDrag(f.source, data.Get());
    // A frame runs before the check, which leaves time for a destruction that takes effect at the
    // end of a frame.
    f.scope.Frame(0.02);
    EXPECT_FALSE(IsAlive(icon.Get())) << "the copy is destroyed";
    EXPECT_FLOAT_EQ(f.CardAlpha(), 1.0f) << "the saved opacity is back";
    // Begin and drag carry the event data, hence the 1, while the end carries nothing.
    EXPECT_EQ(Heard(), (std::vector<std::string>{ "CardBeginDrag/1", "CardDrag/1", "CardEndDrag/0" }));
}

// Cancels by key in mid-drag, then delivers the end and drag events that can still arrive from the
// event system, which must change nothing.
TEST(UIEventSources, BackKeyCancelsADragOnceAndTheEnginesEndDragSendsNothingMore)
{
    DragFixture f(true);
    ScriptRef<es::PointerEventData> data = f.Pointer(f.card.Get(), 10.0f, 10.0f);
    BeginDrag(f.source, data.Get());
    Drag(f.source, data.Get());
    ScriptRef<api::GameObject> icon = f.source->icon;
    ASSERT_TRUE(IsAlive(icon.Get()));
    // The key is down for one frame and up for the next, so the source sees a single press.
    f.input.SetKeyState(27, true);
    f.scope.Frame(0.02);
    f.input.SetKeyState(27, false);
    f.scope.Frame(0.02);
    EXPECT_FALSE(IsAlive(icon.Get()));
    EXPECT_FALSE(f.source->dragging);
    EXPECT_FLOAT_EQ(f.CardAlpha(), 1.0f);
    EXPECT_EQ(CountHeard("CardEndDrag/0"), 1u);
    EndDrag(f.source, data.Get());
    Drag(f.source, data.Get());
    EXPECT_EQ(CountHeard("CardEndDrag/0"), 1u) << "the engine's own end-drag sends nothing more";
    EXPECT_EQ(CountHeard("CardDrag/1"), 1u) << "no drag messages once cancelled";
    EXPECT_FLOAT_EQ(f.CardAlpha(), 1.0f);
}

// With no dragged object there is nothing to copy, yet the drag counts as running and its messages
// go out. The second end event shows that the end message is sent once per drag.
TEST(UIEventSources, DragWithoutADraggedObjectStillSendsItsMessages)
{
    DragFixture f(true);
    ScriptRef<es::PointerEventData> data = f.Pointer(nullptr, 5.0f, 5.0f);
    BeginDrag(f.source, data.Get());
    EXPECT_TRUE(f.source->dragging);
    EXPECT_FALSE(IsAlive(f.source->icon.Get())) << "no copy";
    Drag(f.source, data.Get());
    EndDrag(f.source, data.Get());
    EndDrag(f.source, data.Get());
    EXPECT_EQ(Heard(), (std::vector<std::string>{ "CardBeginDrag/1", "CardDrag/1", "CardEndDrag/0" }));
}

// Sets up four kinds of control plus a source with none, then triggers them one after another; the
// expected list follows that order. The button and the input field sit on a child of their
// source's object, the toggle and the slider on the object itself.
TEST(UIEventSources, ControlsBelowTheSourceSendTheSharedMessage)
{
    SourceFixture f;
    ScriptRef<api::GameObject> buttonRoot = f.Rect("ButtonRoot");
    ScriptRef<api::GameObject> buttonObject = f.Rect("Button", buttonRoot.Get());
    ScriptRef<api::UI::Button> button = buttonObject->AddComponent<api::UI::Button>();
    f.AddSource<ButtonEventSource>(buttonRoot.Get(), "ButtonEventSource", "Fold");

    ScriptRef<api::GameObject> inputRoot = f.Rect("InputRoot");
    ScriptRef<api::GameObject> inputObject = f.Rect("Input", inputRoot.Get());
    ScriptRef<api::UI::InputField> input = inputObject->AddComponent<api::UI::InputField>();
    f.AddSource<InputEventSource>(inputRoot.Get(), "InputEventSource", "Name");

    ScriptRef<api::GameObject> toggleObject = f.Rect("Toggle");
    ScriptRef<api::UI::Toggle> toggle = toggleObject->AddComponent<api::UI::Toggle>();
    auto* toggleSource = f.AddSource<ToggleEventSource>(toggleObject.Get(), "ToggleEventSource", "Mute");

    ScriptRef<api::GameObject> sliderObject = f.Rect("Slider");
    ScriptRef<api::UI::Slider> slider = sliderObject->AddComponent<api::UI::Slider>();
    ScriptRef<api::GameObject> labelObject = f.Rect("Label", sliderObject.Get());
    ScriptRef<api::UI::Text> label = labelObject->AddComponent<api::UI::Text>();
    auto* sliderSource = f.AddSource<SliderEventSource>(sliderObject.Get(), "SliderEventSource", "Bet");
    sliderSource->labelSuffix = ScriptStringNew(" chips");

    ScriptRef<api::GameObject> bare = f.Rect("Bare");
    auto* silent = f.AddSource<ToggleEventSource>(bare.Get(), "ToggleEventSource", "Silent");
    f.scope.Frame(0.02); // the sources start

    button->get_onClick()->Invoke();
    input->set_text(ScriptStringNew("Ann").Get());
    input->set_text(ScriptStringNew("Ann").Get()); // the same text changes nothing
    // Setting the opposite of the current state guarantees a change, whatever state a new toggle
    // starts in.
    toggleSource->SetIsOn(!toggleSource->GetIsOn());
    // The upper limit is raised first because a slider clamps its value to its range, and 42 would
    // not fit the default one. Raising it sends no message of its own: the list below holds a
    // single BetChanged.
    slider->set_maxValue(100.0f);
    slider->set_value(42.0f);
    silent->SetIsOn(true);
    EXPECT_FALSE(silent->GetIsOn()) << "no toggle: false, and setting does nothing";
    EXPECT_EQ(Heard(), (std::vector<std::string>{ "FoldChanged/0", "NameChanged/0", "MuteChanged/0", "BetChanged/0" }));
    // The value 42 in the default format followed by the suffix set above.
    EXPECT_EQ(Utf8(label->get_text()), "42 chips");
}

// The label is optional: the slider has no text below it, and the change must still reach the hub.
// The value 0.5 lies inside the default range, so no limit has to be changed first.
TEST(UIEventSources, SliderWithoutALabelStillSends)
{
    SourceFixture f;
    ScriptRef<api::GameObject> sliderObject = f.Rect("Slider");
    ScriptRef<api::UI::Slider> slider = sliderObject->AddComponent<api::UI::Slider>();
    f.AddSource<SliderEventSource>(sliderObject.Get(), "SliderEventSource", "Raise");
    f.scope.Frame(0.02);
    slider->set_value(0.5f);
    EXPECT_EQ(Heard(), (std::vector<std::string>{ "RaiseChanged/0" }));
}

// The message takes the Forward suffix instead of the shared Changed one. The listener records
// counts, so this checks that one argument arrives, not which one.
TEST(UIEventSources, ForwardSendsItsValue)
{
    SourceFixture f;
    auto* forward = f.AddSource<ForwardEventSource>(f.Rect("Forward").Get(), "ForwardEventSource", "Table");
    ScriptRef<ScriptString> value = ScriptStringNew("seat 3");
    forward->Forward(value.Get());
    EXPECT_EQ(Heard(), (std::vector<std::string>{ "TableForward/1" }));
}
