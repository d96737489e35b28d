// GPU programs, device-independently: the GpuProgram base class, program kinds and whether a
// kind is skipped on this device, ProgramParamLayout (the per-program description of its
// parameters that a back end fills while reflecting), the parameter value buffer that carries
// one pass's values to the device, and two source helpers used by the GLSL back end.
// Layouts are filled once at creation and read-only afterwards; value buffers are plain bytes.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <string>
#include <vector>

enum GpuProgramKind : int32_t
{
    kGpuProgramNone = 1,
    kGpuProgramGLSLFirst = 2,
    // The GLSL program that holds every stage of a pass in one program object.
    kGpuProgramGLSLCombined = 6,
    kGpuProgramGLSLLast = 8,
    kGpuProgramOtherFirst = 9,
    kGpuProgramOtherLast = 22,
    kGpuProgramMetalVS = 23,
    kGpuProgramMetalFS = 24,
    kGpuProgramOther25 = 25,
};

class GpuProgram
{
public:
    GpuProgram();
    virtual ~GpuProgram() {}
    virtual bool IsSupported() const { return m_NotSupported == 0; }

    int32_t m_ProgramKind = -1;
    uint8_t m_NotSupported = 0;
    uint8_t m_Flag = 0;
    int32_t m_Version = 1;
    int32_t m_Bindings[8];
};

struct GpuProgramSource
{
    std::string text;
    std::string name; // the shader's name, for messages
};

enum ShaderParamType : int32_t
{
    kShaderParamFloat = 0,
    kShaderParamInt = 1,
    kShaderParamBool = 2,
    kShaderParamUInt = 5,
};

struct ValueParameter
{
    int32_t nameID;
    int32_t index; // uniform location or byte offset
    int32_t arraySize;
    int32_t dataType;
    uint8_t rows;
    uint8_t columns;
    uint8_t flags; // bit 0 matrix, bit 1 matrix stored as vec4 array
};
struct TextureParameter
{
    int32_t nameID, index, samplerIndex, dim;
};
struct BufferParameter
{
    int32_t nameID, index, size;
};
struct RandomWriteParameter
{
    int32_t nameID, index, extra0, extra1;
};
struct ValueParameterList
{
    std::vector<ValueParameter> values;
    int32_t scalarCount = 0, vectorCount = 0, matrixCount = 0;
};
struct ConstantBufferParameters
{
    int32_t nameID = -1;
    int32_t size = 0;
    int32_t bindIndex = 0;
    bool boundAsWhole = false;
    bool isInstancing = false;
    ValueParameterList params;
};
struct BuiltinMatrixBinding
{
    int32_t location = -1;
    uint16_t rows = 0, columns = 0;
    uint32_t constantBufferAndName = 0;
    uint8_t flags = 0;
};

class ProgramParamLayout
{
public:
    void AddValueParam(const char* name, int index, int arraySize, int dataType, int columns, int constantBuffer, std::vector<int>* usedNames);
    void AddMatrixParam(const char* name, int index, int arraySize, int dataType, int rows, int columns, int constantBuffer, uint32_t flags,
                        std::vector<int>* usedNames);
    void AddTextureParam(const char* name, int index, int samplerIndex, int dim, std::vector<int>* usedNames);
    void AddBufferParam(const char* name, int index, int size, std::vector<int>* usedNames);
    void AddRandomWriteParam(const char* name, int index, std::vector<int>* usedNames, int extra0, int extra1);
    int AddConstantBuffer(const char* name, int size, int bindIndex, bool isInstancing);
    void FinishParams();

    ValueParameterList m_Globals;
    std::vector<TextureParameter> m_Textures;
    std::vector<BufferParameter> m_Buffers;
    std::vector<RandomWriteParameter> m_RandomWrites;
    std::vector<ConstantBufferParameters> m_ConstantBuffers;
    BuiltinMatrixBinding m_BuiltinMatrices[6];
    uint32_t m_ValueBufferSize = 0;

private:
    ValueParameterList& ListFor(int constantBuffer);
};

// What a device is handed with a variant's code when it makes the variant's program, and what it
// reports back. A back end fills the fields it knows and leaves the others as they came.
struct CreateGpuProgramOutput
{
    CreateGpuProgramOutput()
    {
        for (int32_t& channel : channelMap)
            channel = -1;
    }
    // Handed in: a copy of the variant's parameters as loaded, and its channel map (the vertex
    // input of each channel, -1 for none).
    ProgramParamLayout parameters;
    int32_t channelMap[8];
    // Reported: the vertex channels the program reads (all bits: unchanged), the parameters the
    // device found in the program (owned by the program; none: the variant keeps its own) and the
    // plain property names the program reads (built-in names are not listed).
    uint32_t channelMask = 0xFFFFFFFFu;
    ProgramParamLayout* params = nullptr;
    std::vector<int> usedNames;
    uint8_t metalValues[32] = {};
};

