/*
 * Puts the wind record embedded in an asset on the manager's list when the asset loads and takes
 * it off before the asset's storage goes, since that list holds only the record's address.
 */
#include "Runtime/Terrain/SpeedTreeWindAsset.h"

#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Terrain/SpeedTreeWindManager.h"

ORVEX_DEFINE_OBJECT_CLASS(SpeedTreeWindAsset)

SpeedTreeWindAsset::SpeedTreeWindAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

// A record destroyed without the clean-up step must not stay in the manager's list.
SpeedTreeWindAsset::~SpeedTreeWindAsset()
{
    if (HasRunCleanupBeforeDestroy())
        return;
    // Asks only for an existing manager, because the creating accessor would build a new one if
    // the process's manager were already gone.
    if (SpeedTreeWindManager* manager = GetSpeedTreeWindManagerIfExists())
        manager->UnregisterWind(m_Wind);
}

void SpeedTreeWindAsset::CleanupBeforeDestroy()
{
    GetSpeedTreeWindManager().UnregisterWind(m_Wind);
    NamedObject::CleanupBeforeDestroy();
}

void SpeedTreeWindAsset::AwakeAfterLoad(int32_t awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    GetSpeedTreeWindManager().RegisterWind(m_Wind);
}

template<class TransferFunction>
void SpeedTreeWindAsset::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
    transfer.Transfer(m_Wind, "m_Wind");
}
ORVEX_DEFINE_BINARY_TRANSFERS(SpeedTreeWindAsset)
