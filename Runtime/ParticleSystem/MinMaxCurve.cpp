/*
 * Turns a mode, two constants and up to two lazily made curve records into values over normalised
 * time, and into the ranges of those values and their integrals. The mode decides which members
 * count, and one shared flag, m_FastForm, tells evaluation whether the polynomials can stand in
 * for the curves. The multiplier is baked into those polynomials, so a change of mode, multiplier
 * or curve has to end in RebuildFastForm. For curve modes the integral ranges try the fast form
 * first, then the piecewise form, then the curves directly. Loading fills the records and then
 * rebuilds the polynomials, which are not stored.
 */
#include "Runtime/ParticleSystem/MinMaxCurve.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <type_traits>

namespace minmaxcurve_detail
{
// Two keys at 0 and 1 of one value, flat.
void MakeFlat(AnimationCurve& curve, float value)
{
    // Keys at exactly 0 and 1 keep the curve within what the fast form accepts.
    const Keyframe keys[2] = { Keyframe(0.0f, value, 0.0f, 0.0f), Keyframe(1.0f, value, 0.0f, 0.0f) };
    curve.Assign(keys, keys + 2);
}

// The straight ramp from (0, 0) to (1, 1) a curve mode starts with.
void MakeRamp(AnimationCurve& curve)
{
    // The two slopes that face each other are 1, which makes the span straight; the outer slopes
    // are 0. At t = 0.5 the ramp is 0.5, so a multiplier of 5 gives 2.5.
    const Keyframe keys[2] = { Keyframe(0.0f, 0.0f, 0.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 0.0f) };
    curve.Assign(keys, keys + 2);
}

// The curve holds just 0 or 1 because evaluation multiplies it by m_Scalar: a constant of 3 gives
// a flat 1, and 1 * 3 is 3 again. The sign stays with the multiplier, so -2 gives 1 as well.
float FlatValueFor(float constant) { return std::fabs(constant) > 1e-6f ? 1.0f : 0.0f; }

// The smallest range that covers both, including a gap between them: (0, 1) and (3, 4) give (0,
// 4).
FloatRange Combine(const FloatRange& a, const FloatRange& b) { return FloatRange(std::min(a.first, b.first), std::max(a.second, b.second)); }

// Zero is always one end: 4 gives (0, 4), -2 gives (-2, 0).
FloatRange ConstantRange(float value) { return value > 0.0f ? FloatRange(0.0f, value) : FloatRange(value, 0.0f); }

FloatRange Halved(const FloatRange& r) { return FloatRange(r.first * 0.5f, r.second * 0.5f); }

// A curve without keys counts as 0, so the version-1 upgrade in Transfer can read it without a
// check of its own.
float FirstKeyValue(const AnimationCurve& curve) { return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f; }
} // namespace minmaxcurve_detail

using namespace minmaxcurve_detail;

MinMaxCurve::MinMaxCurve() : m_MinCurve(nullptr), m_MaxCurve(nullptr), m_Scalar(1.0f), m_MinScalar(1.0f), m_State(kMinMaxCurveScalar), m_FastForm(false) {}

MinMaxCurve::~MinMaxCurve() { FreeRecords(); }

// The default constructor runs first because operator= reads both record pointers to choose
// between reusing and creating; they must be null by then.
MinMaxCurve::MinMaxCurve(const MinMaxCurve& other) : MinMaxCurve() { *this = other; }

// Deep copy: each object owns its records. A record that already exists is filled in place, so
// references to its curve stay valid unless the source lacks that record and it is freed here.
MinMaxCurve& MinMaxCurve::operator=(const MinMaxCurve& other)
{
    if (this == &other)
        return *this;
    auto copyRecord = [this](CurveRecord*& mine, const CurveRecord* theirs) {
        if (theirs == nullptr)
        {
            if (mine != nullptr)
            {
                mine->~CurveRecord();
                FreeMemory(mine, kMemParticles);
                mine = nullptr;
            }
            return;
        }
        // The flat content of a new record is a placeholder that the next two assignments replace.
        if (mine == nullptr)
            mine = CreateRecord(0.0f);
        mine->curve = theirs->curve;
        mine->polynomial = theirs->polynomial;
    };
    copyRecord(m_MinCurve, other.m_MinCurve);
    copyRecord(m_MaxCurve, other.m_MaxCurve);
    m_Scalar = other.m_Scalar;
    m_MinScalar = other.m_MinScalar;
    m_State = other.m_State;
    // The flag can be copied as it is, because the polynomials it describes were copied along with
    // it.
    m_FastForm = other.m_FastForm;
    return *this;
}

