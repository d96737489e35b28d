// Per-camera preparation of the visible particle renderers, the geometry job, sorting, the
// render-data evaluation, the particle nodes and their draws.
#include "Runtime/ParticleSystem/ParticleGeometry.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Renderers/LineRendererDrawCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdater.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

ParticleGeometryJob::ParticleGeometryJob()
{
    view.SetIdentity();
    inverseView.SetIdentity();
    simulationToWorld.SetIdentity();
    simulationToView.SetIdentity();
    alignment.SetIdentity();
}

namespace particlegeometry_detail
{
// The threshold applies to the squared length, so vectors up to about 0.003 long come back as zero
// instead of being scaled by a huge factor.
inline Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float l2 = Dot(v, v);
    return l2 > 1e-5f ? v * (1.0f / std::sqrt(l2)) : Vector3f(0, 0, 0);
}

inline uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A 1 by 1 sheet has a single frame, so no frame positions are evaluated for it; sheetPositions
// then stays empty and PrepareGeometryJobFrame leaves kParticleJobHasFrames clear.
inline bool WantsFrames(const ParticleModuleSet* modules)
{
    return modules != nullptr && modules->uv.enabled && (modules->uv.tilesX > 1 || modules->uv.tilesY > 1);
}
} // namespace particlegeometry_detail

float GetParticleViewWidth(const Camera* camera)
{
    // An infinite width makes the size limits in FillGeometryJob non-finite, and its finite check
    // then replaces the minimum with 0 and the maximum with -1.
    if (camera == nullptr)
        return INFINITY;
    if (camera->GetOrthographic())
        return 2.0f * camera->GetOrthographicSize() * camera->GetAspect();
    // Half the vertical angle, from degrees to radians. The result is the view's width at the far
    // plane: 90 degrees, far 100 and aspect 1 give 2 * 100 * tan(45 degrees) = 200.
    const float halfAngle = camera->GetFieldOfView() * 0.5f * 0.017453292f;
    return 2.0f * camera->GetFar() * std::tan(halfAngle) * camera->GetAspect();
}

namespace particlegeometry_detail
{
void FillGeometryJob(ParticleSystemRenderer& renderer, ParticleSystem& system, const Camera* camera, const Matrix4x4f& view, ParticleGeometryJob& job,
                     float viewWidth)
{
    ParticleStorage& storage = system.GetStorage();
    if (renderer.m_Settings.renderMode == ParticleRenderMode::Mesh && !storage.HasAxisOfRotation())
        storage.SetAxisOfRotation(true);
    ParticleSystemRuntimeState& state = system.GetState();
    system.UpdateTransformState(state);
    const bool world = system.GetSettings().SimulatesInWorldSpace();
    if (world)
        job.simulationToWorld.SetIdentity();
    else
        job.simulationToWorld = state.emitterMatrix;
    job.view = view;
    Matrix4x4f::InvertAffine(view, job.inverseView);
    job.simulationToView = view * job.simulationToWorld;
    // Row 2 of the simulation-to-view matrix: its dot product with (x, y, z, 1) is a particle's
    // view-space z without a full matrix multiply.
    for (int c = 0; c < 4; ++c)
        job.depthRow[c] = job.simulationToView.Get(2, c);
    const ParticleRenderSettings& s = renderer.m_Settings;
    const float farPlane = camera != nullptr ? camera->GetFar() : 1.0f;
    // clamp holds two minimum and maximum pairs: entries 0 and 1 are factors for the view depth, 2
    // and 3 are constant sizes. An orthographic view is equally wide at every depth, so the
    // constant pair is enough.
    if (camera == nullptr || camera->GetOrthographic())
    {
        job.clamp[0] = job.clamp[1] = 0.0f;
        job.clamp[2] = s.minParticleSize * viewWidth;
        job.clamp[3] = s.maxParticleSize * viewWidth;
    }
    else
    {
        // Visible points have negative view z, hence the minus sign. With width 200, far plane 100
        // and a maximum of 0.5 the factor is -1; times a depth of -10 that gives 10, half of the
        // 20 units the view spans there.
        job.clamp[0] = s.minParticleSize * (-viewWidth / farPlane);
        job.clamp[1] = s.maxParticleSize * (-viewWidth / farPlane);
        job.clamp[2] = job.clamp[3] = 0.0f;
    }
    // A factor that is not finite clamps nothing.
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(job.clamp[k]))
            job.clamp[k] = (k & 1) == 0 ? 0.0f : -1.0f;
    job.alignment.SetIdentity();
    if (s.renderAlignment == ParticleRenderAlignment::View)
        job.alignment = job.inverseView;
    else if (s.renderAlignment == ParticleRenderAlignment::Local)
        job.alignment = Matrix4x4f(state.emitterRotation);
    for (int c = 0; c < 3; ++c)
        job.alignment.Get(c, 3) = 0.0f;
    job.cameraVelocity = camera != nullptr ? camera->GetVelocity() : Vector3f(0, 0, 0);
    job.systemScale = state.emitterScale;
    uint32_t tilesX = 1, tilesY = 1;
    const UVModule& uv = system.GetModules().uv;
    if (uv.enabled)
    {
        // Capped at 4095 so that a count fits in twelve bits when both are packed into flags, and
        // held at 1 or more so that 1 / tiles is defined later. With the module off the counts are
        // 1 by 1.
        tilesX = static_cast<uint32_t>(std::clamp(uv.tilesX, 1, 0xFFF));
        tilesY = static_cast<uint32_t>(std::clamp(uv.tilesY, 1, 0xFFF));
        job.flipU = uv.flipU;
        job.flipV = uv.flipV;
    }
    job.flags = tilesX | (tilesY << kParticleJobTilesYShift);
    if (!world)
        job.flags |= kParticleJobLocalSimulation;
}
// The trail record of a renderer whose system has the trail module on.
void FillTrailJob(ParticleSystem& system, const Matrix4x4f& view, ParticleTrailJob& trail)
{
    ParticleSystemRuntimeState& state = system.GetState();
    system.UpdateTransformState(state);
    const bool world = system.GetSettings().SimulatesInWorldSpace();
    const TrailModule& module = system.GetModules().trail;
    trail.localToWorld = state.emitterMatrix;
    // True for a locally simulated system with a world-space trail, the one combination in which
    // trail points and particles are in different spaces.
    trail.worldSpaceHead = module.worldSpace && !world;
    // World-space points (of either kind of system) go straight through the view.
    trail.pointsToView = trail.worldSpaceHead || world ? view : view * state.emitterMatrix;
    Matrix4x4f::InvertAffine(view, trail.viewToWorld);
    trail.systemScale = state.emitterScale;
    trail.sizeAffectsWidth = module.sizeAffectsWidth;
    trail.inheritParticleColor = module.inheritParticleColor;
    trail.storage = &system.GetStorage();
    trail.modules = &system.GetModules();
}
// The job blocks of a camera's preparation, freed by the device after their last job.
void FreeParticleJobBlock(void* block) { FreeMemory(block, kMemTempJobAlloc); }

