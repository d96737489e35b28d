/*
 * Turns changes to a drawable canvas element into queued rebuilds, and rebuilds into a mesh,
 * material and texture on its canvas renderer. The dirty setters set a flag and queue the element
 * with CanvasUpdateRegistry; the later Rebuild call reads the flags and does the work. Overridable
 * steps are called through the ops table, so the Impl methods here are the defaults that a derived
 * type may replace. Enabling finds the canvas, enters the graphic in GraphicRegistry under it and
 * marks everything dirty, and disabling takes it out again. Because the registry is keyed by
 * canvas, a graphic must be unregistered under the canvas it was registered with, before the
 * cached one is replaced.
 */
#include "UI/Core/Graphic.h"

#include "ScriptApi/Core/GameObject.h"
#include "UI/Core/BaseMeshEffect.h"
#include "UI/Core/CanvasUpdateRegistry.h"
#include "UI/EventSystem/ObjectPool.h"
#include "UI/Helpers/SetPropertyUtility.h"
#include "UI/Layout/LayoutRebuilder.h"

namespace OrvexEngine::UI
{
namespace graphic_detail
{
// Never released: nothing is freed while the process exits.
ScriptStatic<Material> s_DefaultUI;
ScriptStatic<Texture2D> s_WhiteTexture;
ScriptStatic<Mesh> s_Mesh;
ScriptStatic<VertexHelper> s_VertexHelper;

// Graphics' colours reach the vertices as bytes: clamped, scaled, truncated.
Color32 GraphicColorToBytes(Color c)
{
    // The cast drops the fraction: 0.5 gives 127.5 and so 127, while 2.0 is clamped to 1.0 first
    // and gives 255.
    auto channel = [](float v) {
        const float clamped = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return uint8_t(clamped * 255.0f);
    };
    return Color32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

void InvokeCallback(const ScriptRef<EventCallback<>>& callback)
{
    if (callback)
    {
        // A listener may register or unregister during the call, which replaces the very field
        // this parameter refers to; the local reference keeps hold of the delegate that is
        // running.
        ScriptRef<EventCallback<>> held = callback;
        held->Invoke();
    }
}

// The joined delegate comes back as the return value, so it has to be stored in the field again; a
// field without listeners passes null.
void Combine(ScriptRef<EventCallback<>>& list, EventCallback<>* action)
{
    ScriptRef<ScriptDelegate> combined = ScriptDelegateCombine(list.Get(), action);
    list = ScriptRef<EventCallback<>>(static_cast<EventCallback<>*>(combined.Get()));
}

// What remains is stored back in the same way, and the null check in InvokeCallback covers a list
// with no listener left.
void Remove(ScriptRef<EventCallback<>>& list, EventCallback<>* action)
{
    ScriptRef<ScriptDelegate> rest = ScriptDelegateRemove(list.Get(), action);
    list = ScriptRef<EventCallback<>>(static_cast<EventCallback<>*>(rest.Get()));
}
} // namespace graphic_detail

using namespace graphic_detail;

// The fields are set directly and not through the setters, so constructing a graphic requests no
// rebuild.
void Graphic::Construct()
{
    m_Color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_RaycastTarget = true;
    m_ColorTweenRunner.Init(this);
    // Geometry takes the mesh-based path until a type or caller clears this flag.
    useLegacyMeshGeneration = true;
}

ScriptRef<Material> Graphic::get_defaultGraphicMaterial()
{
    // CompareObjects also treats a wrapper whose engine object was destroyed as null, so a
    // destroyed material is fetched again where a plain pointer test would keep it.
    if (Object::CompareObjects(s_DefaultUI.ref.Get(), nullptr))
        s_DefaultUI.ref = Canvas::GetDefaultCanvasMaterial();
    return s_DefaultUI.ref;
}

void Graphic::set_colorImpl(Color value)
{
    // The colour is baked into the vertices by OnPopulateMeshImpl, so a change needs new vertices
    // but no new layout or material.
    if (SetPropertyUtility::SetColor(m_Color, value))
        SetVerticesDirty();
}

// Each call goes through the ops table, so a derived type's own version runs, and listeners hear
// of layout first, then vertices, then material.
void Graphic::SetAllDirtyImpl()
{
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetLayoutDirtyImpl()
{
    // A request made while inactive is dropped here and in the two setters below. Nothing is lost,
    // because OnEnable marks everything dirty.
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
    InvokeCallback(m_OnDirtyLayoutCallback);
}

void Graphic::SetVerticesDirtyImpl()
{
    if (!IsActive())
        return;
    // The flag records what to rebuild, while the registry only learns that this element needs a
    // rebuild. Two changes before the next rebuild therefore cost one geometry update, though the
    // callback runs for both.
    m_VertsDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
    InvokeCallback(m_OnDirtyVertsCallback);
}

void Graphic::SetMaterialDirtyImpl()
{
    if (!IsActive())
        return;
    m_MaterialDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
    InvokeCallback(m_OnDirtyMaterialCallback);
}

ScriptRef<Material> Graphic::get_materialImpl()
{
    if (!Object::CompareObjects(m_Material.Get(), nullptr))
        return m_Material;
    return get_defaultMaterial();
}

void Graphic::set_materialImpl(Material* value)
{
    // Setting the material already in use requests nothing. Setting null goes back to the default
    // material, since get_materialImpl falls back to it.
    if (Object::CompareObjects(m_Material.Get(), value))
        return;
    m_Material = ScriptRef<Material>(value);
    SetMaterialDirty();
}

CanvasRenderer* Graphic::RequireCanvasRenderer()
{
    ScriptRef<CanvasRenderer> renderer = get_canvasRenderer();
    if (Object::CompareObjects(renderer.Get(), nullptr))
        ScriptRaiseNullReference();
    return renderer.Get();
}

void Graphic::RebuildImpl(CanvasUpdate update)
{
    // The renderer is asked for before the stage is looked at, so an object without one raises at
    // every stage and not just at PreRender.
    if (RequireCanvasRenderer()->get_cull())
        return;
    if (update != CanvasUpdate::PreRender)
        return;
    if (m_VertsDirty)
    {
        GetOpsAs<Ops>().UpdateGeometry(this);
        // The flag is cleared only after the update returns; if UpdateGeometry raises, the request
        // stays pending for a later rebuild.
        m_VertsDirty = false;
    }
    if (m_MaterialDirty)
    {
        GetOpsAs<Ops>().UpdateMaterial(this);
        m_MaterialDirty = false;
    }
}

void Graphic::CacheWhiteTexture()
{
    if (Object::CompareObjects(s_WhiteTexture.ref.Get(), nullptr))
        s_WhiteTexture.ref = Texture2D::get_whiteTexture();
}

ScriptRef<Texture2D> Graphic::s_WhiteTextureRef() { return s_WhiteTexture.ref; }

void Graphic::ForgetWhiteTextureForTests() { s_WhiteTexture.ref = ScriptRef<Texture2D>(); }

ScriptRef<Texture> Graphic::get_mainTextureImpl() { return ScriptRef<Texture>(s_WhiteTextureRef().Get()); }

ScriptRef<Mesh> Graphic::get_workerMesh()
{
    if (Object::CompareObjects(s_Mesh.ref.Get(), nullptr))
    {
        s_Mesh.ref = Mesh::New();
        s_Mesh.ref->set_name(ScriptStringNew("Shared UI Mesh").Get());
        s_Mesh.ref->set_hideFlags(61);
    }
    return s_Mesh.ref;
}

VertexHelper* Graphic::SharedVertexHelper()
{
    // One helper serves all graphics and may still hold the previous one's vertices, which is why
    // code that fills it clears it first.
    if (!s_VertexHelper.ref)
        s_VertexHelper.ref = VertexHelper::New();
    return s_VertexHelper.ref.Get();
}

void Graphic::UpdateMaterialImpl()
{
    if (!IsActive())
        return;
    CanvasRenderer* renderer = RequireCanvasRenderer();
    // The slot count comes first, so that slot 0 exists when the material is put into it.
    renderer->set_materialCount(1);
    renderer->SetMaterial(get_materialForRendering().Get(), 0);
    renderer->SetTexture(get_mainTexture().Get());
}

void Graphic::UpdateGeometryImpl()
{
    if (useLegacyMeshGeneration)
        DoLegacyMeshGeneration();
    else
        DoMeshGeneration();
}

namespace graphic_detail
{
// A missing or destroyed rect transform counts as invalid. A size of exactly 0 is valid, so a 0 by
// 20 rect is still populated, while a width of -1 is not.
bool GraphicRectIsValid(RectTransform* rect)
{
    if (Object::CompareObjects(rect, nullptr))
        return false;
    const Rect r = rect->get_rect();
    // NaN fails both comparisons.
    return r.m_Width >= 0.0f && r.m_Height >= 0.0f;
}
} // namespace graphic_detail

void Graphic::DoMeshGeneration()
{
    // Fetched first, so that a missing renderer raises before the shared helper and mesh are
    // touched.
    CanvasRenderer* renderer = RequireCanvasRenderer();
    VertexHelper* vh = SharedVertexHelper();
    if (GraphicRectIsValid(get_rectTransform().Get()))
        OnPopulateMesh(vh);
    else
        vh->Clear();
    {
        // The inner block ends the pooled list's use as soon as the modifiers have run.
        EventSystems::PooledList components(EventSystems::ListPool<Component>::s_ListPool());
        get_gameObject()->GetComponents<Component>(components.Get());
        for (size_t i = 0; i < components.Count(); ++i)
        {
            ScriptObject* component = components.At(i);
            // No enabled check is made here, so a modifier that should do nothing while disabled
            // has to test that itself. Each one sees the vertices as the one before it left them.
            if (const IMeshModifier::Ops* ops = EventSystems::InterfaceOpsFor<IMeshModifier>(component))
                ops->ModifyMesh(component, vh);
        }
    }
    ScriptRef<Mesh> mesh = get_workerMesh();
    // The modifiers worked on the helper, so the mesh can be filled only after the last of them.
    vh->FillMesh(mesh.Get());
    renderer->SetMesh(mesh.Get());
}

// Here the mesh is filled before the modifiers run, so they receive the mesh itself through
// ModifyMeshOfMesh and not the vertex helper.
void Graphic::DoLegacyMeshGeneration()
{
    CanvasRenderer* renderer = RequireCanvasRenderer();
    ScriptRef<Mesh> mesh = get_workerMesh();
    // The shared mesh may still hold another graphic's geometry, so an invalid rect has to clear
    // it and cannot just skip the filling.
    if (GraphicRectIsValid(get_rectTransform().Get()))
    {
        // The legacy path is the one caller the mesh form is kept for.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        OnPopulateMesh(mesh.Get());
#pragma GCC diagnostic pop
    }
    else
        mesh->Clear(true);
    {
        EventSystems::PooledList components(EventSystems::ListPool<Component>::s_ListPool());
        get_gameObject()->GetComponents<Component>(components.Get());
        for (size_t i = 0; i < components.Count(); ++i)
        {
            ScriptObject* component = components.At(i);
            if (const IMeshModifier::Ops* ops = EventSystems::InterfaceOpsFor<IMeshModifier>(component))
                ops->ModifyMeshOfMesh(component, mesh.Get());
        }
    }
    renderer->SetMesh(mesh.Get());
}

void Graphic::OnPopulateMeshImpl(VertexHelper* vh)
{
    const Rect r = GetPixelAdjustedRect();
    // Holds the left, bottom, right and top edges: a rect at (10, 20) of size 100 by 50 gives (10,
    // 20, 110, 70).
    const Vector4 v(r.m_XMin, r.m_YMin, r.m_XMin + r.m_Width, r.m_YMin + r.m_Height);
    // Read through get_color and not from m_Color, so a derived type's override decides the vertex
    // colour.
    const Color32 color32 = GraphicColorToBytes(get_color());
    vh->Clear();
    vh->AddVert(Vector3(v.x, v.y, 0.0f), color32, Vector2(0.0f, 0.0f));
    vh->AddVert(Vector3(v.x, v.w, 0.0f), color32, Vector2(0.0f, 1.0f));
    vh->AddVert(Vector3(v.z, v.w, 0.0f), color32, Vector2(1.0f, 1.0f));
    vh->AddVert(Vector3(v.z, v.y, 0.0f), color32, Vector2(1.0f, 0.0f));
    // The corners were added as lower left, upper left, upper right, lower right. Both triangles
    // share the diagonal between 0 and 2 and wind the same way; changing the order of the vertices
    // means changing these indices too.
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

void Graphic::OnPopulateMeshOfMeshImpl(Mesh* m)
{
    // This calls the vertex helper form through the ops table, so a type that overrides only that
    // form gets its own geometry on the legacy path as well.
    VertexHelper* vh = SharedVertexHelper();
    OnPopulateMesh(vh);
    vh->FillMesh(m);
}

namespace graphic_detail
{
bool GraphicCanvasSnapsToPixels(Canvas* canvas)
{
    // The null test has to stand first because the others dereference the canvas. A scale factor
    // of 0 switches snapping off even when the canvas is pixel perfect.
    return !Object::CompareObjects(canvas, nullptr) && canvas->get_renderMode() != 2 && canvas->get_scaleFactor() != 0.0f &&
           canvas->get_pixelPerfect();
}
} // namespace graphic_detail

Rect Graphic::GetPixelAdjustedRect()
{
    ScriptRef<Canvas> canvas = get_canvas();
    if (!GraphicCanvasSnapsToPixels(canvas.Get()))
        return get_rectTransform()->get_rect();
    return RectTransformUtility::PixelAdjustRect(get_rectTransform().Get(), canvas.Get());
}

Vector2 Graphic::PixelAdjustPoint(Vector2 point)
{
    ScriptRef<Canvas> canvas = get_canvas();
    // The same test as in GetPixelAdjustedRect, so on one canvas points and rects are either both
    // snapped or both left as they are.
    if (!GraphicCanvasSnapsToPixels(canvas.Get()))
        return point;
    return RectTransformUtility::PixelAdjustPoint(point, get_transform().Get(), canvas.Get());
}

bool Graphic::RaycastImpl(Vector2 sp, Camera* eventCamera)
{
    if (!get_isActiveAndEnabled())
        return false;
    // One pooled list is refilled for each object on the way up.
    EventSystems::PooledList components(EventSystems::ListPool<Component>::s_ListPool());
    bool ignoreParentGroups = false;
    bool continueTraversal = true;
    ScriptRef<Transform> t = get_transform();
    while (!Object::CompareObjects(t.Get(), nullptr))
    {
        t->GetComponents<Component>(components.Get());
        for (size_t i = 0; i < components.Count(); ++i)
        {
            ScriptObject* component = components.At(i);
            if (component == nullptr)
                continue; // a script whose managed object is missing filters nothing
            // Such a canvas ends the climb only after this object: its remaining components are
            // still asked, and just the parents are left out.
            if (ScriptClassIsSubclassOf(component->m_Class, ScriptClassOf<Canvas>(), false) &&
                static_cast<Canvas*>(component)->get_overrideSorting())
                continueTraversal = false;
            const ICanvasRaycastFilter::Ops* filter = EventSystems::InterfaceOpsFor<ICanvasRaycastFilter>(component);
            if (filter == nullptr)
                continue;
            if (ScriptClassIsSubclassOf(component->m_Class, ScriptClassOf<CanvasGroup>(), false))
            {
                // Once a group has asked to ignore its parents, every group met later is skipped,
                // and the flag can't be reset because the skip comes before the assignment. The
                // group that set it is still tested below. With such a group on the object and
                // another on its parent, only the first can refuse the point, but a filter on the
                // parent that is not a group still counts.
                if (ignoreParentGroups)
                    continue;
                ignoreParentGroups = static_cast<CanvasGroup*>(component)->get_ignoreParentGroups();
            }
            // A single refusal decides the result; the point is accepted only when the climb ends
            // without one.
            if (!filter->IsRaycastLocationValid(component, sp, eventCamera))
                return false;
        }
        if (!continueTraversal)
            break;
        t = t->get_parent();
    }
    return true;
}

void Graphic::CrossFadeColorImpl(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    ScriptRef<CanvasRenderer> renderer = get_canvasRenderer();
    if (Object::CompareObjects(renderer.Get(), nullptr) || (!useRGB && !useAlpha))
        return;
    const Color current = renderer->GetColor();
    if (current.r == targetColor.r && current.g == targetColor.g && current.b == targetColor.b && current.a == targetColor.a)
    {
        // A fade still running would otherwise carry the renderer away from the colour it already
        // has.
        m_ColorTweenRunner.StopTween();
        return;
    }
    ColorTween tween;
    // The case with neither channel chosen has returned above, so the last branch can only mean
    // alpha alone.
    tween.m_TweenMode = useRGB && useAlpha ? ColorTweenMode::All : (useRGB ? ColorTweenMode::RGB : ColorTweenMode::Alpha);
    tween.m_Duration = duration;
    tween.m_StartColor = renderer->GetColor();
    tween.m_TargetColor = targetColor;
    tween.m_IgnoreTimeScale = ignoreTimeScale;
    // The method is looked up by name and parameter count, so this must stay in step with how
    // CanvasRenderer registers SetColor. Each tween step then writes to the renderer and leaves
    // m_Color alone.
    ScriptMethod* const setColor = FindOwnMethod(ScriptClassOf<CanvasRenderer>(), "SetColor", 1);
    tween.AddOnChangedCallback(EventCallback<Color>::Create(renderer.Get(), setColor).Get());
    m_ColorTweenRunner.StartTween(tween);
}

ScriptRef<Material> Graphic::get_materialForRenderingImpl()
{
    EventSystems::PooledList components(EventSystems::ListPool<Component>::s_ListPool());
    get_gameObject()->GetComponents<Component>(components.Get());
    // Modifiers form a chain: with two of them, the second receives what the first returned. The
    // result is not stored, so m_Material stays unmodified and the chain runs again on each call.
    ScriptRef<Material> current = get_material();
    for (size_t i = 0; i < components.Count(); ++i)
    {
        ScriptObject* component = components.At(i);
        if (const IMaterialModifier::Ops* ops = EventSystems::InterfaceOpsFor<IMaterialModifier>(component))
            current = ops->GetModifiedMaterial(component, current.Get());
    }
    return current;
}

ScriptRef<RectTransform> Graphic::get_rectTransform()
{
    // Only the pointer is tested, unlike in the two getters below, so a rect transform once found
    // is not looked up again here.
    if (m_RectTransform.Get() == nullptr)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

ScriptRef<CanvasRenderer> Graphic::get_canvasRenderer()
{
    if (Object::CompareObjects(m_CanvasRender.Get(), nullptr))
        m_CanvasRender = GetComponent<CanvasRenderer>();
    return m_CanvasRender;
}

ScriptRef<Canvas> Graphic::get_canvas()
{
    // While no canvas is found the cache stays null, so each call searches the parents again.
    if (Object::CompareObjects(m_Canvas.Get(), nullptr))
        CacheCanvas();
    return m_Canvas;
}

int32_t Graphic::get_depth() { return get_canvasRenderer()->get_absoluteDepth(); }

void Graphic::CacheCanvas()
{
    EventSystems::PooledList canvases(EventSystems::ListPool<Canvas>::s_ListPool());
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases.Get());
    // Only an empty list clears the cache. When there are canvases but none is active and enabled,
    // the old value stays, and that is null for callers that reset it beforehand.
    if (canvases.Count() == 0)
    {
        m_Canvas.Reset();
        return;
    }
    for (size_t i = 0; i < canvases.Count(); ++i)
    {
        auto* canvas = static_cast<Canvas*>(canvases.At(i));
        if (canvas->get_isActiveAndEnabled())
        {
            m_Canvas = ScriptRef<Canvas>(canvas);
            return;
        }
    }
}

void Graphic::RegisterDirtyLayoutCallback(EventCallback<>* action) { Combine(m_OnDirtyLayoutCallback, action); }
void Graphic::UnregisterDirtyLayoutCallback(EventCallback<>* action) { Remove(m_OnDirtyLayoutCallback, action); }
void Graphic::RegisterDirtyVerticesCallback(EventCallback<>* action) { Combine(m_OnDirtyVertsCallback, action); }
void Graphic::UnregisterDirtyVerticesCallback(EventCallback<>* action) { Remove(m_OnDirtyVertsCallback, action); }
void Graphic::RegisterDirtyMaterialCallback(EventCallback<>* action) { Combine(m_OnDirtyMaterialCallback, action); }
void Graphic::UnregisterDirtyMaterialCallback(EventCallback<>* action) { Remove(m_OnDirtyMaterialCallback, action); }

void Graphic::OnEnable()
{
    UIBehaviour::OnEnable();
    // The two parent-change handlers drop the cached canvas of an inactive graphic without finding
    // a new one, so the search is made here. It has to come before the registration, which uses
    // the result as its key.
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas().Get(), this);
    CacheWhiteTexture();
    SetAllDirty();
}

void Graphic::OnDisable()
{
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas().Get(), this);
    // Takes the element out of the rebuild queue, so that no Rebuild follows for a disabled
    // graphic.
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    ScriptRef<CanvasRenderer> renderer = get_canvasRenderer();
    // Clearing the renderer removes what it was last given; otherwise the old mesh would go on
    // being drawn.
    if (!Object::CompareObjects(renderer.Get(), nullptr))
        renderer->Clear();
    // Called directly because SetLayoutDirty returns early for a graphic that is no longer active,
    // yet the layout still has to close the gap.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
    UIBehaviour::OnDisable();
}

void Graphic::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    // A size change from the layout pass itself needs no new layout.
    if (CanvasUpdateRegistry::IsRebuildingLayout())
        SetVerticesDirty();
    else
    {
        SetVerticesDirty();
        SetLayoutDirty();
    }
}

void Graphic::OnBeforeTransformParentChanged()
{
    // This runs while the old parent is still in place, so the cached canvas is the one the
    // graphic was registered under, and the layout marked next is the one it leaves.
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas().Get(), this);
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
}

