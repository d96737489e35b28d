// The outputs: an SDL2 audio device (mixed on SDL's audio thread), and the timed outputs (no
// sound, or a 32-bit float WAV file), each mixed on its own mixer thread in real time. Also the
// SDL device list, its change watch, and the kit's worker threads.
#include "Platform/AudioKit/AudioKitInternal.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>

namespace akit
{
// ---- WAV files -------------------------------------------------------------------------------------
class WavWriter
{
public:
    // Owned by the writer from OpenWavWriter until CloseWavWriter closes it.
    SNDFILE* file = nullptr;
};

// Returns null if the file can't be opened or the writer can't be allocated. The caller owns the
// result and must hand it to CloseWavWriter.
WavWriter* OpenWavWriter(const char* path, int rate, int channels)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (file == nullptr)
        return nullptr;
    // The header follows every write, so a file cut short by a crash still reads back.
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    WavWriter* writer = New<WavWriter>();
    if (writer == nullptr)
    {
        // No writer exists yet to own the handle, so it has to be closed here or it would leak.
        sf_close(file);
        return nullptr;
    }
    writer->file = file;
    return writer;
}

// The count is in frames, not samples: 1024 stereo frames read 2048 floats. A null writer is
// accepted, so the silent output can call this without a check.
void WriteWav(WavWriter* writer, const float* frames, uint32_t count)
{
    if (writer && writer->file)
        sf_writef_float(writer->file, frames, count);
}

void CloseWavWriter(WavWriter* writer)
{
    if (writer == nullptr)
        return;
    if (writer->file)
        sf_close(writer->file);
    Delete(writer);
}

// ---- SDL device list ---------------------------------------------------------------------------------
namespace
{
// A failed start is remembered too: the static keeps the first result, and later calls return it
// without trying again.
bool StartSDLAudio()
{
    // Started once for the process and left running: SDL counts its users, and the window layer
    // may start and stop SDL's other parts around us.
    static bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return started;
}

// SDL may call an event watch on whichever thread posts the event, so this only raises an atomic
// flag and leaves the reaction to the system. Capture devices are ignored.
int WatchDevices(void* user, SDL_Event* event)
{
    if ((event->type == SDL_AUDIODEVICEADDED || event->type == SDL_AUDIODEVICEREMOVED) && event->adevice.iscapture == 0)
        static_cast<SystemImpl*>(user)->devicesChanged.store(true, std::memory_order_release);
    return 1;
}
} // namespace

int SDLDeviceCount()
{
    if (AudioKit::IsHeadless() || !StartSDLAudio())
        return 0;
    int count = SDL_GetNumAudioDevices(0);
    // SDL returns a negative number when it can't give a count; callers see that as no devices.
    return count > 0 ? count : 0;
}

bool SDLDeviceName(int index, char* name, int length)
{
    if (AudioKit::IsHeadless() || !StartSDLAudio())
        return false;
    const char* text = SDL_GetAudioDeviceName(index, 0);
    if (text == nullptr)
        return false;
    // A null name only tests whether the index exists. Longer names are cut to fit and still end
    // in a zero.
    if (name && length > 0)
        SDL_strlcpy(name, text, static_cast<size_t>(length));
    return true;
}

// Both pointers must be valid. They are written only on success, so the caller's values survive a
// failure.
bool SDLDeviceChannels(int index, int* channels, int* rate)
{
    if (AudioKit::IsHeadless() || !StartSDLAudio())
        return false;
    SDL_AudioSpec format{};
    if (SDL_GetAudioDeviceSpec(index, 0, &format) != 0)
        return false;
    *channels = format.channels;
    *rate = format.freq;
    return true;
}

// SDL finds the watch to remove by function and argument together, so removal needs the same
// system pointer as the add. Remove it before the system is destroyed, since the watch writes to
// it.
void SDLWatchDevices(SystemImpl* system, bool watch)
{
    if (AudioKit::IsHeadless() || !StartSDLAudio())
        return;
    if (watch)
        SDL_AddEventWatch(WatchDevices, system);
    else
        SDL_DelEventWatch(WatchDevices, system);
}

