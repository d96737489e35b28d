// The fuzz targets the one fuzz program holds (the table cmake/Orvex.cmake writes) and what the
// driver does with them (scripts/fuzz-driver.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvexfuzz
{
struct Target
{
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    int (*initialize)(int* argc, char*** argv); // null: the target needs no set-up
};

extern const Target kTargets[];
extern const size_t kTargetCount;
} // namespace orvexfuzz
