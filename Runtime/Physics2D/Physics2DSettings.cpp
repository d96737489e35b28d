/*
 * Holds the project's 2D physics values, keeps them in range and carries them to two places
 * outside the object: the gravity into the b2World and the tolerances into the library's shared
 * tuning values. Loaded data comes in through Transfer, and AwakeAfterLoad then pushes both
 * through Apply. A value changed through GetValuesForWrite reaches neither place until Apply runs.
 * The layer matrix is not pushed at all but read afresh for each question. The free functions at
 * the end answer from the defaults when no settings object is loaded, so their callers need no
 * test of their own.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Tuning.h"
#include "Runtime/Physics2D/Library/b2World.h"
#include "Runtime/Physics2D/Physics2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DTransfer.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(Physics2DSettings)

namespace physics2dsettings_detail
{
// Handed out by reference when no settings object is loaded, so it has to live as long as the
// process does.
const Physics2DSettingsValues s_Defaults;

// The lower bound keeps a tolerance above zero: 0 and -5 both become 0.0001.
float ClampTolerance(float value)
{
    return std::clamp(value, 0.0001f, 1000000.0f);
}

// A wrapper with the callback's signature; registering and unregistering must name the same
// function for the removal to find it.
void OnScenesUnloaded() { ResetPhysics2DWorldIfEmpty(); }
} // namespace physics2dsettings_detail

Physics2DSettings::Physics2DSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_LayerCollisionMatrix(label)
{
    // One word per layer and one bit per other layer; with all bits set every pair collides.
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
}

void Physics2DSettings::InitializeClass()
{
    using namespace physics2dsettings_detail;
    RegisterPhysics2DFieldRenames();
    // The world state exists before the scene callback that works on it is registered;
    // CleanupClass goes the opposite way, so the callback never runs on a destroyed state.
    CreatePhysics2DWorldState();
    GetGlobalCallbacks().didUnloadScenes.Register(&OnScenesUnloaded);
}

void Physics2DSettings::CleanupClass()
{
    using namespace physics2dsettings_detail;
    GetGlobalCallbacks().didUnloadScenes.Unregister(&OnScenesUnloaded);
    DestroyPhysics2DWorldState();
}

void Physics2DSettings::ResetToDefaults()
{
    m_Values = Physics2DSettingsValues();
    // Emptied first because the resize fills only the words it adds; without this, pairs ignored
    // earlier would stay ignored.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    // Only the tolerances go out here. The default gravity reaches the world with the next Apply.
    PushPhysics2DTuningValues(m_Values);
}

// Corrects the stored values only. The library sees the corrected numbers once Apply or
// PushPhysics2DTuningValues runs, so a caller that wrote values itself checks first and applies
// afterwards.
void Physics2DSettings::CheckConsistency()
{
    using namespace physics2dsettings_detail;
    Physics2DSettingsValues& v = m_Values;
    // At least one pass of each solver: a stored 0 or negative count becomes 1.
    v.velocityIterations = std::max(v.velocityIterations, 1);
    v.positionIterations = std::max(v.positionIterations, 1);
    v.velocityThreshold = ClampTolerance(v.velocityThreshold);
    v.maxLinearCorrection = ClampTolerance(v.maxLinearCorrection);
    v.maxAngularCorrection = ClampTolerance(v.maxAngularCorrection);
    v.maxTranslationSpeed = ClampTolerance(v.maxTranslationSpeed);
    v.maxRotationSpeed = ClampTolerance(v.maxRotationSpeed);
    v.baumgarteScale = ClampTolerance(v.baumgarteScale);
    v.baumgarteTimeOfImpactScale = ClampTolerance(v.baumgarteTimeOfImpactScale);
    v.timeToSleep = ClampTolerance(v.timeToSleep);
    v.linearSleepTolerance = ClampTolerance(v.linearSleepTolerance);
    v.angularSleepTolerance = ClampTolerance(v.angularSleepTolerance);
    // Tighter upper bound than the other tolerances: an offset of 5 becomes 1.
    v.defaultContactOffset = std::clamp(v.defaultContactOffset, 0.0001f, 1.0f);
    // Every layer needs its word: missing ones collide with everything.
    if (m_LayerCollisionMatrix.size() < size_t(kLayerCount))
        m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
}

void Physics2DSettings::AwakeAfterLoad(int32_t awakeMode)
{
    GlobalGameManager::AwakeAfterLoad(awakeMode);
    Apply();
}

void Physics2DSettings::Apply()
{
    SetPhysics2DWorldGravity(m_Values.gravity);
    PushPhysics2DTuningValues(m_Values);
}

// The value is stored before the push, so it is kept even when there is no world yet; a later
// Apply then delivers it.
void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    m_Values.gravity = gravity;
    SetPhysics2DWorldGravity(gravity);
}

bool Physics2DSettings::GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        const core::string message = FormatString("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    // A word the matrix does not hold counts as colliding with everything, so the pair is not
    // ignored.
    if (size_t(layer1) >= m_LayerCollisionMatrix.size())
        return false;
    // For layers 3 and 5 this tests bit 5 (0x20) of word 3. A clear bit means ignored, the reverse
    // of what the function's name asks, hence the comparison with 0.
    return (m_LayerCollisionMatrix[size_t(layer1)] & (1u << uint32_t(layer2))) == 0;
}

void Physics2DSettings::SetIgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        const core::string message = FormatString("Failed SetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    // Both words are indexed below, so a short matrix is filled up first.
    if (m_LayerCollisionMatrix.size() < size_t(kLayerCount))
        m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    // Both words, so the pair is ignored whichever way round it is asked.
    const uint32_t bit1 = 1u << uint32_t(layer2), bit2 = 1u << uint32_t(layer1);
    // Ignoring layers 3 and 5 clears bit 5 in word 3 and bit 3 in word 5. With layer1 equal to
    // layer2 both lines touch the same bit, which does no harm.
    if (ignore)
    {
        m_LayerCollisionMatrix[size_t(layer1)] &= ~bit1;
        m_LayerCollisionMatrix[size_t(layer2)] &= ~bit2;
    }
    else
    {
        m_LayerCollisionMatrix[size_t(layer1)] |= bit1;
        m_LayerCollisionMatrix[size_t(layer2)] |= bit2;
    }
}

// The order of these calls is the stored order, so moving, adding or removing one changes the data
// format.
template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    using namespace physics2d_transfer;
    transfer.SetVersion(3);
    Physics2DSettingsValues& v = m_Values;
    TransferVector2(transfer, v.gravity, "m_Gravity");
    // In memory the material is a bare instance ID. It goes through a PPtr so that it is stored as
    // an object reference, and the ID is taken back afterwards, which matters when reading.
    PPtr<PhysicsMaterial2D> material(v.defaultMaterial);
    transfer.Transfer(material, "m_DefaultMaterial");
    v.defaultMaterial = material.GetInstanceID();
    transfer.Transfer(v.velocityIterations, "m_VelocityIterations");
    transfer.Transfer(v.positionIterations, "m_PositionIterations");
    transfer.Transfer(v.velocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(v.maxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(v.maxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(v.maxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(v.maxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(v.baumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(v.baumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(v.timeToSleep, "m_TimeToSleep");
    transfer.Transfer(v.linearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(v.angularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(v.defaultContactOffset, "m_DefaultContactOffset");
    transfer.Transfer(v.queriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(v.queriesStartInColliders, "m_QueriesStartInColliders");
    transfer.Transfer(v.changeStopsCallbacks, "m_ChangeStopsCallbacks");
    transfer.Transfer(v.callbacksOnDisable, "m_CallbacksOnDisable");
    // The four bools take one byte each; aligning here puts the matrix after them on an aligned
    // position.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kHideInEditorMask);
    // Data with fewer than 32 words is filled up with words that collide with everything.
    if (transfer.IsReading() && m_LayerCollisionMatrix.size() < size_t(kLayerCount))
        m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
}

ORVEX_DEFINE_BINARY_TRANSFERS(Physics2DSettings)

Physics2DSettings* GetPhysics2DSettings()
{
    return dynamic_pptr_cast<Physics2DSettings>(FindGameManager(kPhysics2DSettingsSlot));
}

// The reference points into the live settings object when there is one, so it shows later changes
// and must not be kept beyond that object's life.
const Physics2DSettingsValues& GetPhysics2DSettingsValues()
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        return settings->GetValues();
    return physics2dsettings_detail::s_Defaults;
}

bool GetIgnoreLayerCollision2D(int32_t layer1, int32_t layer2)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        return settings->GetIgnoreLayerCollision(layer1, layer2);
    // Same range check as the member function, but the message has no object to refer to.
    if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31)
        LogMessage("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31", 0, __FILE__, __LINE__, kLogModeError);
    return false;
}

// The angles are stored in degrees and the library works in radians: a maximum angular correction
// of 8 becomes about 0.14. The tuning values are shared state, so the last push wins.
void PushPhysics2DTuningValues(const Physics2DSettingsValues& v)
{
    constexpr float kToRadians = 0.017453292f;
    b2TuningParameters& t = b2GetTuningParameters();
    t.contactOffset = v.defaultContactOffset;
    t.velocityThreshold = v.velocityThreshold;
    t.maxLinearCorrection = v.maxLinearCorrection;
    t.maxAngularCorrection = v.maxAngularCorrection * kToRadians;
    t.maxTranslation = v.maxTranslationSpeed;
    // The squares are kept beside the plain limits and must change with them: a limit of 100 gives
    // 10000. The rotation square is taken from the value already in radians, not from the degrees.
    t.maxTranslationSquared = v.maxTranslationSpeed * v.maxTranslationSpeed;
    t.maxRotation = v.maxRotationSpeed * kToRadians;
    t.maxRotationSquared = t.maxRotation * t.maxRotation;
    t.baumgarte = v.baumgarteScale;
    t.toiBaumgarte = v.baumgarteTimeOfImpactScale;
    t.timeToSleep = v.timeToSleep;
    t.linearSleepTolerance = v.linearSleepTolerance;
    t.angularSleepTolerance = v.angularSleepTolerance * kToRadians;
}

void SetPhysics2DWorldGravity(const Vector2f& gravity)
{
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;
    world->SetGravity(b2Vec2(gravity.x, gravity.y));
    // Without gravity nothing new pulls on a sleeping body, so sleepers are left asleep.
    if (gravity.x == 0.0f && gravity.y == 0.0f)
        return;
    // A sleeping body would otherwise hang where it is under the new gravity. Static and kinematic
    // bodies, and those with a gravity scale of 0, are not moved by gravity and are passed over.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
        {
            body->SetAwake(true);
            // The sleep timer starts again from zero, so a body that was about to fall asleep gets
            // the full time under the new gravity.
            body->SetSleepTime(0.0f);
        }
}
