// OrvexEngine.Mesh: meshes made by scripts, their channels and index lists as script arrays,
// bounds, and the errors the script side reports for meshes it may not read. Element counts
// from the script side are checked against their arrays before anything is copied.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshScriptArrays.h"

namespace mesh_bindings
{
// Passed to AwakeAfterLoad by Internal_Create, the one place here that makes a mesh.
constexpr int32_t kAwakeFromScript = 4;
// Sizes the name table in PrintErrorCantAccessMesh and bounds the channel numbers HasChannel
// accepts, so channel numbers run from 0 to 7.
constexpr int32_t kChannelCount = 8;

// RequireNative raises System.NullReferenceException for a null or destroyed object, so the
// dereference is reached only with a live mesh. Functions that must accept a dead mesh use
// OptionalNative instead.
Mesh& Self(const ScriptObject* self) { return *RequireNative<Mesh>(self); }

// System.ArgumentException for a count the array cannot supply.
void RequireElementCount(const ScriptArray* array, int32_t count)
{
    // A count equal to the length passes, and so does 0. With an array of 5 elements, 5 is
    // accepted while 6 and -1 raise. Callers run this before they pass the count on, because the
    // copying code takes the count and not the array's own length.
    const size_t length = GetScriptingArrayLength(array);
    if (count < 0 || size_t(count) > length)
        RaiseArgumentException("The element count %d is negative or larger than the array's length %d", int(count), int(length));
}

// The null check comes first, so a raise leaves no native mesh behind without a script object. The
// mesh then gets its defaults and its wrapper before AwakeAfterLoad, which therefore runs on a
// mesh that is already complete and bound.
void Internal_Create(ScriptObject* managed)
{
    CheckNullReference(managed);
    Mesh* mesh = Object::Produce<Mesh>(0, kMemBaseObject);
    mesh->ResetToDefaults();
    BindScriptingWrapper(managed, mesh);
    mesh->AwakeAfterLoad(kAwakeFromScript);
}

// Booleans cross the script boundary as int32_t in both directions: ArgBool converts arguments,
// ReturnBool converts results.
void Clear(ScriptObject* self, int32_t keepVertexLayout) { Self(self).Clear(ArgBool(keepVertexLayout)); }
int32_t get_canAccess(ScriptObject* self) { return ReturnBool(Self(self).GetIsReadable()); }

// Logs and returns without raising, so the script carries on after the call. The instance ID goes
// along with the text to tie the log entry to this mesh.
void LogCannotAccess(const Mesh& mesh, const char* what)
{
    BINDING_ERROR(FormatString("Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled in import settings)", what,
                               mesh.GetName())
                      .c_str(),
                  mesh.GetInstanceID());
}

// Channel 3 is reported as "uv" and channel 7 as "tangents". A number outside the table, such as
// -1 or 8, falls back to the word "channel" rather than reading past the end.
void PrintErrorCantAccessMesh(ScriptObject* self, int32_t channel)
{
    // Indexed by channel number, so the order matters. A ninth name does not compile until
    // kChannelCount grows, but a larger count without a matching name leaves a null pointer that
    // would reach the %s in LogCannotAccess.
    static const char* const kChannelNames[kChannelCount] = { "vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents" };
    const Mesh& mesh = Self(self);
    LogCannotAccess(mesh, channel >= 0 && channel < kChannelCount ? kChannelNames[channel] : "channel");
}
void PrintErrorCantAccessMeshForIndices(ScriptObject* self) { LogCannotAccess(Self(self), "triangles/indices"); }

// These two are called with whatever the script holds, a destroyed mesh included.
int32_t InstanceIDOrZero(const ScriptObject* self)
{
    // OptionalNative gives null where Self would raise, so the submesh error is still logged, with
    // ID 0, when the mesh is gone.
    const Mesh* mesh = OptionalNative<Mesh>(self);
    return mesh != nullptr ? mesh->GetInstanceID() : 0;
}
void PrintErrorBadSubmeshIndexTriangles(ScriptObject* self) { BINDING_ERROR("Failed getting triangles. Submesh index is out of bounds.", InstanceIDOrZero(self)); }
void PrintErrorBadSubmeshIndexIndices(ScriptObject* self) { BINDING_ERROR("Failed getting indices. Submesh index is out of bounds.", InstanceIDOrZero(self)); }

void SetArrayForChannelImpl(ScriptObject* self, int32_t channel, int32_t format, int32_t dimension, ScriptArray* values, int32_t count)
{
    // The mesh is resolved before the count is checked, so a destroyed receiver raises the null
    // reference error even if the count is wrong too. Nothing has been written to the mesh when
    // either check raises.
    Mesh& mesh = Self(self);
    RequireElementCount(values, count);
    SetArrayForChannel(mesh, channel, format, dimension, values, count);
}

// The new array goes back through ReturnRef, and the reference it carries belongs to the caller.
ScriptObject* GetAllocArrayFromChannelImpl(ScriptObject* self, int32_t channel, int32_t format, int32_t dimension)
{
    return ReturnRef(GetAllocArrayFromChannel(Self(self), channel, format, dimension));
}

int32_t HasChannel(ScriptObject* self, int32_t channel)
{
    const Mesh& mesh = Self(self);
    // The range check must precede the shift: shifting by a negative number or by 32 and more is
    // undefined, and 8 to 31 would test bits that are no channel. With a mask of 9 (bits 0 and 3),
    // channel 3 gives 1, while channels 1 and 8 give 0.
    if (channel < 0 || channel >= kChannelCount)
        return 0;
    return ReturnBool((mesh.GetAvailableChannels() & (1u << channel)) != 0);
}

// The items array of a List`1 (the script side hands its lists over without copying them).
ScriptObject* ExtractArrayFromList(ScriptObject* list)
{
    if (list == nullptr)
        return nullptr;
    const ScriptClass* klass = list->GetClass();
    // Comparing the generic definition accepts a list of whatever element type and rejects other
    // classes. The cast to ScriptList below relies on it.
    if (klass->genericDefinition != ScriptGetCorlibClasses().list)
        RaiseArgumentException("ExtractArrayFromList expects a System.Collections.Generic.List`1, not %s.%s", klass->nameSpace.c_str(), klass->name.c_str());
    // This is the list's own storage, so its length is the capacity and not the number of
    // elements. A list holding 2 elements may return an array of 5, and the caller has to take the
    // count from the list.
    ScriptArray* items = static_cast<ScriptList*>(list)->m_Items.Get();
    // The caller receives a reference of its own. Without the Retain, the caller's release would
    // drop the reference the list still holds.
    if (items != nullptr)
        items->Retain();
    return items;
}

ScriptObject* GetIndicesImpl(ScriptObject* self, int32_t subMesh) { return ReturnRef(GetIndicesArray(Self(self), subMesh)); }

void SetTrianglesImpl(ScriptObject* self, int32_t subMesh, ScriptArray* triangles, int32_t count, int32_t calculateBounds)
{
    // Same order as in SetArrayForChannelImpl: first the mesh, then the count, and the index list
    // is touched last.
    Mesh& mesh = Self(self);
    RequireElementCount(triangles, count);
    SetTrianglesArray(mesh, subMesh, triangles, count, ArgBool(calculateBounds));
}

// A mesh that is not readable gets a logged error and keeps its old bounds; no exception reaches
// the script. A null or destroyed mesh does raise, through Self.
void RecalculateBounds(ScriptObject* self)
{
    Mesh& mesh = Self(self);
    if (!mesh.GetIsReadable())
    {
        BINDING_ERROR(FormatString("Not allowed to call RecalculateBounds() on mesh '%s'", mesh.GetName()).c_str(), mesh.GetInstanceID());
        return;
    }
    mesh.RecalculateBounds();
}

int32_t get_subMeshCount(ScriptObject* self) { return int32_t(Self(self).GetSubMeshCount()); }
} // namespace mesh_bindings

