#include "Runtime/Serialize/TypeTree.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/SharedString.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Serialize/BoundedReader.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace typetree_detail
{
// The order fixes the offsets stored files use.
static const char* const kCommonNames[] = {
    "AABB", "AnimationClip", "AnimationCurve", "AnimationState", "Array", "Base", "BitField", "bitset", "bool",
    "char", "ColorRGBA", "Component", "data", "deque", "double", "dynamic_array", "FastPropertyName", "first",
    "float", "Font", "GameObject", "Generic Mono", "GradientNEW", "GUID", "GUIStyle", "int", "list", "long long",
    "map", "Matrix4x4f", "MdFour", "MonoBehaviour", "MonoScript", "m_ByteSize", "m_Curve",
    "m_EditorClassIdentifier", "m_EditorHideFlags", "m_Enabled", "m_ExtensionPtr", "m_GameObject", "m_Index",
    "m_IsArray", "m_IsStatic", "m_MetaFlag", "m_Name", "m_ObjectHideFlags", "m_PrefabInternal",
    "m_PrefabParentObject", "m_Script", "m_StaticEditorFlags", "m_Type", "m_Version", "Object", "pair",
    "PPtr<Component>", "PPtr<GameObject>", "PPtr<Material>", "PPtr<MonoBehaviour>", "PPtr<MonoScript>",
    "PPtr<Object>", "PPtr<Prefab>", "PPtr<Sprite>", "PPtr<TextAsset>", "PPtr<Texture>", "PPtr<Texture2D>",
    "PPtr<Transform>", "Prefab", "Quaternionf", "Rectf", "RectInt", "RectOffset", "second", "set", "short", "size",
    "SInt16", "SInt32", "SInt64", "SInt8", "staticvector", "string", "TextAsset", "TextMesh", "Texture",
    "Texture2D", "Transform", "TypelessData", "UInt16", "UInt32", "UInt64", "UInt8", "unsigned int",
    "unsigned long long", "unsigned short", "vector", "Vector2f", "Vector3f", "Vector4f",
    "m_ScriptingClassIdentifier", "Gradient", "Type*",
};
static_assert(sizeof(kCommonNames) / sizeof(kCommonNames[0]) == 101);

struct Table
{
    char buffer[1058];
    std::unordered_map<std::string_view, int32_t> offsets;
    Table()
    {
        size_t at = 0;
        for (const char* name : kCommonNames)
        {
            const size_t length = std::strlen(name);
            std::memcpy(buffer + at, name, length + 1);
            offsets.emplace(std::string_view(buffer + at, length), static_cast<int32_t>(at));
            at += length + 1;
        }
        buffer[at++] = 0;
    }
};

static const Table& GetTable()
{
    static const Table table;
    return table;
}

// Bounded reads over the stored blob, and its strings.
struct BlobReader : BoundedReader
{
    // A NUL-terminated string inside the blob; null when there is no NUL before the end.
    const char* ReadString()
    {
        if (!ok || at == end) // an empty blob may have no storage at all
        {
            ok = false;
            return nullptr;
        }
        const void* nul = std::memchr(at, 0, static_cast<size_t>(end - at));
        if (nul == nullptr)
        {
            ok = false;
            return nullptr;
        }
        const char* text = reinterpret_cast<const char*>(at);
        at = static_cast<const uint8_t*>(nul) + 1;
        return text;
    }
};

constexpr uint32_t kMaxChildren = 5000;
constexpr int kMaxDepth = 50;

// The depth counter belongs to one parse, so parses on two threads do not share it.
static bool ReadRecursive(TypeTree& tree, size_t position, int32_t version, BlobReader& in, int& depth)
{
    const char* type = in.ReadString();
    const char* name = in.ReadString();
    if (!in.ok)
        return false;
    tree.SetNodeString(tree.NodeAt(position).m_TypeStrOffset, type);
    {
        TypeTreeNode& node = tree.NodeAt(position);
        if (node.m_TypeStrOffset == static_cast<int32_t>(kCommonStringBit | CommonStringTable::FindOffset("SInt32")))
            node.m_TypeStrOffset = static_cast<int32_t>(kCommonStringBit | CommonStringTable::FindOffset("int"));
        else if (node.m_TypeStrOffset == static_cast<int32_t>(kCommonStringBit | CommonStringTable::FindOffset("UInt32")))
            node.m_TypeStrOffset = static_cast<int32_t>(kCommonStringBit | CommonStringTable::FindOffset("unsigned int"));
    }
    tree.SetNodeString(tree.NodeAt(position).m_NameStrOffset, name);
    const int32_t byteSize = in.Read<int32_t>();
    if (version == 2)
        in.Read<int32_t>();
    const int32_t index = version != 3 ? in.Read<int32_t>() : -1;
    const int32_t isArray = in.Read<int32_t>();
    const int32_t nodeVersion = in.Read<int32_t>();
    const uint32_t meta = version != 3 ? in.Read<uint32_t>() : 0;
    const uint32_t children = in.Read<uint32_t>();
    if (!in.ok)
        return false;
    {
        TypeTreeNode& node = tree.NodeAt(position);
        node.m_ByteSize = byteSize;
        node.m_Index = index;
        node.m_IsArray = static_cast<uint8_t>(isArray & 0xFF);
        node.m_Version = static_cast<int16_t>(nodeVersion & 0xFFFF);
        node.m_MetaFlag = meta;
    }
    if (children > kMaxChildren || depth >= kMaxDepth)
    {
        ErrorString("Fatal error while reading file. Header is invalid!");
        return false;
    }
    ++depth;
    for (uint32_t i = 0; i < children; ++i)
    {
        const TypeTreeIterator child = tree.AddChildNode(TypeTreeIterator(&tree, position));
        if (!ReadRecursive(tree, child.GetPosition(), version, in, depth))
        {
            --depth;
            return false;
        }
    }
    --depth;
    return true;
}

static void AppendLE(dynamic_array<uint8_t>& out, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}
} // namespace typetree_detail