// The polynomial starts zeroed and does not match the curve yet, so the flag may not be set for
// this record before RebuildFastForm has run.
MinMaxCurve::CurveRecord* MinMaxCurve::CreateRecord(float constant) const
{
    void* block = AllocateMemory(sizeof(CurveRecord), 16, kMemParticles, 0, __FILE__, __LINE__);
    // Constructed in a raw block, which is why freeing takes an explicit destructor call followed
    // by FreeMemory with the same label.
    CurveRecord* record = new (block) CurveRecord{ AnimationCurve(kMemParticles), FastCurvePolynomial{} };
    record->curve.SetPreInfinity(kWrapModeClamp);
    record->curve.SetPostInfinity(kWrapModeClamp);
    record->curve.SetRotationOrder(kOrderZXY);
    MakeFlat(record->curve, FlatValueFor(constant));
    return record;
}

void MinMaxCurve::FreeRecords()
{
    // Iterates over the addresses of the members, so that setting null reaches the members and not
    // copies of them.
    for (CurveRecord** record : { &m_MinCurve, &m_MaxCurve })
    {
        if (*record == nullptr)
            continue;
        (*record)->~CurveRecord();
        FreeMemory(*record, kMemParticles);
        *record = nullptr;
    }
}

// Neither creating the record nor writing through the reference touches the polynomial or
// m_FastForm.
AnimationCurve& MinMaxCurve::GetOrCreateMaxCurve()
{
    if (m_MaxCurve == nullptr)
        m_MaxCurve = CreateRecord(m_Scalar);
    return m_MaxCurve->curve;
}

AnimationCurve& MinMaxCurve::GetOrCreateMinCurve()
{
    if (m_MinCurve == nullptr)
        m_MinCurve = CreateRecord(m_MinScalar);
    return m_MinCurve->curve;
}

bool MinMaxCurve::Reset(MinMaxCurveMode mode, float value)
{
    // Mode and constants are set before any record is made, since the GetOrCreate calls below read
    // the constants.
    m_State = mode;
    m_FastForm = false;
    m_MinScalar = m_Scalar = value;
    // Records that the new mode does not use are flattened too, not freed, so no old shape returns
    // if a later SetMode uses them again.
    if (m_MinCurve != nullptr)
        MakeFlat(m_MinCurve->curve, FlatValueFor(m_MinScalar));
    if (m_MaxCurve != nullptr)
        MakeFlat(m_MaxCurve->curve, FlatValueFor(m_Scalar));
    if (mode == kMinMaxCurveCurve || mode == kMinMaxCurveTwoCurves)
        MakeRamp(GetOrCreateMaxCurve());
    if (mode == kMinMaxCurveTwoCurves)
        MakeRamp(GetOrCreateMinCurve());
    return RebuildFastForm();
}

// Existing records keep their keys, so switching from Curve to Scalar and back brings the same
// curve back.
void MinMaxCurve::SetMode(MinMaxCurveMode mode)
{
    m_State = mode;
    if (mode == kMinMaxCurveCurve || mode == kMinMaxCurveTwoCurves)
        GetOrCreateMaxCurve();
    if (mode == kMinMaxCurveTwoCurves)
        GetOrCreateMinCurve();
    RebuildFastForm();
}

void MinMaxCurve::SetScalar(float value)
{
    // The polynomials contain the multiplier; without the rebuild, fast evaluation would go on
    // using the old one.
    m_Scalar = value;
    RebuildFastForm();
}

