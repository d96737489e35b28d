// WindZone (class 182): a component that blows wind along its forward axis everywhere
// (directional, mode 0) or outwards from its position within a radius (spherical, any other
// mode). Every enabled and active zone is in one process-wide list, oldest first; the tree wind,
// the legacy tree force and the particles' external forces walk it. Main thread.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>

class WindZone;

// A link of the wind-zone list: a circular doubly linked list with a separate head. The newest
// zone is the head's next; following prev from the head visits the zones oldest first.
struct WindZoneListNode
{
    WindZoneListNode* next = nullptr;
    WindZoneListNode* prev = nullptr;
    WindZone* zone = nullptr; // null for the head
    bool IsLinked() const { return next != nullptr; }
};

// The head of the list of enabled wind zones.
WindZoneListNode& GetWindZoneList();

class WindZone : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(WindZone, Behaviour)
public:
    static constexpr int32_t kClassID = 182;

    explicit WindZone(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~WindZone() override;
    void ResetToDefaults() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void AddToManager() override;
    void RemoveFromManager() override;

    struct SpeedTreeWind
    {
        bool applies;
        Vector3f direction;
        float strength;
    };
    // The zone's wind at the bounds for the tree wind: directional zones always apply, spherical
    // ones when they reach the bounds (at full strength).
    SpeedTreeWind ComputeSpeedTreeWind(const AABB& bounds) const;
    // The legacy pulsing force (direction times strength, turbulence) at the bounds and time.
    Vector4f ComputeWindForce(const AABB& bounds, float time) const;

    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }
    const WindZoneListNode& GetListNode() const { return m_Node; }

private:
    // The zone's world position and normalised forward axis.
    void GetPlacement(Vector3f& position, Vector3f& forward) const;

    int32_t m_Mode = 0;
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindTurbulence = 1.0f;
    float m_WindPulseMagnitude = 0.5f;
    float m_WindPulseFrequency = 0.01f;
    WindZoneListNode m_Node;
};

// The sum of direction times strength over the zones of exactly this mode that apply at the
// bounds (mode 0: the directional wind; mode 1: the spherical wind at the bounds).
Vector3f ComputeSpeedTreeZoneWind(const AABB& bounds, int32_t mode);
// The sum of every zone's legacy force at the bounds, at the time since the level loaded.
Vector4f ComputeWindZoneForce(const WindZoneListNode& head, const AABB& bounds);
