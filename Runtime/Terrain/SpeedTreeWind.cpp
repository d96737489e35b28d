/*
 * Stores, simulates and publishes the wind of a tree. The Transfer functions move the parameters
 * through the serialisers. SetWindTarget starts a transition from the last simulated moment, and
 * each enabled Simulate moves direction and strength along it, advances ten oscillator clocks and
 * fills m_Output by sampling the ten-point curves at the current strength.
 * WriteSpeedTreeWindProperties then copies m_Output into a property sheet, in a full or a simple
 * layout, and hashes it. The sheet code addresses values by position, so the order in which
 * properties are added must match the order of the outputs.
 */
#include "Runtime/Terrain/SpeedTreeWind.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace speedtreewind_detail
{
// Relies on the joining of adjacent string literals, so the stem must itself be a literal:
// "m_afWhip" gives "m_afWhip_0" to "m_afWhip_9".
#define ORVEX_WIND_CURVE_NAMES(stem) \
    { stem "_0", stem "_1", stem "_2", stem "_3", stem "_4", stem "_5", stem "_6", stem "_7", stem "_8", stem "_9" }

// Passed by reference, the array keeps its length in its type, so a list of another size does not
// compile.
typedef const char* const CurveNames[10];

const CurveNames kDistance = ORVEX_WIND_CURVE_NAMES("m_afDistance");
const CurveNames kDirectionAdherence = ORVEX_WIND_CURVE_NAMES("m_afDirectionAdherence");
const CurveNames kWhip = ORVEX_WIND_CURVE_NAMES("m_afWhip");
const CurveNames kRippleDistance = ORVEX_WIND_CURVE_NAMES("m_afRippleDistance");
const CurveNames kTumbleFlip = ORVEX_WIND_CURVE_NAMES("m_afTumbleFlip");
const CurveNames kTumbleTwist = ORVEX_WIND_CURVE_NAMES("m_afTumbleTwist");
const CurveNames kTumbleDirectionAdherence = ORVEX_WIND_CURVE_NAMES("m_afTumbleDirectionAdherence");
const CurveNames kTwitchThrow = ORVEX_WIND_CURVE_NAMES("m_afTwitchThrow");
const CurveNames kGlobalDistance = ORVEX_WIND_CURVE_NAMES("m_afGlobalDistance");
const CurveNames kGlobalDirectionAdherence = ORVEX_WIND_CURVE_NAMES("m_afGlobalDirectionAdherence");
const CurveNames kFrondRippleDistance = ORVEX_WIND_CURVE_NAMES("m_afFrondRippleDistance");
// The first index is the oscillator, the second the curve point: kOscillation[3][7] is
// "Oscillation3_7".
const CurveNames kOscillation[10] = {
    ORVEX_WIND_CURVE_NAMES("Oscillation0"), ORVEX_WIND_CURVE_NAMES("Oscillation1"), ORVEX_WIND_CURVE_NAMES("Oscillation2"),
    ORVEX_WIND_CURVE_NAMES("Oscillation3"), ORVEX_WIND_CURVE_NAMES("Oscillation4"), ORVEX_WIND_CURVE_NAMES("Oscillation5"),
    ORVEX_WIND_CURVE_NAMES("Oscillation6"), ORVEX_WIND_CURVE_NAMES("Oscillation7"), ORVEX_WIND_CURVE_NAMES("Oscillation8"),
    ORVEX_WIND_CURVE_NAMES("Oscillation9"),
};
#undef ORVEX_WIND_CURVE_NAMES

// Entry n names m_Options[n], so this list must keep the order of the option values; a swapped
// pair would load each flag into the other's slot.
const char* const kOptionNames[kWindOptionCount] = {
    "GLOBAL_WIND", "GLOBAL_PRESERVE_SHAPE", "BRANCH_SIMPLE_1", "BRANCH_DIRECTIONAL_1", "BRANCH_DIRECTIONAL_FROND_1", "BRANCH_TURBULENCE_1",
    "BRANCH_WHIP_1", "BRANCH_OSC_COMPLEX_1", "BRANCH_SIMPLE_2", "BRANCH_DIRECTIONAL_2", "BRANCH_DIRECTIONAL_FROND_2", "BRANCH_TURBULENCE_2",
    "BRANCH_WHIP_2", "BRANCH_OSC_COMPLEX_2", "LEAF_RIPPLE_VERTEX_NORMAL_1", "LEAF_RIPPLE_COMPUTED_1", "LEAF_TUMBLE_1", "LEAF_TWITCH_1",
    "LEAF_OCCLUSION_1", "LEAF_RIPPLE_VERTEX_NORMAL_2", "LEAF_RIPPLE_COMPUTED_2", "LEAF_TUMBLE_2", "LEAF_TWITCH_2", "LEAF_OCCLUSION_2",
    "FROND_RIPPLE_ONE_SIDED", "FROND_RIPPLE_TWO_SIDED", "FROND_RIPPLE_ADJUST_LIGHTING", "ROLLING",
};

// A curve is stored as ten separately named floats rather than as an array, so each point is
// matched by its own name.
template<class TF>
void TransferCurve(TF& transfer, SpeedTreeWindCurve& curve, const CurveNames& names)
{
    for (int k = 0; k < 10; ++k)
        transfer.Transfer(curve[k], names[k]);
}

// A flag is one byte typed "bool" and kept as stored: the readers' own bools would turn a 2
// into a 1, which the tree's shaders and a written-back file would see.
template<class TF>
void TransferFlag(TF& transfer, uint8_t& flag, const char* name)
{
    // The branches are chosen at compile time and the others discarded, so a transfer type needs
    // only the calls its own branch makes.
    if constexpr (std::is_same_v<TF, transfer::TypeTree>)
    {
        transfer.BeginTransfer(name, "bool", &flag, 0);
        transfer.SetByteSize(1);
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TF, transfer::SafeRead>)
    {
        Converter converter = nullptr;
        // A positive result means the stored byte can be taken raw, so a 2 stays 2. A negative one
        // means it has to go through the converter, if there is one. On zero the flag keeps its
        // value.
        const int result = transfer.BeginTransfer(name, "bool", &converter, false);
        if (result > 0)
            flag = static_cast<uint8_t>(transfer.ReadCurrentRaw(1));
        else if (result < 0 && converter != nullptr)
        {
            // Starts from the present flag, which is overwritten only if the conversion succeeds;
            // this path yields just 0 or 1.
            bool value = flag != 0;
            if (converter(&value, transfer))
                flag = value ? 1 : 0;
        }
        // Any nonzero result opened a field that has to be closed, even when no converter was
        // found.
        if (result != 0)
            transfer.EndTransfer();
    }
    else
        transfer.Transfer(flag, name); // one byte, as it is
}

// Smoothstep: 0, 0.5 and 1 map to themselves, the slope is zero at both ends, and 0.25 becomes
// 0.0625 * 2.5 = 0.15625. Callers clamp t to 0..1 first.
float WindSmooth(float t) { return t * t * (3.0f - 2.0f * t); }

Vector3f WindNormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    // A zero length, or a NaN one, fails the comparison and gives the zero vector instead of a
    // division by it.
    return length > 0.0f ? v / length : Vector3f(0, 0, 0);
}

