// SpeedTreeWindAsset (class 228): the named asset that carries a tree's wind record. Loaded, it
// hands the record to the tree-wind manager, which shares it among the trees of the asset;
// destroyed, it takes it back. Main thread.
#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Terrain/SpeedTreeWind.h"

class SpeedTreeWindAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(SpeedTreeWindAsset, NamedObject)
public:
    static constexpr int32_t kClassID = 228;

    explicit SpeedTreeWindAsset(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SpeedTreeWindAsset() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    SpeedTreeWind& GetWind() { return m_Wind; }
    const SpeedTreeWind& GetWind() const { return m_Wind; }

private:
    SpeedTreeWind m_Wind;
};
