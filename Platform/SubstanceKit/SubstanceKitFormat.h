// The kit's two byte formats as records: the package ("OSPK", what tools write and the linker
// reads) and the linked bytes ("OSLK", what the linker writes and a handle reads). The readers
// check every count, length, reference and value before they return a record; the writers
// produce exactly what the readers accept. Layouts in docs/substance-kit.md. Plain functions;
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace substancekit
{
constexpr uint32_t kPackageMagic = 0x4B50534Fu; // the bytes "OSPK"
constexpr uint32_t kLinkedMagic = 0x4B4C534Fu;  // the bytes "OSLK"
constexpr uint16_t kFormatVersion = 1;

constexpr uint16_t kNone = 0xFFFF; // no node, no input
constexpr size_t kMaxGraphs = 16;
constexpr size_t kMaxInputsPerGraph = 64;
constexpr size_t kMaxNodesPerGraph = 256;
constexpr size_t kMaxOutputsPerGraph = 64;
constexpr uint32_t kMaxLog2Size = 12; // 4096 pixels a side
constexpr size_t kParamCount = 4;

// What a node computes per pixel, u and v in 0..1 across the output (pixel centres):
enum NodeKind : uint8_t
{
    kNodeUniform = 0,  // param 0
    kNodeGradient = 1, // param 0 to param 1 along u (param 2.x 0) or v (1)
    kNodeChecker = 2,  // param 0 and param 1 in a checker of param 2.x cells a side
    kNodeNoise = 3,    // value noise, seed param 0.x, param 1.x cells a side: (n, n, n, 1)
    kNodeImage = 4,    // image input param 0, levels param 1 (low, high) on colour, format param 2.x
    kNodeBlend = 5,    // node a to node b by param 0.x (0..1)
    kNodeWave = 6,     // param 0 to param 1 by 0.5 + 0.5 sin(2 pi param 3.x / param 2.x)
    kNodeKindCount = 7,
};

// A node parameter: the value of an input, or the constant when input is kNone.
struct Param
{
    uint16_t input = kNone;
    float value[4] = { 0, 0, 0, 0 };
};

struct Node
{
    uint8_t kind = kNodeUniform;
    uint16_t a = kNone;
    uint16_t b = kNone;
    Param params[kParamCount];
};

struct Input
{
    uint32_t identifier = 0;
    uint8_t type = 0;
    std::string name;
    float value[4] = { 0, 0, 0, 0 }; // the default (package), the constant (linked, constant)
    bool constant = false;           // linked bytes only
};

struct PackageOutput
{
    uint32_t uid = 0;
    uint16_t node = 0;
    uint8_t flags = 0; // kOutputInternal
};
// An internal output feeds the channels of other outputs but is never linked itself.
constexpr uint8_t kOutputInternal = 0x1;

struct Graph
{
    std::string name;                 // the prototype name
    uint8_t log2Width = 8, log2Height = 8; // without "$outputsize"
    std::vector<Input> inputs;
    std::vector<Node> nodes;          // a node reads only nodes before it
    std::vector<PackageOutput> outputs;
};

struct Package
{
    std::vector<Graph> graphs;
};

struct LinkedChannel
{
    uint16_t node = 0;
    uint8_t channel = 0;
    float low = 0.0f, high = 1.0f;
};

struct LinkedOutput
{
    uint32_t uid = 0;
    uint16_t graph = 0;
    uint8_t pixelFormat = 0;
    uint8_t mipCount = 0; // 0: the full chain
    bool levels = false;
    LinkedChannel channels[4];
};

struct LinkedGraph
{
    uint8_t log2Width = 8, log2Height = 8;
    uint16_t sizeInput = kNone; // the graph's "$outputsize" among the linked inputs
    uint16_t firstNode = 0;     // the graph's nodes: a run of the node table
    uint16_t nodeCount = 0;
};

// Inputs and nodes of every linked graph in one table each; node parameters name linked inputs.
struct Linked
{
    std::vector<Input> inputs;
    std::vector<Node> nodes;
    std::vector<LinkedGraph> graphs;
    std::vector<LinkedOutput> outputs;
};

bool IsValidInputType(uint32_t type);
// Components of an input type's value (0 for an image).
uint32_t InputComponents(uint32_t type);
bool IsIntegerInputType(uint32_t type);
bool IsResultPixelFormat(uint32_t format);

bool ReadPackage(const void* bytes, size_t size, Package& package);
std::vector<uint8_t> WritePackage(const Package& package);
bool ReadLinked(const void* bytes, size_t size, Linked& linked);
std::vector<uint8_t> WriteLinked(const Linked& linked);
} // namespace substancekit