// Where one strength falls on every curve of a Simulate.
struct CurvePosition
{
    // The segment's first point and the fraction within it. Strength 0.5 lies at 9 * 0.5 = 4.5, so
    // i is 4 and a is 0.5, halfway between p[4] and p[5].
    int32_t i;
    float a;
    float operator()(const SpeedTreeWindCurve& p) const
    {
        // Full strength gives i = 9, where p[i + 1] would lie past the end of the curve; the last
        // point is the answer there.
        if (i > 8)
            return p[9];
        if (i < 0)
            return p[0];
        return p[i] * (1.0f - a) + p[i + 1] * a;
    }
};

// Property names of the sheets; outputs is indexed by the kWindOut values, so its order has to
// follow theirs.
struct SheetNames
{
    FastPropertyName windEnabled{ "_WindEnabled" };
    FastPropertyName outputs[kWindOutputCount] = {
        FastPropertyName("_ST_WindVector"),       FastPropertyName("_ST_WindGlobal"),         FastPropertyName("_ST_WindBranch"),
        FastPropertyName("_ST_WindBranchTwitch"), FastPropertyName("_ST_WindBranchWhip"),     FastPropertyName("_ST_WindBranchAnchor"),
        FastPropertyName("_ST_WindBranchAdherences"), FastPropertyName("_ST_WindTurbulences"), FastPropertyName("_ST_WindLeaf1Ripple"),
        FastPropertyName("_ST_WindLeaf1Tumble"),  FastPropertyName("_ST_WindLeaf1Twitch"),    FastPropertyName("_ST_WindLeaf2Ripple"),
        FastPropertyName("_ST_WindLeaf2Tumble"),  FastPropertyName("_ST_WindLeaf2Twitch"),    FastPropertyName("_ST_WindFrondRipple"),
    };
};
const SheetNames& WindSheetNames()
{
    // Built on the first call rather than during static initialisation, and shared from then on.
    static const SheetNames names;
    return names;
}

