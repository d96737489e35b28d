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

// The reference remapper handed to an object's reference transfer: given an instance ID
// the object refers to, the ID to refer to instead.
class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() = default;
    virtual int32_t GenerateInstanceID(int32_t oldInstanceID) = 0;
};

// (original, clone) instance-ID pairs; lookups after SortRemapTable are binary searches.
struct RemapPair
{
    int32_t original;
    int32_t clone;
};
typedef dynamic_array<RemapPair> TempRemapTable;

class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t oldInstanceID) override;

private:
    const TempRemapTable& m_Table;
};

// Copies original's serialized state into clone (same class) and remaps its references
// through remap: the streamed write, streamed read and reference remapping of the
// serialization library. Until one is installed, only game objects and transforms carry
// their state over.
typedef void (*CloneTransferFunction)(Object& original, Object& clone, GenerateIDFunctor& remap);
void SetCloneTransferFunction(CloneTransferFunction function);

Object* CloneObject(Object& original);
Object* CloneObject(Object& original, Transform* parent, bool worldPositionStays);
Object* CloneObject(Object& original, const Vector3f& position, const Quaternionf& rotation);
Object* CloneObject(Object& original, Transform* parent, const Vector3f& position, const Quaternionf& rotation);
