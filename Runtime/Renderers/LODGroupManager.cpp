/*
 * Chooses, per camera, which detail levels of each registered group are shown and how far they are
 * blended. UpdateRecord turns a group's screen heights into thresholds once; GetCameraLODData then
 * computes a metric per record and SelectLOD compares the two, leaving a mask and a fade in that
 * camera's state. The records and each state's masks and fades are parallel arrays, so Add, Remove
 * and Clear change them together. The source slots, the clock and the global manager are shared by
 * the whole file without a lock.
 */
#include "Runtime/Renderers/LODGroupManager.h"

#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace lodmanager_detail
{
// The start is taken at the first call, so times count up from there. A steady clock does not jump
// when the system time is set, which the elapsed-time checks depend on.
double SteadySeconds()
{
    static const auto s_Start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_Start).count();
}
double (*s_Clock)() = &SteadySeconds;
LODGroupManager* s_Global = nullptr;
// The LOD source registry: one entry per slot, bit 31 set while a manager holds it, the low 8
// bits the slot's generation (bumped at each release). A freed slot is handed out again, the
// lowest first, so the sources' numbers stay small however many tree sets come and go.
std::vector<uint32_t>& SourceSlots()
{
    // Built on first use, so a manager constructed during static initialization still finds the
    // vector ready.
    static std::vector<uint32_t> s_Slots;
    return s_Slots;
}
constexpr uint32_t kSlotInUse = 0x80000000u;

int32_t AllocateSource()
{
    std::vector<uint32_t>& slots = SourceSlots();
    for (size_t i = 0; i < slots.size(); ++i)
        if ((slots[i] & kSlotInUse) == 0)
        {
            slots[i] |= kSlotInUse;
            return static_cast<int32_t>(i);
        }
    slots.push_back(kSlotInUse);
    return static_cast<int32_t>(slots.size() - 1);
}

void ReleaseSource(int32_t source)
{
    std::vector<uint32_t>& slots = SourceSlots();
    if (source < 0 || static_cast<size_t>(source) >= slots.size())
        return;
    uint32_t& slot = slots[static_cast<size_t>(source)];
    // Clears the in-use bit and bumps the generation in one step: 0x80000003 becomes 4, and
    // 0x800000FF wraps to 0.
    slot = (slot + 1) & 0xFFu;
    // Free slots at the end no longer count as sources.
    while (!slots.empty() && (slots.back() & kSlotInUse) == 0)
        slots.pop_back();
}

// Fade values are compared as integers, because as floats -0.0 equals +0 and the percentage marker
// would look like no fade.
float AsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }
uint32_t AsBits(float value) { return std::bit_cast<uint32_t>(value); }
bool IsAnimatedMarker(uint32_t bits) { return bits == kLODFadeAnimatedFirst || bits == kLODFadeAnimatedLater; }

// Whether the animated marker's state machine took the state.
bool StepAnimatedFade(uint32_t marker, uint8_t M, uint8_t& state, float& fade, float step)
{
    // Without a step no fade can progress; false makes SelectLOD snap to the level.
    if (step <= 0.0f)
        return false;
    // The neighbours' bits: for M = 0b010 they are 0b001 and 0b100. The casts drop a bit shifted
    // past either end, leaving 0.
    const uint8_t previous = static_cast<uint8_t>(M >> 1);
    const uint8_t next = static_cast<uint8_t>(M << 1);
    if (marker == kLODFadeAnimatedLater)
    {
        if (state == previous)
        {
            // Fade is the weight of the lower level, so moving from 0b001 to 0b010 starts at 0b011
            // with 1 and falls to 0.
            state = static_cast<uint8_t>(M | previous);
            fade = 1.0f;
            return true;
        }
        if (state == (M | previous))
        {
            fade -= step;
            if (!(fade > 0.0f))
            {
                state = M;
                fade = 0.0f;
            }
            return true;
        }
    }
    if (state == next)
    {
        state = static_cast<uint8_t>(M | next);
        fade = 0.0f;
        return true;
    }
    // Coming back from the next level, the weight rises instead. Both directions share the same
    // pair and weight, so a camera that turns round in mid-fade continues from the current value
    // without a jump.
    if (state == static_cast<uint8_t>(next | M))
    {
        fade += step;
        if (fade >= 1.0f)
        {
            state = M;
            fade = 0.0f;
        }
        return true;
    }
    return false;
}
} // namespace lodmanager_detail

int32_t GetLODDataSourceCount() { return static_cast<int32_t>(lodmanager_detail::SourceSlots().size()); }

void LODGroupManager::SetClock(double (*clock)()) { lodmanager_detail::s_Clock = clock != nullptr ? clock : &lodmanager_detail::SteadySeconds; }

