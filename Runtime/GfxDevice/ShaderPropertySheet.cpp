/*
 * Stores named shader properties in three arrays: names, descriptors and one byte block of values.
 * Names and descriptors run in parallel, grouped by kind, and m_Ranges marks where each kind
 * begins, so an insertion shifts the indices behind it while value offsets hold. Setters find or
 * add an entry and then write its bytes; a texture also refers to up to three vector properties,
 * its companions. The setters leave the stored hashes alone, so ComputeHash has to follow the last
 * change. A derived sheet queues new vectors and merges them in one pass, and a value source
 * answers parameter lookups from a sheet.
 */
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/Math/ColorUtility.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace shaderpropertysheet_detail
{
// Null until a describer is installed; SetTexture then binds as if it had been given no texture.
std::atomic<SheetTextureDescriber> s_Describer{ nullptr };
std::atomic<GlobalPropertySheetQuery> s_GlobalSheetQuery{ nullptr };

// Indexed by the companion constants below, so both must keep the same order. A texture named
// _MainTex has its scale and offset in _MainTex_ST.
const char* const kCompanionSuffixes[3] = { "_ST", "_TexelSize", "_HDR" };
enum
{
    kCompanionST = 0,
    kCompanionTexelSize = 1,
    kCompanionHDR = 2
};

bool LinearColorSpace() { return GetColorSpace() == 1; }

void NoTextureDecode(float out[4]) { GetTextureDecodeValues(0, false, out); }

// Anything but the first two constants selects the HDR index, so callers check the range of an
// outside value first.
int32_t& CompanionField(SheetTextureValue& value, int which)
{
    return which == kCompanionST ? value.scaleOffsetIndex : (which == kCompanionTexelSize ? value.texelSizeIndex : value.hdrIndex);
}
// The cast only reaches the selector above; the field is read and returned by value.
int32_t CompanionField(const SheetTextureValue& value, int which) { return CompanionField(const_cast<SheetTextureValue&>(value), which); }

SheetTextureValue NewTextureValue()
{
    SheetTextureValue v;
    v.binding = TextureBinding{ 0, 0, kTexDimAny, 0, -1 };
    // -1 means no companion yet; SetCompanion then looks the vector up by name or adds it.
    v.scaleOffsetIndex = v.texelSizeIndex = v.hdrIndex = -1;
    return v;
}

[[gnu::noinline, gnu::cold]] void ReportSheetFull(FastPropertyName what)
{
    const core::string message = FormatString("Shader property sheet is full (1 MB of values): property (%s) is not added.", what.GetName());
    ErrorString(message.c_str());
}

void WarnArrayCap(FastPropertyName name, int32_t count)
{
    const core::string message =
        FormatString("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", name.GetName(), count, static_cast<int>(kMaxPropertyArraySize));
    WarningString(message.c_str());
}
} // namespace shaderpropertysheet_detail

using namespace shaderpropertysheet_detail;

uint32_t GetPropertyElementSize(PropertyValueKind kind)
{
    // In kind order: float, vector, matrix, texture, buffer. A texture's 32 bytes are a whole
    // SheetTextureValue, companion indices included. A kind out of range has size 0.
    static const uint32_t kSizes[kShaderPropKindCount] = { 4, 16, 64, 32, 4 };
    return kind >= 0 && kind < kShaderPropKindCount ? kSizes[kind] : 0;
}

TextureID MakeDeviceTextureSlot(const TextureBinding& value, int32_t textureUnit, int32_t samplerUnit, DeviceTextureSlot& out)
{
    out.unit = static_cast<uint32_t>(textureUnit);
    out.samplerFlags = static_cast<uint32_t>(samplerUnit);
    // ID 0 means nothing is bound, so the default texture of the binding's dimension takes its
    // place.
    out.textureID = value.textureID != 0 ? value.textureID : GetDefaultTextureID(value.dimension);
    return out.textureID;
}

// Hands back the describer that was installed before, so a caller can put it back later.
SheetTextureDescriber SetSheetTextureDescriber(SheetTextureDescriber describer) { return s_Describer.exchange(describer); }

void SetGlobalPropertySheetQuery(GlobalPropertySheetQuery query) { s_GlobalSheetQuery.store(query); }

ShaderPropertySheet* FindGlobalPropertySheet()
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // stores a new one in between.
    const GlobalPropertySheetQuery query = s_GlobalSheetQuery.load();
    return query != nullptr ? query() : nullptr;
}

// ---- Construction

ShaderPropertySheet::ShaderPropertySheet(MemLabelIdentifier label) : m_Names(label), m_Descriptors(label), m_Values(label), m_Label(label) {}

ShaderPropertySheet::ShaderPropertySheet(const ShaderPropertySheet& other, MemLabelIdentifier label)
    : m_Names(label), m_Descriptors(label), m_Values(label), m_Label(label)
{
    // The label is this sheet's own; CopyFrom brings over contents and hashes but not the other
    // sheet's label.
    CopyFrom(other);
}

ShaderPropertySheet::~ShaderPropertySheet() = default;

ShaderPropertySheet* ShaderPropertySheet::Create(MemLabelIdentifier label)
{
    void* block = AllocateLabelled(sizeof(ShaderPropertySheet), label, alignof(ShaderPropertySheet), __FILE__, __LINE__);
    return new (block) ShaderPropertySheet(label);
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other)
{
    if (&other == this)
        return;
    std::memcpy(m_Ranges, other.m_Ranges, sizeof(m_Ranges));
    std::memcpy(m_KindNameBits, other.m_KindNameBits, sizeof(m_KindNameBits));
    m_Names.assign(other.m_Names.begin(), other.m_Names.end());
    m_Descriptors.assign(other.m_Descriptors.begin(), other.m_Descriptors.end());
    m_Values.assign(other.m_Values.begin(), other.m_Values.end());
    // The hashes come over as stored, not recomputed: if the source changed after its last
    // ComputeHash, the copy holds the same outdated pair.
    m_Hash = other.m_Hash;
    m_PartialHash = other.m_PartialHash;
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_Ranges, 0, sizeof(m_Ranges));
    std::memset(m_KindNameBits, 0, sizeof(m_KindNameBits));
    m_Hash = m_PartialHash = 0;
    // After ReadFlat the arrays are views of the caller's bytes, so they are replaced with empty
    // owned ones even when memory should be kept. ReadFlat switches all three arrays together,
    // which is why testing the names is enough.
    if (keepMemory && m_Names.owns_data())
    {
        m_Names.clear();
        m_Descriptors.clear();
        m_Values.clear();
        return;
    }
    m_Names = dynamic_array<int32_t>(m_Label);
    m_Descriptors = dynamic_array<PropertyDescriptor>(m_Label);
    m_Values = dynamic_array<uint8_t, 16>(m_Label);
}

