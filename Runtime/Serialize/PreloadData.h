// PreloadData: the list of assets to load before a scene or an asset bundle (class ID 150),
// and the names of the bundles they depend on. Read on the loading thread like any asset.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Serialize/TransferUtility.h"

class PreloadData : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
public:
    static constexpr int32_t kClassID = 150;

    explicit PreloadData(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : NamedObject(label, mode), m_Assets(kMemDynamicArray), m_Dependencies(kMemDynamicArray)
    {
    }

    bool QueryClassTrait() const override { return true; }
    void ResetToDefaults() override
    {
        m_Assets.clear();
        m_Dependencies.clear();
    }

    template<class T>
    void Transfer(T& transfer)
    {
        core::string name(GetName());
        transfer.Transfer(name, "m_Name");
        if (transfer.IsReading())
            SetName(name.c_str());
        transfer.Transfer(m_Assets, "m_Assets");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    dynamic_array<PPtr<Object>> m_Assets;
    dynamic_array<core::string> m_Dependencies;
};

// Registers PreloadData with the type registry (once, with the object model's start-up).
void RegisterPreloadDataClass();
