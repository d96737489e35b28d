/*
 * Keeps the canvases of a scene in a tree and lays root canvases out over a display or in front of
 * a camera. A canvas added to the manager starts as a root; a hierarchy message then makes it
 * search its ancestors for a parent canvas. Transform messages, setters and awakes update the
 * links, the cached root matrix and the bounds, and leave dirty flags for a later update to act
 * on. A nested canvas that overrides sorting keeps its parent link but stands in the manager's
 * root list instead of the parent's child list, so list changes must respect that split.
 */
#include "Runtime/UI/Canvas.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasFrameHooks.h"
#include "Runtime/UI/CanvasMaterials.h"
#include "Runtime/UI/CanvasGeometry.h"

#include <algorithm>
#include <cmath>

namespace UI
{
ORVEX_DEFINE_OBJECT_CLASS(Canvas)
ORVEX_DEFINE_OBJECT_CLASS(CanvasRenderer)
ORVEX_DEFINE_OBJECT_CLASS(CanvasGroup)

namespace canvas_detail
{
// Lower limit applied by the scale and reference-pixel setters. The layout divides by the scale
// factor, so a request of 0 or -2 becomes 0.0001.
constexpr float kMinimumScale = 0.0001f;
CanvasDisplayHooks s_DisplayHooks;

// The message carries the transform change bits in its int payload, matching the Int type given at
// registration.
void OnTransformChangedHandler(void* receiver, int32_t, MessageData& data)
{
    static_cast<Canvas*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.data));
}
void OnCanvasHierarchyChangedHandler(void* receiver, int32_t, MessageData&) { static_cast<Canvas*>(receiver)->OnCanvasHierarchyChanged(); }

// Buffers and geometry jobs belong to the device: every canvas drops them before the device
// goes away or loses its resources.
void ReleaseAllCanvasBatches()
{
    dynamic_array<Object*> canvases(kMemTempAlloc);
    Object::FindObjectsOfType(Canvas::GetTypeStatic(), canvases);
    for (Object* canvas : canvases)
        static_cast<Canvas*>(canvas)->ReleaseBatches();
}

// Recurses through the child lists only. A nested canvas that overrides sorting is not reached
// from its parent, but it is in the manager's root list, so a caller looping over that list still
// covers it.
void MarkChildrenRecollect(Canvas& canvas)
{
    canvas.SetDirty(kCanvasDirtyRenderers);
    for (Canvas* child : canvas.GetChildren())
        MarkChildrenRecollect(*child);
}
} // namespace canvas_detail

using namespace canvas_detail;

void SetCanvasDisplayHooks(const CanvasDisplayHooks& hooks) { s_DisplayHooks = hooks; }

void GetCanvasDisplaySize(int display, int& width, int& height)
{
    // Without a count hook there is one display, so no index passes the test below. With a count
    // of 2, display 1 is asked from the hook, while display 2 or a negative index gets the screen
    // manager's size, or 0 by 0 when there is no screen manager.
    const int count = s_DisplayHooks.displayCount != nullptr ? s_DisplayHooks.displayCount() : 1;
    if (display > 0 && display < count && s_DisplayHooks.displayRenderingSize != nullptr)
    {
        s_DisplayHooks.displayRenderingSize(display, width, height);
        return;
    }
    const ScreenManager* screen = GetScreenManagerPtr();
    width = screen != nullptr ? screen->GetWidth() : 0;
    height = screen != nullptr ? screen->GetHeight() : 0;
}

Canvas::Canvas(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) { m_RenderData.canvas = this; }

Canvas::~Canvas()
{
    // A canvas freed without its cleanup step must leave no links behind: renderer slots into
    // its items, list entries, children pointing up at it, asset users linked to it.
    if (!HasRunCleanupBeforeDestroy())
    {
        m_RenderData.DetachAll();
        ReleaseBatchData(m_BatchData);
        LeaveCanvasTree();
    }
    // The list may end in null or run back to its head, so both ends stop the loop. The next node
    // is read before the links are cleared, since the cleared node can no longer lead on.
    AssetUserListNode* node = m_AssetUsers.head.next;
    while (node != nullptr && node != &m_AssetUsers.head)
    {
        AssetUserListNode* next = node->next;
        node->prev = nullptr;
        node->next = nullptr;
        node = next;
    }
    m_AssetUsers.head.prev = nullptr;
    m_AssetUsers.head.next = nullptr;
}

