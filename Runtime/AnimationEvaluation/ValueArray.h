// Typed value sets: ValueConstant / ValueArrayConstant (identifier, type and slot of each
// value), ValueArray (positions, rotations, scales, floats, integers, booleans in one block),
// the per-value masks and weights used while blending, the copies between value arrays, and
// the table of well-known value names. Records belong to their creator and one thread at a
// time; the name table is built once (thread-safe) and read-only afterwards.
#pragma once

#include "Runtime/AnimationEvaluation/Blob.h"
#include "Runtime/AnimationEvaluation/Float4.h"

#include <cstdint>

namespace vudarav
{
template<class TF> class BlobTransfer;

enum ValueType : uint32_t
{
    kFloatType = 1,
    kInt2Type = 2, // not stored
    kIntType = 3,
    kBoolType = 4,
    kUnusedType = 5, // not stored
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9, // stored with the booleans
    kNoValueType = 10,
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_Type = kNoValueType;
    uint32_t m_Index = 0;

    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_ID, "m_ID");
        t.Transfer(m_Type, "m_Type");
        t.Transfer(m_Index, "m_Index");
    }
};
static_assert(sizeof(ValueConstant) == 12, "value constants are three 32-bit words");

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_Count, m_ValueArray, "m_ValueArray");
    }
};
static_assert(sizeof(ValueArrayConstant) == 16, "count and pointer");

struct ValueArray
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float4> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float4> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;

    static const char* GetTypeString() { return "ValueArray"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferFloat3Array(m_PositionCount, m_PositionValues, "m_PositionValues");
        t.TransferArray(m_QuaternionCount, m_QuaternionValues, "m_QuaternionValues");
        t.TransferFloat3Array(m_ScaleCount, m_ScaleValues, "m_ScaleValues");
        t.TransferArray(m_FloatCount, m_FloatValues, "m_FloatValues");
        t.TransferArray(m_IntCount, m_IntValues, "m_IntValues");
        t.TransferArray(m_BoolCount, m_BoolValues, "m_BoolValues");
        t.Align();
    }
};
static_assert(sizeof(ValueArray) == 96, "six count and pointer pairs");

// One flag per value (0 or 1); booleans and triggers have none. All five arrays live in one
// byte block that the position pointer addresses.
struct ValueArrayMask
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<uint8_t> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<uint8_t> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<uint8_t> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<uint8_t> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<uint8_t> m_IntValues;
};

// One weight per value; the block holds position, rotation, scale, float and integer
// weights in that order and the position pointer addresses it.
struct ValueArrayWeight
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float> m_ScaleValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<float> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
};

// --- Value names ------------------------------------------------------------------------

struct ValueName
{
    uint32_t id;
    const char* name;
};
constexpr int kValueNameCount = 103;
enum : int
{
    kGravityWeightName = 43
};
const ValueName* GetValueNameTable();
uint32_t GetValueNameID(int index);

// --- Constants -------------------------------------------------------------------------

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);
// The entry position of the first value with the identifier; -1 for a null or empty constant
// or an identifier it does not hold.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

// --- Value arrays ----------------------------------------------------------------------

ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
// The map has one entry per destination value: the source entry it takes, or -1.
void ValueArrayCopyToMapped(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                            ValueArray& destination, const int32_t* map);
// The map has one entry per source value: the destination entry it goes to, or -1.
void ValueArrayCopyFromMapped(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                              ValueArray& destination, const int32_t* map);
void ValueArrayMaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

// --- Masks and weights -----------------------------------------------------------------

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
void SetValueArrayMask(ValueArrayMask& mask, bool value);
void ClearValueArrayMask(ValueArrayMask& mask);
void CopyValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination);
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void InvertValueArrayMask(ValueArrayMask& mask);
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator);

} // namespace vudarav
