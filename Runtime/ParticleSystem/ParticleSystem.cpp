/*
 * Creates, loads, resets and tears down a particle system, and keeps the matrices and bounds that
 * tie its particles to a transform. The component owns separately allocated records for settings,
 * runtime state, modules and particle storage; loading fills settings and modules, and the awake
 * step derives seeds and matrices from them before playback may start. Update jobs work on the
 * same records, so handlers that touch modules or bounds complete the pending job first. Transform
 * messages shift only the renderer's bounds, measured against the matrix and inverse held in the
 * runtime state. A global updater, created and destroyed with the class, lists the systems that
 * need updating, and systems leave it on deactivation and destruction.
 */
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticles.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/AnimationModuleInterface.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdater.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <atomic>
#include <cmath>
#include <new>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(ParticleSystem)

namespace particlesystem_detail
{
// Allocates on a 16-byte boundary under the particle label and constructs in place. Such a record
// must go back through FreeRecord, or through code that also runs the destructor and frees under
// the same label; a plain delete would not match the allocation.
template<class T, class... Args>
T* NewRecord(Args&&... args)
{
    void* block = AllocateMemory(sizeof(T), 16, kMemParticles, 0, __FILE__, __LINE__);
    return new (block) T(static_cast<Args&&>(args)...);
}

// Takes the pointer by reference so that it can null the owner's copy, which makes a second call
// do nothing. The destructor is called by hand because the record was built with placement new and
// FreeMemory deals only with raw memory.
template<class T>
void FreeRecord(T*& record)
{
    if (record == nullptr)
        return;
    record->~T();
    FreeMemory(record, kMemParticles);
    record = nullptr;
}

// The box (min, max) moved by a matrix: its centre transformed, its half-extent by |m|.
AABB TransformBox(const Vector3f& lo, const Vector3f& hi, const Matrix4x4f& m)
{
    const Vector3f centre = (lo + hi) * 0.5f, extent = (hi - lo) * 0.5f;
    Vector3f out;
    // Absolute values keep the extents from cancelling when an axis is flipped or rotated. For a
    // quarter turn about z, row 0 is (0, -1, 0) and row 1 is (1, 0, 0), so an extent of (1, 2, 0)
    // becomes (2, 1, 0).
    for (int row = 0; row < 3; ++row)
        out[row] = std::fabs(m.Get(row, 0)) * extent.x + std::fabs(m.Get(row, 1)) * extent.y + std::fabs(m.Get(row, 2)) * extent.z;
    return AABB(m.MultiplyPoint3(centre), out);
}

// Copies rotation and scale but leaves out the translation, so the result suits directions such as
// velocities and forces, not positions. Source indices are (row, column) while the output is
// stored column first.
void FillConversion(const Matrix4x4f& m, ModuleSpaceConversion& out)
{
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            out.columns[column][row] = m.Get(row, column);
        out.columns[column][3] = 0.0f;
    }
}

// The job is completed before the handler runs because the handler reads the bounds and matrices
// in the runtime state, which must not change underneath it.
void OnTransformChangedMessage(void* receiver, int32_t, MessageData& data)
{
    static_cast<ParticleSystem*>(receiver)->SyncJob(false);
    static_cast<ParticleSystem*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.data));
}

// Rebuilds data derived from the source mesh once its contents change. The shape module may be in
// use by the update job, so the job has to finish before the table is replaced.
void OnMeshModifiedMessage(void* receiver, int32_t, MessageData&)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(receiver);
    system.SyncJob(false);
    system.GetModules().shape.RebuildTriangleTable();
}

// Makes the shape module drop its mesh while the message is being handled. Completing the job
// first ensures that no update of this system is still sampling that mesh.
void OnMeshDeletedMessage(void* receiver, int32_t, MessageData&)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(receiver);
    system.SyncJob(false);
    system.GetModules().shape.ForgetMesh();
}
} // namespace particlesystem_detail

