/*
 * Makes the 2D physics classes known to the engine through separate entry points, each of which
 * fills a registry that is used later. RegisterPhysics2DClasses gives each class its name, its ID
 * and, where needed, its initialise, cleanup or abstract option, with the settings class last.
 * RegisterPhysics2DModule only hooks callbacks, so the manager appears when the engine runs its
 * module initialisation and not when the function is called. RegisterPhysics2DFieldRenames lets
 * older stored data find its fields under their present names. The helpers in physics2d_detail
 * build the options and serve as the callbacks.
 */
#include "Runtime/Physics2D/Physics2D.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CompositeCollider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Serialize/SafeReadTransfer.h"

namespace physics2d_detail
{
// For classes that serve only as bases, such as Joint2D and Effector2D. They still need a
// registered type, because derived-type checks and renames by base class look them up.
ObjectClassOptions Abstract()
{
    ObjectClassOptions options;
    options.isAbstract = true;
    return options;
}

// The cleanup stays null for classes that pass one argument. Physics2DSettings is the one class
// here that passes both.
ObjectClassOptions WithInitialize(ClassCallback initialize, ClassCallback cleanup = nullptr)
{
    ObjectClassOptions options;
    options.initializeClass = initialize;
    options.cleanupClass = cleanup;
    return options;
}

void InitializeModule() { CreatePhysics2DManager(); }
void CleanupModule() { DestroyPhysics2DManager(); }
// Empty because the classes are registered through RegisterPhysics2DClasses, which is handed to
// the object model separately.
void RegisterModuleTypes() {}
} // namespace physics2d_detail

// Each entry gives the class, the old field name and then the present one. A rename moves the
// value unchanged: a stored m_ForceDirection of 45 arrives as an m_ForceAngle of 45. A change of
// unit or meaning needs a version check in the class's own transfer instead.
void RegisterPhysics2DFieldRenames()
{
    RegisterFieldRename("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    RegisterFieldRename("Physics2DSettings", "m_RaycastsHitTriggers", "m_QueriesHitTriggers");
    RegisterFieldRename("Physics2DSettings", "m_RaycastsStartInColliders", "m_QueriesStartInColliders");
    RegisterFieldRename("Physics2DSettings", "m_MinPenetrationForPenalty", "m_DefaultContactOffset");
    // Registered by base class, so one entry serves all the joints: a HingeJoint2D stored with
    // m_CollideConnected reads it into m_EnableCollision.
    RegisterFieldRenameForDerived("Joint2D", "m_CollideConnected", "m_EnableCollision");
    RegisterFieldRename("PolygonCollider2D", "m_Poly", "m_Points");
    RegisterFieldRename("AreaEffector2D", "m_ForceDirection", "m_ForceAngle");
    RegisterFieldRename("PlatformEffector2D", "m_OneWay", "m_UseOneWay");
    RegisterFieldRename("PlatformEffector2D", "m_SideFriction", "m_UseSideFriction");
    RegisterFieldRename("PlatformEffector2D", "m_SideBounce", "m_UseSideBounce");
    RegisterFieldRename("PlatformEffector2D", "m_SideAngleVariance", "m_SideArc");
}

void RegisterPhysics2DClasses()
{
    using namespace physics2d_detail;
    RegisterObjectClass<PhysicsMaterial2D>("PhysicsMaterial2D", PhysicsMaterial2D::kClassID);
    RegisterObjectClass<Rigidbody2D>("Rigidbody2D", Rigidbody2D::kClassID, WithInitialize(&Rigidbody2D::InitializeClass));
    RegisterObjectClass<Collider2D>("Collider2D", Collider2D::kClassID, WithInitialize(&Collider2D::InitializeClass));
    RegisterObjectClass<CircleCollider2D>("CircleCollider2D", CircleCollider2D::kClassID);
    RegisterObjectClass<PolygonCollider2D>("PolygonCollider2D", PolygonCollider2D::kClassID, WithInitialize(&PolygonCollider2D::InitializeClass));
    RegisterObjectClass<BoxCollider2D>("BoxCollider2D", BoxCollider2D::kClassID, WithInitialize(&BoxCollider2D::InitializeClass));
    RegisterObjectClass<CompositeCollider2D>("CompositeCollider2D", CompositeCollider2D::kClassID);
    RegisterObjectClass<EdgeCollider2D>("EdgeCollider2D", EdgeCollider2D::kClassID);
    RegisterObjectClass<CapsuleCollider2D>("CapsuleCollider2D", CapsuleCollider2D::kClassID);
    RegisterObjectClass<Joint2D>("Joint2D", Joint2D::kClassID, Abstract());
    RegisterObjectClass<AnchoredJoint2D>("AnchoredJoint2D", AnchoredJoint2D::kClassID, Abstract());
    RegisterObjectClass<SpringJoint2D>("SpringJoint2D", SpringJoint2D::kClassID);
    RegisterObjectClass<DistanceJoint2D>("DistanceJoint2D", DistanceJoint2D::kClassID);
    RegisterObjectClass<HingeJoint2D>("HingeJoint2D", HingeJoint2D::kClassID);
    RegisterObjectClass<SliderJoint2D>("SliderJoint2D", SliderJoint2D::kClassID);
    RegisterObjectClass<WheelJoint2D>("WheelJoint2D", WheelJoint2D::kClassID);
    RegisterObjectClass<RelativeJoint2D>("RelativeJoint2D", RelativeJoint2D::kClassID);
    RegisterObjectClass<FixedJoint2D>("FixedJoint2D", FixedJoint2D::kClassID);
    RegisterObjectClass<FrictionJoint2D>("FrictionJoint2D", FrictionJoint2D::kClassID);
    RegisterObjectClass<TargetJoint2D>("TargetJoint2D", TargetJoint2D::kClassID);
    RegisterObjectClass<PhysicsUpdateBehaviour2D>("PhysicsUpdateBehaviour2D", PhysicsUpdateBehaviour2D::kClassID, Abstract());
    RegisterObjectClass<ConstantForce2D>("ConstantForce2D", ConstantForce2D::kClassID);
    RegisterObjectClass<Effector2D>("Effector2D", Effector2D::kClassID, Abstract());
    RegisterObjectClass<AreaEffector2D>("AreaEffector2D", AreaEffector2D::kClassID);
    RegisterObjectClass<PointEffector2D>("PointEffector2D", PointEffector2D::kClassID);
    RegisterObjectClass<PlatformEffector2D>("PlatformEffector2D", PlatformEffector2D::kClassID);
    RegisterObjectClass<SurfaceEffector2D>("SurfaceEffector2D", SurfaceEffector2D::kClassID);
    RegisterObjectClass<BuoyancyEffector2D>("BuoyancyEffector2D", BuoyancyEffector2D::kClassID);
    // Last: its registration makes the world state, which the other classes' objects use.
    RegisterObjectClass<Physics2DSettings>("Physics2DSettings", Physics2DSettings::kClassID,
                                           WithInitialize(&Physics2DSettings::InitializeClass, &Physics2DSettings::CleanupClass));
}

// Must run before the engine calls its module callbacks, or the manager is not made.
// InitializeModule and CleanupModule are a pair and should be hooked together, so that the manager
// that one creates is destroyed by the other.
void RegisterPhysics2DModule()
{
    using namespace physics2d_detail;
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&RegisterModuleTypes);
    callbacks.initializeModules.Register(&InitializeModule);
    callbacks.cleanupModules.Register(&CleanupModule);
}
