// The parsed, serialized form of a shader (SerializedShader) that a shader asset stores beside its
// program blobs: properties with their defaults, subshaders, passes with their render state
// (value records that hold a number or name a property), tags and per-stage lists of compiled
// variants with their parameter tables, the fallback and the named dependencies. Each record has
// one transfer for the type-tree, safe-read, streamed read, byte-swapped read and streamed write
// back ends; a pass's name table (m_NameIndices) carries its parameter and keyword names.
// Read on the loading thread, built into the runtime shader on the main thread.
//
// Sections: value records and render state; programs and parameters; passes and the shader.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Shading/ShaderTags.h"

#include <cstdint>
#include <map>
#include <type_traits>

namespace transfer
{
// A declaration is enough, because this header only compares the type and calls its members inside
// templates.
class SafeRead;
}

namespace serializedshader_detail
{
// Lets a Transfer body compile code for old data layouts into the safe-read back end alone.
template<class T>
constexpr bool kIsSafeRead = std::is_same_v<T, transfer::SafeRead>;

// A "pair" of a map of strings (tags) or of a string and an int (name tables).
template<class Second>
struct Pair
{
    core::string first;
    // Value-initialised, so the int version starts at 0 and not at an undefined value.
    Second second{};
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Byte-wise text order, a prefix first.
struct TextLess
{
    // Both maps that use this order are written by walking them, so changing it changes the order
    // of the stored pairs and not just lookups.
    bool operator()(const core::string& a, const core::string& b) const;
};
} // namespace serializedshader_detail

// ---- Value records and render state ------------------------------------------------------------

// A render-state number: the literal "val", or the property named by "name".
struct SerializedShaderFloatValue
{
    float val = 0.0f;
    // Kept beside val, and both are stored whichever of them applies.
    FastPropertyName name;

    SerializedShaderFloatValue() = default;
    // Explicit, so a plain float is not turned into a record by accident; the blend state's braced
    // defaults still work.
    explicit SerializedShaderFloatValue(float value) : val(value) {}
    static const char* GetTypeString() { return "SerializedShaderFloatValue"; }
    // The property name travels as text and is turned back into a FastPropertyName on reading, so
    // the stored data does not depend on how names are numbered in the running program. The local
    // text starts with the current name, which is what a write stores.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(val, "val");
        core::string text(name.GetName());
        transfer.Transfer(text, "name");
        if (transfer.IsReading())
            name = FastPropertyName::IndexOf(text.c_str());
    }
};

// Each component can name a property of its own, and the vector as a whole has a further name. All
// five names are stored, along with the four literals.
struct SerializedShaderVectorValue
{
    SerializedShaderFloatValue x, y, z, w;
    FastPropertyName name;

    static const char* GetTypeString() { return "SerializedShaderVectorValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
        core::string text(name.GetName());
        transfer.Transfer(text, "name");
        if (transfer.IsReading())
            name = FastPropertyName::IndexOf(text.c_str());
    }
};

struct SerializedShaderRTBlendState
{
    // These defaults differ from the plain 0 of SerializedShaderFloatValue, so a state that is
    // never read from data still has a source factor of 1 and a destination factor of 0 for both
    // colour and alpha.
    SerializedShaderFloatValue srcBlend{ 1.0f }, destBlend{ 0.0f }, srcBlendAlpha{ 1.0f }, destBlendAlpha{ 0.0f };
    SerializedShaderFloatValue blendOp{ 0.0f }, blendOpAlpha{ 0.0f }, colMask{ 15.0f };

    static const char* GetTypeString() { return "SerializedShaderRTBlendState"; }
    // Separate from Transfer so that SerializedShaderState can read the same seven fields directly
    // at its own level, without an enclosing record, when the data has version 1.
    template<class TransferFunction>
    void TransferValues(TransferFunction& transfer)
    {
        transfer.Transfer(srcBlend, "srcBlend");
        transfer.Transfer(destBlend, "destBlend");
        transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blendOp, "blendOp");
        transfer.Transfer(blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(colMask, "colMask");
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferValues(transfer);
    }
};

