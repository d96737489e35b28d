// The program blob of a shader asset and the stage programs built from it: one LZ4 block per
// shader compiler platform, the choice of the block the running device needs, its decompression
// (every range and length checked against the data), the records of compiled variants it holds
// (magic 201609010), and the building of a pass's stage programs from the serialized stubs and
// those records: tier filter, program-type check, channel map, parameter table and device limits.
// Decompression runs on the reading thread; programs are built on the main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Shading/Serialized/SerializedShader.h"

#include <cstdint>

class Shader;

namespace ShaderLab
{
class Program;
class SubProgram;

constexpr uint32_t kSubProgramRecordMagic = 201609010u;

// Shader compiler platform of a renderer kind (20 = none).
uint32_t GetShaderCompilerPlatform(int32_t renderer);

// The blob container as a shader asset stores it. (Arrays of integers are not brace-initialised
// with a label: that would make a one-element list holding the label's value.)
struct CompressedProgramBlobs
{
    dynamic_array<uint32_t> platforms = dynamic_array<uint32_t>(kMemTempAlloc);
    dynamic_array<uint32_t> offsets = dynamic_array<uint32_t>(kMemTempAlloc);
    dynamic_array<uint32_t> compressedLengths = dynamic_array<uint32_t>(kMemTempAlloc);
    dynamic_array<uint32_t> decompressedLengths = dynamic_array<uint32_t>(kMemTempAlloc);
    dynamic_array<uint8_t> compressedBlob = dynamic_array<uint8_t>(kMemTempAlloc);
};

// The entry of the running device (entry 0 on the null device, and, with an error logged, when the
// blob lacks the device's platform).
int32_t SelectBlobPlatform(const dynamic_array<uint32_t>& platforms);
// Decompresses one entry into the program blob; nothing when a length is 0, the range lies outside
// the compressed data, the decompressed length exceeds 255 times the compressed one or the data
// does not decompress to exactly that length (the blob is then left empty).
void DecompressBlobEntry(const dynamic_array<uint8_t>& compressedBlob, dynamic_array<uint8_t>& programBlob, uint32_t decompressedLength,
                         uint32_t compressedLength, uint32_t offset);
// Both steps, as every read of a shader asset runs them.
void DecompressProgramBlob(const CompressedProgramBlobs& blobs, dynamic_array<uint8_t>& programBlob);

// The record table of a decompressed blob: the record count and each record's range, or false
// when the table does not lie inside the blob.
bool GetProgramBlobRecord(const dynamic_array<uint8_t>& blob, uint32_t index, const uint8_t** record, uint32_t* size);
uint32_t GetProgramBlobRecordCount(const dynamic_array<uint8_t>& blob);
int32_t PeekSubProgramType(const uint8_t* record, size_t size);
// A stub filled from a record (tier 3, no blob index), or null when the record is cut short or
// its magic is wrong.
SerializedSubProgram* ReadSubProgramRecord(const uint8_t* record, size_t size);
void DestroySubProgramRecord(SerializedSubProgram* record);

// The writer side, for the content tools and the tests: a variant's record (its keyword names,
// code, source map, bindings, parameters) and a blob of records, and one platform's block.
void WriteSubProgramRecord(const SerializedSubProgram& sub, int32_t programType, const dynamic_array<uint8_t>& code, dynamic_array<uint8_t>& out);
void WriteProgramBlob(const dynamic_array<dynamic_array<uint8_t>>& records, dynamic_array<uint8_t>& out);
// Appends a block LZ4-compressed to the container under its platform.
void AddCompressedPlatformBlob(CompressedProgramBlobs& blobs, uint32_t platform, const dynamic_array<uint8_t>& programBlob);

bool IsGpuProgramTypeUsable(int32_t programType);

Program* BuildProgram(const SerializedProgram& parsed, int32_t stage, int32_t programID, dynamic_array<int32_t>& usedNames, Shader* shader);
SubProgram* CreateSubProgram(const SerializedSubProgram& stub, dynamic_array<int32_t>& usedNames, Shader* shader);
} // namespace ShaderLab