void Graphic::OnTransformParentChanged()
{
    // Dropped even for an inactive graphic, so that a canvas from the old parents is not used
    // later.
    m_Canvas.Reset();
    if (!IsActive())
        return;
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas().Get(), this);
    SetAllDirty();
}

void Graphic::OnCanvasHierarchyChanged()
{
    // The canvas above may have changed as the parents' did.
    ScriptRef<Canvas> previous = m_Canvas;
    m_Canvas.Reset();
    if (!IsActive())
        return;
    CacheCanvas();
    // With the same canvas as before the registration stands. Otherwise the graphic leaves the set
    // of the previous canvas, where a null previous does nothing, and joins the new one's.
    if (!Object::CompareObjects(previous.Get(), m_Canvas.Get()))
    {
        GraphicRegistry::UnregisterGraphicForCanvas(previous.Get(), this);
        if (IsActive())
            GraphicRegistry::RegisterGraphicForCanvas(get_canvas().Get(), this);
    }
}

GraphicRegistry& GraphicRegistry::instance()
{
    // Allocated once and never deleted, so it can still be used by code that runs while the
    // process exits.
    static GraphicRegistry* registry = new GraphicRegistry();
    return *registry;
}

void GraphicRegistry::RegisterGraphicForCanvas(Canvas* c, Graphic* graphic)
{
    if (Object::CompareObjects(c, nullptr))
        return;
    auto& graphics = instance().m_Graphics;
    const auto found = graphics.find(c);
    if (found != graphics.end())
    {
        // Enabling and reparenting can both register the same graphic, so an existing set takes it
        // only once. A new entry, made further down, is empty and needs no such check.
        found->second.graphics.AddUnique(ScriptRef<Graphic>(graphic));
        return;
    }
    Entry& entry = graphics[c];
    // The map is keyed by the raw pointer, so the entry also holds a reference to the canvas for
    // as long as it has graphics.
    entry.canvas = ScriptRef<Canvas>(c);
    entry.graphics.Add(ScriptRef<Graphic>(graphic));
}

