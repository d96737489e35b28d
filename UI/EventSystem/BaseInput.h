// BaseInput: the component through which every input module reads the engine's input. Each
// operation forwards to the script API's Input and may be replaced by a subclass, which a module
// can be handed as its input override (for instance to feed recorded input). Main thread.
#pragma once

#include "ScriptApi/Input/Input.h"
#include "UI/EventSystem/UIBehaviour.h"

namespace OrvexEngine::EventSystems
{
struct BaseInput;

// The dispatch table of BaseInput: one function pointer for each operation a subclass may replace.
// It extends the table of UIBehaviour, so code that knows only the base operations can use the
// same table.
struct BaseInputOps : UIBehaviourOps
{
    // Properties that can only be read are named without a prefix, so get_compositionString calls
    // compositionString. Those with a setter need two entries and keep get_ and set_.
    ScriptRef<ScriptString> (*compositionString)(BaseInput* self);
    int32_t (*get_imeCompositionMode)(BaseInput* self);
    void (*set_imeCompositionMode)(BaseInput* self, int32_t mode);
    Vector2 (*get_compositionCursorPos)(BaseInput* self);
    void (*set_compositionCursorPos)(BaseInput* self, Vector2 position);
    bool (*mousePresent)(BaseInput* self);
    bool (*GetMouseButtonDown)(BaseInput* self, int32_t button);
    bool (*GetMouseButtonUp)(BaseInput* self, int32_t button);
    bool (*GetMouseButton)(BaseInput* self, int32_t button);
    Vector2 (*mousePosition)(BaseInput* self);
    Vector2 (*mouseScrollDelta)(BaseInput* self);
    bool (*touchSupported)(BaseInput* self);
    int32_t (*touchCount)(BaseInput* self);
    Touch (*GetTouch)(BaseInput* self, int32_t index);
    float (*GetAxisRaw)(BaseInput* self, ScriptString* axisName);
    bool (*GetButtonDown)(BaseInput* self, ScriptString* buttonName);

    // Binds every entry to the Impl method that name lookup finds in T: its own if it declares
    // one, else the inherited one. T must derive from BaseInput. For a T that declares only
    // GetMouseButtonDownImpl, that entry reaches T's method and the other input entries still
    // reach BaseInput's.
    template<class T>
    static void Fill(BaseInputOps& ops)
    {
        // The inherited part is filled with the same T, so replacements of UIBehaviour operations
        // are bound as well.
        UIBehaviourOps::Fill<T>(ops);
        // The lambdas capture nothing and so convert to plain function pointers; the object
        // arrives as the argument. The cast to T is unchecked, so a table filled for T may serve
        // only objects that are a T.
        ops.compositionString = [](BaseInput* s) { return static_cast<T*>(s)->get_compositionStringImpl(); };
        ops.get_imeCompositionMode = [](BaseInput* s) { return static_cast<T*>(s)->get_imeCompositionModeImpl(); };
        ops.set_imeCompositionMode = [](BaseInput* s, int32_t mode) { static_cast<T*>(s)->set_imeCompositionModeImpl(mode); };
        ops.get_compositionCursorPos = [](BaseInput* s) { return static_cast<T*>(s)->get_compositionCursorPosImpl(); };
        ops.set_compositionCursorPos = [](BaseInput* s, Vector2 p) { static_cast<T*>(s)->set_compositionCursorPosImpl(p); };
        ops.mousePresent = [](BaseInput* s) { return static_cast<T*>(s)->get_mousePresentImpl(); };
        ops.GetMouseButtonDown = [](BaseInput* s, int32_t b) { return static_cast<T*>(s)->GetMouseButtonDownImpl(b); };
        ops.GetMouseButtonUp = [](BaseInput* s, int32_t b) { return static_cast<T*>(s)->GetMouseButtonUpImpl(b); };
        ops.GetMouseButton = [](BaseInput* s, int32_t b) { return static_cast<T*>(s)->GetMouseButtonImpl(b); };
        ops.mousePosition = [](BaseInput* s) { return static_cast<T*>(s)->get_mousePositionImpl(); };
        ops.mouseScrollDelta = [](BaseInput* s) { return static_cast<T*>(s)->get_mouseScrollDeltaImpl(); };
        ops.touchSupported = [](BaseInput* s) { return static_cast<T*>(s)->get_touchSupportedImpl(); };
        ops.touchCount = [](BaseInput* s) { return static_cast<T*>(s)->get_touchCountImpl(); };
        ops.GetTouch = [](BaseInput* s, int32_t i) { return static_cast<T*>(s)->GetTouchImpl(i); };
        ops.GetAxisRaw = [](BaseInput* s, ScriptString* n) { return static_cast<T*>(s)->GetAxisRawImpl(n); };
        ops.GetButtonDown = [](BaseInput* s, ScriptString* n) { return static_cast<T*>(s)->GetButtonDownImpl(n); };
    }
};

// Each operation has two layers. The public method looks up the object's table and calls through
// it, while the Impl method holds the default behaviour. A new operation needs four matching
// pieces: a pointer in the table, its line in Fill, the public method and the Impl. Without the
// Fill line the pointer is not set here.
struct BaseInput : UIBehaviour
{
    using Ops = BaseInputOps;