// The simple layout's vectors, in their order.
constexpr int32_t kSimpleOutputs[3] = { kWindOutVector, kWindOutGlobal, kWindOutBranchAdherences };

// Where the users' own clocks go in the full layout: (output, component) for clock i.
constexpr int32_t kClockSlots[10][2] = {
    { kWindOutGlobal, 0 },      { kWindOutBranch, 0 },      { kWindOutBranch, 2 },      { kWindOutLeaf1Ripple, 0 },
    { kWindOutLeaf1Tumble, 0 }, { kWindOutLeaf1Twitch, 2 }, { kWindOutLeaf2Ripple, 0 }, { kWindOutLeaf2Tumble, 0 },
    { kWindOutLeaf2Twitch, 2 }, { kWindOutFrondRipple, 0 },
};

// Hashes of the two all-zero sheets, filled by ComputeZeroWindSheetHashes and used to recognise a
// sheet that already says "no wind".
struct WindZeroHashes
{
    bool computed = false;
    uint32_t full = 0;
    uint32_t simple = 0;
};
WindZeroHashes s_ZeroHashes;

// The packed values: "_WindEnabled" at 0, the vectors after it.
float* WindValueBase(ShaderPropertySheet& sheet) { return reinterpret_cast<float*>(sheet.GetValuePointer(0)); }
const float* WindValueBase(const ShaderPropertySheet& sheet) { return reinterpret_cast<const float*>(sheet.GetValuePointer(0)); }
// Skips the one enabled float, then four floats a vector: position 2 starts at float 1 + 4 * 2 =
// 9.
float* WindVectorAt(float* base, int32_t position) { return base + 1 + 4 * position; }
const float* WindVectorAt(const float* base, int32_t position) { return base + 1 + 4 * position; }

bool HasWindLayout(const ShaderPropertySheet& sheet, bool simple)
{
    // Compares shape only, not names: one float plus three vectors makes 4 properties, one plus
    // fifteen makes 16. The value accessors depend on this shape.
    return sheet.GetPropertyCount() == (simple ? 4 : 16) && sheet.GetValueByteCount() == (simple ? kSpeedTreeWindSimpleSheetBytes : kSpeedTreeWindFullSheetBytes);
}
} // namespace speedtreewind_detail

// ---- Transfer ---------------------------------------------------------------------------------

template<class TransferFunction>
void SBranchWindLevel::Transfer(TransferFunction& transfer)
{
    using namespace speedtreewind_detail;
    // The calls run in the order of the stored fields; reordering them changes the layout that the
    // plain stream readers and writers share.
    TransferCurve(transfer, m_afDistance, kDistance);
    TransferCurve(transfer, m_afDirectionAdherence, kDirectionAdherence);
    TransferCurve(transfer, m_afWhip, kWhip);
    transfer.Transfer(m_fTurbulence, "m_fTurbulence");
    transfer.Transfer(m_fTwitch, "m_fTwitch");
    transfer.Transfer(m_fTwitchFreqScale, "m_fTwitchFreqScale");
}

template<class TransferFunction>
void SWindGroup::Transfer(TransferFunction& transfer)
{
    using namespace speedtreewind_detail;
    TransferCurve(transfer, m_afRippleDistance, kRippleDistance);
    TransferCurve(transfer, m_afTumbleFlip, kTumbleFlip);
    TransferCurve(transfer, m_afTumbleTwist, kTumbleTwist);
    TransferCurve(transfer, m_afTumbleDirectionAdherence, kTumbleDirectionAdherence);
    TransferCurve(transfer, m_afTwitchThrow, kTwitchThrow);
    transfer.Transfer(m_fTwitchSharpness, "m_fTwitchSharpness");
    transfer.Transfer(m_fRollMaxScale, "m_fRollMaxScale");
    transfer.Transfer(m_fRollMinScale, "m_fRollMinScale");
    transfer.Transfer(m_fRollSpeed, "m_fRollSpeed");
    transfer.Transfer(m_fRollSeparation, "m_fRollSeparation");
    transfer.Transfer(m_fLeewardScalar, "m_fLeewardScalar");
}

