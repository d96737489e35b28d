/*
 * Builds one shared table that names each humanoid animation channel and maps the CRC32 of a name
 * back to its channel number. BuildHumanoidCurveNames must run before the lookups; it fills the
 * names in channel order, then hashes and sorts them. Names stay indexed by channel while the
 * identifiers are sorted separately, so a lookup goes from hash to channel to name. Releasing
 * drops the names and lets the table be built again.
 */
#include "Runtime/AnimationEvaluation/HumanoidCurveNames.h"

#include "Runtime/AnimationEvaluation/Crc32.h"
#include "Runtime/AnimationEvaluation/HumanPose.h"
#include "Runtime/Core/DynamicArray.h"

#include <algorithm>

namespace vudarav
{
namespace humanoidcurves_detail
{
struct ChannelID
{
    uint32_t channel;
    uint32_t id;
};

struct Table
{
    dynamic_array<core::string> names{kMemAnimation};
    ChannelID ids[kHumanoidChannelCount] = {};
    bool built = false;
};

Table& GetTable()
{
    static Table table;
    return table;
}

const char* const kAxes[4] = {".x", ".y", ".z", ".w"};
const int kGoalBone[human::kLastGoal] = {human::kLeftFoot, human::kRightFoot, human::kLeftHand, human::kRightHand};

// Writes seven names and advances the caller's index past them. The groups run back to back, so
// Motion takes channels 0-6, Root 7-13, and the second goal's last entry is 14 + 7 + 6 = 27.
void AddTransformGroup(dynamic_array<core::string>& names, size_t& at, const char* prefix)
{
    for (int i = 0; i < 3; ++i)
    {
        names[at] = prefix;
        names[at] += "T";
        names[at++] += kAxes[i];
    }
    for (int i = 0; i < 4; ++i)
    {
        names[at] = prefix;
        names[at] += "Q";
        names[at++] += kAxes[i];
    }
}
} // namespace humanoidcurves_detail

using namespace humanoidcurves_detail;

void BuildHumanoidCurveNames()
{
    Table& table = GetTable();
    if (table.built)
        return;
    // The order of the blocks below defines the channel numbers, so reordering them renumbers
    // every channel that moves.
    dynamic_array<core::string>& names = table.names;
    names.resize(kHumanoidChannelCount);
    size_t at = 0;
    AddTransformGroup(names, at, "Motion");
    AddTransformGroup(names, at, "Root");
    for (int goal = 0; goal < human::kLastGoal; ++goal)
        AddTransformGroup(names, at, GetBoneName(kGoalBone[goal]));
    for (int muscle = 0; muscle < human::kLastDoF; ++muscle)
        names[at++] = GetMuscleName(muscle);
    for (const char* side : {"LeftHand.", "RightHand."})
        for (int finger = 0; finger < 5; ++finger)
            for (int part = 0; part < 4; ++part)
            {
                names[at] = side;
                names[at] += GetFingerName(finger);
                names[at] += ".";
                names[at++] += GetFingerMuscleName(part);
            }
    for (int tdof = 0; tdof < human::kLastTDoF; ++tdof)
        for (int axis = 0; axis < 3; ++axis)
        {
            names[at] = GetBoneName(GetTDoFBone(tdof));
            names[at] += "TDOF";
            names[at++] += kAxes[axis];
        }

    for (int i = 0; i < kHumanoidChannelCount; ++i)
        table.ids[i] = ChannelID{static_cast<uint32_t>(i), ComputeCRC32(names[i].c_str(), names[i].size())};
    // Stability keeps channels with equal hashes in channel order, so the lowest one is found.
    std::stable_sort(table.ids, table.ids + kHumanoidChannelCount, [](const ChannelID& a, const ChannelID& b) { return a.id < b.id; });
    table.built = true;
}

void ReleaseHumanoidCurveNames()
{
    Table& table = GetTable();
    table.names.clear_dealloc();
    table.built = false;
}

int32_t FindHumanoidCurveIndex(uint32_t id)
{
    const Table& table = GetTable();
    if (!table.built)
        return -1;
    // Sorted by identifier: the first pair with the identifier, as a scan in that order finds it.
    const ChannelID* found = std::lower_bound(table.ids, table.ids + kHumanoidChannelCount, id,
                                              [](const ChannelID& pair, uint32_t value) { return pair.id < value; });
    // The lower bound may be the end or a larger identifier, so both are ruled out before
    // reporting a match.
    return found != table.ids + kHumanoidChannelCount && found->id == id ? static_cast<int32_t>(found->channel) : -1;
}

// The channel is not checked and the table must be built. The reference lasts only until the names
// are released.
const core::string& GetHumanoidCurveName(int channel)
{
    return GetTable().names[channel];
}
} // namespace vudarav