    // Callers go through these methods. Calling an Impl directly skips the table, and with it any
    // replacement made by a subclass.
    ScriptRef<ScriptString> get_compositionString() { return GetOpsAs<Ops>().compositionString(this); }
    int32_t get_imeCompositionMode() { return GetOpsAs<Ops>().get_imeCompositionMode(this); }
    // The mode travels as a plain int32_t and is not checked for range on the way to Input.
    void set_imeCompositionMode(int32_t mode) { GetOpsAs<Ops>().set_imeCompositionMode(this, mode); }
    Vector2 get_compositionCursorPos() { return GetOpsAs<Ops>().get_compositionCursorPos(this); }
    void set_compositionCursorPos(Vector2 position) { GetOpsAs<Ops>().set_compositionCursorPos(this, position); }
    bool get_mousePresent() { return GetOpsAs<Ops>().mousePresent(this); }
    bool GetMouseButtonDown(int32_t button) { return GetOpsAs<Ops>().GetMouseButtonDown(this, button); }
    bool GetMouseButtonUp(int32_t button) { return GetOpsAs<Ops>().GetMouseButtonUp(this, button); }
    bool GetMouseButton(int32_t button) { return GetOpsAs<Ops>().GetMouseButton(this, button); }
    // The pointer position in screen pixels, its depth dropped.
    Vector2 get_mousePosition() { return GetOpsAs<Ops>().mousePosition(this); }
    Vector2 get_mouseScrollDelta() { return GetOpsAs<Ops>().mouseScrollDelta(this); }
    bool get_touchSupported() { return GetOpsAs<Ops>().touchSupported(this); }
    int32_t get_touchCount() { return GetOpsAs<Ops>().touchCount(this); }
    // The index is passed on without being compared with the touch count, so a loop over touches
    // takes its bound from get_touchCount.
    Touch GetTouch(int32_t index) { return GetOpsAs<Ops>().GetTouch(this, index); }
    float GetAxisRaw(ScriptString* axisName) { return GetOpsAs<Ops>().GetAxisRaw(this, axisName); }
    bool GetButtonDown(ScriptString* buttonName) { return GetOpsAs<Ops>().GetButtonDown(this, buttonName); }

    // The Impl methods are not virtual: a subclass replaces one by declaring the same name, and
    // its own Fill picks that up at compile time. A misspelt name still compiles and leaves the
    // default in place. The parameters and result must fit the call made in Fill.
    ScriptRef<ScriptString> get_compositionStringImpl() { return Input::get_compositionString(); }
    int32_t get_imeCompositionModeImpl() { return Input::get_imeCompositionMode(); }
    void set_imeCompositionModeImpl(int32_t mode) { Input::set_imeCompositionMode(mode); }
    Vector2 get_compositionCursorPosImpl() { return Input::get_compositionCursorPos(); }
    void set_compositionCursorPosImpl(Vector2 position) { Input::set_compositionCursorPos(position); }
    bool get_mousePresentImpl() { return Input::get_mousePresent(); }
    bool GetMouseButtonDownImpl(int32_t button) { return Input::GetMouseButtonDown(button); }
    bool GetMouseButtonUpImpl(int32_t button) { return Input::GetMouseButtonUp(button); }
    bool GetMouseButtonImpl(int32_t button) { return Input::GetMouseButton(button); }
    Vector2 get_mousePositionImpl() { return Vector2(Input::get_mousePosition()); }
    Vector2 get_mouseScrollDeltaImpl() { return Input::get_mouseScrollDelta(); }
    bool get_touchSupportedImpl() { return Input::get_touchSupported(); }
    int32_t get_touchCountImpl() { return Input::get_touchCount(); }
    Touch GetTouchImpl(int32_t index) { return Input::GetTouch(index); }
    // The name is handed on as it came, with no test for null or for an unknown axis.
    float GetAxisRawImpl(ScriptString* axisName) { return Input::GetAxisRaw(axisName); }
    bool GetButtonDownImpl(ScriptString* buttonName) { return Input::GetButtonDown(buttonName); }
};

void RegisterBaseInputClass();
} // namespace OrvexEngine::EventSystems
