/*
 * Fills a new text list asset with its preset texts and an empty entry list, and registers the
 * asset and its nested Entry class with the script runtime. Construct is registered as the script
 * constructor, so an asset made by the runtime starts with the same contents as one built from
 * C++. It needs both classes registered first, since the entry list is made from Entry's script
 * class.
 */
#include "Game/Components/TextListAsset.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptCollections.h"

#include <iterator>

namespace Game
{
namespace api = OrvexEngine;

// Construct reads one preset for each of the kTextCount slots: with fewer presets it would read
// past the table, with more it would drop the rest.
static_assert(std::size(GameLiterals::Components::kTextListPresets) == TextListAsset::kTextCount);

void TextListAsset::Construct()
{
    texts = ScriptArrayNew(ScriptGetCorlibClasses().string, kTextCount);
    // The array slot is a raw pointer, so Detach hands the new string's reference over to it
    // instead of letting the temporary release it.
    for (size_t i = 0; i < kTextCount; ++i)
        texts->At<ScriptObject*>(i) = ScriptStringNew(GameLiterals::Components::kTextListPresets[i]).Detach();
    // An empty list, not null, so entries can be added straight away.
    entries = api::NewScriptList(api::ScriptClassOf<Entry>());
    api::ScriptableObject::Construct();
}

void RegisterTextListAssetClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Both classes are registered together, so finding the asset is enough to skip a repeated
    // call.
    if (ScriptClassFromName(image, "", "TextListAsset") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const uint32_t pub = kScriptFieldPublic;
    ScriptClass* asset = api::RegisterScriptClassOf<TextListAsset>(image, "", "TextListAsset", api::ScriptClassOf<api::ScriptableObject>());
    // Entry has no base class given and is nested in the asset, which therefore has to be
    // registered first.
    ScriptClass* entry = api::RegisterScriptClassOf<TextListAsset::Entry>(image, "", "Entry", nullptr, asset);
    entry->typeFlags |= kScriptTypeAttrSerializable;
    ScriptAddField(entry, "label", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&TextListAsset::Entry::label));
    ScriptAddField(entry, "value", ScriptTypeOf(c.int32), pub, ScriptFieldOffset(&TextListAsset::Entry::value));

    ScriptAddField(asset, "reference", ScriptTypeOf(api::ScriptClassOf<api::Object>()), pub, ScriptFieldOffset(&TextListAsset::reference));
    ScriptAddField(asset, "number", ScriptTypeOf(c.int32), pub, ScriptFieldOffset(&TextListAsset::number));
    ScriptAddField(asset, "texts", ScriptTypeOf(ScriptArrayClassOf(c.string)), pub, ScriptFieldOffset(&TextListAsset::texts));
    // The list's class is taken from a list made just for this and then dropped; it depends on
    // Entry being registered above.
    ScriptAddField(asset, "entries", ScriptTypeOf(api::NewScriptList(entry)->m_Class), pub, ScriptFieldOffset(&TextListAsset::entries));
    ScriptAddVoidMethod<TextListAsset, &TextListAsset::Construct>(asset, ".ctor");
    api::AddScriptMethod<&TextListAsset::GetReference>(asset, "GetReference");
    api::AddScriptMethod<&TextListAsset::GetNumber>(asset, "GetNumber");
    api::AddScriptMethod<&TextListAsset::GetTexts>(asset, "GetTexts");
    api::AddScriptMethod<&TextListAsset::GetEntries>(asset, "GetEntries");
}
} // namespace Game
