// The system: creation, set-up, outputs and drivers, start and close, the per-frame update
// (3D, rolloff, virtual voices, reverb spheres, callbacks), playing sounds and units, and the
// kit's own options and stepped mixing.
#include "Platform/AudioKit/AudioKitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace akit
{
namespace
{
// A slot number travels inside each channel handle from bit 20 up, so this limit has to fit the
// bits HandleOf leaves below the generation.
const int kMaxSystems = 256;
// Null marks a free slot. System_Create claims one and System::release gives it back.
std::atomic<SystemImpl*> s_Systems[kMaxSystems];
// One counter for all systems, so a handle from one system does not match a voice of another until
// the counter has wrapped.
std::atomic<uint32_t> s_Generation{ 0 };
// These two are options for the whole process. System::init reads them, and copies the stepped
// flag into the system.
std::atomic<bool> s_Headless{ false };
std::atomic<bool> s_Stepped{ false };
std::mutex s_WavPathLock;
char s_WavPath[1024] = {};

const size_t kScratchFloats = 65536;

// Zero is skipped when the counter wraps, because a generation of 0 marks a free voice and
// FindVoice refuses it.
uint32_t NextGeneration()
{
    uint32_t g;
    do
        g = s_Generation.fetch_add(1) + 1;
    while (g == 0);
    return g;
}

// Copies the path under its lock, so the caller can use it while another thread sets a new one.
// Returns false when no path is set.
bool WavPath(char* out, size_t size)
{
    std::lock_guard<std::mutex> guard(s_WavPathLock);
    std::snprintf(out, size, "%s", s_WavPath);
    return s_WavPath[0] != '\0';
}

bool HasWavPath()
{
    std::lock_guard<std::mutex> guard(s_WavPathLock);
    return s_WavPath[0] != '\0';
}

// A driver's identifier: 128 bits of FNV-1a over its name, in two halves with different seeds.
FMOD_GUID HashName(const char* name)
{
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    {
        a = (a ^ *p) * 0x100000001b3ull;
        b = (b ^ *p) * 0x100000001b3ull;
        // The extra mixing step keeps the second half from being the same hash with only another
        // seed.
        b ^= b >> 29;
    }
    FMOD_GUID guid;
    guid.words[0] = static_cast<uint32_t>(a);
    guid.words[1] = static_cast<uint32_t>(a >> 32);
    guid.words[2] = static_cast<uint32_t>(b);
    guid.words[3] = static_cast<uint32_t>(b >> 32);
    return guid;
}

// Adapts the member function to the plain function pointer and argument that a Worker takes.
void FillStreamsJob(void* system) { static_cast<SystemImpl*>(system)->FillStreams(); }

float Length(const FMOD_VECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
FMOD_VECTOR Sub(const FMOD_VECTOR& a, const FMOD_VECTOR& b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
FMOD_VECTOR Cross(const FMOD_VECTOR& a, const FMOD_VECTOR& b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }

// Sorts the voices that deserve a real channel to the front: lower priority number first, then the
// louder, then the one started earlier. The start order differs between voices, so equal sounds do
// not swap places from one update to the next.
bool VirtualOrder(const Voice* a, const Voice* b)
{
    if (a->priority != b->priority)
        return a->priority < b->priority;
    if (a->audibility != b->audibility)
        return a->audibility > b->audibility;
    return a->order < b->order;
}
} // namespace

// Gives null for a slot out of range or empty, so a number taken from a handle can be passed in
// unchecked. The pointer is not held alive: release() clears the slot and then deletes the system.
SystemImpl* SystemFromSlot(int slot)
{
    return slot >= 0 && slot < kMaxSystems ? s_Systems[slot].load(std::memory_order_acquire) : nullptr;
}

// Tags the three mixing buffers as DSP memory before PrepareMixBuffers first sizes them.
SystemImpl::SystemImpl()
{
    scratch.type = FMOD_MEMORY_DSP_BUFFER;
    voiceCaches.type = FMOD_MEMORY_DSP_BUFFER;
    reverbSend.type = FMOD_MEMORY_DSP_BUFFER;
}

SystemImpl::~SystemImpl() = default;

// A channel handle: generation in the high word, then the system's slot and the voice index.
FMOD::Channel* SystemImpl::HandleOf(const SystemImpl* system, const Voice& voice)
{
    // Generation 7, slot 2, index 5 gives 0x0000000700200068. The index is stored plus one and the
    // low four bits are always 8, which FindVoice uses to refuse null and foreign values. The
    // layout needs 64-bit pointers; the result is never dereferenced.
    uintptr_t value = static_cast<uintptr_t>(voice.generation) << 32 | static_cast<uintptr_t>(system->slot) << 20 |
                      static_cast<uintptr_t>(voice.index + 1) << 4 | 0x8;
    return reinterpret_cast<FMOD::Channel*>(value);
}

// Turns a handle back into its voice, or null when it is stale. Reusing a voice gives it a new
// generation, so old handles to the same index stop matching. The pointer is good only while the
// kit lock is held.
Voice* SystemImpl::FindVoice(const FMOD::Channel* channel)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(channel);
    uint32_t generation = static_cast<uint32_t>(value >> 32);
    int index = static_cast<int>((value >> 4) & 0xFFFF) - 1;
    // The index is checked against the current pool, which is empty after close() and may be
    // smaller after a new init.
    if ((value & 0xF) != 0x8 || generation == 0 || index < 0 || index >= static_cast<int>(voices.size()))
        return nullptr;
    Voice& voice = voices[static_cast<size_t>(index)];
    return voice.generation == generation ? &voice : nullptr;
}

// Marks the voice as ended but keeps its slot and generation, so its handle still resolves until
// update() has raised the END callback and freed it. Calling it again is harmless, and a stop is
// remembered once set.
void SystemImpl::EndVoice(Voice& voice, bool stop)
{
    if (voice.generation == 0)
        return;
    voice.ended = true;
    voice.stopped = voice.stopped || stop;
    // Cleared only if the sound still points at this voice. When a stream is restarted, its old
    // voice is freed later, and by then the field names the new voice.
    if (voice.sound && voice.sound->playingVoice == voice.index)
        voice.sound->playingVoice = -1;
    if (voice.dsp && voice.dsp->playingVoice == voice.index)
        voice.dsp->playingVoice = -1;
}

// Returns the slot to the pool at once, without a callback. Handles stop resolving because the
// generation is reset.
void SystemImpl::FreeVoice(Voice& voice)
{
    EndVoice(voice, true);
    // The voice leaves its group before the reset below, which wipes its record of the group.
    SetVoiceGroup(voice, nullptr);
    int index = voice.index;
    // Only the index survives, since it is the voice's fixed place in the pool.
    voice = Voice();
    voice.index = index;
}

// Shared by playSound and playDSP, with the kit lock held; exactly one of sound and dsp is set. It
// takes the first free voice and never steals one, so a full pool gives FMOD_ERR_CHANNEL_ALLOC.
FMOD_RESULT SystemImpl::StartVoice(SoundImpl* sound, DSPImpl* dsp, bool paused, FMOD::Channel** channel)
{
    if (!initialized)
        return FMOD_ERR_UNINITIALIZED;
    Voice* slotVoice = nullptr;
    int real = 0;
    for (Voice& v : voices)
    {
        // An ended voice still has its generation and so still counts as taken. Without regular
        // update() calls, finished sounds would use up the pool.
        if (v.generation == 0)
        {
            if (slotVoice == nullptr)
                slotVoice = &v;
        }
        else if (v.Playing() && !v.isVirtual)
            ++real;
    }
    if (slotVoice == nullptr)
        return FMOD_ERR_CHANNEL_ALLOC;
    Voice& v = *slotVoice;
    const int index = v.index;
    // Starts from defaults, so nothing of the slot's last sound carries over. The new generation
    // is what makes the voice count as in use.
    v = Voice();
    v.index = index;
    v.generation = NextGeneration();
    v.order = ++voiceOrder;
    v.paused = paused;
    if (sound)
    {
        v.sound = sound;
        v.sourceChannels = std::max(1, sound->format.channels);
        v.frequency = static_cast<float>(sound->format.rate);
        FMOD_MODE mode = sound->mode;
        // Reduces the sound's mode to one loop flag and one dimension flag, so the voice has its
        // own copy.
        v.mode = (mode & FMOD_LOOP_NORMAL ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF) | (mode & FMOD_3D ? FMOD_3D : FMOD_2D);
        if (sound->IsStream())
        {
            if (sound->playingVoice >= 0)
                EndVoice(voices[static_cast<size_t>(sound->playingVoice)], true); // a stream plays on one channel at a time
            {
                // The ring lock is taken for the loop flag because the stream's buffer is filled
                // outside the kit lock.
                std::lock_guard<std::mutex> ring(sound->stream->ringLock);
                sound->stream->loop = (v.mode & FMOD_LOOP_NORMAL) != 0;
            }
            // A stream that has never played is still at its start; only one used before needs to
            // be sought back to frame 0.
            if (sound->stream->touched)
                SeekStream(sound, 0);
            sound->stream->touched = true;
            sound->playingVoice = index;
        }
    }
    else
    {
        v.dsp = dsp;
        v.sourceChannels = dsp->GeneratorChannels();
        // A unit generates at the mixer's own rate, so its base frequency is that rate.
        v.frequency = static_cast<float>(rate.load());
        v.mode = FMOD_LOOP_OFF | FMOD_2D;
        // Like a stream, a unit plays on one channel at a time: a new play ends the earlier one.
        if (dsp->playingVoice >= 0)
            EndVoice(voices[static_cast<size_t>(dsp->playingVoice)], true);
        dsp->playingVoice = index;
        dsp->stamp = 0;
    }
    v.historyFrames = kStreamHistory; // silence before the first frame, for the interpolation taps
    // Real while there is room; otherwise virtual from the start, reported at the next update.
    v.isVirtual = real >= softwareChannels;
    SetVoiceGroup(v, master);
    *channel = HandleOf(this, v);
    return FMOD_OK;
}

// Sizes the shared buffers for the running format. With 1024 frames, 6 channels and 64 software
// channels, a block is 6144 floats and the voice caches take 64 * 6144 = 393216. The cache count
// is held between 1 and 256. False means memory ran out.
bool SystemImpl::PrepareMixBuffers()
{
    const size_t block = static_cast<size_t>(bufferLength.load()) * outputChannels.load();
    if (!scratch.Resize(kScratchFloats) || !reverbSend.Resize(block) ||
        !voiceCaches.Resize(block * static_cast<size_t>(std::max(1, std::min(softwareChannels, 256)))))
        return false;
    // Units the caller kept across a close() are still in the list and have to be prepared again
    // for the new format.
    for (DSPImpl* unit : dsps)
        if (!PrepareUnit(unit))
            return false;
    return true;
}

// Also used by init() to undo a start that failed halfway, so it has to cope with a missing master
// group or units.
void SystemImpl::CloseLocked()
{
    // Kit lock held; the threads are already stopped. Voices end without callbacks; the kit's
    // own groups and units go; what the caller made stays for the next init or release.
    for (Voice& voice : voices)
        if (voice.generation)
            FreeVoice(voice);
    voices.clear();
    if (master)
        DestroyGroup(master, false);
    for (ChannelGroupImpl* group : groups)
        if (group->parent == nullptr)
            for (ConnectionImpl* c : Vector<ConnectionImpl*>(group->head->outputs))
                Disconnect(c);
    // Again a copy, since DestroyUnit takes units out of dsps during the walk.
    for (DSPImpl* unit : Vector<DSPImpl*>(dsps))
        if (unit->isOutputUnit || unit->isReverbUnit)
        {
            // The flags are cleared first, so DestroyUnit sees an ordinary unit.
            unit->isOutputUnit = unit->isReverbUnit = false;
            DestroyUnit(unit);
        }
    outputUnit = reverbUnit = nullptr;
    // The voices are gone, so an index kept here would point into the next init's pool.
    for (SoundImpl* sound : sounds)
        sound->playingVoice = -1;
    initialized = false;
}
} // namespace akit

// ---- the System calls ----------------------------------------------------------------------------------
namespace FMOD
{
namespace
{
using akit::SystemImpl;
SystemImpl* Impl(System* system) { return static_cast<SystemImpl*>(system); }
} // namespace

// Makes the system and publishes it in the first free slot. When all 256 are taken the new object
// is deleted again and the caller gets FMOD_ERR_MEMORY with a null pointer.
FMOD_RESULT System_Create(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = nullptr;
    SystemImpl* impl = akit::New<SystemImpl>();
    if (impl == nullptr)
        return FMOD_ERR_MEMORY;
    for (int i = 0; i < akit::kMaxSystems; ++i)
    {
        SystemImpl* expected = nullptr;
        // Compare and exchange claims the slot in one step, so two threads creating systems cannot
        // get the same one.
        if (akit::s_Systems[i].compare_exchange_strong(expected, impl))
        {
            impl->slot = i;
            akit::NoteSystemCreated();
            *system = impl;
            return FMOD_OK;
        }
    }
    akit::Delete(impl);
    return FMOD_ERR_MEMORY;
}

// Only records the choice; init() decides what really runs, and a WAV path set through AudioKit
// overrides it there.
FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    SystemImpl* s = Impl(this);
    Mutex::AutoLock lock(s->m_Lock);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (output < FMOD_OUTPUTTYPE_AUTODETECT || output > FMOD_OUTPUTTYPE_WAVWRITER)
        return FMOD_ERR_INVALID_PARAM;
    s->outputType = output;
    return FMOD_OK;
}

// Before init this is the requested type, afterwards the one in use, so AUTODETECT is reported as
// what it became.
FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    SystemImpl* s = Impl(this);
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->m_Lock);
    *output = s->initialized ? s->runningOutput : s->outputType;
    return FMOD_OK;
}

