// The mixer: one block at a time, under the kit lock. Voices are resampled (frequency x group
// pitch x Doppler over the output rate, with our own linear or cubic interpolation) and panned
// straight into their group's mixing unit; the graph is pulled from the output unit, each unit
// run once per block. Voices that also feed the 3D reverb are rendered first, once, into a cache.
#include "Platform/AudioKit/AudioKitInternal.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace akit
{
namespace
{
// Turns playing voices into one block of output. MixBlock starts a new stamp, renders the reverb's
// voices into caches and pulls ProcessUnit from the output unit, which recurses through the inputs
// and renders each group's voices. RenderVoice trims the block to the voice's clock delays;
// RenderFrames then works out gains and step, gathers source frames and hands them to the Mix
// templates, which add into the target, so buffers must be cleared first. Source positions are
// fixed point, with the frame in the upper 32 bits and the fraction in the lower 32. The scratch
// buffer is shared by all voices.
const int64_t kOne = 1ll << 32;
// Most source frames an output frame may advance, in either direction. It bounds how much source a
// chunk needs.
const double kMaxStep = 16.0;
// One over 2^32: turns the low half of a position into a fraction, so 0x80000000 becomes 0.5.
const float kFracScale = 1.0f / 4294967296.0f;

// Pitches multiply up the parent chain: 2.0 inside a parent of 0.5 plays at 1.0. A voice without a
// group gets 1.
float GroupPitch(const ChannelGroupImpl* group)
{
    float pitch = 1.0f;
    for (; group; group = group->parent)
        pitch *= group->pitch;
    return pitch;
}

// Streams and played units deliver frames once and in order. They cannot be indexed, wrapped or
// played backwards here, so RenderFrames keeps a short history for them.
bool IsSequential(const Voice& v) { return v.dsp != nullptr || (v.sound && v.sound->IsStream()); }

// Source frames per output frame, as fixed point: 44100 Hz into a 48000 Hz output is 0.91875,
// stored as 3946001203. A negative frequency plays a sample backwards, but a sequential source
// stops at step 0.
int64_t StepOf(const SystemImpl& system, const Voice& v)
{
    double f = static_cast<double>(v.frequency) * GroupPitch(v.group);
    if (v.mode & FMOD_3D)
        f *= v.doppler;
    double step = f / static_cast<double>(system.rate.load(std::memory_order_relaxed));
    double low = IsSequential(v) ? 0.0 : -kMaxStep;
    step = std::clamp(step, low, kMaxStep);
    return static_cast<int64_t>(std::llround(step * static_cast<double>(kOne)));
}

// The gains of each source channel into each output channel.
void ComputeGains(const Voice& v, int S, int O, float* G)
{
    // One row per source channel, so the gain from s to o sits at G[s * O + o]. The multichannel
    // branch writes one cell per row and relies on the rest being 0.
    std::fill(G, G + S * O, 0.0f);
    // Mute is only a gain of 0: the voice keeps advancing, and RenderFrames ramps the change
    // instead of cutting it.
    float g = v.mute ? 0.0f : v.volume;
    g *= MillibelsToGain(static_cast<float>(v.reverb.Direct));
    float pan = v.pan;
    if (v.mode & FMOD_3D)
    {
        float level = std::clamp(v.panLevel, 0.0f, 1.0f);
        // panLevel blends between flat and full 3D. With a rolloff gain of 0.2 and a level of 0.25
        // the factor is 1 - 0.8 * 0.25 = 0.8. The pan is blended the same way below.
        g *= 1.0f + (v.rolloffGain - 1.0f) * level;
        pan = pan * (1.0f - level) + v.pan3D * level;
    }
    // A pan of 0.5 gives left 0.5 and right 1; without the clamp a pan beyond 1 would turn the far
    // side's gain negative.
    pan = std::clamp(pan, -1.0f, 1.0f);
    // Balance: at pan 0 every side has full level; the far side fades as the pan moves.
    const float left = std::min(1.0f, 1.0f - pan), right = std::min(1.0f, 1.0f + pan);
    // A mono output takes the average of the source channels, so full-scale stereo does not exceed
    // full scale. Pan has no effect here.
    if (O == 1)
    {
        for (int s = 0; s < S; ++s)
            G[s] = g / static_cast<float>(S);
        return;
    }
    if (S == 1)
    {
        // A mono voice reaches every output channel; the pan fades the far side's channels
        // (SDL's order: front left and right, then centre and LFE from five channels up, then
        // the back and side pairs, left first), never the centre or the LFE.
        for (int o = 0; o < O; ++o)
        {
            const bool middle = O >= 5 && (o == 2 || (O >= 6 && o == 3));
            // Even means left, odd right. With six channels, 4 and 5 become 0 and 1, the back left
            // and right; with five, channels 3 and 4 do. With four, 2 and 3 are left and right as
            // they stand.
            const int side = middle ? -1 : (O >= 5 && o > 2 ? o - (O >= 6 ? 4 : 3) : o) % 2;
            G[o] = g * (side < 0 ? 1.0f : side == 0 ? left : right);
        }
        return;
    }
    for (int s = 0; s < S; ++s)
    {
        // Source channels the output lacks fold onto the front pair at about -3 dB: for six into
        // two, channels 2 and 4 go left, 3 and 5 go right. Pan touches only what lands on outputs
        // 0 and 1.
        int o = s < O ? s : s % 2;
        float w = s < O ? 1.0f : 0.70710678f;
        if (o == 0)
            w *= left;
        else if (o == 1)
            w *= right;
        G[s * O + o] += g * w;
    }
}

template <class T>
inline float Load(const T* p);
template <>
inline float Load<float>(const float* p)
{
    return *p;
}
// The value keeps its integer range of -32768 to 32767; RenderFrames puts the missing scale into
// the gains.
template <>
inline float Load<int16_t>(const int16_t* p)
{
    return static_cast<float>(*p);
}

// One channel's value at a position between frames. Linear reads frames idx and idx + 1, cubic
// reads idx - 1 to idx + 2, and nothing is checked here: the caller must make sure those frames
// exist.
template <class T, int Interp>
inline float Tap(const T* src, int64_t idx, int S, int c, float frac)
{
    const T* p = src + idx * S + c;
    if (Interp == FMOD_DSP_RESAMPLER_NOINTERP)
        return Load(p);
    if (Interp == FMOD_DSP_RESAMPLER_LINEAR)
    {
        float a = Load(p), b = Load(p + S);
        return a + (b - a) * frac;
    }
    // Catmull-Rom curve: it passes through x0 at fraction 0 and x1 at fraction 1, with slopes
    // taken from the outer neighbours. For 0, 1, 1, 0 the midpoint is 1.125, where linear gives 1.
    float xm = Load(p - S), x0 = Load(p), x1 = Load(p + S), x2 = Load(p + 2 * S);
    float c1 = 0.5f * (x1 - xm);
    float c2 = xm - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    float c3 = 0.5f * (x2 - xm) + 1.5f * (x0 - x1);
    return ((c3 * frac + c2) * frac + c1) * frac + x0;
}

#if defined(__SSE2__)
// The two neighbours (a, b) of each of four positions, as two vectors of four.
inline void Neighbours(const float* p0, const float* p1, const float* p2, const float* p3, __m128& a, __m128& b)
{
    // Loads eight bytes, two adjacent floats, in one move; unlike a full vector load it needs no
    // 16-byte alignment.
    __m128 q0 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p0))); // a0 b0
    __m128 q1 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p1)));
    __m128 q2 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p2)));
    __m128 q3 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p3)));
    __m128 lo = _mm_unpacklo_ps(q0, q1); // a0 a1 b0 b1
    __m128 hi = _mm_unpacklo_ps(q2, q3); // a2 a3 b2 b3
    a = _mm_movelh_ps(lo, hi);
    b = _mm_movehl_ps(hi, lo);
}

