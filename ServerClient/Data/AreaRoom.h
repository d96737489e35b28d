// Area rooms: rooms with three vectors and a table of items (objects with an id and variables)
// that the server reports near the client. Vectors hold three 32-bit integers or three
// floats. The system responses change items on the reader thread.
#pragma once

#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/ServerVariable.h"
#include "Runtime/Threads/Mutex.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class AreaVector
{
public:
    AreaVector(int32_t x, int32_t y, int32_t z);
    AreaVector(float x, float y, float z);

    bool IsFloat() const { return m_IsFloat; }
    int32_t IntX() const { return m_IntX; }
    int32_t IntY() const { return m_IntY; }
    int32_t IntZ() const { return m_IntZ; }
    float FloatX() const { return m_FloatX; }
    float FloatY() const { return m_FloatY; }
    float FloatZ() const { return m_FloatZ; }

    // The integer, resp. float, components (zeros for a vector of the other kind).
    std::vector<int32_t> ToIntArray() const;
    std::vector<float> ToFloatArray() const;
    // The array must have exactly 3 elements (ArgumentError otherwise).
    static std::shared_ptr<AreaVector> FromIntArray(const std::vector<int32_t>& array);
    static std::shared_ptr<AreaVector> FromFloatArray(const std::vector<float>& array);
    // From a TypedArray (element 0 a double makes a float vector; a third element is optional),
    // an integer array or a float array; anything else raises ArgumentError.
    static std::shared_ptr<AreaVector> FromValue(const AnyValue& value);

    std::string ToString() const;

private:
    float m_FloatX = 0, m_FloatY = 0, m_FloatZ = 0;
    int32_t m_IntX = 0, m_IntY = 0, m_IntZ = 0;
    bool m_IsFloat = false;
};

using AreaVectorRef = std::shared_ptr<AreaVector>;

class AreaItem
{
public:
    explicit AreaItem(int32_t id);

    int32_t Id() const { return m_Id; }
    AreaVectorRef AreaLocation() const;
    void SetAreaLocation(AreaVectorRef location);
    // A variable of kind Null removes its name; any other replaces the one of its name. No
    // variable raises NullValueError.
    void SetVariable(const AreaItemVariableRef& variable);
    AreaItemVariableRef GetVariable(const std::string& name) const;
    std::vector<AreaItemVariableRef> VariableList() const;

    // Element 0 the id, element 1 the item-variable arrays (required).
    static std::shared_ptr<AreaItem> FromTypedArray(const TypedArray& array);

private:
    const int32_t m_Id;
    mutable Mutex m_Lock;
    AreaVectorRef m_AreaLocation;
    std::map<std::string, AreaItemVariableRef> m_Variables;
};

using AreaItemRef = std::shared_ptr<AreaItem>;

class AreaRoom : public ServerRoom
{
public:
    AreaRoom(int32_t id, std::string name, std::string groupId);

    AreaVectorRef VectorA() const;
    AreaVectorRef VectorB() const;
    AreaVectorRef VectorC() const;
    void SetVectorA(AreaVectorRef vector);
    void SetVectorB(AreaVectorRef vector);
    void SetVectorC(AreaVectorRef vector);

    AreaItemRef GetItem(int32_t id) const;
    bool RemoveItem(int32_t id);
    // An id already present raises DuplicateKeyError.
    void AddItem(const AreaItemRef& item);
    std::vector<AreaItemRef> ItemList() const;

    // Elements 11..13 of the room's wire array.
    void ReadAreaTail(const TypedArray& array);

private:
    mutable Mutex m_AreaLock;
    AreaVectorRef m_VectorA, m_VectorB, m_VectorC;
    std::map<int32_t, AreaItemRef> m_Items;
};

using AreaRoomRef = std::shared_ptr<AreaRoom>;
