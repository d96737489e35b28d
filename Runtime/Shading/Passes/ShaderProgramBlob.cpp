/*
 * Turns a shader's stored program data into variants and writes that data in the first place. On
 * loading, one platform's block is picked and decompressed into a program blob, a table of offsets
 * and lengths followed by records; a record is parsed into a SerializedSubProgram, and
 * CreateSubProgram makes a SubProgram from it. BuildProgram does this for the variants of one pass
 * stage and collects the property names they read in the list it is given. The writing functions
 * go the other way, from record to blob to compressed block. Reader and writer share one word
 * order with no field tags, so a change to either must be made in both.
 */
#include "Runtime/Shading/Passes/ShaderProgramBlob.h"

#include "Runtime/Core/Compression.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shading/Passes/ShaderProgram.h"
#include "Runtime/Shading/Shader.h"

#include <cstring>
#include <vector>

namespace ShaderLab
{
namespace shaderprogramblob_detail
{
// Bounded reads of a record: every read checks what is left first.
class RecordReader
{
public:
    RecordReader(const uint8_t* data, size_t size) : m_Data(data), m_Left(size) {}

    // Reads by memcpy, so the source need not be aligned; a failed read leaves both the output and
    // the position untouched.
    bool U32(uint32_t& out)
    {
        if (m_Left < 4)
            return false;
        std::memcpy(&out, m_Data, 4);
        Skip(4);
        return true;
    }
    bool I32(int32_t& out)
    {
        uint32_t v = 0;
        if (!U32(v))
            return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    // A count of records of at least minBytes each that the rest can hold.
    bool Count(uint32_t& out, size_t minBytes)
    {
        // Bounds a loop before it starts: with 40 bytes left and 12 per record, a count of 3
        // passes (36) and 4 is refused (48). The product is 64-bit so that a huge count cannot
        // wrap to a small one.
        return U32(out) && static_cast<uint64_t>(out) * minBytes <= m_Left;
    }
    // Gives a pointer into the record itself, not a copy, so it is good only while the blob's
    // memory stays in place.
    bool Bytes(uint32_t length, const uint8_t** out)
    {
        // Data is padded to 4 bytes, so a length of 5 takes up 8. The sum is done in 64 bits: in
        // 32 bits a length of 0xFFFFFFFF would wrap to a padded size of 0 and pass the test below.
        const uint64_t padded = (static_cast<uint64_t>(length) + 3u) & ~uint64_t(3);
        if (padded > m_Left)
            return false;
        *out = m_Data;
        Skip(static_cast<size_t>(padded));
        return true;
    }
    bool String(core::string& out)
    {
        uint32_t length = 0;
        const uint8_t* bytes = nullptr;
        if (!U32(length) || !Bytes(length, &bytes))
            return false;
        // Takes the stated length, without the padding that Bytes stepped over.
        out.assign(reinterpret_cast<const char*>(bytes), length);
        return true;
    }

private:
    // Does no check of its own: the caller must have compared n with m_Left, which is unsigned and
    // would wrap.
    void Skip(size_t n)
    {
        m_Data += n;
        m_Left -= n;
    }
    // The next unread byte; the reader does not own the memory.
    const uint8_t* m_Data;
    size_t m_Left;
};

void AppendU32(dynamic_array<uint8_t>& out, uint32_t value)
{
    const size_t at = out.size();
    out.resize_uninitialized(at + 4);
    std::memcpy(out.data() + at, &value, 4);
}

// The counterpart of RecordReader::Bytes: 5 bytes are stored as 8, the last three zero, which
// keeps the following words on 4-byte steps from the start of the record.
void AppendBytes(dynamic_array<uint8_t>& out, const void* data, size_t size)
{
    const size_t at = out.size();
    const size_t padded = (size + 3) & ~size_t(3);
    out.resize_initialized(at + padded, 0);
    // An empty array may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0)
        std::memcpy(out.data() + at, data, size);
}

void AppendString(dynamic_array<uint8_t>& out, const core::string& text)
{
    AppendU32(out, static_cast<uint32_t>(text.size()));
    AppendBytes(out, text.c_str(), text.size());
}

void AppendParameter(dynamic_array<uint8_t>& out, const core::string& name, int32_t type, int32_t rows, int32_t columns, bool matrix,
                     int32_t arraySize, int32_t index)
{
    AppendString(out, name);
    // ReadSubProgramRecord picks these six words by position: 0 type, 1 rows, 2 columns, 3 matrix
    // flag, 4 array size, 5 index.
    for (int32_t word : { type, rows, columns, matrix ? 1 : 0, arraySize, index })
        AppendU32(out, static_cast<uint32_t>(word));
}

// The meaning of the extra word depends on the kind: packed sampler and dimension for kind 0, the
// original index for kind 3, and 0 for kinds 1 and 2.
void AppendResource(dynamic_array<uint8_t>& out, const core::string& name, uint32_t kind, int32_t index, uint32_t extra)
{
    AppendString(out, name);
    AppendU32(out, kind);
    AppendU32(out, static_cast<uint32_t>(index));
    AppendU32(out, extra);
}

// Asks the executing device, whereas IsNullDeviceRunning asks the main one; having no device
// counts as the null device in both.
bool NullDevice()
{
    GfxDevice* device = GetExecutingGfxDevice();
    return device == nullptr || device->GetRenderer() == kRendererNone;
}

// Rounds up to a multiple of 16: 20 gives 32, 16 stays 16, and zero or a negative size gives 0.
int32_t RoundUp16(int32_t size) { return size <= 0 ? 0 : (size + 15) & ~15; }

struct SpecialBuffer
{
    const char* name;
    // Compared with the size after RoundUp16, so it has to be a multiple of 16 to match at all.
    int32_t expectedSize;
};
const SpecialBuffer kSpecialBuffers[] = {
    { "OrvexStereoGlobals", 1088 },
    { "OrvexStereoEyeIndex", 16 },
    { "OrvexStereoEyeIndices", 32 },
    { "OrvexDrawCallInfo", 16 },
};

// The stereo and draw-call buffers, named while the program starts like the rest of the shader
// code's names, so that every later lookup of them is a plain map hit.
FastPropertyName s_StereoAndDrawCallBufferNames[] = {
    FastPropertyName("OrvexStereoGlobals"),
    FastPropertyName("OrvexStereoGlobals_LeftRight"),
    FastPropertyName("OrvexStereoEyeIndex"),
    FastPropertyName("OrvexEyeIndex_Left"),
    FastPropertyName("OrvexEyeIndex_Right"),
    FastPropertyName("OrvexStereoEyeIndices"),
    FastPropertyName("OrvexStereoEyeIndices_LeftRight"),
    FastPropertyName("OrvexDrawCallInfo"),
};

// Duplicates are dropped and the order is kept by InsertSortedName, so several variants can merge
// into the same list.
void MergeUsedNames(const std::vector<int>& names, dynamic_array<int32_t>& usedNames)
{
    for (int name : names)
        InsertSortedName(usedNames, name);
}
} // namespace shaderprogramblob_detail

using namespace shaderprogramblob_detail;

uint32_t GetShaderCompilerPlatform(int32_t renderer)
{
    // Indexed by renderer number, so the array length and the bound in the return below must
    // change together. A renderer outside 0 to 22 gets 20, a value that several entries hold as
    // well.
    static const uint32_t kPlatforms[23] = { 20, 1, 4, 20, 20, 20, 20, 20, 5, 20, 20, 9, 10, 11, 12, 20, 14, 15, 4, 16, 17, 18, 19 };
    return renderer >= 0 && renderer < 23 ? kPlatforms[renderer] : 20;
}

// The result indexes the parallel arrays of CompressedProgramBlobs. It is 0 with the null device,
// and also, after an error message, when the wanted platform is not listed; the caller then goes
// on with the first platform's block. If a platform is listed twice, the first entry is taken.
int32_t SelectBlobPlatform(const dynamic_array<uint32_t>& platforms)
{
    GfxDevice* device = GetExecutingGfxDevice();
    if (device == nullptr || device->GetRenderer() == kRendererNone)
        return 0;
    const uint32_t wanted = GetShaderCompilerPlatform(device->GetRenderer());
    for (size_t i = 0; i < platforms.size(); ++i)
        if (platforms[i] == wanted)
            return static_cast<int32_t>(i);
    const core::string message = FormatString("Desired shader compiler platform %u is not available in shader blob", wanted);
    ErrorString(message.c_str());
    return 0;
}

// An empty entry, or an offset past the data, leaves programBlob as it was; a corrupt or failed
// block empties it. The caller can tell success only by looking at the blob.
void DecompressBlobEntry(const dynamic_array<uint8_t>& compressedBlob, dynamic_array<uint8_t>& programBlob, uint32_t decompressedLength,
                         uint32_t compressedLength, uint32_t offset)
{
    if (decompressedLength == 0 || compressedLength == 0 || offset >= compressedBlob.size())
        return;
    // The block must lie inside the data, and no LZ4 block grows more than 255-fold: a larger
    // claim is corrupt data, refused before anything is allocated for it.
    if (static_cast<uint64_t>(offset) + compressedLength > compressedBlob.size() ||
        static_cast<uint64_t>(decompressedLength) > static_cast<uint64_t>(compressedLength) * 255u)
    {
        programBlob.clear();
        return;
    }
    // The HC variant of LZ4 differs only in how it compresses: the block format is the same, so
    // this also reads the blocks that AddCompressedPlatformBlob makes with kCompressionLz4.
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemTempAlloc);
    if (decompressor == nullptr)
        return;
    programBlob.resize_uninitialized(decompressedLength);
    uint32_t sourceSize = compressedLength;
    // Goes in as the room available and comes back as the number of bytes written.
    uint32_t produced = decompressedLength;
    const bool ok = decompressor->Decompress(compressedBlob.data() + offset, sourceSize, programBlob.data(), produced);
    // A short result is refused too, because the buffer was not initialized and its tail would be
    // garbage.
    if (!ok || produced != decompressedLength)
        programBlob.clear(); // treated as no blob data at all
    ORVEX_DELETE(decompressor, kMemTempAlloc);
}

void DecompressProgramBlob(const CompressedProgramBlobs& blobs, dynamic_array<uint8_t>& programBlob)
{
    if (blobs.platforms.empty())
        return;
    const int32_t index = SelectBlobPlatform(blobs.platforms);
    // The three arrays are checked one by one, since nothing ties their lengths to that of the
    // platform list once they have been loaded.
    const size_t i = static_cast<size_t>(index);
    if (i >= blobs.decompressedLengths.size() || i >= blobs.compressedLengths.size() || i >= blobs.offsets.size())
        return;
    DecompressBlobEntry(blobs.compressedBlob, programBlob, blobs.decompressedLengths[i], blobs.compressedLengths[i], blobs.offsets[i]);
}

// The count is the blob's first word and is returned as stored; GetProgramBlobRecord tests whether
// the table behind it really fits.
uint32_t GetProgramBlobRecordCount(const dynamic_array<uint8_t>& blob)
{
    if (blob.size() < 4)
        return 0;
    uint32_t count = 0;
    std::memcpy(&count, blob.data(), 4);
    return count;
}

// On success the record points into the blob, so it must not be used after the blob is resized or
// freed. On failure both outputs are left unset.
bool GetProgramBlobRecord(const dynamic_array<uint8_t>& blob, uint32_t index, const uint8_t** record, uint32_t* size)
{
    const uint32_t count = GetProgramBlobRecordCount(blob);
    // The table entry must lie wholly inside the blob: index 2 needs 4 + 3 * 8 = 28 bytes.
    if (index >= count || 4 + (static_cast<uint64_t>(index) + 1) * 8 > blob.size())
        return false;
    uint32_t offset = 0, length = 0;
    // Each entry is an offset from the start of the blob, then a length: for index 2 they sit at
    // bytes 20 and 24.
    std::memcpy(&offset, blob.data() + 4 + static_cast<size_t>(index) * 8, 4);
    std::memcpy(&length, blob.data() + 8 + static_cast<size_t>(index) * 8, 4);
    if (static_cast<uint64_t>(offset) + length > blob.size())
        return false;
    *record = blob.data() + offset;
    *size = length;
    return true;
}

// Reads just the first two words, so a variant of an unusable type can be dropped without parsing
// its record. A result of 0 means the type is not known, and the caller goes on to the full read.
int32_t PeekSubProgramType(const uint8_t* record, size_t size)
{
    RecordReader r(record, size);
    uint32_t magic = 0;
    int32_t type = 0;
    if (!r.U32(magic) || magic != kSubProgramRecordMagic || !r.I32(type))
        return 0;
    return type;
}

// The caller owns the result and frees it with DestroySubProgramRecord; a record that is cut short
// or lacks the magic word gives null. Hardware tier and blob index are not part of a record and
// keep the values they were constructed with.
SerializedSubProgram* ReadSubProgramRecord(const uint8_t* record, size_t size)
{
    SerializedSubProgram* sub = ORVEX_NEW(SerializedSubProgram, kMemShader)();
    RecordReader r(record, size);
    bool ok = true;
    // Returns false so that a failing read can leave the lambda in one statement; cleanup then
    // happens in a single place below.
    auto fail = [&] {
        ok = false;
        return false;
    };
    auto read = [&]() -> bool {
        uint32_t magic = 0, unused = 0, count = 0;
        if (!r.U32(magic) || magic != kSubProgramRecordMagic || !r.I32(sub->m_GpuProgramType))
            return fail();
        // Four words that the writer fills with zeros; they are read only to step over them.
        for (int i = 0; i < 4; ++i)
            if (!r.U32(unused))
                return fail();
        sub->m_KeywordSet.Clear();
        // The minimum sizes given to Count are those of a record whose strings are empty: 4 for a
        // keyword's length word, 12 for a buffer, 28 for a parameter and 16 for a resource.
        if (!r.Count(count, 4))
            return fail();
        for (uint32_t i = 0; i < count; ++i)
        {
            core::string keyword;
            if (!r.String(keyword))
                return fail();
            // Keywords are stored by name and looked up in the registry here, which adds a name it
            // does not know yet.
            sub->m_KeywordSet.Enable(ShaderKeywordRegistry::FindOrAdd(keyword.c_str()));
        }
        uint32_t codeLength = 0;
        const uint8_t* code = nullptr;
        if (!r.U32(codeLength) || !r.Bytes(codeLength, &code))
            return fail();
        // Copies the code, so the parsed record does not depend on the blob's memory.
        sub->m_Code.assign(code, code + codeLength);
        int32_t sourceMap = 0;
        if (!r.I32(sourceMap) || !r.Count(count, 8))
            return fail();
        for (uint32_t i = 0; i < count; ++i)
        {
            int32_t source = 0, target = 0;
            if (!r.I32(source) || !r.I32(target))
                return fail();
            sub->m_Channels.AddBinding(source, target);
        }
        // Merged with OR, so bits the mask already holds after the bindings above are kept.
        sub->m_Channels.m_SourceMap |= sourceMap;
        if (!r.Count(count, 12))
            return fail();
        for (uint32_t b = 0; b < count; ++b)
        {
            core::string name;
            int32_t bufferSize = 0;
            uint32_t params = 0;
            if (!r.String(name) || !r.I32(bufferSize) || !r.Count(params, 28))
                return fail();
            // The first record is no buffer: it carries the parameters outside buffers.
            if (b > 0)
                sub->AddConstantBuffer(name.c_str(), bufferSize);
            // These calls name no buffer, so a buffer has to be added before its own parameters,
            // and the parameters outside buffers have to come first of all.
            for (uint32_t p = 0; p < params; ++p)
            {
                core::string paramName;
                int32_t words[6];
                if (!r.String(paramName))
                    return fail();
                for (int32_t& w : words)
                    if (!r.I32(w))
                        return fail();
                // The row count is used for matrices and the column count for vectors; the other
                // of the two is ignored.
                if (words[3] != 0)
                    sub->AddMatrixParam(paramName.c_str(), words[5], words[4], words[0], words[1]);
                else
                    sub->AddVectorParam(paramName.c_str(), words[5], words[4], words[0], words[2]);
            }
        }
        if (!r.Count(count, 16))
            return fail();
        for (uint32_t i = 0; i < count; ++i)
        {
            core::string name;
            uint32_t kind = 0, extra = 0;
            int32_t index = 0;
            if (!r.String(name) || !r.U32(kind) || !r.I32(index) || !r.U32(extra))
                return fail();
            switch (kind)
            {
            case 0:
            {
                // The low 8 bits hold the texture dimension and the upper 24 the sampler index,
                // with all 24 set for none: 0x302 is sampler 3, dimension 2.
                const uint32_t sampler = extra >> 8;
                sub->AddTextureParam(name.c_str(), index, sampler == 0xFFFFFFu ? -1 : static_cast<int32_t>(sampler), static_cast<int32_t>(extra & 0xFFu));
                break;
            }
            case 1: sub->AddConstantBufferBinding(name.c_str(), index); break;
            case 2: sub->AddBufferParam(name.c_str(), index); break;
            case 3: sub->AddUAVParam(name.c_str(), index, static_cast<int32_t>(extra)); break;
            default: break; // kinds of other devices
            }
        }
        return true;
    };
    read();
    if (!ok)
    {
        // The object may be partly filled by now; it is dropped whole, so no caller sees half a
        // variant.
        DestroySubProgramRecord(sub);
        return nullptr;
    }
    return sub;
}

void DestroySubProgramRecord(SerializedSubProgram* record) { ORVEX_DELETE(record, kMemShader); }

// Type and code come from the arguments: the record's own m_GpuProgramType and m_Code are not
// written. Anything already in the output is discarded.
void WriteSubProgramRecord(const SerializedSubProgram& sub, int32_t programType, const dynamic_array<uint8_t>& code, dynamic_array<uint8_t>& out)
{
    out.clear();
    AppendU32(out, kSubProgramRecordMagic);
    AppendU32(out, static_cast<uint32_t>(programType));
    for (int i = 0; i < 4; ++i)
        AppendU32(out, 0);
    dynamic_array<core::string> keywords(kMemTempAlloc);
    GetKeywordNames(sub.m_KeywordSet, keywords);
    AppendU32(out, static_cast<uint32_t>(keywords.size()));
    for (const core::string& keyword : keywords)
        AppendString(out, keyword);
    AppendU32(out, static_cast<uint32_t>(code.size()));
    AppendBytes(out, code.data(), code.size());
    AppendU32(out, static_cast<uint32_t>(sub.m_Channels.m_SourceMap));
    AppendU32(out, static_cast<uint32_t>(sub.m_Channels.m_Channels.size()));
    for (const ShaderBindChannel& channel : sub.m_Channels.m_Channels)
    {
        AppendU32(out, static_cast<uint32_t>(static_cast<int32_t>(channel.source)));
        AppendU32(out, static_cast<uint32_t>(static_cast<int32_t>(channel.target)));
    }
    // One more than the real buffers, for the leading entry that carries the parameters outside
    // buffers. The reader recognizes that entry by its position alone, so it is written even when
    // it has no parameters.
    AppendU32(out, static_cast<uint32_t>(sub.m_ConstantBuffers.size() + 1));
    // Vectors and matrices share one list under one count, told apart by the matrix flag. Vectors
    // are written with 1 row and matrices with 4 columns.
    auto appendParameters = [&out](const dynamic_array<SerializedSubProgram::VectorParameter>& vectors,
                                   const dynamic_array<SerializedSubProgram::MatrixParameter>& matrices) {
        AppendU32(out, static_cast<uint32_t>(vectors.size() + matrices.size()));
        for (const auto& v : vectors)
            AppendParameter(out, v.m_Name, v.m_Type, 1, v.m_Dim, false, v.m_ArraySize, v.m_Index);
        for (const auto& m : matrices)
            AppendParameter(out, m.m_Name, m.m_Type, m.m_RowCount, 4, true, m.m_ArraySize, m.m_Index);
    };
    AppendString(out, core::string());
    AppendU32(out, 0);
    appendParameters(sub.m_VectorParams, sub.m_MatrixParams);
    for (const auto& cb : sub.m_ConstantBuffers)
    {
        AppendString(out, cb.m_Name);
        AppendU32(out, static_cast<uint32_t>(cb.m_Size));
        appendParameters(cb.m_VectorParams, cb.m_MatrixParams);
    }
    // Must equal the number of entries the four loops below append, because the reader relies on
    // it to find the end; a new kind has to be added to this sum as well.
    AppendU32(out, static_cast<uint32_t>(sub.m_TextureParams.size() + sub.m_ConstantBufferBindings.size() + sub.m_BufferParams.size() +
                                         sub.m_UAVParams.size()));
    for (const auto& t : sub.m_TextureParams)
    {
        // A negative index becomes 0xFFFFFF, which the reader turns back into -1, so a real
        // sampler index must stay below that value.
        const uint32_t sampler = t.m_SamplerIndex < 0 ? 0xFFFFFFu : static_cast<uint32_t>(t.m_SamplerIndex) & 0xFFFFFFu;
        AppendResource(out, t.m_Name, 0, t.m_Index, (sampler << 8) | (static_cast<uint32_t>(t.m_Dim) & 0xFFu));
    }
    for (const auto& b : sub.m_ConstantBufferBindings)
        AppendResource(out, b.m_Name, 1, b.m_Index, 0);
    for (const auto& b : sub.m_BufferParams)
        AppendResource(out, b.m_Name, 2, b.m_Index, 0);
    for (const auto& u : sub.m_UAVParams)
        AppendResource(out, u.m_Name, 3, u.m_Index, static_cast<uint32_t>(u.m_OriginalIndex));
}

// Offsets count from the start of the blob and begin right after the table. Two records of 100 and
// 40 bytes get offsets 20 and 120, and the blob is 160 bytes long.
void WriteProgramBlob(const dynamic_array<dynamic_array<uint8_t>>& records, dynamic_array<uint8_t>& out)
{
    out.clear();
    AppendU32(out, static_cast<uint32_t>(records.size()));
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(records.size());
    for (const auto& record : records)
    {
        AppendU32(out, offset);
        AppendU32(out, static_cast<uint32_t>(record.size()));
        offset += static_cast<uint32_t>(record.size());
    }
    // The data must follow in the same order as the table, since the offsets above were summed in
    // that order.
    for (const auto& record : records)
        out.insert(out.end(), record.begin(), record.end());
}

// Adds one entry to each of the four parallel arrays, and only after compression succeeded, so
// their indices stay in step; on failure nothing is added.
void AddCompressedPlatformBlob(CompressedProgramBlobs& blobs, uint32_t platform, const dynamic_array<uint8_t>& programBlob)
{
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemTempAlloc);
    if (compressor == nullptr)
        return;
    dynamic_array<uint8_t> compressed(kMemTempAlloc);
    compressed.resize_uninitialized(compressor->GetMaxCompressedSize(static_cast<uint32_t>(programBlob.size())));
    // Passed in as the buffer's capacity; after the call it holds the compressed length, which is
    // what gets stored and copied.
    uint32_t size = static_cast<uint32_t>(compressed.size());
    if (compressor->Compress(programBlob.data(), static_cast<uint32_t>(programBlob.size()), compressed.data(), size, kDefaultCompressionLevel))
    {
        blobs.platforms.push_back(platform);
        // Has to be taken before the insertion below, while the size of the data so far is still
        // the start of the new block.
        blobs.offsets.push_back(static_cast<uint32_t>(blobs.compressedBlob.size()));
        blobs.compressedLengths.push_back(size);
        blobs.decompressedLengths.push_back(static_cast<uint32_t>(programBlob.size()));
        blobs.compressedBlob.insert(blobs.compressedBlob.end(), compressed.begin(), compressed.begin() + size);
    }
    ORVEX_DELETE(compressor, kMemTempAlloc);
}