// Where a value of a parameter value buffer came from, noted while a display list is recorded so
// that each call of the list writes the value current then. Kinds follow the list's patch tables.
enum ParamValueNoteKind : uint32_t
{
    kParamNoteFloat = 0,
    kParamNoteVector = 1,
    kParamNoteMatrix = 2,
    kParamNoteTexture = 3,
    kParamNoteBuffer = 4,
};
struct ParamValueNote
{
    ParamValueNoteKind kind = kParamNoteFloat;
    uint32_t offset = 0;       // of the value in the buffer written
    int32_t property = -1;     // name ID; a built-in carries its tag and index
    int32_t sheetOffset = -1;  // in the draw's sheet; -1: not in it (looked up by name at each call)
    uint32_t sheetArraySize = 0;
    uint32_t count = 1;        // elements written
    uint32_t textureUnit = 0;
    uint32_t samplerUnit = 0;
};
struct ParamValueNotes
{
    std::vector<ParamValueNote> notes;
    // A value came from where a call cannot find it again (the global sheet, say).
    bool unpatchable = false;
    void Clear()
    {
        notes.clear();
        unpatchable = false;
    }
};
enum ParamValueOrigin
{
    kParamValueFixed = 0,      // the same at every call (a nameless parameter): nothing noted
    kParamValueNoted = 1,      // the note's property and sheet offset are filled
    kParamValueUnpatchable = 2,
};

// Writes a parameter value buffer for a layout. The value source answers, per parameter, how
// many elements it holds (at most the array size) and where they are; missing elements are
// written as zeros, missing textures as texture 0. Names are FastPropertyName handles.
struct ParamValueSource
{
    virtual ~ParamValueSource() {}
    // Elements of 4 (scalar), 16 (vector) or 64 (matrix) bytes; returns the element count found.
    virtual int GetValue(int nameID, const ValueParameter& param, const uint8_t** data) = 0;
    // The parameter's texture unit, sampler unit and texture; false when the source holds none.
    virtual bool GetTextureSlot(const TextureParameter& param, GfxTextureBinding& out) = 0;
    // The compute buffer bound to a buffer name; 0 when the source holds none.
    virtual ComputeBufferID GetBuffer(int /*nameID*/) { return 0; }
    // Where the value of a name that Get* answered comes from (dimension: a texture's); a source
    // that cannot say keeps a recording from replaying its values.
    virtual ParamValueOrigin GetValueOrigin(int /*nameID*/, ParamValueNoteKind /*kind*/, int32_t /*dimension*/, ParamValueNote& /*note*/)
    {
        return kParamValueUnpatchable;
    }
};
// With notes, also notes where each value written came from (offsets within out).
void WriteParamValues(const ProgramParamLayout& layout, ParamValueSource& source, std::vector<uint8_t>& out, ParamValueNotes* notes = nullptr);
// Only the values (and textures) the source holds; the values of shader property sheets set by
// copy. Buffers bound as a whole still end their section.
void WriteParamValuesFromSheet(const ProgramParamLayout& layout, ParamValueSource& source, std::vector<uint8_t>& out);
// Reads the texture section at position, passes it to SetTextures and returns what follows it.
const uint8_t* ApplyTextureBindings(const uint8_t* position, class GfxDevice& device, ShaderType stage);
// Per value parameter (globals, then constant buffers) its first element in a value cache of
// rows x columns x max(array size, 1) elements each; returns that cache, every element NaN.
std::vector<uint32_t> ComputeValueOffsets(std::vector<int>& offsets, const ProgramParamLayout& layout);

const uint32_t kParamBufferSectionEnd = 0x0000FFFFu;

// The shading library's program variants. A device destroys one when it is released (after the
// commands that may still use it, with a render thread), through the destroyer that library
// installs; without one the variant is left to its owner.
namespace ShaderLab
{
class SubProgram;
}
typedef void (*SubProgramDestroyer)(ShaderLab::SubProgram* subProgram);
void SetSubProgramDestroyer(SubProgramDestroyer destroyer);
void DestroySubProgramNow(ShaderLab::SubProgram* subProgram);

// A pass's programs, one per stage, with each stage's parameter values prepared into one buffer,
// as a threadable device takes them (SetShadersThreadable). sizes[s] is the byte count of stage
// s's values; a stage without a program has none.
struct PreparedShaderStages
{
    std::vector<uint8_t> buffer;
    GpuProgram* programs[kShaderTypeCount] = {};
    const ProgramParamLayout* parameters[kShaderTypeCount] = {};
    const uint8_t* values[kShaderTypeCount] = {};
    size_t sizes[kShaderTypeCount] = {};
    // Given by a caller that records: receives where each stage's values came from, the offsets
    // within buffer.
    ParamValueNotes* notes = nullptr;
};
// The shading library chooses the programs of a pass and gathers their values; the threaded
// client asks it through the preparer that library installs (extraData: the global sheet).
struct ShaderPass;
class ShaderPropertySheet;
typedef void (*ThreadableShaderPreparer)(const ShaderPass& pass, const ShaderPropertySheet* sheet, const void* extraData, PreparedShaderStages& out);
void SetThreadableShaderPreparer(ThreadableShaderPreparer preparer);
ThreadableShaderPreparer GetThreadableShaderPreparer();
// False (and nothing prepared) while no preparer is installed.
bool PrepareThreadableShaders(const ShaderPass& pass, const ShaderPropertySheet* sheet, const void* extraData, PreparedShaderStages& out);

bool IsGpuProgramKindSkipped(int kind);
// The blocks opened by "#ifdef <symbol>" (followed by white space) up to their matching
// "#endif"; remainder (when given) receives the text outside those blocks.
std::string ExtractIfdefBlocks(const std::string& symbol, const std::string& source, std::string* remainder);
bool IsArrayParamName(const char* name, int length, int arraySize, bool* endsWithZeroIndex);
