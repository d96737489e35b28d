#include "Runtime/Transform/Transform.h"

#include "Runtime/Objects/GameObject.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(Transform)

Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = 2.0f * Cross(u, v);
    return v + q.w * t + Cross(u, t);
}

Transform::Transform(MemLabelIdentifier label, ObjectCreationMode mode)
    : Component(label, mode), m_Father(nullptr), m_Children(label), m_LocalPosition(0, 0, 0), m_LocalRotation(Quaternionf::Identity()),
      m_LocalScale(1, 1, 1)
{
}

Transform::~Transform()
{
    // Nothing may keep pointing at a freed transform.
    DetachFromParent(false);
    for (Transform* child : m_Children)
        if (child->m_Father == this)
            child->m_Father = nullptr;
}

void Transform::ResetToDefaults()
{
    m_LocalPosition = Vector3f(0, 0, 0);
    m_LocalRotation = Quaternionf::Identity();
    m_LocalScale = Vector3f(1, 1, 1);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f local;
    local.SetTranslationRotationScale(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return m_Father != nullptr ? m_Father->GetLocalToWorldMatrix() * local : local;
}

Vector3f Transform::GetPosition() const
{
    return m_Father != nullptr ? m_Father->GetLocalToWorldMatrix().MultiplyPoint3(m_LocalPosition) : m_LocalPosition;
}

Quaternionf Transform::GetRotation() const
{
    return m_Father != nullptr ? m_Father->GetRotation() * m_LocalRotation : m_LocalRotation;
}

Vector3f Transform::GetWorldScaleLossy() const
{
    return m_Father != nullptr ? Scale(m_Father->GetWorldScaleLossy(), m_LocalScale) : m_LocalScale;
}

void Transform::SetPosition(const Vector3f& position)
{
    if (m_Father == nullptr)
    {
        m_LocalPosition = position;
        return;
    }
    Matrix4x4f inverse;
    if (Matrix4x4f::InvertAffine(m_Father->GetLocalToWorldMatrix(), inverse))
        m_LocalPosition = inverse.MultiplyPoint3(position);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    m_LocalRotation = m_Father != nullptr ? Normalize(Conjugate(m_Father->GetRotation()) * rotation) : rotation;
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPosition(position);
    SetRotation(rotation);
}

void Transform::SetWorldPose(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetPositionAndRotation(position, rotation);
    const Vector3f parentScale = m_Father != nullptr ? m_Father->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    auto divide = [](float a, float b) { return b != 0.0f ? a / b : a; };
    m_LocalScale = Vector3f(divide(scale.x, parentScale.x), divide(scale.y, parentScale.y), divide(scale.z, parentScale.z));
}

Transform* Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return t;
}

Transform* Transform::EnsureHierarchy() { return this; }
void Transform::RebuildHierarchy() {}
void Transform::FlushHierarchyToFields() {}

void Transform::DetachFromParent(bool)
{
    if (m_Father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = m_Father->m_Children;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it != siblings.end())
        siblings.erase(it);
    m_Father = nullptr;
}

bool Transform::IsChildOrSameTransform(const Transform* other) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        if (t == other)
            return true;
    return false;
}

bool Transform::SetParent(Transform* parent)
{
    if (parent != nullptr && parent->IsChildOrSameTransform(this))
        return false;
    DetachFromParent(true);
    m_Father = parent;
    if (parent != nullptr)
        parent->m_Children.push_back(this);
    if (GameObject* go = GetGameObjectPtr())
        go->RefreshActivation();
    return true;
}

