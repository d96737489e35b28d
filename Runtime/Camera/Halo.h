// Halos: soft glow sprites around points in the scene. `Halo` components and lights that draw a
// halo keep one record each in the process-wide halo list (HaloManager); after a camera renders
// its scene, every record in front of it and on one of its culling layers is drawn as a fan of
// 21 triangle-strip vertices with the light-halo material, all halos in one draw. Main thread,
// except FillHaloChunk (geometry-job workers, on copies of the records).
//
// Done here: the components and their stored form, the list and its operations, the light hooks,
// the chunks, the vertex fill and the draw. `HaloLayer` is a camera behaviour with no effect:
// every camera that renders without a replacement shader draws halos.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>

class CullResults;
struct GlobalShaderContext;

struct HaloRecord
{
    Vector3f position;       // world space
    Vector3f cameraPosition; // camera space, written while drawing
    Color32 color;
    float size;
    int32_t handle;
    uint32_t layerBit; // 1 << the owner's layer
};
static_assert(sizeof(HaloRecord) == 40, "a halo record is ten 4-byte values");

constexpr uint32_t kHalosPerChunk = 64;
constexpr uint32_t kHaloVerticesPerHalo = 21;

// One geometry job's input. The first five fields are the device's chunk-job header: it reads
// the vertex count and stride and writes the destinations.
struct HaloDrawChunk
{
    void* vertexDestination;
    void* indexDestination;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t vertexStride;
    HaloRecord records[kHalosPerChunk];
    Vector3f cameraPosition; // world space
    uint32_t count;
    bool stereo;
};

struct HaloVertex
{
    Vector3f position;
    Color32 color;
    float u, v;
};
static_assert(sizeof(HaloVertex) == 24, "the dynamic-geometry vertex layout");

// The halo list: lives for the process (beside the camera manager), empty at start.
class HaloManager
{
public:
    HaloManager();
    // Appends a black record of size 1 on layer bit 1; its handle is the last one's + 1.
    int32_t AddHalo();
    // Unknown handles change nothing.
    void UpdateHalo(int32_t handle, const Vector3f& position, const Color32& color, float size, uint32_t layerBit);
    void DeleteHalo(int32_t handle);
    // Draws the list for the current camera of the camera manager.
    void RenderHalos(const CullResults& results, GlobalShaderContext& context, const Matrix4x4f& worldToCamera);

    const dynamic_array<HaloRecord>& GetRecords() const { return m_Records; }
    void Clear() { m_Records.clear(); }

private:
    dynamic_array<HaloRecord> m_Records;
};

HaloManager& GetHaloManager();

// Writes each record's camera-space position and copies the visible ones (at least one size in
// front of the camera, on a layer of cullingMask) into chunks of 64, each chunk's vertex count
// and stride set. Returns the chunk count; chunks must hold (records + 63) / 64 entries.
uint32_t BuildHaloChunks(HaloRecord* records, uint32_t count, const Matrix4x4f& worldToCamera, uint32_t cullingMask, const Vector3f& cameraPosition,
                         bool stereo, HaloDrawChunk* chunks);
// The vertices of one chunk (21 per record), in camera space, or in world space for stereo.
void FillHaloChunk(const HaloDrawChunk& chunk, HaloVertex* out);
// The record's colour faded by its depth (full at two sizes or farther).
Color32 FadeHaloColor(const Color32& color, float depth, float size);

class Halo : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Halo, Behaviour)
public:
    static constexpr int32_t kClassID = 122;

    explicit Halo(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Halo() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Writes position, colour, size and layer into the record while registered.
    void RefreshRecord();

    Color32 GetColor() const { return m_Color; }
    void SetColor(const Color32& color);
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    int32_t GetHandle() const { return m_Handle; }

    static void InitializeClass();

private:
    Color32 m_Color = Color32(128, 128, 128, 255);
    float m_Size = 5.0f;
    int32_t m_Handle = 0; // not stored
};

class HaloLayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(HaloLayer, Behaviour)
public:
    static constexpr int32_t kClassID = 125;

    explicit HaloLayer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~HaloLayer() override;
    void AddToManager() override {}
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void RemoveFromManager() override {}
};

// Puts the halo list behind the light's hooks (the class initialisation of Halo does).
void InstallLightHaloHooks();
void RegisterHaloClasses();
