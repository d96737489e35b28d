// The audio kit: a system that mixes sounds, played on channels, through a graph of signal units
// into one output (an SDL2 audio device, the no-sound output or a WAV file), with channel groups,
// built-in and custom units, 3D placement with a rolloff callback, virtual voices, 3D reverb
// spheres and a sample-counting DSP clock. Sounds decode Ogg Vorbis, MPEG, WAV, AIFF, raw PCM,
// tracker modules and our own subsound container (docs/subsound-container.md).
// Stands on OrvexCore (threads), SDL2, libvorbisfile, libmpg123, libsndfile and libopenmpt.
// Threads: the caller's thread (the engine's main thread) makes every call; the kit mixes on a
// mixer thread per output, opens non-blocking sounds on a loader thread and decodes streams on a
// stream thread. Custom unit read callbacks and user PCM callbacks run on those kit threads;
// channel callbacks, the rolloff callback and the system callback run only inside
// System::update on the caller's thread. See docs/audio-kit.md.
//
// Done here: everything below. Not done here: hardware voices (FMOD_HARDWARE plays in software),
// sound cones (orientation is kept, cone angles are always full), recording, asynchronous
// file hooks.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- results ---------------------------------------------------------------------------------
// Codes 0 to 95 have a text (FMOD_ErrorString); the ones callers test are named.
enum FMOD_RESULT : int
{
    FMOD_OK = 0,
    FMOD_ERR_ALREADYLOCKED = 1,
    FMOD_ERR_BADCOMMAND = 2,
    FMOD_ERR_CHANNEL_ALLOC = 10,
    FMOD_ERR_CHANNEL_STOLEN = 11,
    FMOD_ERR_DSP_CONNECTION = 13,
    FMOD_ERR_DSP_FORMAT = 14,
    FMOD_ERR_DSP_NOTFOUND = 15,
    FMOD_ERR_DSP_RUNNING = 16,
    FMOD_ERR_FILE_BAD = 18,
    FMOD_ERR_FILE_LOAD = 19,
    FMOD_ERR_FILE_COULDNOTSEEK = 20,
    FMOD_ERR_FILE_DISKEJECTED = 21,
    FMOD_ERR_FILE_EOF = 22,
    FMOD_ERR_FILE_NOTFOUND = 23,
    FMOD_ERR_FILE_UNWANTED = 24,
    FMOD_ERR_FORMAT = 25,
    FMOD_ERR_INITIALIZATION = 31,
    FMOD_ERR_INITIALIZED = 32,
    FMOD_ERR_INVALID_FILEHANDLE = 33,
    FMOD_ERR_INVALID_FLOAT = 34,
    FMOD_ERR_INVALID_PARAMINDEX = 35,
    FMOD_ERR_INVALID_HANDLE = 36,
    FMOD_ERR_INVALID_PARAM = 37,
    FMOD_ERR_INVALID_POSITION = 38,
    FMOD_ERR_INVALID_SPEAKER = 39,
    FMOD_ERR_MEMORY = 43,
    FMOD_ERR_NEEDS3D = 45,
    FMOD_ERR_NOTREADY = 54,
    FMOD_ERR_OUTPUT_INIT = 60,
    FMOD_ERR_OUTPUT_NODRIVERS = 61,
    FMOD_ERR_SUBSOUNDS = 74,
    FMOD_ERR_UNINITIALIZED = 78,
    FMOD_ERR_UNSUPPORTED = 80,
    FMOD_ERR_VERSION = 83,
};
// The text of a result: codes 0 to 95 have their own, larger or negative codes "Unknown error.".
const char* FMOD_ErrorString(FMOD_RESULT result);

