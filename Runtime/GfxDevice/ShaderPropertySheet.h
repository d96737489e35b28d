// ShaderPropertySheet: the engine's one container of shader property values (a material's built
// properties, a shader's defaults, the global properties, per-draw values): floats, vectors,
// matrices, textures and buffers in three parallel arrays (names, descriptors, value bytes) whose
// index ranges are ordered by kind, so a sheet hashes, compares and crosses to the render thread
// as one flat block (WriteFlat/ReadFlat). Textures keep their "_ST", "_TexelSize" and "_HDR"
// companion vectors; gamma-space colours are stored in linear space in a linear project.
// DynamicPropertySheet collects per-draw additions and commits them in one pass. A sheet is built
// on one thread and then only read (shared by reference count or copied flat); it has no lock.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>
#include <cstring>

class Texture;

enum PropertyValueKind : int32_t
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropKindCount = 5,
};
// Bytes of one element: 4, 16, 64, 32 (a SheetTextureValue), 4 (a buffer handle).
uint32_t GetPropertyElementSize(PropertyValueKind kind);

// A property's descriptor: value byte offset (bits 0-19), array size (20-29), gamma flag (30),
// companion flag (31).
typedef uint32_t PropertyDescriptor;
enum : uint32_t
{
    kPropertyOffsetMask = 0xFFFFFu,
    kPropertyArraySizeShift = 20,
    kPropertyArraySizeMask = 0x3FFu,
    kPropertyGammaFlag = 1u << 30,
    kPropertyCompanionFlag = 1u << 31,
    kMaxPropertyArraySize = 1023,
};
inline uint32_t GetDescriptorOffset(PropertyDescriptor d) { return d & kPropertyOffsetMask; }
inline int32_t GetDescriptorArraySize(PropertyDescriptor d) { return static_cast<int32_t>((d >> kPropertyArraySizeShift) & kPropertyArraySizeMask); }

// Setter flags: bit 0 the value is a gamma-space colour (flags the descriptor for good), bit 1
// append without searching for an existing property.
enum : uint32_t
{
    kSheetGammaColor = 1u << 0,
    kSheetAppend = 1u << 1,
};

// The value of a texture property: its binding (the default texture name in its last field),
// then the indexes of its companions relative to the first vector, -1 when not created.
struct SheetTextureValue
{
    TextureBinding binding;
    int32_t scaleOffsetIndex;
    int32_t texelSizeIndex;
    int32_t hdrIndex;

    FastPropertyName GetDefaultName() const { return FastPropertyName(binding.extra); }
};
static_assert(sizeof(SheetTextureValue) == 32, "a texture value is eight 32-bit words");

// What the device's parameter set-up makes of a texture value for one texture parameter: the
// texture unit, the sampler unit and the texture ID (the device's 12-byte texture binding).
typedef GfxTextureBinding DeviceTextureSlot;
// Fills the slot from a texture value (its binding); a value without a texture takes the default
// texture of its bound dimension.
TextureID MakeDeviceTextureSlot(const TextureBinding& value, int32_t textureUnit, int32_t samplerUnit, DeviceTextureSlot& out);

// A texture as the sheet binds it: ID, dimension, binding word, texel size (1/w, 1/h, w, h) and
// HDR decode vector.
struct ShaderTextureDescription
{
    TextureID textureID = 0;
    int32_t dimension = 0;
    uint32_t bindingWord = 0;
    float texelSize[4] = { 1, 1, 1, 1 };
    float hdrDecode[4] = { 1, 1, 0, 0 };
};
// The texture classes, above this layer, describe their objects through this hook (sampled: the
// sampled-texture ID and the GPU size); without it a texture binds as none.
typedef bool (*SheetTextureDescriber)(const Texture& texture, bool sampled, ShaderTextureDescription& out);
// Answers the hook it replaces.
SheetTextureDescriber SetSheetTextureDescriber(SheetTextureDescriber describer);

class ShaderPropertySheet;
// The global property sheet belongs to the shading library, above this layer; it installs the
// query when it makes its global context (textures clear their ID from it when destroyed).
typedef ShaderPropertySheet* (*GlobalPropertySheetQuery)();
void SetGlobalPropertySheetQuery(GlobalPropertySheetQuery query);
// The installed query's sheet, or null.
ShaderPropertySheet* FindGlobalPropertySheet();

