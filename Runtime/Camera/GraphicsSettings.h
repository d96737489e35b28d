// GraphicsSettings: the project-wide graphics game manager (slot 6). Only the fields that need
// no shader or material classes are kept (the transparency sort and the two lighting flags);
// the built-in shader records and the shader lists come with the shader system. Main thread.
#pragma once

#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/TransferUtility.h"

class GraphicsSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 30;

    explicit GraphicsSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : GlobalGameManager(label, mode)
    {
    }

    void ResetToDefaults() override
    {
        m_TransparencySortMode = 0;
        m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
        m_LightsUseLinearIntensity = false;
        m_LightsUseColorTemperature = false;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(12);
        transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
        transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis");
        transfer.Transfer(m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
        transfer.Transfer(m_LightsUseColorTemperature, "m_LightsUseColorTemperature");
        transfer.Align();
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis{ 0.0f, 0.0f, 1.0f };
    bool m_LightsUseLinearIntensity = false;
    bool m_LightsUseColorTemperature = false;
};