template<class TransferFunction>
void SParams::Transfer(TransferFunction& transfer)
{
    using namespace speedtreewind_detail;
    transfer.Transfer(m_fStrengthResponse, "m_fStrengthResponse");
    transfer.Transfer(m_fDirectionResponse, "m_fDirectionResponse");
    transfer.Transfer(m_fAnchorOffset, "m_fAnchorOffset");
    transfer.Transfer(m_fAnchorDistanceScale, "m_fAnchorDistanceScale");
    for (int i = 0; i < 10; ++i)
        TransferCurve(transfer, m_afOscillation[i], kOscillation[i]);
    transfer.Transfer(m_fGlobalHeight, "m_fGlobalHeight");
    transfer.Transfer(m_fGlobalHeightExponent, "m_fGlobalHeightExponent");
    TransferCurve(transfer, m_afGlobalDistance, kGlobalDistance);
    TransferCurve(transfer, m_afGlobalDirectionAdherence, kGlobalDirectionAdherence);
    // Both branch levels, and likewise both leaf groups, go through the same nested Transfer, so a
    // field added there appears twice in the stored data.
    transfer.Transfer(BranchLevel1, "BranchLevel1");
    transfer.Transfer(BranchLevel2, "BranchLevel2");
    transfer.Transfer(LeafGroup1, "LeafGroup1");
    transfer.Transfer(LeafGroup2, "LeafGroup2");
    TransferCurve(transfer, m_afFrondRippleDistance, kFrondRippleDistance);
    transfer.Transfer(m_fFrondRippleTile, "m_fFrondRippleTile");
    transfer.Transfer(m_fFrondRippleLightingScalar, "m_fFrondRippleLightingScalar");
    transfer.Transfer(m_fRollingNoiseSize, "m_fRollingNoiseSize");
    transfer.Transfer(m_fRollingNoiseTwist, "m_fRollingNoiseTwist");
    transfer.Transfer(m_fRollingNoiseTurbulence, "m_fRollingNoiseTurbulence");
    transfer.Transfer(m_fRollingNoisePeriod, "m_fRollingNoisePeriod");
    transfer.Transfer(m_fRollingNoiseSpeed, "m_fRollingNoiseSpeed");
    transfer.Transfer(m_fRollingBranchFieldMin, "m_fRollingBranchFieldMin");
    transfer.Transfer(m_fRollingBranchLightingAdjust, "m_fRollingBranchLightingAdjust");
    transfer.Transfer(m_fRollingBranchVerticalOffset, "m_fRollingBranchVerticalOffset");
    transfer.Transfer(m_fRollingLeafRippleMin, "m_fRollingLeafRippleMin");
    transfer.Transfer(m_fRollingLeafTumbleMin, "m_fRollingLeafTumbleMin");
    transfer.Transfer(m_fGustFrequency, "m_fGustFrequency");
    transfer.Transfer(m_fGustStrengthMin, "m_fGustStrengthMin");
    transfer.Transfer(m_fGustStrengthMax, "m_fGustStrengthMax");
    transfer.Transfer(m_fGustDurationMin, "m_fGustDurationMin");
    transfer.Transfer(m_fGustDurationMax, "m_fGustDurationMax");
    transfer.Transfer(m_fGustRiseScalar, "m_fGustRiseScalar");
    transfer.Transfer(m_fGustFallScalar, "m_fGustFallScalar");
}

template<class TransferFunction>
void SpeedTreeWind::Transfer(TransferFunction& transfer)
{
    using namespace speedtreewind_detail;
    transfer.Transfer(m_sParams, "m_sParams");
    // The anchor is an array in memory but three separately named floats in storage.
    transfer.Transfer(BranchWindAnchor[0], "BranchWindAnchor0");
    transfer.Transfer(BranchWindAnchor[1], "BranchWindAnchor1");
    transfer.Transfer(BranchWindAnchor[2], "BranchWindAnchor2");
    transfer.Transfer(m_fMaxBranchLevel1Length, "m_fMaxBranchLevel1Length");
    for (int n = 0; n < kWindOptionCount; ++n)
        TransferFlag(transfer, m_Options[n], kOptionNames[n]);
}

// The template bodies exist only in this source file, so each transfer type has to be instantiated
// here; one that is left out fails at link time.
template void SpeedTreeWind::Transfer(transfer::StreamedWrite&);
template void SpeedTreeWind::Transfer(transfer::StreamedRead&);
template void SpeedTreeWind::Transfer(transfer::StreamedReadSwapped&);
template void SpeedTreeWind::Transfer(transfer::RemapPPtr&);
template void SpeedTreeWind::Transfer(transfer::TypeTree&);
template void SpeedTreeWind::Transfer(transfer::SafeRead&);

