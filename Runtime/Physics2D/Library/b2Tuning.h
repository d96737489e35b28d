// The 2D physics library's process-wide tuning parameters (the 2D physics settings write them
// between steps), its fixed constants, its general allocation (16-byte aligned, under the
// 2D-physics memory label), the definition-dump log and the millisecond step timer.
// The parameters are read by the thread that steps a world; write them only between steps.
#pragma once

#include <cstddef>
#include <cstdint>

// Values before any settings are applied are the defaults below.
struct b2TuningParameters
{
    // Radius every polygon, edge, chain and capsule gets when constructed, and the skin up to
    // which a shape's radius counts as thin ("polygon radius").
    float contactOffset = 0.01f;
    // Restitution is ignored below this approach speed.
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 0.13962635f; // 8 degrees; joints only
    float maxTranslation = 100.0f;
    float maxTranslationSquared = 10000.0f;
    float maxRotation = 157.07964f;
    float maxRotationSquared = 24674.012f;
    float baumgarte = 0.2f;
    float toiBaumgarte = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 0.034906585f; // 2 degrees
};

// The one process-wide set.
b2TuningParameters& b2GetTuningParameters();

// The polygon radius of the shapes: the current contact offset.
inline float b2PolygonRadius() { return b2GetTuningParameters().contactOffset; }

namespace b2
{
// Contact position slop; also the time-of-impact target, its tolerance and the weld distance.
constexpr float kLinearSlop = 0.005f;
constexpr float kAngularSlop = 0.03490659f; // 2 degrees
// The broad-phase's fat-box margin and the multiplier of a moving proxy's displacement.
constexpr float kAABBExtension = 0.1f;
constexpr float kAABBMultiplier = 2.0f;
constexpr int kMaxPolygonVertices = 8;
constexpr int kMaxManifoldPoints = 2;
// Time-of-impact events one contact may have in one step, and the size of a TOI island.
constexpr int kMaxSubSteps = 8;
constexpr int kMaxTOIContacts = 32;
constexpr int kMaxTOIBodies = 64;
}

// General allocation of the library: 16-byte aligned, from the engine's memory manager under
// the 2D-physics label. Never returns null (the memory manager reports running out).
void* b2Alloc(size_t size);
void b2Free(void* block);

// Formatted output to standard output, used by the joints' definition dumps.
void b2Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs the error for a call a locked world refuses (operation names the call, for example
// "b2World::CreateBody"): the world is locked while it steps and while a box query or ray cast
// runs, so that nothing called back from inside can change the lists or the tree being walked.
void b2ReportLocked(const char* operation);

// Milliseconds since construction or the last Reset, from a microsecond clock.
class b2Timer
{
public:
    b2Timer();
    void Reset();
    float GetMilliseconds() const;

private:
    int64_t m_startSeconds;
    int64_t m_startMicroseconds;
};
