/*
 * Lays out a rectangle transform and keeps it consistent with the base transform in both
 * directions. A setter stores a layout field and runs UpdateRectTransform, where UpdateRectCore
 * derives the local position and own rectangle from the father's rectangle, and a changed
 * rectangle sends the update down to the child rectangles. In the other direction, a local
 * position moved from outside arrives as a transform message, and OnTransformChanged folds it back
 * into the anchored position. The file also holds the animation binding for the local z, which
 * layout leaves alone, and creates and frees it together with the type.
 */
#include "Runtime/Transform/RectTransform.h"

#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Objects/AnimationModuleInterface.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(RectTransform)

namespace recttransform_detail
{
// Both function pointers start out null, so the code here tests each one before calling it.
RectTransformHooks s_Hooks;
// Owned here: made by the registration, freed by the release, and null in between.
RectTransformPropertyBinding* s_AnimationBinding = nullptr;

bool SameFloatULP(float a, float b, uint32_t n)
{
    uint32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    if ((ia ^ ib) & 0x80000000u)
        return a == b;
    // With equal signs the remaining bits order floats by magnitude, so their difference counts
    // representable steps. 1.0f is 0x3F800000; ten steps up is 0x3F80000A, which gives 10 and
    // still passes for n = 10.
    const int64_t ma = ia & 0x7FFFFFFFu, mb = ib & 0x7FFFFFFFu;
    const int64_t diff = ma > mb ? ma - mb : mb - ma;
    return diff <= static_cast<int64_t>(n);
}

void OnTransformChangedHandler(void* receiver, int32_t, MessageData& data)
{
    static_cast<RectTransform*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.data));
}

bool IsRect(const Transform* t) { return t != nullptr && t->Is<RectTransform>(); }
} // namespace recttransform_detail

using namespace recttransform_detail;

bool CompareVector2ULP(const Vector2f& a, const Vector2f& b, uint32_t n) { return SameFloatULP(a.x, b.x, n) && SameFloatULP(a.y, b.y, n); }

void SetRectTransformHooks(const RectTransformHooks& hooks) { recttransform_detail::s_Hooks = hooks; }
const RectTransformHooks& GetRectTransformHooks() { return recttransform_detail::s_Hooks; }

RectTransform::RectTransform(MemLabelIdentifier label, ObjectCreationMode mode)
    : Transform(label, mode), m_Rect{ 0, 0, 0, 0 }, m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f), m_AnchoredPosition(0, 0), m_SizeDelta(100, 100),
      m_Pivot(0.5f, 0.5f), m_RectDirty(true)
{
}

void RegisterRectTransformAnimationBinding()
{
    VudaravAnimation* animation = GetVudaravAnimation();
    if (animation == nullptr)
        return;
    if (s_AnimationBinding == nullptr)
        s_AnimationBinding = ORVEX_NEW(RectTransformPropertyBinding, kMemAnimation)();
    animation->RegisterCustomBinding(RectTransform::GetTypeStatic(), kRectTransformBindingKind, s_AnimationBinding);
}

void ReleaseRectTransformAnimationBinding()
{
    // Leaving the registration list comes first and happens even without a binding, so a module
    // published later cannot create one for a type already cleaned up.
    RemoveAnimationBindingRegistration(&RegisterRectTransformAnimationBinding);
    if (s_AnimationBinding == nullptr)
        return;
    // The module must drop its pointer before the object is deleted.
    if (VudaravAnimation* animation = GetVudaravAnimation())
        animation->UnregisterCustomBinding(kRectTransformBindingKind);
    ORVEX_DELETE(s_AnimationBinding, kMemAnimation);
    // Lets a later registration allocate a new binding instead of handing out the freed one.
    s_AnimationBinding = nullptr;
}

RectTransformPropertyBinding* GetRectTransformAnimationBinding() { return s_AnimationBinding; }

void RectTransform::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &OnTransformChangedHandler, &BuiltinTypes::Int);
    AddAnimationBindingRegistration(&RegisterRectTransformAnimationBinding);
}

void RectTransform::CleanupClass()
{
    ReleaseRectTransformAnimationBinding();
}

void RectTransform::AwakeAfterLoad(int32_t awakeMode)
{
    Transform::AwakeAfterLoad(awakeMode);
    // Modes with any of the bits 0x1, 0x4 or 0x8 skip the layout here. Mode 16, passed by
    // SetFloatValue, has none of them and does lay out.
    if ((awakeMode & (0x1 | 0x4 | 0x8)) == 0)
        UpdateRectTransform(true);
    SendReapplyDrivenProperties();
}

void RectTransform::ResetToDefaults()
{
    Transform::ResetToDefaults();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0, 0);
    m_SizeDelta = Vector2f(100, 100);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_RectDirty = true;
}

