// transfer::RemapPPtr (ReferenceRemapTransfer): visits every object reference of a class's
// field list with a GenerateIDFunctor and, with the write-back flag, stores the ID the
// functor answers. Non-reference fields are not visited.
#pragma once

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/SerializeTraits.h"

class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() {}
    virtual int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) = 0;
};

namespace transfer
{
class RemapPPtr
{
public:
    RemapPPtr(uint32_t flags, bool writeBack) : m_Flags(flags), m_WriteBack(writeBack), m_MetaStack(kMemTempAlloc), m_Functor(nullptr)
    {
        m_MetaStack.reserve(4);
        // The zero at the bottom lets GetMetaFlags and PushMetaFlag call back() before anything is
        // pushed, so every pop must match a push.
        m_MetaStack.push_back(0);
    }

    uint32_t GetFlags() const { return m_Flags; }
    // Both this and IsWriting answer false, so a field list that tests IsReading, as PreloadData
    // does before SetName, skips that step during a visit.
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    bool WritesBack() const { return m_WriteBack; }
    void SetVersion(int16_t) {}
    void Align() {}
    // Flags accumulate down the nesting: with 1 on top, pushing 4 stores 5, so a reference inside
    // a flagged field reports the outer flag too.
    void PushMetaFlag(uint32_t flags) { m_MetaStack.push_back(m_MetaStack.back() | flags); }
    void PopMetaFlag() { m_MetaStack.pop_back(); }
    uint32_t GetMetaFlags() const { return m_MetaStack.back(); }
    void TransferTypelessData(uint32_t*, const char* = nullptr, uint32_t = 0) {}
    void TransferTypelessDataBytes(uint32_t, void*) {}
    void TransferStreamingInfo(const char*, StreamingInfo&, uint32_t = 0) {}

    template<class T>
    void Transfer(T& data, const char* /*name*/ = nullptr, uint32_t meta = 0)
    {
        using namespace serialize_detail;
        if constexpr (kIsBasicValue<T> || std::is_same_v<T, core::string> || std::is_same_v<T, StreamingInfo>)
            return;
        else if constexpr (IsPPtr<T>::value)
        {
            if (meta != 0)
                PushMetaFlag(meta);
            // Without a functor the ID maps to itself. The functor is called even when write-back
            // is off, so a visit can just collect IDs and leave the data unchanged.
            const int32_t id = m_Functor != nullptr ? m_Functor->GenerateInstanceID(data.GetInstanceID(), GetMetaFlags()) : data.GetInstanceID();
            if (m_WriteBack)
                data.SetInstanceID(id);
            if (meta != 0)
                PopMetaFlag();
        }
        else if constexpr (IsDynamicArray<T>::value)
        {
            typedef typename IsDynamicArray<T>::Element Element;
            // An array of basic values is skipped as a whole at compile time. An array of strings
            // is walked, but each element returns at once.
            if constexpr (!kIsBasicValue<Element>)
            {
                if (meta != 0)
                    PushMetaFlag(meta);
                // Elements are taken by reference so that a written ID lands in the array itself.
                // Their meta is left at 0 because the array's flags are already on the stack.
                for (Element& element : data)
                    Transfer(element, "data");
                if (meta != 0)
                    PopMetaFlag();
            }
        }
        else
        {
            if (meta != 0)
                PushMetaFlag(meta);
            TransferFields(data, *this);
            if (meta != 0)
                PopMetaFlag();
        }
    }

    // The stored type name does not matter when only references are visited.
    template<class Array>
    void TransferSTLStyleArray(Array& data, const char* name, const char* /*typeName*/, uint32_t meta = 0)
    {
        Transfer(data, name, meta);
    }

private:
    uint32_t m_Flags;
    bool m_WriteBack;
    dynamic_array<uint32_t> m_MetaStack;
    GenerateIDFunctor* m_Functor;
};
} // namespace transfer

typedef transfer::RemapPPtr ReferenceRemapTransfer;
