// Fuzz target: arbitrary bytes opened as a sound from memory (detected, and under the container
// suggestion), as a sample, a stream and on the loader thread, then every subsound played for a
// few blocks. The first byte picks the suggestion; the bytes after it are the file. Data that
// lasts more than two minutes is only streamed: decoding it whole (a looping tracker module
// plays its ten-minute cap) costs seconds and shows nothing new.
#include "Platform/AudioKit/AudioKit.h"

#include <chrono>
#include <cstdint>
#include <thread>

namespace
{
FMOD::System* System()
{
    static FMOD::System* system = [] {
        AudioKit::SetHeadless(true);
        AudioKit::SetStepped(true);
        FMOD::System* s = nullptr;
        FMOD::System_Create(&s);
        s->setDSPBufferSize(256, 4);
        s->init(16, 0, nullptr);
        return s;
    }();
    return system;
}

void PlayBriefly(FMOD::System* system, FMOD::Sound* sound)
{
    unsigned int length = 0;
    sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    FMOD::Channel* channel = nullptr;
    if (system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel) == FMOD_OK)
    {
        channel->setFrequency(96000.0f);
        AudioKit::MixBlocks(system, 3, nullptr);
        channel->stop();
    }
    system->update();
}

void Exercise(FMOD::System* system, FMOD::Sound* sound)
{
    int count = 0;
    if (sound->getNumSubSounds(&count) == FMOD_OK && count > 0)
    {
        for (int i = 0; i < count && i < 4; ++i)
        {
            FMOD::Sound* sub = nullptr;
            if (sound->getSubSound(i, &sub) == FMOD_OK)
                PlayBriefly(system, sub);
        }
    }
    else
        PlayBriefly(system, sound);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    FMOD::System* system = System();
    const FMOD_SOUND_TYPE suggested = (data[0] & 1) ? FMOD_SOUND_TYPE_CONTAINER : FMOD_SOUND_TYPE_UNKNOWN;
    const FMOD_MODE modes[] = { FMOD_CREATESTREAM | FMOD_LOOP_NORMAL, FMOD_CREATESAMPLE, FMOD_CREATECOMPRESSEDSAMPLE | FMOD_NONBLOCKING };
    bool decodeWhole = true;
    for (FMOD_MODE mode : modes)
    {
        if (!decodeWhole)
            break;
        FMOD_CREATESOUNDEXINFO ex{};
        ex.cbsize = sizeof(ex);
        ex.length = static_cast<unsigned int>(size - 1);
        ex.suggestedsoundtype = suggested;
        FMOD::Sound* sound = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(data + 1), FMOD_OPENMEMORY | mode, &ex, &sound) != FMOD_OK)
            continue;
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        for (int i = 0; i < 20000 && sound->getOpenState(&state, nullptr, nullptr, nullptr) == FMOD_OK && state == FMOD_OPENSTATE_LOADING; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (state == FMOD_OPENSTATE_READY)
            Exercise(system, sound);
        unsigned int milliseconds = 0;
        if (mode & FMOD_CREATESTREAM)
        {
            int subsounds = 0;
            FMOD::Sound* first = sound;
            if (sound->getNumSubSounds(&subsounds) == FMOD_OK && subsounds > 0)
                sound->getSubSound(0, &first);
            decodeWhole = first->getLength(&milliseconds, FMOD_TIMEUNIT_MS) == FMOD_OK && milliseconds <= 120000;
        }
        sound->release();
    }
    return 0;
}
