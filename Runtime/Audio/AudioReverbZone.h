// Reverb zones as far as the audio manager walks them: the manager keeps the list and calls each
// zone every frame, after a restart and before the kit closes. Zones themselves (their reverb
// spheres and properties) come with the reverb filter; until then no zone exists and the list
// stays empty. Main thread.
#pragma once

class AudioReverbZone
{
public:
    void Update() {}
    void Activate() {}
    void ReleaseReverb() {}
};
