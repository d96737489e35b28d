// The 161 humanoid channels a humanoid clip animates (motion and root transforms, four goal
// transforms, 55 muscles, 40 finger muscles, 8 bone translations): their names, built once
// at start-up, and the lookup from a name's CRC-32 to its channel. Build and release on the
// main thread; lookups from any thread once built.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>

namespace vudarav
{
constexpr int kHumanoidChannelCount = 161;
// First channels of the groups; a transform group is T.x, T.y, T.z, Q.x, Q.y, Q.z, Q.w.
constexpr int kMotionChannel = 0;
constexpr int kRootChannel = 7;
constexpr int kGoalChannel = 14; // goal k starts at 14 + 7k
constexpr int kMuscleChannel = 42;
constexpr int kLeftHandChannel = 97;
constexpr int kRightHandChannel = 117;
constexpr int kTDoFChannel = 137;

void BuildHumanoidCurveNames();
void ReleaseHumanoidCurveNames();
// The channel whose name has the identifier, or -1 (also before the table is built).
int32_t FindHumanoidCurveIndex(uint32_t id);
// The name of a channel of the built table.
const core::string& GetHumanoidCurveName(int channel);
} // namespace vudarav