inline void Neighbours(const int16_t* p0, const int16_t* p1, const int16_t* p2, const int16_t* p3, __m128& a, __m128& b)
{
    int32_t w[4];
    // Copies a and b together as one 32-bit word; memcpy because the samples may sit on an odd
    // multiple of two bytes.
    std::memcpy(&w[0], p0, 4);
    std::memcpy(&w[1], p1, 4);
    std::memcpy(&w[2], p2, 4);
    std::memcpy(&w[3], p3, 4);
    __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w)); // a0 b0 a1 b1 a2 b2 a3 b3 (16-bit)
    // For a = -2 and b = 5 the word is 0x0005FFFE. Shifting left drops b, and the arithmetic shift
    // back restores a's sign; for b the right shift alone is enough.
    __m128i av = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16);               // a, sign-extended
    __m128i bv = _mm_srai_epi32(pairs, 16);                                   // b
    a = _mm_cvtepi32_ps(av);
    b = _mm_cvtepi32_ps(bv);
}

// Linear interpolation of a mono source into stereo, four output frames at a time: the
// positions and neighbour loads stay scalar, the arithmetic and the stores run four wide.
// Returns the frames done; pos and the two gains move on by as many.
template <class T, bool Ramp>
uint32_t MixMonoLinear4(const T* src, int64_t base, int64_t& pos, int64_t step, uint32_t n, float* dst, float& gl, float& gr, float dgl,
                        float dgr)
{
    // Only whole groups of four are done here; MixStereo's scalar loop finishes the up to three
    // frames left over.
    const uint32_t blocks = n / 4;
    if (blocks == 0)
        return 0;
    const __m128 fracScale = _mm_set1_ps(1.0f / 16777216.0f);
    // When ramping, each lane holds the gain of its own frame, and all lanes then step by four
    // increments per group.
    __m128 vgl = Ramp ? _mm_setr_ps(gl, gl + dgl, gl + 2 * dgl, gl + 3 * dgl) : _mm_set1_ps(gl);
    __m128 vgr = Ramp ? _mm_setr_ps(gr, gr + dgr, gr + 2 * dgr, gr + 3 * dgr) : _mm_set1_ps(gr);
    const __m128 dl4 = _mm_set1_ps(4 * dgl), dr4 = _mm_set1_ps(4 * dgr);
    int64_t p = pos;
    for (uint32_t k = 0; k < blocks; ++k)
    {
        const int64_t p0 = p, p1 = p + step, p2 = p1 + step, p3 = p2 + step;
        p = p3 + step;
        __m128 a, b;
        Neighbours(src + ((p0 >> 32) - base), src + ((p1 >> 32) - base), src + ((p2 >> 32) - base), src + ((p3 >> 32) - base), a, b);
        // The top 24 bits of each fraction: exact in a float.
        __m128i fracBits = _mm_setr_epi32(static_cast<int32_t>(static_cast<uint32_t>(p0) >> 8), static_cast<int32_t>(static_cast<uint32_t>(p1) >> 8),
                                          static_cast<int32_t>(static_cast<uint32_t>(p2) >> 8), static_cast<int32_t>(static_cast<uint32_t>(p3) >> 8));
        __m128 frac = _mm_mul_ps(_mm_cvtepi32_ps(fracBits), fracScale);
        __m128 x = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), frac));
        __m128 l = _mm_mul_ps(x, vgl), r = _mm_mul_ps(x, vgr);
        float* out = dst + static_cast<size_t>(k) * 8;
        // The low unpack interleaves to l0 r0 l1 r1 and the high one to l2 r2 l3 r3, matching the
        // stereo layout of dst. Loading first keeps what other voices have already added.
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_unpacklo_ps(l, r)));
        _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_unpackhi_ps(l, r)));
        if (Ramp)
        {
            vgl = _mm_add_ps(vgl, dl4);
            vgr = _mm_add_ps(vgr, dr4);
        }
    }
    // Position and gains go back through the references so that the scalar loop continues exactly
    // where the groups stopped.
    pos = p;
    const uint32_t done = blocks * 4;
    if (Ramp)
    {
        gl += dgl * static_cast<float>(done);
        gr += dgr * static_cast<float>(done);
    }
    return done;
}
#endif

