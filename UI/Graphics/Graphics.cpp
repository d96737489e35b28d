/*
 * Keeps a graphic in step with the masks above it, and picks the graphics of a canvas that lie
 * under a pointer. Changes of activity, parent or canvas mark the graphic's stencil depth as stale
 * and look up its clipping RectMask2D again; the depth itself is worked out later, when
 * GetModifiedMaterial is asked for the material. The cull flag set on the renderer here is also
 * the first thing a raycast tests. RaycastImpl settles display and camera, finds the distance of a
 * blocking physics hit, lets the static Raycast collect and sort the candidates, and turns those
 * that pass into results.
 */
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Input/Input.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/ReflectionMethodsCache.h"
#include "UI/Graphics/GraphicRaycaster.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/MaskUtility.h"
#include "UI/Graphics/MaskableGraphic.h"
#include "UI/Graphics/RectMask2D.h"
#include "UI/Graphics/StencilMaterialCache.h"

#include <algorithm>
#include <climits>

namespace OrvexEngine::UI
{
// ---- MaskableGraphic --------------------------------------------------------------------------------

void MaskableGraphic::Construct()
{
    // The depth starts out stale, so the first GetModifiedMaterial call computes it and does not
    // trust the initial m_StencilValue.
    m_ShouldRecalculateStencil = true;
    m_Maskable = true;
    m_OnCullStateChanged = OrvexEvent<bool>::New();
    Graphic::Construct();
}

void MaskableGraphic::set_maskable(bool value)
{
    if (value == m_Maskable)
        return;
    m_Maskable = value;
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
}

// Returns the base material untouched, or a stencil-testing variant when masks lie above the
// graphic. The depth is searched for only when marked stale, since the walk up the parents would
// otherwise be repeated at each material update.
ScriptRef<Material> MaskableGraphic::GetModifiedMaterial(Material* baseMaterial)
{
    if (m_ShouldRecalculateStencil)
    {
        ScriptRef<Transform> rootCanvas = MaskUtility::FindSortRootCanvas(get_transform().Get());
        m_StencilValue = m_Maskable ? MaskUtility::GetStencilDepth(get_transform().Get(), rootCanvas.Get()) : 0;
        m_ShouldRecalculateStencil = false;
    }
    ScriptRef<Mask> maskComponent = GetComponent<Mask>();
    // A graphic that carries an active Mask on its own object gets the base material back from
    // here, whatever its depth.
    if (m_StencilValue > 0 && (Object::CompareObjects(maskComponent.Get(), nullptr) || !maskComponent->IsActive()))
    {
        // One bit for each mask level: depth 1 gives 1, depth 3 gives (1 << 3) - 1 = 7. With an
        // equal comparison and a keep operation, the graphic shows where all those levels are
        // marked and leaves the stencil as it found it.
        const int32_t bits = (1 << m_StencilValue) - 1;
        ScriptRef<Material> maskMat = StencilMaterialCache::Acquire(baseMaterial, bits, StencilKeep, CompareEqual, ColorWriteAll, bits, 0);
        // The new material is acquired before the old one is released, so an entry that serves
        // both is held throughout the exchange.
        StencilMaterialCache::Release(m_MaskMaterial.Get());
        m_MaskMaterial = maskMat;
        return m_MaskMaterial;
    }
    return ScriptRef<Material>(baseMaterial);
}

// Gives the graphic's rect in the space of the root canvas, or in world space when it has no
// canvas. Corners 0 and 2 are opposite: (10, 20) and (110, 70) make a rect at (10, 20) of size 100
// by 50. The script array is allocated on first use and kept for later calls.
Rect MaskableGraphic::get_rootCanvasRect()
{
    if (!m_CornerArray)
        m_CornerArray = ScriptArrayNew(ScriptClassOf<Vector3>(), 4);
    get_rectTransform()->GetWorldCorners(m_CornerArray.Get());
    for (size_t i = 0; i < 4; ++i)
        m_Corners[i] = m_CornerArray->At<Vector3>(i);
    ScriptRef<Canvas> canvas = get_canvas();
    if (!Object::CompareObjects(canvas.Get(), nullptr))
    {
        ScriptRef<Transform> root = canvas->get_rootCanvas()->get_transform();
        for (Vector3& corner : m_Corners)
            corner = root->InverseTransformPoint(corner);
    }
    return Rect(m_Corners[0].x, m_Corners[0].y, m_Corners[2].x - m_Corners[0].x, m_Corners[2].y - m_Corners[0].y);
}

void MaskableGraphic::Cull(Rect clipRect, bool validRect)
{
    // An invalid clip rect means nothing is visible, so the graphic is culled. SetClipRect treats
    // the same flag differently and merely turns clipping off.
    const bool cull = !validRect || !clipRect.Overlaps(get_rootCanvasRect(), true);
    UpdateCull(cull);
}

void MaskableGraphic::UpdateCull(bool cull)
{
    CanvasRenderer* renderer = RequireCanvasRenderer();
    // The old state is read from the renderer before it is overwritten. Listeners are called, and
    // the vertices marked dirty, on a real change alone, and by then the renderer already holds
    // the new state.
    const bool cullingChanged = renderer->get_cull() != cull;
    renderer->set_cull(cull);
    if (cullingChanged)
    {
        m_OnCullStateChanged->Invoke(cull);
        SetVerticesDirty();
    }
}

void MaskableGraphic::SetClipRect(Rect clipRect, bool validRect)
{
    CanvasRenderer* renderer = RequireCanvasRenderer();
    if (validRect)
        renderer->EnableRectClipping(clipRect);
    else
        renderer->DisableRectClipping();
}

void MaskableGraphic::RecalculateMasking()
{
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
}

// Moves the graphic from its former RectMask2D to the one that applies now. A graphic that is
// inactive or not maskable gets no parent and so just leaves the old one.
void MaskableGraphic::UpdateClipParent()
{
    ScriptRef<RectMask2D> newParent = m_Maskable && IsActive() ? MaskUtility::FindClippingRectMask(this, get_rectTransform().Get()) : nullptr;
    // The old mask is left when another takes its place or when it has itself gone inactive. The
    // comparison with null keeps a destroyed mask from being called.
    if (!Object::CompareObjects(m_ParentMask.Get(), nullptr) &&
        (newParent.Get() != m_ParentMask.Get() || (newParent && !newParent->IsActive())))
    {
        m_ParentMask->RemoveClippable(this);
        // Without this, a graphic culled by the mask it leaves would stay hidden, with no mask
        // left to show it again.
        UpdateCull(false);
    }
    if (newParent && newParent->IsActive())
        newParent->AddClippable(this);
    // An inactive mask is remembered too, though the graphic was not added to it; the next call
    // compares against it.
    m_ParentMask = newParent;
}

void MaskableGraphic::OnEnable()
{
    Graphic::OnEnable();
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
    // A Mask on the same object changes the stencil depth of the graphics below it, so they are
    // told as well. OnDisable does the same.
    if (!Object::CompareObjects(GetComponent<Mask>().Get(), nullptr))
        MaskUtility::NotifyStencilStateChanged(this);
}

void MaskableGraphic::OnDisable()
{
    Graphic::OnDisable();
    m_ShouldRecalculateStencil = true;
    SetMaterialDirty();
    UpdateClipParent();
    // Gives back the hold taken in GetModifiedMaterial. The reference is reset with it, so that a
    // later release cannot give back the same material twice.
    StencilMaterialCache::Release(m_MaskMaterial.Get());
    m_MaskMaterial.Reset();
    if (!Object::CompareObjects(GetComponent<Mask>().Get(), nullptr))
        MaskUtility::NotifyStencilStateChanged(this);
}

void MaskableGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    // While the component is inactive there is nothing to update: OnEnable marks the depth stale
    // and looks up the clip parent anyway.
    if (!get_isActiveAndEnabled())
        return;
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
}