using namespace particlesystem_detail;

// ---- Construction and records ------------------------------------------------------------------

ParticleSystem::ParticleSystem(MemLabelIdentifier label, ObjectCreationMode mode)
    : Component(label, mode), m_CollisionQuality(0), m_CollisionInterval(0), m_CollisionCountdown(0), m_CollisionRays(0), m_ListIndex(-1),
      m_JobScheduled(0)
{
    // The modules must exist before the storage, which receives their pointer, and before the
    // shape module is given this system's mesh user link.
    m_State = NewRecord<ParticleSystemRuntimeState>();
    m_Settings = NewRecord<ParticleSystemSettings>();
    m_Modules = NewRecord<ParticleModuleSet>();
    m_Storage = NewRecord<ParticleStorage>(m_Modules);
    m_Modules->shape.SetMeshSourceOwner(*this, m_MeshUser);
}

ParticleSystem::~ParticleSystem()
{
    // Waits for the whole sub-emitter tree, since jobs of other systems in it may write this
    // system's particles. Only the fence is waited on; the main-thread completion that SyncJob
    // would run is left out for an object that is going away.
    if (m_JobScheduled != 0)
    {
        m_JobScheduled = 0;
        CompleteJobFence(m_TreeFence);
    }
    // CleanupBeforeDestroy already takes the system off the updater's list, so this covers objects
    // destroyed without that step. The updater can be gone by then, hence the null test.
    if (!HasRunCleanupBeforeDestroy())
        if (ParticleSystemUpdater* updater = GetParticleSystemUpdater())
            updater->Remove(*this);
    FreeRecord(m_State);
    FreeRecord(m_Settings);
    // A renderer job still reading the particles frees them (and the modules) when it is done.
    ParticleStorage::Release(m_Storage);
    m_Storage = nullptr;
    // The modules are not freed here: the storage was given their pointer at construction and
    // disposes of them along with itself. Calling FreeRecord on them as well would free them
    // twice.
    m_Modules = nullptr;
}

size_t ParticleSystem::GetParticleCount() const { return m_Storage->GetCount(); }

void ParticleSystem::ReadParticles(ParticleSnapshot* snapshots, size_t count, size_t first) const { m_Storage->ReadParticles(snapshots, count, first); }

// Returns null both without a game object and without a renderer on it, so callers have to test
// the result.
ParticleSystemRenderer* ParticleSystem::GetRenderer() const
{
    const GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
}

float ParticleSystem::GetStartDelayScalar() const { return m_Settings->GetStartDelayScalar(); }
void ParticleSystem::SetStartDelayScalar(float value) { m_Settings->SetStartDelayScalar(value); }
bool ParticleSystem::GetLooping() const { return m_Settings->looping; }
void ParticleSystem::SetLooping(bool looping) { m_Settings->looping = looping; }
float ParticleSystem::GetLengthInSec() const { return m_Settings->lengthInSec; }
void ParticleSystem::SetLengthInSec(float seconds) { m_Settings->lengthInSec = seconds; }
uint32_t ParticleSystem::GetRandomSeed() const { return m_Settings->randomSeed; }
void ParticleSystem::SetRandomSeed(uint32_t seed) { m_Settings->randomSeed = seed; }
float ParticleSystem::GetSimulationSpeed() const { return m_Settings->simulationSpeed; }
void ParticleSystem::SetSimulationSpeed(float speed) { m_Settings->simulationSpeed = speed; }
bool ParticleSystem::GetEmissionEnabled() const { return m_Modules->emission.enabled; }

void ParticleSystem::SetEmissionEnabled(bool enabled)
{
    // The module is shared with jobs, so the switch is changed only after the update job and the
    // renderer's geometry jobs are done.
    SyncJob(true);
    m_Modules->emission.enabled = enabled;
    m_State->needsFullSimulation = true;
}

