// The 3D physics over the physics kit (Platform/PhysicsKit): the physics manager with the kit
// scene, its fixed step, pose write-back and interpolation, the contact, trigger and joint-break
// messages, the scene queries behind the engine's raycast interface, physic materials, the kit
// glue, rigid bodies and colliders, joints, character controllers, constant forces, wheel colliders and vehicles, cloth, and the physics module through which other engine code
// reaches them. Stands on the object model, the player loop and serialization. Main thread,
// except the kit's simulation, which runs on the engine's job workers.
#pragma once

#include "Runtime/Physics3D/BoxCollider.h"
#include "Runtime/Physics3D/CapsuleCollider.h"
#include "Runtime/Physics3D/CharacterController.h"
#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/ConfigurableJoint.h"
#include "Runtime/Physics3D/ConstantForce.h"
#include "Runtime/Physics3D/HingeJoint.h"
#include "Runtime/Physics3D/Joint.h"
#include "Runtime/Physics3D/MeshCollider.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsQueries.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/SphereCollider.h"
#include "Runtime/Physics3D/WheelCollider.h"

// Registers the 3D classes (hand it to AddClassRegistrationFunction before the object model
// starts); the manager's class initialisation starts the kit.
void RegisterPhysics3DClasses();
// The module: its initialise installs the physics module interface, its cleanup removes it
// (hand it to the engine's module list).
void RegisterPhysicsModule();
// The module's initialise and cleanup: the physics, vehicles and cloth module interfaces, and
// what the vehicles and cloth modules set up when the kit started before them.
void InstallPhysicsModules();
void UninstallPhysicsModules();
// The physics module interface object (installed by the module's initialise).
PhysicsModule& GetPhysics3DModule();
