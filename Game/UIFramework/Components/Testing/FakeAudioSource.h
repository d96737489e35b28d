// The audio source's script-side natives answered from a record per source, for the tests of the
// game's sound code: what was asked of each source (volume, clip, loop, mute, the one-shots, the
// starts and their delay, pauses).
#pragma once

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "ScriptApi/Audio/Audio.h"

#include <map>
#include <vector>

namespace fakeaudio
{
// The initial values are what a source answers before anything has been set on it.
struct FakeSource
{
    float volume = 1.0f;
    float pitch = 1.0f;
    // Held by reference, so the clip lives as long as the record; the entries of oneShots are bare
    // pointers.
    ScriptRef<ScriptObject> clip;
    bool playing = false;
    bool paused = false;
    bool loop = false;
    bool mute = false;
    // Still -1 when the source was never started; Play sets 0 and PlayDelayed its own delay.
    float delay = -1.0f;
    int32_t stops = 0;
    int32_t starts = 0; // Play and PlayDelayed calls: each starts the clip from its beginning
    std::vector<ScriptObject*> oneShots;
    std::vector<float> volumes; // every volume set, in order
};

// One map for the whole process, keyed by object address. Indexing it creates a default record on
// first use, even for a getter, and records stay until they are erased.
inline std::map<ScriptObject*, FakeSource>& Sources()
{
    static std::map<ScriptObject*, FakeSource> sources;
    return sources;
}

// The plus sign turns each lambda into a plain function pointer. Such lambdas cannot capture, so
// they reach their records through Sources().
inline void InstallFakeSourceNatives()
{
    using scriptapitest::FakeNative;
    FakeNative("OrvexEngine.AudioSource::get_volume()", +[](ScriptObject* s) { return Sources()[s].volume; });
    FakeNative("OrvexEngine.AudioSource::set_volume(System.Single)", +[](ScriptObject* s, float v) {
        Sources()[s].volume = v;
        Sources()[s].volumes.push_back(v);
    });
    FakeNative("OrvexEngine.AudioSource::get_pitch()", +[](ScriptObject* s) { return Sources()[s].pitch; });
    FakeNative("OrvexEngine.AudioSource::set_pitch(System.Single)", +[](ScriptObject* s, float v) { Sources()[s].pitch = v; });
    // The local copy gives the caller a reference of its own through Detach, while the record
    // keeps its clip.
    FakeNative("OrvexEngine.AudioSource::get_clip()", +[](ScriptObject* s) -> ScriptObject* {
        ScriptRef<ScriptObject> clip = Sources()[s].clip;
        return clip.Detach();
    });
    FakeNative("OrvexEngine.AudioSource::set_clip(OrvexEngine.AudioClip)", +[](ScriptObject* s, ScriptObject* c) { Sources()[s].clip = ScriptRef<ScriptObject>(c); });
    FakeNative("OrvexEngine.AudioSource::Play(System.UInt64)", +[](ScriptObject* s, uint64_t) {
        FakeSource& f = Sources()[s];
        f.playing = true;
        f.paused = false;
        f.delay = 0.0f;
        ++f.starts;
    });
    FakeNative("OrvexEngine.AudioSource::PlayDelayed(System.Single)", +[](ScriptObject* s, float d) {
        FakeSource& f = Sources()[s];
        f.playing = true;
        f.paused = false;
        f.delay = d;
        ++f.starts;
    });
    // Every call is counted, even on a source that is not playing. The clip and the last delay
    // stay in the record.
    FakeNative("OrvexEngine.AudioSource::Stop()", +[](ScriptObject* s) {
        ++Sources()[s].stops;
        Sources()[s].playing = false;
        Sources()[s].paused = false;
    });
    // Marks the source paused even if it was not playing; a later start or stop clears the mark.
    FakeNative("OrvexEngine.AudioSource::INTERNAL_CALL_Pause(OrvexEngine.AudioSource)", +[](ScriptObject* s) {
        Sources()[s].playing = false;
        Sources()[s].paused = true;
    });
    // Booleans cross the native boundary as int32_t here, in both directions.
    FakeNative("OrvexEngine.AudioSource::get_isPlaying()", +[](ScriptObject* s) { return int32_t(Sources()[s].playing); });
    // The volume of the one-shot is dropped, and the source does not count as playing because of
    // it.
    FakeNative("OrvexEngine.AudioSource::PlayOneShot(OrvexEngine.AudioClip,System.Single)",
               +[](ScriptObject* s, ScriptObject* c, float) { Sources()[s].oneShots.push_back(c); });
    FakeNative("OrvexEngine.AudioSource::set_loop(System.Boolean)", +[](ScriptObject* s, int32_t v) { Sources()[s].loop = v != 0; });
    FakeNative("OrvexEngine.AudioSource::get_mute()", +[](ScriptObject* s) { return int32_t(Sources()[s].mute); });
    FakeNative("OrvexEngine.AudioSource::set_mute(System.Boolean)", +[](ScriptObject* s, int32_t v) { Sources()[s].mute = v != 0; });
}
} // namespace fakeaudio
