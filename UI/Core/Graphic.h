// Graphic: the base of every drawable element of the canvas UI. It owns the element's colour,
// material and raycast-target flag, finds the canvas it draws into, and turns every change that
// affects its look into a request to the canvas update registry (a layout, vertex or material
// rebuild, done once before the canvases render). GraphicRegistry keeps, per canvas, the graphics
// that draw into it, for the canvas's raycaster. IMaterialModifier: a component (a mask, say) that
// changes the material its graphic renders with. Main thread.
#pragma once

#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Core/CanvasUpdate.h"
#include "UI/Core/TweenRunner.h"
#include "UI/EventSystem/UIBehaviour.h"

#include <unordered_map>

namespace OrvexEngine::UI
{
struct Graphic;
struct VertexHelper;

struct IMaterialModifier
{
    struct Ops
    {
        ScriptRef<Material> (*GetModifiedMaterial)(ScriptObject* self, Material* baseMaterial);

        template<class T>
        static void Fill(Ops& ops)
        {
            ops.GetModifiedMaterial = [](ScriptObject* s, Material* m) -> ScriptRef<Material> {
                return static_cast<T*>(s)->GetModifiedMaterial(m);
            };
        }
    };
};

struct GraphicOps : EventSystems::UIBehaviourOps
{
    // In the overridable members' slot order; the members without a listed place follow.
    Color (*get_color)(Graphic* self);
    void (*set_color)(Graphic* self, Color value);
    bool (*get_raycastTarget)(Graphic* self);
    void (*SetAllDirty)(Graphic* self);
    void (*SetLayoutDirty)(Graphic* self);
    void (*SetVerticesDirty)(Graphic* self);
    void (*SetMaterialDirty)(Graphic* self);
    ScriptRef<Material> (*get_defaultMaterial)(Graphic* self);
    ScriptRef<Material> (*get_material)(Graphic* self);
    void (*set_material)(Graphic* self, Material* value);
    ScriptRef<Material> (*get_materialForRendering)(Graphic* self);
    ScriptRef<Texture> (*get_mainTexture)(Graphic* self);
    void (*UpdateMaterial)(Graphic* self);
    void (*UpdateGeometry)(Graphic* self);
    void (*OnPopulateMeshOfMesh)(Graphic* self, Mesh* m);
    void (*OnPopulateMesh)(Graphic* self, VertexHelper* vh);
    bool (*Raycast)(Graphic* self, Vector2 sp, Camera* eventCamera);
    void (*CrossFadeColor)(Graphic* self, Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    void (*Rebuild)(Graphic* self, CanvasUpdate update);
    void (*SetNativeSize)(Graphic* self);

    template<class T>
    static void Fill(GraphicOps& ops)
    {
        EventSystems::UIBehaviourOps::Fill<T>(ops);
        ops.get_color = [](Graphic* s) { return static_cast<T*>(s)->get_colorImpl(); };
        ops.set_color = [](Graphic* s, Color c) { static_cast<T*>(s)->set_colorImpl(c); };
        ops.get_raycastTarget = [](Graphic* s) { return static_cast<T*>(s)->get_raycastTargetImpl(); };
        ops.SetAllDirty = [](Graphic* s) { static_cast<T*>(s)->SetAllDirtyImpl(); };
        ops.SetLayoutDirty = [](Graphic* s) { static_cast<T*>(s)->SetLayoutDirtyImpl(); };
        ops.SetVerticesDirty = [](Graphic* s) { static_cast<T*>(s)->SetVerticesDirtyImpl(); };
        ops.SetMaterialDirty = [](Graphic* s) { static_cast<T*>(s)->SetMaterialDirtyImpl(); };
        ops.get_defaultMaterial = [](Graphic* s) { return static_cast<T*>(s)->get_defaultMaterialImpl(); };
        ops.get_material = [](Graphic* s) { return static_cast<T*>(s)->get_materialImpl(); };
        ops.set_material = [](Graphic* s, Material* m) { static_cast<T*>(s)->set_materialImpl(m); };
        ops.get_materialForRendering = [](Graphic* s) { return static_cast<T*>(s)->get_materialForRenderingImpl(); };
        ops.get_mainTexture = [](Graphic* s) { return static_cast<T*>(s)->get_mainTextureImpl(); };
        ops.UpdateMaterial = [](Graphic* s) { static_cast<T*>(s)->UpdateMaterialImpl(); };
        ops.UpdateGeometry = [](Graphic* s) { static_cast<T*>(s)->UpdateGeometryImpl(); };
        ops.OnPopulateMeshOfMesh = [](Graphic* s, Mesh* m) { static_cast<T*>(s)->OnPopulateMeshOfMeshImpl(m); };
        ops.OnPopulateMesh = [](Graphic* s, VertexHelper* vh) { static_cast<T*>(s)->OnPopulateMeshImpl(vh); };
        ops.Raycast = [](Graphic* s, Vector2 sp, Camera* c) { return static_cast<T*>(s)->RaycastImpl(sp, c); };
        ops.CrossFadeColor = [](Graphic* s, Color c, float d, bool i, bool a, bool rgb) { static_cast<T*>(s)->CrossFadeColorImpl(c, d, i, a, rgb); };
        ops.Rebuild = [](Graphic* s, CanvasUpdate u) { static_cast<T*>(s)->RebuildImpl(u); };
        ops.SetNativeSize = [](Graphic* s) { static_cast<T*>(s)->SetNativeSizeImpl(); };
    }
};

struct Graphic : EventSystems::UIBehaviour
{
    using Ops = GraphicOps;

