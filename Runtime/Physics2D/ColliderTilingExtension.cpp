/*
 * Keeps the tiling inputs a collider was built with and notices when they change. The sprite code
 * installs one table of function pointers, copied here into a single shared instance that the
 * renderer look-ups go through. The two setters rebuild at once through OnTilingChanged, whereas
 * UpdateTilingFromRenderer only stores the new value and reports it, leaving the reaction to its
 * caller.
 */
#include "Runtime/Physics2D/ColliderTilingExtension.h"

#include "Runtime/Objects/GameObject.h"

#include <cmath>

namespace collidertilingextension_detail
{
SpriteRendererPhysicsServices s_Services;
}

void SetSpriteRendererPhysicsServices(const SpriteRendererPhysicsServices& services) { collidertilingextension_detail::s_Services = services; }
const SpriteRendererPhysicsServices& GetSpriteRendererPhysicsServices() { return collidertilingextension_detail::s_Services; }

Component* FindSpriteRenderer(const GameObject& gameObject)
{
    const SpriteRendererPhysicsServices& services = collidertilingextension_detail::s_Services;
    return services.spriteRendererType != nullptr ? gameObject.FindComponentOfType(services.spriteRendererType) : nullptr;
}

bool SpriteTilingProperty::operator==(const SpriteTilingProperty& o) const
{
    // Only the threshold has a tolerance: 0.5 and 0.5000005 compare equal, while the other floats
    // must match exactly.
    return border.x == o.border.x && border.y == o.border.y && border.z == o.border.z && border.w == o.border.w && pivot.x == o.pivot.x &&
           pivot.y == o.pivot.y && oldSize.x == o.oldSize.x && oldSize.y == o.oldSize.y && newSize.x == o.newSize.x && newSize.y == o.newSize.y &&
           drawMode == o.drawMode && adaptiveTiling == o.adaptiveTiling && std::fabs(adaptiveTilingThreshold - o.adaptiveTilingThreshold) <= 1e-6f;
}

bool ColliderTilingExtension::UpdateTilingFromRenderer(const GameObject* gameObject)
{
    if (gameObject == nullptr)
        return false;
    Component* renderer = FindSpriteRenderer(*gameObject);
    const SpriteRendererPhysicsServices& services = collidertilingextension_detail::s_Services;
    if (renderer == nullptr || services.getSpriteTilingProperty == nullptr)
        return false;
    // Starts from the stored value, so a field the service leaves alone compares equal and does
    // not count as a change.
    SpriteTilingProperty property = m_SpriteTilingProperty;
    services.getSpriteTilingProperty(*renderer, property);
    if (property == m_SpriteTilingProperty)
        return false;
    m_SpriteTilingProperty = property;
    return true;
}

void ColliderTilingExtension::SetSpriteTilingProperty(const SpriteTilingProperty& property)
{
    if (property == m_SpriteTilingProperty)
        return;
    // Stored before the callback, so a rebuild that reads the property sees the new one.
    m_SpriteTilingProperty = property;
    OnTilingChanged();
}

void ColliderTilingExtension::SetAutoTiling(bool autoTiling)
{
    if (m_AutoTiling == autoTiling)
        return;
    m_AutoTiling = autoTiling;
    OnTilingChanged();
}
