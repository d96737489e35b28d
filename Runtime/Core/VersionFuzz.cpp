// Fuzz target: version texts from data files.
#include "Runtime/Core/Version.h"

#include "Runtime/Core/Logging.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace versionfuzz_detail
{
bool Silence(const LogEntry&, void*)
{
    return false;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initializer adds the listener once per process instead of once per input.
    static const bool silenced = (AddLogListener(&versionfuzz_detail::Silence, nullptr), true);
    (void)silenced;
    // The copy supplies the terminator that the raw data lacks; a zero byte inside the data ends
    // the parsed text early.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Version version(text.c_str());
    if (version < version || !(version == version))
        __builtin_trap();
    if (version.releaseType < 0 || version.releaseType > 4 || version.major < 0 || version.minor < 0 || version.revision < 0 ||
        version.releaseNumber < 0)
        __builtin_trap();
    return 0;
}