void MaskableGraphic::OnCanvasHierarchyChanged()
{
    Graphic::OnCanvasHierarchyChanged();
    if (!get_isActiveAndEnabled())
        return;
    m_ShouldRecalculateStencil = true;
    UpdateClipParent();
    SetMaterialDirty();
}

void RegisterMaskableGraphicClass()
{
    using namespace EventSystems;
    RegisterMaskingInterfaces();
    ScriptClass* klass = RegisterAbstractUIClass<MaskableGraphic>("OrvexEngine.UI", "MaskableGraphic", ScriptClassOf<Graphic>());
    // Fields added with this storage are not saved, so m_Maskable begins as Construct sets it. The
    // cull event is the one field of this class that is stored.
    const FieldStorage state = FieldStorage::kNotSerialized;
    AddUIField(klass, "m_ShouldRecalculateStencil", &MaskableGraphic::m_ShouldRecalculateStencil, state);
    AddUIField(klass, "m_MaskMaterial", &MaskableGraphic::m_MaskMaterial, state, ScriptTypeOf(ScriptClassOf<Material>()));
    AddUIField(klass, "m_ParentMask", &MaskableGraphic::m_ParentMask, state, ScriptTypeOf(ScriptClassOf<RectMask2D>()));
    AddUIField(klass, "m_Maskable", &MaskableGraphic::m_Maskable, state);
    AddUIField(klass, "m_OnCullStateChanged", &MaskableGraphic::m_OnCullStateChanged, FieldStorage::kSerialized,
               ScriptTypeOf(OrvexEvent<bool>::GetScriptClass()));
    AddUIField(klass, "m_StencilValue", &MaskableGraphic::m_StencilValue, state);
    AddMessage<MaskableGraphic, &MaskableGraphic::OnEnable>(klass, "OnEnable");
    AddMessage<MaskableGraphic, &MaskableGraphic::OnDisable>(klass, "OnDisable");
    AddMessage<MaskableGraphic, &MaskableGraphic::OnTransformParentChanged>(klass, "OnTransformParentChanged");
    AddMessage<MaskableGraphic, &MaskableGraphic::OnCanvasHierarchyChanged>(klass, "OnCanvasHierarchyChanged");
    ImplementInterface<IMaterialModifier, MaskableGraphic>(klass);
    ImplementInterface<IClippable, MaskableGraphic>(klass);
    ImplementInterface<IMaskable, MaskableGraphic>(klass);
}