struct SerializedStencilOp
{
    // All four are full value records, so any stencil setting can be a literal or a property name.
    // The order in Transfer, not this declaration, sets the stored layout.
    SerializedShaderFloatValue pass, fail, zFail, comp;

    static const char* GetTypeString() { return "SerializedStencilOp"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pass, "pass");
        transfer.Transfer(fail, "fail");
        transfer.Transfer(zFail, "zFail");
        transfer.Transfer(comp, "comp");
    }
};

// A plain map of tags, stored as tag texts and held as tag IDs.
struct SerializedTagMap
{
    // Keys and values are both IDs, so Transfer converts each side to text and back.
    ShaderTagMap tags;

    static const char* GetTypeString() { return "SerializedTagMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderState
{
    // Raise this when the stored fields change, and add a matching branch to Transfer for the
    // older layout, as is done there for version 1.
    static constexpr int kSerializeVersion = 2;

    core::string m_Name;
    // The count is repeated in Transfer, which has a stored field name for each of the eight; the
    // two must change together.
    SerializedShaderRTBlendState rtBlend[8];
    bool rtSeparateBlend = false;
    SerializedShaderFloatValue zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef;
    SerializedShaderFloatValue fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    int32_t fogMode = -1;
    int32_t gpuProgramID = -1;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;

    static const char* GetTypeString() { return "SerializedShaderState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// ---- Programs and parameters ------------------------------------------------------------------

struct ShaderBindChannel
{
    // Signed bytes, so -1 can stand for an unset source or target. AddBinding narrows its 32-bit
    // arguments to this width.
    int8_t source = -1;
    int8_t target = -1;

    static const char* GetTypeString() { return "ShaderBindChannel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(source, "source");
        transfer.Transfer(target, "target");
    }
};

struct ParserBindChannels
{
    dynamic_array<ShaderBindChannel> m_Channels{ kMemShader };
    // One bit per source: sources 0 and 3 give binary 1001, which is 9. It is stored as it is and
    // not recomputed from the pairs on reading, so code that edits m_Channels directly has to keep
    // it in step.
    int32_t m_SourceMap = 0;

    // A target other than -1 replaces the source of the pair with that target, else a pair is
    // appended; the source's bit joins the source map in every case.
    void AddBinding(int32_t source, int32_t target);

    static const char* GetTypeString() { return "ParserBindChannels"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // A pair takes two bytes, so an odd number of them would leave the 32-bit map at an uneven
        // position; Align pads the gap. Readers and writers share this body and so stay in step.
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Align();
        transfer.Transfer(m_SourceMap, "m_SourceMap");
    }
};

struct SerializedSubProgram
{
    static constexpr int kSerializeVersion = 2;
    // All bits set, which leaves 0 free as a real index.
    static constexpr uint32_t kNoBlobIndex = 0xFFFFFFFFu;

    // A record refers to its name by number in the pass's table, so variants that use the same
    // parameter share one stored text. Until BuildNameIndices or a read sets it, the number is -1.
    struct VectorParameter
    {
        core::string m_Name; // in memory only: the name table carries it
        int32_t m_NameIndex = -1;
        int32_t m_Index = 0;
        int32_t m_ArraySize = 0;
        int8_t m_Type = 0;
        int8_t m_Dim = 0;

        static const char* GetTypeString() { return "VectorParameter"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            // The two single bytes come last and Align closes the gap after them, so the next
            // record starts at an aligned position. A new field placed after Align would need
            // padding of its own if it is narrower than the rest.
            transfer.Transfer(m_NameIndex, "m_NameIndex");
            transfer.Transfer(m_Index, "m_Index");
            transfer.Transfer(m_ArraySize, "m_ArraySize");
            transfer.Transfer(m_Type, "m_Type");
            transfer.Transfer(m_Dim, "m_Dim");
            transfer.Align();
        }
    };
    // Stored like a vector parameter, with a row count in place of the dimension.
    struct MatrixParameter
    {
        // Not transferred; ResolveNameIndices fills it from m_NameIndex after a read.
        core::string m_Name;
        int32_t m_NameIndex = -1;
        int32_t m_Index = 0;
        int32_t m_ArraySize = 0;
        int8_t m_Type = 0;
        int8_t m_RowCount = 0;

        static const char* GetTypeString() { return "MatrixParameter"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_NameIndex, "m_NameIndex");
            transfer.Transfer(m_Index, "m_Index");
            transfer.Transfer(m_ArraySize, "m_ArraySize");
            transfer.Transfer(m_Type, "m_Type");
            transfer.Transfer(m_RowCount, "m_RowCount");
            transfer.Align();
        }
    };
    // The texture and its sampler have separate indices.
    struct TextureParameter
    {
        core::string m_Name;
        int32_t m_NameIndex = -1;
        int32_t m_Index = 0;
        int32_t m_SamplerIndex = 0;
        int8_t m_Dim = 0;

        static const char* GetTypeString() { return "TextureParameter"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_NameIndex, "m_NameIndex");
            transfer.Transfer(m_Index, "m_Index");
            transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
            // A single byte, which is why this record needs the Align that follows.
            transfer.Transfer(m_Dim, "m_Dim");
            transfer.Align();
        }
    };
    // Serves both the buffer parameters and the constant-buffer bindings. Its stored fields are
    // two 32-bit integers, so no Align is needed.
    struct BufferBinding
    {
        core::string m_Name;
        int32_t m_NameIndex = -1;
        int32_t m_Index = 0;

        static const char* GetTypeString() { return "BufferBinding"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_NameIndex, "m_NameIndex");
            transfer.Transfer(m_Index, "m_Index");
        }
    };
    // Owns the parameters that lie inside it. They are numbered from the same pass-wide table as
    // the sub-program's own parameters, so a name used in both places is stored once.
    struct ConstantBuffer
    {
        core::string m_Name;
        int32_t m_NameIndex = -1;
        dynamic_array<MatrixParameter> m_MatrixParams{ kMemShader };
        dynamic_array<VectorParameter> m_VectorParams{ kMemShader };
        int32_t m_Size = 0;

        static const char* GetTypeString() { return "ConstantBuffer"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_NameIndex, "m_NameIndex");
            // Matrices are stored before vectors, although the names are numbered with vectors
            // first. The two orders are independent, but this one is part of the data layout and
            // cannot be swapped without making existing data unreadable.
            transfer.Transfer(m_MatrixParams, "m_MatrixParams");
            transfer.Transfer(m_VectorParams, "m_VectorParams");
            transfer.Transfer(m_Size, "m_Size");
        }
    };
    // Every stored field is 32 bits wide, so the record stays aligned without padding.
    struct UAVParameter
    {
        core::string m_Name;
        int32_t m_NameIndex = -1;
        int32_t m_Index = 0;
        int32_t m_OriginalIndex = 0;

