// A fuzz target for scripts/command-line-tests.sh's FuzzRun case: an input that begins "UB!!"
// overflows a signed int (a UBSan report, nothing AddressSanitizer sees); every other input is
// clean. scripts/fuzz-run.sh must fail on the first and pass on the others.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
volatile int g_Sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 4 && std::memcmp(data, "UB!!", 4) == 0)
    {
        volatile int largest = INT_MAX;
        g_Sink = largest + static_cast<int>(size);
    }
    return 0;
}
