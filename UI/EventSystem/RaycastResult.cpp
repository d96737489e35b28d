/*
 * Gives a raycast hit its validity test, its reset and its debug text, and describes the record to
 * the script runtime. The text depends on the validity test, because it reads priorities through
 * the module. Registration lists the members by name, type and offset, so script code and C++ work
 * on the same memory; a change to the struct has to be repeated there.
 */
#include "UI/EventSystem/RaycastResult.h"

#include "UI/EventSystem/BaseRaycaster.h"
#include "UI/EventSystem/UIText.h"

namespace OrvexEngine::EventSystems
{
// Uses the engine's object comparison and not a pointer test, because the reference to a destroyed
// object is still a non-null pointer.
bool RaycastResult::get_isValid() const
{
    return !Object::CompareObjects(module.Get(), nullptr) && !Object::CompareObjects(m_GameObject.Get(), nullptr);
}

void RaycastResult::Clear()
{
    *this = RaycastResult();
    // Has to follow the assignment, which would overwrite it. A cleared record therefore differs
    // from a newly constructed one in its normal.
    worldNormal = Vector3(0.0f, 1.0f, 0.0f);
}

ScriptRef<ScriptString> RaycastResult::ToString() const
{
    // An invalid hit gives an empty string. The check also guards the calls through module further
    // down, which need it to exist.
    if (!get_isValid())
        return ToScriptString(std::string());
    std::string text = "Name: " + TextOf(m_GameObject.Get()) + "\n";
    text += "module: " + TextOf(module.Get()) + "\n";
    text += "distance: " + TextOf(distance) + "\n";
    text += "index: " + TextOf(index) + "\n";
    text += "depth: " + TextOf(depth) + "\n";
    text += "worldNormal: " + TextOf(worldNormal) + "\n";
    text += "worldPosition: " + TextOf(worldPosition) + "\n";
    text += "screenPosition: " + TextOf(screenPosition) + "\n";
    text += "module.sortOrderPriority: " + TextOf(module->get_sortOrderPriority()) + "\n";
    text += "module.renderOrderPriority: " + TextOf(module->get_renderOrderPriority()) + "\n";
    text += "sortingLayer: " + TextOf(sortingLayer) + "\n";
    // The last entry ends without a line break, unlike the ones before it.
    text += "sortingOrder: " + TextOf(sortingOrder);
    return ToScriptString(text);
}

void RegisterRaycastResultClass()
{
    // A value type whose references the collector follows where a record is embedded.
    ScriptClass* klass = ScriptClassFromName(GetUIScriptImage(), "OrvexEngine.EventSystems", "RaycastResult");
    // A class already in the image is reused and only gets its fields ensured; the size matters
    // just when it is created here.
    if (klass == nullptr)
        klass = ScriptRegisterValueType(GetUIScriptImage(), "OrvexEngine.EventSystems", "RaycastResult", int32_t(sizeof(RaycastResult)));
    // Set in both cases, so the C++ type maps to the class wherever it came from.
    ScriptClassSlot<RaycastResult>::klass = klass;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Offsets from the boxed start.
    const int32_t box = int32_t(sizeof(ScriptObject));
    const ScriptType vector3 = ScriptTypeOf(ScriptClassOf<Vector3>());
    EnsureScriptField(klass, "m_GameObject", ScriptTypeOf(ScriptClassOf<GameObject>()), kScriptFieldPrivate, box + MemberOffset(&RaycastResult::m_GameObject));
    EnsureScriptField(klass, "module", ScriptTypeOf(ScriptClassOf<BaseRaycaster>()), kScriptFieldPublic, box + MemberOffset(&RaycastResult::module));
    EnsureScriptField(klass, "distance", ScriptTypeOf(c.single), kScriptFieldPublic, box + MemberOffset(&RaycastResult::distance));
    // Declared as a float like the member it describes, although it holds a count.
    EnsureScriptField(klass, "index", ScriptTypeOf(c.single), kScriptFieldPublic, box + MemberOffset(&RaycastResult::index));
    EnsureScriptField(klass, "depth", ScriptTypeOf(c.int32), kScriptFieldPublic, box + MemberOffset(&RaycastResult::depth));
    EnsureScriptField(klass, "sortingLayer", ScriptTypeOf(c.int32), kScriptFieldPublic, box + MemberOffset(&RaycastResult::sortingLayer));
    EnsureScriptField(klass, "sortingOrder", ScriptTypeOf(c.int32), kScriptFieldPublic, box + MemberOffset(&RaycastResult::sortingOrder));
    EnsureScriptField(klass, "worldPosition", vector3, kScriptFieldPublic, box + MemberOffset(&RaycastResult::worldPosition));
    EnsureScriptField(klass, "worldNormal", vector3, kScriptFieldPublic, box + MemberOffset(&RaycastResult::worldNormal));
    EnsureScriptField(klass, "screenPosition", ScriptTypeOf(ScriptClassOf<Vector2>()), kScriptFieldPublic,
                      box + MemberOffset(&RaycastResult::screenPosition));
}
} // namespace OrvexEngine::EventSystems
