// Helpers for the canvas UI library's tests: a running script host with the script API's and the
// UI's classes registered, the engine's input manager and the platform's touch store driven by the
// test as the shell drives them, fake natives for the engine calls whose natives are not built
// yet, a raycaster that hits screen rectangles, and handler components that record every event
// they receive.
#pragma once

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/PlatformInputServices.h"
#include "Runtime/Bindings/PlatformInputServicesIOS.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"
#include "UI/EventSystem/UIEventSystem.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace uitest
{
namespace es = OrvexEngine::EventSystems;
using OrvexEngine::Vector2;

// ---- Input the engine reads ---------------------------------------------------------------------
struct InjectedInput
{
    bool mousePresent = true;
    bool touchSupported = true;
    int32_t operatingSystemFamily = 0;
};

inline InjectedInput& Injected()
{
    static InjectedInput input;
    return input;
}

namespace fakes
{
inline int32_t MousePresent() { return Injected().mousePresent ? 1 : 0; }
inline int32_t TouchSupported() { return Injected().touchSupported ? 1 : 0; }
inline int32_t OperatingSystemFamily() { return Injected().operatingSystemFamily; }
} // namespace fakes

// ---- Recording handlers ----------------------------------------------------------------------------
// Every event a recorder receives, as "<object name>.<operation>", in order.
inline std::vector<std::string>& Received()
{
    static std::vector<std::string> received;
    return received;
}

// Runs inside each recorded call, after recording it.
inline std::function<void(const std::string& objectName, const char* operation, es::BaseEventData* data)>& OnReceive()
{
    static std::function<void(const std::string&, const char*, es::BaseEventData*)> hook;
    return hook;
}

// The click count of every click, as "<object>:<count>" (a press sets it after its own
// pointer-down, so the click is where a press's count shows).
inline std::vector<std::string>& ClickCounts()
{
    static std::vector<std::string> counts;
    return counts;
}

struct RegisterUIFirst
{
    explicit RegisterUIFirst(void (*registerMore)())
    {
        RegisterScriptApiClasses();
        OrvexEngine::EventSystems::RegisterUIEventSystemClasses();
        if (registerMore != nullptr)
            registerMore();
    }
};

// The host with the UI registered, an input manager, the platform's touch store fed as the shell
// feeds it, and the fakes.
class UIScope : private RegisterUIFirst, public bindingstest::BindingsScope
{
public:
    // registerMore: the registration of the UI's further classes (the UI core's, say), run with
    // the event system's before the host starts.
    explicit UIScope(void (*registerMore)() = nullptr)
        : RegisterUIFirst(registerMore), m_Input(kMemDefault), m_SavedServices(GetPlatformInputServices())
    {
        // The UI's image is one of the game's assemblies, so that its serializable classes are
        // stored inside the components that hold them.
        Manager().GetAssemblyNames().push_back(core::string(OrvexEngine::EventSystems::kUIAssemblyName));
        Manager().AwakeAfterLoad(0);
        Injected() = InjectedInput();
        Received().clear();
        ClickCounts().clear();
        scriptapitest::FakeNative("OrvexEngine.Input::get_mousePresent()", &fakes::MousePresent);
        scriptapitest::FakeNative("OrvexEngine.Input::get_touchSupported()", &fakes::TouchSupported);
        scriptapitest::FakeNative("OrvexEngine.SystemInfo::get_operatingSystemFamily()", &fakes::OperatingSystemFamily);
        m_Input.ResetToDefaults();
        // Mouse buttons follow the test's presses only, never the touches.
        m_Input.SetSimulateMouseWithTouches(false);
        m_SavedInput = GetGameManager(kInputManagerSlot);
        SetGameManager(kInputManagerSlot, &m_Input);
        // Touches reach the scripts as on the device: the shell's touch events go into the
        // touch store, each frame takes its snapshot, and Input reads the snapshot.
        ResetTouchInputForTests();
        TouchInputServices touch;
        touch.screenWidth = [] { return int32_t(kScreenSize); };
        touch.screenHeight = [] { return int32_t(kScreenSize); };
        SetTouchInputServices(touch);
        InstallPlatformInputServices(ShellInputFunctions());
    }

    ~UIScope()
    {
        for (auto it = m_RectObjects.rbegin(); it != m_RectObjects.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
        OnReceive() = nullptr;
        es::EventSystem::set_current(nullptr);
        SetPlatformInputServices(m_SavedServices);
        SetTouchInputServices(TouchInputServices());
        ResetTouchInputForTests();
        SetGameManager(kInputManagerSlot, m_SavedInput);
        Injected() = InjectedInput();
    }

    ScriptRef<OrvexEngine::GameObject> MakeObject(const char* name, OrvexEngine::GameObject* parent = nullptr)
    {
        ::GameObject* nativeParent = parent != nullptr ? static_cast<::GameObject*>(GetNativeObjectOfWrapper(parent)) : nullptr;
        ::GameObject* go = Make(name, nativeParent);
        return ScriptRef<OrvexEngine::GameObject>(static_cast<OrvexEngine::GameObject*>(GetOrCreateScriptingWrapper(go)));
    }

    // The same with a rect transform instead of the plain transform.
    ScriptRef<OrvexEngine::GameObject> MakeRectObject(const char* name, OrvexEngine::GameObject* parent = nullptr)
    {
        ::GameObject* go = CreateGameObject(name, "RectTransform", nullptr);
        m_RectObjects.push_back(go->GetInstanceID());
        ScriptRef<OrvexEngine::GameObject> managed(static_cast<OrvexEngine::GameObject*>(GetOrCreateScriptingWrapper(go)));
        if (parent != nullptr)
            managed->get_transform()->SetParent(parent->get_transform().Get(), false);
        return managed;
    }

    InputManager& Input() { return m_Input; }

    // Mouse button b (0 left, 1 right, 2 middle) goes down or up before the next frame.
    void Mouse(int32_t button, bool down) { m_Input.SetKeyState(323 + button, down); }
    void MouseAt(Vector2 position) { m_Input.SetPointerPosition(position.x, position.y); }
    void Key(int32_t keyCode, bool down) { m_Input.SetKeyState(keyCode, down); }

    // The screen, in pixels and in the view's points alike (a power of two, so that the store's
    // conversion to pixels is exact).
    static constexpr float kScreenSize = 1024.0f;

    // The shell reports the test's finger f (any small number; the store hands out its own
    // finger ids, from 0 in the order the touches begin) at the screen position, in the phase.
    void Touch(int32_t finger, Vector2 at, OrvexEngine::TouchPhase phase)
    {
        static int identities[16];
        const void* identity = &identities[finger];
        PlatformTouch touch;
        touch.identity = identity;
        touch.phase = int32_t(phase);
        touch.timestamp = scripthosttest::Clock();
        touch.location[0] = at.x;
        touch.location[1] = kScreenSize - at.y; // the view's origin is its top left
        const auto last = m_TouchLocations.find(finger);
        touch.previousLocation[0] = last != m_TouchLocations.end() ? last->second.x : touch.location[0];
        touch.previousLocation[1] = last != m_TouchLocations.end() ? last->second.y : touch.location[1];
        touch.viewSize[0] = touch.viewSize[1] = kScreenSize;
        touch.tapCount = 1;
        m_TouchLocations[finger] = Vector2(touch.location[0], touch.location[1]);

        // The event's set of all touches still holds the touches that end in it.
        std::vector<const void*> all;
        for (const auto& [down, location] : m_TouchLocations)
            all.push_back(&identities[down]);
        const int count = int(all.size());
        switch (phase)
        {
            case OrvexEngine::TouchPhase::Began: EngineSendTouchesBegan(&touch, 1, all.data(), count); break;
            case OrvexEngine::TouchPhase::Ended: EngineSendTouchesEnded(&touch, 1, all.data(), count); break;
            case OrvexEngine::TouchPhase::Canceled: EngineSendTouchesCancelled(&touch, 1, all.data(), count); break;
            default: EngineSendTouchesMoved(&touch, 1, all.data(), count); break;
        }
        if (phase == OrvexEngine::TouchPhase::Ended || phase == OrvexEngine::TouchPhase::Canceled)
            m_TouchLocations.erase(finger);
    }

    // The shell's next touch event knows none of the touches down: the store cancels them.
    void ForgetTouches()
    {
        EngineSendTouchesCancelled(nullptr, 0, nullptr, 0);
        m_TouchLocations.clear();
    }

    // A frame as the player runs it: the input step takes the touch store's snapshot, then the
    // player loop.
    void Frame(double seconds)
    {
        ProcessTouchesForFrame();
        BindingsScope::Frame(seconds);
    }
    void Frames(int count, double seconds = 0.02)
    {
        for (int i = 0; i < count; ++i)
            Frame(seconds);
    }

private:
    std::map<int32_t, Vector2> m_TouchLocations; // the touches down, by the test's finger
    std::vector<int32_t> m_RectObjects;
    InputManager m_Input;
    Object* m_SavedInput = nullptr;
    PlatformInputServices m_SavedServices;
};

// ---- A raycaster over screen rectangles -----------------------------------------------------------
struct ScreenTarget
{
    ScriptRef<OrvexEngine::GameObject> go;
    float xMin, yMin, xMax, yMax;
    int32_t depth;
};

// Hits every target whose rectangle holds the pointer, in the order given, with its depth.
struct RectRaycaster : es::BaseRaycaster
{
    std::vector<ScreenTarget> targets;
    int32_t sortOrder;
    int32_t renderOrder;

    void RaycastImpl(es::PointerEventData* eventData, es::RaycastResultList& results)
    {
        const Vector2 p = eventData->position;
        for (const ScreenTarget& target : targets)
        {
            if (p.x < target.xMin || p.x > target.xMax || p.y < target.yMin || p.y > target.yMax)
                continue;
            es::RaycastResult hit;
            hit.m_GameObject = target.go;
            hit.module = ScriptRef<es::BaseRaycaster>(this);
            hit.depth = target.depth;
            hit.index = float(results.size());
            hit.screenPosition = p;
            results.push_back(hit);
        }
    }
    ScriptRef<OrvexEngine::Camera> get_eventCameraImpl() { return nullptr; }
    int32_t get_sortOrderPriorityImpl() { return sortOrder; }
    int32_t get_renderOrderPriorityImpl() { return renderOrder; }
    void Hit(OrvexEngine::GameObject* go, float xMin, float yMin, float xMax, float yMax, int32_t depth)
    {
        targets.push_back({ ScriptRef<OrvexEngine::GameObject>(go), xMin, yMin, xMax, yMax, depth });
    }
};

struct Recorder : es::UIBehaviour
{
    void Note(const char* operation, es::BaseEventData* data)
    {
        const std::string name = scriptapitest::Utf8(get_gameObject()->get_name());
        Received().push_back(name + "." + operation);
        if (auto* pointer = dynamic_cast_pointer(data); pointer != nullptr && std::strcmp(operation, "OnPointerClick") == 0)
            ClickCounts().push_back(name + ":" + std::to_string(pointer->clickCount));
        if (OnReceive())
            OnReceive()(name, operation, data);
    }
    static es::PointerEventData* dynamic_cast_pointer(es::BaseEventData* data)
    {
        if (data == nullptr || !ScriptClassIsSubclassOf(data->m_Class, OrvexEngine::ScriptClassOf<es::PointerEventData>(), false))
            return nullptr;
        return static_cast<es::PointerEventData*>(data);
    }

    // A listener method for stored events of one event-record argument.
    void Heard(es::BaseEventData* eventData) { Note("Heard", eventData); }
    // A parameterless one.
    void Pinged() { Note("Pinged", nullptr); }

#define ORVEX_UI_EVENT_HANDLER(kind, Interface, Operation, Record, property) \
    void Operation(es::Record* eventData) { Note(#Operation, eventData); }
#include "UI/EventSystem/EventHandlers.def"
#undef ORVEX_UI_EVENT_HANDLER
};

// Handler classes over the recorder, each handling one set of kinds.
struct HandlerClasses
{
    ScriptClass* all;        // every kind
    ScriptClass* hover;      // enter, exit; and the listener methods Heard (BaseEventData) and Pinged ()
    ScriptClass* button;     // enter, exit, down, up, click, select, deselect
    ScriptClass* scrollView; // initialize-potential-drag, begin-drag, drag, end-drag, scroll
    ScriptClass* dropTarget; // drop
    ScriptClass* selectable; // select, deselect, update-selected, move, submit, cancel
    ScriptClass* raycaster;  // RectRaycaster
};

namespace detail
{
template<class I>
void Implement(ScriptClass* klass)
{
    es::ImplementInterface<I, Recorder>(klass);
}

inline ScriptClass* RecorderClass(const char* name)
{
    ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
    ScriptClass* klass = ScriptRegisterClass(image, "UITests", name, OrvexEngine::ScriptClassOf<es::UIBehaviour>(), int32_t(sizeof(Recorder)));
    ScriptBindNativeClass<Recorder>(klass);
    es::RegisterClassOps(klass, es::ClassOpsOf<Recorder>());
    return klass;
}
} // namespace detail

inline const HandlerClasses& Handlers()
{
    static const HandlerClasses classes = [] {
        using namespace es;
        HandlerClasses h{};
        h.all = detail::RecorderClass("AllHandler");
#define ORVEX_UI_EVENT_HANDLER(kind, Interface, Operation, Record, property) detail::Implement<Interface>(h.all);
#include "UI/EventSystem/EventHandlers.def"
#undef ORVEX_UI_EVENT_HANDLER
        h.hover = detail::RecorderClass("HoverHandler");
        OrvexEngine::AddScriptMethod<&Recorder::Heard>(h.hover, "Heard");
        OrvexEngine::AddScriptMethod<&Recorder::Pinged>(h.hover, "Pinged");
        detail::Implement<IPointerEnterHandler>(h.hover);
        detail::Implement<IPointerExitHandler>(h.hover);
        h.button = detail::RecorderClass("ButtonHandler");
        detail::Implement<IPointerEnterHandler>(h.button);
        detail::Implement<IPointerExitHandler>(h.button);
        detail::Implement<IPointerDownHandler>(h.button);
        detail::Implement<IPointerUpHandler>(h.button);
        detail::Implement<IPointerClickHandler>(h.button);
        detail::Implement<ISelectHandler>(h.button);
        detail::Implement<IDeselectHandler>(h.button);
        h.scrollView = detail::RecorderClass("ScrollViewHandler");
        detail::Implement<IInitializePotentialDragHandler>(h.scrollView);
        detail::Implement<IBeginDragHandler>(h.scrollView);
        detail::Implement<IDragHandler>(h.scrollView);
        detail::Implement<IEndDragHandler>(h.scrollView);
        detail::Implement<IScrollHandler>(h.scrollView);
        h.dropTarget = detail::RecorderClass("DropHandler");
        detail::Implement<IDropHandler>(h.dropTarget);
        h.selectable = detail::RecorderClass("SelectableHandler");
        detail::Implement<IUpdateSelectedHandler>(h.selectable);
        detail::Implement<ISelectHandler>(h.selectable);
        detail::Implement<IDeselectHandler>(h.selectable);
        detail::Implement<IMoveHandler>(h.selectable);
        detail::Implement<ISubmitHandler>(h.selectable);
        detail::Implement<ICancelHandler>(h.selectable);

        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        h.raycaster = ScriptRegisterClass(image, "UITests", "RectRaycaster", OrvexEngine::ScriptClassOf<BaseRaycaster>(),
                                          int32_t(sizeof(RectRaycaster)));
        ScriptBindNativeClass<RectRaycaster>(h.raycaster);
        RegisterClassOps(h.raycaster, ClassOpsOf<RectRaycaster>());
        return h;
    }();
    return classes;
}

// A component of the script class on the game object, as the C++ type T.
template<class T>
ScriptRef<T> AddComponentOf(OrvexEngine::GameObject* go, ScriptClass* klass)
{
    ScriptRef<OrvexEngine::Component> added = go->AddComponent(ScriptClassGetTypeObject(klass));
    return ScriptRef<T>(static_cast<T*>(added.Get()));
}

inline ScriptRef<Recorder> AddHandler(OrvexEngine::GameObject* go, ScriptClass* klass) { return AddComponentOf<Recorder>(go, klass); }

inline ScriptRef<RectRaycaster> AddRaycaster(OrvexEngine::GameObject* go, int32_t sortOrder = INT32_MIN, int32_t renderOrder = INT32_MIN)
{
    ScriptRef<RectRaycaster> raycaster = AddComponentOf<RectRaycaster>(go, Handlers().raycaster);
    raycaster->sortOrder = sortOrder;
    raycaster->renderOrder = renderOrder;
    return raycaster;
}

// The received events that start with the prefix (an object name and a dot, say).
inline std::vector<std::string> ReceivedBy(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& event : Received())
        if (event.compare(0, prefix.size(), prefix) == 0)
            found.push_back(event);
    return found;
}

inline void ClearReceived()
{
    Received().clear();
    ClickCounts().clear();
}
// Key codes of the input manager's default navigation axes and buttons.
enum KeyCode : int32_t
{
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeyUp = 273,
    kKeyDown = 274,
    kKeyRight = 275,
    kKeyLeft = 276,
};

// An event system with a standalone module (active without waiting for input) and a screen
// raycaster on one object, settled for two frames: the module is active and processing.
struct EventSystemRig
{
    explicit EventSystemRig(UIScope& scope)
    {
        root = scope.MakeObject("EventSystem");
        system = root->AddComponent<es::EventSystem>();
        module = root->AddComponent<es::StandaloneInputModule>();
        module->set_forceModuleActive(true);
        raycaster = AddRaycaster(root.Get());
        scope.Frames(2);
        ClearReceived();
    }
    ScriptRef<OrvexEngine::GameObject> root;
    ScriptRef<es::EventSystem> system;
    ScriptRef<es::StandaloneInputModule> module;
    ScriptRef<RectRaycaster> raycaster;
};
} // namespace uitest