// Mono or stereo into stereo: interpolate and pan in one pass.
template <class T, int S, int Interp, bool Ramp>
void MixStereo(const T* src, int64_t base, int64_t pos, int64_t step, uint32_t n, float* dst, float* g, const float* dg)
{
    // g[0] and g[1] take source channel 0 to left and right, g[2] and g[3] channel 1. Local copies
    // are stepped and written back at the end, so the next chunk carries on the ramp.
    float gl0 = g[0], gr0 = g[1];
    float gl1 = S == 2 ? g[2] : 0.0f, gr1 = S == 2 ? g[3] : 0.0f;
    uint32_t first = 0;
#if defined(__SSE2__)
    if constexpr (S == 1 && Interp == FMOD_DSP_RESAMPLER_LINEAR)
    {
        first = MixMonoLinear4<T, Ramp>(src, base, pos, step, n, dst, gl0, gr0, Ramp ? dg[0] : 0.0f, Ramp ? dg[1] : 0.0f);
        dst += static_cast<size_t>(first) * 2;
    }
#endif
    // dst has already moved past the frames done four at a time, so i starts at 0 and only the
    // count shrinks.
    for (uint32_t i = 0; i < n - first; ++i)
    {
        // The shift rounds down, also below zero: position -0.25 gives frame -1 and fraction 0.75.
        // base is the frame number that src[0] stands for.
        int64_t idx = (pos >> 32) - base;
        float frac = static_cast<float>(static_cast<uint32_t>(pos)) * kFracScale;
        float x0 = Tap<T, Interp>(src, idx, S, 0, frac);
        if (S == 2)
        {
            float x1 = Tap<T, Interp>(src, idx, S, 1, frac);
            dst[2 * i] += x0 * gl0 + x1 * gl1;
            dst[2 * i + 1] += x0 * gr0 + x1 * gr1;
        }
        else
        {
            dst[2 * i] += x0 * gl0;
            dst[2 * i + 1] += x0 * gr0;
        }
        if (Ramp)
        {
            gl0 += dg[0];
            gr0 += dg[1];
            if (S == 2)
            {
                gl1 += dg[2];
                gr1 += dg[3];
            }
        }
        pos += step;
    }
    g[0] = gl0;
    g[1] = gr0;
    if (S == 2)
    {
        g[2] = gl1;
        g[3] = gr1;
    }
}

