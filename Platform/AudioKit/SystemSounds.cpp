/*
 * Counts plays per sound ID in a process-wide map, with one mutex guarding both the increment and
 * the lookup.
 */
#include "Platform/AudioKit/SystemSounds.h"

#include <map>
#include <mutex>

namespace audiokit
{
namespace systemsounds_detail
{
std::mutex s_Mutex;
std::map<uint32_t, int32_t> s_Plays;
} // namespace systemsounds_detail

void PlaySystemSound(uint32_t soundID)
{
    using namespace systemsounds_detail;
    std::lock_guard<std::mutex> lock(s_Mutex);
    ++s_Plays[soundID];
}

int32_t GetSystemSoundPlayCount(uint32_t soundID)
{
    using namespace systemsounds_detail;
    std::lock_guard<std::mutex> lock(s_Mutex);
    // find, unlike operator[], adds no entry for an unplayed ID.
    const auto found = s_Plays.find(soundID);
    return found != s_Plays.end() ? found->second : 0;
}
} // namespace audiokit
