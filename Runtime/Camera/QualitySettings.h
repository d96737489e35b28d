// QualitySettings: the global game manager (slot 11) holding the project's quality levels and
// the index of the level in force. Kept here beside the cameras until the renderers have their
// own library; only the stored form and the current level are offered. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/TransferUtility.h"

// Gives each quality level a plain record whose templated Transfer names its fields for whatever
// transfer function it is handed, so one field order serves them all. The manager below keeps
// these records in a list beside an index and transfers both as they stand. Index and list are
// matched up only in GetCurrent, on each call. The member initialisers here therefore serve twice:
// as the single level a reset leaves, and as the record returned when the index fits no level.
struct QualitySetting
{
    core::string name{ "Fastest" };
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split{ 0.0667f, 0.2f, 0.4667f };
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    int32_t vSyncCount = 0;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The record has a version of its own, separate from the 5 the manager sets for itself.
        transfer.SetVersion(2);
        transfer.Transfer(name, "name");
        // The name can be of any length (7 characters for "Fastest"), so the stream is aligned
        // again before the 32-bit fields that follow.
        transfer.Align();
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(shadows, "shadows");
        transfer.Transfer(shadowResolution, "shadowResolution");
        transfer.Transfer(shadowProjection, "shadowProjection");
        transfer.Transfer(shadowCascades, "shadowCascades");
        transfer.Transfer(shadowDistance, "shadowDistance");
        transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
        transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
        transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
        transfer.Transfer(blendWeights, "blendWeights");
        transfer.Transfer(textureQuality, "textureQuality");
        transfer.Transfer(anisotropicTextures, "anisotropicTextures");
        transfer.Transfer(antiAliasing, "antiAliasing");
        transfer.Transfer(softParticles, "softParticles");
        transfer.Transfer(softVegetation, "softVegetation");
        transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
        transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
        // The four flags above are narrower than the fields around them; aligning here keeps
        // vSyncCount on its boundary even if the number of flags changes.
        transfer.Align();
        transfer.Transfer(vSyncCount, "vSyncCount");
        transfer.Transfer(lodBias, "lodBias");
        transfer.Transfer(maximumLODLevel, "maximumLODLevel");
        transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
        transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
        transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
        transfer.Align();
    }
};

class QualitySettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 47;

    // The list starts empty, so until a reset or a transfer fills it GetCurrent returns its
    // built-in record.
    explicit QualitySettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : GlobalGameManager(label, mode), m_QualitySettings(kMemManager)
    {
    }

    // Clearing first means a repeated reset still leaves exactly one level, and index 0 is then
    // valid.
    void ResetToDefaults() override
    {
        m_QualitySettings.clear();
        m_QualitySettings.push_back(QualitySetting());
        m_CurrentQuality = 0;
        m_StrippedMaximumLODLevel = 0;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The index comes before the list it refers to, so it cannot be checked against the list's
        // size at that point; GetCurrent does this when the level is read.
        transfer.SetVersion(5);
        transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
        transfer.Transfer(m_QualitySettings, "m_QualitySettings");
        transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    // The level in force; the built-in default record when the list is empty or the index is
    // out of range (bad data must not index past the list).
    const QualitySetting& GetCurrent() const
    {
        // Built on the first call and kept until the program ends, so a reference to it stays
        // valid whatever happens to the list.
        static const QualitySetting kDefault;
        // With three levels, index 2 gives the last one, while 3 and -1 give the default. An empty
        // list fails even for index 0, since 0 >= 0.
        if (m_CurrentQuality < 0 || static_cast<size_t>(m_CurrentQuality) >= m_QualitySettings.size())
            return kDefault;
        // This refers into the list itself, so it must not be held across a reset or another
        // change to the list.
        return m_QualitySettings[static_cast<size_t>(m_CurrentQuality)];
    }

    int32_t m_CurrentQuality = 0;
    dynamic_array<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
};