        static const char* GetTypeString() { return "UAVParameter"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_NameIndex, "m_NameIndex");
            transfer.Transfer(m_Index, "m_Index");
            transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
        }
    };

    uint32_t m_BlobIndex = kNoBlobIndex;
    ParserBindChannels m_Channels;
    // Positions in the owning pass's name table, not in the keyword registry. They mean nothing
    // without that table, so a sub-program moved to another pass needs BuildNameIndices to run
    // there before these are used.
    dynamic_array<uint16_t> m_KeywordIndices = dynamic_array<uint16_t>(kMemShader);
    int32_t m_ShaderHardwareTier = 3; // above 2: any tier
    int32_t m_GpuProgramType = 0;
    // Holds the vectors added before any constant buffer; those added later are found inside
    // m_ConstantBuffers. Code that wants all of them has to look in both places.
    dynamic_array<VectorParameter> m_VectorParams{ kMemShader };
    dynamic_array<MatrixParameter> m_MatrixParams{ kMemShader };
    dynamic_array<TextureParameter> m_TextureParams{ kMemShader };
    dynamic_array<BufferBinding> m_BufferParams{ kMemShader };
    dynamic_array<ConstantBuffer> m_ConstantBuffers{ kMemShader };
    dynamic_array<BufferBinding> m_ConstantBufferBindings{ kMemShader };
    dynamic_array<UAVParameter> m_UAVParams{ kMemShader };
    // In memory only: the keywords (rebuilt from the name table after a read) and the code of a
    // record read from the program blob.
    ShaderKeywordSet m_KeywordSet;
    // Not part of Transfer, so a sub-program read from the shader asset does not get its code from
    // there.
    dynamic_array<uint8_t> m_Code = dynamic_array<uint8_t>(kMemShader);

    SerializedSubProgram();

    // The record reader's appenders: parameters join the last constant buffer appended, or the
    // sub-program's own lists when none was.
    void AddConstantBuffer(const char* name, int32_t size);
    // Adds to the sub-program's own list and has no effect on where later parameters go.
    void AddConstantBufferBinding(const char* name, int32_t index);
    // The position of the call selects the destination: once a buffer has been added, there is no
    // way back to the sub-program's own list through this method.
    void AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t dimension);
    void AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount);
    void AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, int32_t dimension);
    void AddUAVParam(const char* name, int32_t index, int32_t originalIndex);
    void AddBufferParam(const char* name, int32_t index);
    // Static because it works on the list passed in and not on a particular sub-program.
    static void AppendBinding(dynamic_array<BufferBinding>& list, const char* name, int32_t index);

    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The calls below define the stored order. Streamed data is read in sequence, so moving a
        // line changes the format.
        transfer.Transfer(m_BlobIndex, "m_BlobIndex");
        transfer.Transfer(m_Channels, "m_Channels");
        transfer.Transfer(m_KeywordIndices, "m_KeywordIndices");
        // Two signed bytes in the data, 32-bit integers in memory.
        int8_t tier = static_cast<int8_t>(m_ShaderHardwareTier), type = static_cast<int8_t>(m_GpuProgramType);
        transfer.Transfer(tier, "m_ShaderHardwareTier");
        transfer.Transfer(type, "m_GpuProgramType");
        // Reading fills the byte-sized locals, and they are widened into the members here. Values
        // must therefore fit a signed byte to survive a write and a read: 200 would come back as
        // -56.
        if (transfer.IsReading())
        {
            m_ShaderHardwareTier = tier;
            m_GpuProgramType = type;
        }
        // Pads after the two bytes above, so the arrays that follow start aligned.
        transfer.Align();
        transfer.Transfer(m_VectorParams, "m_VectorParams");
        transfer.Transfer(m_MatrixParams, "m_MatrixParams");
        transfer.Transfer(m_TextureParams, "m_TextureParams");
        transfer.Transfer(m_BufferParams, "m_BufferParams");
        transfer.Transfer(m_ConstantBuffers, "m_ConstantBuffers");
        transfer.Transfer(m_ConstantBufferBindings, "m_ConstantBufferBindings");
        transfer.Transfer(m_UAVParams, "m_UAVParams");
    }
};