bool IsGpuProgramTypeUsable(int32_t programType) { return !IsGpuProgramKindSkipped(programType); }

// Returns null for a variant that does not apply here or goes over a device limit; otherwise the
// caller owns the result. The variant keeps a pointer to usedNames and adds to it when its GPU
// program is made, so the list must outlive the variant.
SubProgram* CreateSubProgram(const SerializedSubProgram& stub, dynamic_array<int32_t>& usedNames, Shader* shader)
{
    const char* shaderName = GetShaderNameForMessages(shader);
    const int32_t instanceID = shader != nullptr ? shader->GetInstanceID() : 0;
    // Tiers up to 2 must match the device's tier exactly; a value above 2 passes on any tier.
    if (stub.m_ShaderHardwareTier <= 2 && stub.m_ShaderHardwareTier != GetGraphicsCapabilities().graphicsTier)
        return nullptr;
    if (stub.m_BlobIndex != SerializedSubProgram::kNoBlobIndex)
    {
        // A type of 0 does not rule the stub out yet, since the record may state the real type.
        if (stub.m_GpuProgramType != 0 && !IsGpuProgramTypeUsable(stub.m_GpuProgramType))
            return nullptr;
        const dynamic_array<uint8_t>* blob = shader != nullptr ? &shader->GetProgramBlob() : nullptr;
        const uint8_t* record = nullptr;
        uint32_t recordSize = 0;
        if (blob != nullptr && !blob->empty() && GetProgramBlobRecord(*blob, stub.m_BlobIndex, &record, &recordSize))
        {
            const int32_t peeked = PeekSubProgramType(record, recordSize);
            if (peeked != 0 && !IsGpuProgramTypeUsable(peeked))
                return nullptr;
            // A bad record gives a warning and then falls through, as a missing one does: the
            // variant is built from what the stub itself holds, provided its type is usable.
            if (SerializedSubProgram* read = ReadSubProgramRecord(record, recordSize))
            {
                // Runs this function again on the parsed record. The new variant has its own copy
                // of the code and keywords, so the record can be freed right after.
                SubProgram* result = CreateSubProgram(*read, usedNames, shader);
                DestroySubProgramRecord(read);
                return result;
            }
            const core::string message = FormatString("Failed to load GpuProgram from binary shader data in '%s'.", shaderName);
            WarningStringObject(message.c_str(), instanceID);
        }
        else if (!NullDevice())
        {
            const core::string message = FormatString("Failed to find expected binary shader data in '%s'.", shaderName);
            WarningStringObject(message.c_str(), instanceID);
        }
    }
    if (!IsGpuProgramTypeUsable(stub.m_GpuProgramType))
        return nullptr;
    SubProgram* sub = ORVEX_NEW(SubProgram, kMemShader)(core::string(shader != nullptr ? shader->GetShaderName().c_str() : ""), stub.m_GpuProgramType,
                                                        stub.m_Code, &usedNames, stub.m_KeywordSet);
    // Sources 0 to 7 and targets 12 to 27 are accepted, and the target is stored less 12, so 14
    // becomes 2. Other channels keep the -1 set by the constructor, and a source bound twice keeps
    // its last target.
    for (const ShaderBindChannel& channel : stub.m_Channels.m_Channels)
        if (channel.source >= 0 && channel.source < SubProgram::kChannelCount && channel.target >= 12 && channel.target <= 27)
            sub->GetChannelMap()[channel.source] = channel.target - 12;
    // An empty mask is replaced by 1, the value a new SubProgram starts with.
    sub->SetVertexChannelMask(stub.m_Channels.m_SourceMap != 0 ? static_cast<uint32_t>(stub.m_Channels.m_SourceMap) : 1u);
    ProgramParamLayout& params = sub->GetParameters();
    // Gathers names for the whole variant; they are merged into the pass's list on each way out
    // from here on, including the two refusals.
    std::vector<int> used;
    // The -1 stands where the parameters further down pass a buffer's index: these belong to no
    // constant buffer.
    for (const auto& v : stub.m_VectorParams)
        params.AddValueParam(v.m_Name.c_str(), v.m_Index, v.m_ArraySize, v.m_Type, v.m_Dim, -1, &used);
    for (const auto& m : stub.m_MatrixParams)
        params.AddMatrixParam(m.m_Name.c_str(), m.m_Index, m.m_ArraySize, m.m_Type, m.m_RowCount, 4, -1, 0, &used);
    GfxDevice* device = GetMainGfxDevice();
    for (const auto& cb : stub.m_ConstantBuffers)
    {
        const int32_t size = RoundUp16(cb.m_Size);
        // Stays -1 when no binding has the buffer's name; with several of that name the last one
        // counts.
        int32_t binding = -1;
        for (const auto& b : stub.m_ConstantBufferBindings)
            if (b.m_Name == cb.m_Name)
                binding = b.m_Index;
        bool special = false, expectedSize = false;
        for (const SpecialBuffer& s : kSpecialBuffers)
        {
            if (cb.m_Name != s.name)
                continue;
            special = true;
            expectedSize = size == s.expectedSize;
            if (!expectedSize)
            {
                const core::string message = FormatString("Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo rendering may not work.",
                                                          s.name, s.expectedSize, size, shaderName);
                WarningStringObject(message.c_str(), instanceID);
            }
        }
        // A special buffer of the expected size is never marked as instancing. OrvexDrawCallInfo
        // with 12 bytes rounds to 16 and stays plain; with 20 it rounds to 32, gets the warning
        // and is marked. The 15 characters compared make this a prefix test, so any name starting
        // with OrvexInstancing is marked too.
        const bool instancing = !(special && expectedSize) && (cb.m_Name == "OrvexDrawCallInfo" || std::strncmp(cb.m_Name.c_str(), "OrvexInstancing", 15) == 0);
        // The buffer is added before its parameters because they need the index returned here.
        const int index = params.AddConstantBuffer(cb.m_Name.c_str(), size, binding, instancing);
        if (device != nullptr)
            device->WriteConstantBuffer(params.m_ConstantBuffers[static_cast<size_t>(index)].nameID, size, nullptr);
        for (const auto& v : cb.m_VectorParams)
            params.AddValueParam(v.m_Name.c_str(), v.m_Index, v.m_ArraySize, v.m_Type, v.m_Dim, index, &used);
        for (const auto& m : cb.m_MatrixParams)
            params.AddMatrixParam(m.m_Name.c_str(), m.m_Index, m.m_ArraySize, m.m_Type, m.m_RowCount, 4, index, 0, &used);
    }
    for (const auto& t : stub.m_TextureParams)
        params.AddTextureParam(t.m_Name.c_str(), t.m_Index, t.m_SamplerIndex, t.m_Dim, &used);
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    // Tested once the textures are all added, on the count the layout really holds rather than on
    // the stub's list.
    if (static_cast<int32_t>(params.m_Textures.size()) > caps.maxTexUnits)
    {
        LogMessageOnce(FormatString("Shader '%s' uses %d texture parameters, more than the %d supported by the current graphics device.", shaderName,
                                    static_cast<int>(params.m_Textures.size()), caps.maxTexUnits),
                       kLogModeScriptingWarning, instanceID);
        // The names it read stay used by the pass, as a kept variant's would.
        MergeUsedNames(used, usedNames);
        // Freed at once rather than handed to the device: the variant has no GPU program yet and
        // nothing else refers to it.
        DestroySubProgram(sub);
        return nullptr;
    }
    for (const auto& u : stub.m_UAVParams)
        params.AddRandomWriteParam(u.m_Name.c_str(), u.m_Index, &used, u.m_OriginalIndex, -1);
    if (static_cast<int32_t>(params.m_RandomWrites.size()) > caps.maxRandomWrite)
    {
        LogMessageOnce(FormatString("Shader '%s' uses %d random write textures, more than the %d supported by the current graphics device.", shaderName,
                                    static_cast<int>(params.m_RandomWrites.size()), caps.maxRandomWrite),
                       kLogModeScriptingWarning, instanceID);
        // The names it read stay used by the pass, as a kept variant's would.
        MergeUsedNames(used, usedNames);
        DestroySubProgram(sub);
        return nullptr;
    }
    for (const auto& b : stub.m_BufferParams)
        params.AddBufferParam(b.m_Name.c_str(), b.m_Index, -1, &used);
    params.FinishParams();
    MergeUsedNames(used, usedNames);
    return sub;
}

// The caller gets a new Program even if no variant could be created. Stubs that give null are left
// out, so a variant's index in the program can differ from its index in the parsed list.
Program* BuildProgram(const SerializedProgram& parsed, int32_t stage, int32_t programID, dynamic_array<int32_t>& usedNames, Shader* shader)
{
    Program* program = ORVEX_NEW(Program, kMemShader)(static_cast<int32_t>(parsed.m_SubPrograms.size()), stage);
    // With an ID other than -1, FindSubProgram runs its search even when the program has no
    // variants, and then caches a null answer.
    program->SetPassProgramID(programID);
    bool first = true;
    for (const SerializedSubProgram& stub : parsed.m_SubPrograms)
    {
        SubProgram* sub = CreateSubProgram(stub, usedNames, shader);
        if (sub == nullptr)
            continue;
        // Only the first variant's GPU program is made now; the others when first chosen.
        if (first)
            sub->CreateGpuProgram();
        // Cleared even if the device refused that program, so at most one GPU program is made per
        // call.
        first = false;
        // Has to follow the creation above, since a refusal shows only once the program exists. A
        // refused variant is destroyed inside this call, so sub must not be touched afterwards.
        program->AddSubProgram(sub);
    }
    return program;
}
} // namespace ShaderLab
