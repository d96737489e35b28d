// The legacy particle components: an older, self-contained particle engine beside the particle
// system. A legacy effect is a game object with one emitter (which owns the live particles), and
// optionally an animator (ages, moves, colours and destroys particles) and a renderer (draws them
// as quads; LegacyParticleRenderer.h). One frame step (player-loop slot 77) walks every active
// emitter: it emits, then lets the animator act on its particles, then marks the renderer's
// bounds. Main thread.
//
// Then the world collider bounces them off the 3D physics scene.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"

#include <cstdint>

class Mesh;
class ParticleAnimator;

struct LegacyParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;        // radians, about the view axis
    float angularVelocity; // radians per second
    float energy;          // seconds of life left; dead at 0 or less
    float startEnergy;
    Color32 color;
};

// What an emitter refreshes every frame for the animator and the renderer.
struct LegacyParticleInfo
{
    Vector3f boundsMin;
    Vector3f boundsMax;
    float emitterMaxSize = 0.0f;
    float maxParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    bool useWorldSpace = true;
    bool hasEmitted = false;
    bool isEmitting = false;

    LegacyParticleInfo() { ResetBounds(); }
    void ResetBounds();
    void Include(const Vector3f& p);
};

typedef dynamic_array<LegacyParticle> LegacyParticleArray;

// No emitter holds more particles.
constexpr uint32_t kLegacyMaxParticles = 16250;

// The four generators of the legacy components (emission counts, ellipsoid, mesh, animator),
// seeded at start and again after every scene load.
Xorshift128& GetLegacyRandom(int use);
enum LegacyRandomUse
{
    kLegacyRandomEmission = 0,
    kLegacyRandomEllipsoid = 1,
    kLegacyRandomMesh = 2,
    kLegacyRandomAnimator = 3,
};
void ReseedLegacyRandom();

class ParticleEmitter : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleEmitter, Component)
public:
    static constexpr int32_t kClassID = 88;
    static constexpr int kSerializeVersion = 2;

    explicit ParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ParticleEmitter() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t operation) override;
    bool SupportsEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override { m_Enabled = enabled; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The script call's switch: links the emitter when its game object is active, and turning
    // emission on resets the emitter's positions (no velocity from the jump).
    void SetEmit(bool emit);
    bool GetEmit() const { return m_Emit; }
    size_t GetParticleCount() const { return m_Particles.size(); }
    LegacyParticleArray& GetParticles() { return m_Particles; }
    LegacyParticleInfo& GetInfo() { return m_Info; }
    void ClearParticles();
    // Fills particles from firstIndex to the end of the array.
    virtual void SetupParticles(LegacyParticleArray& particles, size_t firstIndex, const Vector3f& baseVelocity, const Matrix3x3f& emissionRotation) = 0;

    // The frame step over every listed emitter (slot 77).
    static void UpdateAllEmitters();
    void UpdateEmitter(float dt);
    bool IsListed() const { return m_Previous != nullptr; }

    static void InitializeClass();
    static void CleanupClass();

    bool m_Enabled = true;
    bool m_Emit = true;
    float m_MinSize = 0.1f, m_MaxSize = 0.1f;
    float m_MinEnergy = 3.0f, m_MaxEnergy = 3.0f;
    float m_MinEmission = 50.0f, m_MaxEmission = 50.0f;
    Vector3f m_WorldVelocity = Vector3f(0, 0, 0);
    Vector3f m_LocalVelocity = Vector3f(0, 0, 0);
    Vector3f m_RndVelocity = Vector3f(0, 0, 0);
    float m_EmitterVelocityScale = 0.05f;
    Vector3f m_TangentVelocity = Vector3f(0, 0, 0);
    float m_AngularVelocity = 0.0f;
    float m_RndAngularVelocity = 0.0f;
    bool m_RndRotation = false;
    bool m_UseWorldSpace = true;
    bool m_OneShot = false;

protected:
    // Position, velocity, energy, rotation, colour and size of a new particle: the shape picks
    // its source after the energy (Pick), places the particle and sets its velocity after the
    // position draws (call operator), and adds its own terms after the random velocity.
    template<class Shape>
    void StartParticle(LegacyParticle& p, Xorshift128& random, float dt, const Vector3f& baseVelocity, const Matrix3x3f& emissionRotation, Shape& shape);

    Vector3f m_EmitterPosition = Vector3f(0, 0, 0);
    Vector3f m_PreviousEmitterPosition = Vector3f(0, 0, 0);

private:
    void Emit(float dt);
    void EmitParticles(uint32_t count, float invDt);
    void ResetEmitterPosition();
    Vector3f CurrentPosition() const;
    void Link();
    void Unlink();
    void LinkByActivity();

    LegacyParticleArray m_Particles;
    LegacyParticleInfo m_Info;
    float m_EmissionAccumulator = 0.0f;
    bool m_FirstEmission = true;
    ParticleEmitter* m_Previous = nullptr;
    ParticleEmitter* m_Next = nullptr;
};