void Canvas::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &canvas_detail::OnTransformChangedHandler, &BuiltinTypes::Int);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kCanvasHierarchyChanged, &canvas_detail::OnCanvasHierarchyChangedHandler, nullptr);
    // The manager must exist before any canvas is added, because AddToManager and the place
    // changes use it without a null test.
    CreateCanvasManager();
    InitializeCanvasBatchProperties();
    FillCanvasFrameHooks();
    g_GfxDeviceDestroyingCallbacks.Register(&canvas_detail::ReleaseAllCanvasBatches);
    g_GfxDeviceLostCallbacks.Register(&canvas_detail::ReleaseAllCanvasBatches);
}

void Canvas::CleanupClass()
{
    // Undoes InitializeClass from the end backwards: the device callbacks go first, so a later
    // device loss no longer searches for canvases, and the manager goes last.
    g_GfxDeviceLostCallbacks.Unregister(&canvas_detail::ReleaseAllCanvasBatches);
    g_GfxDeviceDestroyingCallbacks.Unregister(&canvas_detail::ReleaseAllCanvasBatches);
    ClearCanvasFrameHooks();
    ReleaseDefaultCanvasMaterials();
    DestroyCanvasManager();
}

void Canvas::CleanupBeforeDestroy()
{
    // Waits for the batch job before the slots and items it reads are dropped; the buffers follow.
    // Asset users are told while the canvas is still whole, and the base class cleans up last.
    DetachRenderers();
    ReleaseBatches();
    NotifyAndClearAssetUsers(m_AssetUsers, kAssetDeleted);
    LeaveCanvasTree();
    Behaviour::CleanupBeforeDestroy();
}

void Canvas::LeaveCanvasTree()
{
    // Destruction can come when the manager is already gone, hence the pointer and its test. Both
    // lists are tried, because the canvas may stand in either; RemoveChild does nothing when it
    // finds no entry.
    if (CanvasManager* manager = GetCanvasManagerPtr())
    {
        manager->RemoveRootCanvas(*this);
        manager->ForgetCanvas(*this);
    }
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RemoveChild(*this);
    m_ParentCanvas = nullptr;
    // The listed children lose their upward pointer here and are not handed to a grandparent;
    // UpdateParentCanvas finds them a new parent when a hierarchy or parent change reaches them.
    for (Canvas* child : m_Children)
        child->m_ParentCanvas = nullptr;
    m_Children.clear();
}

void Canvas::DetachRenderers()
{
    SyncCanvasJobs(m_BatchData);
    m_RenderData.DetachAll();
}

void Canvas::ReleaseBatches()
{
    ReleaseBatchData(m_BatchData);
    m_BoundsDirty = 1;
    SetDirty(kCanvasDirtyAll);
}

Canvas& Canvas::GetRootCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr)
        c = c->m_ParentCanvas;
    return *c;
}

const Canvas& Canvas::GetRootCanvas() const { return const_cast<Canvas*>(this)->GetRootCanvas(); }

const Canvas& Canvas::GetSortingCanvas() const
{
    // For a root holding an overriding canvas that in turn holds a plain one, the plain canvas
    // gets the overriding one as its answer. A root is returned whatever its own flag says.
    const Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverrideSorting)
        c = c->m_ParentCanvas;
    return *c;
}

Camera* Canvas::GetRootCamera() const { return GetRootCanvas().m_Camera; }

CanvasRenderMode Canvas::GetRenderMode() const
{
    const Canvas& root = GetRootCanvas();
    // A camera canvas whose camera does not resolve reports overlay, though the stored mode stays
    // unchanged, so it returns to camera mode once a camera resolves again.
    if (root.m_RenderMode == kRenderModeScreenSpaceCamera && root.GetRootCamera() == nullptr)
        return kRenderModeScreenSpaceOverlay;
    return static_cast<CanvasRenderMode>(root.m_RenderMode);
}

void Canvas::BroadcastToOwnSubtree(const MessageIdentifier& message)
{
    if (Transform* t = GetTransformPtr())
        t->BroadcastToSubtree(message);
}