// Both curves are multiplied by m_Scalar, so this constant changes values in mode TwoScalars
// alone. Otherwise it just picks the flat value of a min record made later.
void MinMaxCurve::SetMinScalar(float value)
{
    m_MinScalar = value;
    RebuildFastForm();
}

bool MinMaxCurve::RebuildFastForm()
{
    bool built = false;
    if (m_State == kMinMaxCurveCurve)
        built = m_MaxCurve != nullptr && m_MaxCurve->polynomial.Build(m_MaxCurve->curve, m_Scalar);
    else if (m_State == kMinMaxCurveTwoCurves)
    {
        // Two separate statements, so the min polynomial is built even if the max one fails. The
        // flag covers both records: if one curve does not qualify, both are evaluated through
        // their curves.
        const bool max = m_MaxCurve != nullptr && m_MaxCurve->polynomial.Build(m_MaxCurve->curve, m_Scalar);
        const bool min = m_MinCurve != nullptr && m_MinCurve->polynomial.Build(m_MinCurve->curve, m_Scalar);
        built = max && min;
    }
    m_FastForm = built;
    return built;
}

// A missing record counts as supported, because MinMaxPiecewisePolynomials::Build replaces it with
// a constant segment or a copy of the max.
bool MinMaxCurve::SupportsPiecewiseForm() const
{
    if (m_State == kMinMaxCurveScalar || m_State == kMinMaxCurveTwoScalars)
        return true;
    const bool max = m_MaxCurve == nullptr || PiecewiseCurvePolynomial::IsValid(m_MaxCurve->curve);
    if (m_State != kMinMaxCurveTwoCurves)
        return max;
    return max && (m_MinCurve == nullptr || PiecewiseCurvePolynomial::IsValid(m_MinCurve->curve));
}

float MinMaxCurve::EvaluateCurve(const CurveRecord* record, float t) const
{
    if (record == nullptr)
        return 0.0f;
    // The polynomial result already includes m_Scalar, so it is returned as it is; the curve path
    // below has to multiply.
    if (m_FastForm)
        return record->polynomial.Evaluate(t);
    // A cache of our own: several threads may evaluate one curve.
    AnimationCurve::Cache cache;
    return record->curve.Evaluate(t, &cache) * m_Scalar;
}

float MinMaxCurve::Evaluate(float t, float r) const
{
    switch (m_State)
    {
    case kMinMaxCurveScalar:
        return m_Scalar;
    case kMinMaxCurveTwoScalars:
        // r = 0 gives the min constant and r = 1 the other: with 1 and 3, r = 0.25 gives 1 + 0.25
        // * 2 = 1.5. The min may be the larger one.
        return m_MinScalar + r * (m_Scalar - m_MinScalar);
    case kMinMaxCurveCurve:
        return EvaluateCurve(m_MaxCurve, t);
    default:
    {
        const float low = EvaluateCurve(m_MinCurve, t);
        return low + r * (EvaluateCurve(m_MaxCurve, t) - low);
    }
    }
}

void MinMaxCurve::Evaluate4(const float t[4], const float r[4], float out[4]) const
{
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = Evaluate(t[lane], r[lane]);
}

