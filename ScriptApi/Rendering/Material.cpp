/*
 * Forwards shader, material and mesh calls to the engine's internal calls and makes the checks
 * that mesh data needs first. Material values are addressed by integer id, and the main colour and
 * texture accessors start from a property name. Vertex data passes through the typed ReadChannel
 * and SetChannelFromArray, which ask whether the mesh is accessible before touching it; list
 * setters first reduce a list to its array and length. Index data passes through
 * CheckSubmeshAccess instead. A mesh call refused by these access checks is reported through the
 * engine and gives an empty array or changes nothing.
 */
#include "ScriptApi/Rendering/Material.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Rendering/Texture.h"

namespace OrvexEngine
{
namespace material_detail
{
using SetFloatById = void(ScriptObject*, int32_t, float);
using SetIntById = void(ScriptObject*, int32_t, int32_t);
using ChannelArgs = void(ScriptObject*, int32_t, int32_t, int32_t, ScriptArray*, int32_t);

// A new script string is made on each call, so the caller must hold the returned reference for as
// long as it uses the raw pointer.
ScriptRef<ScriptString> MainColor() { return ScriptStringNew("_Color"); }
ScriptRef<ScriptString> MainTexture() { return ScriptStringNew("_MainTex"); }

// The element class of a channel's arrays, by element type and dimension.
ScriptClass* ElementClassOf(Mesh::InternalShaderChannel channel, Mesh::InternalVertexChannelType type, int32_t dimension)
{
    // A packed colour counts as one element, not four: type Color with dimension 1 gives Color32,
    // while the colour channel as Float with dimension 4 gives Color. The same Float and 4 on the
    // tangent channel give Vector4.
    if (type == Mesh::InternalVertexChannelType::Color && dimension == 1)
        return ScriptClassOf<Color32>();
    switch (dimension)
    {
        case 2: return ScriptClassOf<Vector2>();
        case 3: return ScriptClassOf<Vector3>();
        case 4: return channel == Mesh::InternalShaderChannel::Color ? ScriptClassOf<Color>() : ScriptClassOf<Vector4>();
        // Dimension 1 ends here as plain floats, and so does a dimension outside 2 to 4.
        default: return ScriptGetCorlibClasses().single;
    }
}

[[noreturn]] void RaiseArgument(const char* message, const char* parameter)
{
    // The parameter name goes on a second line of the message, as .NET argument exceptions show
    // it. The temporary string lives until the end of the full expression, so c_str() stays valid
    // while the exception is made.
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().argumentException, (std::string(message) + "\nParameter name: " + parameter).c_str(),
                                   nullptr));
}
} // namespace material_detail

using namespace material_detail;

// ---- Shader -----------------------------------------------------------------------------------------

int32_t Shader::PropertyToID(ScriptString* name)
{
    return ORVEX_ICALL("OrvexEngine.Shader::PropertyToID(System.String)", int32_t(ScriptString*))(name);
}

// ---- Material ---------------------------------------------------------------------------------------

ScriptRef<Material> Material::New(Material* source)
{
    // The script object has to exist first, because the engine call receives it as the object to
    // set up from the source.
    ScriptRef<Material> material = NewScriptObject<Material>();
    ORVEX_ICALL("OrvexEngine.Material::Internal_CreateWithMaterial(OrvexEngine.Material,OrvexEngine.Material)",
                void(ScriptObject*, ScriptObject*))(material.Get(), source);
    return material;
}

void Material::SetFloat(int32_t nameID, float value)
{
    // For an instance call the signature string lists only the arguments, but the function type
    // still begins with the object itself.
    ORVEX_ICALL("OrvexEngine.Material::SetFloatImpl(System.Int32,System.Single)", SetFloatById)(this, nameID, value);
}

void Material::SetInt(int32_t nameID, int32_t value)
{
    ORVEX_ICALL("OrvexEngine.Material::SetIntImpl(System.Int32,System.Int32)", SetIntById)(this, nameID, value);
}

void Material::SetColor(int32_t nameID, Color value)
{
    // Struct values go by address, and this form of signature names the material as its first
    // parameter. The string, the function type and the argument list have to change together.
    ORVEX_ICALL("OrvexEngine.Material::INTERNAL_CALL_SetColorImpl(OrvexEngine.Material,System.Int32,OrvexEngine.Color&)",
                void(ScriptObject*, int32_t, const Color*))(this, nameID, &value);
}