// ---- plain types and flags ---------------------------------------------------------------------
typedef unsigned int FMOD_MODE;
enum : FMOD_MODE
{
    FMOD_DEFAULT = 0x0,
    FMOD_LOOP_OFF = 0x1,
    FMOD_LOOP_NORMAL = 0x2,
    FMOD_2D = 0x8,
    FMOD_3D = 0x10,
    FMOD_HARDWARE = 0x20, // accepted; every voice is mixed in software
    FMOD_SOFTWARE = 0x40,
    FMOD_CREATESTREAM = 0x80,           // decoded while playing, one channel at a time
    FMOD_CREATESAMPLE = 0x100,          // decoded into memory at open
    FMOD_CREATECOMPRESSEDSAMPLE = 0x200, // decoded into memory at open; reports its codec's format
    FMOD_OPENUSER = 0x400,              // no file: the creation record describes the PCM data
    FMOD_OPENMEMORY = 0x800,            // the name argument points at the file's bytes (length in the record)
    FMOD_OPENRAW = 0x1000,              // headerless PCM described by the creation record
    FMOD_ACCURATETIME = 0x4000,         // scan the whole file for an exact length
    FMOD_MPEGSEARCH = 0x8000,           // search for the first MPEG frame anywhere in the data
    FMOD_NONBLOCKING = 0x10000,         // open on the loader thread; poll Sound::getOpenState
    FMOD_IGNORETAGS = 0x2000000,
};

typedef unsigned int FMOD_TIMEUNIT;
enum : FMOD_TIMEUNIT
{
    FMOD_TIMEUNIT_MS = 0x1,
    FMOD_TIMEUNIT_PCM = 0x2,
    FMOD_TIMEUNIT_PCMBYTES = 0x4,
    FMOD_TIMEUNIT_RAWBYTES = 0x8,
};

enum FMOD_SOUND_FORMAT : int
{
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCM8 = 1, // signed
    FMOD_SOUND_FORMAT_PCM16 = 2,
    FMOD_SOUND_FORMAT_PCM24 = 3,
    FMOD_SOUND_FORMAT_PCM32 = 4,
    FMOD_SOUND_FORMAT_PCMFLOAT = 5,
    FMOD_SOUND_FORMAT_VORBIS = 6, // compressed samples report their codec
    FMOD_SOUND_FORMAT_MPEG = 7,
    FMOD_SOUND_FORMAT_MODULE = 8,
};

enum FMOD_SOUND_TYPE : int
{
    FMOD_SOUND_TYPE_UNKNOWN = 0,
    FMOD_SOUND_TYPE_AIFF = 1,
    FMOD_SOUND_TYPE_CONTAINER = 8, // our subsound container
    FMOD_SOUND_TYPE_IT = 10,
    FMOD_SOUND_TYPE_MOD = 12,
    FMOD_SOUND_TYPE_MPEG = 13,
    FMOD_SOUND_TYPE_OGGVORBIS = 14,
    FMOD_SOUND_TYPE_RAW = 16,
    FMOD_SOUND_TYPE_S3M = 17,
    FMOD_SOUND_TYPE_USER = 19,
    FMOD_SOUND_TYPE_WAV = 20,
    FMOD_SOUND_TYPE_XM = 21,
};

enum FMOD_OPENSTATE : int
{
    FMOD_OPENSTATE_READY = 0,
    FMOD_OPENSTATE_LOADING = 1,
    FMOD_OPENSTATE_ERROR = 2,
};

enum FMOD_CHANNELINDEX : int
{
    FMOD_CHANNEL_FREE = -1, // the only index the kit takes: a free voice
};

// A DSP clock position a channel starts, ends or pauses at (setDelay's two 32-bit words).
enum FMOD_DELAYTYPE : int
{
    FMOD_DELAYTYPE_END_MS = 0, // not supported (FMOD_ERR_UNSUPPORTED)
    FMOD_DELAYTYPE_DSPCLOCK_START = 1,
    FMOD_DELAYTYPE_DSPCLOCK_END = 2,
    FMOD_DELAYTYPE_DSPCLOCK_PAUSE = 3,
};

enum FMOD_CHANNEL_CALLBACKTYPE : int
{
    FMOD_CHANNEL_CALLBACKTYPE_END = 0,          // the channel ended (also after stop)
    FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE = 1, // the channel became virtual or real again
};

enum FMOD_SYSTEM_CALLBACKTYPE : int
{
    FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0, // an output device came or went
};

