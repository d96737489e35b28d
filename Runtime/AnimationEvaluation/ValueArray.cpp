/*
 * Creates, copies and frees typed value storage whose layout comes from a ValueArrayConstant, a
 * list of entries that each hold an id, a type and a slot index. CountTypes turns such a list into
 * per-type totals, and these size both the ValueArray and the mask and weight records, so arrays
 * built from one constant line up slot for slot. Values then move between arrays by common prefix,
 * through an index map between two constants, or under a mask. Bools and triggers share one array
 * in a ValueArray and have no mask or weight entries. Each create function returns null when an
 * allocation fails, and its result must go to the matching destroy function with the same
 * allocator.
 */
#include "Runtime/AnimationEvaluation/ValueArray.h"

#include "Runtime/AnimationEvaluation/Crc32.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vudarav
{
namespace valuearray_detail
{
// A name's position here is the index GetValueNameID takes, so inserting or reordering names
// changes which id an index yields. The list must hold exactly kValueNameCount strings: a longer
// one does not compile, and a shorter one leaves null pointers at the end that NameTable would
// pass on to be hashed.
const char* const kValueNames[kValueNameCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax", "MaxMin", "MaxMax",
    "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC", "WeightD", "WeightE", "OutA", "OutB",
    "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX",
    "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime",
    "DoTransition", "NextStateStartTime", "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight",
    "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR",
    "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ",
    "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT", "RightFootStableQ", "RootSpeedT",
    "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX", "PlantFeet", "LeftFootSafeX", "RightFootSafeX",
    "PositionX", "PositionY", "PositionZ", "QuaternionX", "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ",
    "DynamicCurve"};

// Pairs every name with its CRC32, in the same order as kValueNames. The entries point at the
// string literals, so no text is copied or owned.
struct NameTable
{
    ValueName entries[kValueNameCount];
    NameTable()
    {
        for (ValueName& entry : entries)
            entry = ValueName{0, nullptr};
        for (int i = 0; i < kValueNameCount; ++i)
            entries[i] = ValueName{ComputeCRC32(kValueNames[i]), kValueNames[i]};
    }
};

// Totals per storage array rather than per value type, which is why triggers have no field of
// their own.
struct TypeCounts
{
    uint32_t positions = 0, rotations = 0, scales = 0, floats = 0, ints = 0, bools = 0;
};

// Counts entries by type and ignores m_Index. The totals match the slots in use only when each
// type's indices run from 0 without gaps; a slot at or past the total has no storage. Types not
// listed in the switch add nothing.
TypeCounts CountTypes(const ValueArrayConstant& constant)
{
    TypeCounts counts;
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        switch (constant.m_ValueArray[i].m_Type)
        {
            case kPositionType: ++counts.positions; break;
            case kQuaternionType: ++counts.rotations; break;
            case kScaleType: ++counts.scales; break;
            case kFloatType: ++counts.floats; break;
            case kIntType: ++counts.ints; break;
            case kBoolType:
            case kTriggerType: ++counts.bools; break;
            default: break;
        }
    }
    return counts;
}

// Yields null for an empty array instead of taking zero bytes from the carver, so in a ValueArray
// a type with count 0 has a null pointer.
template<class T>
T* Carve(memory::InPlaceAllocator& carver, uint32_t count, size_t alignment)
{
    return count == 0 ? nullptr : static_cast<T*>(carver.Allocate(sizeof(T) * count, alignment));
}

// Copies the elements both arrays have and leaves the rest of a longer destination as it was. With
// 5 source and 3 destination elements, 3 are copied.
template<class T>
void CopyPrefix(const OffsetPtr<T>& source, uint32_t sourceCount, const OffsetPtr<T>& destination, uint32_t destinationCount)
{
    const uint32_t n = std::min(sourceCount, destinationCount);
    // Empty arrays can hold null pointers, and memcpy must not be given null even for a length of
    // zero.
    if (n != 0)
        std::memcpy(static_cast<void*>(destination.Get()), source.Get(), sizeof(T) * n);
}

// Copies slot `from` of the source to slot `to` of the destination for a value type; types
// without storage are skipped.
// Slots come from constants read from data: one outside either array is skipped.
template<class T>
void CopySlotOf(const OffsetPtr<T>& source, uint32_t sourceCount, uint32_t from, const OffsetPtr<T>& destination, uint32_t destinationCount,
                uint32_t to)
{
    if (from < sourceCount && to < destinationCount)
        destination[to] = source[from];
}

// Picks the array pair for the type and leaves range checks to CopySlotOf. The two slots are
// independent, since the same value can sit at different positions in two layouts.
void CopySlot(uint32_t type, const ValueArray& source, uint32_t from, ValueArray& destination, uint32_t to)
{
    switch (type)
    {
        case kFloatType: CopySlotOf(source.m_FloatValues, source.m_FloatCount, from, destination.m_FloatValues, destination.m_FloatCount, to); break;
        case kIntType: CopySlotOf(source.m_IntValues, source.m_IntCount, from, destination.m_IntValues, destination.m_IntCount, to); break;
        case kBoolType:
        case kTriggerType: CopySlotOf(source.m_BoolValues, source.m_BoolCount, from, destination.m_BoolValues, destination.m_BoolCount, to); break;
        case kPositionType:
            CopySlotOf(source.m_PositionValues, source.m_PositionCount, from, destination.m_PositionValues, destination.m_PositionCount, to);
            break;
        case kQuaternionType:
            CopySlotOf(source.m_QuaternionValues, source.m_QuaternionCount, from, destination.m_QuaternionValues, destination.m_QuaternionCount, to);
            break;
        case kScaleType: CopySlotOf(source.m_ScaleValues, source.m_ScaleCount, from, destination.m_ScaleValues, destination.m_ScaleCount, to); break;
        default: break;
    }
}

// Builds a record with one Element per non-bool value, all set to the initial value. A position,
// rotation or scale takes a single Element, not one per component. The arrays sit back to back in
// one separate block: 2 positions, 1 rotation, 0 scales, 3 floats and 1 int give 7 elements, with
// rotations starting at 2, scales and floats at 3, and the int at 6.
template<class Record, class Element>
Record* CreateFlatRecord(const ValueArrayConstant& constant, memory::Allocator& allocator, Element initial)
{
    const TypeCounts counts = CountTypes(constant);
    Record* record = static_cast<Record*>(allocator.Allocate(sizeof(Record), 8));
    if (record == nullptr)
        return nullptr;
    new (record) Record();
    const uint32_t total = counts.positions + counts.rotations + counts.scales + counts.floats + counts.ints;
    // The minimum of one byte means a constant with no entries, or only bools, still gets a real
    // block, so a null result here can be treated as failure.
    Element* block = static_cast<Element*>(allocator.Allocate(std::max<size_t>(sizeof(Element) * total, 1), alignof(Element)));
    if (block == nullptr)
    {
        allocator.Deallocate(record);
        return nullptr;
    }
    std::fill(block, block + total, initial);
    Element* cursor = block;
    record->m_PositionCount = counts.positions;
    // This pointer doubles as the owner of the whole block, because DestroyFlatRecord frees
    // through it. Positions must therefore stay first in the layout.
    record->m_PositionValues.Set(cursor);
    cursor += counts.positions;
    record->m_QuaternionCount = counts.rotations;
    // An empty group still gets a non-null pointer, equal to where the next group starts. Test the
    // count, not the pointer, to see whether a group has elements.
    record->m_QuaternionValues.Set(cursor);
    cursor += counts.rotations;
    record->m_ScaleCount = counts.scales;
    record->m_ScaleValues.Set(cursor);
    cursor += counts.scales;
    // The block lays floats out before integers in both records.
    record->m_FloatCount = counts.floats;
    record->m_FloatValues.Set(cursor);
    cursor += counts.floats;
    record->m_IntCount = counts.ints;
    record->m_IntValues.Set(cursor);
    return record;
}

// Frees the shared block through the position pointer, then the record. The other arrays point
// into that same block and must not be freed separately. Null is accepted.
template<class Record>
void DestroyFlatRecord(Record* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    if (!record->m_PositionValues.IsNull())
        allocator.Deallocate(record->m_PositionValues.Get());
    allocator.Deallocate(record);
}
} // namespace valuearray_detail