void Material::SetVector(int32_t nameID, Vector4 value)
{
    ORVEX_ICALL("OrvexEngine.Material::INTERNAL_CALL_SetVectorImpl(OrvexEngine.Material,System.Int32,OrvexEngine.Vector4&)",
                void(ScriptObject*, int32_t, const Vector4*))(this, nameID, &value);
}

void Material::SetTexture(int32_t nameID, Texture* value)
{
    ORVEX_ICALL("OrvexEngine.Material::SetTextureImpl(System.Int32,OrvexEngine.Texture)", void(ScriptObject*, int32_t, ScriptObject*))(
        this, nameID, value);
}

float Material::GetFloat(int32_t nameID)
{
    return ORVEX_ICALL("OrvexEngine.Material::GetFloatImpl(System.Int32)", float(ScriptObject*, int32_t))(this, nameID);
}

Color Material::GetColor(int32_t nameID)
{
    // The engine fills this local through the pointer, and it is then returned by value.
    Color value;
    ORVEX_ICALL("OrvexEngine.Material::INTERNAL_CALL_GetColorImpl(OrvexEngine.Material,System.Int32,OrvexEngine.Color&)",
                void(ScriptObject*, int32_t, Color*))(this, nameID, &value);
    return value;
}

Vector4 Material::GetVector(int32_t nameID)
{
    Vector4 value;
    ORVEX_ICALL("OrvexEngine.Material::INTERNAL_CALL_GetVectorImpl(OrvexEngine.Material,System.Int32,OrvexEngine.Vector4&)",
                void(ScriptObject*, int32_t, Vector4*))(this, nameID, &value);
    return value;
}

ScriptRef<Texture> Material::GetTexture(ScriptString* propertyName)
{
    // The name is turned into an id first, so a lookup by name costs one more engine call than a
    // lookup by id.
    return GetTexture(Shader::PropertyToID(propertyName));
}

ScriptRef<Texture> Material::GetTexture(int32_t nameID)
{
    return AdoptResult<Texture>(
        ORVEX_ICALL("OrvexEngine.Material::GetTextureImpl(System.Int32)", ScriptObject*(ScriptObject*, int32_t))(this, nameID));
}

// One vector holds both halves: scale in x and y, offset in z and w. A result of (2, 3, 0.5, 0.25)
// means scale (2, 3) and offset (0.5, 0.25).
Vector4 Material::GetTextureScaleAndOffset(int32_t nameID)
{
    Vector4 value;
    ORVEX_ICALL("OrvexEngine.Material::INTERNAL_CALL_GetTextureScaleAndOffsetImpl(OrvexEngine.Material,System.Int32,OrvexEngine.Vector4&)",
                void(ScriptObject*, int32_t, Vector4*))(this, nameID, &value);
    return value;
}

void Material::SetTextureOffset(int32_t nameID, Vector2 value)
{
    ORVEX_ICALL("OrvexEngine.Material::INTERNAL_CALL_SetTextureOffsetImpl(OrvexEngine.Material,System.Int32,OrvexEngine.Vector2&)",
                void(ScriptObject*, int32_t, const Vector2*))(this, nameID, &value);
}

void Material::SetTextureScale(int32_t nameID, Vector2 value)
{
    ORVEX_ICALL("OrvexEngine.Material::INTERNAL_CALL_SetTextureScaleImpl(OrvexEngine.Material,System.Int32,OrvexEngine.Vector2&)",
                void(ScriptObject*, int32_t, const Vector2*))(this, nameID, &value);
}

Vector2 Material::GetTextureOffset(int32_t nameID)
{
    // The offset has no engine read of its own here: all four values are fetched and z, w kept.
    // The setters, by contrast, write each half through its own call.
    const Vector4 st = GetTextureScaleAndOffset(nameID);
    return Vector2(st.z, st.w);
}

Vector2 Material::GetTextureScale(int32_t nameID)
{
    const Vector4 st = GetTextureScaleAndOffset(nameID);
    return Vector2(st.x, st.y);
}