enum FMOD_OUTPUTTYPE : int
{
    FMOD_OUTPUTTYPE_AUTODETECT = 0, // the SDL2 device, or no sound when headless or without devices
    FMOD_OUTPUTTYPE_SDL = 1,
    FMOD_OUTPUTTYPE_NOSOUND = 2, // mixes in real time and discards the result
    FMOD_OUTPUTTYPE_WAVWRITER = 3, // the WAV file named with AudioKit::SetWavOutputPath
};

enum FMOD_SPEAKERMODE : int
{
    FMOD_SPEAKERMODE_RAW = 0,
    FMOD_SPEAKERMODE_MONO = 1,
    FMOD_SPEAKERMODE_STEREO = 2,
    FMOD_SPEAKERMODE_QUAD = 3,
    FMOD_SPEAKERMODE_SURROUND = 4, // 5 channels
    FMOD_SPEAKERMODE_5POINT1 = 5,
    FMOD_SPEAKERMODE_7POINT1 = 6,
    FMOD_SPEAKERMODE_STEREOMATRIX = 7, // surround encoded into two channels
};

enum FMOD_DSP_RESAMPLER : int
{
    FMOD_DSP_RESAMPLER_NOINTERP = 0,
    FMOD_DSP_RESAMPLER_LINEAR = 1,
    FMOD_DSP_RESAMPLER_CUBIC = 2,
};

// Built-in unit types; any other type fails with FMOD_ERR_UNSUPPORTED.
enum FMOD_DSP_TYPE : int
{
    FMOD_DSP_TYPE_UNKNOWN = 0,
    FMOD_DSP_TYPE_MIXER = 1, // passes the sum of its inputs
    FMOD_DSP_TYPE_LOWPASS = 3,
    FMOD_DSP_TYPE_HIGHPASS = 5,
    FMOD_DSP_TYPE_ECHO = 6,
    FMOD_DSP_TYPE_DISTORTION = 8,
    FMOD_DSP_TYPE_CHORUS = 12,
    FMOD_DSP_TYPE_SFXREVERB = 17,
};
// Parameter indices of the built-in units.
enum { FMOD_DSP_LOWPASS_CUTOFF = 0, FMOD_DSP_LOWPASS_RESONANCE = 1 };      // Hz 10..22000 (5000); 1..10 (1)
enum { FMOD_DSP_HIGHPASS_CUTOFF = 0, FMOD_DSP_HIGHPASS_RESONANCE = 1 };    // Hz 10..22000 (5000); 1..10 (1)
enum { FMOD_DSP_ECHO_DELAY = 0, FMOD_DSP_ECHO_DECAYRATIO = 1, FMOD_DSP_ECHO_MAXCHANNELS = 2,
       FMOD_DSP_ECHO_DRYMIX = 3, FMOD_DSP_ECHO_WETMIX = 4 };              // ms 10..5000 (500); 0..1 (0.5); 0..16 (0); 0..1 (1); 0..1 (1)
enum { FMOD_DSP_DISTORTION_LEVEL = 0 };                                   // 0..1 (0.5)
enum { FMOD_DSP_CHORUS_DRYMIX = 0, FMOD_DSP_CHORUS_WETMIX1 = 1, FMOD_DSP_CHORUS_WETMIX2 = 2,
       FMOD_DSP_CHORUS_WETMIX3 = 3, FMOD_DSP_CHORUS_DELAY = 4, FMOD_DSP_CHORUS_RATE = 5,
       FMOD_DSP_CHORUS_DEPTH = 6 };                                       // 0..1 (0.5) x4; ms 0.1..100 (40); Hz 0..20 (0.8); 0..1 (0.03)
