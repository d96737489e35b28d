// Fuzz target: the event archive's events-file reader over any bytes, fed in pieces whose size
// the first byte picks. Whatever the pieces, the records are the same, and none holds a line
// feed.
#include "Runtime/CloudServices/EventDataBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace OrvexEngine::CloudWebService;

namespace eventsfilereaderfuzz_detail
{
std::vector<std::pair<uint32_t, std::string>> Read(const uint8_t* data, size_t size, size_t piece)
{
    EventDataBlock block;
    EventsFileReader reader(block);
    for (size_t at = 0; at < size; at += piece)
        reader.Feed(reinterpret_cast<const char*>(data) + at, size - at < piece ? size - at : piece);
    std::vector<std::pair<uint32_t, std::string>> records;
    for (const CloudEventRecord* record : block.events)
        records.emplace_back(record->flags, std::string(record->text.c_str(), record->text.size()));
    return records;
}
} // namespace eventsfilereaderfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace eventsfilereaderfuzz_detail;
    if (size == 0)
        return 0;
    const size_t piece = 1 + data[0] % 64;
    const auto whole = Read(data + 1, size - 1, size);
    const auto pieces = Read(data + 1, size - 1, piece);
    if (whole != pieces)
        __builtin_trap();
    size_t lines = 0;
    for (size_t i = 1; i < size; ++i)
        lines += data[i] == '\n';
    if (whole.size() > lines)
        __builtin_trap();
    for (const auto& record : whole)
        if (record.second.find('\n') != std::string::npos)
            __builtin_trap();
    return 0;
}