bool Material::HasProperty(int32_t nameID)
{
    // Script booleans cross the boundary as int32_t, so the result is compared with zero instead
    // of being read as a C++ bool.
    return ORVEX_ICALL("OrvexEngine.Material::HasProperty(System.Int32)", int32_t(ScriptObject*, int32_t))(this, nameID) != 0;
}

// The string reference is a temporary that lives until the end of the full expression, so the
// pointer from Get() stays valid through the whole call. Keeping that pointer in a variable for a
// later statement would let it outlive its reference. The main texture accessors below rely on the
// same rule.
Color Material::get_color() { return GetColor(MainColor().Get()); }
void Material::set_color(Color value) { SetColor(MainColor().Get(), value); }
ScriptRef<Texture> Material::get_mainTexture() { return GetTexture(MainTexture().Get()); }
void Material::set_mainTexture(Texture* value) { SetTexture(MainTexture().Get(), value); }
Vector2 Material::get_mainTextureOffset() { return GetTextureOffset(MainTexture().Get()); }
void Material::set_mainTextureOffset(Vector2 value) { SetTextureOffset(MainTexture().Get(), value); }
Vector2 Material::get_mainTextureScale() { return GetTextureScale(MainTexture().Get()); }
void Material::set_mainTextureScale(Vector2 value) { SetTextureScale(MainTexture().Get(), value); }

void Material::EnableKeyword(ScriptString* keyword)
{
    ORVEX_ICALL("OrvexEngine.Material::EnableKeyword(System.String)", void(ScriptObject*, ScriptString*))(this, keyword);
}

void Material::DisableKeyword(ScriptString* keyword)
{
    ORVEX_ICALL("OrvexEngine.Material::DisableKeyword(System.String)", void(ScriptObject*, ScriptString*))(this, keyword);
}

// ---- Mesh -------------------------------------------------------------------------------------------

ScriptRef<Mesh> Mesh::New()
{
    // As with a material, the script object is allocated first and then handed to the engine for
    // setting up.
    ScriptRef<Mesh> mesh = NewScriptObject<Mesh>();
    ORVEX_ICALL("OrvexEngine.Mesh::Internal_Create(OrvexEngine.Mesh)", void(ScriptObject*))(mesh.Get());
    return mesh;
}

void Mesh::Clear(bool keepVertexLayout)
{
    ORVEX_ICALL("OrvexEngine.Mesh::Clear(System.Boolean)", void(ScriptObject*, int32_t))(this, keepVertexLayout ? 1 : 0);
}

void Mesh::RecalculateBounds() { ORVEX_ICALL("OrvexEngine.Mesh::RecalculateBounds()", void(ScriptObject*))(this); }
int32_t Mesh::get_subMeshCount() { return ORVEX_ICALL("OrvexEngine.Mesh::get_subMeshCount()", int32_t(ScriptObject*))(this); }
bool Mesh::get_canAccess() { return ORVEX_ICALL("OrvexEngine.Mesh::get_canAccess()", int32_t(ScriptObject*))(this) != 0; }

// The number of floats per vertex when the caller names none: 3 for positions and normals, 4 for
// colours and tangents, 2 for texture coordinates.
int32_t Mesh::DefaultDimensionOf(InternalShaderChannel channel)
{
    switch (channel)
    {
        case InternalShaderChannel::Vertex:
        case InternalShaderChannel::Normal: return 3;
        case InternalShaderChannel::Color:
        case InternalShaderChannel::Tangent: return 4;
        case InternalShaderChannel::TexCoord0:
        case InternalShaderChannel::TexCoord1:
        case InternalShaderChannel::TexCoord2:
        case InternalShaderChannel::TexCoord3: return 2;
    }
    // Reached only by a value that matches none of the cases, such as an integer cast to the enum.
    // RaiseArgument does not return, so no return value is needed here.
    RaiseArgument("The channel has no vertex data.", "channel");
}

Mesh::InternalShaderChannel Mesh::UvChannelFor(int32_t uvIndex)
{
    // The unsigned cast covers both ends with one comparison: -1 becomes 4294967295 and fails just
    // as 4 does.
    if (uint32_t(uvIndex) > 3)
        RaiseArgument("The uv index must be between 0 and 3.", "uvIndex");
    // The sum relies on TexCoord0 to TexCoord3 having consecutive values: index 2 gives TexCoord2.
    return InternalShaderChannel(int32_t(InternalShaderChannel::TexCoord0) + uvIndex);
}

