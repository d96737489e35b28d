#include "ScriptApi/Rendering/Texture.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"

namespace OrvexEngine
{
namespace texture_detail
{
using GetFloat = float(ScriptObject*);
using SetFloat = void(ScriptObject*, float);

void FinalizeGradient(ScriptObject* object)
{
    auto* gradient = static_cast<Gradient*>(object);
    if (gradient->m_Ptr == nullptr)
        return;
    RunFinalizerCleanup([&] { gradient->Cleanup(); });
}

} // namespace texture_detail

using namespace texture_detail;

// ---- Texture ----------------------------------------------------------------------------------------

int32_t Texture::Internal_GetWidth(Texture* t)
{
    return ORVEX_ICALL("OrvexEngine.Texture::Internal_GetWidth(OrvexEngine.Texture)", int32_t(ScriptObject*))(t);
}

int32_t Texture::Internal_GetHeight(Texture* t)
{
    return ORVEX_ICALL("OrvexEngine.Texture::Internal_GetHeight(OrvexEngine.Texture)", int32_t(ScriptObject*))(t);
}

int32_t Texture::get_width()
{
    if (ScriptClassIsSubclassOf(m_Class, ScriptClassOf<RenderTexture>(), false))
        return static_cast<RenderTexture*>(this)->get_width();
    return Internal_GetWidth(this);
}

int32_t Texture::get_height()
{
    if (ScriptClassIsSubclassOf(m_Class, ScriptClassOf<RenderTexture>(), false))
        return static_cast<RenderTexture*>(this)->get_height();
    return Internal_GetHeight(this);
}

int32_t Texture::get_wrapMode() { return ORVEX_ICALL("OrvexEngine.Texture::get_wrapMode()", int32_t(ScriptObject*))(this); }

Vector2 Texture::get_texelSize() { return GetByReference<"OrvexEngine.Texture::INTERNAL_get_texelSize(OrvexEngine.Vector2&)", Vector2>(this); }

void* Texture::GetNativeTexturePtr()
{
    void* pointer = nullptr;
    ORVEX_ICALL("OrvexEngine.Texture::INTERNAL_CALL_GetNativeTexturePtr(OrvexEngine.Texture,System.IntPtr&)", void(ScriptObject*, void**))(this, &pointer);
    return pointer;
}

// ---- Texture2D --------------------------------------------------------------------------------------

ScriptRef<Texture2D> Texture2D::New(int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear, void* nativeTex)
{
    ScriptRef<Texture2D> texture = NewScriptObject<Texture2D>();
    Internal_Create(texture.Get(), width, height, format, mipmap, linear, nativeTex);
    return texture;
}

void Texture2D::Internal_Create(Texture2D* mono, int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear, void* nativeTex)
{
    ORVEX_ICALL("OrvexEngine.Texture2D::Internal_Create(OrvexEngine.Texture2D,System.Int32,System.Int32,OrvexEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)",
                void(ScriptObject*, int32_t, int32_t, int32_t, int32_t, int32_t, void*))(mono, width, height, int32_t(format), mipmap ? 1 : 0,
                                                                                       linear ? 1 : 0, nativeTex);
}

void Texture2D::UpdateExternalTexture(void* nativeTex)
{
    ORVEX_ICALL("OrvexEngine.Texture2D::UpdateExternalTexture(System.IntPtr)", void(ScriptObject*, void*))(this, nativeTex);
}

ScriptRef<Texture2D> Texture2D::get_whiteTexture()
{
    return AdoptResult<Texture2D>(ORVEX_ICALL("OrvexEngine.Texture2D::get_whiteTexture()", ScriptObject*())());
}

void Texture2D::SetPixel(int32_t x, int32_t y, Color color)
{
    ORVEX_ICALL("OrvexEngine.Texture2D::INTERNAL_CALL_SetPixel(OrvexEngine.Texture2D,System.Int32,System.Int32,OrvexEngine.Color&)",
                void(ScriptObject*, int32_t, int32_t, const Color*))(this, x, y, &color);
}

Color Texture2D::GetPixelBilinear(float u, float v)
{
    Color result;
    ORVEX_ICALL("OrvexEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(OrvexEngine.Texture2D,System.Single,System.Single,OrvexEngine.Color&)",
                void(ScriptObject*, float, float, Color*))(this, u, v, &result);
    return result;
}

void Texture2D::SetPixels(ScriptArray* colors, int32_t miplevel)
{
    // The level's size: the shift is taken modulo 32, and neither side drops below 1.
    const int32_t shift = miplevel & 31;
    int32_t w = get_width() >> shift;
    int32_t h = get_height() >> shift;
    if (w < 1)
        w = 1;
    if (h < 1)
        h = 1;
    SetPixels(0, 0, w, h, colors, miplevel);
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ScriptArray* colors, int32_t miplevel)
{
    ORVEX_ICALL("OrvexEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,OrvexEngine.Color[],System.Int32)",
                void(ScriptObject*, int32_t, int32_t, int32_t, int32_t, ScriptArray*, int32_t))(this, x, y, blockWidth, blockHeight, colors, miplevel);
}

void Texture2D::SetAllPixels32(ScriptArray* colors, int32_t miplevel)
{
    ORVEX_ICALL("OrvexEngine.Texture2D::SetAllPixels32(OrvexEngine.Color32[],System.Int32)", void(ScriptObject*, ScriptArray*, int32_t))(
        this, colors, miplevel);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    ORVEX_ICALL("OrvexEngine.Texture2D::Apply(System.Boolean,System.Boolean)", void(ScriptObject*, int32_t, int32_t))(
        this, updateMipmaps ? 1 : 0, makeNoLongerReadable ? 1 : 0);
}

void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    ORVEX_ICALL("OrvexEngine.Texture2D::INTERNAL_CALL_ReadPixels(OrvexEngine.Texture2D,OrvexEngine.Rect&,System.Int32,System.Int32,System.Boolean)",
                void(ScriptObject*, const Rect*, int32_t, int32_t, int32_t))(this, &source, destX, destY, recalculateMipMaps ? 1 : 0);
}

