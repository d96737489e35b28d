// Serialized forms of the small value types that many classes hold: BitField (a layer mask),
// the float and 8-bit colours, bounding boxes and gradients. The forms are templates over the
// value type (a type with the same members plugs in with a SerializeTraits specialisation
// deriving from the form), specialised here for ColorRGBA, Color32, AABB and Gradient.
// Header only; any thread.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

#include <cstring>
#include <type_traits>

namespace serialize_detail
{
template<class TransferFunction>
constexpr bool IsJsonTransfer()
{
    return requires { TransferFunction::kIsJsonTransfer; };
}

// Whether the data being read says it was stored with the given version (readers that
// know the stored layout: the name-checked reader and the JSON reader).
template<class TransferFunction>
bool StoredVersionIs(TransferFunction& transfer, int16_t version)
{
    if constexpr (requires { transfer.StoredVersionIs(version); })
        return transfer.StoredVersionIs(version);
    else
        return false;
}
} // namespace serialize_detail

// One 32-bit mask, stored as "m_Bits" under version 2. Masks stored with version 1 kept their
// upper 16 bits implicit: such a mask with bit 5 set reads with bits 16 to 31 set as well.
struct BitField
{
    uint32_t m_Bits = 0;

    static const char* GetTypeString() { return "BitField"; }
    static constexpr int kSerializeVersion = 2;

    bool operator==(const BitField& other) const { return m_Bits == other.m_Bits; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", kHideInEditorMask | kTransferUsingFlowMappingStyle);
        if (transfer.IsReading() && serialize_detail::StoredVersionIs(transfer, 1) && (m_Bits & 0x20) != 0)
            m_Bits |= 0xFFFF0000u;
    }
};

// A float colour: "r", "g", "b", "a", each flagged 1.
template<class Color>
struct FloatColorSerializeTraits
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    static int16_t GetVersion() { return 1; }
    static uint32_t GetNodeMetaFlags() { return kTransferAsArrayEntryNameInMetaFiles; }
    template<class TransferFunction>
    static void Transfer(Color& color, TransferFunction& transfer)
    {
        transfer.Transfer(color.r, "r", kHideInEditorMask);
        transfer.Transfer(color.g, "g", kHideInEditorMask);
        transfer.Transfer(color.b, "b", kHideInEditorMask);
        transfer.Transfer(color.a, "a", kHideInEditorMask);
    }
};

// An 8-bit colour (four bytes r, g, b, a). Binary back ends store the four bytes as one
// "unsigned int" named "rgba" (version 2) in their stored order; JSON writes four numbers.
template<class Color>
struct Color32SerializeTraits
{
    static_assert(sizeof(Color) == 4, "four channel bytes");
    static const char* GetTypeString() { return "ColorRGBA"; }
    static int16_t GetVersion() { return 2; }
    static int16_t GetJsonVersion() { return 1; } // four plain numbers, unversioned
    static uint32_t GetNodeMetaFlags() { return 0; }
    template<class TransferFunction>
    static void Transfer(Color& color, TransferFunction& transfer)
    {
        if constexpr (serialize_detail::IsJsonTransfer<TransferFunction>())
        {
            transfer.Transfer(color.r, "r");
            transfer.Transfer(color.g, "g");
            transfer.Transfer(color.b, "b");
            transfer.Transfer(color.a, "a");
        }
        else
        {
            transfer.SetVersion(2);
            uint32_t rgba;
            std::memcpy(&rgba, &color, 4);
            if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
            {
                // Absent, or stored under a type nothing converts: the colour stays as it was
                // (reversing the untouched copy would scramble it on swapped data).
                if (!transfer.TransferBasic(rgba, "rgba"))
                    return;
                if (transfer.ConvertEndianess())
                    rgba = __builtin_bswap32(rgba);
            }
            else
                transfer.Transfer(rgba, "rgba", kHideInEditorMask);
            if constexpr (std::is_base_of_v<transfer::StreamedReadBase<true>, TransferFunction>)
                rgba = __builtin_bswap32(rgba); // the reader reversed the word: keep the byte order
            if (transfer.IsReading())
                std::memcpy(&color, &rgba, 4);
        }
    }
};

// A bounding box: "m_Center" then "m_Extent", each a "Vector3f".
template<class Box>
struct AABBSerializeTraits
{
    static const char* GetTypeString() { return "AABB"; }
    static int16_t GetVersion() { return 1; }
    static uint32_t GetNodeMetaFlags() { return 0; }
    template<class TransferFunction>
    static void Transfer(Box& box, TransferFunction& transfer)
    {
        transfer.Transfer(box.m_Center, "m_Center");
        transfer.Transfer(box.m_Extent, "m_Extent");
    }
};

// A gradient: "Gradient" version 2 (float colour keys). A gradient stored before version 2 (in
// JSON, or read by name through its stored tree) holds 8-bit keys: each key present is read as
// bytes and divided by 255.
struct GradientSerializeTraits
{
    static const char* GetTypeString() { return "Gradient"; }
    static int16_t GetVersion() { return 2; }
    static uint32_t GetNodeMetaFlags() { return 0; }
    template<class TransferFunction>
    static void Transfer(Gradient& gradient, TransferFunction& transfer)
    {
        if constexpr (serialize_detail::IsJsonTransfer<TransferFunction>() && requires { transfer.StoredVersion(); })
        {
            if (transfer.StoredVersion() < 2)
            {
                ReadBytesKeys(gradient, transfer);
                return;
            }
        }
        else if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        {
            if (transfer.StoredVersionAtMost(1))
            {
                ReadBytesKeys(gradient, transfer);
                return;
            }
        }
        gradient.Transfer(transfer);
    }

private:
    template<class TransferFunction>
    static bool DidReadLast(TransferFunction& transfer)
    {
        if constexpr (requires { transfer.DidReadLastField(); })
            return transfer.DidReadLastField();
        else
            return transfer.DidReadLastProperty();
    }
    template<class TransferFunction>
    static void ReadBytesKeys(Gradient& gradient, TransferFunction& transfer)
    {
        static const char* const kKeyNames[Gradient::kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[Gradient::kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                                        "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[Gradient::kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                                        "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
        {
            ColorRGBA& key = gradient.m_Keys[i];
            Color32 bytes = ToColor32(key);
            transfer.Transfer(bytes, kKeyNames[i]);
            if (DidReadLast(transfer))
                key = ColorRGBA(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
        }
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(gradient.m_ColorTimes[i], kColorTimeNames[i]);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            transfer.Transfer(gradient.m_AlphaTimes[i], kAlphaTimeNames[i]);
        transfer.Transfer(gradient.m_Mode, "m_Mode");
        transfer.Transfer(gradient.m_NumColorKeys, "m_NumColorKeys");
        transfer.Transfer(gradient.m_NumAlphaKeys, "m_NumAlphaKeys");
        transfer.Align();
        gradient.ValidateColorKeys();
        gradient.ValidateAlphaKeys();
    }
};

template<> struct SerializeTraits<ColorRGBA> : FloatColorSerializeTraits<ColorRGBA> {};
template<> struct SerializeTraits<Color32> : Color32SerializeTraits<Color32> {};
template<> struct SerializeTraits<AABB> : AABBSerializeTraits<AABB> {};
template<> struct SerializeTraits<Gradient> : GradientSerializeTraits {};
