// The native values behind the engine's script wrapper classes that hold one (RectOffset's four
// sides, the immediate-mode GUI's style with its serialized layout; the starting value of a fresh
// wrapper, where AnimationCurve differs from its default).
// Shared by the script serializer and the JSON form of script objects.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>
#include <type_traits>

// The native value of a script RectOffset.
struct RectOffsetValue
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;
    static const char* GetTypeString() { return "RectOffset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};

class JsonReadTransfer;
class JsonWriteTransfer;
namespace transfer
{
class TypeTree;
class SafeRead;
} // namespace transfer

// An object reference inside a style, as an instance ID, described under its own type name.
template<class TransferFunction>
void TransferStyleReference(TransferFunction& transfer, int32_t& instanceID, const char* name, const char* typeName)
{
    if constexpr (std::is_same_v<TransferFunction, JsonReadTransfer> || std::is_same_v<TransferFunction, JsonWriteTransfer>)
    {
        // The JSON form of a style's texture and font: {"instanceID": n}.
        transfer.TransferInstanceIDMember(instanceID, name);
    }
    else if constexpr (std::is_same_v<TransferFunction, transfer::TypeTree>)
    {
        transfer.BeginTransfer(name, typeName, nullptr, 0);
        int32_t fileID = 0;
        int64_t pathID = 0;
        transfer.TransferBasic(fileID, "m_FileID", 0);
        transfer.TransferBasic(pathID, "m_PathID", 0);
        transfer.EndTransfer();
    }
    else
    {
        PPtr<Object> reference(instanceID);
        transfer.Transfer(reference, name);
        instanceID = reference.GetInstanceID();
    }
}

struct GUIStyleStateValue
{
    int32_t background = 0; // Texture2D
    ColorRGBA textColor = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);

    static const char* GetTypeString() { return "GUIStyleState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStyleReference(transfer, background, "m_Background", "PPtr<Texture2D>");
        transfer.Transfer(textColor, "m_TextColor");
    }
};

// Fields in memory order; the serialized order differs for the font size, font style and
// alignment. The clip offset is never serialized.
struct GUIStyleValue
{
    enum { kStateCount = 8 };
    core::string name;
    GUIStyleStateValue states[kStateCount]; // normal, hover, active, focused, then their "on" forms
    // Laid out in the order the offset calls index them and the stored form lists them:
    // 0 border, 1 margin, 2 padding, 3 overflow.
    RectOffsetValue border, margin, padding, overflow;
    int32_t font = 0; // Font
    int32_t alignment = 0;
    bool wordWrap = false;
    bool richText = true;
    int32_t textClipping = 0;
    int32_t imagePosition = 0;
    Vector2f contentOffset = Vector2f(0.0f, 0.0f);
    Vector2f clipOffset = Vector2f(0.0f, 0.0f);
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    bool stretchWidth = true;
    bool stretchHeight = false;

    static const char* GetTypeString() { return "GUIStyle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kStateNames[kStateCount] = { "m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                              "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused" };
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        for (int i = 0; i < kStateCount; ++i)
            transfer.Transfer(states[i], kStateNames[i]);
        transfer.Transfer(border, "m_Border");
        transfer.Transfer(margin, "m_Margin");
        transfer.Transfer(padding, "m_Padding");
        transfer.Transfer(overflow, "m_Overflow");
        TransferStyleReference(transfer, font, "m_Font", "PPtr<Font>");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(fontStyle, "m_FontStyle");
        transfer.Transfer(alignment, "m_Alignment");
        transfer.Transfer(wordWrap, "m_WordWrap");
        transfer.Transfer(richText, "m_RichText");
        transfer.Align();
        transfer.Transfer(textClipping, "m_TextClipping");
        transfer.Transfer(imagePosition, "m_ImagePosition");
        transfer.Transfer(contentOffset, "m_ContentOffset", kTransferAsArrayEntryNameInMetaFiles);
        transfer.Transfer(fixedWidth, "m_FixedWidth");
        transfer.Transfer(fixedHeight, "m_FixedHeight");
        transfer.Transfer(stretchWidth, "m_StretchWidth");
        transfer.Transfer(stretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};

// The value a new wrapper object holds.
template<class N>
N DefaultNativeValue()
{
    N value;
    if constexpr (std::is_same_v<N, AnimationCurve>)
    {
        value.SetPreInfinity(2);
        value.SetPostInfinity(2);
        value.SetRotationOrder(static_cast<RotationOrder>(4));
    }
    return value;
}