void RectTransform::ResetFromContext()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || recttransform_detail::s_Hooks.getSpriteOfGameObject == nullptr)
        return;
    bool hasSprite = false;
    Vector2f size(0, 0), boundsMin(0, 0);
    if (!recttransform_detail::s_Hooks.getSpriteOfGameObject(*go, hasSprite, size, boundsMin))
        return;
    // A renderer without a sprite gives a 1 x 1 element; without a renderer the fields stay as
    // they are.
    if (!hasSprite)
    {
        SetSizeDelta(Vector2f(1, 1));
        return;
    }
    SetSizeDelta(size);
    // Puts the pivot on the sprite's own origin. A size of (2, 4) with its minimum at (-1, -1)
    // gives the pivot (0.5, 0.25). A zero extent would divide by zero, so the pivot is then kept.
    if (size.x != 0.0f && size.y != 0.0f)
        SetPivot(Vector2f(-boundsMin.x / size.x, -boundsMin.y / size.y));
}

void RectTransform::Deactivate(int32_t mode)
{
    if (mode == 1)
        BroadcastToSubtree(Messages::kRectTransformRemoved);
    SendReapplyDrivenProperties();
}

// Unlike ResetToDefaults this leaves the anchored position alone, and ends by fitting size and
// pivot to a sprite if there is one.
void RectTransform::ResetLayoutDefaults()
{
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_SizeDelta = Vector2f(100, 100);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_RectDirty = true;
    ResetFromContext();
}

RectTransformRect RectTransform::GetRect()
{
    if (m_RectDirty)
        UpdateRectTransform(false);
    return m_Rect;
}

RectTransformRect RectTransform::GetRectInParent()
{
    // Without a rectangular father all anchors fall on the origin, and the size is the size delta
    // alone.
    RectTransformRect father{ 0, 0, 0, 0 };
    if (IsRect(GetParent()))
        father = static_cast<RectTransform*>(GetParent())->GetRect();
    const float minX = father.x + father.width * m_AnchorMin.x;
    const float minY = father.y + father.height * m_AnchorMin.y;
    const float maxX = father.x + father.width * m_AnchorMax.x;
    const float maxY = father.y + father.height * m_AnchorMax.y;
    RectTransformRect r;
    // Result is in the father's space. In a father of (-50, -50, 100, 100), anchors at (0, 0),
    // size (30, 40), pivot (0, 0) and anchored position (10, 20) give (-40, -30, 30, 40).
    r.x = minX + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    r.y = minY + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    r.width = maxX - minX + m_SizeDelta.x;
    r.height = maxY - minY + m_SizeDelta.y;
    return r;
}

uint32_t RectTransform::UpdateRectCore()
{
    const RectTransformRect r = GetRectInParent();
    uint32_t result = 0;
    const Vector3f old = GetLocalPosition();
    // The local position is the pivot point inside that rectangle. z does not take part in layout
    // and is carried over.
    const Vector3f local(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, old.z);
    if (!(local == old))
    {
        SetLocalPositionDeferred(local);
        result |= 1;
    }
    // The own rectangle is relative to the pivot, so moving the element leaves it equal and only a
    // size or pivot change sets bit 2.
    const RectTransformRect rect{ -r.width * m_Pivot.x, -r.height * m_Pivot.y, r.width, r.height };
    if (!(rect == m_Rect))
    {
        m_Rect = rect;
        result |= 2;
    }
    m_RectDirty = false;
    return result;
}

void RectTransform::UpdateRectTransform(bool notify)
{
    const uint32_t changed = UpdateRectCore();
    if ((changed & 1) && notify && HasHierarchy())
    {
        // The layout flag marks this move as the layout's own, so OnTransformChanged does not feed
        // it back into the anchored position.
        SendTransformChanged(*GetTransformAccess().hierarchy, GetTransformAccess().index, kTransformPositionChanged | kTransformFromSerializedOrLayout);
        QueueChangedHierarchy(*GetTransformAccess().hierarchy);
    }
    // Children depend on this element's rectangle, not on its position, so a pure move ends here.
    if ((changed & 2) == 0)
        return;
    // Children are updated before the own message goes out. UpdateRectCore has already cleared the
    // dirty flag, so their GetRect call on this element returns the new rectangle without starting
    // another update.
    for (size_t i = 0; i < GetChildrenCount(); ++i)
        if (IsRect(&GetChild(i)))
            static_cast<RectTransform&>(GetChild(i)).UpdateRectTransform(notify);
    if (notify)
        if (GameObject* go = GetGameObjectPtr())
            go->SendMessage(Messages::kRectTransformDimensionsChange);
}

bool RectTransform::SetIfDifferent(Vector2f& field, const Vector2f& value)
{
    // Differences of up to ten float steps are dropped and the old value stays, which keeps
    // rounding noise from starting a layout.
    if (CompareVector2ULP(field, value, 10))
        return false;
    field = value;
    UpdateRectTransform(true);
    return true;
}