// ---- the outputs ---------------------------------------------------------------------------------------
namespace
{
class SDLOutput : public Output
{
public:
    SDLOutput(SystemImpl* system, int driver) : m_System(system), m_Driver(driver) {}
    ~SDLOutput() override { Stop(); }
    FMOD_RESULT Start() override
    {
        if (AudioKit::IsHeadless() || !StartSDLAudio())
            return FMOD_ERR_OUTPUT_INIT;
        const int channels = m_System->outputChannels.load();
        const unsigned int frames = m_System->bufferLength.load();
        if (!m_Block.Resize(static_cast<size_t>(frames) * channels))
            return FMOD_ERR_MEMORY;
        // Nothing is left over, so the first callback mixes a fresh block. This and the resize
        // come before the device opens, while no audio thread can be using them.
        m_Left = 0;
        SDL_AudioSpec want{};
        want.freq = m_System->rate.load();
        want.format = AUDIO_F32SYS;
        want.channels = static_cast<Uint8>(channels);
        // SDL's field is 16 bits wide, so a larger length is capped instead of wrapping: 65536
        // would otherwise become 0.
        want.samples = static_cast<Uint16>(frames > 0xFFFF ? 0xFFFF : frames);
        want.callback = Callback;
        want.userdata = this;
        char name[256] = {};
        // If the index is no longer in the list, the null name below makes SDL open its default
        // device.
        const bool named = SDLDeviceCount() > m_Driver && SDLDeviceName(m_Driver, name, sizeof(name));
        SDL_AudioSpec have{};
        // SDL converts to whatever the device takes; the kit always mixes in its own format.
        m_Device = SDL_OpenAudioDevice(named ? name : nullptr, 0, &want, &have, 0);
        if (m_Device == 0)
            return FMOD_ERR_OUTPUT_INIT;
        // SDL opens devices paused; callbacks begin only from here.
        SDL_PauseAudioDevice(m_Device, 0);
        return FMOD_OK;
    }
    // Closing waits for a running callback, and the callback takes the system's lock, so the
    // caller must not hold that lock. Clearing the id makes a second call, such as the
    // destructor's, harmless.
    void Stop() override
    {
        if (m_Device)
        {
            SDL_CloseAudioDevice(m_Device);
            m_Device = 0;
        }
    }

private:
    // SDL's audio thread: whole kit blocks, handed out in whatever pieces the device asks for.
    static void SDLCALL Callback(void* user, Uint8* stream, int length)
    {
        SDLOutput* self = static_cast<SDLOutput*>(user);
        float* out = reinterpret_cast<float*>(stream);
        size_t wanted = static_cast<size_t>(length) / sizeof(float);
        while (wanted)
        {
            // With a block of 2048 floats and requests of 1500, the first call mixes once and
            // leaves 548. The second copies those 548 from offset 1500, mixes again, copies 952
            // and leaves 1096.
            if (self->m_Left == 0)
            {
                Mutex::AutoLock lock(self->m_System->m_Lock);
                self->m_System->MixBlock(self->m_Block.data);
                self->m_Left = self->m_Block.count;
            }
            size_t n = std::min(wanted, self->m_Left);
            std::memcpy(out, self->m_Block.data + (self->m_Block.count - self->m_Left), n * sizeof(float));
            out += n;
            wanted -= n;
            self->m_Left -= n;
        }
    }
    SystemImpl* m_System;
    int m_Driver;
    SDL_AudioDeviceID m_Device = 0;
    FloatBuffer m_Block;
    // Floats at the end of m_Block not yet handed out, so reading resumes at count minus this.
    size_t m_Left = 0;
};

class TimedOutput : public Output
{
public:
    TimedOutput(SystemImpl* system, const char* wavPath) : m_System(system)
    {
        // The copy includes the closing zero, so m_Path.data() works as a C string. An empty
        // vector means no file is written.
        if (wavPath)
            m_Path.assign(wavPath, wavPath + std::strlen(wavPath) + 1);
    }
    ~TimedOutput() override { Stop(); }
    FMOD_RESULT Start() override
    {
        const int channels = m_System->outputChannels.load();
        if (!m_Block.Resize(static_cast<size_t>(m_System->bufferLength.load()) * channels))
            return FMOD_ERR_MEMORY;
        if (!m_Path.empty())
        {
            m_Wav = OpenWavWriter(m_Path.data(), m_System->rate.load(), channels);
            if (m_Wav == nullptr)
                return FMOD_ERR_OUTPUT_INIT;
        }
        // Reset so that the output can start again after a Stop. No lock is needed because the
        // thread isn't running yet.
        m_Quit = false;
        m_Thread.SetName("FMOD mixer thread");
        m_Thread.Run(Entry, this);
        return FMOD_OK;
    }
    void Stop() override
    {
        if (m_Thread.IsRunning())
        {
            {
                // Setting the flag under the mutex keeps it from changing between the thread's
                // check and its sleep, where the notification would be missed.
                std::lock_guard<std::mutex> guard(m_Mutex);
                m_Quit = true;
            }
            m_Wake.notify_all();
            // The mixer thread may be waiting for the system's lock, so the caller must not hold
            // it here.
            m_Thread.WaitForExit();
        }
        // Closed only after the thread has ended, as Run writes to the file without a lock.
        CloseWavWriter(m_Wav);
        m_Wav = nullptr;
    }

private:
    static void* Entry(void* self)
    {
        static_cast<TimedOutput*>(self)->Run();
        return nullptr;
    }
    void Run()
    {
        using Clock = std::chrono::steady_clock;
        // The playing time of one block: 1024 frames at 48000 Hz give about 21.3 ms.
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(m_System->bufferLength.load()) / m_System->rate.load()));
        auto next = Clock::now();
        // m_Block was sized from this length in Start, so it must not change while the thread
        // runs.
        const uint32_t frames = m_System->bufferLength.load();
        for (;;)
        {
            {
                std::unique_lock<std::mutex> guard(m_Mutex);
                // True means quit. False means the deadline passed and a block is due; the first
                // is due at once.
                if (m_Wake.wait_until(guard, next, [this] { return m_Quit; }))
                    return;
            }
            {
                Mutex::AutoLock lock(m_System->m_Lock);
                m_System->MixBlock(m_Block.data);
            }
            // Written after the system's lock is released, so a slow disk doesn't hold up other
            // users of the system.
            WriteWav(m_Wav, m_Block.data, frames);
            // Counted from the last deadline, not from now, so mixing time doesn't add up to
            // drift. After a short delay the next wait returns at once and catches up.
            next += period;
            // Far behind (the machine was busy): start counting again from now rather than
            // mixing a burst to catch up.
            if (Clock::now() - next > std::chrono::milliseconds(250))
                next = Clock::now();
        }
    }
    SystemImpl* m_System;
    Vector<char> m_Path;
    WavWriter* m_Wav = nullptr;
    FloatBuffer m_Block;
    Thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Quit = false;
};
} // namespace