void Canvas::SetScaleFactor(float value)
{
    Canvas& root = GetRootCanvas();
    // std::max returns its first argument when that is NaN, so the NaN reaches the test below and
    // is refused there. Swapping the arguments would turn NaN into the minimum instead.
    value = std::max(value, kMinimumScale);
    if (std::isnan(value) || value == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = value;
    // The root is laid out before the broadcast, so receivers that read sizes in response see the
    // new ones. Calling the setter on a nested canvas changes the whole tree's scale.
    root.UpdateCanvasRectTransform(true);
    root.BroadcastToOwnSubtree(Messages::kRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas& root = GetRootCanvas();
    value = std::max(value, kMinimumScale);
    if (value == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = value;
    root.BroadcastToOwnSubtree(Messages::kRectTransformDimensionsChange);
}

bool Canvas::GetPixelPerfect() const
{
    // Follows the pixel-perfect override, which is independent of the sorting override: the two
    // walks can end at different canvases.
    const Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverridePixelPerfect)
        c = c->m_ParentCanvas;
    return c->m_PixelPerfect;
}

int Canvas::GetRenderOrder() const { return GetCanvasManager().GetRenderOrder(*this); }

void Canvas::SetOverrideSorting(bool value)
{
    // A root has nothing to override, so the call leaves its flag alone. For a nested canvas the
    // flag is stored first, because ApplyOverrideSorting reads it to choose the destination list.
    if (m_ParentCanvas == nullptr || value == m_OverrideSorting)
        return;
    m_OverrideSorting = value;
    ApplyOverrideSorting();
}

void Canvas::SetSortingOrder(int32_t value)
{
    // A nested canvas without the override sorts by an ancestor's value, so its own order is not
    // changed.
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    m_SortingOrder = static_cast<int16_t>(value);
    // The order of overlay canvases decides their place in the manager's list, so the list is
    // sorted again at once.
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay)
        GetCanvasManager().SortRootCanvases();
}

int32_t Canvas::GetSortingLayerID() const
{
    const Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverrideSorting)
        c = c->m_ParentCanvas;
    return c->m_SortingLayerID;
}

void Canvas::SetSortingLayerID(int32_t id)
{
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay || (m_ParentCanvas != nullptr && !m_OverrideSorting))
        return;
    const TagManager* tags = GetTagManagerPtr();
    // An ID the tag manager does not know, or a call without a tag manager, falls back to layer 0
    // rather than being refused.
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(static_cast<uint32_t>(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    LookUpSortingLayerValue();
}

void Canvas::LookUpSortingLayerValue()
{
    const TagManager* tags = GetTagManagerPtr();
    // Caches the layer's sort value beside its ID. The copy must be refreshed whenever the ID
    // changes, which the setter and AwakeAfterLoad do.
    m_SortingLayerValue = tags != nullptr ? static_cast<int16_t>(tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(m_SortingLayerID))) : 0;
}

void Canvas::UpdateRootWorldToLocal()
{
    // Works from the root found through m_ParentCanvas, so callers that move the canvas must set
    // the new parent first. Without a root transform the matrix is identity.
    const Transform* t = GetRootCanvas().GetTransformPtr();
    if (t != nullptr)
        m_RenderData.rootWorldToLocal = t->GetWorldToLocalMatrix();
    else
        m_RenderData.rootWorldToLocal.SetIdentity();
}

void Canvas::MarkBoundsDirtyUp()
{
    // Each ancestor's cached bounds may include this canvas, so the whole chain is marked;
    // clearing the cache of this canvas alone would leave the parents answering with old bounds.
    for (Canvas* c = this; c != nullptr; c = c->m_ParentCanvas)
        c->m_BoundsDirty = 1;
}

// The stable sort keeps children that compare equal in the order they already had, so they do not
// swap places between updates.
void Canvas::SortChildren() { std::stable_sort(m_Children.begin(), m_Children.end(), &CanvasChildOrderLess); }

void Canvas::AddChild(Canvas& child)
{
    // Adding the same child twice leaves one entry, so the repair in CheckConsistency and later
    // joins cannot duplicate it.
    if (std::find(m_Children.begin(), m_Children.end(), &child) != m_Children.end())
        return;
    m_Children.push_back(&child);
    SetDirty(kCanvasDirtyRenderers);
}