ScriptRef<Canvas> GraphicRaycaster::get_canvas()
{
    // A canvas destroyed and added again on this object is found again.
    if (Object::CompareObjects(m_Canvas.Get(), nullptr))
        m_Canvas = GetComponent<Canvas>();
    return m_Canvas;
}

ScriptRef<Camera> GraphicRaycaster::get_eventCameraImpl()
{
    ScriptRef<Canvas> canvas = get_canvas();
    if (Object::CompareObjects(canvas.Get(), nullptr))
        return nullptr;
    // Render mode 0 draws over the screen and mode 1 through the canvas's camera; the remaining
    // case is a canvas in the world.
    const int32_t mode = canvas->get_renderMode();
    if (mode == 0)
        return nullptr;
    ScriptRef<Camera> camera = canvas->get_worldCamera();
    // A camera canvas ends here with or without a camera, so the main camera is asked for only by
    // a world canvas that names none. A destroyed camera is handed on as plain null.
    if (mode == 1 || !Object::CompareObjects(camera.Get(), nullptr))
        return Object::CompareObjects(camera.Get(), nullptr) ? nullptr : camera;
    return Camera::get_main();
}

int32_t GraphicRaycaster::get_sortOrderPriorityImpl()
{
    ScriptRef<Canvas> canvas = get_canvas();
    if (!Object::CompareObjects(canvas.Get(), nullptr) && canvas->get_renderMode() == 0)
        return canvas->get_sortingOrder();
    // The smallest int32, so no overlay canvas can rank below a canvas that is not an overlay. The
    // render order uses the same value.
    return INT32_MIN;
}