enum { FMOD_DSP_SFXREVERB_DRYLEVEL = 0, FMOD_DSP_SFXREVERB_ROOM = 1, FMOD_DSP_SFXREVERB_ROOMHF = 2,
       FMOD_DSP_SFXREVERB_DECAYTIME = 3, FMOD_DSP_SFXREVERB_DECAYHFRATIO = 4,
       FMOD_DSP_SFXREVERB_REFLECTIONSLEVEL = 5, FMOD_DSP_SFXREVERB_REFLECTIONSDELAY = 6,
       FMOD_DSP_SFXREVERB_REVERBLEVEL = 7, FMOD_DSP_SFXREVERB_REVERBDELAY = 8,
       FMOD_DSP_SFXREVERB_DIFFUSION = 9, FMOD_DSP_SFXREVERB_DENSITY = 10,
       FMOD_DSP_SFXREVERB_HFREFERENCE = 11, FMOD_DSP_SFXREVERB_ROOMLF = 12,
       FMOD_DSP_SFXREVERB_LFREFERENCE = 13 };
// SFX reverb ranges (defaults): dry level mB -10000..0 (0), room -10000..0 (-10000), room HF
// -10000..0 (0), decay time s 0.1..20 (1), decay HF ratio 0.1..2 (0.5), reflections mB
// -10000..1000 (-10000), reflections delay s 0..0.3 (0.02), reverb mB -10000..2000 (0), reverb
// delay s 0..0.1 (0.04), diffusion % 0..100 (100), density % 0..100 (100), HF reference Hz
// 20..20000 (5000), room LF mB -10000..0 (0), LF reference Hz 20..1000 (250). Values outside a
// range are refused with FMOD_ERR_INVALID_PARAM and not applied.

typedef unsigned int FMOD_MEMORY_TYPE;
enum : FMOD_MEMORY_TYPE
{
    FMOD_MEMORY_NORMAL = 0x0,
    FMOD_MEMORY_STREAM_FILE = 0x1,   // file read buffers of streams
    FMOD_MEMORY_STREAM_DECODE = 0x2, // decoded data of streams
    FMOD_MEMORY_SAMPLEDATA = 0x4,    // sample data of sounds
    FMOD_MEMORY_DSP_BUFFER = 0x8,    // mixing buffers, delay lines
    FMOD_MEMORY_ALL = 0xFFFFFFFF,
};

typedef unsigned int FMOD_DEBUGLEVEL;
typedef unsigned int FMOD_CAPS;     // driver capabilities; the kit reports none (0)
typedef unsigned int FMOD_INITFLAGS; // no flag is defined; pass 0

struct FMOD_VECTOR
{
    float x, y, z;
};

// A driver's identifier: 16 bytes, the hash of its name.
struct FMOD_GUID
{
    uint32_t words[4];
};
static_assert(sizeof(FMOD_GUID) == 16, "a driver identifier is 16 bytes");

// A 3D reverb's properties (80 bytes). Levels in millibels, times in seconds.
struct FMOD_REVERB_PROPERTIES
{
    int Instance;
    int Environment; // -1: the properties below apply as they are
    float EnvDiffusion;
    int Room;
    int RoomHF;
    int RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
    unsigned int Flags;
};
static_assert(sizeof(FMOD_REVERB_PROPERTIES) == 80, "reverb properties are an 80-byte record");

namespace FMOD
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;
} // namespace FMOD

// A channel's send to the 3D reverb: Direct scales its dry path and Room its send (millibels,
// -10000 = silent, 0 = full). Flags and the connection point are kept, not used.
struct FMOD_REVERB_CHANNELPROPERTIES
{
    int Direct;
    int Room;
    unsigned int Flags;
    FMOD::DSP* ConnectionPoint;
};

// The C names callbacks receive; each is the same pointer as the class object.
struct FMOD_SYSTEM;
struct FMOD_SOUND;
struct FMOD_CHANNEL;
struct FMOD_DSP;

typedef FMOD_RESULT (*FMOD_SYSTEM_CALLBACK)(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2);
typedef FMOD_RESULT (*FMOD_CHANNEL_CALLBACK)(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data1, void* data2);
// Called inside System::update for every 3D channel; the gain returned is the channel's distance
// attenuation.
typedef float (*FMOD_3D_ROLLOFFCALLBACK)(FMOD_CHANNEL* channel, float distance);