void Canvas::RemoveChild(Canvas& child)
{
    auto found = std::find(m_Children.begin(), m_Children.end(), &child);
    if (found == m_Children.end())
        return;
    m_Children.erase(found);
    SetDirty(kCanvasDirtyRenderers);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->ForgetCanvas(child);
}

// Takes the canvas out of the one list it stands in: the parent's children when nested without the
// override, the manager's roots otherwise. It reads the current override flag, so that flag must
// not have changed since the matching JoinPlace.
void Canvas::LeavePlace(Canvas* parent)
{
    if (parent != nullptr && !m_OverrideSorting)
        parent->RemoveChild(*this);
    else
        GetCanvasManager().RemoveRootCanvas(*this);
}

void Canvas::JoinPlace(Canvas* parent)
{
    if (parent != nullptr && !m_OverrideSorting)
        parent->AddChild(*this);
    else
        GetCanvasManager().AddRootCanvas(*this);
}

void Canvas::UpdateParentCanvas()
{
    if (!IsAddedToManager())
        return;
    Canvas* parent = nullptr;
    const Transform* own = GetTransformPtr();
    // The search starts above the canvas's own transform and stops at the nearest match. Finding
    // none leaves parent null, which makes the canvas a root.
    for (const Transform* t = own != nullptr ? own->GetParent() : nullptr; t != nullptr && parent == nullptr; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        Canvas* candidate = go != nullptr ? go->QueryComponent<Canvas>() : nullptr;
        // A candidate on an inactive object still counts if it is already added to the manager.
        // One marked removed is passed over even while enabled, so its descendants attach to a
        // canvas further up.
        if (candidate != nullptr && candidate->GetEnabled() && (go->IsActive() || candidate->IsAddedToManager()) && !candidate->IsRemoved())
            parent = candidate;
    }
    if (parent == m_ParentCanvas)
        return;
    // The old chain must be marked before m_ParentCanvas changes, as the walk follows that link.
    // The new parent's chain is marked separately because this canvas is not yet linked to it.
    MarkBoundsDirtyUp();
    if (parent != nullptr)
        parent->MarkBoundsDirtyUp();
    // Leaving takes the old parent and joining the new one. The link is replaced next, and the
    // root matrix comes after it because it depends on the new root.
    LeavePlace(m_ParentCanvas);
    JoinPlace(parent);
    m_ParentCanvas = parent;
    UpdateRootWorldToLocal();
    SetDirty(kCanvasDirtyAll);
}

void Canvas::ApplyOverrideSorting()
{
    // Recorded before the early return, so a later 0x10 awake does not apply the same change
    // again, for a root as well.
    m_PreviousOverrideSorting = m_OverrideSorting;
    if (m_ParentCanvas == nullptr)
        return;
    if (m_OverrideSorting)
    {
        // The lists are named outright here: the flag has already flipped, so LeavePlace would
        // look in the new list rather than the one the canvas still stands in.
        m_ParentCanvas->RemoveChild(*this);
        GetCanvasManager().AddRootCanvas(*this);
    }
    else
    {
        GetCanvasManager().RemoveRootCanvas(*this);
        m_ParentCanvas->AddChild(*this);
    }
    BroadcastToOwnSubtree(Messages::kCanvasHierarchyChanged);
    UpdateRootWorldToLocal();
    SetDirty(kCanvasDirtyAll);
}

