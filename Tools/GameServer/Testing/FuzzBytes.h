// The game server's fuzz targets read their input as a stream of bytes (zero once it runs out)
// and stop the run on a broken rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace gameserver::fuzzing
{
struct Bytes
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int16_t Short() { return int16_t(uint16_t(Byte()) << 8 | Byte()); }
};

// A broken rule ends the run as a crash, so that the fuzzer keeps the input.
inline void Check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace gameserver::fuzzing