FloatRange MinMaxCurve::FindValueRange() const
{
    if (m_State == kMinMaxCurveTwoScalars)
        return FloatRange(std::min(m_MinScalar, m_Scalar), std::max(m_MinScalar, m_Scalar));
    if (m_State == kMinMaxCurveScalar)
        return ConstantRange(m_Scalar);
    // Starts inverted, so the first value found sets both ends.
    FloatRange range(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    if (m_MaxCurve != nullptr)
        WidenByCurveValueRange(m_MaxCurve->curve, range);
    if (m_State == kMinMaxCurveTwoCurves && m_MinCurve != nullptr)
        WidenByCurveValueRange(m_MinCurve->curve, range);
    // The curves are measured unscaled. A ramp covers (0, 1); times -2 that is (0, -2), which the
    // swap below turns into (-2, 0).
    FloatRange scaled(range.first * m_Scalar, range.second * m_Scalar);
    // A negative multiplier turns the range over.
    if (scaled.first > scaled.second)
        std::swap(scaled.first, scaled.second);
    return scaled;
}

FloatRange MinMaxCurve::FindIntegralRange() const
{
    if (m_State == kMinMaxCurveTwoScalars)
        return FloatRange(std::min(m_MinScalar, m_Scalar), std::max(m_MinScalar, m_Scalar));
    // The integral of a constant c is c * t, which runs from 0 to c over [0, 1], the same range as
    // the value's.
    if (m_State == kMinMaxCurveScalar)
        return ConstantRange(m_Scalar);
    if (m_FastForm)
    {
        // Build copies the polynomials, so integrating in place leaves the records, which
        // evaluation still reads, unchanged.
        MinMaxFastPolynomials polynomials;
        polynomials.Build(*this);
        polynomials.Integrate();
        return Combine(polynomials.max.FindIntegralRange(), polynomials.min.FindIntegralRange());
    }
    if (SupportsPiecewiseForm())
    {
        MinMaxPiecewisePolynomials polynomials;
        polynomials.Build(*this);
        polynomials.Integrate();
        return Combine(polynomials.max.FindIntegralRange(), polynomials.min.FindIntegralRange());
    }
    // More segments than the piecewise record holds: the range over all of them.
    const AnimationCurve* max = GetMaxCurve();
    // In mode Curve the min stands for the max again, so Combine returns the max curve's range.
    const AnimationCurve* min = m_State == kMinMaxCurveTwoCurves && m_MinCurve != nullptr ? GetMinCurve() : max;
    const FloatRange maxRange = max != nullptr ? FindCurveIntegralRange(*max, m_Scalar) : FloatRange(0.0f, 0.0f);
    const FloatRange minRange = min != nullptr ? FindCurveIntegralRange(*min, m_Scalar) : maxRange;
    return Combine(maxRange, minRange);
}

FloatRange MinMaxCurve::FindDoubleIntegralRange() const
{
    if (m_State == kMinMaxCurveTwoScalars)
        return Halved(FloatRange(std::min(m_MinScalar, m_Scalar), std::max(m_MinScalar, m_Scalar)));
    // The double integral of c is c * t * t / 2 and ends at c / 2: a constant 4 gives (0, 2).
    if (m_State == kMinMaxCurveScalar)
        return Halved(ConstantRange(m_Scalar));
    if (m_FastForm)
    {
        MinMaxFastPolynomials polynomials;
        polynomials.Build(*this);
        polynomials.DoubleIntegrate();
        return Combine(polynomials.max.FindDoubleIntegralRange(), polynomials.min.FindDoubleIntegralRange());
    }
    if (SupportsPiecewiseForm())
    {
        MinMaxPiecewisePolynomials polynomials;
        polynomials.Build(*this);
        polynomials.DoubleIntegrate();
        return Combine(polynomials.max.FindDoubleIntegralRange(), polynomials.min.FindDoubleIntegralRange());
    }
    const AnimationCurve* max = GetMaxCurve();
    const AnimationCurve* min = m_State == kMinMaxCurveTwoCurves && m_MinCurve != nullptr ? GetMinCurve() : max;
    const FloatRange maxRange = max != nullptr ? FindCurveDoubleIntegralRange(*max, m_Scalar) : FloatRange(0.0f, 0.0f);
    const FloatRange minRange = min != nullptr ? FindCurveDoubleIntegralRange(*min, m_Scalar) : maxRange;
    return Combine(maxRange, minRange);
}

template<class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_State, "minMaxState");
    transfer.Align();
    transfer.Transfer(m_Scalar, "scalar");
    transfer.Transfer(m_MinScalar, "minScalar");
    // Computed after m_State has been transferred, so on a read these follow the loaded mode and
    // not the previous one.
    const bool usesMax = m_State == kMinMaxCurveCurve || m_State == kMinMaxCurveTwoCurves;
    const bool usesMin = m_State == kMinMaxCurveTwoCurves;
    if constexpr (std::is_same_v<TransferFunction, transfer::RemapPPtr>)
    {
        // Curves hold no references: only the records the mode uses must exist.
        if (usesMax)
            GetOrCreateMaxCurve();
        if (usesMin)
            GetOrCreateMinCurve();
    }
    else if (transfer.IsReading())
    {
        // Both curves are in the data whatever the mode, so they must be read to keep the stream
        // in step. Those the mode does not use land in temporaries, and no record is made for
        // them.
        AnimationCurve droppedMax(kMemTempAlloc), droppedMin(kMemTempAlloc);
        AnimationCurve& maxTarget = usesMax ? GetOrCreateMaxCurve() : droppedMax;
        AnimationCurve& minTarget = usesMin ? GetOrCreateMinCurve() : droppedMin;
        transfer.Transfer(maxTarget, "maxCurve");
        transfer.Transfer(minTarget, "minCurve");
        if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        {
            // Older data kept the two constants in the curves' first keys.
            if (transfer.StoredVersionAtMost(1) && m_State == kMinMaxCurveTwoScalars)
            {
                // Kept aside so both products use the multiplier as stored, before m_Scalar is
                // overwritten. With 3 stored and first keys 0.5 and 2, the constants become 1.5
                // and 6.
                const float stored = m_Scalar;
                m_MinScalar = FirstKeyValue(minTarget) * stored;
                m_Scalar = FirstKeyValue(maxTarget) * stored;
            }
        }
        // Comes last, because the polynomials depend on the mode, the multiplier and the curves
        // just read.
        RebuildFastForm();
    }
    else
    {
        // An empty curve is written in place of one the mode does not use, which keeps the layout
        // the same for every mode.
        AnimationCurve unusedMax(kMemTempAlloc), unusedMin(kMemTempAlloc);
        transfer.Transfer(usesMax && m_MaxCurve != nullptr ? m_MaxCurve->curve : unusedMax, "maxCurve");
        transfer.Transfer(usesMin && m_MinCurve != nullptr ? m_MinCurve->curve : unusedMin, "minCurve");
    }
}

