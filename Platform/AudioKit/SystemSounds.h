// System sounds: the platform's short alert sounds, played by ID. This machine has neither the
// alert-sound set nor a vibration motor (ID 4095), so a play is only recorded, per ID, for the
// callers and tests that must see it was asked for. Any thread.
#pragma once

#include <cstdint>

namespace audiokit
{
// The ID that makes the device vibrate instead of sounding.
constexpr uint32_t kSystemSoundVibrate = 4095;

void PlaySystemSound(uint32_t soundID);
// How often the ID has been played in this process.
int32_t GetSystemSoundPlayCount(uint32_t soundID);
} // namespace audiokit