ScriptRef<ScriptArray> Texture2D::EncodeToPNG()
{
    return AdoptResult<ScriptArray>(ORVEX_ICALL("OrvexEngine.Texture2D::EncodeToPNG()", ScriptObject*(ScriptObject*))(this));
}

// ---- RenderTexture ----------------------------------------------------------------------------------

int32_t RenderTexture::Internal_GetWidth(RenderTexture* mono)
{
    return ORVEX_ICALL("OrvexEngine.RenderTexture::Internal_GetWidth(OrvexEngine.RenderTexture)", int32_t(ScriptObject*))(mono);
}

int32_t RenderTexture::Internal_GetHeight(RenderTexture* mono)
{
    return ORVEX_ICALL("OrvexEngine.RenderTexture::Internal_GetHeight(OrvexEngine.RenderTexture)", int32_t(ScriptObject*))(mono);
}

// ---- Sprites ----------------------------------------------------------------------------------------

ScriptRef<Sprite> Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude, SpriteMeshType meshType,
                                 Vector4 border)
{
    return AdoptResult<Sprite>(
        ORVEX_ICALL("OrvexEngine.Sprite::INTERNAL_CALL_Create(OrvexEngine.Texture2D,OrvexEngine.Rect&,OrvexEngine.Vector2&,System.Single,System.UInt32,OrvexEngine.SpriteMeshType,OrvexEngine.Vector4&)",
                    ScriptObject*(ScriptObject*, const Rect*, const Vector2*, float, uint32_t, int32_t, const Vector4*))(
            texture, &rect, &pivot, pixelsPerUnit, extrude, int32_t(meshType), &border));
}

Rect Sprite::get_rect() { return GetByReference<"OrvexEngine.Sprite::INTERNAL_get_rect(OrvexEngine.Rect&)", Rect>(this); }

Rect Sprite::get_textureRect() { return GetByReference<"OrvexEngine.Sprite::INTERNAL_get_textureRect(OrvexEngine.Rect&)", Rect>(this); }

Vector4 Sprite::get_border() { return GetByReference<"OrvexEngine.Sprite::INTERNAL_get_border(OrvexEngine.Vector4&)", Vector4>(this); }

float Sprite::get_pixelsPerUnit() { return ORVEX_ICALL("OrvexEngine.Sprite::get_pixelsPerUnit()", GetFloat)(this); }

ScriptRef<Texture2D> Sprite::get_texture()
{
    return AdoptResult<Texture2D>(ORVEX_ICALL("OrvexEngine.Sprite::get_texture()", ScriptObject*(ScriptObject*))(this));
}

