/*
 * Keeps one shared set of adapters and runs their adaptations together when the set is dirty.
 * Registering an adapter marks the set; on the per-frame message the current adapter checks the
 * aspect, adapts each live entry and clears the mark. What an adaptation does is looked up by
 * script class, so the classes must be registered with their hooks before a pass can find them.
 */
#include "Game/UIFramework/Components/ScreenAdapter.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/UIFramework/Components/RectLayout.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Rendering/Camera.h"
#include "UI/Core/CanvasScaler.h"

#include <algorithm>
#include <map>

namespace Game
{
namespace api = OrvexEngine;

namespace screenadapter_detail
{
// One instance serves all adapters. While dirty is set a pass is still due; busy marks a pass in
// progress; a null aspect means the main camera is asked.
struct ClassState
{
    std::vector<ScriptRef<ScreenAdapter>> adapters;
    bool dirty = false;
    bool busy = false;
    ScriptRef<ScreenAdapter> current;
    ScreenAdapter::AspectSource aspect = nullptr;
};
ClassState& State()
{
    static ClassState state;
    return state;
}

std::map<const ScriptClass*, ScreenAdaptHook>& Hooks()
{
    static std::map<const ScriptClass*, ScreenAdaptHook> hooks;
    return hooks;
}

// 16:9 as the float nearest to it: the screens are laid out for it.
constexpr float kDesignAspect = 1.7777778f;

// Works on the target alone. A match of 1 scales the canvas by height, which suits wide displays,
// and 0 scales it by width. A target without a live canvas scaler is left as it is.
void DefaultAdapt(ScreenAdapter&, ScreenAdapter& target)
{
    ScriptRef<api::UI::CanvasScaler> scaler = target.GetComponent<api::UI::CanvasScaler>();
    if (!api::Object::op_Implicit(scaler.Get()))
        return;
    scaler->set_matchWidthOrHeight(ScreenAdapter::MainCameraAspect() >= 2.0f ? 1.0f : 0.0f);
}

bool Alive(const ScreenAdapter* adapter) { return api::Object::op_Implicit(adapter); }
} // namespace screenadapter_detail

using namespace screenadapter_detail;

std::vector<ScriptRef<ScreenAdapter>>& ScreenAdapter::Adapters() { return State().adapters; }
bool ScreenAdapter::GetDirty() { return State().dirty; }
void ScreenAdapter::SetDirty(bool value) { State().dirty = value; }
bool ScreenAdapter::GetBusy() { return State().busy; }
void ScreenAdapter::SetBusy(bool value) { State().busy = value; }
ScreenAdapter* ScreenAdapter::GetCurrent() { return State().current.Get(); }
void ScreenAdapter::SetCurrent(ScreenAdapter* value) { State().current = ScriptRef<ScreenAdapter>(value); }

// Duplicates aren't filtered: an adapter registered twice has two entries and is adapted twice in
// a pass.
void ScreenAdapter::Register(ScreenAdapter* adapter)
{
    State().adapters.emplace_back(adapter);
    State().dirty = true;
    if (!State().current)
        SetCurrent(adapter);
}

// Compares pointers only, so a destroyed adapter can still be removed. The set isn't marked dirty,
// since the remaining adapters need no new pass.
void ScreenAdapter::Unregister(ScreenAdapter* adapter)
{
    auto& adapters = State().adapters;
    const auto found = std::find_if(adapters.begin(), adapters.end(), [&](const ScriptRef<ScreenAdapter>& a) { return a.Get() == adapter; });
    if (found != adapters.end())
        adapters.erase(found);
    if (State().current.Get() == adapter)
        State().current.Reset();
}

// Empties the list only; the current adapter and the dirty and busy flags keep their values.
void ScreenAdapter::ClearAll() { State().adapters.clear(); }

void ScreenAdapter::SetAspectSource(AspectSource source) { State().aspect = source; }

float ScreenAdapter::MainCameraAspect()
{
    if (State().aspect != nullptr)
        return State().aspect();
    ScriptRef<api::Camera> camera = api::Camera::get_main();
    return api::Object::op_Implicit(camera.Get()) ? camera->get_aspect() : 0.0f;
}

void ScreenAdapter::Refresh()
{
    ClassState& state = State();
    // The busy test stops a Refresh called from inside an adaptation from starting a second pass.
    if (state.busy || !state.dirty)
        return;
    // A destroyed current adapter counts as missing, or no pass would ever run again.
    if (!Alive(state.current.Get()))
        SetCurrent(this);
    if (state.current.Get() != this)
        return;
    const float aspect = MainCameraAspect();
    // Returning here leaves the set dirty, so the aspect is tested again on the next frame and a
    // display that later becomes extreme still gets its pass.
    if (!(aspect >= 2.0f || aspect <= 0.5f || api::Application::get_isEditor()))
        return;
    state.busy = true;
    // A copy: an adaptation may register or unregister adapters.
    const std::vector<ScriptRef<ScreenAdapter>> adapters = state.adapters;
    for (const ScriptRef<ScreenAdapter>& adapter : adapters)
        if (Alive(adapter.Get()))
            adapter->Adapt(adapter.Get());
    state.busy = false;
    state.dirty = false;
}

void ScreenAdapter::Adapt(ScreenAdapter* target)
{
    // Climbs from the object's own class to its ancestors and stops at the first hook. A class
    // derived from WideScreenAdapter without a hook of its own therefore gets AdaptWide.
    for (const ScriptClass* k = m_Class; k != nullptr; k = k->parent)
    {
        const auto found = Hooks().find(k);
        if (found != Hooks().end())
        {
            found->second(*this, *target);
            return;
        }
    }
    DefaultAdapt(*this, *target);
}

void AddScreenAdapterMembers(ScriptClass* klass, ScreenAdaptHook adapt)
{
    // A second call for the same class replaces its hook.
    Hooks()[klass] = adapt;
    ScriptAddVoidMethod<ScreenAdapter, &ScreenAdapter::Refresh>(klass, "Update");
}

void WideScreenAdapter::Awake()
{
    Register(this);
    rect = RectLayout::AsRectTransform(get_transform().Get());
}

void WideScreenAdapter::Start()
{
    // The base values are taken once. Capturing again after a pass would take the adapted scale
    // and position as the base and shrink the element further.
    if (captured || !rect)
        return;
    baseScale = rect->get_localScale();
    basePosition = rect->get_anchoredPosition();
    captured = true;
}

void WideScreenAdapter::AdaptWide(ScreenAdapter& self, ScreenAdapter&)
{
    // The cast holds because this hook is registered on WideScreenAdapter, so the lookup reaches
    // it only from that class or one derived from it.
    auto& wide = static_cast<WideScreenAdapter&>(self);
    const float aspect = MainCameraAspect();
    if (aspect < 2.0f || !wide.rect)
        return;
    // At an aspect of 2, f is 2 / 1.7777778 - 1 = 0.125: a scale of 1 becomes 0.875 and a position
    // of (100, 40) becomes (112.5, 35). Starting from the base values keeps repeated passes from
    // adding up.
    const float f = aspect / kDesignAspect - 1.0f;
    const api::Vector3 s = wide.baseScale;
    wide.rect->set_localScale(api::Vector3(s.x - s.x * f, s.y - s.y * f, s.z - s.z * f));
    const api::Vector2 p = wide.basePosition;
    wide.rect->set_anchoredPosition(api::Vector2(p.x + f * p.x, p.y - f * p.y));
}

void RegisterScreenAdapterClasses()
{
    ScriptImage* gameImage = ScriptRegisterImage(kContentAssemblyName);
    // A class already found under this name means an earlier call did the work, so calling again
    // is harmless.
    if (ScriptClassFromName(gameImage, "", "ScreenAdapter") != nullptr)
        return;
    // The base class comes first because the wide class is registered with it as parent.
    ScriptClass* base = api::RegisterScriptClassOf<ScreenAdapter>(gameImage, "", "ScreenAdapter", api::ScriptClassOf<api::MonoBehaviour>());
    AddScreenAdapterMembers(base, &DefaultAdapt);
    ScriptClass* wide = api::RegisterScriptClassOf<WideScreenAdapter>(gameImage, "", "WideScreenAdapter", base);
    AddScreenAdapterMembers(wide, &WideScreenAdapter::AdaptWide);
    // Only the wide class gets Awake here, so a plain ScreenAdapter doesn't register itself
    // through it.
    ScriptAddVoidMethod<WideScreenAdapter, &WideScreenAdapter::Awake>(wide, "Awake");
    ScriptAddVoidMethod<WideScreenAdapter, &WideScreenAdapter::Start>(wide, "Start");
}
} // namespace Game
