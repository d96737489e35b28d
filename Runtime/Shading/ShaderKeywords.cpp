/*
 * Gives shader keyword names their numbers and converts between keyword sets and text. One shared
 * registry, created on first use, owns copies of the names; the built-in ones take the lowest
 * numbers and later ones follow in order of registration. A read-write lock guards the map, while
 * a separate spin lock guards the creation and clean-up of the registry itself. The text functions
 * sit on top: parsing registers the words it meets, and writing sorts the names so that equal sets
 * give equal text.
 */
#include "Runtime/Shading/ShaderKeywords.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/ScopedSpinLock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

namespace shaderkeywords_detail
{
// A keyword's number is its position here, so SPOT is 0 and DIRECTIONAL is 1; inserting or moving
// an entry renumbers others.
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED",
    "DYNAMICLIGHTMAP_ON",
    "LIGHTMAP_SHADOW_MIXING",
    "SHADOWS_SHADOWMASK",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "ORVEX_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON",
    "PROCEDURAL_INSTANCING_ON",
    "ORVEX_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA",
    "STEREO_INSTANCING_ON",
    "STEREO_MULTIVIEW_ON",
    "EDITOR_VISUALIZATION",
};

// Compares the text; with the default order the map would compare addresses and miss a name passed
// in another buffer.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

struct Registry
{
    std::map<const char*, int32_t, NameLess> names;
    ReadWriteSpinLock lock;
};

std::atomic<Registry*> s_Registry{ nullptr };
SpinLockWord s_CreationLock{ 0 };

Registry& Get()
{
    // The acquire load pairs with the release store in Initialize, so a thread that sees the
    // pointer also sees the built-in names behind it.
    Registry* r = s_Registry.load(std::memory_order_acquire);
    if (r == nullptr)
    {
        ShaderKeywordRegistry::Initialize();
        r = s_Registry.load(std::memory_order_acquire);
    }
    return *r;
}

char* CopyName(const char* name)
{
    const size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(AllocateMemory(length, 16, kMemShader, kAllocateOptionNone, __FILE__, __LINE__));
    std::memcpy(copy, name, length);
    return copy;
}

// Called with the read lock held: the registry is full and the name is not in it.
void ReportOverflow(const Registry& r, const char* name)
{
    core::string message = FormatString("Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\n"
                                        "You will have to delete some shaders or make them use less keywords.\n"
                                        "Keywords used in project now:",
                                        static_cast<int>(kMaxShaderKeywords), name);
    for (const auto& entry : r.names)
    {
        message += " ";
        message += entry.first;
    }
    LogMessageOnce(message, kLogModeError, 0);
}

StaticInitCleanupRegistration s_Registration([](void*) { ShaderKeywordRegistry::Initialize(); }, [](void*) { ShaderKeywordRegistry::Cleanup(); }, 0);
} // namespace shaderkeywords_detail

void ShaderKeywordRegistry::Initialize()
{
    using namespace shaderkeywords_detail;
    ScopedSpinLock creation(s_CreationLock);
    // Two threads can both find no registry in Get; the second to take the lock stops here instead
    // of building another.
    if (s_Registry.load(std::memory_order_acquire) != nullptr)
        return;
    Registry* r = ORVEX_NEW(Registry, kMemShader)();
    for (int32_t i = 0; i < kBuiltinShaderKeywordCount; ++i)
        r->names.emplace(CopyName(kBuiltinKeywords[i]), i);
    s_Registry.store(r, std::memory_order_release);
}

void ShaderKeywordRegistry::Cleanup()
{
    using namespace shaderkeywords_detail;
    ScopedSpinLock creation(s_CreationLock);
    Registry* r = s_Registry.exchange(nullptr, std::memory_order_acq_rel);
    if (r == nullptr)
        return;
    for (const auto& entry : r->names)
        FreeMemory(const_cast<char*>(entry.first), kMemShader);
    ORVEX_DELETE(r, kMemShader);
}

