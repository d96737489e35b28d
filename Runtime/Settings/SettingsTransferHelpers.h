// Small serialized value types shared by the settings managers: the 16-byte build GUID and
// the class-ID key of a class-hash map ("Type*", stored as a 32-bit class ID). Header only.
#pragma once

#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstdint>
#include <type_traits>

struct OrvexGUID
{
    uint32_t data[4] = { 0, 0, 0, 0 };

    static const char* GetTypeString() { return "GUID"; }
    bool operator==(const OrvexGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] && data[3] == other.data[3];
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

namespace settings_transfer
{
// The class of a stored class ID: the registered class, the registry's placeholder for an
// ID this build does not know, null for -1.
inline const RuntimeTypeInfo* TypeFromClassID(int32_t classID)
{
    if (classID == -1)
        return nullptr;
    if (const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByClassID(classID))
        return type;
    return GetTypeRegistry().GetUnregisteredType(classID);
}

// A "Type*" field: 4 bytes holding the class ID in every back end.
template<class TransferFunction>
void TransferTypePointer(TransferFunction& transfer, const RuntimeTypeInfo*& type, const char* name)
{
    // Value types run their fields on the back end's base class, so the tests take bases too.
    if constexpr (std::is_base_of_v<transfer::TypeTree, TransferFunction>)
    {
        transfer.BeginTransfer(name, "Type*", &type, 0);
        transfer.SetByteSize(4);
        transfer.EndTransfer();
    }
    else if constexpr (std::is_base_of_v<transfer::SafeRead, TransferFunction>)
    {
        Converter converter = nullptr;
        const int result = transfer.BeginTransfer(name, "Type*", &converter, false);
        if (result == 0)
            return;
        if (result > 0)
            type = TypeFromClassID(static_cast<int32_t>(static_cast<uint32_t>(transfer.ReadCurrentRaw(4))));
        else if (converter != nullptr)
            converter(&type, transfer);
        transfer.EndTransfer();
    }
    else if constexpr (std::is_base_of_v<transfer::StreamedWrite, TransferFunction>)
    {
        int32_t classID = type != nullptr ? type->persistentTypeID : -1;
        transfer.Transfer(classID, name);
    }
    else if constexpr (std::is_base_of_v<transfer::StreamedReadBase<false>, TransferFunction> ||
                       std::is_base_of_v<transfer::StreamedReadBase<true>, TransferFunction>)
    {
        int32_t classID = -1;
        transfer.Transfer(classID, name);
        type = TypeFromClassID(classID);
    }
}
} // namespace settings_transfer