// ---- Simulation -------------------------------------------------------------------------------

void SpeedTreeWind::SetWindTarget(const Vector3f& direction, float strength)
{
    using namespace speedtreewind_detail;
    // Transitions are timed from the last Simulate, the moment m_Direction and m_Strength belong
    // to, so the next step continues from there without a gap.
    const double now = m_LastTime;
    // Setting the same target again leaves the running transition alone; otherwise a call in every
    // frame would keep restarting it.
    if (!(direction == m_TargetDirection))
    {
        m_TargetDirection = direction;
        // Expects unit vectors, whose dot product runs from 1 to -1; a right angle gives 0.5.
        const float e = 1.0f - (Dot(m_Direction, direction) + 1.0f) * 0.5f; // 0 same way, 1 reversed
        const float response = m_sParams.m_fDirectionResponse;
        m_DirectionStartTime = now;
        // The turn takes from half the response time to all of it, growing with the angle: with a
        // response of 2, a right angle takes 2 * 0.5 + 1 * 0.5 = 1.5.
        m_DirectionEndTime = now + (response * e + response * 0.5f * (1.0f - e));
        m_StartDirection = m_Direction;
        // Exactly opposite directions sum to zero, which leaves the zero vector as the half-way
        // point.
        m_MidDirection = WindNormalizeOrZero((m_Direction + direction) * 0.5f);
    }
    if (strength != m_TargetStrength)
    {
        const float change = std::fabs(strength - m_Strength);
        const float response = m_sParams.m_fStrengthResponse;
        m_StrengthStartTime = now;
        // Timed like the turn, with the size of the change in place of the angle: response 2 and a
        // change of 0.4 give 0.8 + 0.6 = 1.4.
        m_StrengthEndTime = now + (response * change + response * 0.5f * (1.0f - change));
        // Starts from the strength reached so far, so a target changed in mid-transition causes no
        // jump.
        m_StartStrength = m_Strength;
        m_TargetStrength = strength;
    }
}

bool SpeedTreeWind::IsInTransition() const
{
    const Vector3f d = m_Direction - m_TargetDirection;
    // Simulate leaves m_Direction normalised or zero, so this can turn false only for a target
    // direction that is itself of unit length or zero.
    return std::fabs(d.x) > 1e-6f || std::fabs(d.y) > 1e-6f || std::fabs(d.z) > 1e-6f || std::fabs(m_Strength - m_TargetStrength) > 1e-6f;
}

Vector3f SpeedTreeWind::ComputeBranchAnchor() const
{
    using namespace speedtreewind_detail;
    // The offset tilts the wind direction up or down before it is normalised, so it changes where
    // the anchor moves but not how far. With a branch length of 4 and a scale of 0.5, the anchor
    // moves 2 units.
    const Vector3f n = WindNormalizeOrZero(Vector3f(m_Direction.x, m_Direction.y + m_sParams.m_fAnchorOffset, m_Direction.z));
    return Vector3f(BranchWindAnchor[0], BranchWindAnchor[1], BranchWindAnchor[2]) + n * (m_fMaxBranchLevel1Length * m_sParams.m_fAnchorDistanceScale);
}

// Writes neutral values into the slots Simulate uses: distances, clocks and strength become 0,
// scale factors 1. Components not named here, such as the anchor length in w, keep what they held.
void SpeedTreeWind::WriteWindOff()
{
    Vector4f* o = m_Output;
    o[kWindOutVector] = Vector4f(1, 0, 0, 0);
    // Inverse height and height exponent are set to 1, the same inverse that Simulate uses for a
    // height of 0.
    o[kWindOutGlobal] = Vector4f(0, 0, 1, 1);
    o[kWindOutBranch] = o[kWindOutBranchTwitch] = o[kWindOutLeaf1Tumble] = o[kWindOutLeaf2Tumble] = Vector4f(0, 0, 0, 0);
    for (int32_t v : { kWindOutBranchWhip, kWindOutTurbulences })
        o[v].x = o[v].y = 0.0f;
    for (int32_t v : { kWindOutBranchAnchor, kWindOutBranchAdherences, kWindOutLeaf1Twitch, kWindOutLeaf2Twitch })
        o[v].x = o[v].y = o[v].z = 0.0f;
    for (int32_t v : { kWindOutLeaf1Ripple, kWindOutLeaf2Ripple })
    {
        o[v].x = 0.0f;
        o[v].y = 0.0f;
        o[v].z = 1.0f;
    }
    o[kWindOutFrondRipple] = Vector4f(0, 0, 0, 1);
}

