// Material, Shader and Mesh as the script API names them. A material's properties are addressed
// by name or by the 32-bit ID the shader property registry gives the name; every by-name member
// looks the ID up (on every call, nothing is cached here) and uses the by-ID call, so the two
// forms behave alike. A mesh is read channel by channel into fresh arrays and written from
// lists; a mesh scripts may not read, or a bad sub-mesh index, is logged by the engine and gives
// an empty result instead of an error. Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/Geometry.h"

namespace OrvexEngine
{
struct Texture;

struct Shader : Object
{
    // Equal names give equal IDs during a run; a null name gives -1.
    static int32_t PropertyToID(ScriptString* name);
};

struct Material : Object
{
    // A new material copied from the source.
    static ScriptRef<Material> New(Material* source);

    void SetFloat(ScriptString* propertyName, float value) { SetFloat(Shader::PropertyToID(propertyName), value); }
    void SetFloat(int32_t nameID, float value);
    // Stored as a float property.
    void SetInt(ScriptString* propertyName, int32_t value) { SetInt(Shader::PropertyToID(propertyName), value); }
    void SetInt(int32_t nameID, int32_t value);
    // Colours and vectors share one store per property.
    void SetColor(ScriptString* propertyName, Color value) { SetColor(Shader::PropertyToID(propertyName), value); }
    void SetColor(int32_t nameID, Color value);
    void SetVector(ScriptString* propertyName, Vector4 value) { SetVector(Shader::PropertyToID(propertyName), value); }
    void SetVector(int32_t nameID, Vector4 value);
    void SetTexture(ScriptString* propertyName, Texture* value) { SetTexture(Shader::PropertyToID(propertyName), value); }
    void SetTexture(int32_t nameID, Texture* value);
    float GetFloat(ScriptString* propertyName) { return GetFloat(Shader::PropertyToID(propertyName)); }
    float GetFloat(int32_t nameID);
    Color GetColor(ScriptString* propertyName) { return GetColor(Shader::PropertyToID(propertyName)); }
    Color GetColor(int32_t nameID);
    Vector4 GetVector(ScriptString* propertyName) { return GetVector(Shader::PropertyToID(propertyName)); }
    Vector4 GetVector(int32_t nameID);
    ScriptRef<Texture> GetTexture(ScriptString* propertyName);
    ScriptRef<Texture> GetTexture(int32_t nameID);
    // A texture property's transform is one vector: x and y the scale, z and w the offset; each
    // setter replaces its half and keeps the other.
    void SetTextureOffset(ScriptString* propertyName, Vector2 value) { SetTextureOffset(Shader::PropertyToID(propertyName), value); }
    void SetTextureOffset(int32_t nameID, Vector2 value);
    void SetTextureScale(ScriptString* propertyName, Vector2 value) { SetTextureScale(Shader::PropertyToID(propertyName), value); }
    void SetTextureScale(int32_t nameID, Vector2 value);
    Vector2 GetTextureOffset(ScriptString* propertyName) { return GetTextureOffset(Shader::PropertyToID(propertyName)); }
    Vector2 GetTextureOffset(int32_t nameID);
    Vector2 GetTextureScale(ScriptString* propertyName) { return GetTextureScale(Shader::PropertyToID(propertyName)); }
    Vector2 GetTextureScale(int32_t nameID);
    bool HasProperty(ScriptString* propertyName) { return HasProperty(Shader::PropertyToID(propertyName)); }
    bool HasProperty(int32_t nameID);

    // The main properties "_Color" and "_MainTex".
    Color get_color();
    void set_color(Color value);
    ScriptRef<Texture> get_mainTexture();
    void set_mainTexture(Texture* value);
    Vector2 get_mainTextureOffset();
    void set_mainTextureOffset(Vector2 value);
    Vector2 get_mainTextureScale();
    void set_mainTextureScale(Vector2 value);

    void EnableKeyword(ScriptString* keyword);
    void DisableKeyword(ScriptString* keyword);

private:
    Vector4 GetTextureScaleAndOffset(int32_t nameID);
};

struct Mesh : Object
{
    enum class InternalShaderChannel : int32_t
    {
        Vertex = 0,
        Normal = 1,
        Color = 2,
        TexCoord0 = 3,
        TexCoord1 = 4,
        TexCoord2 = 5,
        TexCoord3 = 6,
        Tangent = 7,
    };
    enum class InternalVertexChannelType : int32_t
    {
        Float = 0,
        Color = 2, // 8-bit colour components, channel 2 with dimension 1 only
    };