const char* CommonStringTable::GetBuffer() { return typetree_detail::GetTable().buffer; }
size_t CommonStringTable::GetBufferSize() { return sizeof(typetree_detail::Table::buffer); }
int32_t CommonStringTable::FindOffset(const char* name)
{
    const auto& offsets = typetree_detail::GetTable().offsets;
    const auto found = offsets.find(std::string_view(name));
    return found == offsets.end() ? -1 : found->second;
}

// --- CommonStringIndex ----------------------------------------------------------------

namespace typetree_detail
{
CommonStringIndex* s_CommonStringIndex = nullptr;

const char* LookupCommonString(const char* text, size_t length)
{
    return s_CommonStringIndex != nullptr ? s_CommonStringIndex->Find(text, length) : nullptr;
}

StaticInitCleanupRegistration s_CommonStringIndexRegistration([](void*) { InstallCommonStringIndex(); },
                                                              [](void*) { RemoveCommonStringIndex(); }, 0);
} // namespace typetree_detail

uint32_t CommonStringIndex::Hash(const char* text, size_t length)
{
    uint32_t hash = 0x811C9DC5u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<uint8_t>(text[i])) * 16777619u;
    return hash;
}

CommonStringIndex::CommonStringIndex()
{
    const char* begin = CommonStringTable::GetBuffer();
    const char* end = begin + CommonStringTable::GetBufferSize();
    // Counted first, so that each bucket holds exactly its entries.
    size_t counts[kBucketCount] = {};
    for (const char* name = begin; name < end && *name != 0; name += std::strlen(name) + 1)
        ++counts[Hash(name, std::strlen(name)) % kBucketCount];
    for (uint32_t i = 0; i < kBucketCount; ++i)
    {
        m_Buckets[i].set_memory_label(kMemString);
        m_Buckets[i].reserve(counts[i]);
    }
    for (const char* name = begin; name < end && *name != 0; name += std::strlen(name) + 1)
    {
        const uint32_t hash = Hash(name, std::strlen(name));
        m_Buckets[hash % kBucketCount].push_back(Entry{ hash, name });
    }
}

const char* CommonStringIndex::Find(const char* text) const
{
    return text != nullptr ? Find(text, std::strlen(text)) : nullptr;
}

const char* CommonStringIndex::Find(const char* text, size_t length) const
{
    if (text == nullptr)
        return nullptr;
    const char* begin = CommonStringTable::GetBuffer();
    const char* end = begin + CommonStringTable::GetBufferSize();
    if (text >= begin && text < end)
        return text;
    if (length == 0)
        return end - 1;
    const uint32_t hash = Hash(text, length);
    for (const Entry& entry : m_Buckets[hash % kBucketCount])
        if (entry.hash == hash && std::strncmp(entry.text, text, length) == 0 && entry.text[length] == 0)
            return entry.text;
    return nullptr;
}

const CommonStringIndex* GetCommonStringIndex()
{
    return typetree_detail::s_CommonStringIndex;
}

void InstallCommonStringIndex()
{
    using namespace typetree_detail;
    if (s_CommonStringIndex == nullptr)
        s_CommonStringIndex = ORVEX_NEW(CommonStringIndex, kMemString)();
    const char* begin = CommonStringTable::GetBuffer();
    SetCommonStringTable(begin, begin + CommonStringTable::GetBufferSize(), &LookupCommonString);
}