// Holds the variants of one program slot. A slot that is not in use is still transferred, with an
// empty list.
struct SerializedProgram
{
    dynamic_array<SerializedSubProgram> m_SubPrograms{ kMemShader };

    static const char* GetTypeString() { return "SerializedProgram"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_SubPrograms, "m_SubPrograms");
    }
};

// ---- Passes and the shader ----------------------------------------------------------------------

enum SerializedPassType : int32_t
{
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2,
};

struct SerializedPass
{
    // Sorted by text while the numbers follow the order of first use: if "b" was met first and "a"
    // second, the stored pairs are ("a", 1) and ("b", 0).
    typedef std::map<core::string, int32_t, serializedshader_detail::TextLess> NameIndices;
    enum
    {
        // Slot 0 is kept so that a slot number can serve directly as an array index and as a bit
        // position in m_ProgramMask.
        kProgramSlotCount = 6, // slot 0 unused; 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain
    };

    // Valid after a read or after BuildNameIndices; changes to parameters or keywords do not
    // update it until the next build.
    NameIndices m_NameIndices;
    int32_t m_Type = kSerializedPassNormal;
    SerializedShaderState m_State;
    // Bit n covers programs[n], so slots 1 and 5 give 2 + 32 = 34. Set the bit when filling a
    // slot: a slot without it is still transferred, but its names and keywords are neither
    // numbered nor resolved.
    uint32_t m_ProgramMask = 0;
    SerializedProgram programs[kProgramSlotCount];
    bool m_HasInstancingVariant = false;
    core::string m_UseName;
    core::string m_Name;
    core::string m_TextureName;
    SerializedTagMap m_Tags;