void RegisterMeshBindings()
{
    using namespace mesh_bindings;
    // The names are the keys by which script methods find their functions, so they must match the
    // script side exactly. The table is static and stays valid after this function returns.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Mesh::Internal_Create", Internal_Create),
        BINDING("OrvexEngine.Mesh::Clear", Clear),
        BINDING("OrvexEngine.Mesh::get_canAccess", get_canAccess),
        BINDING("OrvexEngine.Mesh::PrintErrorCantAccessMesh", PrintErrorCantAccessMesh),
        BINDING("OrvexEngine.Mesh::PrintErrorCantAccessMeshForIndices", PrintErrorCantAccessMeshForIndices),
        BINDING("OrvexEngine.Mesh::PrintErrorBadSubmeshIndexTriangles", PrintErrorBadSubmeshIndexTriangles),
        BINDING("OrvexEngine.Mesh::PrintErrorBadSubmeshIndexIndices", PrintErrorBadSubmeshIndexIndices),
        BINDING("OrvexEngine.Mesh::SetArrayForChannelImpl", SetArrayForChannelImpl),
        BINDING("OrvexEngine.Mesh::GetAllocArrayFromChannelImpl", GetAllocArrayFromChannelImpl),
        BINDING("OrvexEngine.Mesh::HasChannel", HasChannel),
        BINDING("OrvexEngine.Mesh::ExtractArrayFromList", ExtractArrayFromList),
        BINDING("OrvexEngine.Mesh::GetIndicesImpl", GetIndicesImpl),
        BINDING("OrvexEngine.Mesh::SetTrianglesImpl", SetTrianglesImpl),
        BINDING("OrvexEngine.Mesh::RecalculateBounds", RecalculateBounds),
        BINDING("OrvexEngine.Mesh::get_subMeshCount", get_subMeshCount),
    };
    RegisterBindingTable(entries);
}
