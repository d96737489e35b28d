/*
 * Shares stencil variants of materials between graphics. Acquire looks for an entry with the same
 * base material and settings, and either raises its count or makes a configured copy; Release
 * lowers the count and destroys the copy when it reaches zero. Each acquired variant therefore
 * needs one matching release. The entries live in a single process-wide list that is searched from
 * the front.
 */
#include "UI/Graphics/StencilMaterialCache.h"

#include "ScriptApi/Core/Logging.h"
#include "UI/Graphics/StencilShaderProperties.h"
#include "UI/Helpers/DestroyHelper.h"

#include <string>

namespace OrvexEngine::UI
{
namespace stencilcache_detail
{
bool StencilIsSet(const Object* o) { return !Object::CompareObjects(o, nullptr); }
int32_t StencilPropertyID(const char* name) { return Shader::PropertyToID(ScriptStringNew(name).Get()); }
} // namespace stencilcache_detail

using namespace stencilcache_detail;

std::vector<StencilMaterialCache::MatEntry>& StencilMaterialCache::List()
{
    // Never freed: nothing is freed while the process exits.
    static auto* list = new std::vector<MatEntry>();
    return *list;
}

// Can return the base material itself, when nothing needs changing or a property is missing.
// Callers may release that result too, since Release ignores materials it has no entry for.
ScriptRef<Material> StencilMaterialCache::Acquire(Material* baseMat, int32_t stencilID, StencilOp operation, CompareFunction compareFunction,
                                                  ColorWriteMask colorWriteMask, int32_t readMask, int32_t writeMask)
{
    // Both conditions matter: id 0 with all channels written returns the base, but id 0 with a
    // reduced colour mask still gets a variant.
    if ((stencilID <= 0 && colorWriteMask == ColorWriteAll) || !StencilIsSet(baseMat))
        return ScriptRef<Material>(baseMat);
    // Stops at the first property that is missing, so a call logs at most one warning.
    for (const char* property : { kStencilRefProperty, kStencilOpProperty, kStencilCompProperty, kStencilReadMaskProperty,
                                  kStencilWriteMaskProperty, kColorMaskProperty })
        if (!baseMat->HasProperty(ScriptStringNew(property).Get()))
        {
            const std::string text = "Material " + ScriptStringToUtf8(baseMat->get_name().Get()) +
                                     " doesn't have " + property + " property";
            Debug::LogWarning(ScriptStringNew(text.c_str()).Get(), baseMat);
            return ScriptRef<Material>(baseMat);
        }
    // Every setting that shapes the variant takes part in the match. The alpha clip flag is left
    // out because it follows from the operation and the write mask.
    for (MatEntry& entry : List())
        if (Object::CompareObjects(entry.baseMat.Get(), baseMat) && entry.stencilId == stencilID && entry.operation == operation &&
            entry.compareFunction == compareFunction && entry.readMask == readMask && entry.writeMask == writeMask &&
            entry.colorMask == colorWriteMask)
        {
            ++entry.count;
            return entry.customMat;
        }

    MatEntry entry;
    // Counts the caller that is about to receive the new variant.
    entry.count = 1;
    entry.baseMat = ScriptRef<Material>(baseMat);
    entry.customMat = Material::New(baseMat);
    entry.customMat->set_hideFlags(61);
    entry.stencilId = stencilID;
    entry.operation = operation;
    entry.compareFunction = compareFunction;
    entry.readMask = readMask;
    entry.writeMask = writeMask;
    entry.colorMask = colorWriteMask;
    // True when the request actually writes the stencil: replace with write mask 255 turns it on,
    // while keep, or a write mask of 0, leaves it off.
    entry.useAlphaClip = operation != StencilKeep && writeMask > 0;
    const std::string name = "Stencil Id:" + std::to_string(stencilID) + ", Op:" + std::to_string(int32_t(operation)) +
                             ", Comp:" + std::to_string(int32_t(compareFunction)) + ", WriteMask:" + std::to_string(writeMask) +
                             ", ReadMask:" + std::to_string(readMask) + ", ColorMask:" + std::to_string(int32_t(colorWriteMask)) +
                             ", AlphaClip:" + (entry.useAlphaClip ? "True" : "False") + " (" + ScriptStringToUtf8(baseMat->get_name().Get()) + ")";
    entry.customMat->set_name(ScriptStringNew(name.c_str()).Get());
    Material* custom = entry.customMat.Get();
    custom->SetInt(StencilPropertyID(kStencilRefProperty), stencilID);
    custom->SetInt(StencilPropertyID(kStencilOpProperty), int32_t(operation));
    custom->SetInt(StencilPropertyID(kStencilCompProperty), int32_t(compareFunction));
    custom->SetInt(StencilPropertyID(kStencilReadMaskProperty), readMask);
    custom->SetInt(StencilPropertyID(kStencilWriteMaskProperty), writeMask);
    custom->SetInt(StencilPropertyID(kColorMaskProperty), int32_t(colorWriteMask));
    // Optional, unlike the six properties checked above: a shader without it still gets a variant.
    if (custom->HasProperty(ScriptStringNew(kAlphaClipProperty).Get()))
        custom->SetInt(StencilPropertyID(kAlphaClipProperty), entry.useAlphaClip ? 1 : 0);
    // Set either way, because the copy starts with the base material's keywords and could bring
    // this one along already enabled.
    if (entry.useAlphaClip)
        custom->EnableKeyword(ScriptStringNew(kAlphaClipKeyword).Get());
    else
        custom->DisableKeyword(ScriptStringNew(kAlphaClipKeyword).Get());
    // Added once fully configured, so a later search cannot find a half-made variant.
    List().push_back(entry);
    return entry.customMat;
}

void StencilMaterialCache::Release(Material* customMat)
{
    if (!StencilIsSet(customMat))
        return;
    std::vector<MatEntry>& list = List();
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].customMat.Get() != customMat)
            continue;
        // A count of 2 drops to 1 and the variant lives on; from 1 it reaches 0 and the entry
        // goes.
        if (--list[i].count == 0)
        {
            // Keeps a reference of its own, because erasing the entry drops the list's. Erasing
            // before destroying means the list does not hold a destroyed material.
            ScriptRef<Material> doomed = list[i].customMat;
            list.erase(list.begin() + std::ptrdiff_t(i));
            DestroyHelper::DestroyImmediate(doomed.Get());
        }
        // A variant has a single entry, so the search can end here; after an erase the index would
        // no longer fit either.
        return;
    }
}

// Destroys the variants whatever their counts. The swap empties the shared list first, so a
// release that arrives later for one of them finds no entry and does nothing.
void StencilMaterialCache::ReleaseAll()
{
    std::vector<MatEntry> entries;
    entries.swap(List());
    for (MatEntry& entry : entries)
        DestroyHelper::DestroyImmediate(entry.customMat.Get());
}

// Compares addresses without touching the material, so it can be asked about a variant that has
// already been destroyed. Zero means there is no entry.
int32_t StencilMaterialCache::CountOf(Material* customMat)
{
    for (const MatEntry& entry : List())
        if (entry.customMat.Get() == customMat)
            return entry.count;
    return 0;
}
} // namespace OrvexEngine::UI
