/*
 * Holds the area data of a room: three vectors, and items stored by id, each with a location and
 * named variables. Vectors and items are built from the server's loosely typed arrays, and
 * ReadAreaTail fills a room's vectors from the end of its array through the same setters that
 * other callers use. Rooms and items each guard their members with a lock of their own. Getters
 * and lists hand out shared references, so callers work on the same objects the room holds.
 */
#include "ServerClient/Data/AreaRoom.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedArray.h"

#include <charconv>

AreaVector::AreaVector(int32_t x, int32_t y, int32_t z) : m_IntX(x), m_IntY(y), m_IntZ(z), m_IsFloat(false)
{
}

AreaVector::AreaVector(float x, float y, float z) : m_FloatX(x), m_FloatY(y), m_FloatZ(z), m_IsFloat(true)
{
}

std::vector<int32_t> AreaVector::ToIntArray() const
{
    // Reads the integer components whatever m_IsFloat says; nothing is converted from the float
    // ones.
    return { m_IntX, m_IntY, m_IntZ };
}

std::vector<float> AreaVector::ToFloatArray() const
{
    return { m_FloatX, m_FloatY, m_FloatZ };
}

std::shared_ptr<AreaVector> AreaVector::FromIntArray(const std::vector<int32_t>& array)
{
    // The count has to be exact here; only FromValue fills in a missing third component, and only
    // for a typed array.
    if (array.size() != 3)
        throw ArgumentError("An area vector needs exactly 3 components");
    return std::make_shared<AreaVector>(array[0], array[1], array[2]);
}

std::shared_ptr<AreaVector> AreaVector::FromFloatArray(const std::vector<float>& array)
{
    if (array.size() != 3)
        throw ArgumentError("An area vector needs exactly 3 components");
    return std::make_shared<AreaVector>(array[0], array[1], array[2]);
}

std::shared_ptr<AreaVector> AreaVector::FromValue(const AnyValue& value)
{
    // Each test also checks the reference itself, so a null array falls through to the error at
    // the end.
    if (const TypedArrayRef* typed = std::get_if<TypedArrayRef>(&value); typed && *typed)
    {
        const TypedArray& array = **typed;
        // Two elements are enough, and z is then 0: the array 3, 4 gives (3, 4, 0).
        AnyValue parts[3] = { array.GetElementAt(0), array.GetElementAt(1),
                              array.Size() > 2 ? array.GetElementAt(2) : AnyValue(int32_t{ 0 }) };
        // Only the first element decides between a float and an integer vector.
        if (std::holds_alternative<double>(parts[0]))
            return FromFloatArray({ ConvertToFloat(parts[0]), ConvertToFloat(parts[1]), ConvertToFloat(parts[2]) });
        // The later elements are converted to integers too, even when they arrived as doubles.
        return FromIntArray({ ConvertToInt32(parts[0]), ConvertToInt32(parts[1]), ConvertToInt32(parts[2]) });
    }
    if (const IntArrayRef* ints = std::get_if<IntArrayRef>(&value); ints && *ints)
        return FromIntArray(**ints);
    if (const FloatArrayRef* floats = std::get_if<FloatArrayRef>(&value); floats && *floats)
        return FromFloatArray(**floats);
    throw ArgumentError("An area vector must come from an array of numbers, not a " + ValueTypeName(value));
}

std::string AreaVector::ToString() const
{
    if (m_IsFloat)
        return "(" + ValueToText(m_FloatX) + ", " + ValueToText(m_FloatY) + ", " + ValueToText(m_FloatZ) + ")";
    return "(" + std::to_string(m_IntX) + ", " + std::to_string(m_IntY) + ", " + std::to_string(m_IntZ) + ")";
}

AreaItem::AreaItem(int32_t id) : m_Id(id)
{
}

AreaVectorRef AreaItem::AreaLocation() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_AreaLocation;
}

void AreaItem::SetAreaLocation(AreaVectorRef location)
{
    Mutex::AutoLock lock(m_Lock);
    m_AreaLocation = std::move(location);
}

void AreaItem::SetVariable(const AreaItemVariableRef& variable)
{
    if (!variable)
        throw NullValueError("No item variable to set on item " + std::to_string(m_Id));
    Mutex::AutoLock lock(m_Lock);
    // A variable holding null deletes the entry of that name, so the map never keeps a null value;
    // deleting an unknown name does nothing.
    if (variable->IsNull())
        m_Variables.erase(variable->Name());
    else
        m_Variables[variable->Name()] = variable;
}