// File callbacks: system-wide (System::setFileSystem) or per sound (the creation record).
typedef FMOD_RESULT (*FMOD_FILE_OPENCALLBACK)(const char* name, unsigned int* filesize, void** handle, void** userdata);
typedef FMOD_RESULT (*FMOD_FILE_CLOSECALLBACK)(void* handle, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int pos, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_ASYNCREADCALLBACK)(void* info, void* userdata);   // not supported: pass null
typedef FMOD_RESULT (*FMOD_FILE_ASYNCCANCELCALLBACK)(void* handle, void* userdata); // not supported: pass null

// PCM callbacks of user sounds (FMOD_OPENUSER): fill `data` with `datalen` bytes of the sound's
// format; be told of a new read position. Called on the creating thread for samples and on the
// stream thread for streams.
typedef FMOD_RESULT (*FMOD_SOUND_PCMREADCALLBACK)(FMOD_SOUND* sound, void* data, unsigned int datalen);
typedef FMOD_RESULT (*FMOD_SOUND_PCMSETPOSCALLBACK)(FMOD_SOUND* sound, int subsound, unsigned int position, FMOD_TIMEUNIT postype);

typedef void* (*FMOD_MEMORY_ALLOCCALLBACK)(unsigned int size, FMOD_MEMORY_TYPE type);
typedef void* (*FMOD_MEMORY_REALLOCCALLBACK)(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type);
typedef void (*FMOD_MEMORY_FREECALLBACK)(void* ptr, FMOD_MEMORY_TYPE type);

// What System::createSound needs beyond the name and mode (216 bytes; cbsize must be 216, every
// field the caller does not use zero).
struct FMOD_CREATESOUNDEXINFO
{
    int cbsize;
    unsigned int length;     // bytes: of the file region (0 = to its end), of memory, or of a user sound
    unsigned int fileoffset; // where the sound's data starts in the file
    int numchannels;         // user and raw sounds
    int defaultfrequency;    // user and raw sounds
    FMOD_SOUND_FORMAT format; // user and raw sounds
    unsigned int decodebuffersize; // frames per user PCM read (0: 4096 samples' worth)
    int reserved0;
    FMOD_SOUND_TYPE suggestedsoundtype; // 0: detect from the bytes; 8: must be our container
    int reserved1;
    FMOD_SOUND_PCMREADCALLBACK pcmreadcallback;
    FMOD_SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
    FMOD_FILE_OPENCALLBACK useropen;
    FMOD_FILE_CLOSECALLBACK userclose;
    FMOD_FILE_READCALLBACK userread;
    FMOD_FILE_SEEKCALLBACK userseek;
    void* userdata; // given to the user file callbacks; also the sound's user data
    unsigned char reserved[120];
};
static_assert(sizeof(FMOD_CREATESOUNDEXINFO) == 216, "the creation record is 216 bytes");

// ---- custom units --------------------------------------------------------------------------------
// What a unit's callbacks receive: the unit, and a slot the unit's code may use.
struct FMOD_DSP_STATE
{
    FMOD_DSP* instance;
    void* plugindata;
};

typedef FMOD_RESULT (*FMOD_DSP_CREATECALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_RELEASECALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_RESETCALLBACK)(FMOD_DSP_STATE* state);
// Mixer thread. `length` frames of `inchannels` interleaved floats in, `outchannels` out.
typedef FMOD_RESULT (*FMOD_DSP_READCALLBACK)(FMOD_DSP_STATE* state, float* inbuffer, float* outbuffer, unsigned int length,
                                             int inchannels, int outchannels);
typedef FMOD_RESULT (*FMOD_DSP_SETPOSITIONCALLBACK)(FMOD_DSP_STATE* state, unsigned int position);
typedef FMOD_RESULT (*FMOD_DSP_SETPARAMCALLBACK)(FMOD_DSP_STATE* state, int index, float value);
typedef FMOD_RESULT (*FMOD_DSP_GETPARAMCALLBACK)(FMOD_DSP_STATE* state, int index, float* value, char* valuestr);
typedef FMOD_RESULT (*FMOD_DSP_DIALOGCALLBACK)(FMOD_DSP_STATE* state, void* hwnd, int show); // kept, never called