class ShaderPropertySheet : public ThreadSharedObject
{
public:
    explicit ShaderPropertySheet(MemLabelIdentifier label = kMemShader);
    ShaderPropertySheet(const ShaderPropertySheet& other, MemLabelIdentifier label);
    ~ShaderPropertySheet() override;
    ShaderPropertySheet& operator=(const ShaderPropertySheet&) = delete;
    // A sheet allocated under the label; released with Release(GetMemLabel()).
    static ShaderPropertySheet* Create(MemLabelIdentifier label);
    virtual bool HasPendingProperties() const { return false; }

    // ---- Lookup: linear scans of one kind's range; -1 when absent.
    int FindPropertyIndex(FastPropertyName name, PropertyValueKind kind) const
    {
        // A name whose bit the kind's names never set is not there: most lookups while a sheet
        // is built are of new names, and skip the scan.
        if (kind < 0 || kind >= kShaderPropKindCount || (m_KindNameBits[kind] & NameBit(name.index)) == 0)
            return -1;
        const int32_t* names = m_Names.data();
        for (int i = m_Ranges[kind], end = m_Ranges[kind + 1]; i < end; ++i)
            if (names[i] == name.index)
                return i;
        return -1;
    }
    int FindFloatOffset(FastPropertyName name) const { return OffsetOf(FindPropertyIndex(name, kShaderPropFloat)); }
    int FindVectorOffset(FastPropertyName name) const { return OffsetOf(FindPropertyIndex(name, kShaderPropVector)); }
    int FindMatrixOffset(FastPropertyName name) const { return OffsetOf(FindPropertyIndex(name, kShaderPropMatrix)); }
    int FindTextureOffset(FastPropertyName name) const { return OffsetOf(FindPropertyIndex(name, kShaderPropTexture)); }
    int FindBufferOffset(FastPropertyName name) const { return OffsetOf(FindPropertyIndex(name, kShaderPropBuffer)); }
    bool HasProperty(FastPropertyName name) const;

    // ---- Building
    // Appends a property at the end of its kind's range; -1 (nothing added) when its value would
    // start past the 20-bit offset range. Arrays are capped at 1023 elements.
    int AddProperty(FastPropertyName name, PropertyValueKind kind, int32_t arraySize);
    int FindOrAddProperty(FastPropertyName name, PropertyValueKind kind, int32_t arraySize, uint32_t flags);
    void ReserveProperties(size_t count);
    void ReserveValueBytes(size_t bytes);
    void Clear(bool keepMemory);
    void CopyFrom(const ShaderPropertySheet& other);

