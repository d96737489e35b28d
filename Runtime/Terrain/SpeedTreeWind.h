// SpeedTreeWind: the wind record that a tree's wind asset carries: a fixed parameter block
// (response times, ten-point curves over the wind strength for ten oscillators, two branch
// levels and two leaf groups, frond ripple, rolling noise and gusts, a branch anchor and 28
// option flags), followed by a run-time state that follows a target direction and strength and
// derives fifteen shader vectors each frame. The whole record is one plain block: local winds
// are byte-for-byte copies of it. Also the two property-sheet layouts through which the vectors
// reach a renderer, and each user's own oscillator clocks. Main thread.
#pragma once

#include "Runtime/Math/Vector.h"

#include <cstddef>
#include <cstdint>

class ShaderPropertySheet;

// A curve of ten points over the wind strength s in [0, 1]: point k belongs to s = k / 9.
typedef float SpeedTreeWindCurve[10];

struct SBranchWindLevel
{
    SpeedTreeWindCurve m_afDistance = {};
    SpeedTreeWindCurve m_afDirectionAdherence = {};
    SpeedTreeWindCurve m_afWhip = {};
    float m_fTurbulence = 0.3f;
    float m_fTwitch = 0.75f;
    float m_fTwitchFreqScale = 0.3f;

    static const char* GetTypeString() { return "SBranchWindLevel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(SBranchWindLevel) == 132, "33 floats, unpadded");

struct SWindGroup
{
    SpeedTreeWindCurve m_afRippleDistance = {};
    SpeedTreeWindCurve m_afTumbleFlip = {};
    SpeedTreeWindCurve m_afTumbleTwist = {};
    SpeedTreeWindCurve m_afTumbleDirectionAdherence = {};
    SpeedTreeWindCurve m_afTwitchThrow = {};
    float m_fTwitchSharpness = 20.0f;
    float m_fRollMaxScale = 1.0f;
    float m_fRollMinScale = 1.0f;
    float m_fRollSpeed = 0.3f;
    float m_fRollSeparation = 0.005f;
    float m_fLeewardScalar = 1.0f;

    static const char* GetTypeString() { return "SWindGroup"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(SWindGroup) == 224, "56 floats, unpadded");

struct SParams
{
    float m_fStrengthResponse = 5.0f;
    float m_fDirectionResponse = 2.5f;
    float m_fAnchorOffset = 0.0f;
    float m_fAnchorDistanceScale = 1.0f;
    SpeedTreeWindCurve m_afOscillation[10] = {}; // [oscillator][point]: "Oscillation3_7" is [3][7]
    float m_fGlobalHeight = 50.0f;
    float m_fGlobalHeightExponent = 2.0f;
    SpeedTreeWindCurve m_afGlobalDistance = {};
    SpeedTreeWindCurve m_afGlobalDirectionAdherence = {};
    SBranchWindLevel BranchLevel1;
    SBranchWindLevel BranchLevel2;
    SWindGroup LeafGroup1;
    SWindGroup LeafGroup2;
    SpeedTreeWindCurve m_afFrondRippleDistance = {};
    float m_fFrondRippleTile = 10.0f;
    float m_fFrondRippleLightingScalar = 1.0f;
    float m_fRollingNoiseSize = 0.005f;
    float m_fRollingNoiseTwist = 9.0f;
    float m_fRollingNoiseTurbulence = 32.0f;
    float m_fRollingNoisePeriod = 0.4f;
    float m_fRollingNoiseSpeed = 0.05f;
    float m_fRollingBranchFieldMin = 0.5f;
    float m_fRollingBranchLightingAdjust = 0.5f;
    float m_fRollingBranchVerticalOffset = -0.5f;
    float m_fRollingLeafRippleMin = 0.5f;
    float m_fRollingLeafTumbleMin = 0.5f;
    float m_fGustFrequency = 0.0f;
    float m_fGustStrengthMin = 0.5f;
    float m_fGustStrengthMax = 1.0f;
    float m_fGustDurationMin = 1.0f;
    float m_fGustDurationMax = 4.0f;
    float m_fGustRiseScalar = 1.0f;
    float m_fGustFallScalar = 1.0f;

    static const char* GetTypeString() { return "SParams"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(SParams) == 1332, "the parameter block is unpadded");

// The option flags, by position. Only the two directional branch flags change what the engine
// computes; the others are carried for the tree's shaders.
enum SpeedTreeWindOption : int32_t
{
    kWindGlobalWind = 0,
    kWindGlobalPreserveShape,
    kWindBranchSimple1,
    kWindBranchDirectional1,
    kWindBranchDirectionalFrond1,
    kWindBranchTurbulence1,
    kWindBranchWhip1,
    kWindBranchOscComplex1,
    kWindBranchSimple2,
    kWindBranchDirectional2,
    kWindBranchDirectionalFrond2,
    kWindBranchTurbulence2,
    kWindBranchWhip2,
    kWindBranchOscComplex2,
    kWindLeafRippleVertexNormal1,
    kWindLeafRippleComputed1,
    kWindLeafTumble1,
    kWindLeafTwitch1,
    kWindLeafOcclusion1,
    kWindLeafRippleVertexNormal2,
    kWindLeafRippleComputed2,
    kWindLeafTumble2,
    kWindLeafTwitch2,
    kWindLeafOcclusion2,
    kWindFrondRippleOneSided,
    kWindFrondRippleTwoSided,
    kWindFrondRippleAdjustLighting,
    kWindRolling,
    kWindOptionCount
};

// The fifteen output vectors, in the order of the block (and of the full sheet layout).
enum SpeedTreeWindOutput : int32_t
{
    kWindOutVector = 0,
    kWindOutGlobal,
    kWindOutBranch,
    kWindOutBranchTwitch,
    kWindOutBranchWhip,
    kWindOutBranchAnchor,
    kWindOutBranchAdherences,
    kWindOutTurbulences,
    kWindOutLeaf1Ripple,
    kWindOutLeaf1Tumble,
    kWindOutLeaf1Twitch,
    kWindOutLeaf2Ripple,
    kWindOutLeaf2Tumble,
    kWindOutLeaf2Twitch,
    kWindOutFrondRipple,
    kWindOutputCount
};

struct SpeedTreeWind
{
    // The stored part: 1376 bytes in the stored order.
    SParams m_sParams;
    float BranchWindAnchor[3] = { 0, 0, 0 };
    float m_fMaxBranchLevel1Length = 0.0f;
    uint8_t m_Options[kWindOptionCount] = {}; // kept as stored: a 2 stays 2 and counts as set

    // The run-time part, never stored.
    float m_Strength = 0.0f;
    Vector3f m_Direction = Vector3f(1, 0, 0);
    double m_LastTime = -1.0; // -1: not simulated yet
    float m_TargetStrength = 0.0f;
    float m_StartStrength = 0.0f;
    double m_StrengthStartTime = 0.0;
    double m_StrengthEndTime = 0.0;
    Vector3f m_TargetDirection = Vector3f(1, 0, 0);
    Vector3f m_MidDirection = Vector3f(1, 0, 0); // the normalised half-way direction of the turn
    Vector3f m_StartDirection = Vector3f(1, 0, 0);
    double m_DirectionStartTime = 0.0;
    double m_DirectionEndTime = 0.0;
    float m_OscillatorDelta[10] = {};
    float m_OscillatorTime[10] = {};
    Vector4f m_Output[kWindOutputCount] = {};

    static constexpr size_t kStoredSize = 1376;

    bool HasOption(SpeedTreeWindOption option) const { return m_Options[option] != 0; }

    // Starts transitions towards a new direction (unit, or the current target with strength 0
    // for no wind) and strength, from the time of the last Simulate. Equal targets restart nothing.
    void SetWindTarget(const Vector3f& direction, float strength);
    // Advances the state to `now` (seconds) and rewrites the outputs; disabled writes the
    // wind-off outputs and leaves the state alone. The first call advances no clock.
    void Simulate(bool enabled, double now);
    bool IsInTransition() const;
    Vector3f ComputeBranchAnchor() const;

    static const char* GetTypeString() { return "SpeedTreeWind"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void WriteWindOff();
};
static_assert(offsetof(SpeedTreeWind, m_Strength) == SpeedTreeWind::kStoredSize, "the stored part is unpadded");

// One user's share of a record: its own clocks, so that users that start at different times
// sway apart. Reset means all zero.
struct RendererWindState
{
    float lastTime = 0.0f; // the wind manager's time at this state's last update
    bool resync = false;   // the next update copies the record's clocks instead of advancing
    float times[10] = {};
};
inline void ResetRendererWindState(RendererWindState& state) { state = RendererWindState(); }

// The value-buffer sizes of the two sheet layouts: a float and 15 vectors, or a float and 3.
constexpr size_t kSpeedTreeWindFullSheetBytes = 4 + 16 * 15;
constexpr size_t kSpeedTreeWindSimpleSheetBytes = 4 + 16 * 3;

// Lays the sheet out for wind with zero values: full (mesh renderers: "_WindEnabled" and the
// fifteen vectors) or simple (billboards: "_WindEnabled", "_ST_WindVector", "_ST_WindGlobal",
// "_ST_WindBranchAdherences").
void SetupSpeedTreeWindProperties(ShaderPropertySheet& sheet, bool simple);
// Writes the record's outputs with the user's clocks (or no wind when null) into a sheet laid
// out by SetupSpeedTreeWindProperties, and rehashes it. No wind into a sheet already all zero
// is skipped, hash included.
void WriteSpeedTreeWindProperties(ShaderPropertySheet& sheet, bool simple, const SpeedTreeWind* wind, const RendererWindState& state);
// Lays the destination out in the simple layout and copies its values from a full-layout
// source (the global clock 0); the caller rehashes.
void CopySpeedTreeWindToSimpleSheet(ShaderPropertySheet& destination, const ShaderPropertySheet& source);
// Keeps the hashes of the two layouts' all-zero sheets (the wind manager's start-up).
void ComputeZeroWindSheetHashes();
