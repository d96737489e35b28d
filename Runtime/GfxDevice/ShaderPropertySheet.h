// ShaderPropertySheet: named shader values (floats, vectors, matrices, each possibly an array,
// and textures) kept in sections by kind, the form in which per-instance and per-draw values
// reach the device. Reference-counted so a threaded device can hold one until its render thread
// has used it. The least form the device layer needs; one thread writes a sheet, any thread may
// read it afterwards.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>
#include <vector>

enum ShaderPropertyKind : int32_t
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
};

// Names are the property name IDs of GetPropertyNameID (GpuProgram.h).
class ShaderPropertySheet : public ThreadSharedObject
{
public:
    struct Property
    {
        int32_t nameID;
        ShaderPropertyKind kind;
        int32_t arraySize;
        uint32_t offset; // in floats, into the value data
    };

    // A sheet made under a label; released with Release(label).
    static ShaderPropertySheet* Create(MemLabelIdentifier label);

    void Reserve(size_t properties, size_t valueBytes);
    // Adds an array of count elements (zero-filled) and returns its values; a name already
    // present of the same kind is returned as it is.
    float* AddArray(int32_t nameID, ShaderPropertyKind kind, int32_t count);
    void SetFloat(int32_t nameID, float value) { AddArray(nameID, kShaderPropFloat, 1)[0] = value; }
    void SetVector(int32_t nameID, const float value[4]);
    void SetMatrix(int32_t nameID, const Matrix4x4f& value);
    void SetTexture(int32_t nameID, TextureID texture);

    // Index of the property of that name and kind, or -1.
    int FindProperty(int32_t nameID, ShaderPropertyKind kind) const;
    const Property& GetProperty(int index) const { return m_Properties[static_cast<size_t>(index)]; }
    const float* GetValues(int index) const { return m_Values.data() + m_Properties[static_cast<size_t>(index)].offset; }
    float* GetValues(int index) { return m_Values.data() + m_Properties[static_cast<size_t>(index)].offset; }
    // In section order: floats, vectors, matrices, textures; within a section in insertion order.
    const std::vector<Property>& GetProperties() const { return m_Properties; }
    size_t GetValueDataSize() const { return m_Values.size() * sizeof(float); }
    // A hash of the names, kinds and values: sheets that agree on it and on the data size hold
    // the same values.
    uint32_t GetHashWord() const;
    bool IsEmpty() const { return m_Properties.empty(); }

private:
    std::vector<Property> m_Properties;
    std::vector<float> m_Values;
};

// Elements of one value of a kind (1, 4, 16; a texture takes one).
inline int32_t ShaderPropertyElementFloats(ShaderPropertyKind kind)
{
    return kind == kShaderPropVector ? 4 : (kind == kShaderPropMatrix ? 16 : 1);
}

// A sheet's values as a parameter value source: a value parameter takes the sheet's property of
// its name and kind (matrices, vectors for 2-4 columns, floats for one), at most its array size
// elements; a texture parameter the sheet's texture of its name, else 0. The sheet must outlive
// the source.
class ShaderPropertySheetValueSource : public ParamValueSource
{
public:
    explicit ShaderPropertySheetValueSource(const ShaderPropertySheet& sheet) : m_Sheet(sheet) {}
    int GetValue(int nameID, const ValueParameter& param, const uint8_t** data) override;
    TextureID GetTexture(int nameID) override;

private:
    const ShaderPropertySheet& m_Sheet;
};
