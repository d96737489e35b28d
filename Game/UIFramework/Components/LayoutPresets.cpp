/*
 * Restores saved element geometry when the screen layout changes. Enabling a preset puts it on a
 * static list and applies the static Current layout at once; the manager's Update recomputes the
 * layout, compares it with Current and, on a difference, applies the new one to the listed
 * presets. Save goes the other way and captures the live element into the snapshot array that
 * Apply later searches. The list and Current are shared by all managers and presets and carry no
 * lock. The class registration at the end must run before scripts or scenes can use these types by
 * name.
 */
#include "Game/UIFramework/Components/LayoutPresets.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/UIFramework/Components/RectLayout.h"
#include "Game/UIFramework/Components/ScreenAdapter.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Rendering/Camera.h"

#include <algorithm>

namespace Game
{
namespace api = OrvexEngine;

namespace
{
// Just these two orientations map to a layout; others, such as 2 or 4, fall to the default branch
// of ComputeLayout.
inline constexpr int32_t kOrientationPortrait = 1;
inline constexpr int32_t kOrientationLandscapeLeft = 3;

// The result is empty when the component's transform is not a rect transform, so Apply and Save
// test it before use.
ScriptRef<api::RectTransform> PresetRect(api::Component* component) { return RectLayout::AsRectTransform(component->get_transform().Get()); }
} // namespace

// Reads the same property list that ApplyTo writes. A property added to one needs adding to the
// other, to the struct and to the field registration, or it is lost on saving or restoring.
void LayoutSnapshot::Capture(api::RectTransform* e)
{
    AnchorMin = e->get_anchorMin();
    AnchorMax = e->get_anchorMax();
    AnchoredPosition3D = e->get_anchoredPosition3D();
    // The getter gives two components but the stored field has three, so z is filled with 0; the
    // real depth is kept in AnchoredPosition3D.
    const api::Vector2 anchored = e->get_anchoredPosition();
    AnchoredPosition = api::Vector3(anchored.x, anchored.y, 0.0f);
    SizeDelta = e->get_sizeDelta();
    Pivot = e->get_pivot();
    OffsetMin = e->get_offsetMin();
    OffsetMax = e->get_offsetMax();
    Position = e->get_position();
    LocalPosition = e->get_localPosition();
    EulerAngles = e->get_eulerAngles();
    LocalEulerAngles = e->get_localEulerAngles();
    Right = e->get_right();
    Up = e->get_up();
    Forward = e->get_forward();
    Rotation = e->get_rotation();
    LocalRotation = e->get_localRotation();
    LocalScale = e->get_localScale();
}

// Many of these setters change the same underlying state, so the order matters. Anchors come first
// because the anchored position and the offsets are measured from them.
void LayoutSnapshot::ApplyTo(api::RectTransform* e) const
{
    e->set_anchorMin(AnchorMin);
    e->set_anchorMax(AnchorMax);
    e->set_anchoredPosition3D(AnchoredPosition3D);
    e->set_anchoredPosition(api::Vector2(AnchoredPosition.x, AnchoredPosition.y));
    e->set_sizeDelta(SizeDelta);
    e->set_pivot(Pivot);
    e->set_offsetMin(OffsetMin);
    e->set_offsetMax(OffsetMax);
    e->set_position(Position);
    e->set_localPosition(LocalPosition);
    e->set_eulerAngles(EulerAngles);
    e->set_localEulerAngles(LocalEulerAngles);
    // Each axis setter turns the element and fixes one direction only, which leaves the roll
    // around it open. The full rotations written after them settle the final orientation, so they
    // must stay last among the rotation writes.
    e->set_right(Right);
    e->set_up(Up);
    e->set_forward(Forward);
    e->set_rotation(Rotation);
    e->set_localRotation(LocalRotation);
    e->set_localScale(LocalScale);
}

// ---- LayoutPreset -------------------------------------------------------------------------------------

void LayoutPreset::OnEnable() { LayoutPresetManager::Register(this); }
// Disabling and destroying both unregister; whichever comes second finds no entry and changes
// nothing.
void LayoutPreset::OnDisable() { LayoutPresetManager::Unregister(this); }
void LayoutPreset::OnDestroy() { LayoutPresetManager::Unregister(this); }

// Linear search in array order. With no array the count is 0 and the result is null; empty slots
// are skipped. The pointer is borrowed from the array, so it must not be kept past a change of
// Snapshots.
LayoutSnapshot* LayoutPreset::Find(int32_t layout)
{
    const size_t n = Snapshots ? ScriptArrayLength(Snapshots.Get()) : 0;
    for (size_t i = 0; i < n; ++i)
    {
        auto* snapshot = static_cast<LayoutSnapshot*>(Snapshots->At<ScriptObject*>(i));
        if (snapshot != nullptr && snapshot->Layout == layout)
            return snapshot;
    }
    return nullptr;
}

// CurrentLayout is written after the lookup succeeds, so it names the last layout that had a
// snapshot and may differ from the manager's Current.
void LayoutPreset::Apply(int32_t layout)
{
    LayoutSnapshot* snapshot = Find(layout);
    if (snapshot == nullptr)
        return;
    ScriptRef<api::RectTransform> rect = PresetRect(this);
    if (rect)
        snapshot->ApplyTo(rect.Get());
    CurrentLayout = layout;
}

void LayoutPreset::Save(int32_t layout)
{
    ScriptRef<api::RectTransform> rect = PresetRect(this);
    // Leaving before the lookup means an element without a rect transform never gains a blank
    // snapshot.
    if (!rect)
        return;
    LayoutSnapshot* snapshot = Find(layout);
    if (snapshot == nullptr)
    {
        ScriptClass* klass = api::ScriptClassOf<LayoutSnapshot>();
        ScriptRef<LayoutSnapshot> made = api::NewScriptObject<LayoutSnapshot>();
        made->Layout = layout;
        const size_t n = Snapshots ? ScriptArrayLength(Snapshots.Get()) : 0;
        // Script arrays have a fixed length, so appending builds one that is a slot longer: with
        // layouts 0 and 1 stored, saving layout 2 allocates 3 slots, copies two and puts the new
        // snapshot at index 2.
        ScriptRef<ScriptArray> grown = ScriptArrayNew(klass, n + 1);
        for (size_t i = 0; i < n; ++i)
            grown->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(Snapshots->At<ScriptObject*>(i)).Detach();
        snapshot = made.Get();
        // Detach leaves the temporary handle's reference with the slot. The array then keeps the
        // snapshot alive after made goes out of scope, which the Capture call below depends on.
        grown->At<ScriptObject*>(n) = ScriptRef<ScriptObject>(made.Get()).Detach();
        Snapshots = grown;
    }
    snapshot->Capture(rect.Get());
}

// ---- LayoutPresetManager ------------------------------------------------------------------------------

std::vector<ScriptRef<LayoutPreset>>& LayoutPresetManager::Registered()
{
    // A function-local static is built on first use, so a preset can register however early it is
    // enabled.
    static std::vector<ScriptRef<LayoutPreset>> registered;
    return registered;
}

void LayoutPresetManager::Register(LayoutPreset* preset)
{
    if (preset == nullptr)
        return;
    auto& list = Registered();
    // Entries are matched by pointer, so registering the same preset twice keeps one entry.
    if (std::find_if(list.begin(), list.end(), [&](const ScriptRef<LayoutPreset>& p) { return p.Get() == preset; }) == list.end())
        list.emplace_back(preset);
    // Brings a preset enabled after the last layout change up to date, since Update stays idle
    // until the next change.
    preset->Apply(Current);
}

void LayoutPresetManager::Unregister(LayoutPreset* preset)
{
    if (preset == nullptr)
        return;
    auto& list = Registered();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const ScriptRef<LayoutPreset>& p) { return p.Get() == preset; }), list.end());
}

