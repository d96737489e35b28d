// Fuzz target: arbitrary bytes as a program blob block and as a decompressed blob. The first 12
// bytes give a block's decompressed length, compressed length and offset into the rest, which is
// decompressed as a shader read does; the rest itself, and what it decompressed to, are then read
// as record tables with every record read as a variant.
#include "Runtime/Shading/Passes/ShaderProgramBlob.h"

#include "Runtime/Core/Logging.h"

#include <cstring>

namespace shaderprogramblobfuzz_detail
{
bool Silence(const LogEntry&, void*) { return true; }

void ReadRecords(const dynamic_array<uint8_t>& blob)
{
    const uint32_t count = ShaderLab::GetProgramBlobRecordCount(blob);
    for (uint32_t i = 0; i < count && i < 4096; ++i)
    {
        const uint8_t* record = nullptr;
        uint32_t size = 0;
        if (!ShaderLab::GetProgramBlobRecord(blob, i, &record, &size))
            break;
        ShaderLab::PeekSubProgramType(record, size);
        if (SerializedSubProgram* sub = ShaderLab::ReadSubProgramRecord(record, size))
            ShaderLab::DestroySubProgramRecord(sub);
    }
}
} // namespace shaderprogramblobfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace shaderprogramblobfuzz_detail;
    static const bool once = (AddLogListener(&Silence, nullptr), true);
    (void)once;
    if (size < 12)
        return 0;
    uint32_t lengths[3];
    std::memcpy(lengths, data, 12);
    dynamic_array<uint8_t> rest(kMemTempAlloc);
    rest.assign(data + 12, data + size);
    ReadRecords(rest);
    dynamic_array<uint8_t> decompressed(kMemTempAlloc);
    ShaderLab::DecompressBlobEntry(rest, decompressed, lengths[0], lengths[1], lengths[2]);
    ReadRecords(decompressed);
    return 0;
}