void ShaderPropertySheet::ReserveProperties(size_t count)
{
    m_Names.reserve(count);
    m_Descriptors.reserve(count);
}

void ShaderPropertySheet::ReserveValueBytes(size_t bytes) { m_Values.reserve(bytes); }

// ---- Lookup

void ShaderPropertySheet::RebuildNameBits()
{
    // The flat form carries no name bits, so ReadFlat rebuilds them here: each kind's mask is the
    // OR of its names' bits, the same value AddProperty builds up one name at a time.
    for (int k = 0; k < kShaderPropKindCount; ++k)
    {
        uint64_t bits = 0;
        for (int i = m_Ranges[k]; i < m_Ranges[k + 1]; ++i)
            bits |= NameBit(m_Names[static_cast<size_t>(i)]);
        m_KindNameBits[k] = bits;
    }
}

bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    // Searches every kind, since a name may be stored as a float, a vector or anything else.
    for (int i = 0; i < GetPropertyCount(); ++i)
        if (m_Names[static_cast<size_t>(i)] == name.index)
            return true;
    return false;
}

PropertyValueKind ShaderPropertySheet::GetKind(int index) const
{
    int kind = 0;
    // Empty kinds are stepped over because their begin equals their end. With ranges 0, 2, 2, 5,
    // 5, 5, index 2 passes the floats and the empty vectors and is a matrix.
    while (kind < kShaderPropKindCount - 1 && index >= m_Ranges[kind + 1])
        ++kind;
    return static_cast<PropertyValueKind>(kind);
}

// ---- Building

inline int ShaderPropertySheet::AppendValueBytes(uint32_t bytes, FastPropertyName what)
{
    // Values get no padding: a vector added after a single float starts at byte 4. Each element
    // size is a multiple of 4, so each offset is too.
    const size_t offset = m_Values.size();
    // The descriptor keeps 20 bits of offset: a value starting past them would alias another.
    if (offset > kPropertyOffsetMask)
    {
        ReportSheetFull(what);
        return -1;
    }
    // The new bytes are written by the caller right away; the block doubles as it grows.
    const size_t needed = offset + bytes;
    // Growing may move the block, so a pointer from GetValuePointer must not be kept across an
    // added property; an offset may. With 64 bytes used of 64, adding 16 reserves 128.
    if (needed > m_Values.capacity())
        m_Values.reserve(std::max(m_Values.capacity() * 2, needed));
    m_Values.resize_uninitialized(needed);
    return static_cast<int>(offset);
}

// Inserts at the end of the kind's range and returns the index, or -1 for an invalid kind or a
// full sheet. It does not look for an existing entry of that name, and it leaves the value bytes
// unwritten, so the caller must fill them.
int ShaderPropertySheet::AddProperty(FastPropertyName name, PropertyValueKind kind, int32_t arraySize)
{
    if (kind < 0 || kind >= kShaderPropKindCount)
        return -1;
    if (arraySize < 1)
        arraySize = 1;
    if (arraySize > static_cast<int32_t>(kMaxPropertyArraySize))
    {
        WarnArrayCap(name, arraySize);
        arraySize = kMaxPropertyArraySize;
    }
    // The bytes are taken before ranges, name bits or arrays change, so a full sheet is left as it
    // was.
    const int offset = AppendValueBytes(GetPropertyElementSize(kind) * static_cast<uint32_t>(arraySize), name);
    if (offset < 0)
        return -1;
    // Adding a vector to ranges 0, 1, 1, 1, 1, 1 gives index 1 and ranges 0, 1, 2, 2, 2, 2; each
    // later kind starts one further on.
    const int index = m_Ranges[kind + 1];
    for (int k = kind + 1; k <= kShaderPropKindCount; ++k)
        m_Ranges[k]++;
    m_KindNameBits[kind] |= NameBit(name.index);
    const size_t needed = m_Names.size() + 1;
    if (m_Names.capacity() < needed)
    {
        // Both arrays get the same room, as they gain one element each per property.
        const size_t grown = std::max(m_Names.capacity() * 2, needed);
        m_Names.reserve(grown);
        m_Descriptors.reserve(grown);
    }
    // The gamma and companion flags start clear; callers OR them in afterwards.
    const PropertyDescriptor descriptor = static_cast<uint32_t>(offset) | (static_cast<uint32_t>(arraySize) << kPropertyArraySizeShift);
    // Sheets are mostly built kind by kind, so the new entry usually goes at the end.
    if (static_cast<size_t>(index) == m_Names.size())
    {
        m_Names.push_back(name.index);
        m_Descriptors.push_back(descriptor);
    }
    else
    {
        m_Names.insert(m_Names.begin() + index, name.index);
        m_Descriptors.insert(m_Descriptors.begin() + index, descriptor);
    }
    return index;
}

int ShaderPropertySheet::FindOrAddProperty(FastPropertyName name, PropertyValueKind kind, int32_t arraySize, uint32_t flags)
{
    // kSheetAppend skips the search, so the caller must know the name is new to this kind;
    // otherwise a second entry is added. On a found property, arraySize is ignored and the stored
    // size stays.
    if ((flags & kSheetAppend) == 0)
    {
        const int found = FindPropertyIndex(name, kind);
        if (found >= 0)
            return found;
    }
    return AddProperty(name, kind, arraySize);
}