    // ---- Setting
    // The plain cases (no gamma conversion; an existing property, or a new one appended where
    // every array has room) are done inline; the rest takes the full path.
    void SetFloat(FastPropertyName name, float value, uint32_t flags = 0)
    {
        if ((flags & kSheetGammaColor) == 0 && TrySetPlain(name, kShaderPropFloat, &value, 4, flags))
            return;
        SetFloatFull(name, value, flags);
    }
    void SetVector(FastPropertyName name, const float value[4], uint32_t flags = 0)
    {
        if ((flags & kSheetGammaColor) == 0 && TrySetPlain(name, kShaderPropVector, value, 16, flags))
            return;
        SetVectorFull(name, value, flags);
    }
    void SetVectorComponent(FastPropertyName name, int component, float value, const float fallback[4], uint32_t flags = 0);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags = 0)
    {
        if (TrySetPlain(name, kShaderPropMatrix, value.GetPtr(), 64, flags))
            return;
        SetMatrixFull(name, value, flags);
    }
    void SetBuffer(FastPropertyName name, uint32_t handle, uint32_t flags = 0);
    // count elements from data (zeros without data); -1 for count 0. See the caps in the .cpp.
    int SetArray(FastPropertyName name, PropertyValueKind kind, const void* data, int32_t count);
    int ReserveArray(FastPropertyName name, PropertyValueKind kind, int32_t count);
    void SetTexture(FastPropertyName name, const Texture* texture);
    void SetTextureWithScaleOffset(FastPropertyName name, const Texture* texture, const float scale[2], const float offset[2]);
    void SetTextureAsSampledWithScaleOffset(FastPropertyName name, const Texture* texture, const float scale[2], const float offset[2]);
    void SetTextureID(FastPropertyName name, TextureID id, int32_t dimension, uint32_t bindingWord);
    void SetTextureFromID(FastPropertyName name, TextureID id, int32_t width, int32_t height, float texelWidth, float texelHeight);
    void SetTextureFromDescription(FastPropertyName name, const ShaderTextureDescription* description);
    void SetTextureValue(FastPropertyName name, const SheetTextureValue& value);
    void SetTextureScaleOffset(FastPropertyName name, const float scale[2], const float offset[2]);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    void CopyTextureProperty(const ShaderPropertySheet& source, FastPropertyName name);
    void RemoveTextureReferences(TextureID id);
    // A texture declared by a shader: declared dimension and default texture name, with its
    // companions.
    int AddTextureFromDefault(FastPropertyName name, int32_t declaredDimension, FastPropertyName defaultName);
    // Finds the texture, or adds it with its three companions.
    int FindOrAddTexture(FastPropertyName name);
    // Binds a described texture object (its ID, dimension, binding word, size and decode values), or
    // no texture when there is no description.
    void BindTextureObject(int index, const ShaderTextureDescription* description, FastPropertyName name);

    // ---- Reading (gamma-flagged values converted back in a linear project)
    float GetFloat(int index) const;
    void GetVector(int index, float out[4]) const;
    const Matrix4x4f& GetMatrix(int index) const { return *reinterpret_cast<const Matrix4x4f*>(GetValuePointer(index)); }
    const SheetTextureValue& GetTextureValue(int index) const { return *reinterpret_cast<const SheetTextureValue*>(GetValuePointer(index)); }
    // The companion vector of a texture, or null when it has none.
    const float* GetTextureCompanion(int textureIndex, int which) const;

    // ---- Raw access
    int GetPropertyCount() const { return m_Ranges[kShaderPropKindCount]; }
    int GetRangeBegin(PropertyValueKind kind) const { return m_Ranges[kind]; }
    int GetRangeEnd(PropertyValueKind kind) const { return m_Ranges[kind + 1]; }
    PropertyValueKind GetKind(int index) const;
    FastPropertyName GetName(int index) const { return FastPropertyName(m_Names[static_cast<size_t>(index)]); }
    PropertyDescriptor GetDescriptor(int index) const { return m_Descriptors[static_cast<size_t>(index)]; }
    int32_t GetArraySize(int index) const { return GetDescriptorArraySize(GetDescriptor(index)); }
    const uint8_t* GetValuePointer(int index) const { return m_Values.data() + GetDescriptorOffset(GetDescriptor(index)); }
    uint8_t* GetValuePointer(int index) { return m_Values.data() + GetDescriptorOffset(GetDescriptor(index)); }
    template<class T>
    T* GetValues(int index) { return reinterpret_cast<T*>(GetValuePointer(index)); }
    template<class T>
    const T* GetValues(int index) const { return reinterpret_cast<const T*>(GetValuePointer(index)); }
    const uint8_t* GetValueBytes() const { return m_Values.data(); }
    size_t GetValueByteCount() const { return m_Values.size(); }
    bool IsEmpty() const { return GetPropertyCount() == 0; }
    MemLabelIdentifier GetMemLabel() const { return m_Label; }

    // ---- Hashing and the flat form
    // Hashes of names and descriptors, then of the values (xxHash32, seed 0x8F37154B), stored and
    // returned; 0 for an empty sheet.
    uint32_t ComputeHash();
    // The hash ComputeHash would store, computed without storing it.
    uint32_t CalculateHash() const;
    uint32_t GetHash() const { return m_Hash; }
    // The hash of the names and descriptors alone (the first half of ComputeHash's work).
    uint32_t GetPartialHash() const { return m_PartialHash; }
    // 32 + 8 per property + the value bytes.
    size_t GetFlatSize() const;
    void WriteFlat(void* destination) const;
    // Makes the sheet a read-only view of a flat form (nothing is copied; the bytes must outlive
    // the use); false, and the sheet left empty, when the bytes are not a whole flat form.
    bool ReadFlat(const void* data, size_t size);

