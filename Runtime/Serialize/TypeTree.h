// TypeTree: the stored description of one class's serialized layout, as depth-first nodes
// with names, type names, sizes, versions and flags; the shared CommonStringTable of
// built-in names; iterators over the tree; and the two binary layouts trees are stored in.
// Built by one thread, then only read.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

struct TypeTreeNode
{
    int16_t m_Version;
    uint8_t m_Level;
    uint8_t m_IsArray;
    int32_t m_TypeStrOffset;
    int32_t m_NameStrOffset;
    int32_t m_ByteSize;
    int32_t m_Index;
    uint32_t m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "the node is stored as it is in memory");

constexpr uint32_t kCommonStringBit = 0x80000000u;

// The built-in names: a constant buffer whose offsets stored files use.
namespace CommonStringTable
{
const char* GetBuffer();
size_t GetBufferSize();
// Offset of a name in the buffer, or -1 when it is not one of the built-in names.
int32_t FindOffset(const char* name);
} // namespace CommonStringTable

// A hash index over the built-in names for SharedString: 20 buckets of (32-bit FNV-1a hash,
// entry in the table), built once at static initialisation, which also hands the table and
// this lookup to SharedString; destroyed at static cleanup. Read-only once built.
class CommonStringIndex
{
public:
    static constexpr uint32_t kBucketCount = 20;

    CommonStringIndex();
    // The table's own copy of text, or null. A text already in the table comes back as it is;
    // the empty text is the table's last byte.
    const char* Find(const char* text) const;
    const char* Find(const char* text, size_t length) const;
    size_t BucketSize(uint32_t bucket) const { return m_Buckets[bucket].size(); }

    static uint32_t Hash(const char* text, size_t length);

private:
    struct Entry
    {
        uint32_t hash;
        const char* text;
    };
    dynamic_array<Entry> m_Buckets[kBucketCount];
};
// Null outside the static initialisation's lifetime.
const CommonStringIndex* GetCommonStringIndex();
// What the static initialisation runs: builds the index and installs it into SharedString,
// and the reverse.
void InstallCommonStringIndex();
void RemoveCommonStringIndex();

class TypeTree;

class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_Position(0) {}
    TypeTreeIterator(const TypeTree* tree, size_t position) : m_Tree(tree), m_Position(position) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTreeNode& GetNode() const;
    const char* Name() const;
    const char* Type() const;
    TypeTreeIterator FirstChild() const;
    TypeTreeIterator NextSibling() const;
    TypeTreeIterator Parent() const;
    TypeTreeIterator LastChild() const;
    TypeTreeIterator FindByPath(const char* path) const;
    int32_t GetByteOffset() const;
    const TypeTree* GetTree() const { return m_Tree; }
    size_t GetPosition() const { return m_Position; }
    bool operator==(const TypeTreeIterator& other) const { return m_Tree == other.m_Tree && m_Position == other.m_Position; }

private:
    const TypeTree* m_Tree;
    size_t m_Position;
};

class TypeTree
{
public:
    explicit TypeTree(MemLabelIdentifier label = kMemTypeTree);

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    TypeTreeIterator AddChildNode(const TypeTreeIterator& parent);
    void SetNodeString(int32_t& reference, const char* name);
    const char* GetString(int32_t reference) const;
    void SetByteOffset(size_t position, int32_t offset);

    dynamic_array<TypeTreeNode>& Nodes() { return m_Nodes; }
    const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
    dynamic_array<char>& StringBuffer() { return m_StringBuffer; }
    const dynamic_array<char>& StringBuffer() const { return m_StringBuffer; }
    const dynamic_array<int32_t>& ByteOffsets() const { return m_ByteOffsets; }
    TypeTreeNode& NodeAt(size_t position) { return m_Nodes[position]; }
    const TypeTreeNode& NodeAt(size_t position) const { return m_Nodes[position]; }
    void CopyFrom(const TypeTree& other);

    // Reads a stored tree from [*cursor, end) in the layout the serialized file version
    // selects; the cursor advances past it. False when the data is invalid; the tree is then
    // partial and the caller discards it.
    bool ReadBlob(int32_t fileVersion, bool swapped, const uint8_t** cursor, const uint8_t* end);

    // Writes the flat layout (versions 10 and 12+) in little-endian order.
    void WriteBlob(dynamic_array<uint8_t>& out) const;

private:
    bool ReadFlat(bool swapped, const uint8_t** cursor, const uint8_t* end);

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;
};

// Equal when every node's byte size, version, name, type name and align-after bit match
// and the children match pairwise.
bool CompareTypeTrees(const TypeTree& a, const TypeTree& b);
bool CompareTypeTrees(const TypeTreeIterator& a, const TypeTreeIterator& b);