LODGroupManager::LODGroupManager(MemLabelIdentifier label) : m_Label(label), m_SourceIndex(lodmanager_detail::AllocateSource()), m_Records(label), m_States(label)
{
    // SelectLOD is never run for this entry, so its mask stays 0 in the cameras' arrays.
    m_Records.push_back(LODGroupRecord()); // record 0: no record
}

LODGroupManager::~LODGroupManager()
{
    for (CameraState* s : m_States)
        ORVEX_DELETE(s, m_Label);
    lodmanager_detail::ReleaseSource(m_SourceIndex);
}

void LODGroupManager::Clear()
{
    m_Records.resize(1);
    for (CameraState* s : m_States)
    {
        s->masks.resize(1);
        s->fades.resize(1);
    }
}

uint32_t LODGroupManager::Add(void* group, const LODGroupDescription& description, const Vector3f& point, float size)
{
    // The count includes record 0, so the highest index given out is kMaxRecords - 1.
    if (m_Records.size() >= kMaxRecords)
    {
        WarningStringObject("Reaching maximum allowed number of LODGroups. Skipping.", description.instanceID);
        return 0;
    }
    m_Records.push_back(LODGroupRecord());
    const uint32_t index = static_cast<uint32_t>(m_Records.size() - 1);
    UpdateRecord(index, group, description, point, size);
    for (CameraState* s : m_States)
    {
        s->masks.push_back(0);
        s->fades.push_back(0.0f);
    }
    m_Records[index].forcedMask = 0;
    return index;
}

void LODGroupManager::UpdateRecord(uint32_t index, void* group, const LODGroupDescription& d, const Vector3f& point, float size)
{
    using namespace lodmanager_detail;
    // forcedMask is not touched here, so a forced level survives an update of its group.
    LODGroupRecord& r = m_Records[index];
    const int32_t n = std::clamp(d.levelCount, 0, kMaxLODLevels);
    r.worldReferencePoint = point;
    r.worldSize = size;
    r.group = group;
    r.levelCount = n;
    r.largestThreshold = 0.0f;
    int32_t p = 0;
    // p is the first level that cross-fades; in mode 2 the levels before it use the percentage
    // fade. Three levels give p = 2, or 1 with a billboard last. Mode 1 keeps p = 0.
    if (d.fadeMode == 2)
        p = d.lastLevelIsBillboard ? std::max(n - 2, 0) : std::max(n - 1, 0);
    bool animated = d.animateCrossFading;
    // Fading out past the last level takes the bit after it (C in SelectLOD), and eight levels
    // leave no such bit in an 8-bit mask. The levels fall back to bands from their widths.
    if (animated && n == kMaxLODLevels)
    {
        WarningStringObject(FormatString("Animated Cross-fading is disabled for LODGroups with %d LODs.", kMaxLODLevels).c_str(), d.instanceID);
        animated = false;
    }
    for (int32_t i = 0; i < n; ++i)
    {
        const float h = d.heights[i];
        // The metric is the view height at the group's distance, so size / metric is the share of
        // the view it fills. The level holds while that share is above h, which is metric < size /
        // h.
        r.thresholds[i] = size / h;
        r.fades[i] = 0;
        if (std::fabs(size) > 0.000001f)
        {
            if (i >= p && d.fadeMode != 0)
            {
                // The level before p has no animated fade or does not exist, so level p may not
                // fade in from it.
                if (animated)
                    r.fades[i] = i > p ? kLODFadeAnimatedLater : kLODFadeAnimatedFirst;
                else if (d.widths[i] > 0.00001f)
                {
                    const float previous = i == 0 ? 1.0f : d.heights[i - 1];
                    // The band starts where the group is larger on screen by the given part of the
                    // level's height range. With size 10, height 0.6, width 0.5 and previous 1,
                    // that is height 0.8: 16.667 - 12.5 = 4.167.
                    const float band = r.thresholds[i] - size / (h + d.widths[i] * (previous - h));
                    // A negative band would carry the sign bit that the markers use, so it is
                    // stored as no fade.
                    r.fades[i] = band > 0.0f ? AsBits(band) : 0u;
                }
            }
            else if (i < p && d.fadeMode == 2)
                r.fades[i] = kLODFadePercentage;
        }
        // The heights are not checked for falling order, so the cull limit is the maximum and not
        // simply the last threshold.
        r.largestThreshold = std::max(r.largestThreshold, r.thresholds[i]);
    }
    // An update may lower the level count, so entries of the earlier description are cleared.
    for (int32_t i = n; i < kMaxLODLevels; ++i)
    {
        r.thresholds[i] = 0.0f;
        r.fades[i] = 0;
    }
}