// The job groups' fences, handed over by the device right after it scheduled them.
void StoreGeometryJobFence(const JobFence& fence)
{
    if (ParticleSystemUpdater* updater = GetParticleSystemUpdater())
        updater->SetGeometryJobFence(fence);
}
void StoreTrailJobFence(const JobFence& fence)
{
    if (ParticleSystemUpdater* updater = GetParticleSystemUpdater())
        updater->SetTrailJobFence(fence);
}

// A device fence after this camera's jobs: the next particle update waits for it (the render
// thread has scheduled the jobs and stored their fence) before it completes the job fence and
// writes the particles again. It passes after the earlier cameras' jobs too, so it replaces
// their fence.
void StoreDeviceFence(GfxDevice& device, bool trails)
{
    // Has to follow StartChunkGeometryJobs: a fence added earlier could pass before the jobs were
    // scheduled, and the next update could write particles that a job is still reading.
    const uint32_t fence = device.AddCpuFence();
    if (ParticleSystemUpdater* updater = GetParticleSystemUpdater())
    {
        if (trails)
            updater->SetTrailDeviceFence(fence);
        else
            updater->SetGeometryDeviceFence(fence);
    }
}
} // namespace particlegeometry_detail

// ---- Job ----------------------------------------------------------------------------------------

ParticleStreamRecords::ParticleStreamRecords(const ParticleGeometryJob& job, const ParticleRenderData& data, uint32_t flags)
{
    std::memset(where.entry, 0, sizeof(where.entry));
    const ParticleRenderSettings& s = job.settings;
    if (!s.useCustomVertexStreams)
        return;
    m_Size = s.extraBytes;
    const size_t bytes = static_cast<size_t>(m_Size) * job.storage->GetPaddedCount();
    // Small record sets live in the object's own buffer, larger ones on the heap, where the
    // destructor frees them through m_Heap. The size uses the padded count: 5 particles with 32
    // extra bytes need 8 * 32 = 256 bytes.
    if (bytes > kStackBytes)
        m_Records = m_Heap = static_cast<uint8_t*>(AllocateMemory(bytes, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    else if (bytes != 0)
        m_Records = m_Stack;
    ParticleStreamSource source;
    source.storage = job.storage;
    source.render = &data;
    source.frameCount = job.frameCount;
    WriteParticleStreams(s.appliedStreams, m_Records, m_Size, flags, source, where);
}

ParticleStreamRecords::~ParticleStreamRecords()
{
    if (m_Heap != nullptr)
        FreeMemory(m_Heap, kMemTempJobAlloc);
}

// Starts from fresh copies and lets the enabled modules change them in place. The order matters:
// the by-speed modules work on what the plain colour and size modules left. With no modules the
// copies stay as stored and the frame positions, if wanted, are zero.
void EvaluateParticleRenderArrays(const ParticleModuleSet* modules, const ParticleStorage& storage, ParticleRenderData& data, bool withFrames)
{
    data.CopyFrom(storage, withFrames);
    if (modules == nullptr)
        return;
    if (modules->color.enabled)
        modules->color.Update(storage, data);
    if (modules->colorBySpeed.enabled)
        modules->colorBySpeed.Update(storage, data);
    if (modules->size.enabled)
        modules->size.Update(storage, data);
    if (modules->sizeBySpeed.enabled)
        modules->sizeBySpeed.Update(storage, data);
    // CopyFrom sizes sheetPositions just when withFrames is true; without this test the module
    // would be given an empty array to write into.
    if (withFrames && modules->uv.enabled)
        modules->uv.Update(storage, data.sheetPositions.data());
}

void SortParticles(const ParticleGeometryJob& job, const ParticleStorage& storage, int sortMode, ParticleRenderArrays& arrays)
{
    using namespace particlegeometry_detail;
    const size_t count = storage.GetCount();
    arrays.order.resize_uninitialized((count + 3) & ~size_t(3));
    if (count == 0)
        return;
    Matrix4x4f viewToSimulation;
    // Depth is measured in simulation space, so the stored positions need no transform: c is the
    // camera position and a the view's z axis, both expressed in that space.
    Matrix4x4f::InvertAffine(job.simulationToView, viewToSimulation);
    const Vector3f c = viewToSimulation.GetPosition();
    const Vector3f a = NormalizeOrZero(Vector3f(job.simulationToView.Get(2, 0), job.simulationToView.Get(2, 1), job.simulationToView.Get(2, 2)));
    const float ac = Dot(a, c);
    for (size_t i = 0; i < count; ++i)
    {
        // ByDistance takes the signed depth along a, negative in front of the camera, and caps it
        // just below zero so that points at or behind the camera share the last place.
        // OldestInFront takes 100 - age, floored at 0 because a negative key would have its sign
        // bit set and sort first. Ages 30 and 80 give 70 and 20, so the older one comes last.
        float key;
        if (sortMode == ParticleSortMode::ByDistance)
            key = std::min(a.x * storage.position[0][i] + a.y * storage.position[1][i] + a.z * storage.position[2][i] - ac, -1.1920929e-7f);
        else if (sortMode == ParticleSortMode::OldestInFront)
            key = std::max(100.0f - storage.age[i], 0.0f);
        else
            key = storage.age[i];
        // The keys are compared as raw bits. For negative floats a larger magnitude means larger
        // bits: -10 is 0xC1200000 and -2 is 0xC0000000, so the descending sort puts the farther
        // particle first. For positive keys the bits rise with the value.
        arrays.order[i] = ParticleRenderArrays::SortEntry{ static_cast<uint32_t>(i), FloatBits(key) };
    }
    std::sort(arrays.order.begin(), arrays.order.begin() + count,
              [](const ParticleRenderArrays::SortEntry& x, const ParticleRenderArrays::SortEntry& y) { return x.key > y.key; });
    // Repeats the last entry so that the final group of four holds valid indices: with 5
    // particles, entries 5 to 7 copy entry 4. The early return for a zero count guarantees that
    // such an entry exists.
    for (size_t i = count; i < arrays.order.size(); ++i)
        arrays.order[i] = arrays.order[count - 1];
}

// Runs inside the job, before any vertices are written. It must run once per job, because
// cameraVelocity is turned from world to view space in place and a second call would rotate it
// again.
void PrepareGeometryJobFrame(ParticleGeometryJob& job, ParticleRenderArrays& arrays)
{
    using namespace particlegeometry_detail;
    const ParticleStorage& storage = *job.storage;
    job.cameraVelocity = job.view.MultiplyVector3(job.cameraVelocity);
    if (job.settings.sortMode != ParticleSortMode::None)
        SortParticles(job, storage, job.settings.sortMode, arrays);
    else
        arrays.order.clear();
    const bool frames = WantsFrames(job.modules);
    EvaluateParticleRenderArrays(job.modules, storage, arrays.data, frames);
    // Unpacks the counts FillGeometryJob stored; a 4 by 2 sheet gives 8 frames and steps of 0.25
    // and 0.5.
    const float tilesX = static_cast<float>(std::max(job.flags & kParticleJobTilesXMask, 1u));
    const float tilesY = static_cast<float>(std::max((job.flags >> kParticleJobTilesYShift) & kParticleJobTilesXMask, 1u));
    job.frameCount = tilesX * tilesY;
    job.invTilesX = 1.0f / tilesX;
    job.invTilesY = 1.0f / tilesY;
    const bool flat = job.settings.renderMode == ParticleRenderMode::HorizontalBillboard || job.settings.renderMode == ParticleRenderMode::VerticalBillboard;
    // Vertical billboards stand upright: secondAxis is world up and firstAxis a horizontal world
    // direction taken from the view matrix, both turned into view space. If m02 and m22 are both
    // close to zero, NormalizeOrZero makes firstAxis zero.
    if (job.settings.renderMode == ParticleRenderMode::VerticalBillboard)
    {
        job.secondAxis = job.view.MultiplyVector3(Vector3f(0, 1, 0));
        const float m02 = job.view.Get(0, 2), m22 = job.view.Get(2, 2);
        job.firstAxis = job.view.MultiplyVector3(NormalizeOrZero(Vector3f(m22, 0.0f, -m02)));
    }
    else
    {
        job.firstAxis = job.view.MultiplyVector3(Vector3f(-1, 0, 0));
        job.secondAxis = job.view.MultiplyVector3(Vector3f(0, 0, 1));
    }
    if (job.modules != nullptr)
    {
        const UVModule& uv = job.modules->uv;
        const uint32_t mask = static_cast<uint32_t>(uv.uvChannelMask) & 0x1Fu;
        // Clears the bits this block decides before setting them again. With no UV channel chosen,
        // neither frame nor flip handling is switched on, even for an enabled sheet.
        job.flags &= ~(0x1Fu << kParticleJobUVMaskShift | kParticleJobHasFrames | kParticleJobFlips);
        if (mask != 0)
        {
            job.flags |= mask << kParticleJobUVMaskShift;
            if (!arrays.data.sheetPositions.empty())
                job.flags |= kParticleJobHasFrames;
            if (uv.enabled && (uv.flipU > 0.0f || uv.flipV > 0.0f))
                job.flags |= kParticleJobFlips;
        }
    }
    // Normal bending: 1 flat normals towards the camera, 0 fully rounded.
    const float d = job.settings.normalDirection * 1.5707964f;
    // normalDirection 0 gives cos 1 and sin 0, so the base normal vanishes; 1 gives cos 0 and sin
    // 1, so the base alone remains. At 0.5 both are about 0.707, and a billboard's factor is
    // scaled down further to 0.5.
    job.normalFactor = std::cos(d) * (job.settings.renderMode == ParticleRenderMode::Billboard ? 0.70710677f : 1.0f);
    Vector3f v(0, 0, 1);
    if (flat)
        v = job.view.MultiplyVector3(NormalizeOrZero(Cross(job.firstAxis, job.secondAxis)));
    job.normalBase = job.inverseView.MultiplyVector3(v * std::sin(d));
}

// Job entry point for both kinds of record: a null storage marks the shared index list, other
// records produce one renderer's geometry. The mesh plan and the storage reference are given back
// at the end, so a record must be run just once.
void GenerateParticleGeometry(void* data)
{
    ParticleGeometryJob& job = *static_cast<ParticleGeometryJob*>(data);
    if (job.storage == nullptr)
    {
        // The shared quad indices: corners 0-1-2 and 0-2-3 of each quad.
        uint16_t* out = static_cast<uint16_t*>(job.indexDestination);
        if (out != nullptr)
            for (uint32_t k = 0; k < job.indexCount / 6; ++k)
            {
                // Quad 2 gives 8, 9, 10, 8, 10, 11. The list is capped at kParticleQuadsPerDraw
                // quads, 16384, whose last vertex is 65535 and so still fits 16 bits.
                const uint16_t b = static_cast<uint16_t>(4 * k);
                const uint16_t quad[6] = { b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b, static_cast<uint16_t>(b + 2),
                                           static_cast<uint16_t>(b + 3) };
                std::memcpy(out + 6 * k, quad, sizeof(quad));
            }
        return;
    }
    // Without a destination nothing is written, but the releases below still have to happen.
    if (job.vertexDestination != nullptr)
    {
        ParticleRenderArrays* arrays = new (AllocateMemory(sizeof(ParticleRenderArrays), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__)) ParticleRenderArrays();
        PrepareGeometryJobFrame(job, *arrays);
        // Mesh particles write their own indices beside the vertices; quads are drawn through the
        // shared index list and need just vertices.
        if (job.plan.meshCount != 0)
            GenerateMeshParticles(job, *arrays, static_cast<uint8_t*>(job.vertexDestination), static_cast<uint16_t*>(job.indexDestination));
        else
            GenerateParticleQuads(job, *arrays, static_cast<uint8_t*>(job.vertexDestination));
        arrays->~ParticleRenderArrays();
        FreeMemory(arrays, kMemTempJobAlloc);
    }
    ReleaseMeshBatchPlan(job.plan);
    // The last release (the system was destroyed meanwhile) frees the modules and the storage.
    ParticleStorage::Release(job.storage);
    job.storage = nullptr;
}

// ---- Preparation ----------------------------------------------------------------------------------

void ParticleSystemRenderer::PrepareParticleRenderers(BaseRenderer* const* renderers, uint32_t count, Camera* camera, const Matrix4x4f& worldToCamera)
{
    using namespace particlegeometry_detail;
    if (count == 0)
        return;
    GfxDevice* device = GetMainGfxDevice();
    const size_t entries = count + 1;
    // entries counts one extra job for the shared index list, and one more pointer slot holds the
    // block's own address. Rounding to 16 bytes keeps the jobs aligned: with 8-byte pointers and 3
    // renderers, 5 slots take 40 bytes, rounded up to 48.
    const size_t pointerBytes = (sizeof(void*) * (entries + 1) + 15) & ~size_t(15);
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(pointerBytes + sizeof(ParticleGeometryJob) * entries, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    void** pointers = reinterpret_cast<void**>(block);
    ParticleGeometryJob* jobs = reinterpret_cast<ParticleGeometryJob*>(block + pointerBytes);
    const float viewWidth = GetParticleViewWidth(camera);
    uint32_t used = 0, largestC4 = 0, meshIndices = 0;
    uint64_t vertexBytes = 0;
    std::vector<ParticleSystemRenderer*> prepared;
    std::vector<ParticleGeometryJob*> preparedJobs;
    prepared.reserve(count);
    preparedJobs.reserve(count);
    // The trail block: one record per renderer at most.
    uint8_t* trailBlock = static_cast<uint8_t*>(AllocateMemory(pointerBytes + sizeof(ParticleTrailJob) * count, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    void** trailPointers = reinterpret_cast<void**>(trailBlock);
    ParticleTrailJob* trailJobs = reinterpret_cast<ParticleTrailJob*>(trailBlock + pointerBytes);
    std::vector<ParticleSystemRenderer*> withTrails;
    uint32_t trailsUsed = 0;
    uint64_t trailBytes = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        ParticleSystemRenderer& renderer = static_cast<ParticleSystemRenderer&>(*static_cast<Renderer*>(renderers[i]));
        ParticleRenderNodeData& node = renderer.m_Node;
        // Reset before the early exits below, so that a skipped renderer keeps no counts from an
        // earlier camera and AddAsRenderNode turns it away.
        node.particleCount = 0;
        node.trailVertexCount = 0;
        node.plan = MeshBatchPlan();
        ParticleSystem* system = renderer.GetSystem();
        size_t particles = 0;
        if (system != nullptr)
        {
            // Has to precede the count, since a particle update that is still running could change
            // it.
            system->SyncJob(false);
            particles = system->GetStorage().GetCount();
        }
        if (particles != 0)
            renderer.UpdateVertexLayout();
        node.vertexStride = renderer.m_Settings.vertexStride;
        node.renderMode = renderer.m_Settings.renderMode;
        node.format = renderer.m_VertexFormat;
        if (system != nullptr)
        {
            const Vector3f s = system->GetState().emitterScale;
            // One or three negative axes mirror the geometry, two cancel out: (-1, -1, 1) gives
            // false and (-1, 1, 1) true.
            node.oddNegativeScale = ((s.x < 0) + (s.y < 0) + (s.z < 0)) % 2 == 1;
        }
        const uint16_t mode = renderer.m_Settings.renderMode;
        const Mesh* firstMesh = renderer.GetAcceptedMesh(0);
        if (particles == 0 || (mode == ParticleRenderMode::Mesh && (firstMesh == nullptr || firstMesh->GetVertexCount() == 0)))
            continue;
        // Trails: one strip job per renderer with a non-zero trail vertex count.
        const TrailModule& trailModule = system->GetModules().trail;
        if (trailModule.enabled && trailModule.trailVertexCount != 0 && trailModule.trailVertexCount <= 0xFFFFFFFFu / 24u)
        {
            ParticleTrailJob& trail = *new (&trailJobs[trailsUsed]) ParticleTrailJob();
            FillTrailJob(*system, worldToCamera, trail);
            trail.meshMode = mode == ParticleRenderMode::Mesh;
            trail.vertexCount = static_cast<uint32_t>(trailModule.trailVertexCount);
            // Byte offset in the shared trail chunk: trails of 10 and 20 vertices start at 0 and
            // 240. The narrowing holds while the total fits 32 bits; a larger total drops the
            // trails and clears their counts further down.
            node.trailVertexOffset = static_cast<uint32_t>(trailBytes);
            node.trailVertexCount = trail.vertexCount;
            trailBytes += 24ull * trail.vertexCount;
            trail.storage->Retain();
            trailPointers[trailsUsed++] = &trail;
            withTrails.push_back(&renderer);
        }
        // None draws only its trails.
        if (mode == ParticleRenderMode::None)
            continue;
        // Built in the slot at used, which advances once the job is complete. Exits before that
        // destroy the object and leave the slot for the next renderer.
        ParticleGeometryJob& job = *new (&jobs[used]) ParticleGeometryJob();
        job.storage = &system->GetStorage();
        job.modules = &system->GetModules();
        FillGeometryJob(renderer, *system, camera, worldToCamera, job, viewWidth);
        job.settings = renderer.m_Settings;
        if (job.modules->shape.enabled && job.modules->shape.alignToDirection)
            job.settings.renderAlignment = ParticleRenderAlignment::Local;
        const uint32_t stride = renderer.m_Settings.vertexStride;
        // A zero stride would divide by zero where vertexBytes is rounded up below.
        if (stride == 0)
        {
            job.~ParticleGeometryJob();
            continue;
        }
        if (mode == ParticleRenderMode::Mesh)
        {
            if (!BuildMeshBatchPlan(renderer, job.plan, *job.storage))
            {
                ReleaseMeshBatchPlan(job.plan);
                job.~ParticleGeometryJob();
                continue;
            }
            job.vertexCount = job.plan.totalVertices;
            job.indexCount = job.plan.totalIndices;
            // Mesh indices follow one another in job order: plans of 300 and 120 indices start at
            // 0 and 300, and the shared quad list then starts at 420.
            node.firstIndex = meshIndices;
            meshIndices += job.plan.totalIndices;
            node.meshMatrix = job.simulationToWorld;
        }
        else
        {
            // Room for whole groups of four: 5 particles get 8 quads and 32 vertices.
            const uint32_t c4 = static_cast<uint32_t>((particles + 3) & ~size_t(3));
            largestC4 = std::max(largestC4, c4);
            job.vertexCount = 4 * c4;
            job.indexCount = 0;
        }
        // Aligns the start to a multiple of this renderer's stride, so that AddQuadRanges can
        // divide the byte offset into an exact vertex number. With 100 bytes used and a stride of
        // 24 the data starts at 120, vertex 5.
        vertexBytes = (vertexBytes + stride - 1) / stride * stride;
        node.vertexOffset = static_cast<uint32_t>(vertexBytes);
        node.particleCount = static_cast<uint32_t>(particles);
        job.vertexStride = stride;
        vertexBytes += static_cast<uint64_t>(stride) * job.vertexCount;
        // The reference keeps the particles alive until GenerateParticleGeometry has read them,
        // even if the system is destroyed meanwhile.
        job.storage->Retain();
        pointers[used++] = &job;
        prepared.push_back(&renderer);
        preparedJobs.push_back(&job);
    }
    if (largestC4 != 0)
    {
        // One index list for every quad renderer, after the meshes' indices.
        ParticleGeometryJob& indices = *new (&jobs[used]) ParticleGeometryJob();
        // Long enough for the largest quad renderer, up to one draw's worth; larger systems are
        // split into ranges that reuse the list. 8 quads need 48 indices.
        indices.indexCount = std::min(largestC4, kParticleQuadsPerDraw) * 6;
        indices.vertexStride = 1;
        pointers[used++] = &indices;
        for (ParticleSystemRenderer* r : prepared)
            if (r->m_Settings.renderMode != ParticleRenderMode::Mesh)
                r->m_Node.firstIndex = meshIndices;
    }
    // The trails, in a strip chunk of their own. The device may run the jobs after the call
    // returns (on the render thread): it frees the block after them, and the fence it hands
    // out lets the next particle update wait until they have read the particles.
    if (trailsUsed != 0 && device != nullptr && trailBytes <= 0xFFFFFFFFu)
    {
        // The slot after the last job carries the block for FreeParticleJobBlock. Once the call
        // below is made the block belongs to the device and must not be touched here.
        trailPointers[trailsUsed] = trailBlock;
        DynamicVBOChunkHandle trailChunk;
        device->StartChunkGeometryJobs(&GenerateParticleTrails, &FreeParticleJobBlock, &StoreTrailJobFence, trailPointers, trailsUsed,
                                       kPrimitiveTriangleStrip, &trailChunk);
        StoreDeviceFence(*device, true);
        for (ParticleSystemRenderer* r : withTrails)
            r->m_Node.trailChunk = trailChunk;
    }
    else
    {
        // No trail job will run, so the references taken by Retain are given back here, and the
        // counts are cleared so that no node draws from a chunk that was not made.
        for (uint32_t k = 0; k < trailsUsed; ++k)
            ParticleStorage::Release(trailJobs[k].storage);
        for (ParticleSystemRenderer* r : withTrails)
            r->m_Node.trailVertexCount = 0;
        FreeMemory(trailBlock, kMemTempJobAlloc);
    }
    if (used == 0 || device == nullptr)
    {
        // These jobs will not start either, so their plans and storage references are released
        // here. The index-list record has no storage, hence the null check.
        for (uint32_t k = 0; k < used; ++k)
        {
            ReleaseMeshBatchPlan(jobs[k].plan);
            if (jobs[k].storage != nullptr)
                ParticleStorage::Release(jobs[k].storage);
        }
        FreeMemory(block, kMemTempJobAlloc);
        for (ParticleSystemRenderer* r : prepared)
            r->m_Node.particleCount = 0;
        return;
    }
    // The mesh batch boundaries go to the nodes before the jobs may start: a job gives its
    // plan's mesh references back when it is done.
    for (size_t k = 0; k < prepared.size(); ++k)
    {
        ParticleRenderNodeData& node = prepared[k]->m_Node;
        // The node keeps the plan's boundaries for drawing. Its copied mesh entries are blanked
        // because the references belong to the job, which may release them before the node is
        // drawn.
        node.plan = preparedJobs[k]->plan;
        for (MeshBatchPlan::MeshEntry& e : node.plan.meshes)
            e = MeshBatchPlan::MeshEntry();
    }
    pointers[used] = block;
    DynamicVBOChunkHandle chunk;
    device->StartChunkGeometryJobs(&GenerateParticleGeometry, &FreeParticleJobBlock, &StoreGeometryJobFence, pointers, used, kPrimitiveTriangles, &chunk);
    StoreDeviceFence(*device, false);
    for (ParticleSystemRenderer* r : prepared)
        r->m_Node.chunk = chunk;
}

// ---- Nodes and draws -------------------------------------------------------------------------------

int32_t ParticleSystemRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    // Relies on PrepareParticleRenderers having run for this camera, since it sets both counts.
    if (m_Node.particleCount == 0 && m_Node.trailVertexCount == 0)
        return -1;
    VisibleRendererRecord noFade = record;
    noFade.lodFade = 0.0f;
    const int32_t index = FillRenderNode(nodes, noFade);
    if (index < 0)
        return index;
    RenderNode& node = nodes[index];
    // The node gets its own copy in the queue's memory, because m_Node is overwritten when the
    // next camera is prepared.
    node.customData = new (record.queue->AllocateRenderNodeData(sizeof(ParticleRenderNodeData))) ParticleRenderNodeData(m_Node);
    node.sortingFudge = m_Settings.sortingFudge;
    node.staticBatchKey = m_LayoutKey;
    const bool meshes = m_Node.renderMode == ParticleRenderMode::Mesh;
    // Mode None takes the quad callbacks as well: they draw its trails and then skip its quads.
    node.drawCallback = meshes ? &DrawParticleMeshNode : &DrawParticleQuadNode;
    node.batchDrawCallback = meshes ? &DrawParticleMeshNodes : &DrawParticleQuadNodes;
    node.drawFlags = kRenderNodeMayBatch;
    return index;
}

// Gathers a batch's trails into one draw. A subMeshIndex of 1 marks trails and 0 marks quads, so
// callers can pass a mixed list.
void DrawParticleTrailItems(const BatchRunContext& context, const BatchPair* pairs, int count, uint32_t channelFlags)
{
    GfxDevice& device = *context.device;
    DynamicVBO* vbo = device.TryGetDynamicVBO();
    if (vbo == nullptr)
        return;
    std::vector<DynamicVBODrawRange> ranges;
    const ParticleRenderNodeData* first = nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (pairs[i].subMeshIndex != 1)
            continue;
        const RenderNode& node = context.nodes[pairs[i].nodeIndex];
        const ParticleRenderNodeData* d = static_cast<const ParticleRenderNodeData*>(node.customData);
        if (d == nullptr || d->trailVertexCount == 0)
            continue;
        // One DrawChunk call reads one chunk, so the first trail found fixes it and items from
        // another chunk are left out.
        if (first == nullptr)
            first = d;
        else if (d->trailChunk.chunkIndex != first->trailChunk.chunkIndex)
            continue;
        if (node.data.customProperties != nullptr)
            device.SetShaderValuesShared(*node.data.customProperties);
        DynamicVBODrawRange r;
        r.stride = kDynamicGeometryVertexStride;
        r.firstVertex = d->trailVertexOffset / kDynamicGeometryVertexStride;
        r.vertexCount = d->trailVertexCount;
        ranges.push_back(r);
    }
    if (first == nullptr)
        return;
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(identity, 0);
    VertexDeclaration* declaration = GetDynamicGeometryVertexFormat()->GetVertexDeclaration(device, channelFlags);
    vbo->DrawChunk(first->trailChunk, channelFlags, kDynamicGeometryChannels, declaration, ranges.data(), static_cast<int>(ranges.size()));
}

namespace particlegeometry_detail
{
const ParticleRenderNodeData* DataOf(const RenderNode& node) { return static_cast<const ParticleRenderNodeData*>(node.customData); }

// Ranges of at most 16384 quads each, all addressing the shared index list.
void AddQuadRanges(const ParticleRenderNodeData& d, std::vector<DynamicVBODrawRange>& ranges)
{
    uint32_t offset = d.vertexOffset;
    // Counts real particles, so padding quads are not drawn. 20000 particles give runs of 16384
    // and 3616.
    for (uint32_t done = 0; done < d.particleCount;)
    {
        const uint32_t run = std::min(d.particleCount - done, kParticleQuadsPerDraw);
        DynamicVBODrawRange r;
        r.stride = d.vertexStride;
        r.firstVertex = offset / d.vertexStride;
        r.vertexCount = 4 * run;
        // The same start for each run: the shared indices count from 0 and are relative to
        // firstVertex, which moves on by 4 * run.
        r.firstIndex = d.firstIndex;
        r.indexCount = 6 * run;
        ranges.push_back(r);
        offset += 4 * run * d.vertexStride;
        done += run;
    }
}

// Draws the batch's trails first, then its quads in a call of their own. The pairs are passed on
// unfiltered, as both sides select by subMeshIndex.
void DrawQuadItems(const BatchRunContext& context, const BatchPair* pairs, int count, uint32_t channelFlags)
{
    DrawParticleTrailItems(context, pairs, count, channelFlags);
    GfxDevice& device = *context.device;
    DynamicVBO* vbo = device.TryGetDynamicVBO();
    if (vbo == nullptr)
        return;
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(identity, 0);
    std::vector<DynamicVBODrawRange> ranges;
    const ParticleRenderNodeData* first = nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (pairs[i].subMeshIndex != 0)
            continue;
        const RenderNode& node = context.nodes[pairs[i].nodeIndex];
        const ParticleRenderNodeData* d = DataOf(node);
        // These checks guarantee a non-zero stride for the division in AddQuadRanges and a format
        // for the vertex declaration.
        if (d == nullptr || d->renderMode == ParticleRenderMode::None || d->particleCount == 0 || d->format == nullptr || d->vertexStride == 0)
            continue;
        // Ranges in a single DrawChunk share a chunk and a vertex declaration, so items that
        // differ from the first in either are left out.
        if (first == nullptr)
            first = d;
        else if (d->chunk.chunkIndex != first->chunk.chunkIndex || d->format != first->format)
            continue;
        if (node.data.customProperties != nullptr)
            device.SetShaderValuesShared(*node.data.customProperties);
        AddQuadRanges(*d, ranges);
    }
    // Also taken when the batch held just trails, which have been submitted by now.
    if (first == nullptr || ranges.empty())
        return;
    VertexDeclaration* declaration = first->format->GetVertexDeclaration(device, channelFlags);
    vbo->DrawChunk(first->chunk, channelFlags, first->format->GetChannelMask(), declaration, ranges.data(), static_cast<int>(ranges.size()));
}
} // namespace particlegeometry_detail

void DrawParticleQuadNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh)
{
    // Wraps the node as a one-item batch, so single and batched draws take the same path.
    const BatchPair pair{ nodeIndex, subMesh };
    particlegeometry_detail::DrawQuadItems(context, &pair, 1, channelFlags);
}

void DrawParticleQuadNodes(const BatchRunContext& context, const BatchRun& run, uint32_t channelFlags)
{
    if (run.count > 0)
        particlegeometry_detail::DrawQuadItems(context, run.pairs, run.count, channelFlags);
}