// A parameter of a custom unit (56 bytes).
struct FMOD_DSP_PARAMETERDESC
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};
static_assert(sizeof(FMOD_DSP_PARAMETERDESC) == 56, "a parameter description is 56 bytes");

// A custom unit (136 bytes). channels 0: the unit processes at the width of its input; more:
// it produces that many channels (a unit played on a channel with System::playDSP).
struct FMOD_DSP_DESCRIPTION
{
    char name[32];
    unsigned int version;
    int channels;
    FMOD_DSP_CREATECALLBACK create;
    FMOD_DSP_RELEASECALLBACK release;
    FMOD_DSP_RESETCALLBACK reset;
    FMOD_DSP_READCALLBACK read;
    FMOD_DSP_SETPOSITIONCALLBACK setposition;
    int numparameters;
    FMOD_DSP_PARAMETERDESC* paramdesc;
    FMOD_DSP_SETPARAMCALLBACK setparameter;
    FMOD_DSP_GETPARAMCALLBACK getparameter;
    FMOD_DSP_DIALOGCALLBACK config;
    int configwidth;
    int configheight;
    void* userdata; // the new unit's user data
};
static_assert(sizeof(FMOD_DSP_DESCRIPTION) == 136, "a unit description is 136 bytes");

namespace FMOD
{
// Kit-wide set-up. Memory_Initialize installs the memory hooks (before any system exists, else
// FMOD_ERR_INITIALIZED); without hooks the kit uses the heap. The pool arguments must be null/0.
FMOD_RESULT Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK userrealloc,
                              FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE memtypeflags = FMOD_MEMORY_ALL);
FMOD_RESULT System_Create(System** system);
// The kit writes no debug output: both answer FMOD_ERR_UNSUPPORTED.
FMOD_RESULT Debug_GetLevel(FMOD_DEBUGLEVEL* level);
FMOD_RESULT Debug_SetLevel(FMOD_DEBUGLEVEL level);

class System
{
public:
    // Set-up, before init unless noted.
    FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
    FMOD_RESULT getOutput(FMOD_OUTPUTTYPE* output);
    FMOD_RESULT getNumDrivers(int* numdrivers);
    FMOD_RESULT getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid);
    FMOD_RESULT getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode);
    FMOD_RESULT setDriver(int driver); // also while running: moves the output to that device
    FMOD_RESULT getDriver(int* driver);
    FMOD_RESULT setSoftwareChannels(int numsoftwarechannels);
    FMOD_RESULT getSoftwareChannels(int* numsoftwarechannels);
    // outputchannels 0: the speaker mode's count.
    FMOD_RESULT setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels, int maxinputchannels,
                                  FMOD_DSP_RESAMPLER resamplemethod);
    // Any thread, no lock taken.
    FMOD_RESULT getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels,
                                  FMOD_DSP_RESAMPLER* resamplemethod, int* bits);
    FMOD_RESULT setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    FMOD_RESULT getDSPBufferSize(unsigned int* bufferlength, int* numbuffers); // any thread
    FMOD_RESULT setSpeakerMode(FMOD_SPEAKERMODE speakermode);
    FMOD_RESULT getSpeakerMode(FMOD_SPEAKERMODE* speakermode);
    FMOD_RESULT setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose, FMOD_FILE_READCALLBACK userread,
                              FMOD_FILE_SEEKCALLBACK userseek, FMOD_FILE_ASYNCREADCALLBACK userasyncread,
                              FMOD_FILE_ASYNCCANCELCALLBACK userasynccancel, int blockalign);
    FMOD_RESULT setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype);
    FMOD_RESULT setCallback(FMOD_SYSTEM_CALLBACK callback);
    FMOD_RESULT set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback);
    FMOD_RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    FMOD_RESULT get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale);
    FMOD_RESULT getVersion(unsigned int* version);

    // extradriverdata is accepted and ignored. A failing output falls back to nothing:
    // FMOD_ERR_OUTPUT_INIT, the system stays closed.
    FMOD_RESULT init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);
    FMOD_RESULT close();   // stops the output; the system can be initialised again
    FMOD_RESULT release(); // closes and frees the system with everything it made
    // Raises the callbacks (device list, virtual voices, channel ends; rolloff for 3D channels)
    // and applies 3D, virtual voice and reverb state. Call once per frame.
    FMOD_RESULT update();

    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* forward,
                                        const FMOD_VECTOR* up);
    FMOD_RESULT get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* forward, FMOD_VECTOR* up);

    FMOD_RESULT createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    FMOD_RESULT createDSP(const FMOD_DSP_DESCRIPTION* description, DSP** dsp);
    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** channelgroup);
    FMOD_RESULT createReverb(Reverb** reverb);
    // Channels start paused on the master group; they play once setPaused(false).
    FMOD_RESULT playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);
    FMOD_RESULT playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel);
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** channelgroup);
    // Frames mixed since init, as two 32-bit words. Any thread.
    FMOD_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);
    FMOD_RESULT getChannelsPlaying(int* channels);

    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

