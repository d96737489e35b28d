// Physics2DSettings: the project-wide 2D physics settings (game manager 16): gravity, solver
// iterations and tolerances, the query and callback switches, the default material and the
// 32 x 32 layer collision matrix. Applying them writes the gravity into the world and the
// tolerances into the 2D library's tuning values. Registering the class makes the 2D world
// state. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"

class PhysicsMaterial2D;

// The settings' values; a process without a settings object reads the defaults. The members
// keep the settings' in-memory order (the default material first, the contact offset among the
// solver values), which is not their stored order.
struct Physics2DSettingsValues
{
    int32_t defaultMaterial = 0; // instance ID of a PhysicsMaterial2D
    Vector2f gravity = Vector2f(0.0f, -9.81f);
    int32_t velocityIterations = 8;
    int32_t positionIterations = 3;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 8.0f; // degrees
    float maxTranslationSpeed = 100.0f;
    float maxRotationSpeed = 360.0f; // degrees
    float defaultContactOffset = 0.01f;
    float baumgarteScale = 0.2f;
    float baumgarteTimeOfImpactScale = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 2.0f; // degrees
    bool queriesHitTriggers = true;
    bool queriesStartInColliders = true;
    bool changeStopsCallbacks = false;
    bool callbacksOnDisable = true;
};

class Physics2DSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 19;
    static constexpr int32_t kLayerCount = 32;

    explicit Physics2DSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;

    // Version 3: "m_Gravity", "m_DefaultMaterial", the iterations, the ten tolerances,
    // "m_DefaultContactOffset", the four switches (aligned), "m_LayerCollisionMatrix".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    const Physics2DSettingsValues& GetValues() const { return m_Values; }
    Physics2DSettingsValues& GetValuesForWrite() { return m_Values; }
    // The gravity into the world (waking the bodies gravity acts on unless it is (0, 0)) and
    // the tolerances into the library's tuning values.
    void Apply();
    void SetGravity(const Vector2f& gravity);

    // True when bit layer2 of word layer1 is clear; layers outside 0-31 log
    // "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31" and answer false.
    bool GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const;
    void SetIgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore);
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    static void InitializeClass();
    static void CleanupClass();

private:
    Physics2DSettingsValues m_Values;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
};

// The settings manager when one is loaded, else null.
Physics2DSettings* GetPhysics2DSettings();
// Its values, or the defaults without one.
const Physics2DSettingsValues& GetPhysics2DSettingsValues();
// The layer matrix question with the default matrix (everything collides) when no settings
// are loaded; layers outside 0-31 log the error and answer false.
bool GetIgnoreLayerCollision2D(int32_t layer1, int32_t layer2);
// The tolerances of the values into the library's tuning values (angles to radians).
void PushPhysics2DTuningValues(const Physics2DSettingsValues& values);
// The world's gravity; unless it is (0, 0), every dynamic body with a non-zero gravity scale
// is woken.
void SetPhysics2DWorldGravity(const Vector2f& gravity);