void SpeedTreeWind::Simulate(bool enabled, double now)
{
    using namespace speedtreewind_detail;
    // A last time of -1 marks a wind that has not run yet. Its first step gets a zero dt, so a
    // start at time 120 does not push the clocks on by 120 seconds.
    const double dt = m_LastTime == -1.0 ? 0.0 : now - m_LastTime;
    // Updated before the enabled test, so the time spent switched off is not added to the clocks
    // in one step later.
    m_LastTime = now;
    if (!enabled)
    {
        // Clocks, direction and strength are left as they are; only the outputs change.
        WriteWindOff();
        return;
    }

    // Direction: along start -> half-way -> target, eased.
    float f = 1.0f;
    // Equal start and end times would divide zero by zero; f then stays 1 and the direction goes
    // straight to its target.
    if (m_DirectionEndTime != m_DirectionStartTime)
        f = float(std::clamp((now - m_DirectionStartTime) / (m_DirectionEndTime - m_DirectionStartTime), 0.0, 1.0));
    // The mean of linear and smoothstep progress, gentler at the ends than a straight line: f =
    // 0.25 gives 0.125 + 0.078125 = 0.203125.
    const float h = 0.5f * f + 0.5f * WindSmooth(f);
    Vector3f u;
    // The first half of h runs from start to half-way, the second from half-way to target, each
    // stretched to 0..1: h = 0.75 gives k = 0.5 on the second leg.
    if (h < 0.5f)
    {
        const float k = 2.0f * h;
        u = m_StartDirection * (1.0f - k) + m_MidDirection * k;
    }
    else
    {
        const float k = 2.0f * (h - 0.5f);
        u = m_MidDirection * (1.0f - k) + m_TargetDirection * k;
    }
    // A blend of two unit vectors is shorter than one, so the length is restored here.
    m_Direction = WindNormalizeOrZero(u);

    // Strength; a zero response time leaves it at its start until the next change.
    float w = 0.0f;
    if (m_StrengthEndTime != m_StrengthStartTime)
        w = float(std::clamp((now - m_StrengthStartTime) / (m_StrengthEndTime - m_StrengthStartTime), 0.0, 1.0));
    // From 0.2 towards 0.6 at w = 0.25, the smoothed weight is 0.15625 and the strength 0.2 + 0.4
    // * 0.15625 = 0.2625.
    m_Strength = m_TargetStrength * WindSmooth(w) + m_StartStrength * (1.0f - WindSmooth(w));

    // Clamped with NaN (from non-finite stored response times) read as 0: the curve position
    // is an integer conversion, undefined for NaN.
    const float s = m_Strength > 0.0f ? std::min(m_Strength, 1.0f) : 0.0f;
    // Ten curve points span nine segments, so the strength is scaled by 9.
    const float x = 9.0f * s;
    const CurvePosition curve{ int32_t(x), x - float(int32_t(x)) };

    const SParams& p = m_sParams;
    for (int i = 0; i < 10; ++i)
    {
        // Curve i gives the speed of clock i at this strength, and the clock adds up speed times
        // dt. A change of strength thus alters the pace without making the phase jump.
        m_OscillatorDelta[i] = float(dt * double(curve(p.m_afOscillation[i])));
        m_OscillatorTime[i] += m_OscillatorDelta[i];
    }

    // Has to follow the direction update above, since the anchor is built from m_Direction.
    const Vector3f anchor = ComputeBranchAnchor();
    const float anchorLength = Magnitude(anchor);
    const Vector3f anchorDir = anchorLength > 0.0f ? anchor / anchorLength : Vector3f(0, 0, 0);
    // Curves 5 and 8 also drive the clocks written as the two leaf groups' twitch time.
    const float twitchSpeed1 = curve(p.m_afOscillation[5]);
    const float twitchSpeed2 = curve(p.m_afOscillation[8]);
    constexpr float kTinySpeed = 1.0f / 8388608.0f; // 2^-23
    // Sharpness is divided by the twitch speed: 5 at speed 2 gives 25. Below the tiny limit it is
    // set to 0, which keeps a zero speed out of the division.
    const float twitchSharpness1 = twitchSpeed1 < kTinySpeed ? 0.0f : (p.LeafGroup1.m_fTwitchSharpness / twitchSpeed1) * 10.0f;
    const float twitchSharpness2 = twitchSpeed2 < kTinySpeed ? 0.0f : (p.LeafGroup2.m_fTwitchSharpness / twitchSpeed2) * 10.0f;
    float adherence1 = curve(p.BranchLevel1.m_afDirectionAdherence);
    // With the option set, the adherence is scaled by the longest first-level branch; without it,
    // the curve value is used as it is.
    if (HasOption(kWindBranchDirectional1))
        adherence1 *= m_fMaxBranchLevel1Length;
    float adherence2 = curve(p.BranchLevel2.m_afDirectionAdherence);
    if (HasOption(kWindBranchDirectional2))
        adherence2 *= m_fMaxBranchLevel1Length;

    // Read after the clocks were advanced, so the outputs carry this step's times.
    const float* T = m_OscillatorTime;
    Vector4f* o = m_Output;
    o[kWindOutVector] = Vector4f(m_Direction.x, m_Direction.y, m_Direction.z, s);
    // The height goes out as its inverse, so 4 becomes 0.25, and a stored 0 counts as a height of
    // 1.
    o[kWindOutGlobal] = Vector4f(T[0], curve(p.m_afGlobalDistance), p.m_fGlobalHeight == 0.0f ? 1.0f : 1.0f / p.m_fGlobalHeight, p.m_fGlobalHeightExponent);
    o[kWindOutBranch] = Vector4f(T[1], curve(p.BranchLevel1.m_afDistance), T[2], curve(p.BranchLevel2.m_afDistance));
    o[kWindOutBranchTwitch] = Vector4f(p.BranchLevel1.m_fTwitch, p.BranchLevel1.m_fTwitchFreqScale, p.BranchLevel2.m_fTwitch, p.BranchLevel2.m_fTwitchFreqScale);
    // Only x and y are assigned, so z and w keep their earlier values; the same goes for the other
    // vectors written by component.
    o[kWindOutBranchWhip].x = curve(p.BranchLevel1.m_afWhip);
    o[kWindOutBranchWhip].y = curve(p.BranchLevel2.m_afWhip);
    o[kWindOutBranchAnchor] = Vector4f(anchorDir.x, anchorDir.y, anchorDir.z, anchorLength);
    o[kWindOutBranchAdherences].x = curve(p.m_afGlobalDirectionAdherence);
    o[kWindOutBranchAdherences].y = adherence1;
    o[kWindOutBranchAdherences].z = adherence2;
    o[kWindOutTurbulences].x = p.BranchLevel1.m_fTurbulence;
    o[kWindOutTurbulences].y = p.BranchLevel2.m_fTurbulence;
    const SWindGroup* groups[2] = { &p.LeafGroup1, &p.LeafGroup2 };
    const int32_t ripple[2] = { kWindOutLeaf1Ripple, kWindOutLeaf2Ripple };
    // Ripple, tumble and twitch clocks for each leaf group. These must agree with kClockSlots,
    // through which a user's own times replace them in the full sheet.
    const int32_t clocks[2][3] = { { 3, 4, 5 }, { 6, 7, 8 } };
    const float sharpness[2] = { twitchSharpness1, twitchSharpness2 };
    for (int g = 0; g < 2; ++g)
    {
        const SWindGroup& leaves = *groups[g];
        // Indexes on from the ripple output, so ripple, tumble and twitch must be consecutive in
        // m_Output for each group.
        Vector4f* out = o + ripple[g]; // ripple, tumble, twitch
        out[0].x = T[clocks[g][0]];
        out[0].y = curve(leaves.m_afRippleDistance);
        out[0].z = leaves.m_fLeewardScalar;
        out[1] = Vector4f(T[clocks[g][1]], curve(leaves.m_afTumbleFlip), curve(leaves.m_afTumbleTwist), curve(leaves.m_afTumbleDirectionAdherence));
        out[2].x = curve(leaves.m_afTwitchThrow);
        out[2].y = sharpness[g];
        out[2].z = T[clocks[g][2]];
    }
    o[kWindOutFrondRipple] = Vector4f(T[9], curve(p.m_afFrondRippleDistance), p.m_fFrondRippleTile, p.m_fFrondRippleLightingScalar);
}

