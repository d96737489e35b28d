// The legacy particle renderer: draws the particles of the legacy emitter on its game object as
// camera-facing, stretched, sorted or flat quads with an optional texture sheet. Its bounds come
// from the emitter's info block; its node carries copies of the particles and the frame table,
// from which the draw writes 36-byte vertices into a dynamic-buffer chunk. Main thread, except
// the draw (the thread that records rendering, reading only the node's copies).
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticles.h"
#include "Runtime/Renderers/Renderer.h"

struct BatchRunContext;

// The serialized "m_StretchParticles"; scoped by the struct, read as the int it is stored as.
struct LegacyParticleRenderMode
{
    enum Mode : int32_t
    {
        Billboard = 0,
        StretchedAhead = 1,       // from the particle forward along its velocity
        SortedBillboard = 2,      // as Billboard, drawn back to front
        Stretched = 3,            // from the particle backward along its velocity
        HorizontalBillboard = 4,  // in the particle space's x-z plane
        VerticalBillboard = 5,    // along the particle space's y axis, turned towards the camera
    };
};

struct LegacyUVAnimation
{
    int32_t xTile = 1;
    int32_t yTile = 1;
    float cycles = 1.0f;
    static const char* GetTypeString() { return "UVAnimation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile");
        transfer.Transfer(yTile, "y Tile");
        transfer.Transfer(cycles, "cycles");
    }
};

// What a node's draw reads.
struct LegacyParticleDrawData
{
    Matrix4x4f particleToWorld;
    Matrix4x4f worldToCamera; // looks down -z
    Vector3f cameraVelocity;  // particle space
    Quaternionf cameraRotation;
    float maxSizeSlope = 0.0f, maxSizeOffset = 0.0f; // largest size at camera depth z: offset + slope * z
    float cameraVelocityScale = 0.0f, velocityScale = 0.0f, lengthScale = 2.0f;
    int32_t renderMode = LegacyParticleRenderMode::Billboard;
    int32_t totalFrames = 0;
    bool useWorldSpace = true;
    int32_t particleCount = 0;
    const LegacyParticle* particles = nullptr;
    int32_t frameCount = 0;
    const float* uvFrames = nullptr; // u, v, width, height per frame
};

// Four vertices per particle (position, normal, colour, texture coordinate 0).
void GenerateLegacyParticleQuads(uint8_t* vertices, const LegacyParticleDrawData& data);

class ParticleRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer)
public:
    static constexpr int32_t kClassID = 26;
    static constexpr int kSerializeVersion = 2;

    explicit ParticleRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ParticleRenderer() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override;
    void ApplyTransformUpdate(const RendererUpdateData& data) override;
    // The emitter moved its particles: the bounds are recomputed.
    void MarkBoundsDirty();
    // The frame table from the tiles (none for one tile).
    void RebuildUVFrameTable();
    const dynamic_array<float>& GetUVFrames() const { return m_UVFrames; }

    // The node's draw callback.
    static void RenderParticles(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh);

    float m_CameraVelocityScale = 0.0f;
    int32_t m_StretchParticles = LegacyParticleRenderMode::Billboard;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    float m_MaxParticleSize = 0.25f;
    LegacyUVAnimation m_UVAnimation;

private:
    ParticleEmitter* GetEmitter() const;
    dynamic_array<float> m_UVFrames;
};

void RegisterLegacyParticleRendererClass();