void Canvas::UpdateCanvasRectTransform(bool place)
{
    const CanvasRenderMode mode = GetRenderMode();
    // Only roots in a screen-space mode are laid out; world-space canvases keep the transform they
    // were given.
    if (mode == kRenderModeWorldSpace || m_ParentCanvas != nullptr)
        return;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr || !transform->Is<RectTransform>())
        return;
    RectTransform& rect = *static_cast<RectTransform*>(transform);
    uint32_t changed = 0;
    if (mode == kRenderModeScreenSpaceOverlay)
    {
        Vector3f local = rect.GetLocalPosition();
        if (std::fabs(local.z) > 0.000001f)
        {
            local.z = 0;
            rect.StoreLocalPosition(local);
            changed |= kTransformPositionChanged;
        }
    }
    // With both anchors on the same point, the size delta set below is the rectangle's full size,
    // independent of any parent rectangle.
    rect.SetAnchorMin(Vector2f(0, 0));
    rect.SetAnchorMax(Vector2f(0, 0));
    rect.SetPivot(Vector2f(0.5f, 0.5f));

    float width = 0, height = 0, k = m_ScaleFactor;
    Camera* camera = mode == kRenderModeScreenSpaceCamera ? GetRootCamera() : nullptr;
    if (camera != nullptr)
    {
        const Rectf pixels = camera->GetPixelRect();
        width = pixels.width;
        height = pixels.height;
        // With a zero or NaN pixel height the division is skipped and the scale stays at the scale
        // factor.
        if (height != 0 && !std::isnan(height))
        {
            // Height visible at the canvas plane: orthographic size 5 gives 10, and a perspective
            // field of view of 90 degrees at distance 100 gives 200. With 10 units over 1000
            // pixels and scale factor 2, k is 0.02 and the size delta height is 500, which again
            // covers 10 units.
            const float visibleHeight = camera->GetOrthographic()
                                            ? camera->GetOrthographicSize() * 2
                                            : m_PlaneDistance * 2 * std::tan(camera->GetFieldOfView() * 0.5f * 3.14159265358979f / 180.0f);
            k = visibleHeight / height * m_ScaleFactor;
        }
    }
    else
    {
        int w = 0, h = 0;
        GetCanvasDisplaySize(m_TargetDisplay, w, h);
        width = static_cast<float>(w);
        height = static_cast<float>(h);
    }
    rect.SetSizeDelta(Vector2f(width / m_ScaleFactor, height / m_ScaleFactor));

    const Vector3f scale(k, k, k);
    if (camera != nullptr)
    {
        if (rect.GetLocalScale() != scale)
        {
            rect.StoreLocalScale(scale);
            changed |= kTransformScaleChanged;
        }
        if (place)
            PlaceInFrontOfCamera();
    }
    else
    {
        // Reached only in overlay mode, since a missing camera already turned camera mode into
        // overlay. One pixel is one world unit, so a 1920 by 1080 display centres the canvas at
        // (960, 540, 0).
        rect.SetAnchoredPosition(Vector2f(width / 2, height / 2));
        const Vector3f position(width / 2, height / 2, 0);
        if (rect.GetLocalScale() != scale)
            changed |= kTransformScaleChanged;
        if (!(rect.GetRotation() == Quaternionf::Identity()))
            changed |= kTransformRotationChanged;
        if (rect.GetPosition() != position)
            changed |= kTransformPositionChanged;
        // Values are compared first and then stored silently, so scale, rotation and position
        // changes go out together in the single dispatch below.
        rect.StoreLocalScale(scale);
        rect.SetPositionAndRotationSilently(position, Quaternionf::Identity());
    }
    if (changed != 0)
        rect.SetChangedAndDispatch(changed);
    for (Canvas* child : m_Children)
        child->UpdateCanvasRectTransform(true);
}

void Canvas::PlaceInFrontOfCamera()
{
    if (m_ParentCanvas != nullptr || GetRenderMode() != kRenderModeScreenSpaceCamera)
        return;
    Camera* camera = GetRootCamera();
    Transform* own = GetTransformPtr();
    Transform* cameraTransform = camera != nullptr ? camera->GetTransformPtr() : nullptr;
    // If the camera sits on or below the canvas, moving the canvas would move the camera too and
    // the target would run away from it, so the placement is left out.
    if (own == nullptr || cameraTransform == nullptr || cameraTransform->IsChildOrSameTransform(own))
        return;
    const Quaternionf rotation = cameraTransform->GetRotation();
    // The plane distance runs along the camera's forward axis: an unrotated camera at z -10 with
    // distance 100 puts the canvas at z 90.
    const Vector3f target = cameraTransform->GetPosition() + RotateVectorByQuat(rotation, Vector3f(0, 0, m_PlaneDistance));
    uint32_t changed = 0;
    if (own->GetPosition() != target)
    {
        own->SetPositionSilently(target);
        changed |= kTransformPositionChanged;
    }
    if (!(own->GetRotation() == rotation))
    {
        own->SetRotationSilently(rotation);
        changed |= kTransformRotationChanged;
    }
    if (changed != 0)
        own->SetChangedAndDispatch(changed);
}