using namespace valuearray_detail;

const ValueName* GetValueNameTable()
{
    // Built on the first call and then kept for the life of the program; C++ makes this
    // initialisation happen once even when several threads arrive together.
    static const NameTable table;
    return table.entries;
}

// The index is not checked and must lie from 0 to kValueNameCount - 1.
uint32_t GetValueNameID(int index)
{
    return GetValueNameTable()[index].id;
}

// Makes a constant whose entries all have the given type, id 0 and consecutive slots: count 3
// gives slots 0, 1 and 2. The caller has to fill in real ids before looking entries up. A count of
// 0 gives a valid constant with no entry array.
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = static_cast<ValueArrayConstant*>(allocator.Allocate(sizeof(ValueArrayConstant), 8));
    if (constant == nullptr)
        return nullptr;
    new (constant) ValueArrayConstant();
    if (count != 0)
    {
        ValueConstant* entries = static_cast<ValueConstant*>(allocator.Allocate(sizeof(ValueConstant) * count, 4));
        if (entries == nullptr)
        {
            // The header is already allocated, so it is released here to avoid a leak when the
            // entries cannot be had.
            allocator.Deallocate(constant);
            return nullptr;
        }
        for (uint32_t i = 0; i < count; ++i)
            new (entries + i) ValueConstant{0, type, i};
        constant->m_Count = count;
        constant->m_ValueArray.Set(entries);
    }
    return constant;
}

