// TextListAsset: a data asset holding a reference, a number, fourteen preset texts (the quick
// phrases a scene may offer; an asset's stored values replace them) and a list of entries, each
// a label and a value. Nothing in the game reads it; scenes may refer to it as data.
#pragma once

#include "ScriptApi/Core/Object.h"

namespace Game
{
struct TextListAsset : OrvexEngine::ScriptableObject
{
    static constexpr size_t kTextCount = 14;

    struct Entry : ScriptObject
    {
        ScriptRef<ScriptString> label;
        int32_t value;
    };

    ScriptRef<OrvexEngine::Object> reference; // stored
    int32_t number;                           // stored
    ScriptRef<ScriptArray> texts;             // string[14], stored
    ScriptRef<ScriptList> entries;            // List<Entry>, stored

    // The presets and an empty entry list, then the asset's own construction.
    void Construct();

    OrvexEngine::Object* GetReference() { return reference.Get(); }
    int32_t GetNumber() const { return number; }
    ScriptArray* GetTexts() { return texts.Get(); }
    ScriptList* GetEntries() { return entries.Get(); }
};

void RegisterTextListAssetClasses();
} // namespace Game
