// The particle renderer's geometry jobs: the per-renderer, per-camera record a job reads, the
// scratch arrays it fills (colours, sizes, sheet frames, sort order), the quad generators and
// the draw callbacks of particle nodes. The records are filled on the main thread by
// ParticleSystemRenderer::PrepareParticleRenderers; the jobs run on the job system's workers
// and write only their own region of the frame's chunk.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleRenderData.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"

#include <cstdint>

class ParticleStorage;
struct BatchPair;
struct BatchRun;
struct BatchRunContext;
struct ParticleModuleSet;

// Flags word of a job record.
enum : uint32_t
{
    kParticleJobTilesXMask = 0xFFFu,
    kParticleJobTilesYShift = 12,
    kParticleJobUVMaskShift = 24,
    kParticleJobHasFrames = 1u << 29,
    kParticleJobFlips = 1u << 30,
    kParticleJobLocalSimulation = 1u << 31,
};

// Quads per draw range: the shared index list addresses 65536 vertices.
constexpr uint32_t kParticleQuadsPerDraw = 16384;

struct ParticleGeometryJob
{
    // Filled by the device's scheduler: where this entry's vertices and indices go.
    void* vertexDestination = nullptr;
    void* indexDestination = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexStride = 0;

    Matrix4x4f view;              // world to camera
    Matrix4x4f inverseView;       // camera to world
    Matrix4x4f simulationToWorld; // identity in world space
    Matrix4x4f simulationToView;
    Matrix4x4f alignment;         // the billboard frame: camera, identity (world) or transform rotation (local)
    Vector3f cameraVelocity = Vector3f(0, 0, 0); // world space; view space once the job started
    uint32_t flags = 1u | (1u << kParticleJobTilesYShift);
    float depthRow[4] = { 0, 0, 0, 0 };
    // Minimum and maximum slope per unit depth, minimum and maximum constant.
    float clamp[4] = { 0, 0, 0, -1 };
    float frameCount = 1.0f, invTilesX = 1.0f, invTilesY = 1.0f;
    float flipU = 0.0f, flipV = 0.0f;
    Vector3f firstAxis = Vector3f(0, 0, 0), secondAxis = Vector3f(0, 0, 0);
    float normalFactor = 0.0f;
    Vector3f normalBase = Vector3f(0, 0, 0);
    Vector3f systemScale = Vector3f(1, 1, 1);
    ParticleRenderSettings settings;
    MeshBatchPlan plan;                 // mesh count 0 for quads
    ParticleStorage* storage = nullptr; // one reference while the job is pending
    ParticleModuleSet* modules = nullptr;

    ParticleGeometryJob();
};

// The scratch arrays of one job.
struct ParticleRenderArrays
{
    ParticleRenderData data;
    struct SortEntry
    {
        uint32_t index;
        uint32_t key;
    };
    dynamic_array<SortEntry> order; // empty without sorting
};

// The stream records of one job (custom streams only; rows of the record size for the padded
// particle count): on the stack up to 1984 bytes, else from the temporary job allocator, freed
// with the owner. flags: those of WriteParticleStreams.
class ParticleStreamRecords
{
public:
    ParticleStreamRecords(const ParticleGeometryJob& job, const ParticleRenderData& data, uint32_t flags);
    ~ParticleStreamRecords();
    ParticleStreamRecords(const ParticleStreamRecords&) = delete;
    ParticleStreamRecords& operator=(const ParticleStreamRecords&) = delete;
    uint8_t* Data() const { return m_Records; }
    uint32_t Size() const { return m_Size; }
    // Particle i's field of a listed stream.
    uint8_t* Field(int id, size_t i) const { return where.entry[id] + i * m_Size; }
    ParticleStreamLocations where;

private:
    static constexpr size_t kStackBytes = 1984;
    alignas(16) uint8_t m_Stack[kStackBytes];
    uint8_t* m_Records = nullptr;
    uint8_t* m_Heap = nullptr;
    uint32_t m_Size = 0;
};

// The world-space width of the camera's view at its far plane (infinite without a camera).
float GetParticleViewWidth(const class Camera* camera);

// The job's set-up: camera velocity to view space, sorting, colours and sizes through the
// render-data modules, sheet factors, axes, flags.
void PrepareGeometryJobFrame(ParticleGeometryJob& job, ParticleRenderArrays& arrays);
void EvaluateParticleRenderArrays(const ParticleModuleSet* modules, const ParticleStorage& storage, ParticleRenderData& data, bool withFrames);
void SortParticles(const ParticleGeometryJob& job, const ParticleStorage& storage, int sortMode, ParticleRenderArrays& arrays);
// Writes four vertices per particle (groups of four, the last one whole) through the generator
// the render mode, alignment, rotation kind and pivot form choose.
void GenerateParticleQuads(const ParticleGeometryJob& job, const ParticleRenderArrays& arrays, uint8_t* vertices);
// Mesh particles. The plan (main thread) takes one reference on each used mesh's shared data,
// given back by ReleaseMeshBatchPlan; false when no mesh has vertices. The job writes the
// instances within the plan's totals and replaces its boundaries with those it used.
bool BuildMeshBatchPlan(ParticleSystemRenderer& renderer, MeshBatchPlan& plan, const ParticleStorage& storage);
void ReleaseMeshBatchPlan(MeshBatchPlan& plan);
void GenerateMeshParticles(ParticleGeometryJob& job, const ParticleRenderArrays& arrays, uint8_t* vertices, uint16_t* indices);
// The job function: geometry, or the shared quad indices for an index-only entry; then releases
// the job's hold on the storage.
void GenerateParticleGeometry(void* job);

// The trail job record of one renderer with trails (24-byte strip vertices in world space).
struct ParticleTrailJob
{
    void* vertexDestination = nullptr;
    void* indexDestination = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexStride = 24;

    Matrix4x4f pointsToView; // view, or simulation to view when the points are in simulation space
    Matrix4x4f viewToWorld;
    Matrix4x4f localToWorld;
    Vector3f systemScale = Vector3f(1, 1, 1);
    bool sizeAffectsWidth = true;
    bool inheritParticleColor = true;
    bool meshMode = false;
    bool worldSpaceHead = false; // world-space points of a locally simulated system
    ParticleStorage* storage = nullptr; // one reference while the job is pending
    ParticleModuleSet* modules = nullptr;

    ParticleTrailJob();
};

// One camera-facing strip per particle with recorded points, joined by repeated end vertices;
// writes exactly the trail module's vertex count. Returns the vertices written.
uint32_t WriteParticleTrails(const ParticleTrailJob& job, struct LineVertex* out);
// The job function: writes the strips, then releases the job's hold on the storage.
void GenerateParticleTrails(void* job);

// The trail parts (material index 1) of the listed nodes: one draw from the trail chunk.
void DrawParticleTrailItems(const BatchRunContext& context, const BatchPair* pairs, int count, uint32_t channelFlags);
// The draw callbacks of particle nodes (quads; their trail part, material index 1, too).
void DrawParticleQuadNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh);
void DrawParticleQuadNodes(const BatchRunContext& context, const BatchRun& run, uint32_t channelFlags);
// Mesh nodes: one draw per batch with the simulation-to-world matrix.
void DrawParticleMeshNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh);
void DrawParticleMeshNodes(const BatchRunContext& context, const BatchRun& run, uint32_t channelFlags);