int32_t GraphicRaycaster::get_renderOrderPriorityImpl()
{
    ScriptRef<Canvas> canvas = get_canvas();
    if (!Object::CompareObjects(canvas.Get(), nullptr) && canvas->get_renderMode() == 0)
        return canvas->get_rootCanvas()->get_renderOrder();
    return INT32_MIN;
}

void GraphicRaycaster::Construct()
{
    m_IgnoreReversedGraphics = true;
    m_BlockingObjects = BlockingObjects::None;
    // -1 has all 32 bits set, so the mask lets every layer block once blocking is turned on.
    m_BlockingMask = -1;
}

namespace graphicraycaster_detail
{
// Class-wide, reused by every raycast (main thread).
std::vector<ScriptRef<Graphic>>& SortedGraphics()
{
    // Allocated once and not deleted: the storage is reused from call to call, and no destructor
    // runs on the references at exit.
    static auto* list = new std::vector<ScriptRef<Graphic>>();
    return *list;
}

float RaycasterDot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
} // namespace graphicraycaster_detail

void GraphicRaycaster::Raycast(Canvas* canvas, Camera* eventCamera, Vector2 pointerPosition, std::vector<ScriptRef<Graphic>>& results)
{
    using namespace graphicraycaster_detail;
    const IndexedSet<ScriptRef<Graphic>>& foundGraphics = GraphicRegistry::GetGraphicsForCanvas(canvas);
    std::vector<ScriptRef<Graphic>>& sorted = SortedGraphics();
    for (int32_t i = 0; i < foundGraphics.Count(); ++i)
    {
        Graphic* graphic = foundGraphics[i].Get();
        // Cheapest first; a graphic without its renderer raises NullReferenceException here.
        if (graphic->RequireCanvasRenderer()->get_cull())
            continue;
        // Not drawn yet: nothing the user could have aimed at.
        if (graphic->get_depth() == -1 || !graphic->get_raycastTarget())
            continue;
        if (!RectTransformUtility::RectangleContainsScreenPoint(graphic->get_rectTransform().Get(), pointerPosition, eventCamera))
            continue;
        if (graphic->Raycast(pointerPosition, eventCamera))
            sorted.push_back(foundGraphics[i]);
    }
    // Larger depth first: 2, 7, 4 becomes 7, 4, 2. std::sort is not stable, so graphics of equal
    // depth come in no particular order. Sorting a list apart from results leaves the entries the
    // caller already had where they were.
    std::sort(sorted.begin(), sorted.end(), [](const ScriptRef<Graphic>& g1, const ScriptRef<Graphic>& g2) {
        return g2->get_depth() < g1->get_depth();
    });
    for (ScriptRef<Graphic>& graphic : sorted)
        results.push_back(graphic);
    // Drops the references but keeps the capacity; entries left here would turn up in the next
    // canvas's raycast.
    sorted.clear();
}

