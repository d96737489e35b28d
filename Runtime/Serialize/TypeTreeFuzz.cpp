// Fuzz target: the first byte picks the format version, the second the byte order; the
// rest is read as a stored type tree and walked.
#include "Runtime/Serialize/TypeTree.h"

#include "Runtime/Core/Logging.h"

namespace typetreefuzz_detail
{
static bool Silence(const LogEntry&, void*) { return true; }

static size_t Walk(const TypeTreeIterator& node, int depth)
{
    size_t count = 1 + std::strlen(node.Name()) + std::strlen(node.Type());
    if (depth > 300)
        return count;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
        count += Walk(child, depth + 1);
    return count;
}
} // namespace typetreefuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace typetreefuzz_detail;
    static const bool once = (AddLogListener(&Silence, nullptr), true);
    (void)once;
    if (size < 2)
        return 0;
    TypeTree tree;
    const uint8_t* cursor = data + 2;
    if (tree.ReadBlob(data[0] % 18, data[1] & 1, &cursor, data + size) && !tree.Nodes().empty())
    {
        Walk(tree.Root(), 0);
        TypeTree copy;
        copy.CopyFrom(tree);
        CompareTypeTrees(tree, copy);
    }
    return 0;
}
