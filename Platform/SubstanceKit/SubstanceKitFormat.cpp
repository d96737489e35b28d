/*
 * Turns byte blocks into checked Package and Linked records and back, low byte first. Reader
 * guards the bounds: one bad read makes the failure stick and later reads give zeros, so the
 * parsing code can read several fields and then test Ok() once before using them. ReadPackage and
 * ReadLinked follow the stored order, and inputs come before nodes because NodesAreSound checks
 * node parameters against them. Writer checks nothing it is given, so WritePackage and WriteLinked
 * must stay in step with the readers, field for field.
 */
#include "Platform/SubstanceKit/SubstanceKitFormat.h"

#include <cmath>
#include <cstring>
#include <set>

namespace substancekit
{
namespace
{
// Little-endian reads that fail (and stay failed) past the end.
class Reader
{
public:
    // A null pointer counts as an empty block, so the first read fails instead of touching memory.
    Reader(const void* bytes, size_t size) : m_Bytes(static_cast<const uint8_t*>(bytes)), m_Size(bytes != nullptr ? size : 0) {}
    bool Ok() const { return m_Ok; }
    // True only when the last read ended exactly on the last byte; the readers use it to refuse
    // trailing data.
    bool AtEnd() const { return m_Ok && m_Position == m_Size; }
    void Fail() { m_Ok = false; }
    uint8_t U8()
    {
        // Zeroed first because Take leaves it untouched on failure; the caller then gets 0, not a
        // stray value.
        uint8_t v = 0;
        Take(&v, 1);
        return v;
    }
    uint16_t U16()
    {
        uint8_t b[2] = {};
        Take(b, 2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    uint32_t U32()
    {
        uint8_t b[4] = {};
        Take(b, 4);
        // Each byte is widened before the shift, as shifting a promoted int by 24 could run into
        // the sign bit. The bytes 4F 53 50 4B give 0x4B50534F, which is kPackageMagic.
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    float F32()
    {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        // NaN and infinities fail the whole block, so a record that was read successfully holds
        // finite numbers only.
        if (!std::isfinite(v))
            m_Ok = false;
        return m_Ok ? v : 0.0f;
    }
    std::string Text()
    {
        const size_t length = U8();
        // The length byte is already consumed here, so this compares with what is left after it. A
        // length of 0 is a valid empty string and leaves Ok() true.
        if (!m_Ok || length > m_Size - m_Position)
        {
            m_Ok = false;
            return std::string();
        }
        std::string s(reinterpret_cast<const char*>(m_Bytes + m_Position), length);
        m_Position += length;
        return s;
    }

private:
    void Take(void* out, size_t n)
    {
        // m_Position never passes m_Size, so the subtraction cannot wrap, whereas m_Position + n
        // could for a large n.
        if (!m_Ok || n > m_Size - m_Position)
        {
            m_Ok = false;
            return;
        }
        std::memcpy(out, m_Bytes + m_Position, n);
        m_Position += n;
    }
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_Position = 0;
    bool m_Ok = true;
};

class Writer
{
public:
    void U8(uint8_t v) { m_Bytes.push_back(v); }
    void U16(uint16_t v)
    {
        // Low byte first, as Reader::U16 expects: 0x1234 is written as 34 12.
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(v >> (8 * i)));
    }
    void F32(float v)
    {
        uint32_t bits;
        // The bits go out unexamined: a NaN is written as it is and refused only when the block is
        // read back.
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Text(const std::string& s)
    {
        // The length prefix is one byte, so a longer string is cut: of 300 bytes the first 255 are
        // written.
        const size_t length = s.size() < 255 ? s.size() : 255;
        U8(uint8_t(length));
        m_Bytes.insert(m_Bytes.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(length));
    }
    // Gives a reference so that the write functions can move the buffer out instead of copying it.
    std::vector<uint8_t>& Bytes() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

void ReadValue(Reader& r, float value[4])
{
    for (int i = 0; i < 4; ++i)
        value[i] = r.F32();
}

void WriteValue(Writer& w, const float value[4])
{
    for (int i = 0; i < 4; ++i)
        w.F32(value[i]);
}

void ReadNode(Reader& r, Node& node)
{
    // Fields are taken as they come; kinds and references are judged later by NodesAreSound. A
    // node always takes 78 bytes: 6 for the head and 18 for each of the four parameters.
    node.kind = r.U8();
    // The value is ignored, and WriteNode puts 0 in its place.
    r.U8(); // reserved
    node.a = r.U16();
    node.b = r.U16();
    for (Param& p : node.params)
    {
        p.input = r.U16();
        ReadValue(r, p.value);
    }
}

void WriteNode(Writer& w, const Node& node)
{
    w.U8(node.kind);
    w.U8(0);
    w.U16(node.a);
    w.U16(node.b);
    for (const Param& p : node.params)
    {
        w.U16(p.input);
        WriteValue(w, p.value);
    }
}

// A node list is sound when every kind is known, blends read earlier nodes of the same list
// (nodes before `first` belong to other graphs), parameters name existing inputs, and only the
// image node's first parameter names an image input.
bool NodesAreSound(const std::vector<Node>& nodes, size_t first, size_t count, const std::vector<Input>& inputs)
{
    for (size_t i = first; i < first + count; ++i)
    {
        const Node& node = nodes[i];
        if (node.kind >= kNodeKindCount)
            return false;
        if (node.kind == kNodeBlend)
        {
            // With first 4 and i 6, a and b may be 4 or 5. The first node of a list can therefore
            // never be a blend, and kNone is refused too since it lies beyond i.
            if (node.a < first || node.a >= i || node.b < first || node.b >= i)
                return false;
        }
        else if (node.a != kNone || node.b != kNone)
            return false;
        for (size_t p = 0; p < kParamCount; ++p)
        {
            const uint16_t input = node.params[p].input;
            const bool wantsImage = node.kind == kNodeImage && p == 0;
            if (input == kNone)
            {
                if (wantsImage)
                    return false;
                continue;
            }
            // The range test must come first, as it guards the index after it. The second half
            // refuses both mismatches: a plain input where an image is wanted and an image input
            // anywhere else.
            if (input >= inputs.size() || (inputs[input].type == 5) != wantsImage)
                return false;
        }
    }
    return true;
}
} // namespace

bool IsValidInputType(uint32_t type)
{
    // 6 and 7 are a gap in the numbering, not types.
    return type <= 5 || (type >= 8 && type <= 10);
}

uint32_t InputComponents(uint32_t type)
{
    switch (type)
    {
    case 0: case 4: return 1;
    case 1: case 8: return 2;
    case 2: case 9: return 3;
    case 3: case 10: return 4;
    default: return 0;
    }
}

bool IsIntegerInputType(uint32_t type)
{
    return type == 4 || (type >= 8 && type <= 10);
}

bool IsResultPixelFormat(uint32_t format)
{
    // Narrower than what an image input may use: 8 or 12, for example, cannot be the format of an
    // output.
    return format == 0 || format == 1 || format == 7 || format == 11 || format == 17;
}

bool ReadPackage(const void* bytes, size_t size, Package& package)
{
    package = Package();
    // When this function returns false, package may hold the part read before the fault, so
    // callers must use it only after true.
    Reader r(bytes, size);
    // The magic is read before the version because || evaluates left to right. A block too short
    // for either reads as 0 and matches neither.
    if (r.U32() != kPackageMagic || r.U16() != kFormatVersion)
        return false;
    const size_t graphCount = r.U16();
    if (!r.Ok() || graphCount == 0 || graphCount > kMaxGraphs)
        return false;
    package.graphs.resize(graphCount);
    for (Graph& graph : package.graphs)
    {
        graph.name = r.Text();
        graph.log2Width = r.U8();
        graph.log2Height = r.U8();
        const size_t inputCount = r.U16(), nodeCount = r.U16(), outputCount = r.U16();
        // Counts are checked before the tables are sized, so a short block cannot ask for huge
        // allocations. A graph needs a name and at least one node; it may have no inputs or
        // outputs.
        if (!r.Ok() || graph.name.empty() || graph.log2Width > kMaxLog2Size || graph.log2Height > kMaxLog2Size || inputCount > kMaxInputsPerGraph ||
            nodeCount == 0 || nodeCount > kMaxNodesPerGraph || outputCount > kMaxOutputsPerGraph)
            return false;
        graph.inputs.resize(inputCount);
        // The set is made anew for each graph: two graphs of one package may use the same
        // identifier, while linked bytes have one table and allow no repeats at all.
        std::set<uint32_t> identifiers;
        for (Input& input : graph.inputs)
        {
            input.identifier = r.U32();
            input.type = r.U8();
            input.name = r.Text();
            ReadValue(r, input.value);
            if (!r.Ok() || !IsValidInputType(input.type) || !identifiers.insert(input.identifier).second)
                return false;
        }
        graph.nodes.resize(nodeCount);
        for (Node& node : graph.nodes)
            ReadNode(r, node);
        // One Ok() test after the loop is enough, since a failed read stays failed through the
        // remaining nodes.
        if (!r.Ok() || !NodesAreSound(graph.nodes, 0, nodeCount, graph.inputs))
            return false;
        graph.outputs.resize(outputCount);
        std::set<uint32_t> uids;
        for (PackageOutput& output : graph.outputs)
        {
            output.uid = r.U32();
            output.node = r.U16();
            output.flags = r.U8();
            // Bits other than kOutputInternal are refused, so flags of 2 fail here.
            if (!r.Ok() || output.node >= nodeCount || (output.flags & ~kOutputInternal) != 0 || !uids.insert(output.uid).second)
                return false;
        }
    }
    return r.AtEnd();
}

std::vector<uint8_t> WritePackage(const Package& package)
{
    Writer w;
    w.U32(kPackageMagic);
    w.U16(kFormatVersion);
    w.U16(uint16_t(package.graphs.size()));
    for (const Graph& graph : package.graphs)
    {
        w.Text(graph.name);
        w.U8(graph.log2Width);
        w.U8(graph.log2Height);
        w.U16(uint16_t(graph.inputs.size()));
        w.U16(uint16_t(graph.nodes.size()));
        w.U16(uint16_t(graph.outputs.size()));
        for (const Input& input : graph.inputs)
        {
            w.U32(input.identifier);
            w.U8(input.type);
            w.Text(input.name);
            WriteValue(w, input.value);
        }
        for (const Node& node : graph.nodes)
            WriteNode(w, node);
        for (const PackageOutput& output : graph.outputs)
        {
            w.U32(output.uid);
            w.U16(output.node);
            w.U8(output.flags);
        }
    }
    return std::move(w.Bytes());
}

bool ReadLinked(const void* bytes, size_t size, Linked& linked)
{
    linked = Linked();
    Reader r(bytes, size);
    if (r.U32() != kLinkedMagic || r.U16() != kFormatVersion)
        return false;
    // The initialisers run left to right, so this order is the stored order.
    const size_t graphCount = r.U16(), inputCount = r.U16(), nodeCount = r.U16(), outputCount = r.U16();
    // A link holds at most every graph of kMaxGraphs packages; each output may be formatted a
    // few times over.
    if (!r.Ok() || graphCount > kMaxGraphs * kMaxGraphs || inputCount > graphCount * kMaxInputsPerGraph || nodeCount > graphCount * kMaxNodesPerGraph ||
        outputCount > graphCount * kMaxOutputsPerGraph * 8)
        return false;
    linked.inputs.resize(inputCount);
    std::set<uint32_t> identifiers;
    for (Input& input : linked.inputs)
    {
        input.identifier = r.U32();
        input.type = r.U8();
        input.constant = r.U8() != 0;
        input.name = r.Text();
        ReadValue(r, input.value);
        // A constant lives in the four floats of value, which cannot hold an image.
        if (!r.Ok() || !IsValidInputType(input.type) || (input.constant && input.type == 5) || !identifiers.insert(input.identifier).second)
            return false;
    }
    linked.graphs.resize(graphCount);
    size_t nodesSeen = 0;
    for (LinkedGraph& graph : linked.graphs)
    {
        graph.log2Width = r.U8();
        graph.log2Height = r.U8();
        graph.sizeInput = r.U16();
        graph.nodeCount = r.U16();
        // nodesSeen never exceeds nodeCount, so the subtraction cannot wrap. With 5 nodes in the
        // table and 3 already claimed, a graph may claim at most 2.
        if (!r.Ok() || graph.log2Width > kMaxLog2Size || graph.log2Height > kMaxLog2Size || graph.nodeCount == 0 ||
            graph.nodeCount > kMaxNodesPerGraph || graph.nodeCount > nodeCount - nodesSeen)
            return false;
        // The size input must be of type 8, two integers: one log2 size for each side.
        if (graph.sizeInput != kNone && (graph.sizeInput >= inputCount || linked.inputs[graph.sizeInput].type != 8))
            return false;
        // The start is not stored but summed up: node counts of 3 and 2 give starts of 0 and 3.
        // WriteLinked therefore leaves firstNode out.
        graph.firstNode = uint16_t(nodesSeen);
        nodesSeen += graph.nodeCount;
    }
    // The loop above catches graphs that claim too much; this catches nodes that no graph claims.
    if (nodesSeen != nodeCount)
        return false;
    linked.nodes.resize(nodeCount);
    for (Node& node : linked.nodes)
        ReadNode(r, node);
    if (!r.Ok())
        return false;
    // Each graph's nodes are checked as a list of their own: a blend never reads another graph.
    for (const LinkedGraph& graph : linked.graphs)
        if (!NodesAreSound(linked.nodes, graph.firstNode, graph.nodeCount, linked.inputs))
            return false;
    linked.outputs.resize(outputCount);
    std::set<uint32_t> uids;
    for (LinkedOutput& output : linked.outputs)
    {
        output.uid = r.U32();
        output.graph = r.U16();
        output.pixelFormat = r.U8();
        output.mipCount = r.U8();
        output.levels = r.U8() != 0;
        for (LinkedChannel& channel : output.channels)
        {
            channel.node = r.U16();
            channel.channel = r.U8();
            channel.low = r.F32();
            channel.high = r.F32();
            // Marks the reader as failed so that the check after the loop refuses the output.
            if (channel.node >= nodeCount || channel.channel > 3)
                r.Fail();
        }
        // A side of 4096 is 2 to the 12th, which halves down to 1 in 13 levels, so mipCount goes
        // up to 13.
        if (!r.Ok() || output.graph >= graphCount || !IsResultPixelFormat(output.pixelFormat) || output.mipCount > kMaxLog2Size + 1 ||
            !uids.insert(output.uid).second)
            return false;
    }
    return r.AtEnd();
}

std::vector<uint8_t> WriteLinked(const Linked& linked)
{
    Writer w;
    w.U32(kLinkedMagic);
    w.U16(kFormatVersion);
    w.U16(uint16_t(linked.graphs.size()));
    w.U16(uint16_t(linked.inputs.size()));
    w.U16(uint16_t(linked.nodes.size()));
    w.U16(uint16_t(linked.outputs.size()));
    for (const Input& input : linked.inputs)
    {
        w.U32(input.identifier);
        w.U8(input.type);
        w.U8(input.constant ? 1 : 0);
        w.Text(input.name);
        WriteValue(w, input.value);
    }
    for (const LinkedGraph& graph : linked.graphs)
    {
        w.U8(graph.log2Width);
        w.U8(graph.log2Height);
        w.U16(graph.sizeInput);
        w.U16(graph.nodeCount);
    }
    for (const Node& node : linked.nodes)
        WriteNode(w, node);
    for (const LinkedOutput& output : linked.outputs)
    {
        w.U32(output.uid);
        w.U16(output.graph);
        w.U8(output.pixelFormat);
        w.U8(output.mipCount);
        w.U8(output.levels ? 1 : 0);
        for (const LinkedChannel& channel : output.channels)
        {
            w.U16(channel.node);
            w.U8(channel.channel);
            w.F32(channel.low);
            w.F32(channel.high);
        }
    }
    // Bytes() returns an lvalue reference, so without the move the whole buffer would be copied.
    return std::move(w.Bytes());
}
} // namespace substancekit
