// The effect browsers' texts, the names their coroutines are started by, the effects that take
// the second ground material, the spawn heights by effect-name prefix and the behaviours added to
// looping effects or disabled by the timed stops.
#pragma once

namespace GameLiterals
{
namespace EffectBrowsers
{
inline constexpr const char kBrowserTitle[] = "Effect:";
inline constexpr const char kBrowserHint[] = "Click the ground to spawn; arrows pick the effect";
inline constexpr const char kBrowserHint2[] = "Delete clears the spawned effects";
inline constexpr const char kPreviousLabel[] = "<";
inline constexpr const char kNextLabel[] = ">";
inline constexpr const char kOrbitOnLabel[] = "Camera orbit: on";
inline constexpr const char kOrbitOffLabel[] = "Camera orbit: off";
inline constexpr const char kRepeatOnLabel[] = "Repeat: on";
inline constexpr const char kRepeatOffLabel[] = "Repeat: off";
inline constexpr const char kGroundOnLabel[] = "Ground: on";
inline constexpr const char kGroundOffLabel[] = "Ground: off";
inline constexpr const char kSlowOnLabel[] = "Slow: on";
inline constexpr const char kSlowOffLabel[] = "Slow: off";
inline constexpr const char kDefaultIntervalText[] = "0.3";
// Everything but digits and the decimal point leaves the typed interval.
inline constexpr const char kIntervalFilterPattern[] = "[^0-9.]";
inline constexpr const char kCounterFormat[] = "{0} / {1}";
inline constexpr const char kScrollAxisName[] = "Mouse ScrollWheel";
inline constexpr const char kRepeatCoroutineName[] = "RepeatSpawn";
inline constexpr const char kCleanupCoroutineName[] = "CleanupSpawned";
inline constexpr const char kAltGroundNameA[] = "Water";
inline constexpr const char kAltGroundNameB[] = "Ice";
inline constexpr const char kAltGroundNameC[] = "Snow";
// The spawn heights, in the browser's order of heights.
inline constexpr const char* kHeightKeys[24] = { "Aura",  "Beam",   "Blast", "Bolt",   "Burst", "Cloud",  "Cone",  "Flash",
                                                 "Flare", "Ground", "Ring",  "Halo",   "Jet",   "Orb",    "Portal", "Pulse",
                                                 "Puddle", "Scorch", "Crack", "Spiral", "Spark", "Swirl", "Tornado", "Wave" };
inline constexpr float kHeightValues[24] = { 0.15f, 1.0f, 1.0f, 2.0f, 1.5f, 2.5f, 1.0f, 1.0f, 1.0f, 0.05f, 0.05f, 2.0f,
                                             1.5f,  1.0f, 2.0f, 1.0f, 0.05f, 0.05f, 0.05f, 2.0f, 1.0f, 1.0f, 2.4f, 0.05f };
// A looping effect spawned by the second browser gets the first timed stop, one spawned by the
// third the second, and both the automatic destroy once its particles are gone; the timed stops
// disable the light behaviours of their effects.
inline constexpr const char kLoopAddKindB[] = "TimedEffectStopA";
inline constexpr const char kLoopAddKindC[] = "TimedEffectStopB";
inline constexpr const char kLoopAddKindCommon[] = "ParticleAutoDestroy";
inline constexpr const char kStopCompanionKindA[] = "LightFlicker";
inline constexpr const char kStopCompanionKindB[] = "LightFade";
} // namespace EffectBrowsers
} // namespace GameLiterals
