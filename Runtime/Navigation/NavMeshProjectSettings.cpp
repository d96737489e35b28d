/*
 * Fills, repairs, serialises and looks up the project's navigation areas and agent types. The five
 * stream overrides share one Transfer template, which moves the area table through a temporary
 * array, then the remaining members, and finally calls Normalize. A newly constructed object has
 * empty agent lists until ResetToDefaults or a transfer fills them. The agent type lookups return
 * pointers into m_Settings, so a pointer must not be kept across anything that resizes that array,
 * Normalize included.
 */
#include "Runtime/Navigation/NavMeshProjectSettings.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(NavMeshProjectSettings)

namespace navmeshprojectsettings_detail
{
// 0xCB1AB31F: the stored "no agent type made yet" marker.
constexpr int32_t kInitialLastAgentTypeID = int32_t(0xCB1AB31Fu);
constexpr float kDefaultAgentClimb = 0.75f;

// Leaves the agent type ID at its default, which has to be 0: Normalize would otherwise insert
// another entry on every transfer.
NavMeshBuildSettings DefaultAgentType()
{
    NavMeshBuildSettings settings;
    settings.agentClimb = kDefaultAgentClimb;
    return settings;
}
}

using namespace navmeshprojectsettings_detail;

NavMeshProjectSettings::NavMeshProjectSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_LastAgentTypeID(0), m_Settings(label), m_SettingNames(label)
{
}

void NavMeshProjectSettings::ResetToDefaults()
{
    m_Areas[0].name = "Walkable";
    m_Areas[0].cost = 1.0f;
    m_Areas[1].name = "Not Walkable";
    m_Areas[1].cost = 1.0f;
    m_Areas[2].name = "Jump";
    m_Areas[2].cost = 2.0f;
    // The remaining areas get a cost but no name; their names stay as they were.
    for (int i = 3; i < kAreaCount; ++i)
        m_Areas[i].cost = 1.0f;
    m_Settings.resize_initialized(1);
    m_Settings[0].agentClimb = kDefaultAgentClimb;
    m_SettingNames.resize_initialized(1);
    m_SettingNames[0] = "Humanoid";
    m_LastAgentTypeID = kInitialLastAgentTypeID;
}

void NavMeshProjectSettings::Normalize()
{
    if (m_Areas[0].name == "Default")
        m_Areas[0].name = "Walkable";
    // Order matters: the list must have an entry before entry 0 is looked at.
    if (m_SettingNames.empty())
        m_SettingNames.resize_initialized(1);
    if (m_SettingNames[0].empty())
        m_SettingNames[0] = "Humanoid";
    // Inserts in front instead of overwriting, so stored agent types survive one place further on:
    // IDs 5 and 7 become 0, 5 and 7.
    if (m_Settings.empty() || m_Settings[0].agentTypeID != 0)
        m_Settings.insert(m_Settings.begin(), DefaultAgentType());
}

template<class TransferFunction>
void NavMeshProjectSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // The fixed table travels as an array: of 32 when written, of whatever was stored when read
    // (its first 32 entries land in the table).
    dynamic_array<NavMeshAreaData> areas(kMemTempAlloc);
    if (!transfer.IsReading())
        areas.assign(m_Areas, m_Areas + kAreaCount);
    transfer.Transfer(areas, "areas");
    // SafeRead can find that the stored data has no "areas"; the table then keeps its present
    // values. A shorter stored array likewise replaces only its own entries: with 20 stored, areas
    // 20 to 31 are untouched.
    bool readAreas = transfer.IsReading();
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        readAreas = transfer.DidReadLastProperty();
    if (readAreas)
        std::copy(areas.begin(), areas.begin() + std::min<size_t>(areas.size(), kAreaCount), m_Areas);
    transfer.Transfer(m_LastAgentTypeID, "m_LastAgentTypeID");
    transfer.Transfer(m_Settings, "m_Settings");
    transfer.Transfer(m_SettingNames, "m_SettingNames");
    // Runs on writes too, after the data has gone out, so a repair made then changes the object
    // but not what was just written.
    Normalize();
}

// The template's body is in this source file, so these overrides are what instantiate it; a
// further stream type needs its own forwarder here.
void NavMeshProjectSettings::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void NavMeshProjectSettings::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void NavMeshProjectSettings::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void NavMeshProjectSettings::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }
void NavMeshProjectSettings::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }

float NavMeshProjectSettings::GetAreaCost(unsigned index) const
{
    // The index is unsigned, so a negative int passed in turns into a huge value and fails this
    // one check as well.
    if (index >= unsigned(kAreaCount))
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    return m_Areas[index].cost;
}

const NavMeshBuildSettings* NavMeshProjectSettings::GetSettingsByIndex(int index) const
{
    return index < 0 || index >= GetSettingsCount() ? nullptr : &m_Settings[size_t(index)];
}

const NavMeshBuildSettings* NavMeshProjectSettings::GetSettingsByAgentTypeID(int32_t agentTypeID) const
{
    for (const NavMeshBuildSettings& settings : m_Settings)
        if (settings.agentTypeID == agentTypeID)
            return &settings;
    return nullptr;
}

NavMeshProjectSettings* GetNavMeshProjectSettings()
{
    return dynamic_pptr_cast<NavMeshProjectSettings>(FindGameManager(kNavMeshProjectSettingsSlot));
}