namespace
{
// The no-sound and WAV outputs have no devices to choose; driver 0 describes the output itself.
bool HasDeviceDrivers(SystemImpl* s)
{
    if (akit::HasWavPath())
        return false;
    FMOD_OUTPUTTYPE type = s->initialized ? s->runningOutput : s->outputType;
    return type == FMOD_OUTPUTTYPE_AUTODETECT || type == FMOD_OUTPUTTYPE_SDL;
}
} // namespace

// Zero does not mean that driver 0 is invalid: getDriverInfo, getDriverCaps and setDriver all
// accept 0 when there is no device.
FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    SystemImpl* s = Impl(this);
    if (numdrivers == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->m_Lock);
    *numdrivers = HasDeviceDrivers(s) ? akit::SDLDeviceCount() : 0;
    return FMOD_OK;
}

// Truncates the name to namelen bytes including the terminator. The identifier is hashed from the
// driver's own text, so it is the same however short the caller's buffer is.
FMOD_RESULT System::getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid)
{
    SystemImpl* s = Impl(this);
    Mutex::AutoLock lock(s->m_Lock);
    char text[256] = {};
    if (HasDeviceDrivers(s) && akit::SDLDeviceCount() > 0)
    {
        if (id < 0 || id >= akit::SDLDeviceCount() || !akit::SDLDeviceName(id, text, sizeof(text)))
            return FMOD_ERR_INVALID_PARAM;
    }
    else if (id == 0)
        std::snprintf(text, sizeof(text), "%s", s->runningOutput == FMOD_OUTPUTTYPE_WAVWRITER ? "WAV file" : "No sound");
    else
        return FMOD_ERR_INVALID_PARAM;
    if (name && namelen > 0)
        std::snprintf(name, static_cast<size_t>(namelen), "%s", text);
    if (guid)
        *guid = akit::HashName(text);
    return FMOD_OK;
}

