#include "Runtime/GfxDevice/ShaderPropertySheet.h"

#include "Runtime/GfxDevice/DefaultTexture.h"

#include <algorithm>
#include <cstring>
#include <new>

ShaderPropertySheet* ShaderPropertySheet::Create(MemLabelIdentifier label)
{
    void* block = AllocateLabelled(sizeof(ShaderPropertySheet), label, alignof(ShaderPropertySheet), __FILE__, __LINE__);
    return new (block) ShaderPropertySheet();
}

void ShaderPropertySheet::Reserve(size_t properties, size_t valueBytes)
{
    m_Properties.reserve(properties);
    m_Values.reserve(valueBytes / sizeof(float));
}

float* ShaderPropertySheet::AddArray(int32_t nameID, ShaderPropertyKind kind, int32_t count)
{
    const int existing = FindProperty(nameID, kind);
    if (existing >= 0)
        return GetValues(existing);
    if (count < 1)
        count = 1;
    const uint32_t floats = static_cast<uint32_t>(count * ShaderPropertyElementFloats(kind));
    // Keep the kind sections in order: the new property goes after the last of its kind or
    // earlier kinds, and the values of later sections move up.
    size_t at = 0;
    while (at < m_Properties.size() && m_Properties[at].kind <= kind)
        ++at;
    const uint32_t offset = at < m_Properties.size() ? m_Properties[at].offset : static_cast<uint32_t>(m_Values.size());
    m_Values.insert(m_Values.begin() + offset, floats, 0.0f);
    for (size_t i = at; i < m_Properties.size(); ++i)
        m_Properties[i].offset += floats;
    m_Properties.insert(m_Properties.begin() + static_cast<std::ptrdiff_t>(at), Property{ nameID, kind, count, offset });
    return m_Values.data() + offset;
}

void ShaderPropertySheet::SetVector(int32_t nameID, const float value[4]) { std::memcpy(AddArray(nameID, kShaderPropVector, 1), value, 16); }
void ShaderPropertySheet::SetMatrix(int32_t nameID, const Matrix4x4f& value) { std::memcpy(AddArray(nameID, kShaderPropMatrix, 1), value.GetPtr(), 64); }
void ShaderPropertySheet::SetTexture(int32_t nameID, TextureID texture)
{
    float* v = AddArray(nameID, kShaderPropTexture, 1);
    std::memcpy(v, &texture, sizeof(texture));
}

int ShaderPropertySheet::FindProperty(int32_t nameID, ShaderPropertyKind kind) const
{
    for (size_t i = 0; i < m_Properties.size(); ++i)
        if (m_Properties[i].nameID == nameID && m_Properties[i].kind == kind)
            return static_cast<int>(i);
    return -1;
}

uint32_t ShaderPropertySheet::GetHashWord() const
{
    uint32_t h = 2166136261u;
    const auto mix = [&h](const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ p[i]) * 16777619u;
    };
    for (const Property& p : m_Properties)
    {
        mix(&p.nameID, 4);
        mix(&p.kind, 4);
        mix(&p.arraySize, 4);
    }
    mix(m_Values.data(), m_Values.size() * sizeof(float));
    return h;
}

int ShaderPropertySheetValueSource::GetValue(int nameID, const ValueParameter& param, const uint8_t** data)
{
    const ShaderPropertyKind kind = (param.flags & 1) ? kShaderPropMatrix : (param.columns > 1 ? kShaderPropVector : kShaderPropFloat);
    const int index = m_Sheet.FindProperty(nameID, kind);
    if (index < 0)
        return 0;
    *data = reinterpret_cast<const uint8_t*>(m_Sheet.GetValues(index));
    return std::min(m_Sheet.GetProperty(index).arraySize, std::max(param.arraySize, 1));
}

TextureID ShaderPropertySheetValueSource::GetTexture(int nameID)
{
    const int index = m_Sheet.FindProperty(nameID, kShaderPropTexture);
    if (index < 0)
        return 0;
    TextureID texture = 0;
    std::memcpy(&texture, m_Sheet.GetValues(index), sizeof(texture));
    // A texture property that holds none binds the built-in default texture.
    return texture != 0 ? texture : GetDefaultTextureId();
}