// Any layout: interpolate, then spread over the outputs with the matrix.
template <class T, int Interp>
void MixMatrix(const T* src, int64_t base, int S, int O, int64_t pos, int64_t step, uint32_t n, float* dst, float* g, const float* dg)
{
    // Holds one interpolated frame, so S must not exceed kMaxSourceChannels.
    float x[kMaxSourceChannels];
    const int cells = S * O;
    for (uint32_t i = 0; i < n; ++i)
    {
        int64_t idx = (pos >> 32) - base;
        float frac = static_cast<float>(static_cast<uint32_t>(pos)) * kFracScale;
        for (int c = 0; c < S; ++c)
            x[c] = Tap<T, Interp>(src, idx, S, c, frac);
        float* out = dst + static_cast<size_t>(i) * O;
        for (int s = 0; s < S; ++s)
            for (int o = 0; o < O; ++o)
                out[o] += x[s] * g[s * O + o];
        // A null dg means steady gains. Otherwise each cell moves once per frame, and g is left at
        // the value the next chunk starts from.
        if (dg)
            for (int k = 0; k < cells; ++k)
                g[k] += dg[k];
        pos += step;
    }
}

// Stereo output gets loops with the channel count and ramp fixed at compile time; other layouts
// use the general matrix. Whether dg is null selects the ramp.
template <class T, int Interp>
void MixDispatchInterp(const T* src, int64_t base, int S, int O, int64_t pos, int64_t step, uint32_t n, float* dst, float* g, const float* dg)
{
    if (O == 2 && S == 1)
        dg ? MixStereo<T, 1, Interp, true>(src, base, pos, step, n, dst, g, dg) : MixStereo<T, 1, Interp, false>(src, base, pos, step, n, dst, g, dg);
    else if (O == 2 && S == 2)
        dg ? MixStereo<T, 2, Interp, true>(src, base, pos, step, n, dst, g, dg) : MixStereo<T, 2, Interp, false>(src, base, pos, step, n, dst, g, dg);
    else
        MixMatrix<T, Interp>(src, base, S, O, pos, step, n, dst, g, dg);
}

template <class T>
void Mix(FMOD_DSP_RESAMPLER interp, const T* src, int64_t base, int S, int O, int64_t pos, int64_t step, uint32_t n, float* dst, float* g,
         const float* dg)
{
    // Any resampler setting other than none or cubic is mixed as linear.
    switch (interp)
    {
    case FMOD_DSP_RESAMPLER_NOINTERP: MixDispatchInterp<T, FMOD_DSP_RESAMPLER_NOINTERP>(src, base, S, O, pos, step, n, dst, g, dg); break;
    case FMOD_DSP_RESAMPLER_CUBIC: MixDispatchInterp<T, FMOD_DSP_RESAMPLER_CUBIC>(src, base, S, O, pos, step, n, dst, g, dg); break;
    default: MixDispatchInterp<T, FMOD_DSP_RESAMPLER_LINEAR>(src, base, S, O, pos, step, n, dst, g, dg); break;
    }
}

// Frames [first, first + count) of a sample as floats, with the loop folded in; frames outside
// the sound are silence.
void FetchSample(const SoundImpl* sound, int64_t first, uint32_t count, bool loop, bool reverse, float* destination)
{
    const int S = sound->format.channels;
    const int bytes = BytesPerSample(sound->format.storage);
    const int64_t frames = sound->frames;
    const int64_t loopStart = sound->loopStart, loopEnd = sound->loopEnd;
    const int64_t length = loopEnd - loopStart;
    // An empty or reversed loop range counts as no loop, which also keeps the modulo below from
    // dividing by zero.
    const bool looping = loop && length > 0;
    const unsigned char* data = static_cast<const unsigned char*>(sound->data);
    // A range wholly inside an unlooped sound converts in one call; the rest goes frame by frame.
    if (!looping && first >= 0 && first + count <= frames)
    {
        ConvertToFloat(data + static_cast<size_t>(first) * S * bytes, sound->format.storage, static_cast<size_t>(count) * S, destination);
        return;
    }
    for (uint32_t k = 0; k < count; ++k)
    {
        int64_t idx = first + k;
        if (looping)
        {
            // With a loop of 100 to 200, frame 205 reads 105, and in reverse frame 98 reads 198.
            // Going forward, frames before the loop start are left alone, since they are the
            // lead-in played once.
            if (idx >= loopEnd)
                idx = loopStart + (idx - loopStart) % length;
            else if (reverse && idx < loopStart)
                idx = loopEnd - 1 - ((loopStart - 1 - idx) % length);
        }
        float* out = destination + static_cast<size_t>(k) * S;
        if (idx < 0 || idx >= frames)
            std::fill(out, out + S, 0.0f);
        else
            ConvertToFloat(data + static_cast<size_t>(idx) * S * bytes, sound->format.storage, static_cast<size_t>(S), out);
    }
}