void RemoveCommonStringIndex()
{
    using namespace typetree_detail;
    if (GetCommonStringTableInstall().lookup == &LookupCommonString)
        SetCommonStringTable(nullptr, nullptr, nullptr);
    ORVEX_DELETE(s_CommonStringIndex, kMemString);
    s_CommonStringIndex = nullptr;
}

// --- TypeTree -------------------------------------------------------------------------

static TypeTreeNode MakeTypeTreeNode(uint8_t level)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = level;
    node.m_IsArray = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}

TypeTree::TypeTree(MemLabelIdentifier label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    m_Nodes.push_back(MakeTypeTreeNode(0));
}

TypeTreeIterator TypeTree::AddChildNode(const TypeTreeIterator& parent)
{
    const uint8_t level = static_cast<uint8_t>(m_Nodes[parent.GetPosition()].m_Level + 1);
    m_Nodes.push_back(MakeTypeTreeNode(level));
    return TypeTreeIterator(this, m_Nodes.size() - 1);
}

void TypeTree::SetNodeString(int32_t& reference, const char* name)
{
    const int32_t common = CommonStringTable::FindOffset(name);
    if (common >= 0)
    {
        reference = static_cast<int32_t>(kCommonStringBit | static_cast<uint32_t>(common));
        return;
    }
    const size_t length = std::strlen(name);
    size_t at = 0;
    while (at < m_StringBuffer.size())
    {
        const char* entry = m_StringBuffer.data() + at;
        const size_t left = m_StringBuffer.size() - at;
        const void* nul = std::memchr(entry, 0, left);
        const size_t entryLength = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - entry) : left;
        if (entryLength == length && std::memcmp(entry, name, length) == 0)
        {
            reference = static_cast<int32_t>(at);
            return;
        }
        at += entryLength + 1;
    }
    reference = static_cast<int32_t>(m_StringBuffer.size());
    m_StringBuffer.insert(m_StringBuffer.end(), name, name + length + 1);
}

const char* TypeTree::GetString(int32_t reference) const
{
    const uint32_t value = static_cast<uint32_t>(reference);
    if (value & kCommonStringBit)
    {
        const uint32_t offset = value & ~kCommonStringBit;
        return offset < CommonStringTable::GetBufferSize() ? CommonStringTable::GetBuffer() + offset : "";
    }
    // Stored trees may point anywhere: only a reference to a terminated entry is honoured.
    if (value >= m_StringBuffer.size() || std::memchr(m_StringBuffer.data() + value, 0, m_StringBuffer.size() - value) == nullptr)
        return "";
    return m_StringBuffer.data() + value;
}

void TypeTree::SetByteOffset(size_t position, int32_t offset)
{
    if (m_ByteOffsets.size() < position + 1)
        m_ByteOffsets.resize_initialized(position + 1, -1);
    m_ByteOffsets[position] = offset;
}

void TypeTree::CopyFrom(const TypeTree& other)
{
    m_Nodes.assign(other.m_Nodes.begin(), other.m_Nodes.end());
    m_StringBuffer.assign(other.m_StringBuffer.begin(), other.m_StringBuffer.end());
    m_ByteOffsets.assign(other.m_ByteOffsets.begin(), other.m_ByteOffsets.end());
}

bool TypeTree::ReadFlat(bool swapped, const uint8_t** cursor, const uint8_t* end)
{
    typetree_detail::BlobReader in{ { *cursor, end, swapped } };
    const uint32_t count = in.Read<uint32_t>();
    const uint32_t strings = in.Read<uint32_t>();
    if (!in.ok)
        return false;
    const uint64_t needed = uint64_t(24) * count + strings;
    if (static_cast<uint64_t>(end - in.at) < needed)
        return false;
    m_Nodes.resize_uninitialized(count);
    if (count != 0)
        std::memcpy(m_Nodes.data(), in.at, size_t(24) * count);
    in.at += size_t(24) * count;
    m_StringBuffer.assign(reinterpret_cast<const char*>(in.at), reinterpret_cast<const char*>(in.at) + strings);
    in.at += strings;
    if (swapped)
    {
        using typetree_detail::BlobReader;
        for (TypeTreeNode& node : m_Nodes)
        {
            node.m_Version = BlobReader::Swap(node.m_Version);
            node.m_TypeStrOffset = BlobReader::Swap(node.m_TypeStrOffset);
            node.m_NameStrOffset = BlobReader::Swap(node.m_NameStrOffset);
            node.m_ByteSize = BlobReader::Swap(node.m_ByteSize);
            node.m_Index = BlobReader::Swap(node.m_Index);
            node.m_MetaFlag = BlobReader::Swap(node.m_MetaFlag);
        }
    }
    // Walkers assume depth-first order: the root at level 0 and each node at most one level
    // below the one before it. A stored tree that breaks this is invalid.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const uint8_t level = m_Nodes[i].m_Level;
        if (i == 0 ? level != 0 : (level == 0 || level > m_Nodes[i - 1].m_Level + 1))
            return false;
    }
    *cursor = in.at;
    return true;
}