protected:
    System() = default;
    ~System() = default;
};

class Sound
{
public:
    FMOD_RESULT release(); // stops the channels playing it; a container releases its subsounds
    FMOD_RESULT getSystemObject(System** system);
    // Byte offset and length in the sound's PCM format; a region that passes the end wraps to the
    // start (ptr2/len2). The bytes reach the sound at unlock.
    FMOD_RESULT lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2);
    FMOD_RESULT unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);
    FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype);
    FMOD_RESULT getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits);
    FMOD_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    FMOD_RESULT getNumSubSounds(int* numsubsounds);
    FMOD_RESULT getSubSound(int index, Sound** subsound);
    FMOD_RESULT getSubSoundParent(Sound** parentsound);
    FMOD_RESULT getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy);
    FMOD_RESULT setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend, FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT setUserData(void* userdata); // any thread
    FMOD_RESULT getUserData(void** userdata); // any thread

protected:
    Sound() = default;
    ~Sound() = default;
};

// A channel is a handle: once the channel has ended and its end callback has run, every call on
// it answers FMOD_ERR_INVALID_HANDLE.
class Channel
{
public:
    FMOD_RESULT stop();
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setFrequency(float frequency); // negative plays a sample backwards
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setPan(float pan); // -1 left .. 1 right; 0 gives every output channel full level
    FMOD_RESULT getPan(float* pan);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPriority(int priority); // 0 (most important) .. 256
    FMOD_RESULT getPriority(int* priority);
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT postype);
    FMOD_RESULT getPosition(unsigned int* position, FMOD_TIMEUNIT postype);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop);
    FMOD_RESULT setChannelGroup(ChannelGroup* channelgroup);
    FMOD_RESULT getChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel);
    FMOD_RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    FMOD_RESULT get3DMinMaxDistance(float* mindistance, float* maxdistance);
    FMOD_RESULT set3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT get3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT set3DSpread(float angle);     // degrees 0..360
    FMOD_RESULT set3DPanLevel(float level);   // 0 plays 2D, 1 fully 3D
    FMOD_RESULT set3DDopplerLevel(float level); // 0..5
    FMOD_RESULT isPlaying(bool* isplaying);
    FMOD_RESULT isVirtual(bool* isvirtual);
    FMOD_RESULT getAudibility(float* audibility);
    FMOD_RESULT setMode(FMOD_MODE mode); // loop and 2D/3D bits
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT getCurrentSound(Sound** sound);
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

protected:
    Channel() = default;
    ~Channel() = default;
};