bool LayoutPresetManager::IsExtremeAspect()
{
    // The screen adapters' aspect: the main camera's (0 without one, which is not extreme).
    const float aspect = ScreenAdapter::MainCameraAspect();
    // The test for above zero is needed because 0 would otherwise pass as at most 0.5. Both limits
    // are inclusive: 2.0 and 0.5 are extreme, 1.5 and 0.6 are not.
    return aspect > 0.0f && (aspect >= 2.0f || aspect <= 0.5f);
}

// The orientation picks the family and the aspect only its extreme variant, so portrait with an
// aspect of 2.5 still gives 3, not 2.
int32_t LayoutPresetManager::ComputeLayout()
{
    switch (api::Screen::get_orientation())
    {
    case kOrientationPortrait:
        return int32_t(IsExtremeAspect() ? ScreenLayout::ExtremePortrait : ScreenLayout::Portrait);
    case kOrientationLandscapeLeft:
        return int32_t(IsExtremeAspect() ? ScreenLayout::ExtremeLandscape : ScreenLayout::Landscape);
    default:
        return int32_t(ScreenLayout::None);
    }
}

// Current is static and outlives a manager object, so a new manager begins at 0 again. On a
// portrait screen the first Update then sees 1 against 0 and applies; on a plain landscape one it
// sees 0 and does nothing.
void LayoutPresetManager::Start() { Current = 0; }

void LayoutPresetManager::Update()
{
    const int32_t layout = ComputeLayout();
    if (layout == Current)
        return;
    // Set before the loop so that a preset enabled while others are being applied registers
    // against the new layout, not the old one.
    Current = layout;
    // A copy: applying may enable or disable presets.
    const std::vector<ScriptRef<LayoutPreset>> presets = Registered();
    // The copy can hold presets destroyed during this very loop, hence the check before each call.
    for (const ScriptRef<LayoutPreset>& preset : presets)
        if (IsAlive(preset.Get()))
            preset->Apply(layout);
}