const CanvasBounds& Canvas::GetCanvasBounds()
{
    if (m_BoundsDirty)
    {
        // Starts from the canvas's own batch bounds and grows them by the children's, each of
        // which answers from its own cache when clean. Children that override sorting are not
        // listed and so do not count.
        m_SubtreeBounds = m_BatchData.bounds;
        for (Canvas* child : m_Children)
            m_SubtreeBounds.Encapsulate(child->GetCanvasBounds());
        m_BoundsDirty = 0;
    }
    return m_SubtreeBounds;
}

void Canvas::AddToManager()
{
    GetCanvasManager().AddRootCanvas(*this);
    // Cleared before the broadcast, because descendants looking for a parent pass over a canvas
    // that is still marked removed.
    m_Removed = 0;
    // Reaches this canvas too: its UpdateParentCanvas moves it under a parent canvas.
    BroadcastToOwnSubtree(Messages::kCanvasHierarchyChanged);
    UpdateRootWorldToLocal();
    SetDirty(kCanvasDirtyAll);
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetDirty(kCanvasDirtyAll);
}

void Canvas::RemoveFromManager()
{
    LeavePlace(m_ParentCanvas);
    // Set after leaving the list but before the broadcast, so descendants answering it skip this
    // canvas and find another parent or become roots.
    m_Removed = 1;
    BroadcastToOwnSubtree(Messages::kCanvasHierarchyChanged);
    // The parent link is kept until here because LeavePlace and this bounds marking both need it.
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkBoundsDirtyUp();
    m_ParentCanvas = nullptr;
    DetachRenderers();
}

void Canvas::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    SetDirty(kCanvasDirtyAll);
    if ((awakeMode & 0x5) != 0 && IsAddedToManager())
    {
        UpdateCanvasRectTransform(true);
        BroadcastToOwnSubtree(Messages::kRectTransformDimensionsChange);
    }
    if ((awakeMode & 0xD) != 0)
        LookUpSortingLayerValue();
    if ((awakeMode & 0x3) != 0)
    {
        // These awakes take the loaded values as the baseline against which the 0x10 branch below
        // detects edits.
        m_PreviousOverrideSorting = m_OverrideSorting;
        m_PreviousPixelPerfect = m_PixelPerfect;
        m_PreviousPlaneDistance = m_PlaneDistance;
        m_PreviousBucketSize = m_SortingBucketNormalizedSize;
    }
    if ((awakeMode & 0x10) != 0)
    {
        if (m_PlaneDistance != m_PreviousPlaneDistance)
        {
            m_PreviousPlaneDistance = m_PlaneDistance;
            if (m_ParentCanvas == nullptr)
            {
                GetCanvasManager().SortRootCanvases();
                SetDirty(kCanvasDirtyAll);
            }
        }
        if (m_PixelPerfect != m_PreviousPixelPerfect)
        {
            m_PreviousPixelPerfect = m_PixelPerfect;
            BroadcastToOwnSubtree(Messages::kRectTransformDimensionsChange);
        }
        if (m_OverrideSorting != m_PreviousOverrideSorting)
            ApplyOverrideSorting();
        if (m_SortingBucketNormalizedSize != m_PreviousBucketSize)
        {
            m_SortingBucketNormalizedSize = std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);
            // Compared again after clamping: an edit from 1 to 1.5 is clamped back to 1 and leaves
            // the canvas undirtied.
            if (m_SortingBucketNormalizedSize != m_PreviousBucketSize)
            {
                m_PreviousBucketSize = m_SortingBucketNormalizedSize;
                SetDirty(kCanvasDirtyAll);
            }
        }
    }
}

