// The 2D physics components over the 2D physics library (Runtime/Physics2D/Library): the
// manager with its fixed step and interpolation, the settings and materials, Rigidbody2D, the
// box, capsule, circle, edge, polygon and composite colliders, the contact filter and the
// collision listener with the 2D messages, the queries, the joint components, the effectors and
// ConstantForce2D. Stands on the object model, the player loop, serialization and the script
// host; the sprite renderer plugs in through SpriteRendererPhysicsServices. Main thread.
#pragma once

#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

// Registers the 2D classes (hand it to AddClassRegistrationFunction before the object model
// starts); the settings class's registration makes the world state.
void RegisterPhysics2DClasses();
// The module: its initialise makes the manager, its cleanup destroys it (hand it to the
// engine's module list).
void RegisterPhysics2DModule();
// The field renames of the 2D classes' older data (registration calls it).
void RegisterPhysics2DFieldRenames();