// ---- Colour space

void ShaderPropertySheet::ConvertOnStore(float* values, int count, bool gamma) const
{
    // Gamma-marked values are kept linear while the linear colour space is in use, so the bytes
    // can be handed out as they lie; GetFloat and GetVector convert them back. In the other colour
    // space they are stored as given.
    if (!gamma || !LinearColorSpace())
        return;
    for (int i = 0; i < count; ++i)
        values[i] = GammaToLinearSpace(values[i]);
}

// ---- Setting

void ShaderPropertySheet::SetFloatFull(FastPropertyName name, float value, uint32_t flags)
{
    const int index = FindOrAddProperty(name, kShaderPropFloat, 1, flags);
    if (index < 0)
        return;
    if (flags & kSheetGammaColor)
        m_Descriptors[static_cast<size_t>(index)] |= kPropertyGammaFlag;
    // Tests the descriptor rather than the argument: once a property is marked as gamma, later
    // sets without kSheetGammaColor are converted too.
    ConvertOnStore(&value, 1, (GetDescriptor(index) & kPropertyGammaFlag) != 0);
    std::memcpy(GetValuePointer(index), &value, 4);
}

void ShaderPropertySheet::SetVectorFull(FastPropertyName name, const float value[4], uint32_t flags)
{
    const int index = FindOrAddProperty(name, kShaderPropVector, 1, flags);
    if (index < 0)
        return;
    if (flags & kSheetGammaColor)
        m_Descriptors[static_cast<size_t>(index)] |= kPropertyGammaFlag;
    // A local copy, because the caller's array is const and the conversion works in place.
    float v[4] = { value[0], value[1], value[2], value[3] };
    ConvertOnStore(v, 3, (GetDescriptor(index) & kPropertyGammaFlag) != 0); // alpha stays as it is
    std::memcpy(GetValuePointer(index), v, 16);
}

// Reads the whole vector, replaces one component and writes it back. The other components of an
// existing vector are already in stored form and are copied untouched; only the new value is
// converted. When the vector is missing, fallback supplies the rest.
void ShaderPropertySheet::SetVectorComponent(FastPropertyName name, int component, float value, const float fallback[4], uint32_t flags)
{
    if (component < 0 || component > 3)
        return;
    int index = FindPropertyIndex(name, kShaderPropVector);
    float v[4];
    if (index >= 0)
        std::memcpy(v, GetValuePointer(index), 16);
    else
    {
        index = AddProperty(name, kShaderPropVector, 1);
        if (index < 0)
            return;
        std::memcpy(v, fallback, 16);
        // Setting the alpha of a new colour leaves its whole fallback as authored.
        if (component != 3)
            ConvertOnStore(v, 3, (flags & kSheetGammaColor) != 0);
    }
    if (flags & kSheetGammaColor)
        m_Descriptors[static_cast<size_t>(index)] |= kPropertyGammaFlag;
    // Component 3 is alpha, which is never converted.
    if (component != 3)
        ConvertOnStore(&value, 1, (GetDescriptor(index) & kPropertyGammaFlag) != 0);
    v[component] = value;
    std::memcpy(GetValuePointer(index), v, 16);
}

void ShaderPropertySheet::SetMatrixFull(FastPropertyName name, const Matrix4x4f& value, uint32_t flags)
{
    const int index = FindOrAddProperty(name, kShaderPropMatrix, 1, flags);
    // Matrices are copied as 64 raw bytes; of the flags, only kSheetAppend has an effect here.
    if (index >= 0)
        std::memcpy(GetValuePointer(index), value.GetPtr(), 64);
}

void ShaderPropertySheet::SetBuffer(FastPropertyName name, uint32_t handle, uint32_t flags)
{
    const int index = FindOrAddProperty(name, kShaderPropBuffer, 1, flags);
    if (index >= 0)
        std::memcpy(GetValuePointer(index), &handle, 4);
}

// Writes count elements and returns the property's index, or -1 when count is not positive or the
// sheet is full. The first set fixes the array size. Null data writes zeros, and no colour
// conversion takes place.
int ShaderPropertySheet::SetArray(FastPropertyName name, PropertyValueKind kind, const void* data, int32_t count)
{
    if (count <= 0)
        return -1;
    // Capped before the lookup, so AddProperty does not warn a second time and no more than the
    // capped size is copied.
    if (count > static_cast<int32_t>(kMaxPropertyArraySize))
    {
        WarnArrayCap(name, count);
        count = kMaxPropertyArraySize;
    }
    const int index = FindOrAddProperty(name, kind, count, 0);
    if (index < 0)
        return -1;
    // The entry cannot grow, because other values may follow it in the block. If 4 vectors were
    // stored first, a set of 6 copies 4, or 64 bytes; a set of 2 overwrites 32 bytes, leaves
    // elements 2 and 3 as they were and keeps the size at 4.
    const int32_t existing = GetArraySize(index);
    if (existing < count)
    {
        const core::string message =
            FormatString("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.", name.GetName(), count, existing);
        WarningString(message.c_str());
        count = existing;
    }
    const size_t bytes = static_cast<size_t>(count) * GetPropertyElementSize(kind);
    if (data != nullptr)
        std::memcpy(GetValuePointer(index), data, bytes);
    else
        std::memset(GetValuePointer(index), 0, bytes);
    return index;
}

