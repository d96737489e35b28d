// The 13-field agent and bake settings record, stored per surface in navigation data and per
// agent type in the project settings. Same field order in memory and in every serialized form.
#pragma once

#include <cstdint>

struct NavMeshBuildSettings
{
    int32_t agentTypeID = 0;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentSlope = 45.0f;
    float agentClimb = 0.4f;
    float ledgeDropHeight = 0.0f;
    float maxJumpAcrossDistance = 0.0f;
    float minRegionArea = 2.0f;
    int32_t manualCellSize = 0;
    float cellSize = 1.0f / 6.0f;
    int32_t manualTileSize = 0;
    int32_t tileSize = 256;
    int32_t accuratePlacement = 0;

    static const char* GetTypeString() { return "NavMeshBuildSettings"; }
    static constexpr int kSerializeVersion = 2;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(agentTypeID, "agentTypeID");
        transfer.Transfer(agentRadius, "agentRadius");
        transfer.Transfer(agentHeight, "agentHeight");
        transfer.Transfer(agentSlope, "agentSlope");
        transfer.Transfer(agentClimb, "agentClimb");
        transfer.Transfer(ledgeDropHeight, "ledgeDropHeight");
        transfer.Transfer(maxJumpAcrossDistance, "maxJumpAcrossDistance");
        transfer.Transfer(minRegionArea, "minRegionArea");
        transfer.Transfer(manualCellSize, "manualCellSize");
        transfer.Transfer(cellSize, "cellSize");
        transfer.Transfer(manualTileSize, "manualTileSize");
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(accuratePlacement, "accuratePlacement");
    }
};
static_assert(sizeof(NavMeshBuildSettings) == 52);
