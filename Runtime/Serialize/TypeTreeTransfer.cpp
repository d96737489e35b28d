/*
 * Turns nested begin and end calls into nodes of the caller's tree. m_Current is the open node:
 * BeginTransfer adds a child below it, or fills the existing root when none is open, and
 * EndTransfer closes it and passes its size and alignment mark to the parent. Calls must therefore
 * pair up in reverse order, and SetVersion, SetByteSize and Align need an open node to act on.
 */
#include "Runtime/Serialize/TypeTreeTransfer.h"

namespace transfer
{
TypeTree::TypeTree(::TypeTree& tree, uint32_t flags, const void* object, size_t objectSize)
    : m_Tree(tree), m_Flags(flags), m_Object(object), m_ObjectSize(objectSize), m_ScriptBase(nullptr), m_ScriptSize(0),
      m_Current(-1), m_NodeCounter(0), m_RunningOffset(0), m_TypelessPending(false)
{
}

void TypeTree::BeginTransfer(const char* name, const char* typeName, const void* data, uint32_t meta)
{
    size_t position;
    if (m_Current >= 0)
    {
        const uint32_t parentMeta = m_Tree.NodeAt(static_cast<size_t>(m_Current)).m_MetaFlag;
        position = m_Tree.AddChildNode(TypeTreeIterator(&m_Tree, static_cast<size_t>(m_Current))).GetPosition();
        // Children inherit the parent's flags, except kChildAligns, which is worked out from a
        // node's own children and must not spread downwards.
        m_Tree.NodeAt(position).m_MetaFlag = (meta | parentMeta) & ~uint32_t(kChildAligns);
    }
    else
    {
        position = 0;
        m_Tree.NodeAt(0).m_MetaFlag = meta;
    }
    m_Tree.SetNodeString(m_Tree.NodeAt(position).m_TypeStrOffset, typeName);
    m_Tree.SetNodeString(m_Tree.NodeAt(position).m_NameStrOffset, name);
    TypeTreeNode& node = m_Tree.NodeAt(position);
    node.m_ByteSize = 0;
    // An omitted index does not use up a number, so the indexed nodes stay consecutive.
    if ((node.m_MetaFlag & kUnindexedNode) && (m_Flags & kOmitUnindexedNodeIndices))
        node.m_Index = -1;
    else
        node.m_Index = m_NodeCounter++;
    if (data != nullptr && m_Object != nullptr)
    {
        // A field 16 bytes into the object gets offset 16; one 8 bytes into the script instance
        // gets 0x80000008, the high bit telling the two apart. An address in neither range sets no
        // offset.
        const int64_t d = static_cast<const uint8_t*>(data) - static_cast<const uint8_t*>(m_Object);
        const int64_t s = m_ScriptBase != nullptr ? static_cast<const uint8_t*>(data) - m_ScriptBase : -1;
        if (d >= 0 && static_cast<size_t>(d) < m_ObjectSize)
            m_Tree.SetByteOffset(position, static_cast<int32_t>(d));
        else if (m_ScriptBase != nullptr && s >= 0 && static_cast<size_t>(s) < m_ScriptSize)
            m_Tree.SetByteOffset(position, static_cast<int32_t>(static_cast<uint32_t>(s) | 0x80000000u));
    }
    m_Current = static_cast<int64_t>(position);
}

void TypeTree::EndTransfer()
{
    const TypeTreeIterator child(&m_Tree, static_cast<size_t>(m_Current));
    const TypeTreeIterator parent = child.Parent();
    if (parent.IsNull())
    {
        m_Current = -1;
        return;
    }
    TypeTreeNode& p = m_Tree.NodeAt(parent.GetPosition());
    const TypeTreeNode& c = m_Tree.NodeAt(child.GetPosition());
    // -1 marks a variable size and sticks: children of 4 and 8 give 12, but a single -1 child
    // makes the parent and its ancestors -1.
    p.m_ByteSize = (p.m_ByteSize == -1 || c.m_ByteSize == -1) ? -1 : p.m_ByteSize + c.m_ByteSize;
    if (c.m_MetaFlag & kChildAligns)
        p.m_MetaFlag |= kChildAligns;
    m_Current = static_cast<int64_t>(parent.GetPosition());
}

void TypeTree::SetByteSize(int32_t size)
{
    m_Tree.NodeAt(static_cast<size_t>(m_Current)).m_ByteSize = size;
    m_RunningOffset += static_cast<size_t>(size);
}

void TypeTree::BeginArrayTransfer(const char* name, const char* typeName, const void* size, uint32_t meta)
{
    BeginTransfer(name, typeName, nullptr, meta);
    m_Tree.NodeAt(static_cast<size_t>(m_Current)).m_IsArray = 1;
    BeginTransfer("size", "int", size, 0);
    SetByteSize(4);
    EndTransfer();
}

void TypeTree::EndArrayTransfer()
{
    // Set before closing, so that EndTransfer carries the -1 to the enclosing node.
    m_Tree.NodeAt(static_cast<size_t>(m_Current)).m_ByteSize = -1;
    EndTransfer();
}

void TypeTree::SetVersion(int16_t version)
{
    m_Tree.NodeAt(static_cast<size_t>(m_Current)).m_Version = version;
}

void TypeTree::Align()
{
    m_RunningOffset = (m_RunningOffset + 3) & ~size_t(3);
    const TypeTreeIterator current(&m_Tree, static_cast<size_t>(m_Current));
    const TypeTreeIterator last = current.LastChild();
    if (last.IsNull())
        return;
    // The flag goes on the last child, after which the padding comes, while the open node only
    // records that a child aligns. Without children only the running offset is rounded, for
    // example from 5 to 8.
    m_Tree.NodeAt(last.GetPosition()).m_MetaFlag |= kAlignAfter;
    m_Tree.NodeAt(current.GetPosition()).m_MetaFlag |= kChildAligns;
}

void TypeTree::TransferTypelessData(uint32_t* size, const char* name, uint32_t meta)
{
    BeginArrayTransfer(name, "TypelessData", size, meta);
    BeginTransfer("data", "UInt8", nullptr, meta);
    SetByteSize(1);
    EndTransfer();
    m_TypelessPending = true;
    EndArrayTransfer();
    // The array is closed by now, so it is the last child of the enclosing node and receives the
    // flag itself.
    Align();
}

void TypeTree::TransferStreamingInfo(const char* name, StreamingInfo& info, uint32_t meta)
{
    BeginTransfer(name, "StreamingInfo", &info, meta);
    TransferBasic(info.offset, "offset", 0);
    TransferBasic(info.size, "size", 0);
    TransferString(info.path, "path", 0);
    EndTransfer();
}
} // namespace transfer