int32_t ShaderKeywordRegistry::FindOrAdd(const char* name)
{
    using namespace shaderkeywords_detail;
    Registry& r = Get();
    r.lock.ReadLock();
    auto found = r.names.find(name);
    if (found != r.names.end())
    {
        const int32_t index = found->second;
        r.lock.ReadUnlock();
        return index;
    }
    if (r.names.size() < kMaxShaderKeywords)
    {
        r.lock.ReadUnlock();
        char* copy = CopyName(name);
        r.lock.WriteLock();
        // The read lock was given up before the write lock was taken, so another thread may have
        // added the name in between. If two threads add one name with 40 registered, the first
        // gets 40 and the second finds it, frees its copy and also returns 40.
        found = r.names.find(name);
        if (found != r.names.end())
        {
            const int32_t index = found->second;
            r.lock.WriteUnlock();
            FreeMemory(copy, kMemShader);
            return index;
        }
        if (r.names.size() < kMaxShaderKeywords)
        {
            // The count serves as the next number, which works only while the numbers in use run
            // from 0 without gaps.
            const int32_t index = static_cast<int32_t>(r.names.size());
            r.names.emplace(copy, index);
            r.lock.WriteUnlock();
            return index;
        }
        // Filled meanwhile by other threads: report as below.
        r.lock.WriteUnlock();
        FreeMemory(copy, kMemShader);
        r.lock.ReadLock();
    }
    ReportOverflow(r, name);
    r.lock.ReadUnlock();
    return kMaxShaderKeywords - 1;
}

const char* ShaderKeywordRegistry::GetName(int32_t index)
{
    shaderkeywords_detail::Registry& r = shaderkeywords_detail::Get();
    ReadSpinLockScope read(r.lock);
    // The map is ordered by name, so finding a number means a scan. The text returned is the
    // registry's own copy and is valid until ForgetNamesFrom or Cleanup frees it.
    for (const auto& entry : r.names)
        if (entry.second == index)
            return entry.first;
    return "";
}

int32_t ShaderKeywordRegistry::GetCount()
{
    shaderkeywords_detail::Registry& r = shaderkeywords_detail::Get();
    ReadSpinLockScope read(r.lock);
    return static_cast<int32_t>(r.names.size());
}

void ShaderKeywordRegistry::ForgetNamesFrom(int32_t count)
{
    shaderkeywords_detail::Registry& r = shaderkeywords_detail::Get();
    // Removing the numbers from count up leaves the rest without gaps, as FindOrAdd needs: with 50
    // names and a count of 40, the next new keyword gets 40. The built-in ones stay whatever the
    // caller passes.
    count = std::max<int32_t>(count, kBuiltinShaderKeywordCount);
    r.lock.WriteLock();
    for (auto it = r.names.begin(); it != r.names.end();)
    {
        if (it->second < count)
        {
            ++it;
            continue;
        }
        char* name = const_cast<char*>(it->first);
        it = r.names.erase(it);
        FreeMemory(name, kMemShader);
    }
    r.lock.WriteUnlock();
}

void ParseKeywordText(const core::string& text, ShaderKeywordSet& out)
{
    out.Clear();
    const size_t length = text.size();
    // Texts of up to 1998 characters are split on the stack.
    char stackBuffer[1999];
    char* scratch = length + 1 <= sizeof(stackBuffer)
                        ? stackBuffer
                        : static_cast<char*>(AllocateMemory(length + 1, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    const char* data = text.c_str();
    size_t i = 0;
    while (i < length)
    {
        while (i < length && data[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < length && data[i] != ' ')
            ++i;
        // Spaces at the end of the text leave no word to read; without this test an empty name
        // would be registered.
        if (i == start)
            continue;
        std::memcpy(scratch, data + start, i - start);
        scratch[i - start] = '\0';
        out.Enable(ShaderKeywordRegistry::FindOrAdd(scratch));
    }
    if (scratch != stackBuffer)
        FreeMemory(scratch, kMemTempAlloc);
}

void GetKeywordNames(const ShaderKeywordSet& set, dynamic_array<core::string>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(set.Count()));
    for (int32_t i = 0; i < kMaxShaderKeywords; ++i)
        if (set.IsEnabled(i))
            out.push_back(core::string(ShaderKeywordRegistry::GetName(i)));
    std::sort(out.begin(), out.end(), [](const core::string& a, const core::string& b) {
        const size_t common = std::min(a.size(), b.size());
        const int c = std::memcmp(a.c_str(), b.c_str(), common);
        // When one name is the start of the other, the shorter goes first: FOG_EXP and FOG_EXP2
        // agree over 7 bytes, and 7 < 8 decides.
        return c != 0 ? c < 0 : a.size() < b.size();
    });
}

void JoinKeywordNames(const dynamic_array<core::string>& names, core::string& out)
{
    size_t total = 0;
    // Counts a space per name, one more than is used: SPOT and POINT reserve 5 + 6 = 11 for 10
    // characters.
    for (const core::string& name : names)
        total += name.size() + 1;
    out = core::string();
    out.reserve(total);
    for (const core::string& name : names)
    {
        if (!out.empty())
            out += " ";
        out += name;
    }
}

core::string KeywordSetToText(const ShaderKeywordSet& set)
{
    dynamic_array<core::string> names(kMemTempAlloc);
    GetKeywordNames(set, names);
    core::string text;
    JoinKeywordNames(names, text);
    return text;
}