void RectTransform::SetAnchorMin(const Vector2f& v) { SetIfDifferent(m_AnchorMin, v); }
void RectTransform::SetAnchorMax(const Vector2f& v) { SetIfDifferent(m_AnchorMax, v); }
void RectTransform::SetAnchoredPosition(const Vector2f& v) { SetIfDifferent(m_AnchoredPosition, v); }
void RectTransform::SetSizeDelta(const Vector2f& v) { SetIfDifferent(m_SizeDelta, v); }
void RectTransform::SetPivot(const Vector2f& v) { SetIfDifferent(m_Pivot, v); }

void RectTransform::OnTransformChanged(uint32_t bits)
{
    if (bits & kTransformParentChanged)
    {
        // A new father means a new reference rectangle: the anchored position is kept and the
        // local position recomputed.
        UpdateRectTransform(true);
        return;
    }
    // Continues only for a position change with neither 0x100 nor 0x200 set.
    if ((bits & 0x301) != kTransformPositionChanged)
        return;
    const RectTransformRect r = GetRectInParent();
    const Vector3f local = GetLocalPosition();
    const Vector2f pivotPoint(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y);
    // The local position is the anchored position plus a point fixed by anchors, pivot and father,
    // so the gap between actual and computed pivot point can be added directly. From (1, 1), a
    // move by (3, 4) gives (4, 5).
    const Vector2f anchored = m_AnchoredPosition + (Vector2f(local.x, local.y) - pivotPoint);
    if (bits & kTransformStoreWithoutLayout)
        SetAnchoredPositionNoUpdate(anchored);
    else
        SetAnchoredPosition(anchored);
}

void RectTransform::SaveWorldRect(Vector3f& worldPosition, Vector2f& size)
{
    if (m_RectDirty)
        UpdateRectTransform(false);
    worldPosition = GetPosition();
    size = Vector2f(m_Rect.width, m_Rect.height);
}

void RectTransform::RestoreWorldRect(const Vector3f& savedPosition, const Vector2f& savedSize, bool notify)
{
    const RectTransformRect r = GetRectInParent();
    // The width is the anchor span plus the size delta, so adding the missing size restores it
    // exactly: saved 100, now 150 with a delta of 50, gives a delta of 0.
    m_SizeDelta = m_SizeDelta + (savedSize - Vector2f(r.width, r.height));
    // Must run before GetPosition below, which would otherwise still reflect the local position
    // from before this layout.
    UpdateRectCore();
    const Vector3f d = savedPosition - GetPosition();
    const Matrix4x4f m = GetParent() != nullptr ? GetParent()->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    const Vector3f local = m.MultiplyVector3(d);
    m_AnchoredPosition = m_AnchoredPosition + Vector2f(local.x, local.y);
    UpdateRectTransform(notify);
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (recttransform_detail::s_Hooks.sendReapplyDrivenProperties != nullptr)
        recttransform_detail::s_Hooks.sendReapplyDrivenProperties(*this);
}

uint32_t RectTransformPropertyBinding::HashAttributePath(const char* path)
{
    // The terminating null is not part of the hash.
    return CRC32End(CRC32Update(CRC32Begin(), path, std::strlen(path)));
}

float RectTransformPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    RectTransform* rect = dynamic_pptr_cast<RectTransform>(bound.targetObject);
    return rect != nullptr ? rect->GetLocalPosition().z : 0.0f;
}

void RectTransformPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    RectTransform* rect = dynamic_pptr_cast<RectTransform>(bound.targetObject);
    if (rect == nullptr)
        return;
    // x and y are written back unchanged, since they belong to the layout.
    const Vector3f p = rect->GetLocalPosition();
    if (p.z == value)
        return;
    rect->SetLocalPositionDeferred(Vector3f(p.x, p.y, value));
    rect->AwakeAfterLoad(16);
}

bool RectTransformPropertyBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const
{
    if (isPPtrCurve || std::strcmp(attribute.c_str(), "m_LocalPosition.z") != 0)
        return false;
    out.attribute = HashAttributePath(attribute.c_str());
    return true;
}

const RuntimeTypeInfo* RectTransformPropertyBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& out) const
{
    if (binding.isPPtrCurve != 0 || binding.attribute != HashAttributePath("m_LocalPosition.z"))
        return nullptr;
    // Only the attribute is filled in; the target object that GetFloatValue and SetFloatValue
    // resolve is left to the caller.
    out.attribute = binding.attribute;
    return &BuiltinTypes::Float;
}

core::string RectTransformPropertyBinding::SerializedPropertyPathToCurveAttribute(Object&, const char* path) const
{
    // The null test must come first, as strcmp does not accept a null pointer.
    return core::string(path != nullptr && std::strcmp(path, "m_LocalPosition.z") == 0 ? "m_LocalPosition.z" : "");
}

core::string RectTransformPropertyBinding::CurveAttributeToSerializedPropertyPath(const BoundCurve&) const
{
    // The binder binds one property only, so every curve it is asked about is that one.
    return core::string("m_LocalPosition.z");
}