void GraphicRegistry::UnregisterGraphicForCanvas(Canvas* c, Graphic* graphic)
{
    if (Object::CompareObjects(c, nullptr))
        return;
    auto& graphics = instance().m_Graphics;
    const auto found = graphics.find(c);
    if (found == graphics.end())
        return;
    found->second.graphics.Remove(ScriptRef<Graphic>(graphic));
    // Erasing the entry also destroys the set that GetGraphicsForCanvas returned by reference, so
    // a caller must not keep that reference across an unregistration.
    if (found->second.graphics.Count() == 0)
        graphics.erase(found);
}

const IndexedSet<ScriptRef<Graphic>>& GraphicRegistry::GetGraphicsForCanvas(Canvas* canvas)
{
    // One shared empty set lets the method return a reference without adding an entry, so a lookup
    // never changes CanvasCount.
    static const auto* empty = new IndexedSet<ScriptRef<Graphic>>();
    // A null key is refused, as the canvas-keyed dictionary refuses it; callers check the canvas.
    if (canvas == nullptr)
        ScriptRaise(ScriptArgumentNullException("key"));
    auto& graphics = instance().m_Graphics;
    const auto found = graphics.find(canvas);
    return found == graphics.end() ? *empty : found->second.graphics;
}

void RegisterGraphicClasses()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    const FieldStorage state = FieldStorage::kNotSerialized;
    const FieldStorage stored = FieldStorage::kSerialized;
    RegisterInterfaceClass<IMaterialModifier>(ns, "IMaterialModifier");
    ScriptClass* klass = RegisterAbstractUIClass<Graphic>(ns, "Graphic", ScriptClassOf<UIBehaviour>());
    // Fields marked stored are saved under the quoted name, so renaming one needs a former-name
    // entry like the one for "m_Mat" below. Those marked state are left out of the data.
    AddUIField(klass, "m_Material", &Graphic::m_Material, stored, ScriptTypeOf(ScriptClassOf<Material>()));
    AddUIField(klass, "m_Color", &Graphic::m_Color, stored);
    AddUIField(klass, "m_RaycastTarget", &Graphic::m_RaycastTarget, stored);
    AddUIField(klass, "m_RectTransform", &Graphic::m_RectTransform, state, ScriptTypeOf(ScriptClassOf<RectTransform>()));
    AddUIField(klass, "m_CanvasRender", &Graphic::m_CanvasRender, state, ScriptTypeOf(ScriptClassOf<CanvasRenderer>()));
    AddUIField(klass, "m_Canvas", &Graphic::m_Canvas, state, ScriptTypeOf(ScriptClassOf<Canvas>()));
    AddUIField(klass, "m_VertsDirty", &Graphic::m_VertsDirty, state);
    AddUIField(klass, "m_MaterialDirty", &Graphic::m_MaterialDirty, state);
    const ScriptType action = ScriptTypeOf(EventCallback<>::GetScriptClass());
    AddUIField(klass, "m_OnDirtyLayoutCallback", &Graphic::m_OnDirtyLayoutCallback, state, action);
    AddUIField(klass, "m_OnDirtyVertsCallback", &Graphic::m_OnDirtyVertsCallback, state, action);
    AddUIField(klass, "m_OnDirtyMaterialCallback", &Graphic::m_OnDirtyMaterialCallback, state, action);
    AddUIField(klass, "useLegacyMeshGeneration", &Graphic::useLegacyMeshGeneration, state);
    RegisterFormerFieldName(klass, "m_Mat", "m_Material");
    AddConstructor<Graphic, &Graphic::Construct>(klass);
    // Handlers are found by the quoted message name, so each string has to match the engine's
    // message exactly.
    AddMessage<Graphic, &Graphic::OnEnable>(klass, "OnEnable");
    AddMessage<Graphic, &Graphic::OnDisable>(klass, "OnDisable");
    AddMessage<Graphic, &Graphic::OnRectTransformDimensionsChange>(klass, "OnRectTransformDimensionsChange");
    AddMessage<Graphic, &Graphic::OnBeforeTransformParentChanged>(klass, "OnBeforeTransformParentChanged");
    AddMessage<Graphic, &Graphic::OnTransformParentChanged>(klass, "OnTransformParentChanged");
    AddMessage<Graphic, &Graphic::OnCanvasHierarchyChanged>(klass, "OnCanvasHierarchyChanged");
    AddMessage<Graphic, &Graphic::OnDidApplyAnimationProperties>(klass, "OnDidApplyAnimationProperties");
    EnsureScriptMethod<&Graphic::get_color>(klass, "get_color", 0);
    EnsureScriptMethod<&Graphic::set_color>(klass, "set_color", 1);
    EnsureScriptMethod<&Graphic::SetAllDirty>(klass, "SetAllDirty", 0);
    EnsureScriptMethod<&Graphic::SetLayoutDirty>(klass, "SetLayoutDirty", 0);
    EnsureScriptMethod<&Graphic::SetVerticesDirty>(klass, "SetVerticesDirty", 0);
    EnsureScriptMethod<&Graphic::SetMaterialDirty>(klass, "SetMaterialDirty", 0);
    ImplementInterface<ICanvasElement, Graphic>(klass);
    // The engine's canvas group filters raycasts by its blocks-raycasts flag.
    RegisterInterfaceOps(InterfaceKey<ICanvasRaycastFilter>(), ScriptClassOf<CanvasGroup>(), InterfaceOpsOf<ICanvasRaycastFilter, CanvasGroup>());
}
} // namespace OrvexEngine::UI
