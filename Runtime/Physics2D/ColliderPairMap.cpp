/*
 * Builds the key under which two colliders are stored, the same one whichever order they come in,
 * and hashes it from the stored IDs.
 */
#include "Runtime/Physics2D/ColliderPairMap.h"

#include "Runtime/Physics2D/Collider2D.h"

int32_t GetColliderInstanceID(const Collider2D* collider) { return collider != nullptr ? collider->GetInstanceID() : 0; }

ColliderPair MakeColliderPair(Collider2D* a, Collider2D* b)
{
    ColliderPair pair;
    const int32_t idA = GetColliderInstanceID(a), idB = GetColliderInstanceID(b);
    // IDs 7 and -3 give (-3, 7) from either order; null counts as 0.
    if (idA <= idB)
    {
        pair.first = a;
        pair.second = b;
        pair.firstID = idA;
        pair.secondID = idB;
    }
    else
    {
        pair.first = b;
        pair.second = a;
        pair.firstID = idB;
        pair.secondID = idA;
    }
    return pair;
}

uint32_t HashColliderPair(const ColliderPair& pair)
{
    return HashColliderIDs(uint32_t(pair.firstID), uint32_t(pair.secondID));
}