// Makes an independent copy with its own entry array. The type passed on is only a placeholder,
// since the memcpy overwrites every entry with the source's id, type and slot.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, memory::Allocator& allocator)
{
    ValueArrayConstant* copy = CreateValueArrayConstant(kNoValueType, source.m_Count, allocator);
    if (copy != nullptr && source.m_Count != 0)
        std::memcpy(copy->m_ValueArray.Get(), source.m_ValueArray.Get(), sizeof(ValueConstant) * source.m_Count);
    return copy;
}

// The entry array is a separate allocation and has to go first, as its address is read from the
// constant.
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    if (!constant->m_ValueArray.IsNull())
        allocator.Deallocate(constant->m_ValueArray.Get());
    allocator.Deallocate(constant);
}

// Linear search that returns the position in m_ValueArray, not the slot in m_Index; to reach the
// value, read that entry's type and slot. With duplicate ids the first entry wins, and -1 means
// not found or a null constant.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return static_cast<int32_t>(i);
    return -1;
}

// Places the header and all its arrays in one allocation. The arrays go in order of falling
// alignment, 16, then 4, then 1, so no padding is needed between them: 2 positions, 1 rotation, 3
// floats and 1 bool take 48 + 12 + 1 = 61 bytes after the header.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    const TypeCounts counts = CountTypes(constant);
    const size_t size = sizeof(ValueArray) + 16 * (counts.positions + counts.rotations + counts.scales) + 4 * (counts.floats + counts.ints) +
                        counts.bools;
    void* block = allocator.Allocate(size, 64);
    if (block == nullptr)
        return nullptr;
    memory::InPlaceAllocator carver(block, size);
    // The header must be carved first so that its address is the start of the block, which is the
    // pointer DestroyValueArray hands back to the allocator.
    ValueArray* values = new (carver.Allocate(sizeof(ValueArray), 8)) ValueArray();
    float4* positions = Carve<float4>(carver, counts.positions, 16);
    float4* rotations = Carve<float4>(carver, counts.rotations, 16);
    float4* scales = Carve<float4>(carver, counts.scales, 16);
    float* floats = Carve<float>(carver, counts.floats, 4);
    int32_t* ints = Carve<int32_t>(carver, counts.ints, 4);
    bool* bools = Carve<bool>(carver, counts.bools, 1);
    values->m_PositionCount = counts.positions;
    values->m_PositionValues.Set(positions);
    values->m_QuaternionCount = counts.rotations;
    values->m_QuaternionValues.Set(rotations);
    values->m_ScaleCount = counts.scales;
    values->m_ScaleValues.Set(scales);
    values->m_FloatCount = counts.floats;
    values->m_FloatValues.Set(floats);
    values->m_IntCount = counts.ints;
    values->m_IntValues.Set(ints);
    values->m_BoolCount = counts.bools;
    values->m_BoolValues.Set(bools);
    // Each array starts at its neutral value: zero translation, identity rotation and unit scale.
    // For an empty array the pointer is null and the range is empty, so the fill does nothing.
    std::fill(positions, positions + counts.positions, float4(0.0f, 0.0f, 0.0f, 0.0f));
    std::fill(rotations, rotations + counts.rotations, QuaternionIdentity());
    std::fill(scales, scales + counts.scales, float4(1.0f, 1.0f, 1.0f, 0.0f));
    std::fill(floats, floats + counts.floats, 0.0f);
    std::fill(ints, ints + counts.ints, 0);
    std::fill(bools, bools + counts.bools, false);
    return values;
}

