#include "Runtime/Shading/Passes/ShaderProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace ShaderLab
{
namespace shaderprogram_detail
{
// The variants that hold a program of the current device. A device that goes takes its programs
// with it: the variants give theirs back first and make them again on the next device.
std::mutex s_WithProgramMutex;
std::unordered_set<SubProgram*>* s_WithProgram = nullptr;

void NoteHoldsProgram(SubProgram* subProgram, bool holds)
{
    std::lock_guard<std::mutex> lock(s_WithProgramMutex);
    if (holds)
    {
        if (s_WithProgram == nullptr)
        {
            s_WithProgram = new std::unordered_set<SubProgram*>();
            g_GfxDeviceDestroyingCallbacks.Register(&ReleaseAllGpuPrograms);
        }
        s_WithProgram->insert(subProgram);
    }
    else if (s_WithProgram != nullptr)
        s_WithProgram->erase(subProgram);
}

// Variants' programs are published one at a time (the pass's name list is shared by its
// variants). A creation copies the variant's parameters under it too: a concurrent creation of
// the same variant that wins replaces them at its publication, and they hold arrays.
std::mutex s_PublicationMutex;
} // namespace shaderprogram_detail

void ReleaseAllGpuPrograms()
{
    using namespace shaderprogram_detail;
    // Only the programs of the device that goes: another device's stay with it.
    GfxDevice* device = GetMainGfxDevice();
    std::vector<SubProgram*> holders;
    {
        std::lock_guard<std::mutex> lock(s_WithProgramMutex);
        if (s_WithProgram == nullptr)
            return;
        for (auto it = s_WithProgram->begin(); it != s_WithProgram->end();)
        {
            if ((*it)->GetDeviceOfProgram() == device)
            {
                holders.push_back(*it);
                it = s_WithProgram->erase(it);
            }
            else
                ++it;
        }
    }
    for (SubProgram* subProgram : holders)
        subProgram->ReleaseGpuProgram(device);
}

void InsertSortedName(dynamic_array<int32_t>& names, int32_t name)
{
    auto it = std::lower_bound(names.begin(), names.end(), name);
    if (it == names.end() || *it != name)
        names.insert(it, name);
}

bool ContainsSortedName(const dynamic_array<int32_t>& names, int32_t name) { return std::binary_search(names.begin(), names.end(), name); }

GfxDevice* GetProgramDevice() { return IsExecutingGfxDeviceThread() ? GetExecutingGfxDevice() : GetMainGfxDevice(); }

bool IsNullDeviceRunning()
{
    GfxDevice* device = GetMainGfxDevice();
    return device == nullptr || device->GetRenderer() == kRendererNone;
}

// ---- SubProgram

SubProgram::SubProgram(const core::string& name, int32_t programType, const dynamic_array<uint8_t>& code, dynamic_array<int32_t>* usedNames,
                       const ShaderKeywordSet& keywords)
    : m_Keywords(keywords), m_ProgramType(programType), m_Code(kMemShader), m_Name(name), m_UsedNames(usedNames)
{
    m_Code.assign(code.begin(), code.end());
    for (int32_t& channel : m_ChannelMap)
        channel = -1;
}

SubProgram::~SubProgram()
{
    shaderprogram_detail::NoteHoldsProgram(this, false);
    if (GpuProgram* program = m_GpuProgram.exchange(nullptr))
    {
        if (GfxDevice* device = GetProgramDevice())
            device->DestroyGpuProgram(program);
    }
}

void SubProgram::ReleaseGpuProgram(GfxDevice* device)
{
    if (GpuProgram* program = m_GpuProgram.exchange(nullptr))
    {
        if (device != nullptr)
            device->DestroyGpuProgram(program);
    }
}

bool SubProgram::IsUsable() const
{
    const GpuProgram* program = GetGpuProgram();
    return (program != nullptr && program->IsSupported()) || IsNullDeviceRunning();
}

void SubProgram::MakeGpuProgram()
{
    if (GfxDevice* device = GetMainGfxDevice())
        MakeGpuProgramOn(device);
}

void SubProgram::MakeGpuProgramOn(GfxDevice* device)
{
    // The device works from the variant's own parameters and channel map where it reflects none
    // of its own; it reports the mask, parameters and names it finds.
    CreateGpuProgramOutput output;
    {
        std::lock_guard<std::mutex> lock(shaderprogram_detail::s_PublicationMutex);
        // Another caller published this variant's program since the caller looked: nothing to make.
        if (m_GpuProgram.load(std::memory_order_acquire) != nullptr)
            return;
        output.parameters = m_Parameters;
    }
    static_assert(sizeof(output.channelMap) / sizeof(output.channelMap[0]) == kChannelCount, "the record holds the variant's whole channel map");
    for (int i = 0; i < kChannelCount; ++i)
        output.channelMap[i] = m_ChannelMap[i];
    GpuProgramSource source;
    source.text.assign(reinterpret_cast<const char*>(m_Code.data()), m_Code.size());
    source.name = m_Name.c_str();
    GpuProgram* program = device->CreateGpuProgram(m_ProgramType, source, output);
    if (program != nullptr)
    {
        if (program->IsSupported())
            device->SetGpuProgramName(program, m_Name.c_str());
        for (int i = 0; i < kChannelCount; ++i)
            program->m_Bindings[i] = m_ChannelMap[i];
    }
    // Render jobs look variants up on several threads, and a warm look-up that finds a program
    // reads its parameters at once, with no lock: the program is published only after its
    // parameters, channel mask and the pass's used names are written. The device's creation
    // above runs outside the publication lock, since a threaded device may wait there for a
    // render thread that is itself making a variant; so two callers may both make this variant's
    // program, and the first to publish keeps its own.
    bool published = false;
    {
        std::lock_guard<std::mutex> lock(shaderprogram_detail::s_PublicationMutex);
        if (m_GpuProgram.load(std::memory_order_acquire) == nullptr)
        {
            if (m_UsedNames != nullptr)
                for (const int name : output.usedNames)
                    if (name != -1)
                        InsertSortedName(*m_UsedNames, name);
            if (output.params != nullptr)
                m_Parameters = *output.params;
            if (output.channelMask != 0xFFFFFFFFu)
                m_VertexChannelMask = output.channelMask;
            m_ProgramDevice.store(device, std::memory_order_relaxed);
            m_GpuProgram.store(program, std::memory_order_release);
            published = true;
        }
    }
    if (!published)
    {
        // Another caller made this variant's program meanwhile: keep theirs.
        if (program != nullptr)
            device->DestroyGpuProgram(program);
        return;
    }
    // The code stays: a later device makes the program again from it.
    if (program != nullptr)
        shaderprogram_detail::NoteHoldsProgram(this, true);
}

void DestroySubProgram(SubProgram* subProgram) { ORVEX_DELETE(subProgram, kMemShader); }

void ReleaseSubProgramToDevice(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    if (GfxDevice* device = GetMainGfxDevice())
        device->ReleaseSubProgram(subProgram);
    else
        DestroySubProgram(subProgram);
}

// ---- VariantCache

VariantCache::VariantCache() : m_Table(MakeTable(kMinBuckets, nullptr)) {}

VariantCache::~VariantCache()
{
    for (Table* table = m_Table.load(std::memory_order_relaxed); table != nullptr;)
    {
        Table* replaced = table->replaced;
        FreeMemory(table, kMemShader);
        table = replaced;
    }
}

VariantCache::Table* VariantCache::MakeTable(size_t bucketCount, Table* replaced)
{
    static_assert(sizeof(Table) % alignof(Bucket) == 0, "the buckets follow the table aligned");
    void* block = AllocateMemory(sizeof(Table) + bucketCount * sizeof(Bucket), alignof(Bucket) > 16 ? alignof(Bucket) : 16, kMemShader,
                                 kAllocateOptionNone, __FILE__, __LINE__);
    Table* table = new (block) Table{ bucketCount - 1, replaced, nullptr };
    table->buckets = reinterpret_cast<Bucket*>(table + 1);
    for (size_t i = 0; i < bucketCount; ++i)
        new (table->buckets + i) Bucket{ ShaderKeywordSet(), nullptr, { kEmptyTag } };
    return table;
}

VariantCache::Bucket& VariantCache::Place(Table& table, const ShaderKeywordSet& set, uint64_t tag, uint32_t hash)
{
    size_t b = hash & table.mask;
    for (size_t step = 1;; ++step)
    {
        Bucket& bucket = table.buckets[b];
        const uint64_t seen = bucket.tag.load(std::memory_order_relaxed);
        if (seen == kEmptyTag || (seen == tag && bucket.set == set))
            return bucket;
        b = (b + step) & table.mask;
    }
}

SubProgram* VariantCache::Insert(const ShaderKeywordSet& set, uint32_t hash, SubProgram* answer)
{
    WriteSpinLockScope write(m_InsertLock);
    const uint64_t tag = TagOf(hash);
    Table* table = m_Table.load(std::memory_order_relaxed);
    Bucket* bucket = &Place(*table, set, tag, hash);
    if (bucket->tag.load(std::memory_order_relaxed) != kEmptyTag)
        return bucket->answer;
    const size_t count = m_Count.load(std::memory_order_relaxed) + 1;
    if (count > (table->mask + 1) / 2)
    {
        // Rebuilt aside with the smallest bucket count that keeps the entries under half of it,
        // then published whole: readers probe the old table or the new one, never a half-filled one.
        size_t buckets = kMinBuckets;
        while (count >= buckets / 2)
            buckets *= 2;
        Table* grown = MakeTable(buckets, table);
        for (size_t i = 0; i <= table->mask; ++i)
        {
            const Bucket& old = table->buckets[i];
            const uint64_t oldTag = old.tag.load(std::memory_order_relaxed);
            if (oldTag == kEmptyTag)
                continue;
            Bucket& moved = Place(*grown, old.set, oldTag, static_cast<uint32_t>(oldTag));
            moved.set = old.set;
            moved.answer = old.answer;
            moved.tag.store(oldTag, std::memory_order_relaxed);
        }
        m_Table.store(grown, std::memory_order_release);
        table = grown;
        bucket = &Place(*table, set, tag, hash);
    }
    bucket->set = set;
    bucket->answer = answer;
    bucket->tag.store(tag, std::memory_order_release);
    m_Count.store(count, std::memory_order_relaxed);
    return answer;
}

void VariantCache::Clear()
{
    WriteSpinLockScope write(m_InsertLock);
    m_Table.store(MakeTable(kMinBuckets, m_Table.load(std::memory_order_relaxed)), std::memory_order_release);
    m_Count.store(0, std::memory_order_relaxed);
}

// ---- Program

Program::Program(int32_t expectedVariants, int32_t stage)
    : m_SubPrograms(kMemShader), m_VariantKeywords(kMemShader), m_UnsupportedKeywords(kMemShader), m_Stage(stage)
{
    m_SubPrograms.reserve(static_cast<size_t>(std::max(expectedVariants, 0)));
    m_VariantKeywords.reserve(static_cast<size_t>(std::max(expectedVariants, 0)));
}

Program::~Program()
{
    for (SubProgram* sub : m_SubPrograms)
        ReleaseSubProgramToDevice(sub);
}

void Program::AddSubProgram(SubProgram* subProgram)
{
    m_HasVariants = true;
    const GpuProgram* program = subProgram->GetGpuProgram();
    if (program != nullptr && !program->IsSupported() && !IsNullDeviceRunning())
    {
        {
            WriteSpinLockScope write(m_UnsupportedLock);
            m_UnsupportedKeywords.push_back(subProgram->GetKeywords());
        }
        DestroySubProgram(subProgram);
        return;
    }
    m_SubPrograms.push_back(subProgram);
    m_VariantKeywords.push_back(subProgram->GetKeywords());
}

bool Program::IsListedUnsupported(const ShaderKeywordSet& set) const
{
    for (const ShaderKeywordSet& listed : m_UnsupportedKeywords)
        if (listed == set)
            return true;
    return false;
}

int Program::FindBestMatch(const ShaderKeywordSet& requested) const
{
    ReadSpinLockScope read(m_UnsupportedLock);
    int best = -1;
    int32_t bestScore = INT32_MIN;
    for (size_t i = 0; i < m_VariantKeywords.size(); ++i)
    {
        const ShaderKeywordSet& v = m_VariantKeywords[i];
        int matched = 0, extra = 0;
        for (int w = 0; w < 4; ++w)
        {
            matched += __builtin_popcountll(v.words[w] & requested.words[w]);
            extra += __builtin_popcountll(v.words[w] & ~requested.words[w]);
        }
        const int32_t score = matched - 16 * extra;
        if (score > bestScore && !IsListedUnsupported(v))
        {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

SubProgram* Program::ChooseVariant(const ShaderKeywordSet& requested, uint32_t hash, ShaderKeywordSet* refused, int32_t* status)
{
    // Chosen and its program made with no cache lock held, so render jobs asking for other
    // keyword sets meanwhile are not held up. Two jobs meeting the same new set may both choose;
    // the first to insert its answer gives it to both.
    SubProgram* answer = nullptr;
    const int index = FindBestMatch(requested);
    if (index >= 0)
    {
        answer = m_SubPrograms[static_cast<size_t>(index)];
        answer->CreateGpuProgram();
        if (!answer->IsUsable())
        {
            AddUnsupportedKeywords(requested);
            if (refused != nullptr)
            {
                AddUnsupportedKeywords(answer->GetKeywords());
                *refused = answer->GetKeywords();
            }
            if (status != nullptr)
                *status = kVariantUnsupported;
            return answer;
        }
    }
    return m_Cache.Insert(requested, hash, answer);
}

void Program::AddUnsupportedKeywords(const ShaderKeywordSet& keywords)
{
    WriteSpinLockScope write(m_UnsupportedLock);
    if (!IsListedUnsupported(keywords))
        m_UnsupportedKeywords.push_back(keywords);
}

bool Program::HasVariantIn(const dynamic_array<ShaderKeywordSet>& list) const
{
    for (const ShaderKeywordSet& set : list)
        for (const ShaderKeywordSet& v : m_VariantKeywords)
            if (v == set)
                return true;
    return false;
}

void Program::RemoveVariantsIn(const dynamic_array<ShaderKeywordSet>& list)
{
    // Every emptying keeps the table it replaces until the program goes (a reader may still be
    // probing it): an empty cache is already what an emptying gives, so it makes no new table.
    if (m_Cache.Size() != 0)
        m_Cache.Clear();
    for (const ShaderKeywordSet& set : list)
    {
        size_t i = 0;
        while (i < m_SubPrograms.size())
        {
            if (m_VariantKeywords[i] != set)
            {
                ++i;
                continue;
            }
            ReleaseSubProgramToDevice(m_SubPrograms[i]);
            m_SubPrograms[i] = m_SubPrograms.back();
            m_VariantKeywords[i] = m_VariantKeywords.back();
            m_SubPrograms.pop_back();
            m_VariantKeywords.pop_back();
        }
    }
}

void Program::CopyUnsupportedKeywords(dynamic_array<ShaderKeywordSet>& out) const
{
    ReadSpinLockScope read(m_UnsupportedLock);
    for (const ShaderKeywordSet& set : m_UnsupportedKeywords)
        out.push_back(set);
}
} // namespace ShaderLab