int ShaderPropertySheet::ReserveArray(FastPropertyName name, PropertyValueKind kind, int32_t count)
{
    if (count <= 0)
        return -1;
    if (count > static_cast<int32_t>(kMaxPropertyArraySize))
    {
        WarnArrayCap(name, count);
        count = kMaxPropertyArraySize;
    }
    // An existing array is returned with its own size and contents, whatever count asks for, so a
    // caller that fills it must go by GetArraySize.
    const int found = FindPropertyIndex(name, kind);
    if (found >= 0)
        return found;
    const int index = AddProperty(name, kind, count);
    // AddProperty leaves the bytes unwritten, so a new array is zeroed here.
    if (index >= 0)
        std::memset(GetValuePointer(index), 0, static_cast<size_t>(count) * GetPropertyElementSize(kind));
    return index;
}

// ---- Textures

int ShaderPropertySheet::FindOrAddTexture(FastPropertyName name)
{
    const int found = FindPropertyIndex(name, kShaderPropTexture);
    if (found >= 0)
        return found;
    const int index = AddProperty(name, kShaderPropTexture, 1);
    if (index < 0)
        return -1;
    // From here on the texture is tracked by offset, not index. In an empty sheet it starts at
    // index 0 and ends at 3, once three vectors stand before it, and the value block may move as
    // well; the offset outlives both.
    const uint32_t offset = GetDescriptorOffset(GetDescriptor(index));
    const SheetTextureValue value = NewTextureValue();
    // Must be written before the companions are set, because SetCompanion reads the value back and
    // relies on the -1 indices.
    std::memcpy(m_Values.data() + offset, &value, sizeof(value));
    // The companions are appended in this order, so all three exist afterwards.
    const float st[4] = { 1, 1, 0, 0 };
    const float texel[4] = { 1, 1, 1, 1 };
    float hdr[4];
    NoTextureDecode(hdr);
    SetCompanion(offset, kCompanionST, st);
    SetCompanion(offset, kCompanionTexelSize, texel);
    SetCompanion(offset, kCompanionHDR, hdr);
    // Adding the companions moved the texture's index, not its value.
    return FindPropertyIndex(name, kShaderPropTexture);
}

int ShaderPropertySheet::AddTextureFromDefault(FastPropertyName name, int32_t declaredDimension, FastPropertyName defaultName)
{
    const int index = FindOrAddTexture(name);
    if (index < 0)
        return -1;
    // Nothing is added after this point, so the reference into the value block stays valid. The
    // bound texture ID is left alone.
    SheetTextureValue& value = *reinterpret_cast<SheetTextureValue*>(GetValuePointer(index));
    value.binding.declaredDimension = declaredDimension;
    value.binding.extra = defaultName.index;
    return index;
}

// Writes one companion vector of the texture whose value starts at textureOffset, adding or
// adopting the vector if none is linked. The link is an index within the vector range: new floats
// shift the whole range and new vectors go to its end, so neither breaks it. For a range that
// begins at 2, link 3 is property 5; after one more float it is property 6.
void ShaderPropertySheet::SetCompanion(uint32_t textureOffset, int which, const float value[4])
{
    // A copy, since adding the vector below may move the value block.
    SheetTextureValue texture;
    std::memcpy(&texture, m_Values.data() + textureOffset, sizeof(texture));
    int32_t relative = CompanionField(texture, which);
    int vectorIndex = relative >= 0 ? m_Ranges[kShaderPropVector] + relative : -1;
    if (vectorIndex < 0 || vectorIndex >= m_Ranges[kShaderPropVector + 1])
    {
        // The owning texture's name: the property whose value starts at the offset.
        FastPropertyName textureName;
        // The offset identifies the texture, because no two properties share value bytes.
        for (int i = m_Ranges[kShaderPropTexture]; i < m_Ranges[kShaderPropTexture + 1]; ++i)
            if (GetDescriptorOffset(m_Descriptors[static_cast<size_t>(i)]) == textureOffset)
                textureName = GetName(i);
        core::string companionName(textureName.GetName());
        companionName += kCompanionSuffixes[which];
        const FastPropertyName handle = FastPropertyName::IndexOf(companionName.c_str());
        // With no flags the name is searched first, so a _MainTex_ST vector set earlier by hand is
        // adopted and its value overwritten.
        vectorIndex = FindOrAddProperty(handle, kShaderPropVector, 1, 0);
        // On a full sheet the texture's link stays unchanged and the value is dropped.
        if (vectorIndex < 0)
            return;
        m_Descriptors[static_cast<size_t>(vectorIndex)] |= kPropertyCompanionFlag;
        CompanionField(texture, which) = vectorIndex - m_Ranges[kShaderPropVector];
        // The link is written back at the same offset, which holds even if the block has moved.
        std::memcpy(m_Values.data() + textureOffset, &texture, sizeof(texture));
    }
    // Written raw: companions get no colour conversion here.
    std::memcpy(GetValuePointer(vectorIndex), value, 16);
}

// Null for a kind of companion that does not exist, one that is not linked, or a link past the
// vector range. The pointer goes straight into the value block, so copy from it before adding any
// property.
const float* ShaderPropertySheet::GetTextureCompanion(int textureIndex, int which) const
{
    if (which < 0 || which > 2)
        return nullptr;
    SheetTextureValue value = GetTextureValue(textureIndex);
    const int32_t relative = CompanionField(value, which);
    const int vectorIndex = m_Ranges[kShaderPropVector] + relative;
    if (relative < 0 || vectorIndex >= m_Ranges[kShaderPropVector + 1])
        return nullptr;
    return GetValues<float>(vectorIndex);
}

void ShaderPropertySheet::SetTexture(FastPropertyName name, const Texture* texture)
{
    const int index = FindOrAddTexture(name);
    if (index < 0)
        return;
    ShaderTextureDescription description;
    const SheetTextureDescriber describe = s_Describer.load();
    // A null texture, a missing describer and a describer that answers false all end the same way:
    // ID 0 with neutral texel size and decode values. The scale and offset companion is not
    // touched, so it survives a change of texture.
    const bool described = texture != nullptr && describe != nullptr && describe(*texture, false, description);
    BindTextureObject(index, described ? &description : nullptr, name);
}

