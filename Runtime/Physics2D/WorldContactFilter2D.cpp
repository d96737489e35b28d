/*
 * Decides whether two fixtures of the 2D world may touch by passing the pair through a row of
 * tests, each of which can only refuse it. Each fixture leads to its Collider2D through the user
 * data; body types come next, then effector masks or layers, and last the manager's ignored pairs.
 * The filter keeps no state of its own between calls.
 */
#include "Runtime/Physics2D/WorldContactFilter2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace worldcontactfilter2d_detail
{
bool WantsFullKinematicContacts(const b2Body* body)
{
    // A kinematic body with no Rigidbody2D in its user data counts as not asking, which also
    // guards the cast below.
    if (body->GetType() != b2_kinematicBody || body->GetUserData() == nullptr)
        return false;
    return static_cast<const Rigidbody2D*>(body->GetUserData())->GetUseFullKinematicContacts();
}

bool UsesColliderMask(const Collider2D& collider)
{
    if (!collider.GetUsedByEffector())
        return false;
    const Effector2D* effector = collider.GetEffector();
    return effector != nullptr && effector->GetUseColliderMask();
}
} // namespace worldcontactfilter2d_detail

bool WorldContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    using namespace worldcontactfilter2d_detail;
    Collider2D* colliderA = static_cast<Collider2D*>(fixtureA->GetUserData());
    Collider2D* colliderB = static_cast<Collider2D*>(fixtureB->GetUserData());
    if (colliderA == nullptr || colliderB == nullptr || !colliderA->GetEnabled() || !colliderB->GetEnabled())
        return false;
    const b2Body* bodyA = fixtureA->GetBody();
    const b2Body* bodyB = fixtureB->GetBody();
    // A solid static fixture and a solid kinematic one stop here unless the kinematic body asks
    // for full contacts; a pair with a trigger goes on to the tests below.
    if (bodyA->GetType() != b2_dynamicBody && bodyB->GetType() != b2_dynamicBody)
    {
        if (!WantsFullKinematicContacts(bodyA) && !WantsFullKinematicContacts(bodyB) && !fixtureA->IsSensor() && !fixtureB->IsSensor())
            return false;
    }
    if (UsesColliderMask(*colliderA) || UsesColliderMask(*colliderB))
    {
        // The effectors' masks decide, both ways; the layer matrix is not consulted.
        if (!colliderA->EffectorAllowsCollision(*colliderB) || !colliderB->EffectorAllowsCollision(*colliderA))
            return false;
    }
    else
    {
        // A collider without a GameObject has no layer to look up, so its pair passes this test.
        const GameObject* goA = colliderA->GetGameObjectPtr();
        const GameObject* goB = colliderB->GetGameObjectPtr();
        if (goA != nullptr && goB != nullptr && GetIgnoreLayerCollision2D(int32_t(goA->GetLayer()), int32_t(goB->GetLayer())))
            return false;
    }
    Physics2DManager* manager = GetPhysics2DManagerInstance();
    return manager == nullptr || !manager->IsPairIgnored(colliderA, colliderB);
}