// Starts from stereo at the requested rate and replaces these only with positive values the device
// reports, so a device that tells nothing still gets a usable answer.
FMOD_RESULT System::getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    SystemImpl* s = Impl(this);
    Mutex::AutoLock lock(s->m_Lock);
    int channels = 2, rate = s->requestedRate;
    if (HasDeviceDrivers(s) && akit::SDLDeviceCount() > 0)
    {
        if (id < 0 || id >= akit::SDLDeviceCount())
            return FMOD_ERR_INVALID_PARAM;
        int deviceChannels = 0, deviceRate = 0;
        if (akit::SDLDeviceChannels(id, &deviceChannels, &deviceRate))
        {
            channels = deviceChannels > 0 ? deviceChannels : 2;
            rate = deviceRate > 0 ? deviceRate : rate;
        }
    }
    else if (id != 0)
        return FMOD_ERR_INVALID_PARAM;
    if (caps)
        *caps = 0;
    if (controlpaneloutputrate)
        *controlpaneloutputrate = rate;
    if (controlpanelspeakermode)
        *controlpanelspeakermode = akit::SpeakerModeForChannels(channels);
    return FMOD_OK;
}

// Before init, and for outputs other than SDL, this only stores the number. On a running SDL
// output it swaps the device in three steps: detach the old one under the lock, stop it and open
// the new one without the lock, then store the result under the lock.
FMOD_RESULT System::setDriver(int driver)
{
    SystemImpl* s = Impl(this);
    akit::Output* old = nullptr;
    int previous = 0;
    {
        Mutex::AutoLock lock(s->m_Lock);
        if (driver < 0)
            return FMOD_ERR_INVALID_PARAM;
        int count = HasDeviceDrivers(s) ? akit::SDLDeviceCount() : 0;
        // At least one driver is allowed for, so 0 is accepted with no devices.
        if (driver >= std::max(count, 1))
            return FMOD_ERR_INVALID_PARAM;
        // The same driver again is a change only when its device is gone.
        if (!s->initialized || s->runningOutput != FMOD_OUTPUTTYPE_SDL || (driver == s->driver && s->output))
        {
            s->driver = driver;
            return FMOD_OK;
        }
        // Taking the pointer out of the system under the lock means a close() that runs meanwhile
        // will not stop the same device a second time.
        old = s->output;
        previous = s->driver;
        s->output = nullptr;
    }
    // The old device's thread takes the kit lock: stop it with the lock released.
    if (old)
    {
        old->Stop();
        akit::Delete(old);
    }
    // Gives an output that is already running, or null; one that fails to start is deleted here.
    auto open = [s](int index) {
        akit::Output* output = akit::CreateSDLOutput(s, index);
        if (output && output->Start() != FMOD_OK)
        {
            akit::Delete(output);
            output = nullptr;
        }
        return output;
    };
    akit::Output* output = open(driver);
    // A device that will not open leaves the previous one playing (when it still opens), so
    // that the mix and the DSP clock go on and the caller can stay where it was.
    akit::Output* fallback = output || driver == previous ? nullptr : open(previous);
    Mutex::AutoLock lock(s->m_Lock);
    // The call reports an error even when the old device plays again, and s->driver keeps its old
    // number. If neither opened, s->output stays null, which lets a later call with the same
    // number try again.
    if (output == nullptr)
    {
        s->output = fallback;
        return FMOD_ERR_OUTPUT_INIT;
    }
    s->output = output;
    s->driver = driver;
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    SystemImpl* s = Impl(this);
    if (driver == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->m_Lock);
    *driver = s->driver;
    return FMOD_OK;
}

