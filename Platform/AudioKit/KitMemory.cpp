// The kit's memory hooks, result texts, debug level and small shared helpers.
#include "Platform/AudioKit/AudioKitInternal.h"

#include <cmath>
#include <cstdlib>

namespace akit
{
namespace
{
// Sends each allocation either to the user's hooks or to the C heap, and holds the small
// conversions the rest of the kit shares. Hooked makes that choice from the memory type, and
// Alloc, Realloc and Free each ask it anew, so a block must be released with the type it was
// allocated under. Memory_Initialize sets the hooks and refuses while any system is counted alive,
// which keeps the choice the same over a block's life. FloatBuffer is built on the same calls, and
// FMOD_ErrorString looks up its text in a fixed table.
std::atomic<FMOD_MEMORY_ALLOCCALLBACK> s_Alloc{ nullptr };
std::atomic<FMOD_MEMORY_REALLOCCALLBACK> s_Realloc{ nullptr };
std::atomic<FMOD_MEMORY_FREECALLBACK> s_Free{ nullptr };
// Bit mask of the types that go to the hooks; Memory_Initialize keeps it 0 when no hooks are set.
std::atomic<FMOD_MEMORY_TYPE> s_HookedTypes{ 0 };
// Raised and lowered by NoteSystemCreated and NoteSystemReleased; the hooks may change only while
// it is 0.
std::atomic<int> s_SystemsAlive{ 0 };

// If only FMOD_MEMORY_STREAM_FILE is flagged, blocks of that type and of type 0 go to the hooks
// and other types go to malloc. With no allocation hook the answer is false for every type.
bool Hooked(FMOD_MEMORY_TYPE type)
{
    FMOD_MEMORY_TYPE types = s_HookedTypes.load(std::memory_order_acquire);
    // Normal memory has no bit of its own: it follows the hooks whenever any type is hooked.
    return s_Alloc.load(std::memory_order_acquire) != nullptr && (type == 0 ? types != 0 : (types & type) != 0);
}
} // namespace

void* Alloc(size_t size, FMOD_MEMORY_TYPE type)
{
    // A request for nothing still gets a real block, so a null result means failure.
    if (size == 0)
        size = 1;
    // The hooks take an unsigned int, and a larger size would be cut down silently to a block that
    // is too small. The malloc path keeps the same limit.
    if (size > 0xFFFFFFFFull)
        return nullptr;
    if (Hooked(type))
        return s_Alloc.load()(static_cast<unsigned int>(size), type);
    return std::malloc(size);
}

void* Realloc(void* pointer, size_t size, FMOD_MEMORY_TYPE type)
{
    if (size == 0)
        size = 1;
    if (size > 0xFFFFFFFFull)
        return nullptr;
    if (Hooked(type))
    {
        // Memory_Initialize accepts hooks without a realloc. Growing then fails with null, and the
        // old block stays valid and still belongs to the caller.
        FMOD_MEMORY_REALLOCCALLBACK realloc = s_Realloc.load();
        if (realloc)
            return realloc(pointer, static_cast<unsigned int>(size), type);
        return nullptr;
    }
    return std::realloc(pointer, size);
}

// Nothing in the block tells which heap it came from; the type alone decides. Passing another type
// than Alloc was given could hand a malloc block to the user's hook, or the reverse.
void Free(void* pointer, FMOD_MEMORY_TYPE type)
{
    if (pointer == nullptr)
        return;
    // The free hook needs no null check: Memory_Initialize takes an allocation hook only together
    // with a free hook.
    if (Hooked(type))
        s_Free.load()(pointer, type);
    else
        std::free(pointer);
}

void NoteSystemCreated() { s_SystemsAlive.fetch_add(1); }
void NoteSystemReleased() { s_SystemsAlive.fetch_sub(1); }

// Leaves n cleared floats; old contents are never kept. The same size reuses the block without
// allocating, and 0 empties the buffer and succeeds.
bool FloatBuffer::Resize(size_t n)
{
    if (n == count && data)
    {
        Zero();
        return true;
    }
    // The old block goes first, so a failed allocation leaves an empty buffer with a null pointer
    // and count 0, not the former data.
    Reset();
    if (n == 0)
        return true;
    data = static_cast<float*>(Alloc(n * sizeof(float), type));
    if (data == nullptr)
        return false;
    count = n;
    Zero();
    return true;
}

// Frees under the buffer's own type, the one Resize allocated with, so type must not change while
// data is held. Free ignores null, so resetting an empty buffer does no harm.
void FloatBuffer::Reset()
{
    Free(data, type);
    data = nullptr;
    count = 0;
}

// A result of 0 marks a format that has no fixed sample size here, and IsPCMFormat relies on it.
// Check for 0 before dividing by the result.
int BytesPerSample(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8: return 1;
    case FMOD_SOUND_FORMAT_PCM16: return 2;
    case FMOD_SOUND_FORMAT_PCM24: return 3;
    case FMOD_SOUND_FORMAT_PCM32: return 4;
    case FMOD_SOUND_FORMAT_PCMFLOAT: return 4;
    default: return 0;
    }
}