Output* CreateSDLOutput(SystemImpl* system, int driver) { return New<SDLOutput>(system, driver); }
Output* CreateTimedOutput(SystemImpl* system, const char* wavPath) { return New<TimedOutput>(system, wavPath); }

// ---- workers ---------------------------------------------------------------------------------------------
Worker::Worker(const char* name, Job periodic, void* periodicArgument, int periodMilliseconds)
    : m_Periodic(periodic), m_PeriodicArgument(periodicArgument), m_Period(periodMilliseconds)
{
    m_Thread.SetName(name);
    m_Thread.Run(Entry, this);
}

// Jobs still queued run before the thread ends, so their arguments must stay valid until this
// returns. It must not run on the worker's own thread, which would wait for itself.
Worker::~Worker()
{
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Quit = true;
    }
    m_Wake.notify_all();
    m_Thread.WaitForExit();
}

// Jobs run one at a time in the order queued. Only the pointer is stored, so the argument must
// live until its job has run.
void Worker::Queue(Job job, void* argument)
{
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Queue.push_back({ job, argument });
    }
    m_Wake.notify_all();
}

void Worker::Wake() { m_Wake.notify_all(); }

void* Worker::Entry(void* self)
{
    static_cast<Worker*>(self)->Run();
    return nullptr;
}

void Worker::Run()
{
    for (;;)
    {
        // Stays empty when the wait timed out with nothing queued, which is what selects the
        // periodic job below.
        Item item{ nullptr, nullptr };
        {
            std::unique_lock<std::mutex> guard(m_Mutex);
            auto ready = [this] { return m_Quit || !m_Queue.empty(); };
            if (m_Periodic)
                m_Wake.wait_for(guard, std::chrono::milliseconds(m_Period), ready);
            else
                m_Wake.wait(guard, ready);
            // Queued jobs run even while quitting, so every queued open reaches its end state.
            if (!m_Queue.empty())
            {
                // One job per pass, copied out so it runs without the mutex and may itself call
                // Queue.
                item = m_Queue.front();
                m_Queue.erase(m_Queue.begin());
            }
            else if (m_Quit)
                return;
        }
        // The periodic job runs only on a pass that found no queued job. With a 10 ms period and
        // three jobs waiting, all three run first, then it follows after 10 quiet milliseconds.
        if (item.job)
            item.job(item.argument);
        else if (m_Periodic)
            m_Periodic(m_PeriodicArgument);
    }
}
} // namespace akit