    // Stored (older data names the material "m_Mat"); null is the default material.
    ScriptRef<Material> m_Material;
    Color m_Color;
    bool m_RaycastTarget;
    // Not stored: caches and pending requests.
    ScriptRef<RectTransform> m_RectTransform;
    ScriptRef<CanvasRenderer> m_CanvasRender;
    ScriptRef<Canvas> m_Canvas;
    bool m_VertsDirty;
    bool m_MaterialDirty;
    ScriptRef<EventCallback<>> m_OnDirtyLayoutCallback;
    ScriptRef<EventCallback<>> m_OnDirtyVertsCallback;
    ScriptRef<EventCallback<>> m_OnDirtyMaterialCallback;
    TweenRunner<ColorTween> m_ColorTweenRunner;
    bool useLegacyMeshGeneration;

    void Construct();

    static ScriptRef<Material> get_defaultGraphicMaterial();

    // The overridable members.
    Color get_color() { return GetOpsAs<Ops>().get_color(this); }
    void set_color(Color value) { GetOpsAs<Ops>().set_color(this, value); }
    void SetAllDirty() { GetOpsAs<Ops>().SetAllDirty(this); }
    void SetLayoutDirty() { GetOpsAs<Ops>().SetLayoutDirty(this); }
    void SetVerticesDirty() { GetOpsAs<Ops>().SetVerticesDirty(this); }
    void SetMaterialDirty() { GetOpsAs<Ops>().SetMaterialDirty(this); }
    ScriptRef<Material> get_defaultMaterial() { return GetOpsAs<Ops>().get_defaultMaterial(this); }
    ScriptRef<Material> get_material() { return GetOpsAs<Ops>().get_material(this); }
    void set_material(Material* value) { GetOpsAs<Ops>().set_material(this, value); }
    void Rebuild(CanvasUpdate update) { GetOpsAs<Ops>().Rebuild(this, update); }

    Color get_colorImpl() { return m_Color; }
    void set_colorImpl(Color value);
    void SetAllDirtyImpl();
    void SetLayoutDirtyImpl();
    void SetVerticesDirtyImpl();
    void SetMaterialDirtyImpl();
    ScriptRef<Material> get_defaultMaterialImpl() { return get_defaultGraphicMaterial(); }
    ScriptRef<Material> get_materialImpl();
    void set_materialImpl(Material* value);
    // The pre-render stage brings the mesh and the material up to date (geometry first); a
    // culled renderer keeps both requests for later. Without a canvas renderer it raises
    // NullReferenceException, which the update registry logs.
    void RebuildImpl(CanvasUpdate update);
    // The mesh through the vertex helper (or, for the legacy flag, the shared mesh), every mesh
    // modifier of the object in component order, then handed to the canvas renderer. An invalid
    // rect (negative or NaN size) hands over an empty mesh.
    void UpdateGeometryImpl();
    // One material slot: the material for rendering, and the main texture.
    void UpdateMaterialImpl();
    ScriptRef<Texture> get_mainTextureImpl();
    // The default geometry: one quad over the pixel-adjusted rect in the graphic's colour.
    void OnPopulateMeshImpl(VertexHelper* vh);
    // Deprecated ("Use OnPopulateMesh(VertexHelper vh) instead."): the helper's quad into the mesh.
    void OnPopulateMeshOfMeshImpl(Mesh* m);
    // Whether the point passes every raycast filter from this object up to the nearest canvas
    // that overrides sorting; a canvas group that ignores parent groups hides the groups above.
    bool RaycastImpl(Vector2 sp, Camera* eventCamera);
    void SetNativeSizeImpl() {}

    ScriptRef<Texture> get_mainTexture() { return GetOpsAs<Ops>().get_mainTexture(this); }
    void UpdateGeometry() { GetOpsAs<Ops>().UpdateGeometry(this); }
    void UpdateMaterial() { GetOpsAs<Ops>().UpdateMaterial(this); }
    void OnPopulateMesh(VertexHelper* vh) { GetOpsAs<Ops>().OnPopulateMesh(this, vh); }
    // The mesh form, still run by the legacy mesh generation.
    [[deprecated("Use OnPopulateMesh(VertexHelper vh) instead.")]] void OnPopulateMesh(Mesh* m) { GetOpsAs<Ops>().OnPopulateMeshOfMesh(this, m); }
    // Kept only so that older callers are told what to use: any call fails to compile, whatever
    // the warning flags (a template, so that only a call is checked).
    template<class Argument = ScriptObject*>
    void OnFillVertexList(Argument)
    {
        static_assert(sizeof(Argument) == 0, "Use OnPopulateMesh instead.");
    }
    bool Raycast(Vector2 sp, Camera* eventCamera) { return GetOpsAs<Ops>().Raycast(this, sp, eventCamera); }
    void SetNativeSize() { GetOpsAs<Ops>().SetNativeSize(this); }
    // The rect transform's rect, snapped to pixels on a pixel-perfect screen-space canvas.
    Rect GetPixelAdjustedRect();
    Vector2 PixelAdjustPoint(Vector2 point);

