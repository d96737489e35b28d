// Screen adapters: the elements that rescale themselves on displays of extreme shape (2:1 and
// wider, 1:2 and taller) register in one class-wide set; when the set is marked dirty, one
// adapter (the current one) runs the adaptation of all of them in one pass, on its per-frame
// message. ScreenAdapter's own adaptation sets a canvas scaler's width-or-height match;
// WideScreenAdapter shrinks and shifts its rectangle on wide screens. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Input/RectTransform.h"

#include <vector>

namespace Game
{
struct ScreenAdapter : OrvexEngine::MonoBehaviour
{
    // ---- The class-wide set ----
    static std::vector<ScriptRef<ScreenAdapter>>& Adapters();
    static bool GetDirty();
    static void SetDirty(bool value);
    static bool GetBusy();
    static void SetBusy(bool value);
    static ScreenAdapter* GetCurrent();
    static void SetCurrent(ScreenAdapter* value);

    // Appends, marks the set dirty, and makes the adapter current when none is.
    static void Register(ScreenAdapter* adapter);
    // Removes its first occurrence; clears current when it was current.
    static void Unregister(ScreenAdapter* adapter);
    static void ClearAll();

    // The per-frame message: the current adapter (or this one, when the current one is missing
    // or destroyed) runs a pass when the set is dirty and the main camera's aspect is 2 or more or
    // 0.5 or less (or the program runs in the editor).
    void Refresh();
    // The class's adaptation of the target (a derived class's own, through AddScreenAdapterMembers).
    void Adapt(ScreenAdapter* target);

    // The main camera's aspect ratio (0 without a main camera); tests put their own source in.
    using AspectSource = float (*)();
    static void SetAspectSource(AspectSource source); // null: the main camera's
    static float MainCameraAspect();
};

// A derived class's adaptation (script classes carry no C++ virtual functions: it is kept per
// class, nearest class first). Also registers the per-frame message on the class.
using ScreenAdaptHook = void (*)(ScreenAdapter& self, ScreenAdapter& target);
void AddScreenAdapterMembers(ScriptClass* klass, ScreenAdaptHook adapt);

struct WideScreenAdapter : ScreenAdapter
{
    OrvexEngine::Vector3 baseScale;
    OrvexEngine::Vector2 basePosition;
    ScriptRef<OrvexEngine::RectTransform> rect;
    bool captured;

    void Awake();
    void Start();
    // Below an aspect of 2 nothing; else scale and anchored position by f = aspect / (16/9) - 1.
    static void AdaptWide(ScreenAdapter& self, ScreenAdapter& target);
};

void RegisterScreenAdapterClasses();
} // namespace Game
