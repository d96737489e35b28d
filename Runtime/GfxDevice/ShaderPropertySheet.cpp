#include "Runtime/GfxDevice/ShaderPropertySheet.h"

#include "Runtime/GfxDevice/DefaultTexture.h"

#include <algorithm>
#include <cstring>
#include <new>

ShaderPropertySheet* ShaderPropertySheet::Create(MemLabelIdentifier label)
{
    void* block = AllocateLabelled(sizeof(ShaderPropertySheet), label, alignof(ShaderPropertySheet), __FILE__, __LINE__);
    ShaderPropertySheet* sheet = new (block) ShaderPropertySheet();
    sheet->m_Label = label;
    return sheet;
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

namespace shaderpropertysheet_copied
{
constexpr uint32_t kHeaderBytes = 24, kTrailerBytes = 8, kMaxOffset = 0xFFFFF, kMaxArraySize = 1023;
}

uint64_t ShaderPropertySheet::GetCopiedSize() const
{
    using namespace shaderpropertysheet_copied;
    if (m_Properties.empty() || m_Values.size() > kMaxOffset)
        return 0;
    for (const Property& p : m_Properties)
        if (p.offset > kMaxOffset || p.arraySize < 1 || static_cast<uint32_t>(p.arraySize) > kMaxArraySize)
            return 0;
    return m_Values.size() * sizeof(float) + m_Properties.size() * 8u + kHeaderBytes + kTrailerBytes;
}

void ShaderPropertySheet::WriteCopied(void* destination) const
{
    using namespace shaderpropertysheet_copied;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t header[6] = { 0, 0, 0, 0, static_cast<uint32_t>(m_Values.size()), 0 };
    for (const Property& p : m_Properties)
        header[std::clamp<int32_t>(p.kind, 0, 3)]++;
    std::memcpy(out, header, sizeof(header));
    out += sizeof(header);
    for (const Property& p : m_Properties)
    {
        std::memcpy(out, &p.nameID, 4);
        out += 4;
    }
    for (const Property& p : m_Properties)
    {
        const uint32_t descriptor = p.offset | (static_cast<uint32_t>(p.arraySize) << 20);
        std::memcpy(out, &descriptor, 4);
        out += 4;
    }
    if (!m_Values.empty())
        std::memcpy(out, m_Values.data(), m_Values.size() * sizeof(float));
    out += m_Values.size() * sizeof(float);
    const uint32_t trailer[2] = { GetHashWord(), 0 };
    std::memcpy(out, trailer, sizeof(trailer));
}

bool ShaderPropertySheet::ReadCopied(const void* data, uint64_t size)
{
    using namespace shaderpropertysheet_copied;
    if (!m_Properties.empty() || data == nullptr || size < kHeaderBytes + kTrailerBytes)
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint32_t header[6];
    std::memcpy(header, in, sizeof(header));
    const uint64_t count = static_cast<uint64_t>(header[0]) + header[1] + header[2] + header[3];
    const uint64_t valueFloats = header[4];
    if (size != kHeaderBytes + count * 8 + valueFloats * sizeof(float) + kTrailerBytes)
        return false;
    const uint8_t* names = in + kHeaderBytes;
    const uint8_t* descriptors = names + count * 4;
    const float* values = reinterpret_cast<const float*>(descriptors + count * 4);
    // Every property's values must lie inside the value block.
    uint64_t index = 0;
    for (int kind = 0; kind < 4; ++kind)
        for (uint32_t i = 0; i < header[kind]; ++i, ++index)
        {
            uint32_t descriptor;
            std::memcpy(&descriptor, descriptors + index * 4, 4);
            const uint32_t offset = descriptor & kMaxOffset, arraySize = (descriptor >> 20) & kMaxArraySize;
            const uint64_t floats = static_cast<uint64_t>(arraySize) * ShaderPropertyElementFloats(static_cast<ShaderPropertyKind>(kind));
            if (arraySize == 0 || offset + floats > valueFloats)
                return false;
        }
    Reserve(static_cast<size_t>(count), static_cast<size_t>(valueFloats * sizeof(float)));
    index = 0;
    for (int kind = 0; kind < 4; ++kind)
        for (uint32_t i = 0; i < header[kind]; ++i, ++index)
        {
            int32_t nameID;
            uint32_t descriptor;
            std::memcpy(&nameID, names + index * 4, 4);
            std::memcpy(&descriptor, descriptors + index * 4, 4);
            const uint32_t offset = descriptor & kMaxOffset, arraySize = (descriptor >> 20) & kMaxArraySize;
            const ShaderPropertyKind k = static_cast<ShaderPropertyKind>(kind);
            float* destination = AddArray(nameID, k, static_cast<int32_t>(arraySize));
            const int at = FindProperty(nameID, k);
            const uint32_t floats = std::min<uint32_t>(arraySize, static_cast<uint32_t>(m_Properties[static_cast<size_t>(at)].arraySize)) *
                                    static_cast<uint32_t>(ShaderPropertyElementFloats(k));
            std::memcpy(destination, reinterpret_cast<const uint8_t*>(values) + static_cast<size_t>(offset) * sizeof(float), floats * sizeof(float));
        }
    return true;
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