void ShaderPropertySheet::SetTextureWithScaleOffset(FastPropertyName name, const Texture* texture, const float scale[2], const float offset[2])
{
    SetTexture(name, texture);
    SetTextureScaleOffset(name, scale, offset);
}

void ShaderPropertySheet::SetTextureAsSampledWithScaleOffset(FastPropertyName name, const Texture* texture, const float scale[2],
                                                             const float offset[2])
{
    const int index = FindOrAddTexture(name);
    if (index < 0)
        return;
    ShaderTextureDescription description;
    const SheetTextureDescriber describe = s_Describer.load();
    // The one difference from SetTextureWithScaleOffset is the true passed to the describer.
    const bool described = texture != nullptr && describe != nullptr && describe(*texture, true, description);
    BindTextureObject(index, described ? &description : nullptr, name);
    SetTextureScaleOffset(name, scale, offset);
}

void ShaderPropertySheet::SetTextureID(FastPropertyName name, TextureID id, int32_t dimension, uint32_t bindingWord)
{
    int index = FindPropertyIndex(name, kShaderPropTexture);
    if (index < 0)
    {
        index = AddProperty(name, kShaderPropTexture, 1);
        if (index < 0)
            return;
        // Unlike FindOrAddTexture, this adds no companions. Their links stay -1, and SetCompanion
        // makes each one when a later setter writes it. Companions of an existing texture keep
        // their values.
        const SheetTextureValue value = NewTextureValue();
        std::memcpy(GetValuePointer(index), &value, sizeof(value));
    }
    SetTextureBinding(reinterpret_cast<SheetTextureValue*>(GetValuePointer(index))->binding, id, dimension, bindingWord, name);
}

void ShaderPropertySheet::SetTextureFromID(FastPropertyName name, TextureID id, int32_t width, int32_t height, float texelWidth, float texelHeight)
{
    const int index = FindOrAddTexture(name);
    if (index < 0)
        return;
    const uint32_t offset = GetDescriptorOffset(GetDescriptor(index));
    SetTextureBinding(reinterpret_cast<SheetTextureValue*>(m_Values.data() + offset)->binding, id, id != 0 ? kTexDim2D : 0, 0, name);
    // Texel size is stored as texel width, texel height, width, height: a 256 by 128 texture
    // passed with 1/256 and 1/128 has 256 and 128 in the last two. With ID 0 it is all ones.
    float texel[4] = { 1, 1, 1, 1 };
    if (id != 0)
    {
        texel[0] = texelWidth;
        texel[1] = texelHeight;
        texel[2] = static_cast<float>(width);
        texel[3] = static_cast<float>(height);
    }
    float hdr[4];
    NoTextureDecode(hdr);
    SetCompanion(offset, kCompanionTexelSize, texel);
    SetCompanion(offset, kCompanionHDR, hdr);
}

void ShaderPropertySheet::SetTextureFromDescription(FastPropertyName name, const ShaderTextureDescription* description)
{
    const int index = FindOrAddTexture(name);
    if (index < 0)
        return;
    // A description of ID 0 describes nothing bound.
    BindTextureObject(index, description != nullptr && description->textureID != 0 ? description : nullptr, name);
}

void ShaderPropertySheet::BindTextureObject(int index, const ShaderTextureDescription* description, FastPropertyName name)
{
    const uint32_t offset = GetDescriptorOffset(GetDescriptor(index));
    // This reference points into the value block, so both branches finish the binding before the
    // first SetCompanion, which may move the block.
    TextureBinding& binding = reinterpret_cast<SheetTextureValue*>(m_Values.data() + offset)->binding;
    // A texture object binds what it is, even before it has a device ID (its ID is then 0 and the
    // device's default texture of its dimension stands in), with its own size and decode values.
    if (description != nullptr)
    {
        SetTextureBinding(binding, description->textureID, description->dimension, description->bindingWord, name);
        SetCompanion(offset, kCompanionTexelSize, description->texelSize);
        SetCompanion(offset, kCompanionHDR, description->hdrDecode);
        return;
    }
    SetTextureBinding(binding, 0, 0, 0, name);
    const float texel[4] = { 1, 1, 1, 1 };
    float hdr[4];
    NoTextureDecode(hdr);
    SetCompanion(offset, kCompanionTexelSize, texel);
    SetCompanion(offset, kCompanionHDR, hdr);
}

// Copies the value as it is, companion links included, so those links must fit this sheet's own
// vector range. For a texture of another sheet, CopyTextureProperty resets them instead.
void ShaderPropertySheet::SetTextureValue(FastPropertyName name, const SheetTextureValue& value)
{
    int index = FindPropertyIndex(name, kShaderPropTexture);
    if (index < 0)
        index = AddProperty(name, kShaderPropTexture, 1);
    if (index >= 0)
        std::memcpy(GetValuePointer(index), &value, sizeof(value));
}

void ShaderPropertySheet::SetTextureScaleOffset(FastPropertyName name, const float scale[2], const float offset[2])
{
    const int index = FindOrAddTexture(name);
    if (index < 0)
        return;
    float st[4] = { scale[0], scale[1], offset[0], offset[1] };
    // Scale and offset are snapped separately, and only when both of their components are within a
    // millionth of neutral: scale 1.0000005, 1 becomes exactly 1, 1, while 1.0000005, 2 stays.
    // Rounding noise then does not change the value bytes and with them the hash.
    if (std::fabs(scale[0] - 1.0f) <= 1e-6f && std::fabs(scale[1] - 1.0f) <= 1e-6f)
        st[0] = st[1] = 1.0f;
    if (std::fabs(offset[0]) <= 1e-6f && std::fabs(offset[1]) <= 1e-6f)
        st[2] = st[3] = 0.0f;
    SetCompanion(GetDescriptorOffset(GetDescriptor(index)), kCompanionST, st);
}

void ShaderPropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    const int index = FindOrAddTexture(name);
    if (index < 0)
        return;
    // Components 0 and 1 are the scale, 2 and 3 the offset. This neutral value serves when the
    // texture has no linked scale and offset yet.
    float st[4] = { 1, 1, 0, 0 };
    if (const float* current = GetTextureCompanion(index, kCompanionST))
        std::memcpy(st, current, 16);
    st[component] = value;
    const float scale[2] = { st[0], st[1] };
    const float offset[2] = { st[2], st[3] };
    // Goes through the full setter so that the same snapping applies.
    SetTextureScaleOffset(name, scale, offset);
}

void ShaderPropertySheet::CopyTextureProperty(const ShaderPropertySheet& source, FastPropertyName name)
{
    const int from = source.FindPropertyIndex(name, kShaderPropTexture);
    if (from < 0)
        return;
    const int index = FindOrAddTexture(name);
    if (index < 0)
        return;
    const SheetTextureValue sourceValue = source.GetTextureValue(from);
    SheetTextureValue value = GetTextureValue(index);
    value.binding = sourceValue.binding;
    // The source's links count from its own vector range and mean nothing here. The vectors below
    // are copied by name, and SetCompanion searches by name when it meets -1.
    value.scaleOffsetIndex = value.texelSizeIndex = value.hdrIndex = -1;
    std::memcpy(GetValuePointer(index), &value, sizeof(value));
    for (int which = 0; which < 3; ++which)
    {
        const int32_t relative = CompanionField(sourceValue, which);
        const int sourceVector = source.m_Ranges[kShaderPropVector] + relative;
        // A companion the source never linked is skipped, and this sheet's own vector of that
        // name, if there is one, stays.
        if (relative < 0 || sourceVector >= source.m_Ranges[kShaderPropVector + 1])
            continue;
        const FastPropertyName companion = source.GetName(sourceVector);
        SetVector(companion, source.GetValues<float>(sourceVector));
        const int here = FindPropertyIndex(companion, kShaderPropVector);
        // Only the two flags carry over; the offset and size bits of the source's descriptor
        // belong to its own value block.
        if (here >= 0)
            m_Descriptors[static_cast<size_t>(here)] |= source.GetDescriptor(sourceVector) & (kPropertyGammaFlag | kPropertyCompanionFlag);
    }
}

void ShaderPropertySheet::RemoveTextureReferences(TextureID id)
{
    for (int i = m_Ranges[kShaderPropTexture]; i < m_Ranges[kShaderPropTexture + 1]; ++i)
    {
        SheetTextureValue* value = reinterpret_cast<SheetTextureValue*>(GetValuePointer(i));
        // Only the ID goes. The dimension stays, so MakeDeviceTextureSlot then picks the default
        // texture of the right dimension.
        if (value->binding.textureID == id)
            value->binding.textureID = 0;
    }
}

// ---- Reading

float ShaderPropertySheet::GetFloat(int index) const
{
    float value;
    std::memcpy(&value, GetValuePointer(index), 4);
    // Undoes ConvertOnStore, so the caller gets back the value as it was set, up to rounding. Code
    // that needs the stored form reads the bytes instead.
    if ((GetDescriptor(index) & kPropertyGammaFlag) && LinearColorSpace())
        value = LinearToGammaSpace(value);
    return value;
}

void ShaderPropertySheet::GetVector(int index, float out[4]) const
{
    std::memcpy(out, GetValuePointer(index), 16);
    // Three components only, matching the store, which leaves alpha alone.
    if ((GetDescriptor(index) & kPropertyGammaFlag) && LinearColorSpace())
        for (int i = 0; i < 3; ++i)
            out[i] = LinearToGammaSpace(out[i]);
}

// ---- Hashing and the flat form

uint32_t ShaderPropertySheet::CalculateHash() const
{
    // Computes without storing, which keeps it const; ComputeHash does the same sums and keeps
    // them. An empty sheet hashes to 0.
    if (GetPropertyCount() == 0)
        return 0;
    uint32_t partial = XxHash32(m_Names.data(), m_Names.size() * 4, kXxHash32EngineSeed);
    partial = XxHash32(m_Descriptors.data(), m_Descriptors.size() * 4, partial);
    return XxHash32(m_Values.data(), m_Values.size(), partial);
}

uint32_t ShaderPropertySheet::ComputeHash()
{
    if (GetPropertyCount() == 0)
    {
        m_Hash = m_PartialHash = 0;
        return 0;
    }
    // Each hash seeds the next: names, then descriptors, then values. The partial hash stops
    // before the values, so sheets with the same layout share it whatever they hold. Order counts:
    // two floats added the other way round give different name bytes.
    m_PartialHash = XxHash32(m_Names.data(), m_Names.size() * 4, kXxHash32EngineSeed);
    m_PartialHash = XxHash32(m_Descriptors.data(), m_Descriptors.size() * 4, m_PartialHash);
    m_Hash = XxHash32(m_Values.data(), m_Values.size(), m_PartialHash);
    return m_Hash;
}

// The fixed 32 bytes are 24 of ranges in front and 8 of hashes at the end; each property adds 4
// for its name and 4 for its descriptor. One float and one vector take 32 + 16 + 20 = 68 bytes.
size_t ShaderPropertySheet::GetFlatSize() const { return 32 + 8 * static_cast<size_t>(GetPropertyCount()) + m_Values.size(); }

// Writes exactly GetFlatSize bytes in the order ReadFlat expects: ranges, names, descriptors,
// values, hash, partial hash. The hashes go out as last stored, so call ComputeHash first if the
// sheet has changed.
void ShaderPropertySheet::WriteFlat(void* destination) const
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t n = static_cast<size_t>(GetPropertyCount());
    std::memcpy(out, m_Ranges, 24);
    out += 24;
    // An empty array may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0)
    {
        std::memcpy(out, m_Names.data(), n * 4);
        std::memcpy(out + n * 4, m_Descriptors.data(), n * 4);
    }
    out += n * 8;
    if (!m_Values.empty())
        std::memcpy(out, m_Values.data(), m_Values.size());
    out += m_Values.size();
    std::memcpy(out, &m_Hash, 4);
    std::memcpy(out + 4, &m_PartialHash, 4);
}