    static ScriptRef<Mesh> New();
    void Clear() { Clear(true); }
    // keepVertexLayout false drops the channel layout too.
    void Clear(bool keepVertexLayout);
    void RecalculateBounds();
    int32_t get_subMeshCount();
    // Whether scripts may read and write the mesh's data.
    bool get_canAccess();

    // Fresh arrays; empty for a channel the mesh lacks or a mesh scripts may not read.
    ScriptRef<ScriptArray> get_vertices() { return ReadChannel(InternalShaderChannel::Vertex); }
    ScriptRef<ScriptArray> get_normals() { return ReadChannel(InternalShaderChannel::Normal); }
    ScriptRef<ScriptArray> get_tangents() { return ReadChannel(InternalShaderChannel::Tangent); }
    ScriptRef<ScriptArray> get_uv() { return ReadChannel(InternalShaderChannel::TexCoord0); }
    ScriptRef<ScriptArray> get_uv2() { return ReadChannel(InternalShaderChannel::TexCoord1); }
    ScriptRef<ScriptArray> get_uv3() { return ReadChannel(InternalShaderChannel::TexCoord2); }
    ScriptRef<ScriptArray> get_uv4() { return ReadChannel(InternalShaderChannel::TexCoord3); }
    ScriptRef<ScriptArray> get_colors32() { return ReadChannel(InternalShaderChannel::Color, InternalVertexChannelType::Color, 1); }

    // From lists (List`1 of the channel's value); the list's items go to the engine uncopied
    // with the count of valid leading elements; a null list writes nothing and a count of 0.
    void SetVertices(ScriptList* inVertices) { SetChannelFromList(InternalShaderChannel::Vertex, inVertices); }
    void SetNormals(ScriptList* inNormals) { SetChannelFromList(InternalShaderChannel::Normal, inNormals); }
    void SetTangents(ScriptList* inTangents) { SetChannelFromList(InternalShaderChannel::Tangent, inTangents); }
    void SetColors(ScriptList* inColors) { SetChannelFromList(InternalShaderChannel::Color, InternalVertexChannelType::Color, 1, inColors); }
    // A uv index outside 0..3 logs an error and writes nothing.
    void SetUVs(int32_t channel, ScriptList* uvs) { SetUvChannelFromList(channel, 2, uvs); }

    void SetTriangles(ScriptList* triangles, int32_t submesh) { SetTriangles(triangles, submesh, true); }
    void SetTriangles(ScriptList* triangles, int32_t submesh, bool calculateBounds);
    // An empty array (and the engine's log) for a bad sub-mesh or a mesh scripts may not read.
    ScriptRef<ScriptArray> GetIndices(int32_t submesh);

    // The channel table: default dimension 3, 3, 4, 2, 2, 2, 2, 4; ArgumentException otherwise.
    static int32_t DefaultDimensionOf(InternalShaderChannel channel);
    // 0..3 to channels 3..6 (tested unsigned); ArgumentException otherwise.
    static InternalShaderChannel UvChannelFor(int32_t uvIndex);

private:
    ScriptRef<ScriptArray> ReadChannel(InternalShaderChannel channel);
    ScriptRef<ScriptArray> ReadChannel(InternalShaderChannel channel, InternalVertexChannelType type, int32_t dimension);
    void SetChannelFromArray(InternalShaderChannel channel, InternalVertexChannelType type, int32_t dimension, ScriptArray* values, int32_t count);
    void SetChannelFromList(InternalShaderChannel channel, ScriptList* values);
    void SetChannelFromList(InternalShaderChannel channel, InternalVertexChannelType type, int32_t dimension, ScriptList* values);
    void SetUvChannelFromList(int32_t uvIndex, int32_t dimension, ScriptList* values);
    bool CheckSubmeshAccess(int32_t submesh, bool aboutTriangles);
    bool HasChannel(InternalShaderChannel channel);
};

void RegisterMaterialClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
