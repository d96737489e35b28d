/*
 * Copies a mesh's vertex channels and index lists into newly made script arrays, and passes the
 * element memory of script arrays to the mesh's setters. A read picks the element class first,
 * makes the array, then fills it from a temporary typed list or lets the mesh write floats
 * straight into the elements. A write checks the script's count against the array's length before
 * it takes the raw pointer, because only that pointer and the count go on to the mesh.
 */
#include "Runtime/Meshes/MeshScriptArrays.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ScriptingClassTables.h"

#include <algorithm>
#include <cstring>

namespace meshscriptarrays_detail
{
const void* ScriptArrayData(ScriptArray* array) { return array != nullptr ? array->Elements() : nullptr; }

// The count comes from script code: more elements than the array holds would read past it.
bool CheckScriptElementCount(const Mesh& mesh, const ScriptArray* array, int32_t count)
{
    // The sign test also refuses a negative count when there is no array. With an array of 2
    // elements, a count of 2 passes and 4 is refused.
    if (count >= 0 && (array == nullptr || uint64_t(count) <= ScriptArrayLength(array)))
        return true;
    ErrorStringObject(FormatString("Mesh: element count %d does not fit the array of %d elements", int(count), array != nullptr ? int(ScriptArrayLength(array)) : 0)
                          .c_str(),
                      mesh.GetInstanceID());
    return false;
}

// The copy is of raw bytes, so T must have the layout of elementClass's elements. length alone
// sets the array's size: 4 vertices give 4 elements even when values is empty.
template<class T>
ScriptRef<ScriptArray> ScriptArrayFrom(ScriptClass* elementClass, const dynamic_array<T>& values, size_t length)
{
    if (elementClass == nullptr)
        return ScriptRef<ScriptArray>();
    ScriptRef<ScriptArray> array = ScriptArrayNew(elementClass, length);
    // A mesh without the channel leaves the elements zero.
    if (array && !values.empty())
        std::memcpy(array->Elements(), values.data(), sizeof(T) * std::min(length, values.size()));
    return array;
}
} // namespace meshscriptarrays_detail

using namespace meshscriptarrays_detail;

ScriptRef<ScriptArray> GetAllocArrayFromChannel(Mesh& mesh, int32_t channel, int32_t format, int32_t dimension)
{
    const EngineScriptClassTable& classes = GetEngineScriptClassTable();
    const size_t count = mesh.GetVertexCount();
    // Colours are handled before dimension is looked at: format alone picks their class, so a
    // dimension of 0 is fine here.
    if (channel == kShaderChannelColor)
    {
        if (format != 0)
        {
            dynamic_array<Color32> colors(kMemTempAlloc);
            mesh.GetColors32(colors);
            return ScriptArrayFrom(classes.Color32, colors, count);
        }
        dynamic_array<ColorRGBA> colors(kMemTempAlloc);
        mesh.GetColors(colors);
        return ScriptArrayFrom(classes.Color, colors, count);
    }
    ScriptClass* elementClass = dimension == 2 ? classes.Vector2 : dimension == 3 ? classes.Vector3 : dimension == 4 ? classes.Vector4 : nullptr;
    if (elementClass == nullptr)
        return ScriptRef<ScriptArray>();
    // The mesh writes count * dimension floats into the elements, so the class chosen above must
    // hold exactly dimension floats: 4 vertices at dimension 3 fill the 12 floats of a Vector3
    // array.
    ScriptRef<ScriptArray> array = ScriptArrayNew(elementClass, count);
    if (array && count != 0)
        mesh.ExtractChannelFloats(channel, dimension, reinterpret_cast<float*>(array->Elements()));
    return array;
}

void SetArrayForChannel(Mesh& mesh, int32_t channel, int32_t format, int32_t dimension, ScriptArray* array, int32_t count)
{
    // This has to precede the unsigned cast below, which would turn -1 into 4294967295. A refused
    // count leaves the channel as it was.
    if (!CheckScriptElementCount(mesh, array, count))
        return;
    const void* data = ScriptArrayData(array);
    const uint32_t n = static_cast<uint32_t>(count);
    switch (channel)
    {
    case kShaderChannelVertex: mesh.SetVertices(static_cast<const Vector3f*>(data), n); break;
    case kShaderChannelNormal: mesh.SetNormals(static_cast<const Vector3f*>(data), n); break;
    case kShaderChannelColor:
        if (format != 0)
            mesh.SetColors32(static_cast<const Color32*>(data), n);
        else
            mesh.SetColors(static_cast<const ColorRGBA*>(data), n);
        break;
    case kShaderChannelTangent: mesh.SetTangents(static_cast<const Vector4f*>(data), n); break;
    default:
        // Channel 5 is set 5 - 3 = 2. Only this branch tests dimension, since the setters above
        // take a fixed element type; other channels or dimensions fall through without a message.
        if (channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord0 + 3 && dimension >= 2 && dimension <= 4)
            mesh.SetUVs(channel - kShaderChannelTexCoord0, static_cast<const float*>(data), dimension, n);
        break;
    }
}

ScriptRef<ScriptArray> GetIndicesArray(Mesh& mesh, int32_t subMesh)
{
    dynamic_array<int32_t> indices(kMemTempAlloc);
    mesh.GetIndices(indices, static_cast<uint32_t>(subMesh));
    return ScriptArrayFrom(ScriptGetCorlibClasses().int32, indices, indices.size());
}

bool SetTrianglesArray(Mesh& mesh, int32_t subMesh, ScriptArray* array, int32_t count, bool recalculateBounds)
{
    // Checked before the submesh count is touched, so a refused count cannot collapse the mesh to
    // one submesh.
    if (!CheckScriptElementCount(mesh, array, count))
        return false;
    if (subMesh == -1)
    {
        mesh.SetSubMeshCount(1);
        subMesh = 0;
    }
    // kIndices16Bit stays out of the flags, so the elements are read as 32-bit indices, which is
    // what the script's integer arrays hold.
    const uint32_t flags = recalculateBounds ? 0u : uint32_t(Mesh::kDontRecalculateSubMeshBounds);
    const bool ok = mesh.SetIndices(ScriptArrayData(array), static_cast<uint32_t>(count), static_cast<uint32_t>(subMesh), kPrimitiveTriangles, flags);
    if (ok && recalculateBounds)
        mesh.RecalculateBounds();
    return ok;
}
