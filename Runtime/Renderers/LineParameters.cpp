/*
 * Holds the values that shape and colour a line, in a reference-counted record that is copied
 * before a write if anyone else holds it. Writers first pass through Unshare, so a geometry job
 * that retained the record keeps reading unchanged values. The remaining functions edit the width
 * curve and gradient in place or convert older width and colour data into them.
 */
#include "Runtime/Renderers/LineParameters.h"

#include <algorithm>
#include <new>

LineParameters::LineParameters(MemLabelIdentifier label) : widthCurve(label), m_Label(label) { ResetToDefaults(); }

// The base is default constructed rather than copied, so the copy starts with its own reference
// count instead of inheriting the holders of the original.
LineParameters::LineParameters(const LineParameters& other, MemLabelIdentifier label)
    : ThreadSharedObject(), widthMultiplier(other.widthMultiplier), widthCurve(label), colorGradient(other.colorGradient),
      numCornerVertices(other.numCornerVertices), numCapVertices(other.numCapVertices), alignment(other.alignment), textureMode(other.textureMode),
      m_Label(label)
{
    // An empty curve has no key 0 to take the address of, so it passes a null range.
    widthCurve.Assign(other.widthCurve.GetKeyCount() != 0 ? &other.widthCurve.GetKey(0) : nullptr,
                      other.widthCurve.GetKeyCount() != 0 ? &other.widthCurve.GetKey(0) + other.widthCurve.GetKeyCount() : nullptr);
    // Assign receives only keys, so the infinity modes and the rotation order have to be carried
    // over separately.
    widthCurve.SetPreInfinity(other.widthCurve.GetPreInfinity());
    widthCurve.SetPostInfinity(other.widthCurve.GetPostInfinity());
    widthCurve.SetRotationOrder(other.widthCurve.GetRotationOrder());
}

LineParameters* LineParameters::Create(MemLabelIdentifier label)
{
    void* block = AllocateMemory(sizeof(LineParameters), alignof(LineParameters), label, 0, __FILE__, __LINE__);
    return new (block) LineParameters(label);
}

LineParameters* LineParameters::Unshare(LineParameters* parameters)
{
    // A count of 1 is the caller's own reference, so no other holder can be reading the record.
    if (parameters->GetRefCount() == 1)
        return parameters;
    void* block = AllocateMemory(sizeof(LineParameters), alignof(LineParameters), parameters->m_Label, 0, __FILE__, __LINE__);
    LineParameters* copy = new (block) LineParameters(*parameters, parameters->m_Label);
    // Released only after the copy is made: the other holders may let go meanwhile, and this could
    // then be the last reference.
    parameters->Release();
    return copy;
}

void LineParameters::ResetToDefaults()
{
    widthMultiplier = 1.0f;
    const Keyframe one{ 0.0f, 1.0f, 0.0f, 0.0f };
    // A single key of value 1 makes the width equal to widthMultiplier along the whole line.
    widthCurve.Assign(&one, &one + 1);
    const GradientColorKey colors[2] = { { ColorRGBA(1, 1, 1, 1), 0.0f }, { ColorRGBA(1, 1, 1, 1), 1.0f } };
    const GradientAlphaKey alphas[2] = { { 1.0f, 0.0f }, { 1.0f, 1.0f } };
    colorGradient.SetColorKeys(colors, 2);
    colorGradient.SetAlphaKeys(alphas, 2);
    numCornerVertices = 0;
    numCapVertices = 0;
    alignment = kLineAlignView;
    textureMode = kLineTextureStretch;
}

void LineParameters::Clamp()
{
    // Written so that NaN fails the test and becomes 0.
    widthMultiplier = widthMultiplier > 0.0f ? widthMultiplier : 0.0f;
    numCornerVertices = std::clamp(numCornerVertices, 0, kMaxCornerOrCapVertices);
    numCapVertices = std::clamp(numCapVertices, 0, kMaxCornerOrCapVertices);
}

void LineParameters::SetStartColor(const ColorRGBA& color)
{
    ColorRGBA& key = colorGradient.m_Keys[0];
    key.r = color.r;
    key.g = color.g;
    key.b = color.b;
    key.a = color.a;
}

void LineParameters::SetEndColor(const ColorRGBA& color)
{
    // Colour and alpha keys share the m_Keys slots but are counted separately, so each kind is
    // completed and written on its own. With three colour keys and two alpha keys, the RGB goes to
    // slot 2 and the alpha to slot 1.
    Gradient& g = colorGradient;
    if (g.m_NumColorKeys < 2)
    {
        g.m_Keys[1].r = g.m_Keys[0].r;
        g.m_Keys[1].g = g.m_Keys[0].g;
        g.m_Keys[1].b = g.m_Keys[0].b;
        g.m_ColorTimes[1] = 65535;
        g.m_NumColorKeys = 2;
    }
    if (g.m_NumAlphaKeys < 2)
    {
        g.m_Keys[1].a = g.m_Keys[0].a;
        g.m_AlphaTimes[1] = 65535;
        g.m_NumAlphaKeys = 2;
    }
    ColorRGBA& lastColor = g.m_Keys[g.m_NumColorKeys - 1];
    lastColor.r = color.r;
    lastColor.g = color.g;
    lastColor.b = color.b;
    g.m_Keys[g.m_NumAlphaKeys - 1].a = color.a;
}

void LineParameters::SetFromWidths(float startWidth, float endWidth)
{
    // Widths 4 and 2 give a multiplier of 4 and keys 1 and 0.5; widths 0.5 and 0.25 keep the
    // multiplier at 1 and become the keys themselves. The floor of 1 also avoids dividing by zero
    // when both widths are 0.
    const float larger = std::max(startWidth, endWidth);
    widthMultiplier = larger > 1.0f ? larger : 1.0f;
    const Keyframe keys[2] = { { 0.0f, startWidth / widthMultiplier, 0.0f, 0.0f }, { 1.0f, endWidth / widthMultiplier, 0.0f, 0.0f } };
    widthCurve.Assign(keys, keys + 2);
}

void LineParameters::SetFromColors(const Color32* colors, int count)
{
    GradientColorKey colorKeys[8];
    GradientAlphaKey alphaKeys[8];
    // At least two keys keep the divisor count - 1 above zero, and at most eight fit the local
    // arrays. Three colours land at times 0, 0.5 and 1.
    count = std::clamp(count, 2, 8);
    for (int i = 0; i < count; ++i)
    {
        const float time = static_cast<float>(i) / static_cast<float>(count - 1);
        const Color32& c = colors[i];
        colorKeys[i] = { ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f), time };
        alphaKeys[i] = { c.a / 255.0f, time };
    }
    colorGradient.SetColorKeys(colorKeys, count);
    colorGradient.SetAlphaKeys(alphaKeys, count);
}
