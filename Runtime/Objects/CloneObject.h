// Cloning ("instantiate"): a deep copy of an object. Cloning a game object, or a component
// of one, copies the whole game-object subtree below that game object's transform, with
// references between copied objects redirected to the copies; cloning anything else copies
// that one object. Game objects and transforms are copied here; the state of every other
// object goes through the serialization library's streamed copy (installed with
// SetCloneTransferFunction). Clones are awakened together at the end. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class Object;
class Transform;

// (original, clone) instance-ID pairs; lookups after SortRemapTable are binary searches.
struct RemapPair
{
    int32_t original;
    int32_t clone;
};
typedef dynamic_array<RemapPair> TempRemapTable;

// The clone's ID for an original in the table; any other ID unchanged. (The serialization
// library's remap functor for clones answers through this.)
int32_t RemapInstanceIDThroughTable(const TempRemapTable& table, int32_t instanceID);

// Copies original's serialized state into clone (same class) and remaps its references
// through the table (RemapInstanceIDThroughTable): the streamed write, streamed read and
// reference remapping of the serialization library. Until one is installed, only game
// objects and transforms carry their state over.
typedef void (*CloneTransferFunction)(Object& original, Object& clone, const TempRemapTable& remap);
void SetCloneTransferFunction(CloneTransferFunction function);
CloneTransferFunction GetCloneTransferFunction();

// Called for every (original, clone) pair other than game objects and transforms before its
// state is copied: the script host binds a cloned behaviour to its original's script there,
// so the script fields have an instance to go into.
typedef void (*ClonePrepareFunction)(Object& original, Object& clone);
void SetClonePrepareFunction(ClonePrepareFunction function);

// Awakens the clones (their instance IDs, in remap-table order) as one batch of freshly loaded
// objects with the given mode: the serialization library's awake queue, whose buckets put
// script behaviours last and in their scripts' execution order. Until one is installed, each
// clone is awakened in table order.
typedef void (*CloneAwakeFunction)(const int32_t* instanceIDs, size_t count, int32_t mode);
void SetCloneAwakeFunction(CloneAwakeFunction function);
// Awakens the objects as one batch with the mode through the installed function (each in the
// given order without one): the clones, and the components an activation pass turned on.
void AwakeObjectsAsBatch(const int32_t* instanceIDs, size_t count, int32_t mode);

Object* CloneObject(Object& original);
Object* CloneObject(Object& original, Transform* parent, bool worldPositionStays);
Object* CloneObject(Object& original, const Vector3f& position, const Quaternionf& rotation);
Object* CloneObject(Object& original, Transform* parent, const Vector3f& position, const Quaternionf& rotation);

// The two halves of the clone at a position, for a caller that finishes the clones before they
// wake (network instantiation hands their views IDs in between): the copy, named and placed,
// with its remap table filled and nothing awake; then the awakening of the table's clones,
// which answers what CloneObject would.
Object* CloneObjectUnawakened(Object& original, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table);
Object* AwakeClones(Object* clone, const TempRemapTable& table);