ScriptRef<Texture2D> Sprite::get_associatedAlphaSplitTexture()
{
    return AdoptResult<Texture2D>(ORVEX_ICALL("OrvexEngine.Sprite::get_associatedAlphaSplitTexture()", ScriptObject*(ScriptObject*))(this));
}

bool Sprite::get_packed() { return ORVEX_ICALL("OrvexEngine.Sprite::get_packed()", int32_t(ScriptObject*))(this) != 0; }

Vector4 Sprites::DataUtility::GetInnerUV(Sprite* sprite)
{
    Vector4 value;
    ORVEX_ICALL("OrvexEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV(OrvexEngine.Sprite,OrvexEngine.Vector4&)", void(ScriptObject*, Vector4*))(
        sprite, &value);
    return value;
}

Vector4 Sprites::DataUtility::GetOuterUV(Sprite* sprite)
{
    Vector4 value;
    ORVEX_ICALL("OrvexEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(OrvexEngine.Sprite,OrvexEngine.Vector4&)", void(ScriptObject*, Vector4*))(
        sprite, &value);
    return value;
}

Vector4 Sprites::DataUtility::GetPadding(Sprite* sprite)
{
    Vector4 value;
    ORVEX_ICALL("OrvexEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding(OrvexEngine.Sprite,OrvexEngine.Vector4&)", void(ScriptObject*, Vector4*))(
        sprite, &value);
    return value;
}

Vector2 Sprites::DataUtility::GetMinSize(Sprite* sprite)
{
    Vector2 value;
    ORVEX_ICALL("OrvexEngine.Sprites.DataUtility::Internal_GetMinSize(OrvexEngine.Sprite,OrvexEngine.Vector2&)", void(ScriptObject*, Vector2*))(
        sprite, &value);
    return value;
}

int32_t SortingLayer::GetLayerValueFromID(int32_t id)
{
    return ORVEX_ICALL("OrvexEngine.SortingLayer::GetLayerValueFromID(System.Int32)", int32_t(int32_t))(id);
}

// ---- Renderers --------------------------------------------------------------------------------------

bool Renderer::get_enabled() { return ORVEX_ICALL("OrvexEngine.Renderer::get_enabled()", int32_t(ScriptObject*))(this) != 0; }
void Renderer::set_enabled(bool value)
{
    ORVEX_ICALL("OrvexEngine.Renderer::set_enabled(System.Boolean)", void(ScriptObject*, int32_t))(this, value ? 1 : 0);
}

ScriptRef<Material> Renderer::get_material()
{
    return AdoptResult<Material>(ORVEX_ICALL("OrvexEngine.Renderer::get_material()", ScriptObject*(ScriptObject*))(this));
}

void Renderer::set_material(Material* value)
{
    ORVEX_ICALL("OrvexEngine.Renderer::set_material(OrvexEngine.Material)", void(ScriptObject*, ScriptObject*))(this, value);
}

ScriptRef<Material> Renderer::get_sharedMaterial()
{
    return AdoptResult<Material>(ORVEX_ICALL("OrvexEngine.Renderer::get_sharedMaterial()", ScriptObject*(ScriptObject*))(this));
}

void Renderer::set_sharedMaterial(Material* value)
{
    ORVEX_ICALL("OrvexEngine.Renderer::set_sharedMaterial(OrvexEngine.Material)", void(ScriptObject*, ScriptObject*))(this, value);
}

ScriptRef<ScriptArray> Renderer::get_materials()
{
    return AdoptResult<ScriptArray>(ORVEX_ICALL("OrvexEngine.Renderer::get_materials()", ScriptObject*(ScriptObject*))(this));
}

Bounds Renderer::get_bounds() { return GetByReference<"OrvexEngine.Renderer::INTERNAL_get_bounds(OrvexEngine.Bounds&)", Bounds>(this); }

int32_t Renderer::get_sortingLayerID() { return ORVEX_ICALL("OrvexEngine.Renderer::get_sortingLayerID()", int32_t(ScriptObject*))(this); }
int32_t Renderer::get_sortingOrder() { return ORVEX_ICALL("OrvexEngine.Renderer::get_sortingOrder()", int32_t(ScriptObject*))(this); }

void LineRenderer::set_startColor(Color value)
{
    SetByReference<"OrvexEngine.LineRenderer::INTERNAL_set_startColor(OrvexEngine.Color&)">(this, value);
}