// ---- Stored form -------------------------------------------------------------------------------

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    // Remembered before the settings are overwritten, so that a read can tell whether the scaling
    // mode changed and the matrices need rebuilding.
    const int32_t scalingBefore = m_Settings->scalingMode;
    m_Settings->Transfer(transfer);
    m_Settings->Validate();
    ParticleModuleSet& m = *m_Modules;
    transfer.Transfer(m.initial, "InitialModule");
    m.initial.Validate();
    transfer.Transfer(m.shape, "ShapeModule");
    m.shape.Validate();
    transfer.Transfer(m.emission, "EmissionModule");
    // Emission is validated against the system's length, which is why the settings have to be
    // transferred and validated before this module.
    m.emission.Validate(m_Settings->lengthInSec);
    transfer.Transfer(m.size, "SizeModule");
    m.size.Validate();
    transfer.Transfer(m.rotation, "RotationModule");
    m.rotation.Validate();
    transfer.Transfer(m.color, "ColorModule");
    m.color.Validate();
    transfer.Transfer(m.uv, "UVModule");
    m.uv.Validate();
    transfer.Transfer(m.velocity, "VelocityModule");
    m.velocity.Validate();
    transfer.Transfer(m.inheritVelocity, "InheritVelocityModule");
    m.inheritVelocity.Validate();
    transfer.Transfer(m.force, "ForceModule");
    m.force.Validate();
    transfer.Transfer(m.externalForces, "ExternalForcesModule");
    m.externalForces.Validate();
    transfer.Transfer(m.clampVelocity, "ClampVelocityModule");
    m.clampVelocity.Validate();
    transfer.Transfer(m.noise, "NoiseModule");
    m.noise.Validate();
    transfer.Transfer(m.sizeBySpeed, "SizeBySpeedModule");
    m.sizeBySpeed.Validate();
    transfer.Transfer(m.rotationBySpeed, "RotationBySpeedModule");
    m.rotationBySpeed.Validate();
    transfer.Transfer(m.colorBySpeed, "ColorBySpeedModule");
    m.colorBySpeed.Validate();
    transfer.Transfer(m.collision, "CollisionModule");
    m.collision.Validate();
    // Stored before the trails, unlike their order in the set.
    transfer.Transfer(m.trigger, "TriggerModule");
    m.trigger.Validate();
    transfer.Transfer(m.sub, "SubModule");
    transfer.Transfer(m.lights, "LightsModule");
    m.lights.Validate();
    transfer.Transfer(m.trail, "TrailModule");
    m.trail.Validate();
    transfer.Transfer(m.customData, "CustomDataModule");
    m.customData.Validate();

    // Decided at compile time: only the three reading transfers refresh derived state, so saving
    // or remapping references does not disturb a running system.
    constexpr bool kRead = std::is_same_v<TransferFunction, transfer::SafeRead> || std::is_same_v<TransferFunction, transfer::StreamedRead> ||
                           std::is_same_v<TransferFunction, transfer::StreamedReadSwapped>;
    if constexpr (kRead)
    {
        if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        {
            // Older data kept the inherited velocity in the initial module.
            if (transfer.StoredVersionAtMost(1) && m.initial.inheritVelocity > 0.0f)
            {
                m.inheritVelocity.enabled = true;
                m.inheritVelocity.m_Curve.Reset(kMinMaxCurveScalar, m.initial.inheritVelocity);
            }
        }
        m_State->supportsProcedural = ComputeSupportsProcedural();
        m_State->needsFullSimulation = true;
        if (m_Settings->scalingMode != scalingBefore)
            m_State->transformChanged = true;
    }
}

ORVEX_DEFINE_BINARY_TRANSFERS(ParticleSystem)

// ---- Load and reset ----------------------------------------------------------------------------

