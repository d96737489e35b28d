// Descriptions that compute callers hand to a device: a kernel's resource lists (filled from the
// program's reflection by BindComputeProgramResources) and one value uniform for
// SetComputeUniform. Plain data, any thread.
#pragma once

#include <cstdint>
#include <vector>

// One value uniform of a compute program. type: 0 float, 1 int, 2 unsigned.
struct ComputeParameterDesc
{
    int32_t nameID = -1;
    int32_t type = 0;
    int32_t location = -1;
    int32_t arraySize = 1;
    int32_t rows = 1;
    int32_t columns = 1;
};

struct ComputeConstantBufferDesc
{
    int32_t nameID = -1;
    int32_t size = 0;
    int32_t bindPoint = -1;
    std::vector<ComputeParameterDesc> members;
};

struct ComputeResourceDesc
{
    int32_t nameID = -1;
    int32_t binding = -1;
    int32_t sampler = 0; // textures: the sampler kind
};

struct ComputeProgramKernel
{
    std::vector<ComputeConstantBufferDesc> constantBuffers;
    std::vector<ComputeResourceDesc> textures;
    std::vector<ComputeResourceDesc> buffers;
    std::vector<ComputeResourceDesc> images;
    // A constant buffer the program reads, and the binding point it reads it from.
    struct Binding
    {
        int32_t nameID = -1;
        int32_t size = 0;
        int32_t bindPoint = -1;
    };
    std::vector<Binding> constantBufferBindings;
    int32_t threadGroupSize[3] = { 0, 0, 0 };
};
