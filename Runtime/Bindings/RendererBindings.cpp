// OrvexEngine.Renderer: enabled state, materials (the renderer's own instances or the shared
// ones), world bounds and sorting. A null or destroyed receiver raises NullReferenceException.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RendererBounds.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Material.h"

#include <vector>

namespace renderer_bindings
{
// Gives scripts a native renderer's state through one helper that resolves the receiver. Two
// material paths are kept apart: get_material and get_materials ask for the renderer's own
// instances, while the shared calls work on the slot as it is and make no copy. Slots hold
// instance IDs, not pointers. An instance, once made, takes the place of the shared material in
// its slot, so get_sharedMaterial then returns that instance.
Renderer& Self(const ScriptObject* self) { return *RequireNative<Renderer>(self); }

// Instances are made for scripts of the playing game; outside play the shader runtime warns.
constexpr int32_t kMaterialInstanceFlags = 0;

int32_t get_enabled(ScriptObject* self) { return ReturnBool(Self(self).GetEnabled()); }
// Scripts pass the flag as a 32-bit integer, which is turned into a bool first.
void set_enabled(ScriptObject* self, int32_t enabled) { Self(self).SetEnabled(ArgBool(enabled)); }

// Not a plain read: the first call can make the copy and change slot 0, and later calls return the
// same copy.
ScriptObject* get_material(ScriptObject* self) { return ReturnObject(Self(self).GetMaterialInstance(0, kMaterialInstanceFlags)); }

// No instance is made: slot 0 takes the material itself (none for null or a destroyed one),
// and a renderer without slots gets one.
void set_sharedMaterial(ScriptObject* self, ScriptObject* material)
{
    Renderer& renderer = Self(self);
    Object* native = OptionalNative(material);
    // A renderer with several slots keeps them all; only slot 0 is changed below.
    if (renderer.GetMaterialCount() <= 1)
        renderer.SetMaterialCount(1);
    // The ID comes first and the slot index second; ID 0 leaves the slot empty.
    renderer.SetMaterialID(native != nullptr ? native->GetInstanceID() : 0, 0);
}

ScriptObject* get_sharedMaterial(ScriptObject* self)
{
    Renderer& renderer = Self(self);
    // Without slots there is no slot 0 to read.
    if (renderer.GetMaterialCount() <= 0)
        return nullptr;
    return ReturnObject(PPtr<Material>::Dereference(renderer.GetMaterial(0)));
}

ScriptObject* get_materials(ScriptObject* self)
{
    Renderer& renderer = Self(self);
    const int32_t count = renderer.GetMaterialCount();
    // Sized in advance so that array index and slot index agree.
    std::vector<ScriptObject*> instances(size_t(count), nullptr);
    for (int32_t i = 0; i < count; ++i)
        instances[size_t(i)] = GetOrCreateScriptingWrapper(renderer.GetMaterialInstance(i, kMaterialInstanceFlags));
    // The element class is taken from the native Material type, so scripts get an array of
    // materials and not of general objects.
    ScriptClass* materialClass = ScriptingClassForNativeType(Material::GetTypeStatic());
    return ReturnRef(NewScriptingObjectArray(materialClass, instances.data(), instances.size()));
}

void INTERNAL_get_bounds(ScriptObject* self, AABB* out)
{
    Renderer& renderer = Self(self);
    // The zero box is the answer for a renderer without a game object. It is set again when the
    // bounds call fails, since that call had access to the variable.
    AABB bounds = AABBZero;
    if (const GameObject* go = renderer.GetGameObjectPtr())
        if (!GetRendererWorldAABB(*go, bounds))
            bounds = AABBZero;
    *out = bounds;
}

int32_t get_sortingLayerID(ScriptObject* self) { return Self(self).GetSortingLayerUniqueID(); }
int32_t get_sortingOrder(ScriptObject* self) { return Self(self).GetSortingOrder(); }
} // namespace renderer_bindings

void RegisterRendererBindings()
{
    using namespace renderer_bindings;
    // set_material is bound to the shared setter, so assigning by either name takes the given
    // material itself.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Renderer::get_enabled", get_enabled),
        BINDING("OrvexEngine.Renderer::set_enabled", set_enabled),
        BINDING("OrvexEngine.Renderer::get_material", get_material),
        BINDING("OrvexEngine.Renderer::set_material", set_sharedMaterial),
        BINDING("OrvexEngine.Renderer::get_sharedMaterial", get_sharedMaterial),
        BINDING("OrvexEngine.Renderer::set_sharedMaterial", set_sharedMaterial),
        BINDING("OrvexEngine.Renderer::get_materials", get_materials),
        BINDING("OrvexEngine.Renderer::INTERNAL_get_bounds", INTERNAL_get_bounds),
        BINDING("OrvexEngine.Renderer::get_sortingLayerID", get_sortingLayerID),
        BINDING("OrvexEngine.Renderer::get_sortingOrder", get_sortingOrder),
    };
    RegisterBindingTable(entries);
}