// Every group has a mixing unit that mixes its channels and its child groups' heads; addDSP
// puts a unit above the current head, and it becomes the head.
class ChannelGroup
{
public:
    FMOD_RESULT release(); // its channels and child groups move to the master group
    FMOD_RESULT addGroup(ChannelGroup* group); // moves `group` under this one
    FMOD_RESULT getParentGroup(ChannelGroup** group);
    FMOD_RESULT getNumGroups(int* numgroups);
    FMOD_RESULT getGroup(int index, ChannelGroup** group);
    FMOD_RESULT getNumChannels(int* numchannels);
    FMOD_RESULT getChannel(int index, Channel** channel);
    FMOD_RESULT addDSP(DSP* dsp, DSPConnection** connection);
    FMOD_RESULT getDSPHead(DSP** dsp);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setAudibilityFactor(float factor); // counts toward the voices' audibility (virtual-voice order), not the mix
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPitch(float pitch); // multiplies the frequency of every channel below
    FMOD_RESULT getPitch(float* pitch);
    FMOD_RESULT stop();
    FMOD_RESULT getName(char* name, int namelen);
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

class DSP
{
public:
    FMOD_RESULT release(); // disconnects it; a channel playing it stops
    FMOD_RESULT remove();  // takes it out of its chain, joining its inputs to its outputs
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT addInput(DSP* target, DSPConnection** connection);
    FMOD_RESULT disconnectFrom(DSP* target);
    FMOD_RESULT disconnectAll(bool inputs, bool outputs);
    FMOD_RESULT getNumInputs(int* numinputs);
    FMOD_RESULT getNumOutputs(int* numoutputs);
    FMOD_RESULT getInput(int index, DSP** input, DSPConnection** inputconnection);
    FMOD_RESULT getOutput(int index, DSP** output, DSPConnection** outputconnection);
    FMOD_RESULT setActive(bool active); // an inactive unit is silent and runs nothing that feeds only it
    FMOD_RESULT getActive(bool* active);
    FMOD_RESULT setBypass(bool bypass); // a bypassed unit passes its input
    FMOD_RESULT getBypass(bool* bypass);
    FMOD_RESULT setParameter(int index, float value);
    FMOD_RESULT getParameter(int index, float* value, char* valuestr, int valuestrlen);
    FMOD_RESULT getNumParameters(int* numparams);
    FMOD_RESULT getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight);
    FMOD_RESULT getType(FMOD_DSP_TYPE* type);
    FMOD_RESULT reset();
    FMOD_RESULT setUserData(void* userdata); // any thread
    FMOD_RESULT getUserData(void** userdata); // any thread

protected:
    DSP() = default;
    ~DSP() = default;
};

class DSPConnection
{
public:
    FMOD_RESULT getInput(DSP** input);
    FMOD_RESULT getOutput(DSP** output);
    FMOD_RESULT setMix(float volume);
    FMOD_RESULT getMix(float* volume);

protected:
    DSPConnection() = default;
    ~DSPConnection() = default;
};

// A sphere of reverb: full inside the minimum distance, fading out to the maximum distance. The
// kit's "SFX Reverb" unit mixes the properties of every active sphere by the listener's position.
class Reverb
{
public:
    FMOD_RESULT release();
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance);
    FMOD_RESULT setProperties(const FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT getProperties(FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

protected:
    Reverb() = default;
    ~Reverb() = default;
};
} // namespace FMOD

// ---- options of this kit -----------------------------------------------------------------------
// Process-wide; read by System::init, so set them before the system starts.
namespace AudioKit
{
// Headless: SDL audio stays closed, getNumDrivers answers 0 and the auto-detected output is no
// sound. The Player's --headless and the tests set it.
void SetHeadless(bool headless);
bool IsHeadless();
// A non-empty path makes every system write its mix there as a 32-bit float stereo WAV file, in
// place of whatever output it selects; empty turns it off.
void SetWavOutputPath(const char* path);
// Stepped: no mixer thread; the caller mixes whole blocks with MixBlocks (and stream decoding
// happens inline), so tests see the same samples on every run.
void SetStepped(bool stepped);
bool IsStepped();
// Mixes `blocks` DSP buffers of a stepped system into its output; `output` (may be null) also
// receives them, interleaved at the output's channel count. FMOD_ERR_UNSUPPORTED unless stepped.
FMOD_RESULT MixBlocks(FMOD::System* system, unsigned int blocks, float* output);
} // namespace AudioKit