// ---- Property sheets --------------------------------------------------------------------------

void SetupSpeedTreeWindProperties(ShaderPropertySheet& sheet, bool simple)
{
    using namespace speedtreewind_detail;
    const SheetNames& names = WindSheetNames();
    // The sheet is emptied first, so calling this on one with another layout is fine.
    sheet.Clear(true);
    sheet.ReserveProperties(simple ? 4 : 16);
    // The enabled float has to be added first and the vectors after it in output order, because
    // WindVectorAt finds them by position alone.
    sheet.AddProperty(names.windEnabled, kShaderPropFloat, 1);
    if (simple)
        for (int32_t output : kSimpleOutputs)
            sheet.AddProperty(names.outputs[output], kShaderPropVector, 1);
    else
        for (int32_t output = 0; output < kWindOutputCount; ++output)
            sheet.AddProperty(names.outputs[output], kShaderPropVector, 1);
    // Zeroes every value, so a sheet that has just been set up reads as wind disabled.
    if (sheet.GetValueByteCount() != 0)
        std::memset(sheet.GetValuePointer(0), 0, sheet.GetValueByteCount());
}

void WriteSpeedTreeWindProperties(ShaderPropertySheet& sheet, bool simple, const SpeedTreeWind* wind, const RendererWindState& state)
{
    using namespace speedtreewind_detail;
    // A sheet that already has the right shape is kept and only its values are overwritten.
    if (!HasWindLayout(sheet, simple))
        SetupSpeedTreeWindProperties(sheet, simple);
    float* base = WindValueBase(sheet);
    if (wind == nullptr)
    {
        if (!s_ZeroHashes.computed)
            ComputeZeroWindSheetHashes();
        // A matching hash means the sheet is already all zero, so neither the clearing nor the
        // rehash is needed.
        if (sheet.GetHash() == (simple ? s_ZeroHashes.simple : s_ZeroHashes.full))
            return;
        std::memset(base, 0, simple ? kSpeedTreeWindSimpleSheetBytes : kSpeedTreeWindFullSheetBytes);
        sheet.ComputeHash();
        return;
    }
    base[0] = 1.0f;
    if (simple)
    {
        // Gathers three outputs that lie apart in m_Output into consecutive vectors of the sheet.
        for (int32_t k = 0; k < 3; ++k)
            std::memcpy(WindVectorAt(base, k), &wind->m_Output[kSimpleOutputs[k]], 16);
        WindVectorAt(base, 1)[0] = 0.0f; // billboards keep no global clock
    }
    else
    {
        // Copies all outputs in one go, which needs the full sheet's vectors to be in the order of
        // m_Output.
        std::memcpy(WindVectorAt(base, 0), wind->m_Output, sizeof(wind->m_Output));
        // Has to come after the copy, which brought in the shared simulation's clocks; the user's
        // own ten times replace them, so clock 2 lands in z of the branch vector.
        for (int32_t i = 0; i < 10; ++i)
            WindVectorAt(base, kClockSlots[i][0])[kClockSlots[i][1]] = state.times[i];
    }
    // Runs after the last write, so the hash covers the final values.
    sheet.ComputeHash();
}