// Reads the next `count` frames of a played unit into `destination`.
void GenerateFromUnit(SystemImpl& system, DSPImpl* unit, uint32_t count, float* destination)
{
    const int C = unit->GeneratorChannels();
    const size_t values = static_cast<size_t>(count) * C;
    // The unit's input buffer is cleared for count frames, so count must fit it; RenderFrames
    // keeps sequential chunks below one buffer length for this.
    std::fill(unit->in.data, unit->in.data + values, 0.0f);
    std::fill(destination, destination + values, 0.0f);
    // An inactive or bypassed unit gives silence, but the caller still counts the frames as
    // delivered and the voice moves on.
    if (!unit->active || unit->bypass)
        return;
    if (unit->custom && unit->description.read)
        unit->description.read(&unit->state, unit->in.data, destination, count, C, C);
    else if (unit->effect)
        unit->effect->Process(unit->in.data, destination, count, C);
    (void)system;
}

// Folds the position back after a chunk, which may have crossed the loop several times. With a
// loop of 100 to 200, frame 430 goes back three lengths to 130; in reverse, frame 50 goes up one
// to 150. Whole frames are moved, so the fraction survives. Without a loop, leaving the sound
// marks the voice as ended.
void WrapSamplePosition(Voice& v, int64_t step)
{
    const SoundImpl* sound = v.sound;
    const int64_t loopStart = sound->loopStart, loopEnd = sound->loopEnd, length = loopEnd - loopStart;
    const bool looping = (v.mode & FMOD_LOOP_NORMAL) && length > 0;
    int64_t idx = v.position >> 32;
    if (looping)
    {
        if (step >= 0 && idx >= loopEnd)
            v.position -= (((idx - loopEnd) / length) + 1) * length * kOne;
        else if (step < 0 && idx < loopStart && v.position < loopEnd * kOne)
            v.position += (((loopStart - 1 - idx) / length) + 1) * length * kOne;
        return;
    }
    if ((step >= 0 && idx >= static_cast<int64_t>(sound->frames)) || (step < 0 && v.position < 0))
        v.ended = true;
}
} // namespace