void LineRenderer::set_endColor(Color value) { SetByReference<"OrvexEngine.LineRenderer::INTERNAL_set_endColor(OrvexEngine.Color&)">(this, value); }

float TrailRenderer::get_time() { return ORVEX_ICALL("OrvexEngine.TrailRenderer::get_time()", GetFloat)(this); }
void TrailRenderer::set_time(float value) { ORVEX_ICALL("OrvexEngine.TrailRenderer::set_time(System.Single)", SetFloat)(this, value); }
float TrailRenderer::get_startWidth() { return ORVEX_ICALL("OrvexEngine.TrailRenderer::get_startWidth()", GetFloat)(this); }
void TrailRenderer::set_startWidth(float value) { ORVEX_ICALL("OrvexEngine.TrailRenderer::set_startWidth(System.Single)", SetFloat)(this, value); }
float TrailRenderer::get_endWidth() { return ORVEX_ICALL("OrvexEngine.TrailRenderer::get_endWidth()", GetFloat)(this); }
void TrailRenderer::set_endWidth(float value) { ORVEX_ICALL("OrvexEngine.TrailRenderer::set_endWidth(System.Single)", SetFloat)(this, value); }

Color Light::get_color() { return GetByReference<"OrvexEngine.Light::INTERNAL_get_color(OrvexEngine.Color&)", Color>(this); }

void Light::set_color(Color value) { SetByReference<"OrvexEngine.Light::INTERNAL_set_color(OrvexEngine.Color&)">(this, value); }

float Light::get_intensity() { return ORVEX_ICALL("OrvexEngine.Light::get_intensity()", GetFloat)(this); }
void Light::set_intensity(float value) { ORVEX_ICALL("OrvexEngine.Light::set_intensity(System.Single)", SetFloat)(this, value); }
float Light::get_shadowStrength() { return ORVEX_ICALL("OrvexEngine.Light::get_shadowStrength()", GetFloat)(this); }
void Light::set_shadowStrength(float value) { ORVEX_ICALL("OrvexEngine.Light::set_shadowStrength(System.Single)", SetFloat)(this, value); }

// ---- Gizmos and GL ----------------------------------------------------------------------------------

void Gizmos::DrawLine(Vector3 from, Vector3 to)
{
    ORVEX_ICALL("OrvexEngine.Gizmos::INTERNAL_CALL_DrawLine(OrvexEngine.Vector3&,OrvexEngine.Vector3&)", void(const Vector3*, const Vector3*))(&from, &to);
}

void Gizmos::DrawWireSphere(Vector3 center, float radius)
{
    ORVEX_ICALL("OrvexEngine.Gizmos::INTERNAL_CALL_DrawWireSphere(OrvexEngine.Vector3&,System.Single)", void(const Vector3*, float))(&center, radius);
}

void Gizmos::DrawSphere(Vector3 center, float radius)
{
    ORVEX_ICALL("OrvexEngine.Gizmos::INTERNAL_CALL_DrawSphere(OrvexEngine.Vector3&,System.Single)", void(const Vector3*, float))(&center, radius);
}

void Gizmos::set_color(Color value)
{
    ORVEX_ICALL("OrvexEngine.Gizmos::INTERNAL_set_color(OrvexEngine.Color&)", void(const Color*))(&value);
}

void GL::IssuePluginEvent(void* callback, int32_t eventID)
{
    if (callback == nullptr)
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().argumentException, "Null callback specified.", nullptr));
    IssuePluginEventInternal(callback, eventID);
}

void GL::IssuePluginEventInternal(void* callback, int32_t eventID)
{
    ORVEX_ICALL("OrvexEngine.GL::IssuePluginEventInternal(System.IntPtr,System.Int32)", void(void*, int32_t))(callback, eventID);
}

// ---- Gradient ---------------------------------------------------------------------------------------

ScriptRef<Gradient> Gradient::New()
{
    ScriptRef<Gradient> gradient = NewScriptObject<Gradient>();
    gradient->Init();
    return gradient;
}

void Gradient::Init() { ORVEX_ICALL("OrvexEngine.Gradient::Init()", void(ScriptObject*))(this); }
void Gradient::Cleanup() { ORVEX_ICALL("OrvexEngine.Gradient::Cleanup()", void(ScriptObject*))(this); }