// The number of voices mixed for real; others beyond it go virtual. Zero is allowed and makes
// every voice virtual. Fixed once running, because PrepareMixBuffers sizes the voice caches from
// it.
FMOD_RESULT System::setSoftwareChannels(int numsoftwarechannels)
{
    SystemImpl* s = Impl(this);
    Mutex::AutoLock lock(s->m_Lock);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (numsoftwarechannels < 0 || numsoftwarechannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    s->softwareChannels = numsoftwarechannels;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareChannels(int* numsoftwarechannels)
{
    SystemImpl* s = Impl(this);
    if (numsoftwarechannels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->m_Lock);
    *numsoftwarechannels = s->softwareChannels;
    return FMOD_OK;
}

// The sample format is ignored, as mixing is always in float. Zero output channels means follow
// the speaker mode, and zero input channels keeps the present limit.
FMOD_RESULT System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT, int numoutputchannels, int maxinputchannels,
                                      FMOD_DSP_RESAMPLER resamplemethod)
{
    SystemImpl* s = Impl(this);
    Mutex::AutoLock lock(s->m_Lock);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (samplerate < 8000 || samplerate > 192000 || numoutputchannels < 0 || numoutputchannels > akit::kMaxOutputChannels ||
        maxinputchannels < 0 || maxinputchannels > akit::kMaxSourceChannels || resamplemethod < FMOD_DSP_RESAMPLER_NOINTERP ||
        resamplemethod > FMOD_DSP_RESAMPLER_CUBIC)
        return FMOD_ERR_INVALID_PARAM;
    s->requestedRate = samplerate;
    s->requestedOutputChannels = numoutputchannels;
    s->maxInputChannels = maxinputchannels ? maxinputchannels : s->maxInputChannels;
    s->resampler = resamplemethod;
    // Stored here as well as in init(), so that getSoftwareFormat already gives the new values
    // before the system starts.
    s->rate.store(samplerate);
    s->outputChannels.store(numoutputchannels ? numoutputchannels : akit::SpeakerModeChannels(s->speakerMode));
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels,
                                      FMOD_DSP_RESAMPLER* resamplemethod, int* bits)
{
    // No lock: unit callbacks and threads holding their own locks ask this.
    SystemImpl* s = Impl(this);
    if (samplerate)
        *samplerate = s->rate.load(std::memory_order_acquire);
    if (format)
        *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    if (numoutputchannels)
        *numoutputchannels = s->outputChannels.load(std::memory_order_acquire);
    if (maxinputchannels)
        *maxinputchannels = s->maxInputChannels;
    if (resamplemethod)
        *resamplemethod = s->resampler;
    if (bits)
        *bits = 32;
    return FMOD_OK;
}

// Length is in frames per block. It is fixed once running, since the mix buffers and the prepared
// units are sized for it.
FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    SystemImpl* s = Impl(this);
    Mutex::AutoLock lock(s->m_Lock);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (bufferlength < 16 || bufferlength > 16384 || numbuffers < 2 || numbuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    s->requestedBufferLength = bufferlength;
    s->numBuffers = numbuffers;
    s->bufferLength.store(bufferlength);
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    SystemImpl* s = Impl(this);
    if (bufferlength)
        *bufferlength = s->bufferLength.load(std::memory_order_acquire);
    if (numbuffers)
        *numbuffers = s->numBuffers;
    return FMOD_OK;
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    SystemImpl* s = Impl(this);
    Mutex::AutoLock lock(s->m_Lock);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (speakermode < FMOD_SPEAKERMODE_MONO || speakermode > FMOD_SPEAKERMODE_STEREOMATRIX)
        return FMOD_ERR_INVALID_PARAM;
    s->speakerMode = speakermode;
    // An explicit channel count from setSoftwareFormat wins; the speaker mode decides only when
    // that count is 0.
    if (s->requestedOutputChannels == 0)
        s->outputChannels.store(akit::SpeakerModeChannels(speakermode));
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* speakermode)
{
    SystemImpl* s = Impl(this);
    if (speakermode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->m_Lock);
    *speakermode = s->speakerMode;
    return FMOD_OK;
}

// Open and read must be given together or both left out; close and seek may be missing. Passing
// all null removes the hooks. Asynchronous callbacks are refused, and the block alignment is
// ignored.
FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose, FMOD_FILE_READCALLBACK userread,
                                  FMOD_FILE_SEEKCALLBACK userseek, FMOD_FILE_ASYNCREADCALLBACK userasyncread,
                                  FMOD_FILE_ASYNCCANCELCALLBACK userasynccancel, int)
{
    SystemImpl* s = Impl(this);
    if (userasyncread || userasynccancel)
        return FMOD_ERR_UNSUPPORTED;
    if ((useropen == nullptr) != (userread == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->m_Lock);
    s->fileHooks.open = useropen;
    s->fileHooks.close = userclose;
    s->fileHooks.read = userread;
    s->fileHooks.seek = userseek;
    return FMOD_OK;
}

FMOD_RESULT System::setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype)
{
    // Streams read through their decoders' own buffering; the size is checked and kept as a hint.
    if (filebuffersize == 0 || (filebuffersizetype != FMOD_TIMEUNIT_RAWBYTES && filebuffersizetype != FMOD_TIMEUNIT_MS &&
                                filebuffersizetype != FMOD_TIMEUNIT_PCM && filebuffersizetype != FMOD_TIMEUNIT_PCMBYTES))
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    SystemImpl* s = Impl(this);
    Mutex::AutoLock lock(s->m_Lock);
    s->systemCallback = callback;
    return FMOD_OK;
}

// With a callback set, update() takes each 3D voice's gain from it in place of the built-in
// inverse-distance curve. Null brings the curve back.
FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    SystemImpl* s = Impl(this);
    Mutex::AutoLock lock(s->m_Lock);
    s->rolloffCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    SystemImpl* s = Impl(this);
    // The distance factor must be above zero because update() multiplies the speed of sound by it.
    // Zero is fine for the other two: it turns off Doppler, or the fall-off with distance.
    if (!std::isfinite(dopplerscale) || !std::isfinite(distancefactor) || !std::isfinite(rolloffscale) || dopplerscale < 0.0f ||
        distancefactor <= 0.0f || rolloffscale < 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->m_Lock);
    s->dopplerScale = dopplerscale;
    s->distanceFactor = distancefactor;
    s->rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    SystemImpl* s = Impl(this);
    Mutex::AutoLock lock(s->m_Lock);
    if (dopplerscale)
        *dopplerscale = s->dopplerScale;
    if (distancefactor)
        *distancefactor = s->distanceFactor;
    if (rolloffscale)
        *rolloffscale = s->rolloffScale;
    return FMOD_OK;
}