// Renders (or, for a virtual voice, only advances) `count` frames of a voice into dst, which
// holds count frames of the output's channels.
void RenderFrames(SystemImpl& system, Voice& v, float* dst, uint32_t count, bool mix)
{
    const int O = system.outputChannels.load(std::memory_order_relaxed);
    const int S = v.sourceChannels;
    const int64_t step = StepOf(system, v);
    float* scratch = system.scratch.data;
    const size_t scratchFrames = system.scratch.count / static_cast<size_t>(S);
    const FMOD_DSP_RESAMPLER interp = system.resampler;

    float target[kMaxSourceChannels * kMaxOutputChannels];
    ComputeGains(v, S, O, target);
    const int cells = S * O;
    float g[kMaxSourceChannels * kMaxOutputChannels];
    float dg[kMaxSourceChannels * kMaxOutputChannels];
    bool ramp = false;
    // A voice's first render takes its gains at once. Later changes are spread over the frames of
    // this call, so volume and pan moves do not click.
    if (v.gainsValid && count > 1)
        for (int k = 0; k < cells; ++k)
            if (v.gains[k] != target[k])
                ramp = true;
    for (int k = 0; k < cells; ++k)
    {
        g[k] = ramp ? v.gains[k] : target[k];
        dg[k] = ramp ? (target[k] - v.gains[k]) / static_cast<float>(count) : 0.0f;
    }
    // Stored before mixing, so the next call starts from this target even if this one stops early.
    std::copy(target, target + cells, v.gains);
    v.gainsValid = true;

    const bool sequential = IsSequential(v);
    uint32_t done = 0;
    while (done < count && !v.ended)
    {
        // Frames of this chunk, so that its source frames fit the scratch (and for a played unit,
        // one buffer).
        const double absStep = std::fabs(static_cast<double>(step) / kOne);
        uint32_t n = count - done;
        // Eight frames are kept spare for the interpolation neighbours and the history placed
        // before fresh data.
        size_t limit = scratchFrames > 8 ? scratchFrames - 8 : 1;
        if (sequential)
            limit = std::min<size_t>(limit, system.bufferLength.load() > 8 ? system.bufferLength.load() - 8 : 1);
        // With 4096 scratch frames the limit is 4088; at step 16 a 512-frame request would need
        // 8192, so the chunk becomes 255 output frames. At least one frame is taken, so the loop
        // moves on.
        if (absStep * n > static_cast<double>(limit))
            n = std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<double>(limit) / std::max(absStep, 1e-9)));
        float* out = dst + static_cast<size_t>(done) * O;
        const int64_t idxFirst = v.position >> 32;
        const int64_t idxLast = (v.position + step * static_cast<int64_t>(n - 1)) >> 32;

        if (!sequential)
        {
            // Widest reach of the cubic: one frame before and two after. In reverse the last frame
            // is the lower one, hence the min and max.
            const int64_t lo = std::min(idxFirst, idxLast) - 1;
            const int64_t hi = std::max(idxFirst, idxLast) + 2;
            const SoundImpl* sound = v.sound;
            const bool loop = (v.mode & FMOD_LOOP_NORMAL) != 0;
            // Inside means the sound's memory can be read directly. A looped voice must also stay
            // short of the loop end, where the next neighbour is the loop start and not the frame
            // that follows in memory.
            const bool inside = lo >= 0 && hi < static_cast<int64_t>(sound->frames) && (!loop || hi < static_cast<int64_t>(sound->loopEnd));
            if (mix)
            {
                if (inside && step > 0 && sound->format.storage == FMOD_SOUND_FORMAT_PCMFLOAT)
                    Mix<float>(interp, static_cast<const float*>(sound->data), 0, S, O, v.position, step, n, out, g, ramp ? dg : nullptr);
                else if (inside && step > 0 && sound->format.storage == FMOD_SOUND_FORMAT_PCM16)
                {
                    // Integer samples: the 1/32768 scale rides on the gains.
                    float gs[kMaxSourceChannels * kMaxOutputChannels], dgs[kMaxSourceChannels * kMaxOutputChannels];
                    for (int k = 0; k < cells; ++k)
                    {
                        gs[k] = g[k] * (1.0f / 32768.0f);
                        dgs[k] = dg[k] * (1.0f / 32768.0f);
                    }
                    Mix<int16_t>(interp, static_cast<const int16_t*>(sound->data), 0, S, O, v.position, step, n, out, gs, ramp ? dgs : nullptr);
                    // The mix stepped the scaled gains; scaling them back gives g the point the
                    // ramp has reached, ready for the next chunk.
                    for (int k = 0; k < cells; ++k)
                        g[k] = gs[k] * 32768.0f;
                }
                else
                {
                    // Everything else, such as reverse play, other formats and chunks at an edge
                    // or loop point, goes through a float copy whose first frame is lo.
                    const uint32_t m = static_cast<uint32_t>(hi - lo + 1);
                    FetchSample(sound, lo, m, loop, step < 0, scratch);
                    Mix<float>(interp, scratch, lo, S, O, v.position, step, n, out, g, ramp ? dg : nullptr);
                }
            }
            else if (ramp)
                for (int k = 0; k < cells; ++k)
                    g[k] += dg[k] * n;
            // A virtual voice advances too, so it is at the right place when it becomes audible
            // again.
            v.position += step * static_cast<int64_t>(n);
            WrapSamplePosition(v, step);
        }
        else
        {
            // Sequential source: history frames, then what the stream ring (or the unit) gives.
            const int64_t need = idxLast + 3; // frames up to idxLast + 2 must be there
            // streamRead counts frames taken from the source so far. With 1000 read and 4 in
            // history, base is 996; if idxLast is 1010, need is 1013 and 13 more frames are read.
            const int64_t base = static_cast<int64_t>(v.streamRead) - v.historyFrames;
            std::copy(v.history, v.history + static_cast<size_t>(v.historyFrames) * S, scratch);
            uint32_t toRead = need > static_cast<int64_t>(v.streamRead) ? static_cast<uint32_t>(need - static_cast<int64_t>(v.streamRead)) : 0;
            // History and fresh frames share the scratch, so the read is cut to the room that is
            // left.
            toRead = static_cast<uint32_t>(std::min<size_t>(toRead, scratchFrames - v.historyFrames));
            float* fresh = scratch + static_cast<size_t>(v.historyFrames) * S;
            uint32_t got = 0;
            bool endOfData = false;
            if (toRead)
            {
                if (v.dsp)
                {
                    GenerateFromUnit(system, v.dsp, toRead, fresh);
                    got = toRead;
                }
                else
                    got = ReadStream(v.sound, fresh, toRead, &endOfData);
            }
            const uint32_t available = static_cast<uint32_t>(v.historyFrames) + got;
            const int64_t end = base + available; // first frame index not in the scratch
            uint32_t playable = n;
            if (got < toRead)
            {
                // The ring ran dry: at its end the rest is silence; when starving, play what is
                // there and wait for more.
                std::fill(fresh + static_cast<size_t>(got) * S, fresh + static_cast<size_t>(toRead) * S, 0.0f);
                if (!endOfData)
                {
                    playable = 0;
                    // Counts the output frames whose furthest neighbour, two frames ahead, has
                    // already arrived.
                    while (playable < n && ((v.position + step * static_cast<int64_t>(playable)) >> 32) + 2 < end)
                        ++playable;
                }
            }
            if (mix && playable)
                Mix<float>(interp, scratch, base, S, O, v.position, step, playable, out, g, ramp ? dg : nullptr);
            else if (ramp)
                for (int k = 0; k < cells; ++k)
                    g[k] += dg[k] * playable;
            v.position += step * static_cast<int64_t>(playable);
            // Only frames really received count; silence filled in above belongs to no source
            // frame.
            v.streamRead += got;
            // The newest frames are kept because the next chunk interpolates across them, from one
            // frame before its position.
            const int keep = static_cast<int>(std::min<uint32_t>(kStreamHistory, available));
            std::copy(scratch + static_cast<size_t>(available - keep) * S, scratch + static_cast<size_t>(available) * S, v.history);
            v.historyFrames = keep;
            // A drained stream ends only when the position has passed its last real frame, so the
            // tail still plays.
            if (endOfData && (v.position >> 32) >= end)
                v.ended = true;
            // The position has moved only by what was played, so the next block resumes at the
            // same source frame and nothing is skipped.
            if (playable < n)
                break; // starving: the rest of this block stays silent
            n = playable;
        }
        done += n;
    }
}

