// The audio kit's own records, shared by its .cpp files: the memory hooks and the kit's
// containers, files, decoders, sounds, voices, units, groups, reverb spheres and the system.
// Locking: every field below marked "kit lock" belongs to SystemImpl::m_Lock, which the calling
// thread takes for each call and the mixer takes for each block. Stream rings have their own
// short lock; user data slots, the DSP clock and the output format are atomics that any thread
// reads without a lock.
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace akit
{
// ---- memory ------------------------------------------------------------------------------------
void* Alloc(size_t size, FMOD_MEMORY_TYPE type);
void* Realloc(void* pointer, size_t size, FMOD_MEMORY_TYPE type);
void Free(void* pointer, FMOD_MEMORY_TYPE type);
// Counts the systems alive, so that Memory_Initialize refuses hooks once memory was handed out.
void NoteSystemCreated();
void NoteSystemReleased();

template <class T>
struct KitAllocator
{
    typedef T value_type;
    KitAllocator() = default;
    template <class U>
    KitAllocator(const KitAllocator<U>&) {}
    T* allocate(size_t n)
    {
        void* p = Alloc(n * sizeof(T), FMOD_MEMORY_NORMAL);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { Free(p, FMOD_MEMORY_NORMAL); }
    template <class U>
    bool operator==(const KitAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const KitAllocator<U>&) const { return false; }
};
template <class T>
using Vector = std::vector<T, KitAllocator<T>>;

template <class T, class... A>
T* New(A&&... args)
{
    void* p = Alloc(sizeof(T), FMOD_MEMORY_NORMAL);
    return p ? new (p) T(std::forward<A>(args)...) : nullptr;
}
template <class T>
void Delete(T* p)
{
    if (p)
    {
        p->~T();
        Free(p, FMOD_MEMORY_NORMAL);
    }
}

// A block of floats under one memory type, freed with the owner.
struct FloatBuffer
{
    float* data = nullptr;
    size_t count = 0;
    FMOD_MEMORY_TYPE type = FMOD_MEMORY_DSP_BUFFER;
    FloatBuffer() = default;
    FloatBuffer(const FloatBuffer&) = delete;
    FloatBuffer& operator=(const FloatBuffer&) = delete;
    ~FloatBuffer() { Reset(); }
    bool Resize(size_t n); // zeroed; false when memory is short
    void Reset();
    void Zero() { if (data) std::memset(data, 0, count * sizeof(float)); }
};

int BytesPerSample(FMOD_SOUND_FORMAT format); // 0 for compressed formats
bool IsPCMFormat(FMOD_SOUND_FORMAT format);
int SpeakerModeChannels(FMOD_SPEAKERMODE mode);
FMOD_SPEAKERMODE SpeakerModeForChannels(int channels);
float MillibelsToGain(float mb); // -10000 and below: 0
// A vector that is absent (null) or finite in all three parts: positions and directions that
// reach the mixer, where one NaN would silence (or deafen) the whole mix for good.
inline bool FiniteOrNull(const FMOD_VECTOR* v)
{
    return v == nullptr || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}
void ConvertToFloat(const void* source, FMOD_SOUND_FORMAT format, size_t values, float* destination);

// ---- files -------------------------------------------------------------------------------------
struct FileHooks
{
    FMOD_FILE_OPENCALLBACK open = nullptr;
    FMOD_FILE_CLOSECALLBACK close = nullptr;
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
    void* name = nullptr; // the user callbacks' "name" (the creation record may pass an object)
    bool IsSet() const { return open != nullptr && read != nullptr; }
};

// Bytes shared by every reader of one in-memory sound.
struct SharedBytes
{
    std::atomic<int> references{ 1 };
    unsigned char* bytes = nullptr;
    size_t size = 0;
    bool owned = false;
    static SharedBytes* Copy(const void* data, size_t size);
    static SharedBytes* Wrap(const void* data, size_t size); // caller keeps the bytes alive
    void AddRef() { references.fetch_add(1, std::memory_order_relaxed); }
    void Release();
};

// A readable window [offset, offset + length) of a plain file, a file reached through hooks, or
// memory. Not thread-safe: one reader at a time.
class KitFile
{
public:
    enum Kind
    {
        kPlain,
        kHooks,
        kMemory,
    };
    ~KitFile();
    static FMOD_RESULT OpenPlain(const char* path, uint64_t offset, uint64_t length, KitFile** out);
    // `nameIsText`: the name is a path the file keeps a copy of (the system's hooks); otherwise
    // it is whatever the creation record's callbacks take for a name, kept as a pointer.
    static FMOD_RESULT OpenHooks(const FileHooks& hooks, const char* name, bool nameIsText, void* userData, uint64_t offset,
                                 uint64_t length, KitFile** out);
    static FMOD_RESULT OpenMemory(SharedBytes* bytes, uint64_t offset, uint64_t length, KitFile** out);
    // A second, independent reader of a window inside this one.
    FMOD_RESULT OpenWindow(uint64_t offset, uint64_t length, KitFile** out) const;

    size_t Read(void* destination, size_t bytes); // short at the window's end or on failure
    bool Seek(uint64_t position);                 // within the window
    uint64_t Tell() const { return m_Position; }
    uint64_t Size() const { return m_Length; }
    FMOD_RESULT LastError() const { return m_Error; } // what stopped the last short read
    // Reads the whole window into memory (capped), for decoders that need it at once.
    bool ReadAll(Vector<unsigned char>& out, size_t cap);

    KitFile() = default; // through the Open functions

private:
    Kind m_Kind = kPlain;
    void* m_Handle = nullptr; // FILE* or the hook's handle
    void* m_HookUserData = nullptr; // what the open callback handed back
    void* m_OpenUserData = nullptr; // what it was given
    FileHooks m_Hooks;
    bool m_NameIsText = false;
    SharedBytes* m_Bytes = nullptr;
    Vector<char> m_Name;
    uint64_t m_Base = 0;
    uint64_t m_Length = 0;
    uint64_t m_Position = 0;
    uint64_t m_HandlePosition = ~0ull; // where the underlying handle stands, ~0 unknown
    FMOD_RESULT m_Error = FMOD_OK;
};

// ---- decoders ----------------------------------------------------------------------------------
struct DecodedFormat
{
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT codec = FMOD_SOUND_FORMAT_NONE; // what the data is (PCM formats or compressed)
    FMOD_SOUND_FORMAT storage = FMOD_SOUND_FORMAT_PCM16; // what a decoded sample keeps in memory
    int channels = 0;
    int rate = 0;
    uint64_t frames = 0;     // 0 with lengthKnown false: read until the end
    bool lengthKnown = false;
    bool hasLoop = false;
    uint32_t loopStart = 0, loopEnd = 0; // frames, end exclusive
};

class Decoder
{
public:
    virtual ~Decoder() = default;
    // Frames read into `destination`, as `storage` values or floats; 0 at the end; -1 on failure.
    virtual int64_t Read(void* destination, uint32_t frames, bool asFloat) = 0;
    virtual bool Seek(uint64_t frame) = 0;
    DecodedFormat format;
    FMOD_RESULT error = FMOD_OK;
};

struct UserSoundSource
{
    FMOD_SOUND* sound = nullptr;
    FMOD_SOUND_PCMREADCALLBACK read = nullptr;
    FMOD_SOUND_PCMSETPOSCALLBACK setPosition = nullptr;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    int channels = 1;
    int rate = 44100;
    uint64_t frames = 0;
    uint32_t chunkFrames = 0;
};

// Opens the decoder for one codec (file is taken on success). Types: WAV, AIFF, RAW, OGGVORBIS,
// MPEG, the four tracker types and USER are handled here; the container by SubsoundContainer.
FMOD_RESULT OpenDecoder(FMOD_SOUND_TYPE type, KitFile* file, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, Decoder** out);
Decoder* OpenUserDecoder(const UserSoundSource& source);
Decoder* OpenPCMDecoder(KitFile* file, FMOD_SOUND_FORMAT format, int channels, int rate, FMOD_SOUND_TYPE reportAs);
// What the first bytes say: a type, or UNKNOWN.
FMOD_SOUND_TYPE DetectType(const unsigned char* head, size_t size, uint64_t fileSize);

// ---- sounds ------------------------------------------------------------------------------------
struct SystemImpl;
struct SoundImpl;
struct DSPImpl;
struct ChannelGroupImpl;

// The ring of decoded floats between the stream thread (or the stepped mixer) and the voice.
struct StreamState
{
    Decoder* decoder = nullptr; // used by whoever fills the ring, under fillLock
    std::mutex fillLock;        // held while decoding into the ring
    std::mutex ringLock;        // short: ring indices and flags
    FloatBuffer ring;
    uint32_t capacity = 0; // frames
    uint32_t readIndex = 0, count = 0;
    bool endOfData = false; // the decoder reached its end and does not loop
    uint32_t generation = 0; // bumped by a seek; chunks of an older generation are dropped
    bool seekPending = false;
    uint64_t seekFrame = 0;
    uint64_t decodePosition = 0; // fill side: the next frame the decoder gives
    bool loop = false;           // the playing channel's loop flag
    uint64_t limit = 0;          // frames the stream ends at (0: the decoder's own end)
    bool failed = false;
    bool touched = false; // a channel has played it since it was opened (kit lock)
    FloatBuffer chunk;    // fill side scratch
};

struct SoundImpl : public FMOD::Sound
{
    SystemImpl* system = nullptr;
    SoundImpl* parent = nullptr;
    Vector<SoundImpl*> subsounds;
    std::atomic<int> openState{ FMOD_OPENSTATE_READY };
    FMOD_RESULT openResult = FMOD_OK;
    FMOD_MODE mode = 0;
    DecodedFormat format;
    FMOD_SOUND_FORMAT reported = FMOD_SOUND_FORMAT_PCM16;
    uint32_t frames = 0;
    uint64_t rawBytes = 0;
    void* data = nullptr; // sample data in format.storage, frames * channels values
    size_t dataBytes = 0;
    uint32_t loopStart = 0, loopEnd = 0; // end exclusive
    StreamState* stream = nullptr;
    // A container's stream subsounds open their decoder and ring when first played, so that a
    // table of thousands costs nothing until one plays: the container keeps its file, each
    // subsound where its bytes lie.
    KitFile* containerFile = nullptr;
    bool streamPending = false;
    uint64_t windowOffset = 0, windowLength = 0; // in the container's file
    bool windowVorbis = false;
    std::atomic<void*> userData{ nullptr };
    UserSoundSource user;
    bool isUser = false;
    int playingVoice = -1; // a stream's one channel (voice index), kit lock
    // lock/unlock staging
    unsigned char* staged = nullptr;
    unsigned int stagedOffset = 0, stagedLength = 0;

    bool IsStream() const { return stream != nullptr; }
    bool Ready() const { return openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_READY; }
};

// ---- voices ------------------------------------------------------------------------------------
enum
{
    kMaxOutputChannels = 8,
    kMaxSourceChannels = 16,
    kStreamHistory = 4,
};

struct Voice
{
    uint32_t generation = 0; // 0: free
    bool ended = false;      // no longer heard; the end callback is due
    bool endReported = false; // the end callback is under way (System::update)
    bool stopped = false;    // ended by stop(), or released sound
    uint64_t order = 0;
    int index = 0;
    SoundImpl* sound = nullptr;
    DSPImpl* dsp = nullptr; // a unit played as the voice's source
    ChannelGroupImpl* group = nullptr;
    int sourceChannels = 1;
    // Playback position: sample frames in 32.32 fixed point (streams: from the stream's start).
    int64_t position = 0;
    float frequency = 48000.0f;
    float volume = 1.0f, pan = 0.0f;
    bool mute = false, paused = true;
    int priority = 128;
    FMOD_MODE mode = FMOD_LOOP_OFF | FMOD_2D;
    unsigned int delayWords[4][2] = {};
    bool delaySet[4] = {};
    // 3D
    FMOD_VECTOR position3D{}, velocity3D{}, cone{ 0.0f, 0.0f, 1.0f };
    float minDistance = 1.0f, maxDistance = 10000.0f, panLevel = 1.0f, spread = 0.0f, dopplerLevel = 1.0f;
    float rolloffGain = 1.0f, pan3D = 0.0f, doppler = 1.0f, distance = 0.0f;
    FMOD_REVERB_CHANNELPROPERTIES reverb{ 0, 0, 0, nullptr };
    FMOD_CHANNEL_CALLBACK callback = nullptr;
    void* userData = nullptr;
    bool isVirtual = false, reportedVirtual = false;
    float audibility = 1.0f;
    // Mixer side.
    float gains[kMaxSourceChannels * kMaxOutputChannels] = {};
    bool gainsValid = false;
    uint64_t streamRead = 0; // frames taken from the stream ring (or the played unit)
    int historyFrames = 0;
    float history[kStreamHistory * kMaxSourceChannels] = {};
    float* cache = nullptr; // this block's rendered output when it also feeds the reverb

    bool Playing() const { return generation != 0 && !ended; }
};

// ---- units -------------------------------------------------------------------------------------
struct ConnectionImpl : public FMOD::DSPConnection
{
    DSPImpl* input = nullptr;  // the unit that is read
    DSPImpl* output = nullptr; // the unit that reads it
    float mix = 1.0f;
    float appliedMix = 1.0f; // mixer side, for ramps
};

class Effect
{
public:
    virtual ~Effect() = default;
    virtual void Process(const float* in, float* out, uint32_t frames, int channels) = 0;
    virtual void Reset() = 0;
    virtual void Prepare(int rate, int channels, uint32_t maxFrames) = 0; // buffers; may allocate
    virtual void ParametersChanged() = 0;
    float values[16] = {};
    int rate = 48000;
};

struct ParameterRange
{
    float min, max, defaultValue;
    const char* name;
    const char* label;
};
int BuiltinParameterCount(FMOD_DSP_TYPE type);
const ParameterRange* BuiltinParameters(FMOD_DSP_TYPE type);
Effect* CreateBuiltinEffect(FMOD_DSP_TYPE type); // null for the mixer and unknown types
bool IsBuiltinType(FMOD_DSP_TYPE type);

struct DSPImpl : public FMOD::DSP
{
    SystemImpl* system = nullptr;
    FMOD_DSP_TYPE type = FMOD_DSP_TYPE_UNKNOWN;
    FMOD_DSP_DESCRIPTION description{}; // custom units
    bool custom = false;
    FMOD_DSP_STATE state{};
    char name[32] = {};
    Vector<ConnectionImpl*> inputs;  // kit lock
    Vector<ConnectionImpl*> outputs; // kit lock
    bool active = true, bypass = false;
    std::atomic<void*> userData{ nullptr };
    ChannelGroupImpl* mixerOf = nullptr; // the group this is the mixing unit of
    ChannelGroupImpl* chainOf = nullptr; // the group whose chain holds it
    bool isReverbUnit = false, isOutputUnit = false;
    Effect* effect = nullptr;
    Vector<float> parameters; // built-in units' values
    int playingVoice = -1;    // the channel playing it
    // Mixer side.
    uint64_t stamp = 0;
    float* result = nullptr;
    FloatBuffer in, out;
    float appliedGain = 1.0f; // a group's volume, ramped
    int GeneratorChannels() const;
};

// ---- groups and reverb spheres ---------------------------------------------------------------------
struct ChannelGroupImpl : public FMOD::ChannelGroup
{
    SystemImpl* system = nullptr;
    char name[64] = {};
    ChannelGroupImpl* parent = nullptr;
    Vector<ChannelGroupImpl*> children;
    Vector<int> voices; // voice indices in joining order
    DSPImpl* mixer = nullptr;
    DSPImpl* head = nullptr;
    float volume = 1.0f, audibilityFactor = 1.0f, pitch = 1.0f;
    bool mute = false;
    void* userData = nullptr;
    // The audibility factor tells the voice ordering how loud the group is made elsewhere (by
    // a unit in its chain): it counts toward audibility only, never toward the mix.
    float Gain() const { return mute ? 0.0f : volume; }
    // This group's gain times every group's above it.
    float ChainGain() const
    {
        float gain = 1.0f;
        for (const ChannelGroupImpl* group = this; group; group = group->parent)
            gain *= group->Gain();
        return gain;
    }
    float ChainAudibility() const
    {
        float gain = 1.0f;
        for (const ChannelGroupImpl* group = this; group; group = group->parent)
            gain *= group->Gain() * group->audibilityFactor;
        return gain;
    }
};

struct ReverbImpl : public FMOD::Reverb
{
    SystemImpl* system = nullptr;
    FMOD_VECTOR position{};
    float minDistance = 0.0f, maxDistance = 0.0f;
    FMOD_REVERB_PROPERTIES properties{};
    bool active = true;
    void* userData = nullptr;
};

// ---- outputs -------------------------------------------------------------------------------------
class Output
{
public:
    virtual ~Output() = default;
    virtual FMOD_RESULT Start() = 0;
    virtual void Stop() = 0;
};
Output* CreateSDLOutput(SystemImpl* system, int driver);
Output* CreateTimedOutput(SystemImpl* system, const char* wavPath); // no sound, or a WAV file
class WavWriter;
WavWriter* OpenWavWriter(const char* path, int rate, int channels);
void WriteWav(WavWriter* writer, const float* frames, uint32_t count);
void CloseWavWriter(WavWriter* writer);

// SDL device enumeration (not headless). Count is 0 when SDL audio cannot start.
int SDLDeviceCount();
bool SDLDeviceName(int index, char* name, int length);
bool SDLDeviceChannels(int index, int* channels, int* rate);
void SDLWatchDevices(SystemImpl* system, bool watch);

// ---- threads ---------------------------------------------------------------------------------------
// One worker thread that runs queued jobs in order (the loader), or a job every few
// milliseconds (the stream thread).
class Worker
{
public:
    typedef void (*Job)(void* argument);
    Worker(const char* name, Job periodic, void* periodicArgument, int periodMilliseconds);
    ~Worker();
    void Queue(Job job, void* argument);
    void Wake();

private:
    static void* Entry(void* self);
    void Run();
    Thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    struct Item
    {
        Job job;
        void* argument;
    };
    Vector<Item> m_Queue;
    bool m_Quit = false;
    Job m_Periodic;
    void* m_PeriodicArgument;
    int m_Period;
};

// ---- the system ------------------------------------------------------------------------------------
struct SystemImpl : public FMOD::System
{
    SystemImpl();
    ~SystemImpl();

    int slot = -1;
    Mutex m_Lock;

    // update()'s lists of the frame, kept for their room. An update started while another
    // holds them (a callback updating again, another thread) uses lists of its own.
    struct UpdateEvent
    {
        FMOD::Channel* channel;
        FMOD_CHANNEL_CALLBACK callback;
        int type;
    };
    struct UpdateRolloff
    {
        FMOD::Channel* channel;
        float distance;
        float gain;
    };
    akit::Vector<UpdateEvent> updateEvents;
    akit::Vector<UpdateRolloff> updateRolloffs;
    akit::Vector<akit::Voice*> updateCandidates;
    std::atomic<bool> updateListsTaken{ false };

    // Configuration (kit lock).
    FMOD_OUTPUTTYPE outputType = FMOD_OUTPUTTYPE_AUTODETECT;
    int driver = 0;
    int softwareChannels = 64;
    int requestedRate = 48000;
    int requestedOutputChannels = 0;
    int maxInputChannels = 6;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    unsigned int requestedBufferLength = 1024;
    int numBuffers = 4;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    FileHooks fileHooks;
    FMOD_SYSTEM_CALLBACK systemCallback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    void* userData = nullptr;

    // The running format, readable without the lock.
    std::atomic<int> rate{ 48000 };
    std::atomic<int> outputChannels{ 2 };
    std::atomic<unsigned int> bufferLength{ 1024 };
    std::atomic<uint64_t> dspClock{ 0 };
    std::atomic<bool> devicesChanged{ false };

    bool initialized = false;
    bool stepped = false;
    FMOD_OUTPUTTYPE runningOutput = FMOD_OUTPUTTYPE_NOSOUND;
    Output* output = nullptr;
    WavWriter* steppedWav = nullptr;
    Worker* loader = nullptr;
    Worker* streamer = nullptr;

    // Objects (kit lock).
    Vector<Voice> voices;
    uint64_t voiceOrder = 0;
    ChannelGroupImpl* master = nullptr;
    Vector<ChannelGroupImpl*> groups;
    Vector<DSPImpl*> dsps;
    Vector<SoundImpl*> sounds;
    Vector<ReverbImpl*> reverbs;
    DSPImpl* outputUnit = nullptr;
    DSPImpl* reverbUnit = nullptr;
    float reverbWetScale = 0.0f;

    // Streams that need filling (streamsLock; taken after the kit lock, never before it).
    std::mutex streamsLock;
    Vector<SoundImpl*> streams;

    FMOD_VECTOR listenerPosition{}, listenerVelocity{}, listenerForward{ 0.0f, 0.0f, 1.0f }, listenerUp{ 0.0f, 1.0f, 0.0f };

    // Mixer side (kit lock).
    uint64_t stamp = 0;
    FloatBuffer scratch;     // source frames of one voice chunk
    FloatBuffer voiceCaches; // voices that also feed the reverb, one block each
    FloatBuffer reverbSend;  // what the voices send to the reverb unit this block

    // Kit lock held.
    Voice* FindVoice(const FMOD::Channel* channel);
    static FMOD::Channel* HandleOf(const SystemImpl* system, const Voice& voice);
    FMOD_RESULT CreateGroup(const char* name, ChannelGroupImpl** out);
    FMOD_RESULT CreateUnit(FMOD_DSP_TYPE type, const FMOD_DSP_DESCRIPTION* description, DSPImpl** out);
    bool PrepareUnit(DSPImpl* unit); // buffers at the running format
    void DestroyUnit(DSPImpl* unit);
    void DestroyGroup(ChannelGroupImpl* group, bool reparent);
    void DestroySound(SoundImpl* sound);
    void EndVoice(Voice& voice, bool stopped);
    void FreeVoice(Voice& voice);
    void SetVoiceGroup(Voice& voice, ChannelGroupImpl* group);
    FMOD_RESULT StartVoice(SoundImpl* sound, DSPImpl* dsp, bool paused, FMOD::Channel** channel);
    void CloseLocked();
    bool PrepareMixBuffers();

    // Mixing: one block into `destination` (interleaved), under the kit lock.
    void MixBlock(float* destination);
    // Fills every stream ring (the stream thread, or the stepped mixer before each block).
    void FillStreams();
};

// Graph edits (kit lock).
FMOD_RESULT Connect(DSPImpl* output, DSPImpl* input, float mix, ConnectionImpl** out);
void Disconnect(ConnectionImpl* connection);
void DisconnectAll(DSPImpl* unit, bool inputs, bool outputs);
void RemoveFromChain(DSPImpl* unit);
FMOD_RESULT AttachGroup(ChannelGroupImpl* parent, ChannelGroupImpl* child);

// Sounds (Sound.cpp).
FMOD_RESULT CreateSound(SystemImpl* system, const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundImpl** out);
// Opens the stream of a container subsound that has not played yet (caller's thread, no kit
// lock); FMOD_OK at once for every other sound.
FMOD_RESULT OpenPendingStream(SoundImpl* sound);
// Kit lock held: the sound's channels end and it leaves the system's list. FreeSound then frees
// it, with or without the kit lock (it may wait for the stream thread).
void DetachSound(SystemImpl* system, SoundImpl* sound);
void FreeSound(SoundImpl* sound);
void FillStream(SoundImpl* sound, bool inline_); // one fill of the ring
void SeekStream(SoundImpl* sound, uint64_t frame);
uint32_t ReadStream(SoundImpl* sound, float* destination, uint32_t frames, bool* endOfData);
void ReleaseStreamState(SoundImpl* sound);
// The mixer (Mixer.cpp): renders, or for a virtual voice only advances, `count` frames.
void RenderFrames(SystemImpl& system, Voice& voice, float* destination, uint32_t count, bool mix);

// Reverb (Effects.cpp): the blend of every active sphere at the listener, written to the unit.
void ApplyReverbSpheres(SystemImpl* system);

SystemImpl* SystemFromSlot(int slot);
} // namespace akit