bool TypeTree::ReadBlob(int32_t fileVersion, bool swapped, const uint8_t** cursor, const uint8_t* end)
{
    if (fileVersion == 10 || fileVersion >= 12)
        return ReadFlat(swapped, cursor, end);
    typetree_detail::BlobReader in{ { *cursor, end, swapped } };
    int depth = 0;
    if (!typetree_detail::ReadRecursive(*this, 0, fileVersion, in, depth))
        return false;
    *cursor = in.at;
    return true;
}

void TypeTree::WriteBlob(dynamic_array<uint8_t>& out) const
{
    const uint32_t count = static_cast<uint32_t>(m_Nodes.size());
    const uint32_t strings = static_cast<uint32_t>(m_StringBuffer.size());
    typetree_detail::AppendLE(out, &count, 4);
    typetree_detail::AppendLE(out, &strings, 4);
    typetree_detail::AppendLE(out, m_Nodes.data(), size_t(24) * count);
    typetree_detail::AppendLE(out, m_StringBuffer.data(), strings);
}

// --- Iterator -------------------------------------------------------------------------

const TypeTreeNode& TypeTreeIterator::GetNode() const { return m_Tree->NodeAt(m_Position); }
const char* TypeTreeIterator::Name() const { return m_Tree->GetString(GetNode().m_NameStrOffset); }
const char* TypeTreeIterator::Type() const { return m_Tree->GetString(GetNode().m_TypeStrOffset); }

TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    const size_t next = m_Position + 1;
    if (m_Tree == nullptr || next >= m_Tree->Nodes().size() || m_Tree->NodeAt(next).m_Level != GetNode().m_Level + 1)
        return TypeTreeIterator();
    return TypeTreeIterator(m_Tree, next);
}

TypeTreeIterator TypeTreeIterator::NextSibling() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const uint8_t level = GetNode().m_Level;
    for (size_t i = m_Position + 1; i < m_Tree->Nodes().size(); ++i)
    {
        const uint8_t other = m_Tree->NodeAt(i).m_Level;
        if (other <= level)
            return other == level ? TypeTreeIterator(m_Tree, i) : TypeTreeIterator();
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    if (m_Tree == nullptr || GetNode().m_Level == 0)
        return TypeTreeIterator();
    const uint8_t level = GetNode().m_Level;
    for (size_t i = m_Position; i-- > 0;)
        if (m_Tree->NodeAt(i).m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::LastChild() const
{
    TypeTreeIterator child = FirstChild();
    if (child.IsNull())
        return child;
    for (TypeTreeIterator next = child.NextSibling(); !next.IsNull(); next = next.NextSibling())
        child = next;
    return child;
}

TypeTreeIterator TypeTreeIterator::FindByPath(const char* path) const
{
    const char* dot = std::strchr(path, '.');
    const size_t length = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
    for (TypeTreeIterator child = FirstChild(); !child.IsNull(); child = child.NextSibling())
    {
        const char* name = child.Name();
        if (std::strlen(name) == length && std::memcmp(name, path, length) == 0)
            return dot != nullptr ? child.FindByPath(dot + 1) : child;
    }
    return TypeTreeIterator();
}

int32_t TypeTreeIterator::GetByteOffset() const
{
    const auto& offsets = m_Tree->ByteOffsets();
    return m_Position < offsets.size() ? offsets[m_Position] : -1;
}

bool CompareTypeTrees(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode& x = a.GetNode();
    const TypeTreeNode& y = b.GetNode();
    if (x.m_ByteSize != y.m_ByteSize || x.m_Version != y.m_Version || ((x.m_MetaFlag ^ y.m_MetaFlag) & kAlignAfter) != 0 ||
        std::strcmp(a.Name(), b.Name()) != 0 || std::strcmp(a.Type(), b.Type()) != 0)
        return false;
    TypeTreeIterator ca = a.FirstChild();
    TypeTreeIterator cb = b.FirstChild();
    while (!ca.IsNull() && !cb.IsNull())
    {
        if (!CompareTypeTrees(ca, cb))
            return false;
        ca = ca.NextSibling();
        cb = cb.NextSibling();
    }
    return ca.IsNull() && cb.IsNull();
}

bool CompareTypeTrees(const TypeTree& a, const TypeTree& b)
{
    if (a.Nodes().empty() || b.Nodes().empty())
        return a.Nodes().empty() && b.Nodes().empty();
    return CompareTypeTrees(a.Root(), b.Root());
}