void ParticleSystem::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    // For these two modes, and for a system that is detached or inactive, seeds, matrices and
    // playback are left untouched.
    if (awakeMode == 0 || awakeMode == 16 || GetGameObjectPtr() == nullptr || !IsActive())
        return;
    ParticleModuleSet& m = *m_Modules;
    m.initial.Reseed(*m_Settings);
    m.shape.ReseedOnAwake(*this, m_MeshUser, *m_Settings);
    m.collision.Reseed(*m_Settings);
    m.lights.Reseed(*m_Settings);
    m.force.Reseed(*m_Settings);
    m.noise.ResetState();
    // The inverse is derived from the emitter matrix written by the call before it, so the two
    // calls cannot be swapped. Both precede Play, so playback starts from the current transform.
    UpdateTransformState(*m_State);
    RefreshInverseEmitterMatrix(*m_State);
    m_State->largestEmittedSize = 0.0f;
    // Clears the request that a preceding read leaves set in Transfer.
    m_State->needsFullSimulation = false;
    m_State->keep3DRotation = false;
    m_State->keep3DSize = false;
    if (IsWorldPlaying() && m_Settings->playOnAwake)
        Play(true);
    // A system that neither plays nor holds particles has nothing to update and stays off the
    // list. The check comes after Play so that it sees the state which play-on-awake produced.
    if (ParticleSystemUpdater* updater = GetParticleSystemUpdater(); updater != nullptr && (m_Storage->GetCount() != 0 || IsPlayingNow()))
        updater->Add(*this);
}

// Completes the job before the modules let go of their mesh link and light nodes, since the job
// may still use them. Leaving the updater here is what lets the destructor skip that step.
void ParticleSystem::CleanupBeforeDestroy()
{
    SyncJob(false);
    m_Modules->shape.UnlinkFromMesh();
    m_Modules->lights.ReleaseNodes();
    if (ParticleSystemUpdater* updater = GetParticleSystemUpdater())
        updater->Remove(*this);
}

void ParticleSystem::ResetFromContext()
{
    SyncJob(false);
    if (GameObject* go = GetGameObjectPtr(); go != nullptr && go->QueryComponent<ParticleSystemRenderer>() == nullptr)
    {
        core::string error;
        // A failure to add the renderer is logged and the reset goes on without one.
        AddComponent(*go, ParticleSystemRenderer::GetTypeStatic(), nullptr, &error);
        if (!error.empty())
            LogString(FormatString("%s", error.c_str()).c_str());
    }
    m_Settings->Reset();
    // Drawn after the settings are reset, since a seed set earlier would be replaced by the
    // default. Each reset system thus gets its own draw from the shared generator; without an
    // updater the seed keeps its reset value.
    if (ParticleSystemUpdater* updater = GetParticleSystemUpdater())
        m_Settings->randomSeed = updater->GetGlobalRandom().NextUInt32();
    m_Modules->Reset();
}

void ParticleSystem::Deactivate(int32_t operation)
{
    Component::Deactivate(operation);
    // Waits for the renderer's geometry jobs too, because Clear below removes the particles they
    // may be reading.
    SyncJob(true);
    // These marks are set before Clear: the system counts as stopped from the current particle
    // time, and needsRestart records that it was interrupted by deactivation.
    m_State->needsRestart = true;
    m_State->stopEmitting = true;
    m_State->stopTime = GetParticleWorldTime();
    Clear();
    if (ParticleSystemUpdater* updater = GetParticleSystemUpdater())
        updater->Remove(*this);
}

void ParticleSystem::InitializeClass()
{
    RegisterFieldRename("ParticleSystem", "speed", "simulationSpeed");
    // The updater lives from here until CleanupClass. Code that can run outside that span, such as
    // destructors and resets, therefore tests GetParticleSystemUpdater for null.
    CreateParticleSystemUpdater();
    MessageHandler& messages = GetMessageHandler();
    messages.RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &OnTransformChangedMessage, &BuiltinTypes::Int);
    messages.RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyMeshDelete, &OnMeshDeletedMessage, Messages::kDidModifyMeshDelete.parameterType);
    messages.RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyMesh, &OnMeshModifiedMessage, nullptr);
    // The module settings' animation binding, once the animation module starts.
    AddAnimationBindingRegistration(&InitializeParticleSystemPropertyBinding);
}