void RegisterLayoutPresetClasses()
{
    ScriptImage* gameImage = ScriptRegisterImage(kContentAssemblyName);
    // LayoutPreset stands for the whole group: once it exists, a repeated call returns without
    // adding classes or fields again.
    if (ScriptClassFromName(gameImage, "", "LayoutPreset") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // The snapshot class has to come first, because the Snapshots field below is typed as an array
    // of it.
    ScriptClass* snapshot = api::RegisterScriptClassOf<LayoutSnapshot>(gameImage, "", "LayoutSnapshot", c.object);
    const ScriptType v2 = ScriptTypeOf(api::ScriptClassOf<api::Vector2>());
    const ScriptType v3 = ScriptTypeOf(api::ScriptClassOf<api::Vector3>());
    const ScriptType q = ScriptTypeOf(api::ScriptClassOf<api::Quaternion>());
    const uint32_t pub = kScriptFieldPublic;
    // Each entry ties a script field name to the C++ member's offset, so the declared type must
    // match the member: AnchoredPosition is a Vector3 here although its source has two components.
    ScriptAddField(snapshot, "Layout", ScriptTypeOf(c.int32), pub, ScriptFieldOffset(&LayoutSnapshot::Layout));
    ScriptAddField(snapshot, "AnchorMin", v2, pub, ScriptFieldOffset(&LayoutSnapshot::AnchorMin));
    ScriptAddField(snapshot, "AnchorMax", v2, pub, ScriptFieldOffset(&LayoutSnapshot::AnchorMax));
    ScriptAddField(snapshot, "AnchoredPosition3D", v3, pub, ScriptFieldOffset(&LayoutSnapshot::AnchoredPosition3D));
    ScriptAddField(snapshot, "AnchoredPosition", v3, pub, ScriptFieldOffset(&LayoutSnapshot::AnchoredPosition));
    ScriptAddField(snapshot, "SizeDelta", v2, pub, ScriptFieldOffset(&LayoutSnapshot::SizeDelta));
    ScriptAddField(snapshot, "Pivot", v2, pub, ScriptFieldOffset(&LayoutSnapshot::Pivot));
    ScriptAddField(snapshot, "OffsetMin", v2, pub, ScriptFieldOffset(&LayoutSnapshot::OffsetMin));
    ScriptAddField(snapshot, "OffsetMax", v2, pub, ScriptFieldOffset(&LayoutSnapshot::OffsetMax));
    ScriptAddField(snapshot, "Position", v3, pub, ScriptFieldOffset(&LayoutSnapshot::Position));
    ScriptAddField(snapshot, "LocalPosition", v3, pub, ScriptFieldOffset(&LayoutSnapshot::LocalPosition));
    ScriptAddField(snapshot, "EulerAngles", v3, pub, ScriptFieldOffset(&LayoutSnapshot::EulerAngles));
    ScriptAddField(snapshot, "LocalEulerAngles", v3, pub, ScriptFieldOffset(&LayoutSnapshot::LocalEulerAngles));
    ScriptAddField(snapshot, "Right", v3, pub, ScriptFieldOffset(&LayoutSnapshot::Right));
    ScriptAddField(snapshot, "Up", v3, pub, ScriptFieldOffset(&LayoutSnapshot::Up));
    ScriptAddField(snapshot, "Forward", v3, pub, ScriptFieldOffset(&LayoutSnapshot::Forward));
    ScriptAddField(snapshot, "Rotation", q, pub, ScriptFieldOffset(&LayoutSnapshot::Rotation));
    ScriptAddField(snapshot, "LocalRotation", q, pub, ScriptFieldOffset(&LayoutSnapshot::LocalRotation));
    ScriptAddField(snapshot, "LocalScale", v3, pub, ScriptFieldOffset(&LayoutSnapshot::LocalScale));

    ScriptClass* preset = api::RegisterScriptClassOf<LayoutPreset>(gameImage, "", "LayoutPreset", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(preset, "Snapshots", ScriptTypeOf(ScriptArrayClassOf(snapshot)), pub, ScriptFieldOffset(&LayoutPreset::Snapshots));
    // The engine's lifecycle messages find these methods by name, so the strings must keep their
    // exact spelling.
    ScriptAddVoidMethod<LayoutPreset, &LayoutPreset::OnEnable>(preset, "OnEnable");
    ScriptAddVoidMethod<LayoutPreset, &LayoutPreset::OnDisable>(preset, "OnDisable");
    ScriptAddVoidMethod<LayoutPreset, &LayoutPreset::OnDestroy>(preset, "OnDestroy");
    api::AddScriptMethod<&LayoutPreset::Apply>(preset, "Apply");
    api::AddScriptMethod<&LayoutPreset::Save>(preset, "Save");

    ScriptClass* manager = api::RegisterScriptClassOf<LayoutPresetManager>(gameImage, "", "LayoutPresetManager", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<LayoutPresetManager, &LayoutPresetManager::Start>(manager, "Start");
    ScriptAddVoidMethod<LayoutPresetManager, &LayoutPresetManager::Update>(manager, "Update");
}
} // namespace Game
