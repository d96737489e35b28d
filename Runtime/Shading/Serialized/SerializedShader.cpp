/*
 * Fills the parameter lists of a compiled variant and converts a pass between names held in its
 * records and numbers in one shared name table. BuildNameIndices assigns the numbers before a
 * write, and ResolveNameIndices turns them back into names and keyword sets after a read. Both
 * reach the records through VisitNamedRecords and skip program slots whose bit in m_ProgramMask is
 * clear. The appenders depend on call order, since a constant buffer collects the vector and
 * matrix parameters added after it.
 */
#include "Runtime/Shading/Serialized/SerializedShader.h"

#include <algorithm>
#include <cstring>

namespace serializedshader_detail
{
// Compares the shared length as unsigned bytes, then lets the shorter text come first. For "Fog"
// and "FogColor" the first 3 bytes are equal, so 3 < 8 decides; an empty text precedes any other.
bool TextLess::operator()(const core::string& a, const core::string& b) const
{
    const size_t common = std::min(a.size(), b.size());
    const int c = std::memcmp(a.c_str(), b.c_str(), common);
    return c != 0 ? c < 0 : a.size() < b.size();
}

// The next number is the table size before insertion, so a table that started empty is numbered
// from 0 without gaps: "b", "a", "b" give 0, 1, 0.
int32_t IndexOfName(SerializedPass::NameIndices& table, const core::string& name)
{
    const auto found = table.find(name);
    if (found != table.end())
        return found->second;
    const int32_t index = static_cast<int32_t>(table.size());
    table.emplace(name, index);
    return index;
}

// Visits every named record of a sub-program in the name table's order: vector, matrix, texture
// and random-write parameters; constant buffers, then each buffer's vectors and matrices;
// constant-buffer bindings; buffer parameters.
template<class Visit>
void VisitNamedRecords(SerializedSubProgram& sub, Visit&& visit)
{
    // The order of these loops decides which number a new name gets in BuildNameIndices. Reading
    // looks names up by stored number and does not depend on it.
    for (auto& p : sub.m_VectorParams)
        visit(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_MatrixParams)
        visit(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_TextureParams)
        visit(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_UAVParams)
        visit(p.m_Name, p.m_NameIndex);
    // Buffer names have a loop of their own, so they are numbered before the members of any
    // buffer: two new buffers take 0 and 1, and their first new member takes 2.
    for (auto& cb : sub.m_ConstantBuffers)
        visit(cb.m_Name, cb.m_NameIndex);
    for (auto& cb : sub.m_ConstantBuffers)
    {
        for (auto& p : cb.m_VectorParams)
            visit(p.m_Name, p.m_NameIndex);
        for (auto& p : cb.m_MatrixParams)
            visit(p.m_Name, p.m_NameIndex);
    }
    for (auto& p : sub.m_ConstantBufferBindings)
        visit(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_BufferParams)
        visit(p.m_Name, p.m_NameIndex);
}
} // namespace serializedshader_detail

using namespace serializedshader_detail;

void ParserBindChannels::AddBinding(int32_t source, int32_t target)
{
    bool replaced = false;
    // Pairs with target -1 are never matched, so several can stand side by side.
    if (target != -1)
        for (ShaderBindChannel& channel : m_Channels)
            if (channel.target == target)
            {
                channel.source = static_cast<int8_t>(source);
                replaced = true;
                break;
            }
    if (!replaced)
        m_Channels.push_back(ShaderBindChannel{ static_cast<int8_t>(source), static_cast<int8_t>(target) });
    // Bits are only added here, and sources outside 0 to 31 have none. Binding source 2 and then
    // source 3 to target 5 leaves one pair and a map of 0x0C.
    if (source >= 0 && source < 32)
        m_SourceMap |= 1 << source;
}

// These are starting capacities, not limits; the lists begin empty.
SerializedSubProgram::SerializedSubProgram()
{
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

// Call this before adding the buffer's members, because the vector and matrix appenders look at
// the last buffer in the list.
void SerializedSubProgram::AddConstantBuffer(const char* name, int32_t size)
{
    ConstantBuffer cb;
    cb.m_Name = name;
    cb.m_Size = size;
    m_ConstantBuffers.push_back(cb);
}

void SerializedSubProgram::AddConstantBufferBinding(const char* name, int32_t index) { AppendBinding(m_ConstantBufferBindings, name, index); }

// Before any buffer exists the parameter joins the sub-program's own list; afterwards it joins the
// last buffer. Type and dimension are kept in signed bytes and must fit them.
void SerializedSubProgram::AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t dimension)
{
    VectorParameter p;
    p.m_Name = name;
    p.m_Index = index;
    p.m_ArraySize = arraySize;
    p.m_Type = static_cast<int8_t>(type);
    p.m_Dim = static_cast<int8_t>(dimension);
    (m_ConstantBuffers.empty() ? m_VectorParams : m_ConstantBuffers.back().m_VectorParams).push_back(p);
}