void ParticleSystem::CleanupClass()
{
    // In the reverse of start-up: the updater, then the module settings' bindings.
    DestroyParticleSystemUpdater();
    CleanupParticleSystemPropertyBinding();
}

// ---- Messages ----------------------------------------------------------------------------------

void ParticleSystem::OnTransformChanged(uint32_t flags)
{
    // A new parent: the system takes the play-on-awake of the topmost system above it, and so
    // does every system below that one.
    if ((flags & 0x90u) == 0x80u)
    {
        ParticleSystem* top = this;
        for (Transform* t = GetTransformPtr() != nullptr ? GetTransformPtr()->GetParent() : nullptr; t != nullptr; t = t->GetParent())
        {
            ParticleSystem* above = t->GetGameObject().QueryComponent<ParticleSystem>();
            // The climb ends at the first ancestor without a system. With A above B above C, where
            // only A and C have one, C remains its own top and does not take A's setting.
            if (above == nullptr)
                break;
            top = above;
        }
        const bool playOnAwake = top->m_Settings->playOnAwake;
        // A local struct gives the recursion a named static function. Unlike the climb, the
        // descent does not stop at objects without a system, so systems below such a gap are
        // reached too.
        struct Walk
        {
            static void Down(Transform& t, bool value)
            {
                if (ParticleSystem* system = t.GetGameObject().QueryComponent<ParticleSystem>())
                    system->m_Settings->playOnAwake = value;
                for (size_t i = 0; i < t.GetChildrenCount(); ++i)
                    Down(t.GetChild(i), value);
            }
        };
        if (Transform* topTransform = top->GetTransformPtr())
            Walk::Down(*topTransform, playOnAwake);
    }
    ParticleSystemRenderer* renderer = GetRenderer();
    if (!IsActive() || renderer == nullptr)
        return;
    // The bounds move with the emitter; the particles themselves are not touched.
    ParticleSystemRuntimeState moved;
    // Computed into a temporary so that the stored state keeps the matrix its bounds belong to.
    // Several moves before the next update are then each measured from the same starting point and
    // do not add up.
    UpdateTransformState(moved);
    // Undoes the old emitter matrix and then applies the new one. If the emitter goes from x = 2
    // to x = 5, the inverse shifts by -2 and the new matrix by +5, so the world box moves by 3.
    // The stored inverse must belong to the stored emitter matrix for this to hold.
    const Matrix4x4f delta = moved.emitterMatrix * m_State->inverseEmitterMatrix;
    const AABB before = GetWorldBounds();
    const Vector3f lo = before.m_Center - before.m_Extent, hi = before.m_Center + before.m_Extent;
    renderer->SetParticleBounds(TransformBox(lo, hi, delta));
}

AABB ParticleSystem::GetWorldBounds() const
{
    const ParticleSystemRuntimeState& state = *m_State;
    Vector3f lo = state.boundsMin, hi = state.boundsMax;
    // Written as a negated test so that NaN bounds are caught along with inverted ones, which mean
    // an empty box. The box then shrinks to a single point: the emitter position in world space,
    // otherwise the local origin, which the emitter matrix places below.
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z))
        lo = hi = m_Settings->SimulatesInWorldSpace() ? state.emitterPosition : Vector3f(0.0f, 0.0f, 0.0f);
    // World-space particles already have world bounds; applying the emitter matrix would move them
    // a second time.
    if (m_Settings->SimulatesInWorldSpace())
        return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    return TransformBox(lo, hi, state.emitterMatrix);
}

// ---- Transform state ---------------------------------------------------------------------------

