// The contract between class field lists and the transfer back ends: the option word every
// back end carries (TransferFlags), the per-field flag word (TransferMetaFlags), and the
// type names and versions of the value types. Header only; any thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstdint>
#include <type_traits>

enum TransferFlags : uint32_t
{
    kNoTransferFlags = 0,
    kTransferFileReferences = 0x1,
    kIgnoreDebugPropertiesForJson = 0x2,
    kOmitUnindexedNodeIndices = 0x20,
    kSkipSerializationCallbacks = 0x80,
    kFromSerializedFile = 0x100,
    kByteSwapped = 0x200,
    kLayoutForComparison = 0x2000,
    kSkipOwnerReference = 0x4000,
    kSerializedFileReadMode = 0x800000,
    kBuiltinResourceFile = 0x1000000,
    kTransferSkipCompressedRotationCurves = 0x2000000, // a compressed clip leaves its rotation curves out
};

enum TransferMetaFlags : uint32_t
{
    kNoTransferMetaFlags = 0,
    kHideInEditorMask = 0x1,
    kStrongReference = 0x40,
    kIntegerAsBool = 0x100,
    kUnindexedNode = 0x1000,
    kAlignAfter = 0x4000,
    kChildAligns = 0x8000,
    kDebugPropertyMask = 0x80000,
    kTransferAsArrayEntryNameInMetaFiles = 0x200000,
    kTransferUsingFlowMappingStyle = 0x400000,
    kTransferHex64 = 0x1000000,
    kScriptChar = 0x2000000,
};

// A reference to bytes kept in a side file of a serialized file.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;
};

template<class T>
class PPtr;

namespace serialize_detail
{
template<class T> struct IsDynamicArray : std::false_type {};
template<class T, size_t A> struct IsDynamicArray<dynamic_array<T, A>> : std::true_type { typedef T Element; };
template<class T> struct IsPPtr : std::false_type {};
template<class T> struct IsPPtr<PPtr<T>> : std::true_type { typedef T Target; };

template<class T, class = void> struct HasVersion : std::false_type {};
template<class T> struct HasVersion<T, std::void_t<decltype(T::kSerializeVersion)>> : std::true_type {};
} // namespace serialize_detail

// Basic values: the stored type name; their width is sizeof(T).
template<class T> struct BasicValueTraits { static constexpr bool kIsBasic = false; };
#define ORVEX_BASIC_VALUE(Type, Name) \
    template<> struct BasicValueTraits<Type> { static constexpr bool kIsBasic = true; static const char* Name_() { return Name; } };
ORVEX_BASIC_VALUE(bool, "bool")
ORVEX_BASIC_VALUE(char, "char")
ORVEX_BASIC_VALUE(int8_t, "SInt8")
ORVEX_BASIC_VALUE(uint8_t, "UInt8")
ORVEX_BASIC_VALUE(int16_t, "SInt16")
ORVEX_BASIC_VALUE(uint16_t, "UInt16")
ORVEX_BASIC_VALUE(int32_t, "int")
ORVEX_BASIC_VALUE(uint32_t, "unsigned int")
ORVEX_BASIC_VALUE(int64_t, "SInt64")
ORVEX_BASIC_VALUE(uint64_t, "UInt64")
ORVEX_BASIC_VALUE(float, "float")
ORVEX_BASIC_VALUE(double, "double")
#undef ORVEX_BASIC_VALUE

template<class T> inline constexpr bool kIsBasicValue = BasicValueTraits<T>::kIsBasic;
template<class T> inline const char* BasicTypeName() { return BasicValueTraits<T>::Name_(); }

// Structured value types: a type name and a version (1 unless the type declares
// kSerializeVersion). Types of libraries below this one are named by specialisations in
// SerializeTraits.h; a type of our own says `static const char* GetTypeString()`.
template<class T>
struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    static int16_t GetVersion()
    {
        if constexpr (serialize_detail::HasVersion<T>::value)
            return static_cast<int16_t>(T::kSerializeVersion);
        else
            return 1;
    }
    // Extra meta flags the type puts on its own node.
    static uint32_t GetNodeMetaFlags() { return 0; }
};