bool Mesh::HasChannel(InternalShaderChannel channel)
{
    return ORVEX_ICALL("OrvexEngine.Mesh::HasChannel(OrvexEngine.Mesh/InternalShaderChannel)", int32_t(ScriptObject*, int32_t))(
               this, int32_t(channel)) != 0;
}

ScriptRef<ScriptArray> Mesh::ReadChannel(InternalShaderChannel channel)
{
    return ReadChannel(channel, InternalVertexChannelType::Float, DefaultDimensionOf(channel));
}

ScriptRef<ScriptArray> Mesh::ReadChannel(InternalShaderChannel channel, InternalVertexChannelType type, int32_t dimension)
{
    // The element class is settled before the checks because the empty results need it too: a
    // refused read of positions is still a Vector3 array.
    ScriptClass* element = ElementClassOf(channel, type, dimension);
    if (!get_canAccess())
    {
        ORVEX_ICALL("OrvexEngine.Mesh::PrintErrorCantAccessMesh(OrvexEngine.Mesh/InternalShaderChannel)", void(ScriptObject*, int32_t))(
            this, int32_t(channel));
        return ScriptArrayNew(element, 0);
    }
    // A channel the mesh does not have is an ordinary case: the result is empty, and nothing is
    // reported, unlike for an inaccessible mesh.
    if (!HasChannel(channel))
        return ScriptArrayNew(element, 0);
    ScriptRef<ScriptObject> values = ScriptRef<ScriptObject>::Adopt(
        ORVEX_ICALL("OrvexEngine.Mesh::GetAllocArrayFromChannelImpl(OrvexEngine.Mesh/InternalShaderChannel,OrvexEngine.Mesh/"
                    "InternalVertexChannelType,System.Int32)",
                    ScriptObject*(ScriptObject*, int32_t, int32_t, int32_t))(this, int32_t(channel), int32_t(type), dimension));
    // A null from the engine is passed on as null, so callers can meet null as well as an empty
    // array. The test must come before the class check, which reads through the pointer.
    if (!values)
        return nullptr;
    // The array class must be exactly the one for the requested element; a tangent read with
    // dimension 4 accepts only a Vector4 array. This check is what justifies the static_cast
    // below.
    if (values->m_Class != ScriptArrayClassOf(element))
        RaiseInvalidCast(values->m_Class, ScriptArrayClassOf(element));
    return ScriptRef<ScriptArray>(static_cast<ScriptArray*>(values.Get()));
}

void Mesh::SetChannelFromArray(InternalShaderChannel channel, InternalVertexChannelType type, int32_t dimension, ScriptArray* values,
                               int32_t count)
{
    // Access is asked before any data is handed over. On refusal the engine reports the channel
    // and the mesh keeps what it had.
    if (!get_canAccess())
    {
        ORVEX_ICALL("OrvexEngine.Mesh::PrintErrorCantAccessMesh(OrvexEngine.Mesh/InternalShaderChannel)", void(ScriptObject*, int32_t))(
            this, int32_t(channel));
        return;
    }
    // The count travels beside the array because the array behind a list can be longer than the
    // list: a list of 5 elements may sit in an array of 8.
    ORVEX_ICALL("OrvexEngine.Mesh::SetArrayForChannelImpl(OrvexEngine.Mesh/InternalShaderChannel,OrvexEngine.Mesh/InternalVertexChannelType,"
                "System.Int32,System.Array,System.Int32)",
                ChannelArgs)(this, int32_t(channel), int32_t(type), dimension, values, count);
}

namespace material_detail
{
// Yields only the array for a list. Its length can exceed the number of elements in use, so
// callers pair it with ListLength.
ScriptRef<ScriptArray> ItemsOf(ScriptList* list)
{
    return ScriptRef<ScriptArray>::Adopt(
        static_cast<ScriptArray*>(ORVEX_ICALL("OrvexEngine.Mesh::ExtractArrayFromList(System.Object)", ScriptObject*(ScriptObject*))(list)));
}
// A null list counts as length 0, so callers need no null test of their own before asking.
int32_t ListLength(const ScriptList* list) { return list != nullptr ? list->m_Size : 0; }
} // namespace material_detail

