// Triangle strips and lists: a list turned into one strip by the stripifier, and strips
// expanded back into lists with their winding (a triangle at an odd position has its first two
// indices swapped; triangles with a repeated index are joints and are skipped). Any thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

// The list as one strip; false (and an empty output) when the list is empty or the stripifier
// does not give exactly one strip.
bool Stripify(const uint32_t* indices, uint32_t indexCount, dynamic_array<uint32_t>& out);
// The strip's triangles whose three indices are pairwise different.
uint32_t CountTrianglesInStrip(const uint16_t* strip, uint32_t indexCount);
// Appends the strip's triangles to the output as a list.
void Destripify(const uint16_t* strip, uint32_t indexCount, dynamic_array<uint16_t>& out);
void Destripify32(const uint16_t* strip, uint32_t indexCount, dynamic_array<uint32_t>& out);