void Canvas::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_ScaleFactor = std::max(m_ScaleFactor, 0.001f);
    if (m_ParentCanvas != nullptr && IsAddedToManager())
    {
        // The override flag can be written by Transfer without its setter, so list membership is
        // checked against it and put right. m_PreviousOverrideSorting is left alone, so a
        // following 0x10 awake still sees the change and sends its broadcast.
        const bool listedAsRoot = GetCanvasManager().IsRootCanvas(*this);
        if (m_OverrideSorting && !listedAsRoot)
        {
            m_ParentCanvas->RemoveChild(*this);
            GetCanvasManager().AddRootCanvas(*this);
        }
        else if (!m_OverrideSorting && listedAsRoot)
        {
            GetCanvasManager().RemoveRootCanvas(*this);
            m_ParentCanvas->AddChild(*this);
        }
    }
    if (GetCanvasManagerPtr() != nullptr && GetRenderMode() == kRenderModeScreenSpaceOverlay)
        GetCanvasManager().SortRootCanvases();
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->QueryComponent<RectTransform>() == nullptr)
        AttachNewComponent(*go, RectTransform::GetTypeStatic(), nullptr, nullptr);
    SetDirty(kCanvasDirtyAll);
}

void Canvas::MarkRenderersTransformChanged(Transform& transform)
{
    GameObject* go = transform.GetGameObjectPtr();
    if (go != nullptr)
    {
        // A nested canvas ends the walk for its whole branch, as it handles its own transform
        // messages. The starting transform is exempt, since this canvas itself sits there.
        if (&transform != GetTransformPtr() && go->QueryComponent<Canvas>() != nullptr)
            return;
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
        {
            Component* c = go->GetComponentPtrAtIndex(i);
            if (c != nullptr && c->Is<CanvasRenderer>())
                static_cast<CanvasRenderer*>(c)->SetTransformChanged();
        }
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        MarkRenderersTransformChanged(transform.GetChild(i));
}

void Canvas::OnTransformChanged(uint32_t changeFlags)
{
    if (!IsAddedToManager())
        return;
    // The parent is updated first, so the sibling-order flag below dirties the new parent and the
    // root matrix comes from the new root.
    if (changeFlags & kTransformParentChanged)
        UpdateParentCanvas();
    if ((changeFlags & kTransformSiblingOrderChanged) && m_ParentCanvas != nullptr)
        m_ParentCanvas->SetDirty(kCanvasDirtyRenderers);
    if (Transform* t = GetTransformPtr())
        MarkRenderersTransformChanged(*t);
    UpdateRootWorldToLocal();
    SetDirty(kCanvasDirtyAll);
}

void Canvas::OnCanvasHierarchyChanged()
{
    // The marking runs even when this canvas is not added. It must finish before
    // UpdateParentCanvas, which can add to or remove from the root list being walked.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        for (Canvas* root : manager->GetRootCanvases())
            MarkChildrenRecollect(*root);
    if (IsAddedToManager())
        UpdateParentCanvas();
}

template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    // The order of the fields and the Align calls form the stored layout; moving one would make
    // existing binary data read wrongly.
    transfer.SetVersion(kSerializeVersion);
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera");
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    // Data stored at version 2 or below gets this field overwritten after reading: 25 is 1 + 8 +
    // 16, one bit for each of the three channels. Version 3 data keeps its own value.
    transfer.Transfer(m_AdditionalShaderChannelsFlag, "m_AdditionalShaderChannelsFlag");
    // Data from before the extra channels were chosen per canvas had TexCoord1, Normal and
    // Tangent always on.
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        if (transfer.StoredVersionAtMost(2))
            m_AdditionalShaderChannelsFlag = 25;
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", 1);
}
} // namespace UI

ORVEX_DEFINE_BINARY_TRANSFERS(UI::Canvas)

void RegisterUIClasses()
{
    ObjectClassOptions canvas{ .classNamespace = "UI" };
    canvas.initializeClass = &UI::Canvas::InitializeClass;
    // Canvas needs a clean-up step because its set-up creates the manager and registers device
    // callbacks that must not outlive the class.
    canvas.cleanupClass = &UI::Canvas::CleanupClass;
    RegisterObjectClass<UI::Canvas>("Canvas", UI::Canvas::kClassID, canvas);
    ObjectClassOptions renderer{ .classNamespace = "UI" };
    renderer.initializeClass = &UI::CanvasRenderer::InitializeClass;
    RegisterObjectClass<UI::CanvasRenderer>("CanvasRenderer", UI::CanvasRenderer::kClassID, renderer);
    ObjectClassOptions group{ .classNamespace = "UI" };
    group.initializeClass = &UI::CanvasGroup::InitializeClass;
    RegisterObjectClass<UI::CanvasGroup>("CanvasGroup", UI::CanvasGroup::kClassID, group);
}
