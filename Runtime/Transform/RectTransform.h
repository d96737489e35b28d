// RectTransform: the transform of canvas UI elements. Besides the local placement it places a
// rectangle in the father's rectangle: two anchors (fractions of the father's rectangle), an
// anchored position of the pivot relative to the anchors, a size delta added to the anchors'
// span and a pivot (a fraction of the own rectangle). The rectangle and the local x and y
// follow from those; a moved local position moves the anchored position along. Changes cascade
// to child rectangles, and stop at elements whose size did not change. Main thread.
#pragma once

#include "Runtime/Objects/AnimationBinding.h"

#include "Runtime/Math/Vector.h"
#include "Runtime/Transform/Transform.h"

struct RectTransformRect
{
    float x, y, width, height;
    bool operator==(const RectTransformRect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// Per component: floats of opposite sign are equal only when they compare equal (+0, -0);
// of the same sign when their bit patterns are at most n apart.
bool CompareVector2ULP(const Vector2f& a, const Vector2f& b, uint32_t n);

class RectTransform : public Transform
{
    ORVEX_DECLARE_OBJECT_CLASS(RectTransform, Transform)
public:
    explicit RectTransform(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    static void InitializeClass();
    static void CleanupClass();

    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    void ResetFromContext() override;
    void Deactivate(int32_t mode) override;
    void ResetLayoutDefaults() override;
    void ResetReplacement() override { ResetLayoutDefaults(); }

    RectTransformRect GetRect();
    RectTransformRect GetRectInParent();
    // Bit 1: the local position changed; bit 2: the rectangle changed.
    uint32_t UpdateRectCore();
    void UpdateRectTransform(bool notify);

    Vector2f GetAnchorMin() const { return m_AnchorMin; }
    Vector2f GetAnchorMax() const { return m_AnchorMax; }
    Vector2f GetAnchoredPosition() const { return m_AnchoredPosition; }
    Vector2f GetSizeDelta() const { return m_SizeDelta; }
    Vector2f GetPivot() const { return m_Pivot; }
    void SetAnchorMin(const Vector2f& v);
    void SetAnchorMax(const Vector2f& v);
    void SetAnchoredPosition(const Vector2f& v);
    void SetSizeDelta(const Vector2f& v);
    void SetPivot(const Vector2f& v);
    void SetAnchoredPositionNoUpdate(const Vector2f& v) { m_AnchoredPosition = v; }
    bool IsRectDirty() const { return m_RectDirty; }
    void MarkRectDirty() { m_RectDirty = true; }

    void SaveWorldRect(Vector3f& worldPosition, Vector2f& size);
    void RestoreWorldRect(const Vector3f& savedPosition, const Vector2f& savedSize, bool notify);
    void SendReapplyDrivenProperties();

    // The canvas calls these; no driven properties are kept.
    void SetDrivenByObject(Object*) {}
    void SetDrivenProperties(uint32_t) {}
    Object* GetDrivenByObject() const { return nullptr; }

    // The handler of "OnTransformChanged".
    void OnTransformChanged(uint32_t bits);

    template<class TransferFunction>
    void TransferRectFields(TransferFunction& transfer);

    RectTransformRect m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    bool m_RectDirty;

private:
    bool SetIfDifferent(Vector2f& field, const Vector2f& value);
};

namespace UI
{
using RectTransform = ::RectTransform;
}

// What the rect transform needs of the layers above it: the script call that reapplies driven
// properties, and the size and bounds of a game object's sprite (through its sprite renderer).
struct RectTransformHooks
{
    void (*sendReapplyDrivenProperties)(RectTransform& rect) = nullptr;
    // False when the game object has no sprite renderer; hasSprite false when it has no sprite.
    bool (*getSpriteOfGameObject)(GameObject& go, bool& hasSprite, Vector2f& sizeInUnits, Vector2f& boundsMin) = nullptr;
};
void SetRectTransformHooks(const RectTransformHooks& hooks);
const RectTransformHooks& GetRectTransformHooks();

// The animation binding of "m_LocalPosition.z" (binding kind 28): float curves only; the
// bound attribute is the CRC-32 of the attribute text.
class RectTransformPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    const RuntimeTypeInfo* BindValue(Object& target, const GenericBinding& binding, BoundCurve& out) const override;
    core::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override;
    core::string CurveAttributeToSerializedPropertyPath(const BoundCurve& bound) const override;

    static uint32_t HashAttributePath(const char* path);
};
constexpr int32_t kRectTransformBindingKind = 28;
// The binding's registration with the animation module (handed in by the type's
// initialisation, run whenever the module is published): makes the one binding on first use
// and registers it. The type's cleanup unregisters and frees it.
void RegisterRectTransformAnimationBinding();
void ReleaseRectTransformAnimationBinding();
// The binding, or null before the module was first published.
RectTransformPropertyBinding* GetRectTransformAnimationBinding();
