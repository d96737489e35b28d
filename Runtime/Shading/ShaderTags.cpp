/*
 * Interns tag texts as small integer IDs in a map that ignores ASCII case, and keeps a table from
 * pass type to tag ID. The registry is built on first use or at static initialization, whichever
 * comes first, and is published through an atomic pointer once its fixed entries are in. Lookups
 * take the read lock; a miss is searched again under the write lock before it is added. Callers
 * must be done with the registry before CleanupShaderTags, because Get hands out a plain
 * reference.
 */
#include "Runtime/Shading/ShaderTags.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/ScopedSpinLock.h"

#include <atomic>
#include <cstring>

namespace shadertags_detail
{
// The position of an entry becomes its ID, so the order must match BuiltinShaderTag. A text that
// repeated an earlier one, even in another case, would shift the IDs after it.
const char* const kBuiltinTags[] = {
    "<invalid>", "LIGHTMODE",      "SHADOWCASTER",         "SHADOWCOLLECTOR", "Vertex",        "VertexLM",
    "VertexLMRGBM", "true",        "QUEUE",                "REQUIREOPTIONS",  "FORCENOSHADOWCASTING", "IGNOREPROJECTOR",
    "SHADOWSUPPORT", "PASSFLAGS",  "RenderType",           "DisableBatching", "LodFading",     "RenderPipeline",
};
const char* const kPassTypes[kPassTypeCount] = {
    "ALWAYS",       "VERTEX",      "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",    "PREPASSBASE",
    "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META",   "MOTIONVECTORS", "NEVEREXECUTED",
};

unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

struct CaseInsensitiveLess
{
    // The terminator takes part in the comparison, so a prefix sorts first: "Vertex" is less than
    // "VertexLM". Texts equal apart from case compare false both ways, which the map treats as one
    // key.
    bool operator()(const char* a, const char* b) const
    {
        const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
        const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
        for (;; ++x, ++y)
        {
            const unsigned char cx = Fold(*x), cy = Fold(*y);
            if (cx != cy)
                return cx < cy;
            if (cx == 0)
                return false;
        }
    }
};

// The map owns its key texts, and the lock guards the map. passTypes is filled before the registry
// is published and not changed afterwards, so it is read without the lock.
struct Registry
{
    std::map<const char*, ShaderTagID, CaseInsensitiveLess> tags;
    ShaderTagID passTypes[kPassTypeCount] = {};
    ReadWriteSpinLock lock;
};

std::atomic<Registry*> s_Registry{ nullptr };
SpinLockWord s_CreationLock{ 0 };

char* CopyText(const char* text)
{
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(AllocateMemory(length, 16, kMemShader, kAllocateOptionNone, __FILE__, __LINE__));
    std::memcpy(copy, text, length);
    return copy;
}

// Registration without the lock, while the registry is being built.
ShaderTagID Add(Registry& r, const char* text)
{
    const auto found = r.tags.find(text);
    if (found != r.tags.end())
        return found->second;
    // Entries are not erased while the registry lives, so the size before the insertion is the
    // next unused ID.
    const ShaderTagID id = static_cast<ShaderTagID>(r.tags.size());
    r.tags.emplace(CopyText(text), id);
    return id;
}

Registry& Get()
{
    Registry* r = s_Registry.load(std::memory_order_acquire);
    if (r == nullptr)
    {
        InitializeShaderTags();
        r = s_Registry.load(std::memory_order_acquire);
    }
    return *r;
}

StaticInitCleanupRegistration s_Registration([](void*) { InitializeShaderTags(); }, [](void*) { CleanupShaderTags(); }, 0);
} // namespace shadertags_detail

void InitializeShaderTags()
{
    using namespace shadertags_detail;
    ScopedSpinLock creation(s_CreationLock);
    if (s_Registry.load(std::memory_order_acquire) != nullptr)
        return;
    Registry* r = ORVEX_NEW(Registry, kMemShader)();
    for (const char* text : kBuiltinTags)
        Add(*r, text);
    for (int i = 0; i < kPassTypeCount; ++i)
        r->passTypes[i] = Add(*r, kPassTypes[i]);
    // Release order makes the filled tables visible to a thread that loads the pointer with
    // acquire in Get.
    s_Registry.store(r, std::memory_order_release);
}

void CleanupShaderTags()
{
    using namespace shadertags_detail;
    ScopedSpinLock creation(s_CreationLock);
    // Clearing the pointer first makes a second cleanup return early. A later Get builds a new
    // registry, in which tags that are not built in may get other IDs.
    Registry* r = s_Registry.exchange(nullptr, std::memory_order_acq_rel);
    if (r == nullptr)
        return;
    for (const auto& entry : r->tags)
        FreeMemory(const_cast<char*>(entry.first), kMemShader);
    ORVEX_DELETE(r, kMemShader);
}

ShaderTagID GetShaderTagID(const char* text)
{
    using namespace shadertags_detail;
    if (text == nullptr || text[0] == '\0')
        return kShaderTagInvalid;
    Registry& r = Get();
    {
        ReadSpinLockScope read(r.lock);
        const auto found = r.tags.find(text);
        if (found != r.tags.end())
            return found->second;
    }
    // Copied before the write lock is taken, to keep the allocation out of the spin lock. If
    // another thread registers the text in between, the copy is freed and that thread's spelling
    // stays.
    char* copy = CopyText(text);
    WriteSpinLockScope write(r.lock);
    const auto found = r.tags.find(text);
    if (found != r.tags.end())
    {
        FreeMemory(copy, kMemShader);
        return found->second;
    }
    const ShaderTagID id = static_cast<ShaderTagID>(r.tags.size());
    r.tags.emplace(copy, id);
    return id;
}

core::string GetShaderTagName(ShaderTagID id)
{
    using namespace shadertags_detail;
    if (id == kShaderTagInvalid)
        return core::string();
    Registry& r = Get();
    ReadSpinLockScope read(r.lock);
    // The map is sorted by text, so finding an ID means walking the entries.
    for (const auto& entry : r.tags)
        if (entry.second == id)
            return core::string(entry.first);
    return core::string("<unknown tag>");
}

ShaderTagID GetPassTypeTag(int32_t passType)
{
    if (passType < 0 || passType >= kPassTypeCount)
        return kShaderTagInvalid;
    return shadertags_detail::Get().passTypes[passType];
}

int32_t FindPassTypeForLightMode(ShaderTagID value)
{
    const shadertags_detail::Registry& r = shadertags_detail::Get();
    for (int32_t i = 0; i < kPassTypeCount; ++i)
        if (r.passTypes[i] == value)
            return i;
    return kPassNeverExecuted;
}