void Mesh::SetChannelFromList(InternalShaderChannel channel, ScriptList* values)
{
    SetChannelFromList(channel, InternalVertexChannelType::Float, DefaultDimensionOf(channel), values);
}

void Mesh::SetChannelFromList(InternalShaderChannel channel, InternalVertexChannelType type, int32_t dimension, ScriptList* values)
{
    // The reference is held in a local so that the array stays alive until the engine call inside
    // SetChannelFromArray has returned.
    ScriptRef<ScriptArray> items = ItemsOf(values);
    SetChannelFromArray(channel, type, dimension, items.Get(), ListLength(values));
}

void Mesh::SetUvChannelFromList(int32_t uvIndex, int32_t dimension, ScriptList* values)
{
    // A bad index is logged here and the call dropped, whereas UvChannelFor raises. Testing first
    // keeps that raise from being reached through this setter.
    if (uint32_t(uvIndex) > 3)
    {
        ScriptRef<ScriptString> message = ScriptStringNew("The uv index is invalid: it must lie between 0 and 3.");
        Debug::LogError(message.Get());
        return;
    }
    SetChannelFromList(UvChannelFor(uvIndex), InternalVertexChannelType::Float, dimension, values);
}

// The gate for index data. Access is tested before the range, so an inaccessible mesh gets only
// the access message. The flag merely selects which range message is printed; on false the caller
// must stop, as the report has already been made.
bool Mesh::CheckSubmeshAccess(int32_t submesh, bool aboutTriangles)
{
    if (!get_canAccess())
    {
        ORVEX_ICALL("OrvexEngine.Mesh::PrintErrorCantAccessMeshForIndices()", void(ScriptObject*))(this);
        return false;
    }
    // With two submeshes, 0 and 1 pass while -1 and 2 fail. A mesh with none refuses every index.
    if (submesh < 0 || submesh >= get_subMeshCount())
    {
        if (aboutTriangles)
            ORVEX_ICALL("OrvexEngine.Mesh::PrintErrorBadSubmeshIndexTriangles()", void(ScriptObject*))(this);
        else
            ORVEX_ICALL("OrvexEngine.Mesh::PrintErrorBadSubmeshIndexIndices()", void(ScriptObject*))(this);
        return false;
    }
    return true;
}

void Mesh::SetTriangles(ScriptList* triangles, int32_t submesh, bool calculateBounds)
{
    // The check comes before the list is unpacked, so a refused call leaves both the list and the
    // mesh untouched.
    if (!CheckSubmeshAccess(submesh, true))
        return;
    ScriptRef<ScriptArray> items = ItemsOf(triangles);
    ORVEX_ICALL("OrvexEngine.Mesh::SetTrianglesImpl(System.Int32,System.Array,System.Int32,System.Boolean)",
                void(ScriptObject*, int32_t, ScriptArray*, int32_t, int32_t))(this, submesh, items.Get(), ListLength(triangles),
                                                                           calculateBounds ? 1 : 0);
}

ScriptRef<ScriptArray> Mesh::GetIndices(int32_t submesh)
{
    // A refused read gives an empty Int32 array, so callers can loop over the result without a
    // null test for this case.
    if (!CheckSubmeshAccess(submesh, false))
        return ScriptArrayNew(ScriptGetCorlibClasses().int32, 0);
    return ScriptRef<ScriptArray>::Adopt(static_cast<ScriptArray*>(
        ORVEX_ICALL("OrvexEngine.Mesh::GetIndicesImpl(System.Int32)", ScriptObject*(ScriptObject*, int32_t))(this, submesh)));
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterMaterialClasses(ScriptImage* image)
{
    // All three classes take Object's script class as their parent, so it is fetched once.
    ScriptClass* object = ScriptClassOf<Object>();
    ScriptClass* shader = RegisterScriptClassOf<Shader>(image, "OrvexEngine", "Shader", object);
    // PropertyToID is bound to the class under its script name; the count 1 matches its single
    // string parameter and has to follow any change to it.
    EnsureScriptMethod<&Shader::PropertyToID>(shader, "PropertyToID", 1);
    RegisterScriptClassOf<Material>(image, "OrvexEngine", "Material", object);
    RegisterScriptClassOf<Mesh>(image, "OrvexEngine", "Mesh", object);
}
} // namespace OrvexEngine