// ---- Terrain ----------------------------------------------------------------------------------------

TerrainData::Limits TerrainData::InitializeLimits()
{
    Limits limits;
    limits.kMaximumResolution = ORVEX_ICALL("OrvexEngine.TerrainData::Internal_GetMaximumResolution()", int32_t())();
    limits.kMinimumDetailResolutionPerPatch = ORVEX_ICALL("OrvexEngine.TerrainData::Internal_GetMinimumDetailResolutionPerPatch()", int32_t())();
    limits.kMaximumDetailResolutionPerPatch = ORVEX_ICALL("OrvexEngine.TerrainData::Internal_GetMaximumDetailResolutionPerPatch()", int32_t())();
    limits.kMaximumDetailPatchCount = ORVEX_ICALL("OrvexEngine.TerrainData::Internal_GetMaximumDetailPatchCount()", int32_t())();
    limits.kMinimumAlphamapResolution = ORVEX_ICALL("OrvexEngine.TerrainData::Internal_GetMinimumAlphamapResolution()", int32_t())();
    limits.kMaximumAlphamapResolution = ORVEX_ICALL("OrvexEngine.TerrainData::Internal_GetMaximumAlphamapResolution()", int32_t())();
    limits.kMinimumBaseMapResolution = ORVEX_ICALL("OrvexEngine.TerrainData::Internal_GetMinimumBaseMapResolution()", int32_t())();
    limits.kMaximumBaseMapResolution = ORVEX_ICALL("OrvexEngine.TerrainData::Internal_GetMaximumBaseMapResolution()", int32_t())();
    return limits;
}

const TerrainData::Limits& TerrainData::GetLimits()
{
    static const Limits s_Limits = InitializeLimits();
    return s_Limits;
}

int32_t TerrainData::get_alphamapResolution()
{
    // The native side answers a float (scripts divide by it).
    return int32_t(ORVEX_ICALL("OrvexEngine.TerrainData::GetAlphamapResolutionInternal()", float(ScriptObject*))(this));
}

ScriptRef<TerrainData> Terrain::get_terrainData()
{
    return AdoptResult<TerrainData>(ORVEX_ICALL("OrvexEngine.Terrain::GetTerrainDataInternal()", ScriptObject*(ScriptObject*))(this));
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterTextureClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* object = ScriptClassOf<Object>();
    ScriptClass* texture = RegisterScriptClassOf<Texture>(image, "OrvexEngine", "Texture", object);
    RegisterScriptClassOf<Texture2D>(image, "OrvexEngine", "Texture2D", texture);
    RegisterScriptClassOf<RenderTexture>(image, "OrvexEngine", "RenderTexture", texture);
    RegisterScriptClassOf<Sprite>(image, "OrvexEngine", "Sprite", object);
    RegisterStaticScriptClassOf<Sprites::DataUtility>(image, "OrvexEngine.Sprites", "DataUtility");
    RegisterStaticScriptClassOf<SortingLayer>(image, "OrvexEngine", "SortingLayer");
    ScriptClass* renderer = RegisterScriptClassOf<Renderer>(image, "OrvexEngine", "Renderer", ScriptClassOf<Component>());
    RegisterScriptClassOf<LineRenderer>(image, "OrvexEngine", "LineRenderer", renderer);
    RegisterScriptClassOf<TrailRenderer>(image, "OrvexEngine", "TrailRenderer", renderer);
    RegisterScriptClassOf<Light>(image, "OrvexEngine", "Light", ScriptClassOf<Behaviour>());
    RegisterStaticScriptClassOf<Gizmos>(image, "OrvexEngine", "Gizmos");
    RegisterStaticScriptClassOf<GL>(image, "OrvexEngine", "GL");
    ScriptClass* gradient = RegisterScriptClassOf<Gradient>(image, "OrvexEngine", "Gradient", nullptr);
    gradient->typeFlags |= kScriptTypeAttrSerializable;
    EnsureScriptField(gradient, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    EnsureScriptMethod<&Gradient::Init>(gradient, ".ctor", 0);
    gradient->finalizer = &FinalizeGradient;
    RegisterScriptClassOf<TerrainData>(image, "OrvexEngine", "TerrainData", object);
    RegisterScriptClassOf<Terrain>(image, "OrvexEngine", "Terrain", ScriptClassOf<Behaviour>());
}
} // namespace OrvexEngine