FMOD_RESULT System::getVersion(unsigned int* version)
{
    if (version == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *version = 0x00010000;
    return FMOD_OK;
}

// Builds the whole graph under the kit lock, then releases the lock to start the output. The flags
// and the extra driver data are ignored. On failure everything made so far is taken down and the
// system can be initialised again.
FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS, void*)
{
    SystemImpl* s = Impl(this);
    // Released before the output starts: an output's thread (SDL's holds its device lock) takes
    // the kit lock for every block.
    struct Held
    {
        // A plain AutoLock holds to the end of its scope; this one can be let go early, and its
        // destructor unlocks only if that has not happened.
        Mutex& mutex;
        bool held = true;
        explicit Held(Mutex& m) : mutex(m) { mutex.Lock(); }
        ~Held()
        {
            if (held)
                mutex.Unlock();
        }
        void Release()
        {
            mutex.Unlock();
            held = false;
        }
    } lock(s->m_Lock);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    // The upper limit keeps index + 1 well within the 16 bits a channel handle has for it.
    if (maxchannels < 1 || maxchannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    // Read once here. Changing the option later does not affect a system that is already running.
    s->stepped = AudioKit::IsStepped();
    char wav[1024];
    const bool toWav = akit::WavPath(wav, sizeof(wav));
    FMOD_OUTPUTTYPE type = s->outputType;
    // The test is on the path, not on the chosen type, so setting a path redirects even a caller
    // that asks for a device.
    if (toWav)
        type = FMOD_OUTPUTTYPE_WAVWRITER; // in place of whatever the caller chose
    else if (type == FMOD_OUTPUTTYPE_AUTODETECT)
        type = akit::SDLDeviceCount() > 0 ? FMOD_OUTPUTTYPE_SDL : FMOD_OUTPUTTYPE_NOSOUND;
    // A real device is refused in headless mode, and the WAV writer when no path names its file.
    if ((type == FMOD_OUTPUTTYPE_SDL && AudioKit::IsHeadless()) || (type == FMOD_OUTPUTTYPE_WAVWRITER && !toWav))
        return FMOD_ERR_OUTPUT_INIT;
    int channels = s->requestedOutputChannels ? s->requestedOutputChannels : akit::SpeakerModeChannels(s->speakerMode);
    if (type == FMOD_OUTPUTTYPE_WAVWRITER)
        channels = 2; // the file is always stereo
    s->outputChannels.store(std::clamp(channels, 1, static_cast<int>(akit::kMaxOutputChannels)));
    s->rate.store(s->requestedRate);
    s->bufferLength.store(s->requestedBufferLength);
    s->dspClock.store(0);
    s->runningOutput = type;
    // From here on a failure has to go through CloseLocked or close(), which clear this flag
    // again.
    s->initialized = true; // units made below are prepared at the running format

    FMOD_RESULT result = FMOD_OK;
    try
    {
        // The pool keeps this size until close(), so voice indexes and pointers into it stay good
        // while the system runs.
        s->voices.resize(static_cast<size_t>(maxchannels));
        for (size_t i = 0; i < s->voices.size(); ++i)
            s->voices[i].index = static_cast<int>(i);
    }
    catch (const std::bad_alloc&)
    {
        result = FMOD_ERR_MEMORY;
    }
    // The voices, then the buffers, then the graph from the output inwards; each step runs only if
    // the ones before it succeeded.
    if (result == FMOD_OK && !s->PrepareMixBuffers())
        result = FMOD_ERR_MEMORY;
    akit::DSPImpl* output = nullptr;
    akit::DSPImpl* reverb = nullptr;
    if (result == FMOD_OK)
        result = s->CreateUnit(FMOD_DSP_TYPE_MIXER, nullptr, &output);
    if (result == FMOD_OK)
    {
        // Flagged before anything else can fail, because CloseLocked finds the kit's own units by
        // these flags.
        output->isOutputUnit = true;
        std::snprintf(output->name, sizeof(output->name), "Output");
        s->outputUnit = output;
        result = s->CreateGroup("master", &s->master);
    }
    // The master group's head feeds the output unit, so everything attached to the master group is
    // heard through it.
    if (result == FMOD_OK)
        result = akit::Connect(output, s->master->head, 1.0f, nullptr);
    if (result == FMOD_OK)
        result = s->CreateUnit(FMOD_DSP_TYPE_SFXREVERB, nullptr, &reverb);
    if (result == FMOD_OK)
    {
        // The global 3D reverb: wet only, silent until a reverb sphere reaches the listener.
        reverb->isReverbUnit = true;
        reverb->active = false;
        // The value is written to the unit's parameter list and to the effect, so that reading it
        // back agrees with what is heard; ParametersChanged then makes the effect take it up.
        reverb->parameters[FMOD_DSP_SFXREVERB_DRYLEVEL] = reverb->effect->values[FMOD_DSP_SFXREVERB_DRYLEVEL] = -10000.0f;
        reverb->effect->ParametersChanged();
        s->reverbUnit = reverb;
        result = akit::Connect(output, reverb, 1.0f, nullptr);
    }
    if (result != FMOD_OK)
    {
        s->CloseLocked();
        return result;
    }
    s->loader = akit::New<akit::Worker>("FMOD nonblocking thread", nullptr, nullptr, 0);
    // In stepped mode there is no stream thread: MixBlocks fills the streams itself, so timing
    // cannot change the result.
    if (!s->stepped)
        s->streamer = akit::New<akit::Worker>("FMOD stream thread", akit::FillStreamsJob, s, 5);
    // Without an output to do it, MixBlocks writes the file, so the writer belongs to the system
    // here.
    if (s->stepped)
    {
        if (toWav && (s->steppedWav = akit::OpenWavWriter(wav, s->rate.load(), s->outputChannels.load())) == nullptr)
            result = FMOD_ERR_OUTPUT_INIT;
    }
    akit::Output* device = nullptr;
    // The timed output serves both the silent and the WAV case; a null path means no file.
    if (!s->stepped)
        device = type == FMOD_OUTPUTTYPE_SDL ? akit::CreateSDLOutput(s, s->driver) : akit::CreateTimedOutput(s, toWav ? wav : nullptr);
    lock.Release();
    if (!s->stepped && result == FMOD_OK)
    {
        result = device ? device->Start() : FMOD_ERR_MEMORY;
        // Any start failure other than lack of memory is reported as one error, whatever the
        // output returned.
        if (result != FMOD_OK && result != FMOD_ERR_MEMORY)
            result = FMOD_ERR_OUTPUT_INIT;
    }
    if (result != FMOD_OK)
    {
        // s->output has not been set yet, so close() does not see this device and it has to be
        // deleted here. close() then stops the workers and takes the graph down.
        akit::Delete(device);
        close();
        return result;
    }
    {
        Mutex::AutoLock relock(s->m_Lock);
        s->output = device;
    }
    // Watching starts last, when the system is complete, and close() ends it under the same
    // condition on the output type.
    if (type == FMOD_OUTPUTTYPE_SDL)
        akit::SDLWatchDevices(s, true);
    return FMOD_OK;
}

// Returns the system to its state before init, keeping the caller's sounds, groups and units.
// Closing one that is not running is no error, so release() can call it without asking.
FMOD_RESULT System::close()
{
    SystemImpl* s = Impl(this);
    akit::Output* output;
    akit::Worker* loader;
    akit::Worker* streamer;
    bool watched;
    {
        Mutex::AutoLock lock(s->m_Lock);
        if (!s->initialized)
            return FMOD_OK;
        // The pointers are taken and cleared under the lock, so each object is stopped and deleted
        // by one caller only.
        output = s->output;
        loader = s->loader;
        streamer = s->streamer;
        watched = s->runningOutput == FMOD_OUTPUTTYPE_SDL;
        s->output = nullptr;
        s->loader = s->streamer = nullptr;
    }
    // The threads take the kit lock (the mixer) or the stream lock: stop them with neither held.
    if (watched)
        akit::SDLWatchDevices(s, false);
    // The output goes first: its thread runs the mixer, which uses the graph that CloseLocked
    // takes apart further down.
    if (output)
    {
        output->Stop();
        akit::Delete(output);
    }
    akit::Delete(loader);
    akit::Delete(streamer);
    // Locked again now that no kit thread is left to wait for it.
    Mutex::AutoLock lock(s->m_Lock);
    akit::CloseWavWriter(s->steppedWav);
    s->steppedWav = nullptr;
    s->CloseLocked();
    return FMOD_OK;
}

// Closes the system, then destroys everything the caller left behind. All sounds, groups, units
// and reverbs of this system are invalid afterwards, as is the system pointer.
FMOD_RESULT System::release()
{
    SystemImpl* s = Impl(this);
    close();
    {
        Mutex::AutoLock lock(s->m_Lock);
        // Each destroy call removes its object from the list, which is what ends these loops.
        // Taking the last entry also copes with calls that remove more than one.
        while (!s->sounds.empty())
        {
            // close() ran the loader's queue to its end: nothing is loading any more.
            s->DestroySound(s->sounds.back());
        }
        while (!s->groups.empty())
            s->DestroyGroup(s->groups.back(), false);
        while (!s->dsps.empty())
        {
            akit::DSPImpl* unit = s->dsps.back();
            // Group heads are marked as belonging to a mixer; the groups are gone by now, so what
            // remains is destroyed as an ordinary unit.
            unit->mixerOf = nullptr;
            s->DestroyUnit(unit);
        }
        for (akit::ReverbImpl* reverb : s->reverbs)
            akit::Delete(reverb);
        s->reverbs.clear();
    }
    // The slot is emptied before the delete, so SystemFromSlot stops giving out the pointer first.
    // The lock's scope has ended above because the mutex is a member of the object being deleted.
    akit::s_Systems[s->slot].store(nullptr);
    akit::Delete(s);
    akit::NoteSystemReleased();
    return FMOD_OK;
}

// Runs in stages: 3D values under the lock, rolloff callbacks without it, gains and virtual voices
// under it again, then the remaining callbacks without it. Anything carried over an unlocked stage
// is a handle, looked up afresh, because a callback or another thread may end the voice meanwhile.
FMOD_RESULT System::update()
{
    SystemImpl* s = Impl(this);
    using Event = SystemImpl::UpdateEvent;
    using Rolloff = SystemImpl::UpdateRolloff;
    // The system's lists when no other update holds them, else lists of this call's own.
    struct Lists
    {
        // The exchange both tests and takes the lists. An update() called from inside a callback
        // finds them taken and uses its own, so it cannot clear the events the outer call is still
        // walking.
        explicit Lists(SystemImpl& system) : owner(system), shared(!system.updateListsTaken.exchange(true))
        {
            if (!shared)
                return;
            events = &system.updateEvents;
            rolloffs = &system.updateRolloffs;
            candidates = &system.updateCandidates;
            events->clear();
            rolloffs->clear();
        }
        // Runs on every way out, including the early return for a system that is not initialised,
        // and gives the lists back only if this call took them.
        ~Lists()
        {
            if (shared)
                owner.updateListsTaken.store(false);
        }
        Lists(const Lists&) = delete;
        Lists& operator=(const Lists&) = delete;
        SystemImpl& owner;
        const bool shared;
        akit::Vector<Event> ownEvents;
        akit::Vector<Rolloff> ownRolloffs;
        akit::Vector<akit::Voice*> ownCandidates;
        // These point at the call's own lists unless the constructor redirects them to the shared
        // ones.
        akit::Vector<Event>* events = &ownEvents;
        akit::Vector<Rolloff>* rolloffs = &ownRolloffs;
        akit::Vector<akit::Voice*>* candidates = &ownCandidates;
    } lists(*s);
    akit::Vector<Event>& events = *lists.events;
    akit::Vector<Rolloff>& rolloffs = *lists.rolloffs;
    FMOD_3D_ROLLOFFCALLBACK rolloff;
    FMOD_SYSTEM_CALLBACK systemCallback;
    bool devicesChanged;
    {
        Mutex::AutoLock lock(s->m_Lock);
        if (!s->initialized)
            return FMOD_ERR_UNINITIALIZED;
        // Copied under the lock, so both stages of this update use the same callback even if
        // another thread replaces it.
        rolloff = s->rolloffCallback;
        systemCallback = s->systemCallback;
        // Read and cleared in one step, so a change is reported once and one that arrives during
        // this update is kept for the next.
        devicesChanged = s->devicesChanged.exchange(false);
        // 3D: distance, direction and Doppler against the listener.
        const FMOD_VECTOR right = akit::Cross(s->listenerUp, s->listenerForward);
        const float rightLength = akit::Length(right);
        for (akit::Voice& v : s->voices)
        {
            // Voices that are not 3D, or not playing, keep the values they have.
            if (!v.Playing() || !(v.mode & FMOD_3D))
                continue;
            FMOD_VECTOR rel = akit::Sub(v.position3D, s->listenerPosition);
            float d = akit::Length(rel);
            v.distance = d;
            float pan = 0.0f;
            // The sine of the angle towards the right. With up (0,1,0) and forward (0,0,1), right
            // is (1,0,0), and a sound at (3,0,4) from the listener gives 3 / 5 = 0.6. A sound at
            // the listener, or up parallel to forward, has no direction and stays centred.
            if (d > 1e-6f && rightLength > 1e-6f)
                pan = std::clamp(akit::Dot(rel, right) / (d * rightLength), -1.0f, 1.0f);
            // Spread widens the sound around the listener: at 180 degrees it comes from both sides.
            v.pan3D = pan * std::cos(std::clamp(v.spread, 0.0f, 360.0f) * 3.14159265f / 360.0f);
            v.doppler = 1.0f;
            float doppler = s->dopplerScale * v.dopplerLevel;
            if (doppler > 0.0f && d > 1e-6f)
            {
                // The speed of sound in metres per second, turned into the game's distance units.
                const float c = 340.0f * s->distanceFactor;
                FMOD_VECTOR dir{ rel.x / d, rel.y / d, rel.z / d };
                float listenerToward = akit::Dot(s->listenerVelocity, dir);
                float sourceAway = akit::Dot(v.velocity3D, dir);
                // dir points from the listener to the source, so a source coming closer has a
                // negative sourceAway. At 34 units per second with a factor of 1, the ratio is 340
                // / 306, or 1.11. The floor on the divisor covers sources approaching at the speed
                // of sound or faster.
                float ratio = (c + listenerToward) / std::max(c + sourceAway, 1e-3f);
                // The scale stretches only the distance from 1: a ratio of 1.11 at a scale of 0.5
                // gives about 1.056. The result is held between 0.1 and 10.
                v.doppler = std::clamp(1.0f + (ratio - 1.0f) * doppler, 0.1f, 10.0f);
            }
            if (rolloff)
                rolloffs.push_back({ SystemImpl::HandleOf(s, v), d, 1.0f });
            else
            {
                // Without a callback: inverse distance from the minimum distance, held past the maximum.
                float dd = std::min(std::max(d, v.minDistance), v.maxDistance);
                // With a minimum of 1 and a scale of 1, a distance of 4 gives 1 / 4 = 0.25; a
                // scale of 2 gives 1 / 7. Closer than the minimum the gain stays 1.
                float scaled = v.minDistance + s->rolloffScale * (dd - v.minDistance);
                v.rolloffGain = scaled > 1e-6f ? std::min(1.0f, v.minDistance / scaled) : 1.0f;
            }
        }
    }
    // The list is empty when no callback is set, so rolloff is never called as null.
    for (Rolloff& r : rolloffs)
        r.gain = rolloff(reinterpret_cast<FMOD_CHANNEL*>(r.channel), r.distance);
    {
        Mutex::AutoLock lock(s->m_Lock);
        // A voice that was freed during the callbacks is no longer found and its gain is dropped.
        // A result that is not finite counts as silence.
        for (Rolloff& r : rolloffs)
            if (akit::Voice* v = s->FindVoice(r.channel))
                v->rolloffGain = std::isfinite(r.gain) ? std::clamp(r.gain, 0.0f, 1.0f) : 0.0f;
        // Virtual voices: the most important and most audible are real, the rest virtual.
        akit::Vector<akit::Voice*>& candidates = *lists.candidates;
        candidates.clear();
        for (akit::Voice& v : s->voices)
        {
            if (!v.Playing())
                continue;
            // A muted voice still takes part in the sort, with an audibility of 0, so it tends to
            // be the first of its priority to go virtual.
            float gain = v.mute ? 0.0f : v.volume;
            if (v.mode & FMOD_3D)
                gain *= 1.0f + (v.rolloffGain - 1.0f) * std::clamp(v.panLevel, 0.0f, 1.0f);
            // Includes the groups the voice plays through, so turning a group down makes its
            // voices lose their real channels first.
            v.audibility = v.group ? gain * v.group->ChainAudibility() : gain;
            candidates.push_back(&v);
        }
        // The pointers go into the voice pool, which cannot change size here because the lock is
        // held from filling the list to the end of the loop below.
        std::sort(candidates.begin(), candidates.end(), akit::VirtualOrder);
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            akit::Voice& v = *candidates[i];
            // With 32 software channels, places 0 to 31 are real and place 32 onwards are virtual.
            bool isVirtual = static_cast<int>(i) >= s->softwareChannels;
            if (isVirtual != v.isVirtual)
                v.gainsValid = false; // coming back: start at its level instead of ramping from an old one
            v.isVirtual = isVirtual;
            // Compared with what was last reported and not with the old state, because StartVoice
            // can make a voice virtual without raising an event.
            if (isVirtual != v.reportedVirtual)
            {
                v.reportedVirtual = isVirtual;
                // The callback is copied into the event, so calling it later needs neither the
                // lock nor the voice.
                events.push_back({ SystemImpl::HandleOf(s, v), v.callback, FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE });
            }
        }
        // Added after the changes between real and virtual, so a voice with both kinds of event
        // hears of its end last.
        for (akit::Voice& v : s->voices)
            if (v.generation != 0 && v.ended && !v.endReported)
            {
                // Once: an update called from inside a callback must not raise it again.
                v.endReported = true;
                events.push_back({ SystemImpl::HandleOf(s, v), v.callback, FMOD_CHANNEL_CALLBACKTYPE_END });
            }
        akit::ApplyReverbSpheres(s);
    }
    // Callbacks, on this thread, with no kit lock held: they may call back into the kit.
    if (devicesChanged && systemCallback)
        systemCallback(reinterpret_cast<FMOD_SYSTEM*>(static_cast<System*>(s)), FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
    for (const Event& e : events)
    {
        if (e.callback)
            e.callback(reinterpret_cast<FMOD_CHANNEL*>(e.channel), static_cast<FMOD_CHANNEL_CALLBACKTYPE>(e.type), nullptr, nullptr);
        // The voice is freed only after its callback, so the handle still works inside it. It is
        // looked up again because the callback may have released it already, and freeing happens
        // even when there is no callback.
        if (e.type == FMOD_CHANNEL_CALLBACKTYPE_END)
        {
            Mutex::AutoLock lock(s->m_Lock);
            if (akit::Voice* v = s->FindVoice(e.channel))
                s->FreeVoice(*v);
        }
    }
    return FMOD_OK;
}

// There is one listener, number 0. Any pointer may be null to leave that value alone, but one
// value that is not finite refuses the whole call before anything is stored.
FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* forward,
                                            const FMOD_VECTOR* up)
{
    SystemImpl* s = Impl(this);
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    if (!akit::FiniteOrNull(pos) || !akit::FiniteOrNull(vel) || !akit::FiniteOrNull(forward) || !akit::FiniteOrNull(up))
        return FMOD_ERR_INVALID_FLOAT;
    Mutex::AutoLock lock(s->m_Lock);
    if (pos)
        s->listenerPosition = *pos;
    if (vel)
        s->listenerVelocity = *vel;
    if (forward)
        s->listenerForward = *forward;
    if (up)
        s->listenerUp = *up;
    return FMOD_OK;
}

