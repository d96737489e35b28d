// Packages for the kit's tests and the procedural materials' tests: a graph builder over the
// package record, and the small graphs the tests share. Header only.
#pragma once

#include "Platform/SubstanceKit/SubstanceKit.h"
#include "Platform/SubstanceKit/SubstanceKitFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace substancetest
{
using substancekit::Graph;
using substancekit::Node;
using substancekit::Package;
using substancekit::Param;

inline Param Constant(float r, float g = 0.0f, float b = 0.0f, float a = 0.0f)
{
    Param p;
    p.value[0] = r, p.value[1] = g, p.value[2] = b, p.value[3] = a;
    return p;
}

inline Param FromInput(uint16_t input)
{
    Param p;
    p.input = input;
    return p;
}

struct GraphBuilder
{
    Graph graph;

    explicit GraphBuilder(const std::string& name, uint8_t log2Width = 3, uint8_t log2Height = 3)
    {
        graph.name = name;
        graph.log2Width = log2Width;
        graph.log2Height = log2Height;
    }
    uint16_t Input(uint32_t identifier, uint8_t type, const std::string& name, float v0 = 0, float v1 = 0, float v2 = 0, float v3 = 0)
    {
        substancekit::Input input;
        input.identifier = identifier;
        input.type = type;
        input.name = name;
        input.value[0] = v0, input.value[1] = v1, input.value[2] = v2, input.value[3] = v3;
        graph.inputs.push_back(input);
        return uint16_t(graph.inputs.size() - 1);
    }
    uint16_t AddNode(uint8_t kind, std::initializer_list<Param> params, uint16_t a = substancekit::kNone, uint16_t b = substancekit::kNone)
    {
        Node node;
        node.kind = kind;
        node.a = a;
        node.b = b;
        size_t i = 0;
        for (const Param& p : params)
            node.params[i++] = p;
        graph.nodes.push_back(node);
        return uint16_t(graph.nodes.size() - 1);
    }
    void Output(uint32_t uid, uint16_t node, uint8_t flags = 0) { graph.outputs.push_back({ uid, node, flags }); }
};

inline std::vector<uint8_t> PackageOf(std::initializer_list<Graph> graphs)
{
    Package package;
    package.graphs.assign(graphs.begin(), graphs.end());
    return substancekit::WritePackage(package);
}

// One graph "Flat": output uid 10 of a uniform colour, with "$outputsize" (identifier 1) and
// "$randomseed" (identifier 2) inputs and a float4 "colour" (identifier 3) the colour reads.
inline Graph FlatGraph(const std::string& name = "Flat", float r = 1, float g = 1, float b = 0, float a = 1, uint8_t log2Size = 3)
{
    GraphBuilder builder(name, log2Size, log2Size);
    builder.Input(1, kSubstanceInputInteger2, "$outputsize", log2Size, log2Size);
    builder.Input(2, kSubstanceInputInteger, "$randomseed", 0);
    const uint16_t colour = builder.Input(3, kSubstanceInputFloat4, "colour", r, g, b, a);
    builder.Output(10, builder.AddNode(substancekit::kNodeUniform, { FromInput(colour) }));
    return builder.graph;
}
} // namespace substancetest
