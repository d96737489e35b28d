// Audio mixers as far as the audio manager and the sources walk them: the manager keeps the list
// and updates each mixer every frame with the scaled or unscaled frame time (update mode 0 or
// not), and releases their runtimes before the kit closes. The mixer assets themselves come with
// the mixer runtime; until then no mixer exists, the list stays empty and sources route to the
// manager's groups. Main thread.
#pragma once

#include <cstdint>

class AudioMixer
{
public:
    void Update(float /*deltaTime*/) {}
    int32_t GetUpdateMode() const { return 0; }
    void ReleaseRuntime() {}
};
