// CustomRenderTexture: a render texture whose content the engine draws itself. It is initialised
// from a colour, a texture or a material and then updated by drawing its material over update
// zones (boxes with a rotation and a pass), once, every frame or at a period; an optional second
// buffer lets the material read the previous result. Scheduling and drawing are the
// CustomRenderTextureManager's. Main thread.
//
// Done here: the fields and defaults, the stored form (with the render-texture part), the zone
// spaces and their conversion, the second buffer, the dependency sets. Not done here: drawing
// (CustomRenderTextureManager.h).
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Renderers/RenderTexture.h"

#include <cstdint>
#include <set>

class Material;

// One update zone; serialized as "UpdateZoneInfo". A zone added by resizing the array covers the
// whole texture with the default pass.
struct UpdateZoneInfo
{
    Vector3f updateZoneCenter{ 0.5f, 0.5f, 0.5f };
    Vector3f updateZoneSize{ 1.0f, 1.0f, 1.0f };
    float rotation = 0.0f; // handed to the shader as it is
    int32_t passIndex = -1; // -1: the texture's shader pass
    bool needSwap = false;  // starts a batch that reads the latest result of the second buffer

    static const char* GetTypeString() { return "UpdateZoneInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(updateZoneCenter, "updateZoneCenter");
        transfer.Transfer(updateZoneSize, "updateZoneSize");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(passIndex, "passIndex");
        transfer.Transfer(needSwap, "needSwap");
        transfer.Align();
    }
};

// A run of consecutive zones drawn by one draw call.
struct UpdateZoneBatch
{
    int32_t passIndex = -1;
    int32_t zoneCount = 0;
    bool swapFirst = false;
};

class CustomRenderTexture : public RenderTexture
{
    ORVEX_DECLARE_OBJECT_CLASS(CustomRenderTexture, RenderTexture)
public:
    static constexpr int32_t kClassID = 86;
    enum InitSource : int32_t { kInitSourceTextureAndColor = 0, kInitSourceMaterial = 1 };
    // Both the initialization and the update mode.
    enum UpdateMode : int32_t { kUpdateOnLoad = 0, kUpdateRealtime = 1, kUpdateOnDemand = 2 };
    enum ZoneSpace : int32_t { kZoneSpaceNormalized = 0, kZoneSpacePixel = 1 };

    explicit CustomRenderTexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~CustomRenderTexture() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    int32_t GetDataWidth() const override { return RenderTexture::GetDataWidth(); }
    // Volume depth for 3D textures and arrays, six for a cube, else one.
    int32_t GetElementCount() const;
    void UnloadFromGfxDevice(bool) override {}
    bool ExtractImage(ImageReference&, BlitMode, int32_t) override { return false; }

    // Re-expresses every zone in the update zone space when the stored zones are in the other.
    void ConvertUpdateZones();
    // Creates, keeps or drops the second buffer to match double buffering and this texture's
    // description.
    void UpdateDoubleBuffer();
    // Recomputes the material CRCs and which custom render textures this one samples.
    void RefreshDependencies();

    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    Material* GetInitializationMaterial() const;
    void SetInitializationMaterial(Material* material);
    Texture* GetInitializationTexture() const;
    void SetInitializationTexture(Texture* texture) { m_InitTexture = PPtr<Texture>(texture); }

    // The fields; the manager reads all of them and writes the CRCs, the accumulator, the zone
    // arrays, the dirty flag, the second buffer and the dependency sets.
    uint32_t m_ShaderPass = 0;
    uint32_t m_MaterialCRC = 0;
    int32_t m_InitSource = kInitSourceTextureAndColor;
    uint32_t m_InitMaterialCRC = 0;
    int32_t m_InitializationMode = kUpdateOnDemand;
    ColorRGBA m_InitColor{ 1.0f, 1.0f, 1.0f, 1.0f };
    int32_t m_UpdateMode = kUpdateOnLoad;
    float m_UpdatePeriod = 0.0f;
    float m_TimeAccumulator = 0.0f;
    int32_t m_UpdateZoneSpace = kZoneSpaceNormalized;
    int32_t m_CurrentUpdateZoneSpace = kZoneSpaceNormalized;
    dynamic_array<UpdateZoneBatch> m_ZoneBatches;
    dynamic_array<UpdateZoneInfo> m_UpdateZones;
    dynamic_array<Vector4f> m_ZoneCenters;
    dynamic_array<Vector4f> m_ZoneSizesAndRotations;
    dynamic_array<float> m_ZonePrimitiveIDs;
    bool m_ZonesDirty = true;
    uint32_t m_CubemapFaceMask = 0xFFFFFFFFu;
    bool m_DoubleBuffered = false;
    RenderTexture* m_SecondBuffer = nullptr; // owned
    bool m_WrapUpdateZones = false;
    std::set<int32_t> m_DependsOn;
    std::set<int32_t> m_Dependents;

private:
    template<class TransferFunction>
    void TransferOwnFields(TransferFunction& transfer);
    void DropSecondBuffer();

    PPtr<Material> m_Material;
    PPtr<Material> m_InitMaterial;
    PPtr<Texture> m_InitTexture;
};

// Registers CustomRenderTexture and creates the manager with the class (they go together).
void RegisterCustomRenderTextureClass();