void GraphicRaycaster::RaycastImpl(EventSystems::PointerEventData* eventData, EventSystems::RaycastResultList& resultAppendList)
{
    using namespace graphicraycaster_detail;
    ScriptRef<Canvas> canvas = get_canvas();
    if (Object::CompareObjects(canvas.Get(), nullptr))
        return;
    ScriptRef<Camera> currentEventCamera = get_eventCamera();
    const bool hasCamera = !Object::CompareObjects(currentEventCamera.Get(), nullptr);
    const bool overlay = canvas->get_renderMode() == 0;
    // An overlay canvas, or one without a camera, is on the display the canvas names; otherwise
    // the camera's display decides.
    const int32_t displayIndex = !overlay && hasCamera ? currentEventCamera->get_targetDisplay() : canvas->get_targetDisplay();

    Vector3 eventPosition = Display::RelativeMouseAt(Vector3(eventData->position.x, eventData->position.y, 0.0f));
    // A zero vector is taken to mean that there is no per-display position: the raw event position
    // is used and the display is not compared. In any other answer z carries the index of the
    // display.
    if (!(eventPosition == Vector3(0.0f, 0.0f, 0.0f)))
    {
        // The event belongs to another display.
        if (int32_t(eventPosition.z) != displayIndex)
            return;
    }
    else
        eventPosition = Vector3(eventData->position.x, eventData->position.y, 0.0f);

    Vector2 pos;
    if (!hasCamera)
    {
        // Without a camera the position is divided by the display's size in pixels: 512 on a width
        // of 1024 gives 0.5. A display index above 0 that is in the list uses that display's own
        // size, and anything else the screen's.
        float w = float(Screen::get_width());
        float h = float(Screen::get_height());
        ScriptArray* displays = Display::displays.ref.Get();
        if (displayIndex > 0 && displays != nullptr && size_t(displayIndex) < ScriptArrayLength(displays))
        {
            auto* display = displays->At<Display*>(size_t(displayIndex));
            w = float(display->get_systemWidth());
            h = float(display->get_systemHeight());
        }
        pos = Vector2(eventPosition.x / w, eventPosition.y / h);
    }
    else
    {
        const Vector3 viewport = currentEventCamera->ScreenToViewportPoint(eventPosition);
        pos = Vector2(viewport.x, viewport.y);
    }
    // Outside the viewport (its edges count as inside).
    if (pos.x < 0.0f || pos.x > 1.0f || pos.y < 0.0f || pos.y > 1.0f)
        return;

    // The largest finite float, meaning nothing blocks: a finite distance below it passes the
    // comparison further down.
    float hitDistance = 3.4028235e38f;
    Ray ray{};
    if (hasCamera)
        ray = currentEventCamera->ScreenPointToRay(eventPosition);
    if (!overlay && m_BlockingObjects != BlockingObjects::None)
    {
        // Length of the physics ray: with clip planes at 1 and 101 it is 100. Without a camera the
        // value set here stays.
        float distanceToClipPlane = 100.0f;
        if (hasCamera)
            distanceToClipPlane = currentEventCamera->get_farClipPlane() - currentEventCamera->get_nearClipPlane();
        const ReflectionMethodsCache& physics = ReflectionMethodsCache::Singleton();
        // The callback may be unset, in which case 3D blocking is skipped without an error. The 2D
        // case is guarded in the same way.
        if ((m_BlockingObjects == BlockingObjects::ThreeD || m_BlockingObjects == BlockingObjects::All) && physics.raycast3D)
        {
            PhysicsRaycastHit hit{};
            if (physics.raycast3D(ray, &hit, distanceToClipPlane, m_BlockingMask))
                hitDistance = hit.distance;
        }
        if ((m_BlockingObjects == BlockingObjects::TwoD || m_BlockingObjects == BlockingObjects::All) && physics.raycast2D)
        {
            ScriptRef<ScriptObject> boxed = physics.raycast2D(Vector2(ray.m_Origin.x, ray.m_Origin.y), Vector2(ray.m_Direction.x, ray.m_Direction.y),
                                                              distanceToClipPlane, m_BlockingMask);
            if (boxed)
            {
                const auto* hit = reinterpret_cast<const PhysicsRaycastHit2D*>(ScriptObjectUnbox(boxed.Get()));
                // The fraction is the part of the ray travelled up to the hit: 0.25 of a ray of
                // 100 gives a distance of 25. A result without a live collider counts as no hit.
                if (!Object::CompareObjects(reinterpret_cast<const Object*>(hit->collider), nullptr))
                    hitDistance = hit->fraction * distanceToClipPlane;
            }
        }
    }

    // The static Raycast appends, so the list must be emptied first. It keeps its references to
    // the graphics found until the next raycast.
    m_RaycastResults.clear();
    Raycast(canvas.Get(), currentEventCamera.Get(), Vector2(eventPosition.x, eventPosition.y), m_RaycastResults);
    for (const ScriptRef<Graphic>& graphic : m_RaycastResults)
    {
        ScriptRef<GameObject> go = graphic->get_gameObject();
        bool appendGraphic = true;
        if (m_IgnoreReversedGraphics)
        {
            // Compares the directions the graphic and the camera face, with +z standing in when
            // there is no camera. A graphic turned by 180 degrees about y gives -1 and is dropped;
            // one seen exactly edge-on gives 0 and is dropped too.
            const Vector3 forward = go->get_transform()->get_rotation() * Vector3(0.0f, 0.0f, 1.0f);
            const Vector3 cameraForward =
                hasCamera ? currentEventCamera->get_transform()->get_rotation() * Vector3(0.0f, 0.0f, 1.0f) : Vector3(0.0f, 0.0f, 1.0f);
            appendGraphic = RaycasterDot(cameraForward, forward) > 0.0f;
        }
        if (!appendGraphic)
            continue;
        float distance = 0.0f;
        if (hasCamera && !overlay)
        {
            ScriptRef<Transform> trans = go->get_transform();
            const Vector3 transForward = trans->get_forward();
            const Vector3 toGraphic = trans->get_position() - ray.m_Origin;
            // Distance along the ray to the graphic's plane: (normal · (position - origin)) /
            // (normal · direction). From a camera at the origin looking along +z, a graphic at z =
            // 3 gives 3 / 1 = 3. Overlay canvases and canvases without a camera stay at 0.
            distance = RaycasterDot(transForward, toGraphic) / RaycasterDot(transForward, ray.m_Direction);
            // Behind the camera.
            if (distance < 0.0f)
                continue;
        }
        if (distance >= hitDistance)
            continue;
        EventSystems::RaycastResult castResult;
        castResult.m_GameObject = go;
        castResult.module = ScriptRef<EventSystems::BaseRaycaster>(this);
        castResult.distance = distance;
        castResult.screenPosition = Vector2(eventPosition.x, eventPosition.y);
        // Counts the results already in the shared list, so numbering goes on from what earlier
        // raycasters appended.
        castResult.index = float(resultAppendList.size());
        castResult.depth = graphic->get_depth();
        castResult.sortingLayer = canvas->get_sortingLayerID();
        castResult.sortingOrder = canvas->get_sortingOrder();
        resultAppendList.push_back(castResult);
    }
}