    // Before a write: one index per distinct parameter, buffer and keyword name of the pass.
    void BuildNameIndices();
    // After a read: names and keyword sets from the name table.
    void ResolveNameIndices();

    static const char* GetTypeString() { return "SerializedPass"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Reading a sub-shader reads its passes one by one, and each resolves its own name table. Numbers
// from one pass cannot be used with another.
struct SerializedSubShader
{
    dynamic_array<SerializedPass> m_Passes{ kMemShader };
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;

    static const char* GetTypeString() { return "SerializedSubShader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Passes, "m_Passes");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_LOD, "m_LOD");
    }
};

struct SerializedTextureProperty
{
    core::string m_DefaultName;
    int32_t m_TexDim = 1;

    static const char* GetTypeString() { return "SerializedTextureProperty"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_DefaultName, "m_DefaultName");
        transfer.Transfer(m_TexDim, "m_TexDim");
    }
};

// These numbers are stored in SerializedProperty::m_Type and have to stay fixed for existing data.
enum SerializedPropertyType : int32_t
{
    kSerializedPropertyColor = 0,
    kSerializedPropertyVector = 1,
    kSerializedPropertyFloat = 2,
    kSerializedPropertyRange = 3,
    kSerializedPropertyTexture = 4,
};
// A single bit to be tested with a mask, since m_Flags can hold other bits beside it. The unsigned
// base matches the type of m_Flags.
enum : uint32_t
{
    kSerializedPropertyGammaFlag = 0x20,
};

struct SerializedProperty
{
    core::string m_Name;
    core::string m_Description;
    dynamic_array<core::string> m_Attributes{ kMemShader };
    // A plain integer and not the enum, so a value outside the known kinds is kept as read. Code
    // that switches on it needs a default case.
    int32_t m_Type = 0;
    uint32_t m_Flags = 0;
    // All four start at zero and all are stored whatever the property type.
    float m_DefValue[4] = {};
    SerializedTextureProperty m_DefTexture;

    static const char* GetTypeString() { return "SerializedProperty"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Description, "m_Description");
        transfer.Transfer(m_Attributes, "m_Attributes");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Flags, "m_Flags");
        // Stored as four separate fields whose names contain the brackets, not as one array. The
        // text must stay exactly so for readers that match fields by name.
        transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
        transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
        transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
        transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
        // Transferred for every type, not just for textures, so the layout of a property does not
        // depend on its kind.
        transfer.Transfer(m_DefTexture, "m_DefTexture");
    }
};

// Adds one level to the stored layout, which is why the list is reached as m_PropInfo.m_Props.
struct SerializedProperties
{
    dynamic_array<SerializedProperty> m_Props{ kMemShader };

    static const char* GetTypeString() { return "SerializedProperties"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Props, "m_Props");
    }
};

// Both sides are plain names; nothing here turns them into references to shader objects.
struct SerializedShaderDependency
{
    core::string from;
    core::string to;

    static const char* GetTypeString() { return "SerializedShaderDependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(from, "from");
        transfer.Transfer(to, "to");
    }
};

// The root of the stored form. Everything below it is held by value, so copying or destroying it
// covers the whole tree. When its Transfer has finished a read, the passes already have their
// names and keyword sets, because each pass resolves them at the end of its own transfer.
struct SerializedShader
{
    SerializedProperties m_PropInfo;
    dynamic_array<SerializedSubShader> m_SubShaders{ kMemShader };
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    dynamic_array<SerializedShaderDependency> m_Dependencies{ kMemShader };
    bool m_DisableNoSubshadersMessage = false;

    static const char* GetTypeString() { return "SerializedShader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PropInfo, "m_PropInfo");
        transfer.Transfer(m_SubShaders, "m_SubShaders");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
        transfer.Transfer(m_FallbackName, "m_FallbackName");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        // A single byte closes the record, so Align pads it for whatever is stored next.
        transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
        transfer.Align();
    }
};

// ---- Template bodies -----------------------------------------------------------------------------