bool ShaderPropertySheet::ReadFlat(const void* data, size_t size)
{
    // Cleared first, so a read that fails leaves an empty sheet and not the former contents.
    Clear(false);
    if (data == nullptr || size < 32)
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    int32_t ranges[kShaderPropKindCount + 1];
    std::memcpy(ranges, in, sizeof(ranges));
    // Starting at 0 and never falling, the ranges cannot be negative, so the count below converts
    // to unsigned without change.
    if (ranges[0] != 0)
        return false;
    for (int k = 0; k < kShaderPropKindCount; ++k)
        if (ranges[k + 1] < ranges[k])
            return false;
    const uint64_t n = static_cast<uint64_t>(ranges[kShaderPropKindCount]);
    // The product is done in 64 bits, where even the largest count times 8 cannot overflow.
    if (32 + n * 8 > size)
        return false;
    // The form does not store the value block's length; it is whatever remains. A size of 68 with
    // two properties leaves 20 bytes.
    const size_t valueBytes = size - 32 - static_cast<size_t>(n) * 8;
    const uint8_t* names = in + 24;
    const uint8_t* descriptors = names + n * 4;
    const uint8_t* values = descriptors + n * 4;
    // Every property's values lie inside the value block.
    for (int k = 0; k < kShaderPropKindCount; ++k)
        for (int32_t i = ranges[k]; i < ranges[k + 1]; ++i)
        {
            PropertyDescriptor d;
            std::memcpy(&d, descriptors + static_cast<size_t>(i) * 4, 4);
            // A vector array of 2 at offset 16 ends at 48, so the block must hold at least 48
            // bytes.
            const uint64_t end = GetDescriptorOffset(d) + static_cast<uint64_t>(GetDescriptorArraySize(d)) *
                                                              GetPropertyElementSize(static_cast<PropertyValueKind>(k));
            if (GetDescriptorArraySize(d) == 0 || end > valueBytes)
                return false;
        }
    // The views need 4-byte aligned names and descriptors: the command stream keeps its data so.
    if ((reinterpret_cast<uintptr_t>(in) & 3u) != 0)
        return false;
    // Members change only after all checks have passed. The three arrays then view the caller's
    // bytes without copying them, so that memory must outlive the sheet or its next Clear.
    std::memcpy(m_Ranges, ranges, sizeof(ranges));
    m_Names.assign_external(reinterpret_cast<int32_t*>(const_cast<uint8_t*>(names)), reinterpret_cast<int32_t*>(const_cast<uint8_t*>(names)) + n);
    m_Descriptors.assign_external(reinterpret_cast<PropertyDescriptor*>(const_cast<uint8_t*>(descriptors)),
                                  reinterpret_cast<PropertyDescriptor*>(const_cast<uint8_t*>(descriptors)) + n);
    m_Values.assign_external(const_cast<uint8_t*>(values), const_cast<uint8_t*>(values) + valueBytes);
    // Taken from the data as written, not recomputed.
    std::memcpy(&m_Hash, values + valueBytes, 4);
    std::memcpy(&m_PartialHash, values + valueBytes + 4, 4);
    RebuildNameBits();
    return true;
}

// ---- DynamicPropertySheet

DynamicPropertySheet::DynamicPropertySheet(MemLabelIdentifier label) : ShaderPropertySheet(label), m_Pending(label) {}

// The block is written in place by ApplyToExternalBlock, so it must stay alive for as long as that
// may be called.
DynamicPropertySheet::DynamicPropertySheet(BuiltinShaderParamValues* external, MemLabelIdentifier label)
    : ShaderPropertySheet(label), m_Pending(label), m_External(external)
{
}

DynamicPropertySheet::~DynamicPropertySheet() = default;

int DynamicPropertySheet::ApplyToExternalBlock()
{
    // Merged first, so that vectors set with SetVectorDeferred are in the range walked below.
    CommitPendingProperties();
    if (m_External == nullptr)
        return 0;
    int written = 0;
    for (int i = GetRangeBegin(kShaderPropVector); i < GetRangeEnd(kShaderPropVector); ++i)
    {
        int index = -1;
        if (!FindBuiltinVectorParam(GetName(i).GetName(), &index))
            continue;
        // GetVector converts gamma colours back, so the block receives them as they were set.
        // Names that are no built-in parameter are skipped, and only vectors and matrices are
        // looked at.
        GetVector(i, m_External->GetVector(index));
        ++written;
    }
    for (int i = GetRangeBegin(kShaderPropMatrix); i < GetRangeEnd(kShaderPropMatrix); ++i)
    {
        int index = -1;
        if (!FindBuiltinMatrixParam(GetName(i).GetName(), &index))
            continue;
        m_External->GetMatrix(index) = GetMatrix(i);
        ++written;
    }
    return written;
}

void DynamicPropertySheet::Clear(bool keepMemory)
{
    ShaderPropertySheet::Clear(keepMemory);
    // Pending entries hold offsets into the value block that was just emptied, so they have to go
    // with it.
    if (keepMemory)
        m_Pending.clear();
    else
        m_Pending = dynamic_array<PendingPropertyEntry>(m_Label);
}