FMOD_RESULT System::get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* forward, FMOD_VECTOR* up)
{
    SystemImpl* s = Impl(this);
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->m_Lock);
    if (pos)
        *pos = s->listenerPosition;
    if (vel)
        *vel = s->listenerVelocity;
    if (forward)
        *forward = s->listenerForward;
    if (up)
        *up = s->listenerUp;
    return FMOD_OK;
}

// The lock is held only to check the state. The creation itself runs without it, so opening and
// decoding a file does not hold up the mixer. *sound is null after any failure that gets past the
// argument check.
FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    SystemImpl* s = Impl(this);
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    {
        Mutex::AutoLock lock(s->m_Lock);
        if (!s->initialized)
            return FMOD_ERR_UNINITIALIZED;
    }
    akit::SoundImpl* made = nullptr;
    FMOD_RESULT result = akit::CreateSound(s, name_or_data, mode, exinfo, &made);
    if (result == FMOD_OK)
        *sound = made;
    return result;
}

// Makes a unit from the caller's description without connecting it to anything. The parameter
// count and its table are checked together, so a positive count always comes with a table.
FMOD_RESULT System::createDSP(const FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    SystemImpl* s = Impl(this);
    if (description == nullptr || dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (description->channels < 0 || description->channels > akit::kMaxSourceChannels || description->numparameters < 0 ||
        (description->numparameters > 0 && description->paramdesc == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->m_Lock);
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    akit::DSPImpl* unit = nullptr;
    FMOD_RESULT result = s->CreateUnit(FMOD_DSP_TYPE_UNKNOWN, description, &unit);
    if (result == FMOD_OK)
        *dsp = unit;
    return result;
}

FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    SystemImpl* s = Impl(this);
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    // Refused before the lock is taken, so an unknown type gives the same answer whether or not
    // the system runs.
    if (!akit::IsBuiltinType(type))
        return FMOD_ERR_UNSUPPORTED;
    Mutex::AutoLock lock(s->m_Lock);
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    akit::DSPImpl* unit = nullptr;
    FMOD_RESULT result = s->CreateUnit(type, nullptr, &unit);
    if (result == FMOD_OK)
        *dsp = unit;
    return result;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    SystemImpl* s = Impl(this);
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = nullptr;
    Mutex::AutoLock lock(s->m_Lock);
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    akit::ChannelGroupImpl* group = nullptr;
    FMOD_RESULT result = s->CreateGroup(name, &group);
    if (result != FMOD_OK)
        return result;
    // A new group mixes into the master group until it is moved elsewhere.
    result = akit::AttachGroup(s->master, group);
    // The caller never sees a group that could not be attached; it is destroyed here and the
    // output pointer stays null.
    if (result != FMOD_OK)
    {
        s->DestroyGroup(group, false);
        return result;
    }
    *channelgroup = group;
    return FMOD_OK;
}

// The sphere belongs to the system's list, which release() empties; close() leaves it in place. It
// has starting properties from the moment it is made.
FMOD_RESULT System::createReverb(Reverb** reverb)
{
    SystemImpl* s = Impl(this);
    if (reverb == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *reverb = nullptr;
    Mutex::AutoLock lock(s->m_Lock);
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    akit::ReverbImpl* made = akit::New<akit::ReverbImpl>();
    if (made == nullptr)
        return FMOD_ERR_MEMORY;
    made->system = s;
    made->properties = { 0, -1, 1.0f, -10000, -10000, 0, 1.0f, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 0.0f, 0.0f, 0x33F };
    s->reverbs.push_back(made);
    *reverb = made;
    return FMOD_OK;
}

// Only FMOD_CHANNEL_FREE is accepted, so a caller cannot ask for a particular channel. A sound
// still loading gives FMOD_ERR_NOTREADY and can be tried again later. The kit lock is taken only
// for the last step.
FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel)
{
    SystemImpl* s = Impl(this);
    if (channelid != FMOD_CHANNEL_FREE || sound == nullptr || channel == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channel = nullptr;
    akit::SoundImpl* impl = static_cast<akit::SoundImpl*>(sound);
    if (!impl->Ready())
        return FMOD_ERR_NOTREADY;
    // A container's stream subsound opens on its first play, before the kit lock is taken.
    if (FMOD_RESULT opened = akit::OpenPendingStream(impl); opened != FMOD_OK)
        return opened;
    // Tested after the pending stream has been opened, because that is what turns such a subsound
    // into a playable stream.
    if (impl->format.type == FMOD_SOUND_TYPE_CONTAINER || (!impl->IsStream() && impl->data == nullptr))
        return FMOD_ERR_SUBSOUNDS; // a container plays through its subsounds
    Mutex::AutoLock lock(s->m_Lock);
    return s->StartVoice(impl, nullptr, paused, channel);
}

FMOD_RESULT System::playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel)
{
    SystemImpl* s = Impl(this);
    if (channelid != FMOD_CHANNEL_FREE || dsp == nullptr || channel == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channel = nullptr;
    akit::DSPImpl* unit = static_cast<akit::DSPImpl*>(dsp);
    Mutex::AutoLock lock(s->m_Lock);
    // A group's head, the output unit and the global reverb already have their place in the graph
    // and cannot be played on a channel as well.
    if (unit->mixerOf || unit->isOutputUnit || unit->isReverbUnit)
        return FMOD_ERR_INVALID_PARAM;
    return s->StartVoice(nullptr, unit, paused, channel);
}

// The master group exists only between init and close; outside that the call fails and stores
// null.
FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    SystemImpl* s = Impl(this);
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->m_Lock);
    *channelgroup = s->master;
    return s->master ? FMOD_OK : FMOD_ERR_UNINITIALIZED;
}

FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    // One atomic read supplies both halves, so they always belong together: a clock of 0x100000005
    // gives hi 1 and lo 5. No lock is needed, and init() restarts the clock at 0.
    uint64_t clock = Impl(this)->dspClock.load(std::memory_order_acquire);
    if (hi)
        *hi = static_cast<unsigned int>(clock >> 32);
    if (lo)
        *lo = static_cast<unsigned int>(clock);
    return FMOD_OK;
}

// Virtual voices are counted too, so the number can be higher than the count of software channels.
FMOD_RESULT System::getChannelsPlaying(int* channels)
{
    SystemImpl* s = Impl(this);
    if (channels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->m_Lock);
    int count = 0;
    for (const akit::Voice& v : s->voices)
        count += v.Playing() ? 1 : 0;
    *channels = count;
    return FMOD_OK;
}

FMOD_RESULT System::setUserData(void* userdata)
{
    SystemImpl* s = Impl(this);
    Mutex::AutoLock lock(s->m_Lock);
    s->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT System::getUserData(void** userdata)
{
    SystemImpl* s = Impl(this);
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->m_Lock);
    *userdata = s->userData;
    return FMOD_OK;
}
} // namespace FMOD

// ---- options -----------------------------------------------------------------------------------------
namespace AudioKit
{
void SetHeadless(bool headless) { akit::s_Headless.store(headless); }
bool IsHeadless() { return akit::s_Headless.load(); }

// Null or an empty text turns the redirection off. Longer paths are cut to 1023 characters. A
// running system keeps its output, since init() took its own copy, but the driver queries look at
// the path at once.
void SetWavOutputPath(const char* path)
{
    std::lock_guard<std::mutex> guard(akit::s_WavPathLock);
    std::snprintf(akit::s_WavPath, sizeof(akit::s_WavPath), "%s", path ? path : "");
}

void SetStepped(bool stepped) { akit::s_Stepped.store(stepped); }
bool IsStepped() { return akit::s_Stepped.load(); }

// Mixes on the calling thread, and only for a system that was initialised in stepped mode. output
// may be null when only the file or the side effects matter; otherwise it needs room for blocks *
// frames * channels floats, so 3 blocks of 1024 stereo frames take 6144.
FMOD_RESULT MixBlocks(FMOD::System* system, unsigned int blocks, float* output)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    akit::SystemImpl* s = static_cast<akit::SystemImpl*>(system);
    akit::FloatBuffer block;
    {
        Mutex::AutoLock lock(s->m_Lock);
        if (!s->initialized)
            return FMOD_ERR_UNINITIALIZED;
        if (!s->stepped)
            return FMOD_ERR_UNSUPPORTED;
        // One block's buffer is reused for the whole call, and its count is the number of floats
        // in a block.
        if (!block.Resize(static_cast<size_t>(s->bufferLength.load()) * s->outputChannels.load()))
            return FMOD_ERR_MEMORY;
    }
    const uint32_t frames = s->bufferLength.load();
    for (unsigned int i = 0; i < blocks; ++i)
    {
        // Streams are decoded here, before each block, so every run gives the same samples.
        s->FillStreams();
        Mutex::AutoLock lock(s->m_Lock);
        // The mix and the file write share one hold of the lock, so close() cannot take the writer
        // away between them.
        s->MixBlock(block.data);
        akit::WriteWav(s->steppedWav, block.data, frames);
        if (output)
            std::memcpy(output + static_cast<size_t>(i) * block.count, block.data, block.count * sizeof(float));
    }
    return FMOD_OK;
}
} // namespace AudioKit
