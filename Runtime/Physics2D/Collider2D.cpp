/*
 * Turns the geometry a collider kind supplies into Box2D fixtures on the right body, or hands it
 * to a composite collider, and rebuilds it when something it depends on changes. Building runs
 * from finding the body and relative matrix, through generating shapes, to creating fixtures.
 * Setters, messages and load hooks mostly funnel into one recreate routine that destroys first and
 * then builds. The composite link, the relative matrix and the body scale are state kept between
 * builds: the link must be set before building, and the other two tell a later transform change
 * whether the geometry really moved.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include "Runtime/Geometry/PolygonPathSet.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/CompositeCollider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Contact.h"
#include "Runtime/Physics2D/Library/b2Shape.h"
#include "Runtime/Physics2D/Library/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DTransfer.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(Collider2D)

namespace collider2d_detail
{
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// A Rigidbody2D that may take the collider's fixtures: not ignored, active, with a body.
Rigidbody2D* QualifyingRigidbody(const GameObject* go, const Rigidbody2D* ignored)
{
    // Being inactive or having no b2Body yet disqualifies a body, so the callers' search goes on
    // to the parents. GetAttachedRigidbody makes neither test, so the two can name different
    // bodies.
    if (go == nullptr)
        return nullptr;
    Rigidbody2D* body = go->QueryComponent<Rigidbody2D>();
    if (body == nullptr || body == ignored || !go->IsActive() || body->GetBody() == nullptr)
        return nullptr;
    return body;
}

// Rotation by -2a about z, a being half the Z twist of the rotation.
Quaternionf InverseTwist(const Quaternionf& rotation)
{
    // q and -q are the same rotation; taking the one with w >= 0 keeps a between -90 and 90
    // degrees. For a 90 degree turn about z, q is (0, 0, 0.7071, 0.7071), a is 45 degrees and the
    // result (0, 0, -0.7071, 0.7071) turns by -90. Tilt about x or y is ignored.
    Quaternionf q = rotation;
    if (q.w < 0.0f)
        q = -q;
    const float a = std::atan2(q.z, q.w);
    return Quaternionf(0.0f, 0.0f, -std::sin(a), std::cos(a));
}

void WakeBody(b2Body* body)
{
    // A static body is put to sleep instead of woken. For the others the sleep timer is also
    // restarted, so a body that was awake but close to sleeping gets its full wait again.
    if (body->GetType() == b2_staticBody)
    {
        body->SetAwake(false);
        return;
    }
    body->SetAwake(true);
    body->SetSleepTime(0.0f);
}

void OnTransformChangedHandler(void* receiver, int32_t, MessageData& data)
{
    // The message's integer payload holds the transform change flags that OnTransformChanged
    // tests.
    static_cast<Collider2D*>(receiver)->OnTransformChanged(int32_t(data.data));
}
void OnLayersChangedHandler(void* receiver, int32_t, MessageData&) { static_cast<Collider2D*>(receiver)->RefilterFixtures(); }
void OnDidAddComponentHandler(void* receiver, int32_t, MessageData& data)
{
    if (Component* component = data.GetPointer<Component>())
        static_cast<Collider2D*>(receiver)->OnDidAddComponent(*component);
}
void OnDidRemoveComponentHandler(void* receiver, int32_t, MessageData& data)
{
    if (Component* component = data.GetPointer<Component>())
        static_cast<Collider2D*>(receiver)->OnDidRemoveComponent(*component);
}
void OnSetPolygonHandler(void* receiver, int32_t, MessageData& data)
{
    if (const PolygonPathSet* polygon = data.GetPointer<PolygonPathSet>())
        static_cast<Collider2D*>(receiver)->OnSetPolygon2D(*polygon);
}
void OnCompositeAddedHandler(void* receiver, int32_t, MessageData& data)
{
    if (CompositeCollider2D* composite = dynamic_pptr_cast<CompositeCollider2D>(data.GetPointer<Object>()))
        static_cast<Collider2D*>(receiver)->OnCompositeColliderAdded(*composite);
}
void OnCompositeRemovedHandler(void* receiver, int32_t, MessageData& data)
{
    if (CompositeCollider2D* composite = dynamic_pptr_cast<CompositeCollider2D>(data.GetPointer<Object>()))
        static_cast<Collider2D*>(receiver)->OnCompositeColliderRemoved(*composite);
}

bool NearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    // The tolerance is absolute and applies per element. With the 1e-5 used by OnTransformChanged,
    // a translation near 1000 units counts any change at all, as neighbouring floats there are
    // about 6e-5 apart.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}
} // namespace collider2d_detail

Collider2D::Collider2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Density(1.0f), m_Material(0), m_IsTrigger(false), m_UsedByEffector(false), m_UsedByComposite(false),
      m_Offset(0.0f, 0.0f), m_Fixtures(kMemPhysics2D), m_RelativeMatrix(collider2d_detail::Identity())
{
}

Collider2D::~Collider2D()
{
    // Deactivation destroys the fixtures before a collider goes; one freed without it must not
    // leave fixtures that name it.
    DestroyFixturesOnly();
}

void Collider2D::InitializeClass()
{
    using namespace collider2d_detail;
    // The handlers receive the collider as a void pointer and cast it straight to Collider2D, so
    // they may be registered for this type and its subclasses alone.
    MessageHandler& h = GetMessageHandler();
    const RuntimeTypeInfo* type = GetTypeStatic();
    h.RegisterMessageCallback(type, Messages::kTransformChanged, &OnTransformChangedHandler, Messages::kTransformChanged.parameterType);
    h.RegisterMessageCallback(type, Messages::kLayersChanged, &OnLayersChangedHandler, Messages::kLayersChanged.parameterType);
    h.RegisterMessageCallback(type, Messages::kDidAddComponent, &OnDidAddComponentHandler, Messages::kDidAddComponent.parameterType);
    h.RegisterMessageCallback(type, Messages::kDidRemoveComponent, &OnDidRemoveComponentHandler, Messages::kDidRemoveComponent.parameterType);
    h.RegisterMessageCallback(type, Messages::kSetPolygon2D, &OnSetPolygonHandler, Messages::kSetPolygon2D.parameterType);
    h.RegisterMessageCallback(type, Messages::kCompositeColliderAdded, &OnCompositeAddedHandler, Messages::kCompositeColliderAdded.parameterType);
    h.RegisterMessageCallback(type, Messages::kCompositeColliderRemoved, &OnCompositeRemovedHandler,
                              Messages::kCompositeColliderRemoved.parameterType);
}

void Collider2D::CleanupClass() {}

void Collider2D::ResetToDefaults()
{
    m_Density = 1.0f;
    m_Material = 0;
    m_IsTrigger = false;
    m_UsedByEffector = false;
    m_UsedByComposite = false;
    m_Offset = Vector2f(0.0f, 0.0f);
}

void Collider2D::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Loaded data bypasses the setters, so their limits are applied again here: a density of
    // 2000000 becomes 1000000, and one non-finite offset component resets both. A kind that cannot
    // feed a composite loses the flag, as in SetUsedByComposite.
    m_Density = std::clamp(m_Density, 0.0f, 1000000.0f);
    if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
        m_Offset = Vector2f(0.0f, 0.0f);
    if (m_UsedByComposite && GetCompositeUsage() == kCompositeUsageNone)
        m_UsedByComposite = false;
}

// The body of this template lives in the .cpp file, so a transfer type used by the collider kinds
// needs an explicit instantiation below, or the link fails. The order of the calls is the
// serialized order.
template<class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    using namespace physics2d_transfer;
    TransferBehaviourFields(transfer, *this);
    transfer.Transfer(m_Density, "m_Density");
    // The field holds a bare instance ID. It passes through a PPtr so that the transfer treats it
    // as an object reference, and is copied back because reading or remapping may have changed it.
    PPtr<PhysicsMaterial2D> material(m_Material);
    transfer.Transfer(material, "m_Material");
    m_Material = material.GetInstanceID();
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    transfer.Transfer(m_UsedByComposite, "m_UsedByComposite", 0x800000);
    // The three bools above take single bytes, so the stream is aligned before the floats of the
    // offset.
    transfer.Align();
    TransferVector2(transfer, m_Offset, "m_Offset");
}

// The kinds' field lists run the base's first.
template void Collider2D::Transfer(transfer::StreamedWrite&);
template void Collider2D::Transfer(transfer::StreamedRead&);
template void Collider2D::Transfer(transfer::StreamedReadSwapped&);
template void Collider2D::Transfer(transfer::RemapPPtr&);
template void Collider2D::Transfer(transfer::TypeTree&);
template void Collider2D::Transfer(transfer::SafeRead&);

// ---- Lookups -------------------------------------------------------------------------------------

Effector2D* Collider2D::GetEffector() const { return dynamic_pptr_cast<Effector2D>(Object::IDToPointer(m_EffectorID)); }

CompositeCollider2D* Collider2D::GetComposite() const
{
    // The link is an instance ID resolved on each call, so callers check the result for null. A
    // link alone does not mean membership: it is also kept for colliders whose composite flag is
    // off.
    return m_CompositeID != 0 ? dynamic_pptr_cast<CompositeCollider2D>(Object::IDToPointer(m_CompositeID)) : nullptr;
}

void Collider2D::SetCompositeInternal(CompositeCollider2D* composite) { m_CompositeID = composite != nullptr ? composite->GetInstanceID() : 0; }

bool Collider2D::IsInComposite() const
{
    // Membership needs the flag, a kind that can contribute, and a composite that actually holds
    // this collider. The last part fails between setting the link and the first CreateFixtures.
    if (!m_UsedByComposite || GetCompositeUsage() == kCompositeUsageNone)
        return false;
    CompositeCollider2D* composite = GetComposite();
    return composite != nullptr && composite->HasSubCollider(this);
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool searchWhenNoFixtures) const
{
    // Existing fixtures give the answer directly. Fixtures on a body without an owner fall through
    // to the search, which climbs from this GameObject through its parents and returns the nearest
    // Rigidbody2D.
    if (!m_Fixtures.empty())
        if (b2BodyOwner* owner = m_Fixtures[0]->GetBody()->GetUserData())
            return static_cast<Rigidbody2D*>(owner);
    if (!searchWhenNoFixtures)
        return nullptr;
    for (GameObject* go = GetGameObjectPtr(); go != nullptr;)
    {
        if (Rigidbody2D* body = go->QueryComponent<Rigidbody2D>())
            return body;
        Transform* transform = go->FindTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        go = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

CompositeCollider2D* Collider2D::FindCompositeCollider(Rigidbody2D* rigidbody) const
{
    // A composite cannot be part of another one. The composite is looked for on the rigidbody's
    // own GameObject, not on its children, and a null argument means the attached rigidbody is
    // searched for first.
    if (GetCompositeUsage() == kCompositeUsageNone || Is<CompositeCollider2D>())
        return nullptr;
    if (rigidbody == nullptr)
        rigidbody = GetAttachedRigidbody(true);
    if (rigidbody == nullptr || rigidbody->GetGameObjectPtr() == nullptr)
        return nullptr;
    return rigidbody->GetGameObject().QueryComponent<CompositeCollider2D>();
}

void Collider2D::GetBodyAndRelativeMatrix(b2Body*& body, Matrix4x4f& matrix, Rigidbody2D* ignoredBody) const
{
    using namespace collider2d_detail;
    Physics2DWorldState* state = GetPhysics2DWorldState();
    // The world's ground body is the fallback when no Rigidbody2D qualifies; the matrix is then
    // the plain world matrix. Without a world state the body stays null and CreateFixtures gives
    // up.
    body = state != nullptr ? state->groundBody : nullptr;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
    {
        matrix = Identity();
        return;
    }
    const Matrix4x4f world = transform->GetLocalToWorldMatrix();
    if (Rigidbody2D* own = QualifyingRigidbody(GetGameObjectPtr(), ignoredBody))
    {
        body = own->GetBody();
        if (Is<CompositeCollider2D>())
        {
            // Sub colliders generate their pieces with their own matrix relative to the body, so
            // the composite must not transform them a second time.
            matrix = Identity();
            return;
        }
        // With the body on the same GameObject the two share an origin, so the translation is
        // dropped and the Z rotation undone, since the body supplies both. Scale and any tilt stay
        // in the matrix and shape the geometry.
        Matrix4x4f w = world;
        w.Get(0, 3) = 0.0f;
        w.Get(1, 3) = 0.0f;
        w.Get(2, 3) = 0.0f;
        Matrix4x4f r;
        r.SetTranslationRotation(Vector3f(0, 0, 0), InverseTwist(transform->GetRotation()));
        matrix = r * w;
        return;
    }
    for (Transform* t = transform->GetParent(); t != nullptr; t = t->GetParent())
    {
        Rigidbody2D* owner = QualifyingRigidbody(t->GetGameObjectPtr(), ignoredBody);
        if (owner == nullptr)
            continue;
        body = owner->GetBody();
        Vector3f p;
        Quaternionf q;
        t->GetPositionAndRotation(p, q);
        const Quaternionf inverse = InverseTwist(q);
        // Builds the inverse of the body's position and Z rotation, which takes world points to
        // body space. For a body at (3, 0) turned by 90 degrees, rotated is (0, -3), so the
        // translation is (0, 3). The world point (3, 2) turns to (2, -3) and lands on (2, 0), two
        // units along the body's x axis.
        const Vector3f rotated = RotateVectorByQuat(inverse, p);
        Matrix4x4f m;
        m.SetTranslationRotation(Vector3f(-rotated.x, -rotated.y, -rotated.z), inverse);
        matrix = m * world;
        return;
    }
    matrix = world;
}

void Collider2D::GetFrictionAndBounciness(float& friction, float& bounciness) const
{
    // The first material found wins: the collider's own, then the attached rigidbody's, then the
    // default from the settings. Friction 0.4 and bounciness 0 apply if none of them exists.
    PhysicsMaterial2D* material = PPtr<PhysicsMaterial2D>::Dereference(m_Material);
    if (material == nullptr)
        if (Rigidbody2D* body = GetAttachedRigidbody(true))
            material = body->GetMaterial();
    if (material == nullptr)
        material = PPtr<PhysicsMaterial2D>::Dereference(GetPhysics2DSettingsValues().defaultMaterial);
    if (material != nullptr)
    {
        friction = material->GetFriction();
        bounciness = material->GetBounciness();
        return;
    }
    friction = 0.4f;
    bounciness = 0.0f;
}

// ---- Fixtures ------------------------------------------------------------------------------------

bool Collider2D::IsBuildable() const { return GetGameObjectPtr() != nullptr && GetGameObject().IsActive(); }

// New fixtures are appended, so old ones must be destroyed beforehand. With a null ignoredBody the
// composite link is used as it stands, so callers have to set it first. False means nothing was
// built, and the stored matrix and scale then keep their former values.
bool Collider2D::CreateFixtures(Rigidbody2D* ignoredBody)
{
    m_ShapeStatus = kShapeStatusOK;
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr || !IsBuildable() || !GetEnabled())
        return false;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    GetBodyAndRelativeMatrix(body, matrix, ignoredBody);
    if (body == nullptr)
        return false;
    Rigidbody2D* rigidbody = body->GetUserData() != nullptr ? static_cast<Rigidbody2D*>(body->GetUserData()) : nullptr;
    if (ignoredBody != nullptr)
        SetCompositeInternal(FindCompositeCollider(rigidbody));
    CompositeCollider2D* composite = GetComposite();
    const CompositeUsage2D usage = GetCompositeUsage();
    const bool useComposite = composite != nullptr && m_UsedByComposite && usage != kCompositeUsageNone;

    ShapeList2D shapes(kMemTempAlloc);
    // A kind that contributes paths skips GenerateShapes while a composite uses it;
    // GenerateCompositePaths does the work instead.
    if (!(useComposite && usage == kCompositeUsagePaths))
    {
        if (!GenerateShapes(shapes, matrix))
        {
            // The composite is told about the failure too, with whatever the list holds, before
            // the shapes are freed.
            if (useComposite)
                composite->SetSubColliderShapes(this, shapes);
            FreeShapes(shapes);
            return false;
        }
    }
    if (useComposite)
    {
        if (usage == kCompositeUsageShapes)
            composite->SetSubColliderShapes(this, shapes);
        else
        {
            IntegerPathList2D paths(kMemTempAlloc);
            const bool made = GenerateCompositePaths(paths, matrix);
            composite->SetSubColliderPaths(this, paths);
            if (!made)
                return false;
        }
    }
    else
    {
        float friction = 0.0f, bounciness = 0.0f;
        GetFrictionAndBounciness(friction, bounciness);
        // The collider's density matters just for a dynamic body with automatic mass. A density of
        // 5 on a kinematic body, for example, is passed on as 1.
        const bool autoMassDensity = rigidbody != nullptr && rigidbody->GetUseAutoMass() && rigidbody->GetBodyType() == kRigidbodyDynamic;
        const float density = autoMassDensity ? m_Density : 1.0f;
        m_Fixtures.reserve(shapes.size());
        for (b2Shape* shape : shapes)
        {
            b2FixtureDef def;
            def.shape = shape;
            def.userData = this;
            def.friction = friction;
            def.restitution = bounciness;
            def.density = density;
            def.isSensor = m_IsTrigger;
            // Fixtures made here share one category that every mask accepts, and group 0 adds no
            // exception, so these bits never keep two of them apart. Layers and effectors have to
            // be judged elsewhere.
            def.filter.categoryBits = 0x0001;
            def.filter.maskBits = 0xFFFF;
            def.filter.groupIndex = 0;
            if (b2Fixture* fixture = body->CreateFixture(&def, false))
                m_Fixtures.push_back(fixture);
        }
        // The mass is computed once, after the loop, when all the fixtures are on the body.
        body->ResetMassData();
    }
    // Box2D clones a shape into its fixture, so the generated originals are still this method's to
    // free.
    FreeShapes(shapes);
    // These two describe the geometry just built; OnTransformChanged compares against them to skip
    // needless rebuilds.
    m_RelativeMatrix = matrix;
    ComputeBodyScale(rigidbody, m_BodyScale);
    return true;
}

void Collider2D::ComputeBodyScale(Rigidbody2D* rigidbody, Vector3f& scale) const
{
    // Without a rigidbody the scale counts as (1, 1, 1). For a composite on its own body the
    // relative matrix is the identity whatever the scale, so this value is what reveals a scale
    // change.
    Transform* transform = rigidbody != nullptr ? rigidbody->GetTransformPtr() : nullptr;
    scale = transform != nullptr ? transform->GetLocalScale() : Vector3f(1, 1, 1);
}

void Collider2D::DestroyFixturesOnly()
{
    if (m_Fixtures.empty())
        return;
    b2World* world = GetPhysics2DWorld();
    // With no world there is no body to call, so the pointers are just dropped.
    if (world == nullptr)
    {
        m_Fixtures.clear_dealloc();
        return;
    }
    // The body is read before the loop because the fixture that names it is gone after the first
    // pass.
    b2Body* body = m_Fixtures[0]->GetBody();
    for (b2Fixture* fixture : m_Fixtures)
        body->DestroyFixture(fixture, false);
    body->ResetMassData();
    m_Fixtures.clear_dealloc();
    if (!IsWorldPlaying())
        world->GetContactManager().FlushPairs();
}

// The reason decides how much is undone. A rebuild removes the fixtures and returns, leaving
// composite membership and link alone. The other reasons also leave the composite, and
// deactivation clears the link as well. Disabling keeps the link, which SetEnabled(true) relies
// on.
void Collider2D::DestroyFixtures(ColliderDestroyReason2D reason, bool dispatchContacts)
{
    b2World* world = GetPhysics2DWorld();
    // Fixtures cannot change inside a step: nothing is touched then.
    if (world != nullptr && world->IsLocked())
        return;
    Physics2DManager* manager = GetPhysics2DManagerInstance();
    if (!m_Fixtures.empty())
    {
        // The manager is told while the fixtures still exist, ahead of their destruction.
        if (reason == kColliderRebuild && manager != nullptr)
            manager->MarkColliderRemoved(*this);
        DestroyFixturesOnly();
    }
    m_ShapeStatus = kShapeStatusOK;
    m_RelativeMatrix = collider2d_detail::Identity();
    if (reason == kColliderRebuild)
        return;
    if (manager != nullptr)
    {
        // With callbacksOnDisable on, the collider's contacts are dispatched. With it off they are
        // forgotten on deactivation or a body change, while plain disabling does neither.
        if (GetPhysics2DSettingsValues().callbacksOnDisable)
            manager->DispatchCollider(*this, dispatchContacts);
        else if (reason == kColliderDeactivated || reason == kColliderBodyChanged)
            manager->ForgetCollider(*this);
    }
    if (CompositeCollider2D* composite = GetComposite())
        if (composite->HasSubCollider(this))
            composite->RemoveSubCollider(this);
    if (reason == kColliderDeactivated)
        SetCompositeInternal(nullptr);
}

// A non-null ignoredBody is the body being left: it turns the rebuild into a body change and is
// skipped when the new body is looked up.
void Collider2D::RecreateFixtures(Rigidbody2D* ignoredBody)
{
    const ColliderDestroyReason2D reason = ignoredBody != nullptr ? kColliderBodyChanged : kColliderRebuild;
    if (IsInComposite())
    {
        CompositeCollider2D* composite = GetComposite();
        // Rebuilds are held back just while the old part is taken out, so the composite is not
        // rebuilt without this collider before CreateFixtures hands over the new geometry. The
        // former setting is restored, which lets an outer caller hold it too.
        const bool suppressed = composite->IsSuppressingRebuilds();
        composite->SetSuppressRebuilds(true);
        DestroyFixtures(reason, true);
        composite->SetSuppressRebuilds(suppressed);
    }
    else
    {
        // This must come before the destruction, as it finds the neighbours through the fixtures'
        // body and its contacts.
        WakeTouchingBodies();
        DestroyFixtures(reason, true);
    }
    // Covers the flag having just been turned off: IsInComposite is already false then, although
    // the composite still holds the collider's old part.
    if (!m_UsedByComposite)
        if (CompositeCollider2D* composite = GetComposite())
            if (composite->HasSubCollider(this))
                composite->RemoveSubCollider(this);
    if (GetEnabled() && IsBuildable())
        CreateFixtures(ignoredBody);
    if (!m_Fixtures.empty())
        if (b2BodyOwner* owner = m_Fixtures[0]->GetBody()->GetUserData())
            static_cast<Rigidbody2D*>(owner)->SetAwake(true);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    // The threshold is on the squared distance, so moves up to 1e-5 units are ignored. A change of
    // 0.001 gives 1e-6 and rebuilds; one of 0.000001 gives 1e-12 and does not.
    const float dx = offset.x - m_Offset.x, dy = offset.y - m_Offset.y;
    if (dx * dx + dy * dy <= 1e-10f)
        return;
    m_Offset = offset;
    RecreateFixtures(nullptr);
}

// Default for kinds that contribute no paths. When a kind reports path usage, a false result makes
// CreateFixtures fail after passing the paths on.
bool Collider2D::GenerateCompositePaths(IntegerPathList2D&, const Matrix4x4f&) { return false; }

void Collider2D::FreeShape(b2Shape* shape)
{
    b2World* world = GetPhysics2DWorld();
    if (shape == nullptr || world == nullptr)
        return;
    // The shape goes back to the world's block allocator, so it has to have been allocated from
    // it, and nothing can be freed without a world.
    b2DestroyShape(shape, &world->GetBlockAllocator());
}

void Collider2D::FreeShapes(ShapeList2D& shapes)
{
    for (b2Shape* shape : shapes)
        FreeShape(shape);
    shapes.clear();
}

void Collider2D::RefreshMaterial()
{
    float friction = 0.0f, bounciness = 0.0f;
    GetFrictionAndBounciness(friction, bounciness);
    for (b2Fixture* fixture : m_Fixtures)
    {
        fixture->SetFriction(friction);
        fixture->SetRestitution(bounciness);
    }
}

void Collider2D::RefilterFixtures()
{
    if (m_Fixtures.empty())
        return;
    // Asks for the existing contacts to be filtered again without rebuilding the fixtures, then
    // wakes the body so that the change takes effect.
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
    collider2d_detail::WakeBody(m_Fixtures[0]->GetBody());
}

void Collider2D::WakeTouchingBodies()
{
    if (m_Fixtures.empty())
        return;
    // The contact list belongs to the whole body, so neighbours of other colliders on the same
    // body are woken too. Contacts with the kept-disabled flag are passed over.
    for (b2ContactEdge* edge = m_Fixtures[0]->GetBody()->GetContactList(); edge != nullptr; edge = edge->next)
    {
        b2Contact* contact = edge->contact;
        if ((contact->GetFlags() & b2Contact::e_keptDisabledFlag) != 0)
            continue;
        collider2d_detail::WakeBody(contact->GetFixtureA()->GetBody());
        collider2d_detail::WakeBody(contact->GetFixtureB()->GetBody());
    }
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    const b2Vec2 p(point.x, point.y);
    // Tests this collider's own fixtures, so the result is false for one that is disabled or whose
    // shapes went to a composite.
    for (const b2Fixture* fixture : m_Fixtures)
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), p))
            return true;
    return false;
}

void Collider2D::ReattachToRigidbody(Rigidbody2D* rigidbody)
{
    // Leaving comes first: once the link is replaced, GetComposite no longer finds the composite
    // that holds the old part.
    if (CompositeCollider2D* composite = GetComposite())
        if (composite->HasSubCollider(this))
            composite->RemoveSubCollider(this);
    SetCompositeInternal(FindCompositeCollider(rigidbody));
    if (GetEnabled())
        RecreateFixtures(nullptr);
}

// ---- Object hooks --------------------------------------------------------------------------------

void Collider2D::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    if (!IsBuildable())
        return;
    // The links are refreshed before any building because CreateFixtures(nullptr) does not look up
    // the composite itself.
    Effector2D* effector = GetGameObject().QueryComponent<Effector2D>();
    m_EffectorID = effector != nullptr ? effector->GetInstanceID() : 0;
    SetCompositeInternal(FindCompositeCollider(nullptr));
    const bool loaded = (awakeMode & (1 | 2)) != 0;
    // Bits 4 and 8 force a build, while bits 1 and 2 build unless a composite already holds the
    // collider. Mode 5 thus builds in either case, and mode 1 on a composite member records the
    // body scale and stops. Mode 0 or bit 16 goes to a full recreate.
    if ((awakeMode & (4 | 8)) != 0 || (loaded && !IsInComposite()))
    {
        if (!m_Fixtures.empty())
            DestroyFixtures(kColliderRebuild, true);
        CreateFixtures(nullptr);
        return;
    }
    if (loaded)
    {
        Rigidbody2D* owner = nullptr;
        if (CompositeCollider2D* composite = GetComposite())
            if (!composite->GetFixtures().empty())
                if (b2BodyOwner* o = composite->GetFixtures()[0]->GetBody()->GetUserData())
                    owner = static_cast<Rigidbody2D*>(o);
        ComputeBodyScale(owner, m_BodyScale);
        return;
    }
    if (awakeMode == 0 || (awakeMode & 16) != 0)
        RecreateFixtures(nullptr);
}

void Collider2D::SetEnabled(bool enabled)
{
    if (GetEnabled() == enabled)
        return;
    // The base state changes first because CreateFixtures refuses to build while GetEnabled() is
    // false.
    Behaviour::SetEnabled(enabled);
    if (enabled)
    {
        if (IsBuildable())
            CreateFixtures(nullptr);
    }
    else
        DestroyFixtures(kColliderDisabled, true);
}

void Collider2D::Deactivate(int32_t operation)
{
    // Runs before the base deactivation. The contacts are dispatched unless the whole hierarchy is
    // being destroyed, and the ignored pairs that name this collider are dropped with it.
    DestroyFixtures(kColliderDeactivated, operation != kDestroyHierarchyDeactivate);
    if (Physics2DManager* manager = GetPhysics2DManagerInstance())
        manager->RemoveIgnoredPairs(this);
    Behaviour::Deactivate(operation);
}

void Collider2D::OnTransformChanged(int32_t flags)
{
    Physics2DManager* manager = GetPhysics2DManagerInstance();
    if (!IsActive() || !GetEnabled() || (manager != nullptr && !manager->AreMessagesEnabled()))
        return;
    // With this flag the owner may have changed, so the old one is read from the fixtures, the
    // composite's or the collider's own, and compared with a fresh search. A composite member is
    // rebuilt even when the owner stays the same.
    if ((flags & 0x80) != 0)
    {
        Rigidbody2D* oldOwner = nullptr;
        bool wasInComposite = false;
        if (IsInComposite())
        {
            wasInComposite = true;
            CompositeCollider2D* composite = GetComposite();
            if (!composite->GetFixtures().empty())
                if (b2BodyOwner* o = composite->GetFixtures()[0]->GetBody()->GetUserData())
                    oldOwner = static_cast<Rigidbody2D*>(o);
        }
        else if (!m_Fixtures.empty())
        {
            if (b2BodyOwner* o = m_Fixtures[0]->GetBody()->GetUserData())
                oldOwner = static_cast<Rigidbody2D*>(o);
        }
        Rigidbody2D* newOwner = Rigidbody2D::FindAttachedRigidbody(GetGameObjectPtr(), nullptr);
        if (wasInComposite || oldOwner != newOwner)
        {
            // Removal goes through the old link, so it comes before the link is replaced.
            // RecreateFixtures then gets the old owner, if it differs, so that it is not chosen
            // again.
            if (wasInComposite)
                if (CompositeCollider2D* composite = GetComposite())
                    composite->RemoveSubCollider(this);
            SetCompositeInternal(FindCompositeCollider(newOwner));
            RecreateFixtures(oldOwner != newOwner ? oldOwner : nullptr);
            return;
        }
    }
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    GetBodyAndRelativeMatrix(body, matrix, nullptr);
    Rigidbody2D* owner = body != nullptr && body->GetUserData() != nullptr ? static_cast<Rigidbody2D*>(body->GetUserData()) : nullptr;
    Vector3f scale;
    ComputeBodyScale(owner, scale);
    // Moving a body together with its child leaves the relative matrix alone: body (3, 0) with
    // child (5, 1) and body (4, 0) with child (6, 1) both give the offset (2, 1). That case
    // returns here without a rebuild.
    const float sx = scale.x - m_BodyScale.x, sy = scale.y - m_BodyScale.y, sz = scale.z - m_BodyScale.z;
    if (sx * sx + sy * sy + sz * sz <= 1e-10f && collider2d_detail::NearlyEqual(matrix, m_RelativeMatrix, 1e-5f))
        return;
    if ((flags & (8 | 1 | 2)) != 0)
        RecreateFixtures(nullptr);
}

void Collider2D::OnDidAddComponent(Component& component)
{
    if (Effector2D* effector = dynamic_pptr_cast<Effector2D>(&component))
        m_EffectorID = effector->GetInstanceID();
}

void Collider2D::OnDidRemoveComponent(Component& component)
{
    if (dynamic_pptr_cast<Effector2D>(&component) != nullptr && m_EffectorID != 0)
        m_EffectorID = 0;
}

void Collider2D::OnCompositeColliderAdded(CompositeCollider2D& composite)
{
    // The composite concerns this collider if both resolve to the same rigidbody. If the flag is
    // off, just the link is updated, ready for later use.
    if (GetComposite() == &composite || Is<CompositeCollider2D>())
        return;
    if (GetAttachedRigidbody(true) != composite.GetAttachedRigidbody(true))
        return;
    if (m_UsedByComposite)
    {
        // The old fixtures go before the link changes, and the link is set before building, since
        // CreateFixtures(nullptr) takes it as given.
        DestroyFixtures(kColliderRebuild, true);
        SetCompositeInternal(&composite);
        if (GetEnabled() && IsBuildable())
            CreateFixtures(nullptr);
    }
    else
        SetCompositeInternal(&composite);
}

void Collider2D::OnCompositeColliderRemoved(CompositeCollider2D& composite)
{
    if (Is<CompositeCollider2D>())
        return;
    if (GetAttachedRigidbody(true) != composite.GetAttachedRigidbody(true))
        return;
    if (m_UsedByComposite)
    {
        // The rebuild reason keeps DestroyFixtures from calling into the composite being removed.
        // With the link cleared, CreateFixtures puts ordinary fixtures on the body instead.
        DestroyFixtures(kColliderRebuild, true);
        SetCompositeInternal(nullptr);
        if (GetEnabled() && IsBuildable())
            CreateFixtures(nullptr);
    }
    else
        SetCompositeInternal(nullptr);
}

// ---- Setters -------------------------------------------------------------------------------------

void Collider2D::SetDensity(float density)
{
    m_Density = std::clamp(density, 0.0f, 1000000.0f);
    RecreateFixtures(nullptr);
}

void Collider2D::SetMaterial(PhysicsMaterial2D* material)
{
    m_Material = material != nullptr ? material->GetInstanceID() : 0;
    // Friction and bounciness can be written into the existing fixtures, so no rebuild is needed,
    // unlike for density or the trigger flag.
    RefreshMaterial();
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (m_IsTrigger == trigger)
        return;
    m_IsTrigger = trigger;
    RecreateFixtures(nullptr);
}

void Collider2D::SetUsedByEffector(bool used)
{
    if (m_UsedByEffector == used)
        return;
    m_UsedByEffector = used;
    // The effector flag affects which pairs may collide, not the geometry, so filtering again is
    // enough.
    RefilterFixtures();
}

void Collider2D::SetUsedByComposite(bool used)
{
    if (GetCompositeUsage() == kCompositeUsageNone)
        used = false;
    if (m_UsedByComposite == used)
        return;
    m_UsedByComposite = used;
    // The link is looked up before the rebuild, which uses it both to remove an old part when the
    // flag goes off and to hand over shapes when it goes on.
    SetCompositeInternal(FindCompositeCollider(nullptr));
    RecreateFixtures(nullptr);
}

bool Collider2D::EffectorAllowsCollision(const Collider2D& other) const
{
    // Without the flag there is no restriction. With it, a missing effector refuses the pair, and
    // an effector without a collider mask accepts it. Otherwise the other collider must not be
    // excluded and its GameObject's layer must be accepted.
    if (!m_UsedByEffector)
        return true;
    Effector2D* effector = GetEffector();
    if (effector == nullptr)
        return false;
    if (!effector->GetUseColliderMask())
        return true;
    if (effector->ExcludesCollider(other))
        return false;
    const GameObject* go = other.GetGameObjectPtr();
    return go != nullptr && effector->AcceptsLayer(go->GetLayer());
}