bool IsPCMFormat(FMOD_SOUND_FORMAT format) { return BytesPerSample(format) != 0; }

// Stereo and any mode not listed count as two channels.
int SpeakerModeChannels(FMOD_SPEAKERMODE mode)
{
    switch (mode)
    {
    case FMOD_SPEAKERMODE_MONO: return 1;
    case FMOD_SPEAKERMODE_QUAD: return 4;
    case FMOD_SPEAKERMODE_SURROUND: return 5;
    case FMOD_SPEAKERMODE_5POINT1: return 6;
    case FMOD_SPEAKERMODE_7POINT1: return 8;
    default: return 2;
    }
}

// Inverse of SpeakerModeChannels for 1, 2, 4, 5, 6 and 8 channels. Other counts become stereo, so
// 3 channels turned into a mode and back give 2.
FMOD_SPEAKERMODE SpeakerModeForChannels(int channels)
{
    switch (channels)
    {
    case 1: return FMOD_SPEAKERMODE_MONO;
    case 4: return FMOD_SPEAKERMODE_QUAD;
    case 5: return FMOD_SPEAKERMODE_SURROUND;
    case 6: return FMOD_SPEAKERMODE_5POINT1;
    case 8: return FMOD_SPEAKERMODE_7POINT1;
    default: return FMOD_SPEAKERMODE_STEREO;
    }
}

float MillibelsToGain(float mb)
{
    // The floor gives exact silence where the formula would still give 0.00001. MixBlock depends
    // on the true 0 to skip voices that send nothing to the reverb.
    if (mb <= -10000.0f)
        return 0.0f;
    // A millibel is a hundredth of a decibel, so 2000 of them are a factor of ten in amplitude: 0
    // gives 1, -600 gives about 0.5 and -2000 gives 0.1.
    return std::pow(10.0f, mb / 2000.0f);
}
} // namespace akit