const Transform* ParticleSystem::GetEmitterTransform() const
{
    const ShapeModule& shape = m_Modules->shape;
    if (shape.enabled && (shape.type == ShapeModule::kMeshRendererSource || shape.type == ShapeModule::kSkinnedMeshRendererSource))
    {
        const PPtr<Object>& source = shape.type == ShapeModule::kMeshRendererSource ? shape.meshRenderer : shape.skinnedMeshRenderer;
        if (const Component* renderer = dynamic_pptr_cast<Component>(Object::IDToPointer(source.GetInstanceID())))
            if (renderer->GetGameObjectPtr() != nullptr)
                return renderer->GetTransformPtr();
    }
    return GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
}

void ParticleSystem::UpdateTransformState(ParticleSystemRuntimeState& state) const
{
    const Transform* transform = GetEmitterTransform();
    const Vector3f one(1.0f, 1.0f, 1.0f);
    // Identity matrices and unit scales stand in for a missing transform, so users of the state
    // need no special case.
    if (transform == nullptr)
    {
        state.emitterMatrix.SetIdentity();
        state.simulationMatrix.SetIdentity();
        state.emitterRotation.SetIdentity();
        state.shapeScale = state.emitterScale = one;
        state.emitterPosition = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    const bool shapeRenderer = transform != (GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr);
    // A transform borrowed from a source renderer is used with its full hierarchy scale, whatever
    // mode the settings hold. A renderer on the system's own game object shares its transform, so
    // there the settings still decide.
    const int32_t mode = shapeRenderer ? kParticleScalingHierarchy : m_Settings->scalingMode;
    // Take a parent scaled by 2 and a local scale of 3, without rotation. Local mode scales the
    // matrix by 3 and ignores the parent. Shape mode leaves the matrix unscaled and puts 6 into
    // shapeScale alone. Hierarchy mode has 6 in both the matrix and emitterScale.
    if (mode == kParticleScalingLocal)
    {
        state.emitterScale = transform->GetLocalScale();
        state.shapeScale = one;
        state.emitterMatrix = transform->GetLocalToWorldMatrixNoScale();
        state.emitterMatrix.ScaleColumns(state.emitterScale);
    }
    else if (mode == kParticleScalingShape)
    {
        state.emitterScale = one;
        state.emitterMatrix = transform->GetLocalToWorldMatrixNoScale();
        state.shapeScale = transform->GetLossyScale();
    }
    else
    {
        state.shapeScale = one;
        state.emitterMatrix = transform->GetLocalToWorldMatrix();
        state.emitterScale = transform->GetLossyScale();
    }
    state.simulationMatrix = state.emitterMatrix;
    // In a custom space emitterMatrix turns into that space's local-to-world matrix, and
    // simulationMatrix leads from the emitter into the space. With the space at x = 10 and the
    // emitter at x = 12, they translate by 10 and 2. Without a custom transform the space is the
    // world itself.
    if (m_Settings->moveWithTransform == kParticleSimulationCustom)
    {
        Matrix4x4f custom;
        if (const Transform* space = m_Settings->moveWithCustomTransform)
            custom = space->GetLocalToWorldMatrix();
        else
            custom.SetIdentity();
        Matrix4x4f inverse;
        // A space with a zero scale has no inverse; the identity keeps the matrices defined.
        if (!Matrix4x4f::InvertFull(custom, inverse))
            inverse.SetIdentity();
        // Reads the emitter's own matrix, so it has to come before the next line replaces it.
        state.simulationMatrix = inverse * state.emitterMatrix;
        state.emitterMatrix = custom;
    }
    // Rotation and position come from the emitter's transform even in a custom space, where
    // emitterMatrix no longer describes it.
    QuaternionToMatrix3x3(transform->GetRotation(), state.emitterRotation);
    state.emitterPosition = transform->GetPosition();
}

// The full inversion is tried only when the affine one fails, and the identity is used when both
// do, as with an emitter scaled to zero. Call this after UpdateTransformState on a state that is
// kept, or the inverse will belong to an earlier matrix.
void ParticleSystem::RefreshInverseEmitterMatrix(ParticleSystemRuntimeState& state)
{
    if (!Matrix4x4f::InvertAffine(state.emitterMatrix, state.inverseEmitterMatrix) && !Matrix4x4f::InvertFull(state.emitterMatrix, state.inverseEmitterMatrix))
        state.inverseEmitterMatrix.SetIdentity();
}

// The output is filled even when the result is false, so a caller may either skip the
// multiplication or apply it regardless.
bool GetModuleSpaceConversion(bool systemInWorldSpace, bool moduleInWorldSpace, const Matrix4x4f& emitter, const Matrix4x4f& inverseEmitter,
                              ModuleSpaceConversion& out)
{
    if (systemInWorldSpace == moduleInWorldSpace)
    {
        FillConversion(Matrix4x4f::identity, out);
        return false;
    }
    FillConversion(systemInWorldSpace ? emitter : inverseEmitter, out);
    return true;
}

// The second conversion undoes the first. With a world-space system, a local module and an emitter
// scale of 2, a length of 1 goes to 2 through the first matrix and back to 1 through the second.
bool GetModuleSpaceConversionPair(bool systemInWorldSpace, bool moduleInWorldSpace, const Matrix4x4f& emitter, const Matrix4x4f& inverseEmitter,
                                  ModuleSpaceConversion& first, ModuleSpaceConversion& second)
{
    if (systemInWorldSpace == moduleInWorldSpace)
    {
        FillConversion(Matrix4x4f::identity, first);
        FillConversion(Matrix4x4f::identity, second);
        return false;
    }
    FillConversion(systemInWorldSpace ? emitter : inverseEmitter, first);
    FillConversion(systemInWorldSpace ? inverseEmitter : emitter, second);
    return true;
}

// ---- The main settings animation drives ----------------------------------------------------------

bool ParticleSystem::ReadMainLooping() const { return std::atomic_ref<bool>(m_Settings->looping).load(std::memory_order_relaxed); }

void ParticleSystem::WriteMainLooping(bool looping) { std::atomic_ref<bool>(m_Settings->looping).store(looping, std::memory_order_relaxed); }

float ParticleSystem::ReadMainSimulationSpeed() const { return std::atomic_ref<float>(m_Settings->simulationSpeed).load(std::memory_order_relaxed); }

void ParticleSystem::WriteMainSimulationSpeed(float speed) { std::atomic_ref<float>(m_Settings->simulationSpeed).store(speed, std::memory_order_relaxed); }

float ParticleSystem::ReadMainStartDelay() const { return m_Settings->startDelay.GetScalar(); }

void ParticleSystem::WriteMainStartDelay(float delay) { m_Settings->startDelay.SetScalar(delay); }

void RegisterParticleSystemClasses()
{
    // The renderer's base (registered once, after the functions already listed).
    AddClassRegistrationFunction(&RegisterRendererClasses);
    // The initialize and cleanup functions are handed over with the class, and they bracket the
    // life of the shared updater and the message callbacks that ParticleSystem depends on.
    RegisterObjectClass<ParticleSystem>("ParticleSystem", ParticleSystem::kClassID,
                                        ObjectClassOptions{ .initializeClass = &ParticleSystem::InitializeClass, .cleanupClass = &ParticleSystem::CleanupClass });
    RegisterObjectClass<ParticleSystemRenderer>("ParticleSystemRenderer", ParticleSystemRenderer::kClassID,
                                                ObjectClassOptions{ .initializeClass = &ParticleSystemRenderer::InitializeClass,
                                                                    .cleanupClass = &ParticleSystemRenderer::CleanupClass });
    RegisterLegacyParticleClasses();
}