void SerializedSubProgram::AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount)
{
    MatrixParameter p;
    p.m_Name = name;
    p.m_Index = index;
    p.m_ArraySize = arraySize;
    p.m_Type = static_cast<int8_t>(type);
    p.m_RowCount = static_cast<int8_t>(rowCount);
    (m_ConstantBuffers.empty() ? m_MatrixParams : m_ConstantBuffers.back().m_MatrixParams).push_back(p);
}

// Textures stay in the sub-program's list even when constant buffers exist.
void SerializedSubProgram::AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, int32_t dimension)
{
    TextureParameter p;
    p.m_Name = name;
    p.m_Index = index;
    p.m_SamplerIndex = samplerIndex;
    p.m_Dim = static_cast<int8_t>(dimension);
    m_TextureParams.push_back(p);
}

void SerializedSubProgram::AddUAVParam(const char* name, int32_t index, int32_t originalIndex)
{
    UAVParameter p;
    p.m_Name = name;
    p.m_Index = index;
    p.m_OriginalIndex = originalIndex;
    m_UAVParams.push_back(p);
}

void SerializedSubProgram::AddBufferParam(const char* name, int32_t index) { AppendBinding(m_BufferParams, name, index); }

// The name index stays at -1 until BuildNameIndices assigns one.
void SerializedSubProgram::AppendBinding(dynamic_array<BufferBinding>& list, const char* name, int32_t index)
{
    BufferBinding b;
    b.m_Name = name;
    b.m_Index = index;
    list.push_back(b);
}

void SerializedPass::BuildNameIndices()
{
    // Starting afresh drops names no longer in use and keeps the numbering dense.
    m_NameIndices.clear();
    for (int slot = 0; slot < kProgramSlotCount; ++slot)
    {
        // Bit n stands for slot n: a mask of 0x6 covers slots 1 and 2.
        if ((m_ProgramMask & (1u << slot)) == 0)
            continue;
        for (SerializedSubProgram& sub : programs[slot].m_SubPrograms)
        {
            VisitNamedRecords(sub, [this](core::string& name, int32_t& index) { index = IndexOfName(m_NameIndices, name); });
            // Keywords are stored as numbers in the pass's table, not as registry positions, so
            // the data does not depend on the order of registration. The numbers have to fit 16
            // bits.
            sub.m_KeywordIndices.clear();
            for (int32_t k = 0; k < kMaxShaderKeywords; ++k)
                if (sub.m_KeywordSet.IsEnabled(k))
                    sub.m_KeywordIndices.push_back(static_cast<uint16_t>(IndexOfName(m_NameIndices, core::string(ShaderKeywordRegistry::GetName(k)))));
        }
    }
}

void SerializedPass::ResolveNameIndices()
{
    // Inverts the table. The pointers refer to keys of m_NameIndices, which must not change while
    // this map is in use.
    std::map<int32_t, const core::string*> names;
    for (const auto& entry : m_NameIndices)
        names.emplace(entry.second, &entry.first);
    for (int slot = 0; slot < kProgramSlotCount; ++slot)
    {
        if ((m_ProgramMask & (1u << slot)) == 0)
            continue;
        for (SerializedSubProgram& sub : programs[slot].m_SubPrograms)
        {
            VisitNamedRecords(sub, [&names](core::string& name, int32_t& index) {
                // An index of -1 or one missing from the table leaves the record's name as it was.
                if (index == -1)
                    return;
                const auto found = names.find(index);
                if (found != names.end())
                    name = *found->second;
            });
            // The set is rebuilt from the stored names alone; FindOrAdd gives each its position in
            // the current registry.
            sub.m_KeywordSet.Clear();
            for (uint16_t k : sub.m_KeywordIndices)
            {
                const auto found = names.find(k);
                if (found != names.end())
                    sub.m_KeywordSet.Enable(ShaderKeywordRegistry::FindOrAdd(found->second->c_str()));
            }
        }
    }
}