namespace
{
// Index = result code. Codes the engine tests keep the texts it reports.
const char* const kResultTexts[96] = {
    "No errors.", // 0
    "The sound is already locked.", // 1
    "The call is not allowed on this object.", // 2
    "The output device is in use by another program.", // 3
    "The output device cannot be shared.", // 4
    "The output device failed while playing.", // 5
    "The output device went away.", // 6
    "The encoded data of the sound is damaged.", // 7
    "The decoder could not be started.", // 8
    "The decoder gave more data than the sound announced.", // 9
    "Error trying to allocate a channel.", // 10
    "The channel was given to a more important sound.", // 11
    "The system interface of the output failed.", // 12
    "The units cannot be connected that way (it would make a loop).", // 13
    "The unit cannot process that channel layout.", // 14
    "The unit is not connected there.", // 15
    "The unit is being processed and cannot change now.", // 16
    "The unit has too many connections.", // 17
    "The file is damaged or is not what it claims to be.", // 18
    "Error loading file.", // 19
    "Couldn't perform seek operation.", // 20
    "The medium holding the file went away while reading.", // 21
    "End of file unexpectedly reached while trying to read essential data (truncated data?).", // 22
    "File not found.", // 23
    "The file was not wanted by the reader.", // 24
    "Unsupported file or audio format.", // 25
    "The container's table of sub-sounds is damaged.", // 26
    "A sub-sound's byte range lies outside its container.", // 27
    "The container's version is not supported.", // 28
    "A sub-sound's codec is not supported.", // 29
    "The stream's decoder stopped with an error.", // 30
    "The kit was not set up correctly for this call.", // 31
    "The kit is already initialised; close it first.", // 32
    "The file handle is not valid.", // 33
    "A value passed was not a finite number.", // 34
    "The parameter index is out of range.", // 35
    "An invalid object handle was used.", // 36
    "An invalid parameter was passed to this function.", // 37
    "The position is outside the sound.", // 38
    "The speaker is not part of the speaker mode.", // 39
    "The loop points lie outside the sound.", // 40
    "The direction vector has no length.", // 41
    "The listener index is out of range.", // 42
    "Not enough memory or resources.", // 43
    "The memory cannot be used as a sound.", // 44
    "The operation needs a 3D sound.", // 45
    "The kit mixes every voice in software.", // 46
    "The creation record has the wrong size.", // 47
    "The creation record describes no PCM data.", // 48
    "The user sound's length is not a whole number of frames.", // 49
    "The user sound's callback failed.", // 50
    "The user file callbacks are incomplete.", // 51
    "No free voice was found.", // 52
    "No output driver is available.", // 53
    "Operation could not be performed because specified sound/DSP connection is not ready.", // 54
    "The output buffer could not be allocated.", // 55
    "The output could not be created.", // 56
    "The output dropped a block.", // 57
    "The output handle is not valid.", // 58
    "The output does not support this format.", // 59
    "Error initializing output device.", // 60
    "The output has no drivers.", // 61
    "The output type is not known.", // 62
    "The WAV file could not be written.", // 63
    "The output is not running.", // 64
    "The output cannot take that sample rate.", // 65
    "The unit description's version is not supported.", // 66
    "The unit description is missing a callback it needs.", // 67
    "The unit's create callback failed.", // 68
    "Recording is not supported.", // 69
    "The reverb properties are out of range.", // 70
    "The sub-sound already belongs to a sound.", // 71
    "The sub-sound cannot be released on its own.", // 72
    "The sub-sound cannot be played in this mode.", // 73
    "The sound has no sub-sounds, or the index is out of range.", // 74
    "The sub-sounds have different formats.", // 75
    "The file has no such tag.", // 76
    "Too many channels for the sound or the output.", // 77
    "The kit has not been initialised yet.", // 78
    "The call is not implemented for this object.", // 79
    "The operation is not supported.", // 80
    "The kit is busy and cannot take the call now.", // 81
    "The stream is starving: decoding falls behind playback.", // 82
    "The library version does not match the header.", // 83
    "The stream has no more data.", // 84
    "The channel group is the master group and cannot be released.", // 85
    "The channel group already has that parent.", // 86
    "The unit is already in a chain.", // 87
    "The unit is played by a channel.", // 88
    "The delay type is not supported.", // 89
    "The DSP clock value is in the past.", // 90
    "The sound is still loading.", // 91
    "The sound failed to load.", // 92
    "The sound is being released.", // 93
    "The system is being released.", // 94
    "The kit's internal state is inconsistent.", // 95
};
} // namespace

const char* FMOD_ErrorString(FMOD_RESULT result)
{
    int code = static_cast<int>(result);
    // The table holds exactly the codes 0 to 95, so a new result code needs both a new text and a
    // wider check here.
    if (code < 0 || code > 95)
        return "Unknown error.";
    return kResultTexts[code];
}

namespace FMOD
{
FMOD_RESULT Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK userrealloc,
                              FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE memtypeflags)
{
    // Only callbacks are supported, so a caller that brings a fixed pool is refused before
    // anything changes.
    if (poolmem != nullptr || poollen != 0)
        return FMOD_ERR_UNSUPPORTED;
    // Both or neither: a block from a user allocator must return to its partner. The realloc hook
    // may be left out.
    if ((useralloc == nullptr) != (userfree == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    // Blocks handed out under the old hooks would reach the new ones.
    if (akit::s_SystemsAlive.load() != 0)
        return FMOD_ERR_INITIALIZED;
    // These are four separate stores, not one atomic change, so no other thread may be allocating
    // while they run. A null useralloc clears the type mask and sends every later request back to
    // the C heap.
    akit::s_Alloc.store(useralloc);
    akit::s_Realloc.store(userrealloc);
    akit::s_Free.store(userfree);
    akit::s_HookedTypes.store(useralloc ? memtypeflags : 0);
    return FMOD_OK;
}

FMOD_RESULT Debug_GetLevel(FMOD_DEBUGLEVEL* level)
{
    // The level is written even though the call reports failure, so a caller that ignores the
    // result does not read an unset variable.
    if (level)
        *level = 0;
    return FMOD_ERR_UNSUPPORTED;
}

FMOD_RESULT Debug_SetLevel(FMOD_DEBUGLEVEL) { return FMOD_ERR_UNSUPPORTED; }
} // namespace FMOD