// One deallocation is enough because the arrays live in the same block as the header. Pointers
// taken from them become invalid here too.
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values != nullptr)
        allocator.Deallocate(values);
}

// Matches values purely by type and slot, without looking at ids, so it suits arrays whose layouts
// agree at least over the common prefix. Use the mapped copies when the layouts differ.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    CopyPrefix(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues, destination.m_PositionCount);
    CopyPrefix(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues, destination.m_QuaternionCount);
    CopyPrefix(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues, destination.m_ScaleCount);
    CopyPrefix(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount);
    CopyPrefix(source.m_IntValues, source.m_IntCount, destination.m_IntValues, destination.m_IntCount);
    CopyPrefix(source.m_BoolValues, source.m_BoolCount, destination.m_BoolValues, destination.m_BoolCount);
}

// The map has one element per destination entry and names the source entry to read: map[2] = 5
// writes source entry 5 into destination entry 2. One source entry may feed several destinations.
// Values other than -1 are used as indices unchecked, so they must be valid positions in the
// source constant.
void ValueArrayCopyToMapped(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                            ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
    {
        const int32_t m = map[i];
        if (m == -1)
            continue;
        const ValueConstant& from = sourceConstant.m_ValueArray[m];
        const ValueConstant& to = destinationConstant.m_ValueArray[i];
        // The types must be identical. A bool mapped to a trigger is skipped, even though both use
        // the bool array.
        if (from.m_Type == to.m_Type)
            CopySlot(to.m_Type, source, from.m_Index, destination, to.m_Index);
    }
}

// The reverse direction: the map has one element per source entry and names the destination entry
// to write, so map[2] = 5 writes source entry 2 into destination entry 5. If two source entries
// name the same destination, the later one wins. Values other than -1 must be valid positions in
// the destination constant.
void ValueArrayCopyFromMapped(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                              ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
    {
        const int32_t m = map[i];
        if (m == -1)
            continue;
        const ValueConstant& from = sourceConstant.m_ValueArray[i];
        const ValueConstant& to = destinationConstant.m_ValueArray[m];
        if (from.m_Type == to.m_Type)
            CopySlot(to.m_Type, source, from.m_Index, destination, to.m_Index);
    }
}