AreaItemVariableRef AreaItem::GetVariable(const std::string& name) const
{
    Mutex::AutoLock lock(m_Lock);
    auto found = m_Variables.find(name);
    return found == m_Variables.end() ? nullptr : found->second;
}

std::vector<AreaItemVariableRef> AreaItem::VariableList() const
{
    Mutex::AutoLock lock(m_Lock);
    std::vector<AreaItemVariableRef> list;
    // Copies the references under the lock, so the caller can walk the list without holding it.
    for (const auto& entry : m_Variables)
        list.push_back(entry.second);
    return list;
}

std::shared_ptr<AreaItem> AreaItem::FromTypedArray(const TypedArray& array)
{
    // Slot 0 is the item's id and slot 1 the list of its variables. The location is not part of
    // this array and stays unset.
    auto item = std::make_shared<AreaItem>(array.GetInt(0));
    TypedArrayRef variables = array.GetArray(1);
    if (!variables)
        throw NullValueError("The item array of item " + std::to_string(item->Id()) + " has no variable list");
    for (int32_t i = 0; i < variables->Size(); ++i)
    {
        TypedArrayRef variable = variables->GetArray(i);
        if (!variable)
            throw NullValueError("Item variable " + std::to_string(i) + " is empty");
        // Goes through SetVariable, so with repeated names the last one wins and a null value
        // removes an earlier one.
        item->SetVariable(AreaItemVariable::FromTypedArray(*variable));
    }
    return item;
}

AreaRoom::AreaRoom(int32_t id, std::string name, std::string groupId) : ServerRoom(id, std::move(name), std::move(groupId))
{
}

AreaVectorRef AreaRoom::VectorA() const
{
    // The lock covers the reference only; the vector it points to is shared with the caller.
    Mutex::AutoLock lock(m_AreaLock);
    return m_VectorA;
}

AreaVectorRef AreaRoom::VectorB() const
{
    Mutex::AutoLock lock(m_AreaLock);
    return m_VectorB;
}

AreaVectorRef AreaRoom::VectorC() const
{
    Mutex::AutoLock lock(m_AreaLock);
    return m_VectorC;
}

void AreaRoom::SetVectorA(AreaVectorRef vector)
{
    Mutex::AutoLock lock(m_AreaLock);
    m_VectorA = std::move(vector);
}

void AreaRoom::SetVectorB(AreaVectorRef vector)
{
    Mutex::AutoLock lock(m_AreaLock);
    m_VectorB = std::move(vector);
}

void AreaRoom::SetVectorC(AreaVectorRef vector)
{
    Mutex::AutoLock lock(m_AreaLock);
    m_VectorC = std::move(vector);
}

AreaItemRef AreaRoom::GetItem(int32_t id) const
{
    Mutex::AutoLock lock(m_AreaLock);
    auto found = m_Items.find(id);
    return found == m_Items.end() ? nullptr : found->second;
}

bool AreaRoom::RemoveItem(int32_t id)
{
    Mutex::AutoLock lock(m_AreaLock);
    // False means that no item had this id.
    return m_Items.erase(id) != 0;
}

void AreaRoom::AddItem(const AreaItemRef& item)
{
    if (!item)
        throw ArgumentNullError("No item to add");
    Mutex::AutoLock lock(m_AreaLock);
    // emplace leaves an existing entry alone, so on a duplicate id the first item stays. To
    // replace an item, remove it first.
    if (!m_Items.emplace(item->Id(), item).second)
        throw DuplicateKeyError("An item with id " + std::to_string(item->Id()) + " is already in the room");
}

std::vector<AreaItemRef> AreaRoom::ItemList() const
{
    Mutex::AutoLock lock(m_AreaLock);
    std::vector<AreaItemRef> list;
    for (const auto& entry : m_Items)
        list.push_back(entry.second);
    return list;
}

void AreaRoom::ReadAreaTail(const TypedArray& array)
{
    // Slot 11 has to hold a vector: FromValue throws on anything else, before any of the three is
    // changed.
    SetVectorA(AreaVector::FromValue(array.GetElementAt(11)));
    // Slot 13 decides for both remaining vectors. When it is null, slot 12 is not read and B and C
    // keep their values.
    if (array.IsNull(13))
        return;
    SetVectorB(AreaVector::FromValue(array.GetElementAt(12)));
    SetVectorC(AreaVector::FromValue(array.GetElementAt(13)));
}