void CopySpeedTreeWindToSimpleSheet(ShaderPropertySheet& destination, const ShaderPropertySheet& source)
{
    using namespace speedtreewind_detail;
    SetupSpeedTreeWindProperties(destination, true);
    // The destination was already reset, so a source without the full layout leaves it all zero,
    // with the wind disabled.
    if (!HasWindLayout(source, false))
        return;
    float* to = WindValueBase(destination);
    const float* from = WindValueBase(source);
    to[0] = from[0];
    // The source is read at the full layout's positions, while the destination packs the same
    // three vectors at 0, 1 and 2.
    for (int32_t k = 0; k < 3; ++k)
        std::memcpy(WindVectorAt(to, k), WindVectorAt(from, kSimpleOutputs[k]), 16);
    WindVectorAt(to, 1)[0] = 0.0f;
}

void ComputeZeroWindSheetHashes()
{
    using namespace speedtreewind_detail;
    ShaderPropertySheet sheet(kMemShader);
    SetupSpeedTreeWindProperties(sheet, false);
    s_ZeroHashes.full = sheet.ComputeHash();
    // Setup clears the sheet before adding the simple layout, so one temporary serves for both
    // hashes.
    SetupSpeedTreeWindProperties(sheet, true);
    s_ZeroHashes.simple = sheet.ComputeHash();
    s_ZeroHashes.computed = true;
}