void LODGroupManager::Remove(uint32_t index, void (*renumber)(void* group, uint32_t newIndex))
{
    if (index == 0 || index >= m_Records.size())
        return;
    const uint32_t last = static_cast<uint32_t>(m_Records.size() - 1);
    // Called before the move, while index still holds the removed record. If that record is itself
    // the last, its own group is told its old index, so a caller resets the index after this call.
    if (renumber != nullptr && m_Records[last].group != nullptr)
        renumber(m_Records[last].group, index);
    m_Records[index] = m_Records[last];
    m_Records.pop_back();
    for (CameraState* s : m_States)
    {
        s->masks[index] = s->masks[last];
        s->fades[index] = s->fades[last];
        s->masks.pop_back();
        s->fades.pop_back();
    }
}

LODCameraData LODGroupManager::GetCameraLODData(const LODCameraParameters& parameters, const Camera* camera, float deltaTime)
{
    CameraState* state = nullptr;
    for (CameraState* s : m_States)
        if (s->camera == camera)
        {
            state = s;
            break;
        }
    if (state == nullptr)
    {
        // A null camera is a key like any other. The new state starts with empty masks, so an
        // animated group's first selection snaps to its level.
        state = ORVEX_NEW(CameraState, m_Label)(CameraState{ camera, 0.0, dynamic_array<uint8_t>(m_Label), dynamic_array<float>(m_Label) });
        state->masks.resize_initialized(m_Records.size(), 0);
        state->fades.resize_initialized(m_Records.size(), 0.0f);
        m_States.push_back(state);
    }
    const double now = lodmanager_detail::s_Clock();
    // Within the millisecond the stored selection is returned even for other parameters, which
    // also keeps animated fades from advancing twice in a frame.
    if (now - state->lastUpdate > 0.001)
    {
        state->lastUpdate = now;
        ComputeCameraLOD(parameters, *state, deltaTime);
    }
    // The pointers lead into the state's own arrays: fetch them again after Add, Remove or Clear,
    // and drop them once the state is expired or forgotten.
    return LODCameraData{ state->masks.data(), state->fades.data(), static_cast<uint32_t>(m_Records.size()) };
}

void LODGroupManager::ExpireCameraStates()
{
    const double now = lodmanager_detail::s_Clock();
    for (size_t i = 0; i < m_States.size();)
    {
        if (now - m_States[i]->lastUpdate > m_FadeDuration)
        {
            ORVEX_DELETE(m_States[i], m_Label);
            // The last state fills the hole and i stays, so the moved state is checked too. Order
            // is free, as states are found by camera.
            m_States[i] = m_States.back();
            m_States.pop_back();
        }
        else
            ++i;
    }
}

// States are keyed by address, so a new camera at a destroyed one's address would otherwise
// inherit its masks and fades.
void LODGroupManager::ForgetCamera(const Camera* camera)
{
    for (size_t i = 0; i < m_States.size(); ++i)
        if (m_States[i]->camera == camera)
        {
            ORVEX_DELETE(m_States[i], m_Label);
            m_States[i] = m_States.back();
            m_States.pop_back();
            return;
        }
}

void LODGroupManager::ComputeCameraLOD(const LODCameraParameters& parameters, CameraState& state, float deltaTime)
{
    float k;
    if (parameters.orthographic)
        k = parameters.orthographicSize;
    else
    {
        const float a = parameters.fieldOfView / 360.0f * 2.0f * 3.1415927f * 0.5f;
        k = static_cast<float>(std::tan(static_cast<double>(a)));
    }
    // Full view height at distance 1, divided by the bias. A 60 degree view gives k = 0.57735 and
    // c = 1.1547, so a group 10 away has metric 11.547.
    const float c = (k + k) / m_LODBias;
    state.fades[0] = 0.0f;
    // The cap keeps the shift inside eight bits. For a higher level SelectLOD takes the cull
    // branch before it uses the mask.
    const uint8_t startMask = static_cast<uint8_t>(1u << std::min(m_MaximumLODLevel, 7));
    const float step = deltaTime / m_FadeDuration;
    for (size_t r = 1; r < m_Records.size(); ++r)
    {
        const LODGroupRecord& record = m_Records[r];
        // In an orthographic view distance does not change the size on screen, so the metric is
        // the same for each record.
        float metric = c;
        if (!parameters.orthographic)
        {
            const Vector3f d = record.worldReferencePoint - parameters.cameraPosition;
            metric = std::sqrt(c * c * (d.x * d.x + d.y * d.y + d.z * d.z));
        }
        SelectLOD(record, m_MaximumLODLevel, startMask, state.masks[r], state.fades[r], metric, step);
    }
}