namespace
{
// Word 0 is the upper half of the clock: the words 1 and 5 give 4294967301.
uint64_t DelayClock(const Voice& v, int type)
{
    return static_cast<uint64_t>(v.delayWords[type][0]) << 32 | v.delayWords[type][1];
}

// One block of a voice at block offset 0..frames, honouring its DSP-clock start, end and pause.
void RenderVoice(SystemImpl& system, Voice& v, float* dst, uint32_t frames, uint64_t clock)
{
    // A stopped or paused voice does not advance.
    if (!v.Playing() || v.paused || (v.sound == nullptr && v.dsp == nullptr))
        return;
    uint32_t begin = 0, end = frames;
    bool endsHere = false, pausesHere = false;
    if (v.delaySet[FMOD_DELAYTYPE_DSPCLOCK_START])
    {
        // With clock 1024 and 512 frames, a start at 1124 gives begin 100, and an end at 1424
        // gives end 400, so 300 frames are rendered. A start beyond the block leaves the voice
        // untouched.
        uint64_t start = DelayClock(v, FMOD_DELAYTYPE_DSPCLOCK_START);
        if (start >= clock + frames)
            return;
        if (start > clock)
            begin = static_cast<uint32_t>(start - clock);
    }
    if (v.delaySet[FMOD_DELAYTYPE_DSPCLOCK_END])
    {
        uint64_t stop = DelayClock(v, FMOD_DELAYTYPE_DSPCLOCK_END);
        if (stop <= clock + begin)
        {
            v.ended = true;
            return;
        }
        if (stop < clock + frames)
        {
            end = static_cast<uint32_t>(stop - clock);
            endsHere = true;
        }
    }
    if (v.delaySet[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])
    {
        uint64_t pause = DelayClock(v, FMOD_DELAYTYPE_DSPCLOCK_PAUSE);
        if (pause <= clock + begin)
        {
            v.paused = true;
            v.delaySet[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = false;
            return;
        }
        // Compared with end, already cut by a stop time, so a stop at or before the pause wins.
        if (pause < clock + end)
        {
            end = static_cast<uint32_t>(pause - clock);
            pausesHere = true;
        }
    }
    const int O = system.outputChannels.load(std::memory_order_relaxed);
    RenderFrames(system, v, dst + static_cast<size_t>(begin) * O, end - begin, !v.isVirtual);
    if (endsHere)
        v.ended = true;
    if (pausesHere)
    {
        // The pause time is used up once it takes effect; otherwise a resumed voice would pause
        // again at once.
        v.paused = true;
        v.delaySet[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = false;
    }
}

// Adds source to destination at a fixed gain, or with one sliding from the old level to the new.
// The slide stops one step short of the target, which is where the next block begins.
void AddScaled(float* destination, const float* source, size_t values, float from, float to)
{
    if (from == to)
    {
        if (to == 1.0f)
            for (size_t i = 0; i < values; ++i)
                destination[i] += source[i];
        else if (to != 0.0f)
            for (size_t i = 0; i < values; ++i)
                destination[i] += source[i] * to;
        return;
    }
    const float step = (to - from) / static_cast<float>(values);
    float g = from;
    for (size_t i = 0; i < values; ++i, g += step)
        destination[i] += source[i] * g;
}

// The gain moves per frame, so all channels of a frame get the same value and the stereo image
// does not shift.
void ScaleRamp(float* buffer, uint32_t frames, int channels, float from, float to)
{
    if (from == to && to == 1.0f)
        return;
    const float step = (to - from) / static_cast<float>(frames);
    float g = from;
    for (uint32_t i = 0; i < frames; ++i, g += step)
        for (int c = 0; c < channels; ++c)
            buffer[static_cast<size_t>(i) * channels + c] *= g;
}

float* ProcessUnit(SystemImpl& system, DSPImpl* unit, uint32_t frames, uint64_t clock)
{
    // A unit feeding several others runs once per block; later callers get the same buffer and
    // must not write to it.
    if (unit->stamp == system.stamp)
        return unit->result;
    const bool first = unit->stamp == 0; // levels set before a unit's first block apply at once
    // Stamped before the inputs are pulled, so a unit met again on the way returns at the check
    // above instead of recursing.
    unit->stamp = system.stamp;
    const int O = system.outputChannels.load(std::memory_order_relaxed);
    const size_t values = static_cast<size_t>(frames) * O;
    // Voices of an inactive mixing unit hold their place, except those MixBlock has already
    // rendered into a cache.
    if (!unit->active)
    {
        // An inactive unit is silent, and nothing that feeds only it runs.
        std::fill(unit->out.data, unit->out.data + values, 0.0f);
        unit->result = unit->out.data;
        return unit->result;
    }
    float* in = unit->in.data;
    std::fill(in, in + values, 0.0f);
    for (size_t i = 0; i < unit->inputs.size(); ++i)
    {
        ConnectionImpl* c = unit->inputs[i];
        float* source = ProcessUnit(system, c->input, frames, clock);
        // Connection levels slide from the level last used to the current one, which is then
        // remembered for the next block.
        AddScaled(in, source, values, first ? c->mix : c->appliedMix, c->mix);
        c->appliedMix = c->mix;
    }
    if (ChannelGroupImpl* group = unit->mixerOf)
    {
        for (int index : group->voices)
        {
            Voice& v = system.voices[static_cast<size_t>(index)];
            // A cached voice has already advanced in this block; rendering it again would play it
            // at double speed.
            if (v.cache)
                AddScaled(in, v.cache, values, 1.0f, 1.0f);
            else
                RenderVoice(system, v, in, frames, clock);
        }
        // Only the group's own gain applies here; parent groups apply theirs when their units mix
        // this result. A mixing unit returns its input buffer and never reaches the effect code
        // below.
        float gain = group->Gain();
        ScaleRamp(in, frames, O, first ? gain : unit->appliedGain, gain);
        unit->appliedGain = gain;
        unit->result = in;
        return in;
    }
    if (unit->isReverbUnit)
        AddScaled(in, system.reverbSend.data, values, 1.0f, 1.0f);
    // Passing through costs no copy: the result is the input buffer itself, which for the reverb
    // unit includes the sends just added.
    if (unit->bypass || (!unit->custom && unit->effect == nullptr))
    {
        unit->result = in;
        return in;
    }
    float* out = unit->out.data;
    if (unit->custom)
    {
        // Cleared first, so a custom unit without a read callback gives silence and not its
        // previous block.
        std::fill(out, out + values, 0.0f);
        if (unit->description.read)
            unit->description.read(&unit->state, in, out, frames, O, O);
    }
    else
        unit->effect->Process(in, out, frames, O);
    if (unit->isReverbUnit && system.reverbWetScale != 1.0f)
        for (size_t i = 0; i < values; ++i)
            out[i] *= system.reverbWetScale;
    unit->result = out;
    return out;
}
} // namespace

void SystemImpl::MixBlock(float* destination)
{
    const uint32_t frames = bufferLength.load(std::memory_order_relaxed);
    const int O = outputChannels.load(std::memory_order_relaxed);
    const size_t values = static_cast<size_t>(frames) * O;
    const uint64_t clock = dspClock.load(std::memory_order_relaxed);
    // A new number makes every unit count as not yet run; 0 is left to mean never run.
    ++stamp;
    // Voices that feed the reverb render once, first: their sends must all be in before the
    // reverb unit runs, wherever it sits in the graph.
    size_t cached = 0;
    // A reverb that is missing, inactive or unconnected needs no sends, and all voices then render
    // in their groups.
    if (reverbUnit && reverbUnit->active && !reverbUnit->outputs.empty())
    {
        reverbSend.Zero();
        const size_t slots = voiceCaches.count / (values ? values : 1);
        for (Voice& v : voices)
        {
            // Voices beyond the cache slots still play through their groups but send nothing to
            // the reverb in this block.
            if (cached >= slots)
                break;
            if (!v.Playing() || v.paused || v.isVirtual || v.group == nullptr)
                continue;
            // The send leaves after the groups' levels: a muted or silent group sends nothing.
            float send = MillibelsToGain(static_cast<float>(v.reverb.Room)) * v.group->ChainGain();
            if (send <= 0.0f)
                continue;
            float* cache = voiceCaches.data + cached * values;
            // Rendering adds to its target, so the slot must lose the voice it held before.
            std::fill(cache, cache + values, 0.0f);
            RenderVoice(*this, v, cache, frames, clock);
            AddScaled(reverbSend.data, cache, values, send, send);
            // From here the voice's group adds this buffer at full level and leaves the voice
            // alone.
            v.cache = cache;
            ++cached;
        }
    }
    float* result = outputUnit ? ProcessUnit(*this, outputUnit, frames, clock) : nullptr;
    // With no destination the block is still mixed, so voices and the clock move on while the
    // sound is dropped.
    if (destination)
    {
        if (result)
            std::copy(result, result + values, destination);
        else
            std::fill(destination, destination + values, 0.0f);
    }
    // The slots are reused in the next block; a pointer left behind would make a group add another
    // voice's sound.
    if (cached)
        for (Voice& v : voices)
            v.cache = nullptr;
    // Stored last, so the clock is never ahead of the voices; a thread that loads it with acquire
    // order also sees this block's changes.
    dspClock.store(clock + frames, std::memory_order_release);
}
} // namespace akit