void DynamicPropertySheet::SetVectorDeferred(FastPropertyName name, const float value[4], uint32_t flags)
{
    float v[4] = { value[0], value[1], value[2], value[3] };
    if ((flags & kSheetAppend) == 0)
    {
        // A vector already in the sheet is updated in place at once; only a new one is queued.
        const int index = FindPropertyIndex(name, kShaderPropVector);
        if (index >= 0)
        {
            if (flags & kSheetGammaColor)
                m_Descriptors[static_cast<size_t>(index)] |= kPropertyGammaFlag;
            ConvertOnStore(v, 3, (GetDescriptor(index) & kPropertyGammaFlag) != 0);
            std::memcpy(GetValuePointer(index), v, 16);
            return;
        }
    }
    // The value goes into the block now and only its name and descriptor wait, which spares an
    // insertion into the sorted arrays for each call. Until CommitPendingProperties runs, the
    // property has no index.
    const int offset = AppendValueBytes(16, name);
    if (offset < 0)
        return;
    const PropertyDescriptor descriptor =
        static_cast<uint32_t>(offset) | (1u << kPropertyArraySizeShift) | ((flags & kSheetGammaColor) ? kPropertyGammaFlag : 0u);
    m_Pending.push_back(PendingPropertyEntry{ kShaderPropVector, name.index, descriptor });
    ConvertOnStore(v, 3, (flags & kSheetGammaColor) != 0);
    std::memcpy(m_Values.data() + offset, v, 16);
}

void DynamicPropertySheet::CommitPendingProperties()
{
    if (m_Pending.empty())
        return;
    int32_t counts[kShaderPropKindCount] = {};
    // Only floats, vectors and matrices are merged; an entry of another kind is skipped here and
    // again below, so the counts match what is written.
    for (const PendingPropertyEntry& e : m_Pending)
        if (e.kind >= kShaderPropFloat && e.kind <= kShaderPropMatrix)
            counts[e.kind]++;
    int32_t old[kShaderPropKindCount + 1];
    // The old ranges are needed until every entry has moved, so m_Ranges is replaced only after
    // the copy loop.
    std::memcpy(old, m_Ranges, sizeof(old));
    const size_t m = static_cast<size_t>(old[kShaderPropKindCount] + counts[0] + counts[1] + counts[2]);
    if (m_Names.capacity() < m)
        m_Names.reserve(m);
    if (m_Descriptors.capacity() < m)
        m_Descriptors.reserve(m);
    m_Names.resize_uninitialized(m);
    m_Descriptors.resize_uninitialized(m);
    int32_t start[kShaderPropKindCount + 1];
    start[0] = 0;
    // Old ranges 0, 1, 3, 3, 4, 4 with two pending vectors give 0, 1, 5, 5, 6, 6: the texture at
    // index 3 moves to 5, and slots 3 and 4 are free for the new vectors.
    for (int k = 0; k < kShaderPropKindCount; ++k)
        start[k + 1] = start[k] + (old[k + 1] - old[k]) + counts[k];
    // Ranges only ever move towards higher indexes: copy from the last element to the first.
    for (int k = kShaderPropKindCount - 1; k >= 0; --k)
    {
        const int32_t length = old[k + 1] - old[k];
        // A kind that does not move needs no copying; the floats always start at 0 and so never
        // move.
        if (length == 0 || start[k] == old[k])
            continue;
        for (int32_t i = length - 1; i >= 0; --i)
        {
            m_Names[static_cast<size_t>(start[k] + i)] = m_Names[static_cast<size_t>(old[k] + i)];
            m_Descriptors[static_cast<size_t>(start[k] + i)] = m_Descriptors[static_cast<size_t>(old[k] + i)];
        }
    }
    for (int k = 0; k < kShaderPropKindCount; ++k)
        m_Ranges[k + 1] = start[k + 1];
    int32_t next[kShaderPropKindCount];
    // The first free slot of each kind, behind its old entries. New vectors thus land at the end
    // of their range, which keeps the companion links of textures valid.
    for (int k = 0; k < kShaderPropKindCount; ++k)
        next[k] = start[k] + (old[k + 1] - old[k]);
    for (const PendingPropertyEntry& e : m_Pending)
    {
        if (e.kind < kShaderPropFloat || e.kind > kShaderPropMatrix)
            continue;
        // Entries are placed in the order they were queued. Their values are already in the block,
        // so only name, descriptor and name bit are written.
        const size_t at = static_cast<size_t>(next[e.kind]++);
        m_Names[at] = e.name;
        m_Descriptors[at] = e.descriptor;
        m_KindNameBits[e.kind] |= NameBit(e.name);
    }
    m_Pending.clear();
}

// ---- The sheet as a parameter value source

int ShaderPropertySheetValueSource::GetValue(int nameID, const ValueParameter& param, const uint8_t** data)
{
    // Bit 0 of the flags marks a matrix; otherwise more than one column means a vector, and one
    // column a float. A property stored under another kind is not found, and the answer is then 0
    // with data left unset.
    const PropertyValueKind kind = (param.flags & 1) ? kShaderPropMatrix : (param.columns > 1 ? kShaderPropVector : kShaderPropFloat);
    const int index = m_Sheet.FindPropertyIndex(FastPropertyName(nameID), kind);
    if (index < 0)
        return 0;
    *data = m_Sheet.GetValuePointer(index);
    // Never more elements than are stored, and a parameter size of 0 counts as 1: with 4 stored, a
    // size of 8 answers 4 and a size of 0 answers 1. The data is in stored form, so gamma colours
    // come out linear in linear colour space.
    return std::min(m_Sheet.GetArraySize(index), std::max(param.arraySize, 1));
}

bool ShaderPropertySheetValueSource::GetTextureSlot(const TextureParameter& param, DeviceTextureSlot& out)
{
    const int index = m_Sheet.FindPropertyIndex(FastPropertyName(param.nameID), kShaderPropTexture);
    if (index < 0)
        return false;
    // A texture that is in the sheet but unbound still answers true, with the default texture in
    // the slot; false means only that the name is missing.
    MakeDeviceTextureSlot(m_Sheet.GetTextureValue(index).binding, param.index, param.samplerIndex, out);
    return true;
}

ComputeBufferID ShaderPropertySheetValueSource::GetBuffer(int nameID)
{
    const int index = m_Sheet.FindPropertyIndex(FastPropertyName(nameID), kShaderPropBuffer);
    // 0 stands for a buffer that is not in the sheet.
    return index < 0 ? 0 : static_cast<ComputeBufferID>(*m_Sheet.GetValues<uint32_t>(index));
}