    // The one mesh every graphic builds into (made again when the engine destroyed it), the one
    // vertex helper, the white texture: shared by all graphics, main thread, never nested. The
    // white texture is the one the last enabling fetched (fetched again when it was missing or
    // destroyed); the main textures hand it out as it is, so a graphic read before any graphic
    // was enabled has none.
    static ScriptRef<Mesh> get_workerMesh();
    static VertexHelper* SharedVertexHelper();
    static ScriptRef<Texture2D> s_WhiteTextureRef();
    static void CacheWhiteTexture();
    // Drops the white texture, as before any graphic was enabled.
    static void ForgetWhiteTextureForTests();

    // Fades the canvas renderer's colour (which tints the whole mesh; the graphic's own colour
    // stays and nothing is rebuilt) to the target over the duration, through the colour tween
    // runner; a duration of 0 sets it at once. Nothing without a renderer or with neither
    // channel set chosen; a renderer already at the target only stops the fade in progress.
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
    {
        GetOpsAs<Ops>().CrossFadeColor(this, targetColor, duration, ignoreTimeScale, useAlpha, useRGB);
    }
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
    {
        CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
    }
    // The alpha alone, the renderer's RGB kept.
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale)
    {
        CrossFadeColor(Color(0.0f, 0.0f, 0.0f, alpha), duration, ignoreTimeScale, true, false);
    }
    void CrossFadeColorImpl(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);

    bool get_raycastTarget() { return GetOpsAs<Ops>().get_raycastTarget(this); }
    bool get_raycastTargetImpl() const { return m_RaycastTarget; }
    void set_raycastTarget(bool value) { m_RaycastTarget = value; }
    bool get_useLegacyMeshGeneration() const { return useLegacyMeshGeneration; }
    void set_useLegacyMeshGeneration(bool value) { useLegacyMeshGeneration = value; }
    ScriptRef<Material> get_materialForRendering() { return GetOpsAs<Ops>().get_materialForRendering(this); }
    // The material after every material modifier of the game object, in component order.
    ScriptRef<Material> get_materialForRenderingImpl();
    ScriptRef<RectTransform> get_rectTransform();
    ScriptRef<CanvasRenderer> get_canvasRenderer();
    ScriptRef<Canvas> get_canvas();
    int32_t get_depth();

    void RegisterDirtyLayoutCallback(EventCallback<>* action);
    void UnregisterDirtyLayoutCallback(EventCallback<>* action);
    void RegisterDirtyVerticesCallback(EventCallback<>* action);
    void UnregisterDirtyVerticesCallback(EventCallback<>* action);
    void RegisterDirtyMaterialCallback(EventCallback<>* action);
    void UnregisterDirtyMaterialCallback(EventCallback<>* action);

    // ICanvasElement (Rebuild above).
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}

    // Behaviour messages.
    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    void OnBeforeTransformParentChanged();
    void OnTransformParentChanged();
    void OnCanvasHierarchyChanged();
    void OnDidApplyAnimationProperties() { SetAllDirty(); }

    // The canvas renderer, or NullReferenceException when the object has none.
    CanvasRenderer* RequireCanvasRenderer();

private:
    void DoMeshGeneration();
    void DoLegacyMeshGeneration();
    // The first active and enabled canvas on the object or above it; kept when none is.
    void CacheCanvas();
};

class GraphicRegistry
{
public:
    static GraphicRegistry& instance();
    // Nothing for a null or destroyed canvas.
    static void RegisterGraphicForCanvas(Canvas* c, Graphic* graphic);
    // A set that becomes empty goes with its canvas.
    static void UnregisterGraphicForCanvas(Canvas* c, Graphic* graphic);
    // The graphics of the canvas (an empty set for a canvas without any); a null canvas raises
    // ArgumentNullException.
    static const IndexedSet<ScriptRef<Graphic>>& GetGraphicsForCanvas(Canvas* canvas);
    size_t CanvasCount() const { return m_Graphics.size(); }

private:
    struct Entry
    {
        ScriptRef<Canvas> canvas;
        IndexedSet<ScriptRef<Graphic>> graphics;
    };
    std::unordered_map<const Canvas*, Entry> m_Graphics;
};

void RegisterGraphicClasses();
} // namespace OrvexEngine::UI