template<class TransferFunction>
void SerializedTagMap::Transfer(TransferFunction& transfer)
{
    // Holds the tags as text for the time of the transfer. Tag IDs belong to the running program,
    // so storing them directly would tie the data to one run.
    dynamic_array<serializedshader_detail::Pair<core::string>> pairs(kMemTempAlloc);
    if (transfer.IsWriting())
    {
        // Written in ascending order of the names, whatever the order of their IDs.
        std::map<core::string, core::string, serializedshader_detail::TextLess> texts;
        // Goes through a sorted map because the IDs may be in a different order from the texts;
        // the same tags then give the same data each time.
        for (const auto& entry : tags)
            texts.emplace(GetShaderTagName(entry.first), GetShaderTagName(entry.second));
        for (const auto& entry : texts)
            pairs.push_back(serializedshader_detail::Pair<core::string>{ entry.first, entry.second });
    }
    transfer.TransferSTLStyleArray(pairs, "tags", "map");
    if (transfer.IsReading())
    {
        tags.clear();
        // Assignment through the index operator lets the last pair of a repeated key win, unlike
        // the pass name table, where the first is kept.
        for (const auto& pair : pairs)
            tags[GetShaderTagID(pair.first)] = GetShaderTagID(pair.second);
    }
}

template<class TransferFunction>
void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    // Field names have to be constant strings, so they are listed here instead of being built from
    // the loop counter.
    static const char* const kBlendNames[8] = { "rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3", "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7" };
    for (int i = 0; i < 8; ++i)
        transfer.Transfer(rtBlend[i], kBlendNames[i]);
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    // The bool above takes one byte; padding brings the value records that follow back to an
    // aligned position.
    transfer.Align();
    // Resolved at compile time, so the other back ends need no StoredVersionIs member.
    if constexpr (serializedshader_detail::kIsSafeRead<TransferFunction>)
    {
        // A version-1 state keeps render target 0's blending in fields of its own.
        if (transfer.StoredVersionIs(1))
        {
            // Reads srcBlend, destBlend and the rest at the level of the state itself. This has to
            // come after the loop above, so that the old values replace whatever rtBlend[0] held
            // by then.
            rtBlend[0].TransferValues(transfer);
            // Version 1 describes the blending of one target only, so there is nothing separate to
            // apply.
            rtSeparateBlend = false;
        }
    }
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    // The last field is one byte wide, hence the padding after it.
    transfer.Transfer(lighting, "lighting");
    transfer.Align();
}

template<class TransferFunction>
void SerializedPass::Transfer(TransferFunction& transfer)
{
    // The table goes out ahead of the programs that refer to it, so the numbers must be settled
    // before anything is written. Building them also updates the records in memory, which means
    // that a write changes the pass.
    if (transfer.IsWriting())
        BuildNameIndices();
    // The map is moved through an array of pairs, which both the reading and the writing side can
    // hand to the same array call.
    dynamic_array<serializedshader_detail::Pair<int32_t>> names(kMemTempAlloc);
    if (transfer.IsWriting())
        for (const auto& entry : m_NameIndices)
            names.push_back(serializedshader_detail::Pair<int32_t>{ entry.first, entry.second });
    transfer.TransferSTLStyleArray(names, "m_NameIndices", "map");
    if (transfer.IsReading())
    {
        // Removes the table of an earlier read; a leftover name would otherwise block the new
        // number for the same text.
        m_NameIndices.clear();
        for (const auto& pair : names)
            m_NameIndices.emplace(pair.first, pair.second); // the first pair of a name is kept
    }
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_State, "m_State");
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    // Slots 1 to 5 are stored under names of their own, and slot 0 is left out. A new stage needs
    // a line here as well as a larger slot count.
    transfer.Transfer(programs[1], "progVertex");
    transfer.Transfer(programs[2], "progFragment");
    transfer.Transfer(programs[3], "progGeometry");
    transfer.Transfer(programs[4], "progHull");
    transfer.Transfer(programs[5], "progDomain");
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
    transfer.Align();
    transfer.Transfer(m_UseName, "m_UseName");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_TextureName, "m_TextureName");
    transfer.Transfer(m_Tags, "m_Tags");
    // Comes last because it needs the name table, the program mask and the programs, all of which
    // have been read by this point.
    if (transfer.IsReading())
        ResolveNameIndices();
}