void RegisterGraphicRaycasterClass()
{
    using namespace EventSystems;
    ScriptClass* klass = RegisterUIClass<GraphicRaycaster>("OrvexEngine.UI", "GraphicRaycaster", ScriptClassOf<BaseRaycaster>());
    AddUIField(klass, "m_IgnoreReversedGraphics", &GraphicRaycaster::m_IgnoreReversedGraphics, FieldStorage::kSerialized);
    // The enum is registered as a plain int32, which is its underlying type.
    AddUIField(klass, "m_BlockingObjects", &GraphicRaycaster::m_BlockingObjects, FieldStorage::kSerialized,
               ScriptTypeOf(ScriptGetCorlibClasses().int32));
    AddUIField(klass, "m_BlockingMask", &GraphicRaycaster::m_BlockingMask, FieldStorage::kSerialized);
    AddUIField(klass, "m_Canvas", &GraphicRaycaster::m_Canvas, FieldStorage::kNotSerialized, ScriptTypeOf(ScriptClassOf<Canvas>()));
    RegisterFormerFieldName(klass, "ignoreReversedGraphics", "m_IgnoreReversedGraphics");
    RegisterFormerFieldName(klass, "blockingObjects", "m_BlockingObjects");
    AddConstructor<GraphicRaycaster, &GraphicRaycaster::Construct>(klass);
}
} // namespace OrvexEngine::UI