// state and fade carry the previous selection in, which animated fades continue from. mask must be
// the bit of level s, since the two advance together.
void LODGroupManager::SelectLOD(const LODGroupRecord& r, int32_t s, uint8_t mask, uint8_t& state, float& fade, float m, float step)
{
    using namespace lodmanager_detail;
    if (r.forcedMask != 0)
    {
        state = static_cast<uint8_t>(r.forcedMask);
        fade = 0.0f;
        return;
    }
    // Beyond the last level an animated group rests on C, the bit after its last level, and not on
    // 0. With three levels it goes 0b0100, 0b1100, 0b1000; on return StepAnimatedFade recognises C
    // as the next level and fades the last one in.
    if (s >= r.levelCount || m >= r.largestThreshold)
    {
        const bool animated = r.levelCount > 0 && IsAnimatedMarker(r.fades[r.levelCount - 1]);
        const uint8_t L = static_cast<uint8_t>(r.levelCount > 0 ? 1u << (r.levelCount - 1) : 0u);
        const uint8_t C = static_cast<uint8_t>(r.levelCount < 8 ? 1u << r.levelCount : 0u);
        if (animated && step > 0.0f)
        {
            if (state == L)
            {
                state = static_cast<uint8_t>(C | L);
                fade = 1.0f;
            }
            else if (state == (C | L))
            {
                fade -= step;
                if (!(fade > 0.0f))
                {
                    state = C;
                    fade = 0.0f;
                }
            }
            else
            {
                state = C;
                fade = 0.0f;
            }
        }
        else if (animated)
        {
            state = C;
            fade = 0.0f;
        }
        else
        {
            state = 0;
            fade = 0.0f;
        }
        return;
    }
    for (int32_t i = s; i < r.levelCount; ++i, mask = static_cast<uint8_t>(mask << 1))
    {
        const float threshold = r.thresholds[i];
        if (m >= threshold)
            continue;
        const uint32_t f = r.fades[i];
        const float band = AsFloat(f);
        if (f != 0 && (f & 0x80000000u) == 0 && band > 0.0f)
        {
            if (threshold - m < band)
            {
                state = static_cast<uint8_t>(mask | (mask << 1));
                // Falls from 1 at the band's start to 0 at the threshold.
                fade = (threshold - m) / band;
            }
            else
            {
                state = mask;
                fade = 0.0f;
            }
        }
        else if (f == kLODFadePercentage)
        {
            state = mask;
            // Level 0 starts at height 1, where the threshold would be worldSize. Closer than that
            // the fade turns negative, and CalculateLODFade clamps it to 0.
            const float previous = i == 0 ? r.worldSize : r.thresholds[i - 1];
            fade = (m - previous) / (threshold - previous);
        }
        else if (IsAnimatedMarker(f))
        {
            if (!StepAnimatedFade(f, mask, state, fade, step))
            {
                state = mask;
                fade = 0.0f;
            }
        }
        else
        {
            state = mask;
            fade = 0.0f;
        }
        return;
    }
    // Reached when the largest threshold belongs to a level below s and the metric is past the
    // remaining ones.
    state = 0;
    fade = 0.0f;
}

float CalculateLODFade(uint8_t r, uint8_t b, float f)
{
    const int bits = std::popcount(static_cast<unsigned>(b));
    if (bits == 1)
        return f < 0.0f ? 0.0f : -f;
    // A renderer in both levels is drawn without a fade, as is one whose group mask is empty.
    if ((r & b) == b || bits > 2)
        return 0.0f;
    // Exactly 0.5 goes to the lower range, so the pair gets 0.499 and 0.501.
    const float g = f > 0.5f ? std::clamp(f, 0.501f, 0.999f) : std::clamp(f, 0.001f, 0.499f);
    const uint8_t lower = static_cast<uint8_t>(b & -b);
    return (r & lower) != 0 ? g : 1.0f - g;
}

LODGroupManager* GetLODGroupManager() { return lodmanager_detail::s_Global; }

void CreateLODGroupManager()
{
    if (lodmanager_detail::s_Global == nullptr)
        lodmanager_detail::s_Global = ORVEX_NEW(LODGroupManager, kMemRenderer)(kMemRenderer);
}

void DestroyLODGroupManager()
{
    ORVEX_DELETE(lodmanager_detail::s_Global, kMemRenderer);
    lodmanager_detail::s_Global = nullptr;
}

void InstallLODGroupQualityServices()
{
    QualitySettingsServices services = GetQualitySettingsServices();
    // The services look the global manager up at each call, so it may be created or destroyed
    // after they are installed.
    services.lodGroupManagerExists = [] { return GetLODGroupManager() != nullptr; };
    services.setLODBias = [](float bias) {
        if (LODGroupManager* m = GetLODGroupManager())
            m->SetLODBias(bias);
    };
    services.setMaximumLODLevel = [](int32_t level) {
        if (LODGroupManager* m = GetLODGroupManager())
            m->SetMaximumLODLevel(level);
    };
    SetQualitySettingsServices(services);
}
