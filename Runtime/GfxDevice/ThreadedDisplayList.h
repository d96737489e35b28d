// Display lists of the threaded client: recorded command bytes plus the places in them where
// shader parameter values lie (patches), replayed by the worker with the values current at each
// call. Lists are reference counted (the creator's reference, plus one per call in flight) and
// may be released on the render thread. Call runs on the thread that owns the client.
#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>
#include <vector>

class GfxCommandReader;
class GfxCommandWriter;
class GfxDeviceClient;
class ShaderPropertySheet;

enum DisplayListPatchKind
{
    kPatchFloat = 0,
    kPatchVector = 1,
    kPatchMatrix = 2,
    kPatchTexture = 3,
    kPatchBuffer = 4,
    kPatchKindCount = 5,
};

// One recorded value (or array of values) that comes from a property of the sheet a call gives
// (values are looked up by name, or read at a recorded sheet offset). A texture patch records the
// texture unit and the sampler unit of its device texture slot.
struct DisplayListPatch
{
    uint64_t offset = 0;   // in the list's data
    uint64_t property = 0; // low half: the name ID (-1 none); high half: signed sheet offset
    uint32_t textureSelector = 0;  // texture unit
    uint16_t textureSelector2 = 0; // sampler unit
    uint16_t recordedArraySize = 0;
    uint16_t count = 1;

    int32_t NameID() const { return static_cast<int32_t>(property & 0xFFFFFFFFu); }
    int32_t SheetOffset() const { return static_cast<int32_t>(property >> 32); }
    static uint64_t MakeProperty(int32_t nameID, int32_t sheetOffset)
    {
        return static_cast<uint32_t>(nameID) | (static_cast<uint64_t>(static_cast<uint32_t>(sheetOffset)) << 32);
    }
};

struct DisplayListPatchTables
{
    std::vector<DisplayListPatch> patches[kPatchKindCount];
    uint64_t totals[kPatchKindCount] = {};
    void Add(DisplayListPatchKind kind, const DisplayListPatch& patch);
    void Clear();
    bool Empty() const;
};

// Element size of each kind in the list's data.
uint32_t DisplayListPatchElementSize(DisplayListPatchKind kind);

// Copies count elements of a float/vector/matrix patch into destination and fills the rest
// (zeros, identity matrices). Returns the number copied.
int FetchPatchValue(const DisplayListPatch& patch, uint8_t* destination, DisplayListPatchKind kind, const BuiltinShaderParamValues& builtins,
                    const ShaderPropertySheet* sheet);
void FetchTexturePatch(const DisplayListPatch& patch, uint8_t* destination, const BuiltinShaderParamValues& builtins, const ShaderPropertySheet* sheet);
void FetchBufferPatch(const DisplayListPatch& patch, uint8_t* destination, const ShaderPropertySheet* sheet);

class DisplayListPatches
{
public:
    DisplayListPatches(const void* bytes, size_t size, const DisplayListPatchTables& tables);
    void WritePatchValues(GfxCommandWriter& writer, const BuiltinShaderParamValues& builtins, const ShaderPropertySheet* sheet) const;
    void ApplyPatchValues(const BuiltinShaderParamValues& builtins, const ShaderPropertySheet* sheet);
    void ReadPatchValues(GfxCommandReader& reader);

    std::vector<uint8_t> m_Data;
    DisplayListPatchTables m_Tables;

private:
    uint8_t* Target(const DisplayListPatch& patch, size_t bytes);
};

class GfxDisplayList : public ThreadSharedObject
{
public:
    virtual void Call(const ShaderPropertySheet* sheet) = 0;
};

class ThreadedDisplayList : public GfxDisplayList
{
public:
    ThreadedDisplayList(GfxDeviceClient* client, const void* bytes, size_t size, const DisplayListPatchTables& tables);
    void Call(const ShaderPropertySheet* sheet) override;

    DisplayListPatches m_Patches;
    bool m_ShadersSet = false;
    uint8_t m_StageFlags[6] = {};
    int32_t m_StencilRefBits = 0;

private:
    GfxDeviceClient* m_Client;
};