namespace valuearray_detail
{
// Any non-zero flag selects the element; the others keep their destination value. The count
// applies to all three arrays, so source and mask must be at least that long.
template<class T>
void MaskedCopy(const OffsetPtr<T>& source, const OffsetPtr<T>& destination, uint32_t count, const OffsetPtr<uint8_t>& mask)
{
    for (uint32_t i = 0; i < count; ++i)
        if (mask[i])
            destination[i] = source[i];
}

// Calls the operation once per mask array with its own count, so the mask functions need only say
// what happens to one array. An array type added to the mask has to be added here and in
// ForEachMaskArrayPair.
template<class Operation>
void ForEachMaskArray(ValueArrayMask& mask, Operation operation)
{
    operation(mask.m_PositionValues, mask.m_PositionCount);
    operation(mask.m_QuaternionValues, mask.m_QuaternionCount);
    operation(mask.m_ScaleValues, mask.m_ScaleCount);
    operation(mask.m_FloatValues, mask.m_FloatCount);
    operation(mask.m_IntValues, mask.m_IntCount);
}

// The destination's counts drive the work, so the source mask needs at least as many flags of each
// type. Masks created from the same constant meet this.
template<class Operation>
void ForEachMaskArrayPair(ValueArrayMask& destination, const ValueArrayMask& source, Operation operation)
{
    operation(destination.m_PositionValues, source.m_PositionValues, destination.m_PositionCount);
    operation(destination.m_QuaternionValues, source.m_QuaternionValues, destination.m_QuaternionCount);
    operation(destination.m_ScaleValues, source.m_ScaleValues, destination.m_ScaleCount);
    operation(destination.m_FloatValues, source.m_FloatValues, destination.m_FloatCount);
    operation(destination.m_IntValues, source.m_IntValues, destination.m_IntCount);
}
} // namespace valuearray_detail

// Unlike ValueArrayCopy, this does not clamp to the shorter array: the destination's counts are
// used, and source and mask must cover them. Bools and triggers stay untouched, since a mask has
// no flags for them.
void ValueArrayMaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    MaskedCopy(source.m_PositionValues, destination.m_PositionValues, destination.m_PositionCount, mask.m_PositionValues);
    MaskedCopy(source.m_QuaternionValues, destination.m_QuaternionValues, destination.m_QuaternionCount, mask.m_QuaternionValues);
    MaskedCopy(source.m_ScaleValues, destination.m_ScaleValues, destination.m_ScaleCount, mask.m_ScaleValues);
    MaskedCopy(source.m_FloatValues, destination.m_FloatValues, destination.m_FloatCount, mask.m_FloatValues);
    MaskedCopy(source.m_IntValues, destination.m_IntValues, destination.m_IntCount, mask.m_IntValues);
}

// A new mask selects nothing, as every flag starts at 0.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    return CreateFlatRecord<ValueArrayMask, uint8_t>(constant, allocator, 0);
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    DestroyFlatRecord(mask, allocator);
}

void SetValueArrayMask(ValueArrayMask& mask, bool value)
{
    ForEachMaskArray(mask, [value](OffsetPtr<uint8_t>& flags, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            flags[i] = value ? 1 : 0;
    });
}

void ClearValueArrayMask(ValueArrayMask& mask)
{
    SetValueArrayMask(mask, false);
}

// Copies the flag bytes as they are, without reducing non-zero values to 1.
void CopyValueArrayMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ForEachMaskArrayPair(destination, source, [](OffsetPtr<uint8_t>& to, const OffsetPtr<uint8_t>& from, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            to[i] = from[i];
    });
}

// Combines by truth, not by bits, and stores 0 or 1: flags 2 and 1 give 1, where a bitwise and
// would give 0.
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachMaskArrayPair(destination, source, [](OffsetPtr<uint8_t>& to, const OffsetPtr<uint8_t>& from, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            to[i] = (to[i] && from[i]) ? 1 : 0;
    });
}

// Any non-zero flag becomes 0, so inverting twice turns a flag of 2 into 1.
void InvertValueArrayMask(ValueArrayMask& mask)
{
    ForEachMaskArray(mask, [](OffsetPtr<uint8_t>& flags, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            flags[i] = flags[i] ? 0 : 1;
    });
}

// Uses the same layout as a mask but with a float per value, so one slot index addresses a value's
// flag and its weight. All weights start at 0.
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    return CreateFlatRecord<ValueArrayWeight, float>(constant, allocator, 0.0f);
}

void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator)
{
    DestroyFlatRecord(weights, allocator);
}
} // namespace vudarav
