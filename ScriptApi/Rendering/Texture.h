// Textures, sprites, renderers and the small rendering wrappers as script code sees them:
// Texture, Texture2D (constructors with their defaults, pixel arrays sized by mip level),
// RenderTexture, Sprite and the sprite data utility, SortingLayer, Renderer with its line and
// trail variants, Light, Gizmos, the plugin event of GL, Gradient (a native gradient owned from
// construction to finalisation) and the terrain data limits. Internal calls throughout. Main thread.
#pragma once

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Rendering/Material.h"

namespace OrvexEngine
{
enum TextureFormat : int32_t
{
    RGB24 = 3,
    RGBA32 = 4,
};

enum SpriteMeshType : int32_t
{
    FullRect = 0,
    Tight = 1,
};

struct Texture : Object
{
    static int32_t Internal_GetWidth(Texture* t);
    static int32_t Internal_GetHeight(Texture* t);
    // Virtual: a RenderTexture answers with its own calls.
    int32_t get_width();
    int32_t get_height();
    int32_t get_wrapMode();
    Vector2 get_texelSize();
    void* GetNativeTexturePtr();
};

struct Texture2D : Texture
{
    static ScriptRef<Texture2D> New(int32_t width, int32_t height) { return New(width, height, RGBA32, true, false, nullptr); }
    static ScriptRef<Texture2D> New(int32_t width, int32_t height, TextureFormat format, bool mipmap)
    {
        return New(width, height, format, mipmap, false, nullptr);
    }
    static ScriptRef<Texture2D> New(int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear)
    {
        return New(width, height, format, mipmap, linear, nullptr);
    }
    static ScriptRef<Texture2D> New(int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear, void* nativeTex);
    static ScriptRef<Texture2D> CreateExternalTexture(int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear,
                                                      void* nativeTex)
    {
        return New(width, height, format, mipmap, linear, nativeTex);
    }
    static void Internal_Create(Texture2D* mono, int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear, void* nativeTex);
    void UpdateExternalTexture(void* nativeTex);
    static ScriptRef<Texture2D> get_whiteTexture();
    void SetPixel(int32_t x, int32_t y, Color color);
    Color GetPixelBilinear(float u, float v);
    void SetPixels(ScriptArray* colors) { SetPixels(colors, 0); }
    void SetPixels(ScriptArray* colors, int32_t miplevel);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ScriptArray* colors, int32_t miplevel);
    void SetPixels32(ScriptArray* colors) { SetPixels32(colors, 0); }
    void SetPixels32(ScriptArray* colors, int32_t miplevel) { SetAllPixels32(colors, miplevel); }
    void SetAllPixels32(ScriptArray* colors, int32_t miplevel);
    void Apply() { Apply(true, false); }
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void ReadPixels(Rect source, int32_t destX, int32_t destY) { ReadPixels(source, destX, destY, true); }
    void ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps);
    ScriptRef<ScriptArray> EncodeToPNG();
};

struct RenderTexture : Texture
{
    static int32_t Internal_GetWidth(RenderTexture* mono);
    static int32_t Internal_GetHeight(RenderTexture* mono);
    int32_t get_width() { return Internal_GetWidth(this); }
    int32_t get_height() { return Internal_GetHeight(this); }
};

struct Sprite : Object
{
    static ScriptRef<Sprite> Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
    {
        return Create(texture, rect, pivot, pixelsPerUnit, 0, Tight, Vector4());
    }
    static ScriptRef<Sprite> Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude, SpriteMeshType meshType,
                                    Vector4 border);
    Rect get_rect();
    Rect get_textureRect();
    Vector4 get_border();
    float get_pixelsPerUnit();
    ScriptRef<Texture2D> get_texture();
    ScriptRef<Texture2D> get_associatedAlphaSplitTexture();
    bool get_packed();
};

namespace Sprites
{
struct DataUtility
{
    static Vector4 GetInnerUV(Sprite* sprite);
    static Vector4 GetOuterUV(Sprite* sprite);
    static Vector4 GetPadding(Sprite* sprite);
    static Vector2 GetMinSize(Sprite* sprite);
};
} // namespace Sprites

struct SortingLayer
{
    static int32_t GetLayerValueFromID(int32_t id);
};

struct Renderer : Component
{
    bool get_enabled();
    void set_enabled(bool value);
    ScriptRef<Material> get_material();
    void set_material(Material* value);
    ScriptRef<Material> get_sharedMaterial();
    void set_sharedMaterial(Material* value);
    ScriptRef<ScriptArray> get_materials();
    Bounds get_bounds();
    int32_t get_sortingLayerID();
    int32_t get_sortingOrder();
};

struct LineRenderer : Renderer
{
    void set_startColor(Color value);
    void set_endColor(Color value);
    void SetColors(Color start, Color end)
    {
        set_startColor(start);
        set_endColor(end);
    }
};

struct TrailRenderer : Renderer
{
    float get_time();
    void set_time(float value);
    float get_startWidth();
    void set_startWidth(float value);
    float get_endWidth();
    void set_endWidth(float value);
};

struct Light : Behaviour
{
    Color get_color();
    void set_color(Color value);
    float get_intensity();
    void set_intensity(float value);
    float get_shadowStrength();
    void set_shadowStrength(float value);
};

struct Gizmos
{
    static void DrawLine(Vector3 from, Vector3 to);
    static void DrawWireSphere(Vector3 center, float radius);
    static void DrawSphere(Vector3 center, float radius);
    static void set_color(Color value);
};

struct GL
{
    // A zero callback raises ArgumentException and issues nothing.
    static void IssuePluginEvent(void* callback, int32_t eventID);
    static void IssuePluginEventInternal(void* callback, int32_t eventID);
};

struct Gradient : ScriptObject
{
    void* m_Ptr; // the native gradient

    static ScriptRef<Gradient> New();
    void Init();
    void Cleanup();
};

struct TerrainData : Object
{
    // The class's static fields: the eight limits of the terrain format, in this order.
    struct Limits
    {
        int32_t kMaximumResolution, kMinimumDetailResolutionPerPatch, kMaximumDetailResolutionPerPatch, kMaximumDetailPatchCount,
            kMinimumAlphamapResolution, kMaximumAlphamapResolution, kMinimumBaseMapResolution, kMaximumBaseMapResolution;
    };
    // The limits, filled by the static constructor on the first use of the class: the engine's
    // natives are registered after the script classes, so the constructor cannot run while the
    // classes register. Once, under the initialisation guard, on whichever thread reads first;
    // a missing native raises and the next read tries again.
    static const Limits& GetLimits();
    // The static constructor: the eight limits from the engine, in the order of Limits.
    static Limits InitializeLimits();
    int32_t get_alphamapResolution();
};

struct Terrain : Behaviour
{
    ScriptRef<TerrainData> get_terrainData();
};

void RegisterTextureClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