class EllipsoidParticleEmitter : public ParticleEmitter
{
    ORVEX_DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
public:
    static constexpr int32_t kClassID = 15;

    explicit EllipsoidParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~EllipsoidParticleEmitter() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    void SetupParticles(LegacyParticleArray& particles, size_t firstIndex, const Vector3f& baseVelocity, const Matrix3x3f& emissionRotation) override;

    Vector3f m_Ellipsoid = Vector3f(1, 1, 1);
    float m_MinEmitterRange = 0.0f;
};

// Emits from the vertices or triangles of a mesh, optionally pushed along the normals.
class MeshParticleEmitter : public ParticleEmitter
{
    ORVEX_DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter)
public:
    static constexpr int32_t kClassID = 87;

    explicit MeshParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MeshParticleEmitter() override;
    void ResetToDefaults() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    void SetupParticles(LegacyParticleArray& particles, size_t firstIndex, const Vector3f& baseVelocity, const Matrix3x3f& emissionRotation) override;
    // "OnMeshFilterChanged": takes the mesh filter's mesh when it differs.
    void OnMeshFilterChanged();

    static void InitializeClass();
    static void CleanupClass();

    bool m_InterpolateTriangles = false;
    bool m_Systematic = false;
    float m_MinNormalVelocity = 0.0f;
    float m_MaxNormalVelocity = 0.0f;
    PPtr<Mesh> m_Mesh;
    int32_t m_VertexIndex = 0; // the systematic walk's next vertex (not stored)
};

// Bounces the particles of the emitter on its game object off the 3D physics scene, one ray a
// particle a frame.
class WorldParticleCollider : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(WorldParticleCollider, Component)
public:
    static constexpr int32_t kClassID = 76;

    explicit WorldParticleCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~WorldParticleCollider() override;
    void ResetToDefaults() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    // Receivers of "OnParticleCollision" run inside; they cannot destroy objects immediately.
    void UpdateParticleCollider(LegacyParticleArray& particles, LegacyParticleInfo& info, float dt);

    float m_BounceFactor = 0.5f;
    float m_CollisionEnergyLoss = 0.0f;
    uint32_t m_CollidesWith = 0xFFFFFFFFu;
    bool m_SendCollisionMessage = false;
    float m_MinKillVelocity = 0.0f;
};

class ParticleAnimator : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleAnimator, Component)
public:
    static constexpr int32_t kClassID = 12;
    static constexpr int kSerializeVersion = 1;

    explicit ParticleAnimator(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ParticleAnimator() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    void UpdateAnimator(LegacyParticleArray& particles, LegacyParticleInfo& info, float dt);
    bool ShouldAutodestruct(const LegacyParticleInfo& info) const;
    // 0 off, 1 armed, 2 armed and particles have existed.
    int GetAutodestructState() const { return m_Autodestruct; }
    void SetAutodestruct(bool on) { m_Autodestruct = on ? 1 : 0; }

    bool m_DoesAnimateColor = true;
    Color32 m_ColorAnimation[5];
    Vector3f m_WorldRotationAxis = Vector3f(0, 0, 0);
    Vector3f m_LocalRotationAxis = Vector3f(0, 0, 0);
    float m_SizeGrow = 0.0f;
    Vector3f m_RndForce = Vector3f(0, 0, 0);
    Vector3f m_Force = Vector3f(0, 0, 0);
    float m_Damping = 1.0f;
    bool m_StopSimulation = false;

    static void InitializeClass();
    static void CleanupClass();

private:
    void UpdateParticles(LegacyParticleArray& particles, LegacyParticleInfo& info, float dt);
    int m_Autodestruct = 0;
};

// Registers the legacy classes (after Renderer) and their class hooks.
void RegisterLegacyParticleClasses();
// The frame step: player-loop slot 77, and once more when a scene load completes.
void LegacyParticlesUpdate();
// The legacy particles' two module registrations (the second's hooks do nothing). The first's
// initialise puts the frame step into its player-loop slot and the scene lists (once, however
// often it runs); its cleanup takes them out.
void RegisterLegacyParticlesModule();
void InitializeLegacyParticlesModule();
void CleanupLegacyParticlesModule();