protected:
    // The inline part of the setters: stores into an existing property that needs no conversion,
    // or appends a new single-element one when it goes at the end of every array and each has
    // room. False when the full path must run (nothing is changed then).
    bool TrySetPlain(FastPropertyName name, PropertyValueKind kind, const void* value, uint32_t bytes, uint32_t flags)
    {
        const int found = (flags & kSheetAppend) != 0 ? -1 : FindPropertyIndex(name, kind);
        if (found >= 0)
        {
            const PropertyDescriptor d = m_Descriptors[static_cast<size_t>(found)];
            if ((d & kPropertyGammaFlag) != 0)
                return false;
            std::memcpy(m_Values.data() + GetDescriptorOffset(d), value, bytes);
            return true;
        }
        const size_t offset = m_Values.size(), count = m_Names.size();
        if (offset > kPropertyOffsetMask || offset + bytes > m_Values.capacity() || count >= m_Names.capacity() || count >= m_Descriptors.capacity() ||
            m_Ranges[kind + 1] != static_cast<int32_t>(count))
            return false;
        m_Values.resize_uninitialized(offset + bytes);
        std::memcpy(m_Values.data() + offset, value, bytes);
        m_Names.push_back(name.index);
        m_Descriptors.push_back(static_cast<uint32_t>(offset) | (1u << kPropertyArraySizeShift));
        for (int k = kind + 1; k <= kShaderPropKindCount; ++k)
            m_Ranges[k]++;
        m_KindNameBits[kind] |= NameBit(name.index);
        return true;
    }
    void SetFloatFull(FastPropertyName name, float value, uint32_t flags);
    void SetVectorFull(FastPropertyName name, const float value[4], uint32_t flags);
    void SetMatrixFull(FastPropertyName name, const Matrix4x4f& value, uint32_t flags);
    void ConvertOnStore(float* values, int count, bool gamma) const;
    int OffsetOf(int index) const { return index < 0 ? -1 : static_cast<int>(GetDescriptorOffset(GetDescriptor(index))); }
    int AppendValueBytes(uint32_t bytes, FastPropertyName what); // named in the message only
    void SetCompanion(uint32_t textureOffset, int which, const float value[4]);

    static uint64_t NameBit(int32_t name) { return uint64_t(1) << (static_cast<uint32_t>(name) & 63u); }
    // Recomputes the name bits from the names (after the names were set in bulk).
    void RebuildNameBits();

    int32_t m_Ranges[kShaderPropKindCount + 1] = {};
    // Per kind, the OR of NameBit over its names: a filter for FindPropertyIndex (in memory only).
    uint64_t m_KindNameBits[kShaderPropKindCount] = {};
    dynamic_array<int32_t> m_Names;
    dynamic_array<PropertyDescriptor> m_Descriptors;
    dynamic_array<uint8_t, 16> m_Values;
    uint32_t m_Hash = 0;
    uint32_t m_PartialHash = 0;
    MemLabelIdentifier m_Label;
};

// A per-draw sheet: vectors added through SetVectorDeferred wait in a pending list (their value
// bytes already appended) until CommitPendingProperties moves them into the kind ranges at once.
// A sheet made over an external block of built-in values (the device's) is dynamic: what it
// holds of those built-ins goes into the block when applied.
class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    struct PendingPropertyEntry
    {
        int32_t kind;
        int32_t name;
        PropertyDescriptor descriptor;
    };

    explicit DynamicPropertySheet(MemLabelIdentifier label = kMemShader);
    DynamicPropertySheet(BuiltinShaderParamValues* external, MemLabelIdentifier label);
    ~DynamicPropertySheet() override;
    bool HasPendingProperties() const override { return !m_Pending.empty(); }
    virtual bool IsDynamic() const { return m_External != nullptr; }
    BuiltinShaderParamValues* GetExternalBlock() const { return m_External; }
    // Commits, then writes every vector and matrix whose name is a built-in parameter into the
    // external block; the others stay in the sheet for the draw's own values. Returns how many
    // were written (0 without a block).
    int ApplyToExternalBlock();

    void SetVectorDeferred(FastPropertyName name, const float value[4], uint32_t flags = 0);
    void CommitPendingProperties();
    // Forgets the vectors still pending (their bytes stay unused until the sheet is cleared).
    void DropPendingProperties() { m_Pending.clear(); }
    const dynamic_array<PendingPropertyEntry>& GetPendingProperties() const { return m_Pending; }
    void Clear(bool keepMemory);

private:
    dynamic_array<PendingPropertyEntry> m_Pending;
    BuiltinShaderParamValues* m_External = nullptr;
};

// A sheet's values as a parameter value source (the values set by copy): a value parameter takes
// the sheet's property of its name and kind (matrices, vectors for 2-4 columns, floats for one) up
// to its array size, a texture parameter the sheet's texture. The sheet must outlive the source.
class ShaderPropertySheetValueSource : public ParamValueSource
{
public:
    explicit ShaderPropertySheetValueSource(const ShaderPropertySheet& sheet) : m_Sheet(sheet) {}
    int GetValue(int nameID, const ValueParameter& param, const uint8_t** data) override;
    bool GetTextureSlot(const TextureParameter& param, DeviceTextureSlot& out) override;
    ComputeBufferID GetBuffer(int nameID) override;

private:
    const ShaderPropertySheet& m_Sheet;
};