ORVEX_INSTANTIATE_VALUE_TRANSFERS(MinMaxCurve)

// ---- Polynomial pairs --------------------------------------------------------------------------

void MinMaxFastPolynomials::Build(const MinMaxCurve& curve)
{
    const FastCurvePolynomial* maxPolynomial = curve.GetMaxPolynomial();
    max = maxPolynomial != nullptr ? *maxPolynomial : FastCurvePolynomial{};
    const FastCurvePolynomial* minPolynomial = curve.GetMinPolynomial();
    // Outside mode TwoCurves the min equals the max, so users can blend or combine the pair
    // without asking for the mode. A min record left from an earlier mode is ignored.
    min = curve.GetMode() == kMinMaxCurveTwoCurves && minPolynomial != nullptr ? *minPolynomial : max;
}

void MinMaxFastPolynomials::Integrate()
{
    max.Integrate();
    min.Integrate();
}

// FindDoubleIntegralRange calls this straight after Build, with no Integrate in between.
void MinMaxFastPolynomials::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}

void MinMaxPiecewisePolynomials::Build(const MinMaxCurve& curve)
{
    const AnimationCurve* maxCurve = curve.GetMaxCurve();
    if (maxCurve != nullptr)
        max.Build(*maxCurve, curve.GetScalar());
    else
    {
        // A constant mode: one constant segment.
        AnimationCurve none(kMemTempAlloc);
        // Built from no keys, the piecewise form is one segment whose value is the scale, here the
        // constant itself.
        max.Build(none, curve.GetScalar());
    }
    const AnimationCurve* minCurve = curve.GetMinCurve();
    // The mode is tested as well as the pointer, since a min record outlives a switch to another
    // mode.
    if (curve.GetMode() == kMinMaxCurveTwoCurves && minCurve != nullptr)
        min.Build(*minCurve, curve.GetScalar());
    else
        min = max;
}

void MinMaxPiecewisePolynomials::Integrate()
{
    max.Integrate();
    min.Integrate();
}

void MinMaxPiecewisePolynomials::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}
