// Text assets (and other objects) stored under resource paths for one test: the resource manager at its slot while
// alive, with what was there before put back. Needs a running host (gametest::GameScope).
#pragma once

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Settings/ResourceManager.h"

#include <vector>

namespace gametest
{
struct TextResources
{
    ResourceManager* manager = ::Object::Produce<ResourceManager>();
    ::Object* previous = GetGameManager(kResourceManagerSlot);
    std::vector<TextAsset*> assets;
    TextResources() { SetGameManager(kResourceManagerSlot, manager); }
    ~TextResources()
    {
        SetGameManager(kResourceManagerSlot, previous);
        ::Object::DestroyAndFree(manager);
        for (TextAsset* asset : assets)
            ::Object::DestroyAndFree(asset);
    }
    TextAsset* Add(const char* path, const char* text)
    {
        TextAsset* asset = ::Object::Produce<TextAsset>();
        asset->SetText(core::string(text));
        manager->AddResource(path, PPtr<::Object>(asset));
        assets.push_back(asset);
        return asset;
    }
    // Any object (a prefab game object, say) stored under the path; the test owns it.
    void AddObject(const char* path, ::Object* object) { manager->AddResource(path, PPtr<::Object>(object)); }
};
} // namespace gametest
