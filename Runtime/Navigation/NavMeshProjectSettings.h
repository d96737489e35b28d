// NavMeshProjectSettings: the project's navigation settings (game manager 15): the 32 areas
// with their names and traversal costs, and the agent types with the build settings baked for
// each. Every transfer ends by repairing the stored lists (entry 0 is always agent type 0).
// Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Navigation/NavMeshBuildSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Component.h"

struct NavMeshAreaData
{
    core::string name;
    float cost = 1.0f;

    static const char* GetTypeString() { return "NavMeshAreaData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(cost, "cost");
    }
};

class NavMeshProjectSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(NavMeshProjectSettings, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 126;
    static constexpr int kAreaCount = 32;

    explicit NavMeshProjectSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void ResetToDefaults() override;
    void AwakeAfterLoad(int32_t) override {}
    void CheckConsistency() override {}

    // Version 2: "areas", "m_LastAgentTypeID", "m_Settings", "m_SettingNames".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    void TransferSafeRead(transfer::SafeRead& t) override;

    // Logs "Index out of bounds" and answers 0 for an index of 32 or more.
    float GetAreaCost(unsigned index) const;
    const NavMeshAreaData& GetArea(int index) const { return m_Areas[index & (kAreaCount - 1)]; }
    NavMeshAreaData& GetAreaForWrite(int index) { return m_Areas[index & (kAreaCount - 1)]; }
    int GetSettingsCount() const { return int(m_Settings.size()); }
    const NavMeshBuildSettings* GetSettingsByIndex(int index) const;
    // The first agent type entry with that ID, or null.
    const NavMeshBuildSettings* GetSettingsByAgentTypeID(int32_t agentTypeID) const;

    int32_t m_LastAgentTypeID;
    dynamic_array<NavMeshBuildSettings> m_Settings;
    dynamic_array<core::string> m_SettingNames;

private:
    void Normalize();

    NavMeshAreaData m_Areas[kAreaCount];
};

// The loaded settings, or null.
NavMeshProjectSettings* GetNavMeshProjectSettings();
