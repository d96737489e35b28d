// Canvas, CanvasGroup and CanvasRenderer as the script API names them: the engine components that
// batch and draw canvas elements, the canvas vertex UIVertex with the conversions between a list
// of vertices and separate per-channel lists, and RectDriveTracker, which records nothing at run
// time. Every member forwards to its internal call; the script side adds the canvases' static
// will-render callback list, which the engine raises through SendWillRenderCanvases before it
// brings the canvas batches up to date, and the single-material form of SetMaterial. Main thread;
// subscribing is safe from any thread.
#pragma once

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Geometry.h"

namespace OrvexEngine
{
struct Camera;
struct Material;
struct Mesh;
struct RectTransform;
struct Texture;

struct Canvas : Behaviour
{
    // Canvas.WillRenderCanvases: no arguments, no result.
    struct WillRenderCanvases : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        static ScriptRef<WillRenderCanvases> Create(ScriptObject* target, ScriptMethod* method);
        void Invoke();
    };

    // The chain of callbacks is replaced whole, so a running invocation keeps the chain it
    // started with: a callback added meanwhile runs from the next invocation.
    static void add_willRenderCanvases(WillRenderCanvases* callback);
    static void remove_willRenderCanvases(WillRenderCanvases* callback);
    // The engine's entry point: runs the chain when there is one; a raised error leaves the
    // callbacks after it unrun and reaches the caller.
    static void SendWillRenderCanvases();
    // Every pending rebuild now rather than at the next render.
    static void ForceUpdateCanvases() { SendWillRenderCanvases(); }

    // 0 drawn over the screen, 1 drawn by a camera in screen space, 2 placed in the world (the
    // root canvas's mode; 1 without a camera reads as 0).
    int32_t get_renderMode();
    bool get_isRootCanvas();
    ScriptRef<Camera> get_worldCamera();
    // Scale values live on the root canvas.
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    // The place in the engine's list of canvases.
    int32_t get_renderOrder();
    bool get_overrideSorting();
    void set_overrideSorting(bool value);
    // Of the nearest canvas upwards that overrides sorting, else of the root.
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    int32_t get_targetDisplay();
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    ScriptRef<Canvas> get_rootCanvas();
    static ScriptRef<Material> GetDefaultCanvasMaterial();
    static ScriptRef<Material> GetETC1SupportedCanvasMaterial();
};

// The test raycasters ask of every filter component on a hit object's ancestry.
struct ICanvasRaycastFilter
{
    struct Ops
    {
        bool (*IsRaycastLocationValid)(ScriptObject* self, Vector2 screenPoint, Camera* eventCamera);

        template<class T>
        static void Fill(Ops& ops)
        {
            ops.IsRaycastLocationValid = [](ScriptObject* s, Vector2 p, Camera* c) { return static_cast<T*>(s)->IsRaycastLocationValid(p, c); };
        }
    };
};

struct CanvasGroup : Behaviour
{
    float get_alpha();
    void set_alpha(float value);
    bool get_interactable();
    void set_interactable(bool value);
    bool get_blocksRaycasts();
    void set_blocksRaycasts(bool value);
    bool get_ignoreParentGroups();
    // Whatever the point and the camera: whether the group blocks raycasts.
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera);
};

// The canvas vertex: exchanged by value with the engine, field order and widths binding.
struct UIVertex
{
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector2 uv2;
    Vector2 uv3;
    Vector4 tangent;

    static const Color32 defaultColor;   // white
    static const Vector4 defaultTangent; // (1, 0, 0, -1)
    // The template of the vertices graphics create: at the origin, facing -z, white.
    static const UIVertex defaultVertex;
};
static_assert(sizeof(UIVertex) == 76, "the engine's canvas vertex");

struct CanvasRenderer : Component
{
    void SetColor(Color color);
    Color GetColor();
    // The canvas-space clip rectangle.
    void EnableRectClipping(Rect rect);
    void DisableRectClipping();
    void set_hasPopInstruction(bool value);
    int32_t get_materialCount();
    void set_materialCount(int32_t value);
    // An index outside the slots changes nothing; the engine logs it.
    void SetMaterial(Material* material, int32_t index);
    // The single-material form: at least one slot, slot 0 replaced, then the texture.
    void SetMaterial(Material* material, Texture* texture);
    void set_popMaterialCount(int32_t value);
    void SetPopMaterial(Material* material, int32_t index);
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetMesh(Mesh* mesh);
    // No mesh, colour back to white, no material slots, no textures.
    void Clear();
    bool get_cull();
    void set_cull(bool value);
    // -1 while the renderer is not part of a canvas batch.
    int32_t get_absoluteDepth();
    bool get_hasMoved();

    // The per-channel lists are List`1 of values (positions and normals Vector3, colours Color32,
    // texture coordinates Vector2, tangents Vector4, indices Int32); none may be null.
    static void SplitUIVertexStreams(ScriptList* verts, ScriptList* positions, ScriptList* colors, ScriptList* uv0S, ScriptList* uv1S,
                                     ScriptList* normals, ScriptList* tangents, ScriptList* indices);
    // Vertex j takes every channel from index j's element; an index outside any channel raises
    // ArgumentException and leaves every list as it was.
    static void CreateUIVertexStream(ScriptList* verts, ScriptList* positions, ScriptList* colors, ScriptList* uv0S, ScriptList* uv1S,
                                     ScriptList* normals, ScriptList* tangents, ScriptList* indices);
    static void AddUIVertexStream(ScriptList* verts, ScriptList* positions, ScriptList* colors, ScriptList* uv0S, ScriptList* uv1S,
                                  ScriptList* normals, ScriptList* tangents);
};

// Which rect-transform properties a layout component drives: recorded only by the editor.
struct RectDriveTracker
{
    void Add(Object*, RectTransform*, int32_t) {}
    void Clear() {}
};

void RegisterCanvasClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
