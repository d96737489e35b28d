// Sounds: opening (blocking or on the loader thread), detection, decoding into samples, stream
// rings, our subsound container, user PCM sounds, and the Sound calls.
#include "Platform/AudioKit/AudioKitInternal.h"
#include "Platform/AudioKit/SubsoundContainer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace akit
{
namespace
{
// Sizes are in frames except kHeadBytes. Opening reads kHeadBytes to detect the type; a stream
// ring defaults to kDefaultRingFrames, about 341 ms at 48 kHz. FillStream decodes at most
// kFillChunkFrames at a time and stops once less than kMinFillFrames is free, so it doesn't decode
// in tiny pieces.
enum
{
    kHeadBytes = 4096,
    kDefaultRingFrames = 16384,
    kFillChunkFrames = 4096,
    kMinFillFrames = 1024,
};
// A sample holds at most this many frames (about 46 minutes at 48 kHz) and 256 MB; longer data
// is cut.
const uint64_t kMaxSampleFrames = 1ull << 27;
// Whichever limit is reached first applies. Mono 16-bit meets both at 2^27 frames; stereo 16-bit
// has 4 bytes a frame, so the byte limit stops it at 2^26 frames, about 23 minutes at 48 kHz.
const uint64_t kMaxSampleBytes = 256ull << 20;

// What an open needs once the caller's arguments are gone (the loader thread).
struct OpenRequest
{
    // Stays the caller's sound: CreateSound has already handed it out when the job runs, so the
    // job fills it but doesn't delete it.
    SoundImpl* sound = nullptr;
    // Ownership passes to RunOpen when the job runs.
    KitFile* file = nullptr;
    // A plain struct copy, so the caller's struct may go away after CreateSound returns. Pointers
    // inside it are copied as pointers only.
    FMOD_CREATESOUNDEXINFO exinfo{};
    // Tells a caller who passed no exinfo from one who passed a zeroed one; without it LoaderJob
    // hands RunOpen a null pointer.
    bool hasExinfo = false;
};

// Fills in what the Sound calls report before anything is decoded. The length and loop points come
// from the decoder's announcement; DecodeSample corrects them later for samples.
void CopyFormatInto(SoundImpl* sound, const DecodedFormat& format)
{
    sound->format = format;
    bool compressed = (sound->mode & FMOD_CREATECOMPRESSEDSAMPLE) && !(sound->mode & FMOD_CREATESTREAM);
    // Streams and compressed samples report their codec, decoded samples their storage format.
    // Sound::lock compares this field with format.storage to refuse sounds whose reported format
    // isn't what the memory holds.
    sound->reported = compressed || sound->mode & FMOD_CREATESTREAM ? format.codec : format.storage;
    sound->frames = static_cast<uint32_t>(std::min<uint64_t>(format.frames, kMaxSampleFrames));
    sound->loopStart = format.hasLoop ? format.loopStart : 0;
    // loopEnd is exclusive: it is the first frame after the loop. Without a loop in the data the
    // region is the whole sound.
    sound->loopEnd = format.hasLoop ? format.loopEnd : sound->frames;
}

// Decodes every frame into sample data of the decoder's storage format.
FMOD_RESULT DecodeSample(SoundImpl* sound, Decoder* decoder)
{
    // A reference into the decoder, so it is valid only until the caller deletes the decoder after
    // this returns.
    const DecodedFormat& f = decoder->format;
    const size_t frameBytes = static_cast<size_t>(BytesPerSample(f.storage)) * f.channels;
    const uint64_t maxFrames = std::min<uint64_t>(kMaxSampleFrames, kMaxSampleBytes / frameBytes);
    // The announced length is only a first guess: memory grows with what actually decodes.
    uint64_t capacity = f.lengthKnown ? std::min<uint64_t>(std::max<uint64_t>(f.frames, 1), 1u << 20) : 65536;
    // The first block is at most 2^20 frames even if the header announces more, so a false length
    // can't force a huge allocation. For 3,000,000 frames the capacity goes 1,048,576, 2,097,152,
    // 4,194,304 and is then trimmed to 3,000,000.
    unsigned char* data = static_cast<unsigned char*>(Alloc(static_cast<size_t>(capacity) * frameBytes, FMOD_MEMORY_SAMPLEDATA));
    if (data == nullptr)
        return FMOD_ERR_MEMORY;
    uint64_t frames = 0;
    for (;;)
    {
        // Also reached when a known length was exactly right: 1000 announced frames fill the
        // block, it grows to 2000, the next read returns 0 and the surplus is given back below.
        if (frames == capacity)
        {
            // At the limit the rest of the data is dropped and the sample still opens
            // successfully.
            if (capacity >= maxFrames)
                break;
            uint64_t grown = std::min<uint64_t>(capacity * 2, maxFrames);
            unsigned char* bigger = static_cast<unsigned char*>(Realloc(data, static_cast<size_t>(grown) * frameBytes, FMOD_MEMORY_SAMPLEDATA));
            if (bigger == nullptr)
            {
                // A failed Realloc leaves the old block alive, so it has to be freed here.
                Free(data, FMOD_MEMORY_SAMPLEDATA);
                return FMOD_ERR_MEMORY;
            }
            data = bigger;
            capacity = grown;
        }
        uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(capacity - frames, kFillChunkFrames));
        int64_t got = decoder->Read(data + frames * frameBytes, want, false);
        if (got < 0)
        {
            // An error on the very first read means nothing is usable, so the open fails with the
            // decoder's own error, or FMOD_ERR_FILE_BAD if it set none.
            if (frames == 0)
            {
                Free(data, FMOD_MEMORY_SAMPLEDATA);
                return decoder->error != FMOD_OK ? decoder->error : FMOD_ERR_FILE_BAD;
            }
            break; // damaged data after a good start: keep what decoded
        }
        if (got == 0)
            break;
        // The count is clamped to what was asked for, so frames can't pass capacity and the
        // equality test at the top of the loop holds.
        frames += static_cast<uint64_t>(std::min<int64_t>(got, want));
    }
    // Trimming is optional: if it fails, the larger block is kept. Zero frames are skipped so that
    // Realloc isn't asked for an empty block; such a sound opens with no frames.
    if (frames < capacity && frames > 0)
    {
        unsigned char* fitted = static_cast<unsigned char*>(Realloc(data, static_cast<size_t>(frames) * frameBytes, FMOD_MEMORY_SAMPLEDATA));
        if (fitted)
            data = fitted;
    }
    sound->data = data;
    sound->dataBytes = static_cast<size_t>(frames) * frameBytes;
    sound->frames = static_cast<uint32_t>(frames);
    // The decoded length can differ from the announced one, so the loop is worked out again. With
    // a loop of 1000 to 50000 and only 40000 frames decoded, the start stays 1000 and the end
    // becomes 40000. A start beyond the data falls back to 0.
    if (sound->loopEnd > sound->frames || sound->loopEnd <= sound->loopStart || !f.hasLoop)
    {
        sound->loopStart = f.hasLoop && f.loopStart < sound->frames ? f.loopStart : 0;
        sound->loopEnd = f.hasLoop && f.loopEnd <= sound->frames && f.loopEnd > sound->loopStart ? f.loopEnd : sound->frames;
    }
    return FMOD_OK;
}

// Builds the ring and the decode buffer and fills them once on the calling thread. On success the
// stream owns the decoder; on failure the caller still does and must delete it. A limit of 0 means
// no cut; otherwise decoding stops at that frame.
FMOD_RESULT MakeStream(SoundImpl* sound, Decoder* decoder, const FMOD_CREATESOUNDEXINFO* exinfo, uint64_t limit = 0)
{
    StreamState* stream = New<StreamState>();
    if (stream == nullptr)
        return FMOD_ERR_MEMORY;
    stream->ring.type = FMOD_MEMORY_STREAM_DECODE;
    stream->chunk.type = FMOD_MEMORY_STREAM_DECODE;
    uint32_t frames = kDefaultRingFrames;
    // The caller can only enlarge the ring. A request of 16384 or less, or above 2^20 frames, is
    // ignored and the default stays: 65536 gives 65536, while 2,000,000 gives 16384.
    if (exinfo && exinfo->decodebuffersize > frames && exinfo->decodebuffersize <= (1u << 20))
        frames = exinfo->decodebuffersize;
    const int channels = decoder->format.channels;
    // Both buffers hold interleaved floats, so their sizes are frames times channels; stereo with
    // the default ring takes 32768 floats.
    if (!stream->ring.Resize(static_cast<size_t>(frames) * channels) || !stream->chunk.Resize(static_cast<size_t>(kFillChunkFrames) * channels))
    {
        Delete(stream);
        return FMOD_ERR_MEMORY;
    }
    stream->capacity = frames;
    stream->decoder = decoder;
    stream->limit = limit;
    // Has to be set before FillStream, which finds its state through the sound. The sound isn't in
    // the system's stream list yet, so the stream thread doesn't compete for this first fill.
    sound->stream = stream;
    // Fill the ring before anyone plays, so a stream starts with sound on its first block.
    FillStream(sound, true);
    return FMOD_OK;
}

// Takes the decoder in every case: a stream keeps it, a sample deletes it once its frames are in
// memory, and a failure deletes it too. Callers must not touch it afterwards.
FMOD_RESULT FinishWithDecoder(SoundImpl* sound, Decoder* decoder, const FMOD_CREATESOUNDEXINFO* exinfo)
{
    CopyFormatInto(sound, decoder->format);
    if (sound->mode & FMOD_CREATESTREAM)
    {
        FMOD_RESULT result = MakeStream(sound, decoder, exinfo);
        if (result != FMOD_OK)
            Delete(decoder);
        return result;
    }
    FMOD_RESULT result = DecodeSample(sound, decoder);
    Delete(decoder);
    return result;
}

// Returns null when memory runs out. The sound isn't registered with the system here; CreateSound
// does that for top-level sounds, while subsounds are reached through their parent.
SoundImpl* NewSound(SystemImpl* system, FMOD_MODE mode, SoundImpl* parent)
{
    SoundImpl* sound = New<SoundImpl>();
    if (sound == nullptr)
        return nullptr;
    sound->system = system;
    sound->mode = mode;
    sound->parent = parent;
    return sound;
}

// The decoder of one subsound, on its own window of the container's file, with the table's
// numbers: rate, length and loop points.
FMOD_RESULT OpenSubsoundDecoder(const KitFile* containerFile, uint64_t offset, uint64_t length, bool vorbis, const DecodedFormat& table,
                                FMOD_MODE mode, Decoder** out)
{
    // The window belongs to this function until a decoder opens on it, and to the decoder from
    // then on. That is why the failed opens below delete the window but the channel mismatch
    // deletes only the decoder.
    KitFile* window = nullptr;
    FMOD_RESULT result = containerFile->OpenWindow(offset, length, &window);
    if (result != FMOD_OK)
        return result;
    Decoder* decoder = nullptr;
    if (vorbis)
    {
        result = OpenDecoder(FMOD_SOUND_TYPE_OGGVORBIS, window, mode, nullptr, &decoder);
        if (result != FMOD_OK)
        {
            Delete(window);
            return result;
        }
        // The table's format replaces the decoder's below, and buffers are sized from its channel
        // count. A stream with another count would be read with the wrong frame size, so it is
        // refused.
        if (decoder->format.channels != table.channels)
        {
            Delete(decoder);
            return FMOD_ERR_FORMAT;
        }
    }
    else
    {
        decoder = OpenPCMDecoder(window, table.codec, table.channels, table.rate, FMOD_SOUND_TYPE_RAW);
        if (decoder == nullptr)
        {
            Delete(window);
            return FMOD_ERR_MEMORY;
        }
    }
    // Type, codec and storage describe what the decoder really produces, so they are saved across
    // the overwrite. Everything else, such as rate, length and loop points, comes from the table.
    const FMOD_SOUND_TYPE type = decoder->format.type;
    const FMOD_SOUND_FORMAT codec = decoder->format.codec;
    const FMOD_SOUND_FORMAT storage = decoder->format.storage;
    decoder->format = table;
    decoder->format.type = type;
    decoder->format.codec = codec;
    decoder->format.storage = storage;
    *out = decoder;
    return FMOD_OK;
}

// Takes the file when it keeps it for stream subsounds (file is then null).
FMOD_RESULT OpenContainer(SoundImpl* sound, KitFile*& file)
{
    // The header is read first and the entry table directly after it, relying on the file position
    // that the first read leaves.
    unsigned char head[AudioKit::kContainerHeaderSize];
    file->Seek(0);
    if (file->Read(head, sizeof(head)) != sizeof(head))
        return FMOD_ERR_FORMAT;
    AudioKit::ContainerHeader header;
    if (!AudioKit::ParseContainerHeader(head, sizeof(head), &header))
        return FMOD_ERR_FORMAT;
    // Checked before the table is allocated, so a truncated file is turned away early.
    if (header.totalSize > file->Size())
        return FMOD_ERR_FILE_BAD; // cut short
    Vector<unsigned char> table(static_cast<size_t>(header.count) * AudioKit::kContainerEntrySize);
    if (file->Read(table.data(), table.size()) != table.size())
        return FMOD_ERR_FILE_BAD;
    sound->format.type = FMOD_SOUND_TYPE_CONTAINER;
    sound->format.codec = FMOD_SOUND_FORMAT_NONE;
    sound->reported = FMOD_SOUND_FORMAT_NONE;
    sound->rawBytes = header.totalSize;
    // Decides how subsounds are opened: in sample mode each is decoded now, in stream mode only
    // its place in the file is noted.
    const bool streams = (sound->mode & FMOD_CREATESTREAM) != 0;
    for (uint32_t i = 0; i < header.count; ++i)
    {
        AudioKit::ContainerEntry entry;
        if (!AudioKit::ParseContainerEntry(table.data() + static_cast<size_t>(i) * AudioKit::kContainerEntrySize, header, &entry))
            return FMOD_ERR_FORMAT;
        // The non-blocking flag is dropped because subsounds are opened as part of their
        // container, on whichever thread that runs.
        SoundImpl* sub = NewSound(sound->system, sound->mode & ~FMOD_NONBLOCKING, sound);
        if (sub == nullptr)
            return FMOD_ERR_MEMORY;
        // Attached before anything else can fail, so that on an error return FreeSoundData on the
        // container also frees this subsound.
        sound->subsounds.push_back(sub);
        sub->rawBytes = entry.length;
        const bool vorbis = entry.codec == AudioKit::kSubsoundVorbis;
        DecodedFormat f;
        f.type = vorbis ? FMOD_SOUND_TYPE_OGGVORBIS : FMOD_SOUND_TYPE_RAW;
        f.codec = vorbis ? FMOD_SOUND_FORMAT_VORBIS
                  : entry.codec == AudioKit::kSubsoundPCM8 ? FMOD_SOUND_FORMAT_PCM8
                  : entry.codec == AudioKit::kSubsoundPCMFloat ? FMOD_SOUND_FORMAT_PCMFLOAT
                                                                : FMOD_SOUND_FORMAT_PCM16;
        // Vorbis is decoded to 16-bit samples; the PCM codecs are stored as they are.
        f.storage = vorbis ? FMOD_SOUND_FORMAT_PCM16 : f.codec;
        f.channels = static_cast<int>(entry.channels);
        f.rate = static_cast<int>(entry.rate);
        f.frames = entry.frames;
        f.lengthKnown = true;
        f.hasLoop = (entry.flags & AudioKit::kContainerFlagLoop) != 0;
        f.loopStart = entry.loopStart;
        f.loopEnd = entry.loopEnd;
        // Entry offsets count from the container's data area, so the header's dataOffset is added
        // to get a position in the file.
        const uint64_t offset = header.dataOffset + entry.offset;
        if (streams)
        {
            // Opened when first played (OpenPendingStream).
            CopyFormatInto(sub, f);
            // The format copied above and these window fields are all that OpenPendingStream needs
            // later; no ring or decoder exists until then.
            sub->streamPending = true;
            sub->windowOffset = offset;
            sub->windowLength = entry.length;
            sub->windowVorbis = vorbis;
            continue;
        }
        Decoder* decoder = nullptr;
        FMOD_RESULT result = OpenSubsoundDecoder(file, offset, entry.length, vorbis, f, sub->mode, &decoder);
        if (result != FMOD_OK)
            return result;
        result = FinishWithDecoder(sub, decoder, nullptr);
        if (result != FMOD_OK)
            return result;
        // Only longer data is adjusted. If the table says 48000 frames and 48100 were decoded in
        // 16-bit stereo, frames becomes 48000 and dataBytes 192000; the allocated block itself
        // isn't shrunk.
        if (sub->frames > entry.frames)
        {
            // A Vorbis stream longer than the table says is cut to it.
            sub->frames = entry.frames;
            sub->dataBytes = static_cast<size_t>(sub->frames) * BytesPerSample(sub->format.storage) * sub->format.channels;
            // The end is clamped before the start, since the start is clamped against the new end.
            sub->loopEnd = std::min(sub->loopEnd, sub->frames);
            sub->loopStart = std::min(sub->loopStart, sub->loopEnd);
        }
    }
    if (streams)
    {
        // Pending subsounds open their windows on this file, so the container has to keep it for
        // its whole life. Clearing the caller's pointer stops RunOpen from deleting it.
        sound->containerFile = file;
        file = nullptr;
    }
    return FMOD_OK;
}

// Takes the file: on return it is either consumed (null) or still the caller's to delete.
FMOD_RESULT OpenFromFile(SoundImpl* sound, KitFile*& file, const FMOD_CREATESOUNDEXINFO* exinfo)
{
    unsigned char head[kHeadBytes];
    file->Seek(0);
    size_t headSize = file->Read(head, sizeof(head));
    // Nothing read because the source isn't ready yet is a different case from an unknown format,
    // so that error is passed on as it is.
    if (headSize == 0 && file->LastError() == FMOD_ERR_NOTREADY)
        return FMOD_ERR_NOTREADY;
    file->Seek(0);
    FMOD_SOUND_TYPE suggested = exinfo ? exinfo->suggestedsoundtype : FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_TYPE detected = DetectType(head, headSize, file->Size());
    // Raw mode overrides both the detected and the suggested type, because raw data has no
    // signature to go by.
    if (sound->mode & FMOD_OPENRAW)
        detected = FMOD_SOUND_TYPE_RAW;
    else if (suggested == FMOD_SOUND_TYPE_CONTAINER)
    {
        // Under this suggestion only our container will do; the caller may ask again without it.
        if (detected != FMOD_SOUND_TYPE_CONTAINER)
            return FMOD_ERR_FORMAT;
    }
    else if (suggested != FMOD_SOUND_TYPE_UNKNOWN && suggested != detected)
    {
        // The suggested type is tried first when detection disagrees. If it doesn't open, the file
        // is still ours and the detected type gets its turn below.
        Decoder* decoder = nullptr;
        if (OpenDecoder(suggested, file, sound->mode, exinfo, &decoder) == FMOD_OK)
        {
            // The decoder owns the file from here. The pointer is cleared before FinishWithDecoder
            // runs, so RunOpen won't delete the file a second time, even if that call throws.
            file = nullptr;
            return FinishWithDecoder(sound, decoder, exinfo);
        }
    }
    // With the search flag, data without a recognised signature is handed to the MPEG decoder
    // instead of being rejected.
    if (detected == FMOD_SOUND_TYPE_UNKNOWN && (sound->mode & FMOD_MPEGSEARCH))
        detected = FMOD_SOUND_TYPE_MPEG;
    if (detected == FMOD_SOUND_TYPE_UNKNOWN)
        return FMOD_ERR_FORMAT;
    if (detected == FMOD_SOUND_TYPE_CONTAINER)
        return OpenContainer(sound, file);
    Decoder* decoder = nullptr;
    FMOD_RESULT result = OpenDecoder(detected, file, sound->mode, exinfo, &decoder);
    if (result != FMOD_OK)
        return result;
    file = nullptr;
    return FinishWithDecoder(sound, decoder, exinfo);
}

// Runs the open; the file is consumed. On failure the sound keeps no data.
FMOD_RESULT RunOpen(SoundImpl* sound, KitFile* file, const FMOD_CREATESOUNDEXINFO* exinfo)
{
    // Shared by the blocking open and the loader thread. After a failure the sound may still hold
    // parts, such as subsounds opened before a bad entry; both callers then run FreeSoundData.
    FMOD_RESULT result;
    try
    {
        result = OpenFromFile(sound, file, exinfo);
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory inside a container becomes an ordinary result, so no such
        // exception leaves the loader's job.
        result = FMOD_ERR_MEMORY;
    }
    // The pointer is null here when a decoder or a stream container has taken the file over.
    Delete(file);
    if (result != FMOD_OK)
        return result;
    // Streams are listed only after the open has fully succeeded, since the stream thread may
    // start filling them as soon as they are in the list.
    if (sound->IsStream())
    {
        std::lock_guard<std::mutex> guard(sound->system->streamsLock);
        sound->system->streams.push_back(sound);
    }
    for (SoundImpl* sub : sound->subsounds)
        if (sub->IsStream())
        {
            std::lock_guard<std::mutex> guard(sound->system->streamsLock);
            sound->system->streams.push_back(sub);
        }
    return FMOD_OK;
}

// Frees all that a sound holds but not the sound itself. Each pointer is cleared, so it can run
// twice: once in LoaderJob after a failed open and again when the caller releases the sound.
void FreeSoundData(SoundImpl* sound)
{
    // Subsounds go before the container file because their decoders were opened on windows of it.
    for (SoundImpl* sub : sound->subsounds)
    {
        FreeSoundData(sub);
        Delete(sub);
    }
    sound->subsounds.clear();
    Delete(sound->containerFile);
    sound->containerFile = nullptr;
    ReleaseStreamState(sound);
    Free(sound->data, FMOD_MEMORY_SAMPLEDATA);
    sound->data = nullptr;
    Free(sound->staged, FMOD_MEMORY_NORMAL);
    sound->staged = nullptr;
}

// Runs on the loader thread and owns the request. A failed open keeps the SoundImpl alive, because
// the caller already has the pointer, sees the error state and still has to release the sound.
void LoaderJob(void* argument)
{
    OpenRequest* request = static_cast<OpenRequest*>(argument);
    SoundImpl* sound = request->sound;
    FMOD_RESULT result = RunOpen(sound, request->file, request->hasExinfo ? &request->exinfo : nullptr);
    if (result != FMOD_OK)
        FreeSoundData(sound);
    // Written before the state on purpose: the release store below makes the result and the loaded
    // data visible to a thread that reads the state with acquire.
    sound->openResult = result;
    // Once this is stored, Sound::release can stop waiting and free the sound on another thread,
    // so nothing after it may touch the sound.
    sound->openState.store(result == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR, std::memory_order_release);
    Delete(request);
}

// Makes a sound from the caller's PCM callback, or an empty sample if there is no callback. On
// failure CreateSound frees whatever was built. It does the listing that RunOpen does for file
// sounds.
FMOD_RESULT CreateUserSound(SystemImpl* system, SoundImpl* sound, const FMOD_CREATESOUNDEXINFO* exinfo)
{
    if (exinfo == nullptr || !IsPCMFormat(exinfo->format) || exinfo->numchannels < 1 || exinfo->numchannels > kMaxSourceChannels ||
        exinfo->defaultfrequency < 1 || exinfo->length == 0)
        return FMOD_ERR_INVALID_PARAM;
    UserSoundSource& user = sound->user;
    // The static_cast to the public base comes first so that the handle given to callbacks is the
    // same address the caller gets as a Sound pointer; reinterpret_cast alone would not adjust it.
    user.sound = reinterpret_cast<FMOD_SOUND*>(static_cast<FMOD::Sound*>(sound));
    user.read = exinfo->pcmreadcallback;
    user.setPosition = exinfo->pcmsetposcallback;
    user.format = exinfo->format;
    user.channels = exinfo->numchannels;
    user.rate = exinfo->defaultfrequency;
    const uint32_t frameBytes = static_cast<uint32_t>(BytesPerSample(user.format) * user.channels);
    // The length is given in bytes. 176400 bytes of 16-bit stereo at 4 bytes a frame make 44100
    // frames; a partial frame at the end is dropped, and less than one whole frame is refused
    // below.
    user.frames = exinfo->length / frameBytes;
    if (user.frames == 0)
        return FMOD_ERR_INVALID_PARAM;
    // Chunks of 4096 values unless the caller asks otherwise (the engine's script reader keeps an
    // array of that size).
    user.chunkFrames = exinfo->decodebuffersize ? exinfo->decodebuffersize : std::max<uint32_t>(1, 4096 / user.channels);
    sound->isUser = true;
    // Stored before decoding starts, because the first fill or the full decode below already calls
    // the read callback, which may ask the sound for its user data.
    if (exinfo->userdata)
        sound->userData.store(exinfo->userdata);
    Decoder* decoder = OpenUserDecoder(user);
    if (decoder == nullptr)
        return FMOD_ERR_MEMORY;
    // Streams and sounds with a read callback go on to FinishWithDecoder instead; without the
    // stream flag the callback is then run through to the end right here.
    if ((sound->mode & FMOD_CREATESTREAM) == 0 && user.read == nullptr)
    {
        // No callback: a silent sample that the caller fills with lock and unlock.
        CopyFormatInto(sound, decoder->format);
        Delete(decoder);
        // Uses the frame count that CopyFormatInto has just capped, so size and reported length
        // agree.
        sound->dataBytes = static_cast<size_t>(sound->frames) * frameBytes;
        sound->data = Alloc(sound->dataBytes, FMOD_MEMORY_SAMPLEDATA);
        if (sound->data == nullptr)
            return FMOD_ERR_MEMORY;
        std::memset(sound->data, 0, sound->dataBytes);
        return FMOD_OK;
    }
    FMOD_RESULT result = FinishWithDecoder(sound, decoder, exinfo);
    if (result == FMOD_OK && sound->IsStream())
    {
        std::lock_guard<std::mutex> guard(system->streamsLock);
        system->streams.push_back(sound);
    }
    return result;
}
} // namespace

// ---- streams --------------------------------------------------------------------------------------
void FillStream(SoundImpl* sound, bool)
{
    // Decodes into the ring until it is nearly full, the data ends or decoding fails. fillLock is
    // held throughout, so one thread at a time uses the decoder. ringLock is let go while the
    // decoder reads, so ReadStream doesn't wait for a slow file or callback.
    StreamState* s = sound->stream;
    std::lock_guard<std::mutex> fill(s->fillLock);
    if (s->failed || s->decoder == nullptr)
        return;
    const int channels = s->decoder->format.channels;
    for (;;)
    {
        uint32_t generation;
        uint32_t space;
        bool loop;
        {
            std::lock_guard<std::mutex> ring(s->ringLock);
            // SeekStream only leaves a request; the decoder is moved here, where fillLock protects
            // it. A seek that fails ends the stream.
            if (s->seekPending)
            {
                s->seekPending = false;
                if (s->decoder->Seek(s->seekFrame))
                    s->decodePosition = s->seekFrame;
                else
                    s->endOfData = true;
            }
            if (s->endOfData)
                return;
            // A snapshot to compare after decoding. SeekStream raises the number, so a difference
            // means the ring was emptied while this chunk was being decoded.
            generation = s->generation;
            // Stays valid after the lock is dropped: fillLock keeps other writers out, and readers
            // or seeks can only make more room.
            space = s->capacity - s->count;
            loop = s->loop;
        }
        // The normal way out: with 1000 frames free the ring counts as full and is topped up on a
        // later pass.
        if (space < std::min<uint32_t>(kMinFillFrames, s->capacity / 4))
            return;
        uint32_t want = std::min<uint32_t>(space, kFillChunkFrames);
        const uint32_t loopEnd = sound->loopEnd;
        const bool loopRegion = loop && loopEnd > sound->loopStart;
        // The chunk is cut at the loop end so that no frame beyond it reaches the ring. At
        // position 98000 with a loop end of 100000, 2000 frames are read instead of 4096.
        if (loopRegion && s->decodePosition < loopEnd)
            want = static_cast<uint32_t>(std::min<uint64_t>(want, loopEnd - s->decodePosition));
        int64_t got = 0;
        bool atEnd = false;
        // The end is reached at the loop end when looping, or at the limit that cuts a subsound to
        // its table length. The decoder isn't asked for more in either case.
        if ((loopRegion && s->decodePosition >= loopEnd) || (s->limit && s->decodePosition >= s->limit))
            atEnd = true;
        else
        {
            if (s->limit)
                want = static_cast<uint32_t>(std::min<uint64_t>(want, s->limit - s->decodePosition));
            got = s->decoder->Read(s->chunk.data, want, true);
            if (got < 0)
            {
                // A decoding error is final for this stream: later fills return at once, and what
                // is already in the ring still plays out.
                s->failed = true;
                got = 0;
            }
            atEnd = got == 0;
        }
        bool endNow = false;
        if (atEnd)
        {
            // Jumps back to the loop start and decodes on, so the ring holds the loop without a
            // gap. If the position is still at the loop start, the region gave no frames, and the
            // stream ends instead of looping here forever.
            if (loop && !s->failed && s->decoder->Seek(sound->loopStart) && (got > 0 || s->decodePosition != sound->loopStart))
            {
                std::lock_guard<std::mutex> ring(s->ringLock);
                // If a seek arrived meanwhile, the position is left alone; the next round carries
                // out the pending seek and sets it.
                if (s->generation == generation)
                    s->decodePosition = sound->loopStart;
                continue;
            }
            endNow = true;
        }
        std::lock_guard<std::mutex> ring(s->ringLock);
        if (s->generation != generation)
            continue; // a seek came in while decoding: this chunk is from before it
        uint32_t n = static_cast<uint32_t>(got);
        // The first free frame lies count frames after the read index, wrapped. With a capacity of
        // 16384, a read index of 16000 and 1000 frames stored, writing starts at 616.
        uint32_t write = (s->readIndex + s->count) % s->capacity;
        for (uint32_t i = 0; i < n; ++i)
        {
            std::memcpy(s->ring.data + static_cast<size_t>(write) * channels, s->chunk.data + static_cast<size_t>(i) * channels,
                        sizeof(float) * channels);
            write = write + 1 == s->capacity ? 0 : write + 1;
        }
        s->count += n;
        s->decodePosition += n;
        // Only marks that nothing more will come. Readers still get the frames left in the ring
        // and see the end when it is empty.
        if (endNow)
        {
            s->endOfData = true;
            return;
        }
    }
}

// Needs an existing stream. It empties the ring and records the target but doesn't touch the
// decoder, so the caller never waits for a fill in progress. Until the next FillStream the ring
// stays empty.
void SeekStream(SoundImpl* sound, uint64_t frame)
{
    StreamState* s = sound->stream;
    std::lock_guard<std::mutex> ring(s->ringLock);
    s->readIndex = 0;
    s->count = 0;
    // Makes a FillStream that is decoding right now throw its chunk away, as that chunk belongs to
    // the old position.
    ++s->generation;
    s->seekPending = true;
    s->seekFrame = frame;
    // Cleared so that a stream that had run out is filled again; FillStream returns early while
    // this is set.
    s->endOfData = false;
}

// Gives a stream subsound its decoder and ring on first use; later calls return at once. The first
// fill runs on the calling thread, so the call can take as long as reading and decoding a ring.
// After a failure it stays pending and can be tried again.
FMOD_RESULT OpenPendingStream(SoundImpl* sound)
{
    if (!sound->streamPending)
        return FMOD_OK;
    if (sound->parent == nullptr || sound->parent->containerFile == nullptr)
        return FMOD_ERR_FILE_BAD;
    Decoder* decoder = nullptr;
    FMOD_RESULT result = OpenSubsoundDecoder(sound->parent->containerFile, sound->windowOffset, sound->windowLength, sound->windowVorbis,
                                             sound->format, sound->mode, &decoder);
    if (result != FMOD_OK)
        return result;
    // The table's length holds: a Vorbis stream that decodes longer is cut to it.
    result = MakeStream(sound, decoder, nullptr, sound->format.frames);
    if (result != FMOD_OK)
    {
        Delete(decoder);
        return result;
    }
    // The sound is listed only now that its stream is complete, since the stream thread may pick
    // it up as soon as the lock is released.
    sound->streamPending = false;
    std::lock_guard<std::mutex> guard(sound->system->streamsLock);
    sound->system->streams.push_back(sound);
    return FMOD_OK;
}

// Copies up to the requested frames as interleaved floats and returns how many there were. A short
// count alone means the ring ran low; endOfData is set only when the ring is empty, no more will
// come and no seek is waiting.
uint32_t ReadStream(SoundImpl* sound, float* destination, uint32_t frames, bool* endOfData)
{
    StreamState* s = sound->stream;
    std::lock_guard<std::mutex> ring(s->ringLock);
    const int channels = sound->format.channels;
    uint32_t n = std::min(frames, s->count);
    for (uint32_t i = 0; i < n; ++i)
    {
        std::memcpy(destination + static_cast<size_t>(i) * channels, s->ring.data + static_cast<size_t>(s->readIndex) * channels,
                    sizeof(float) * channels);
        s->readIndex = s->readIndex + 1 == s->capacity ? 0 : s->readIndex + 1;
    }
    s->count -= n;
    *endOfData = (s->endOfData || s->failed) && s->count == 0 && !s->seekPending;
    return n;
}

// Does nothing for a sound without a stream. Voices must have let go of the sound first, because
// ReadStream uses the state freed here. It may wait for the stream thread to finish its current
// pass.
void ReleaseStreamState(SoundImpl* sound)
{
    if (sound->stream == nullptr)
        return;
    {
        // FillStreams holds this lock for its whole pass, so once the entry is gone the stream
        // thread neither is in this stream nor can return to it.
        std::lock_guard<std::mutex> guard(sound->system->streamsLock);
        auto& list = sound->system->streams;
        list.erase(std::remove(list.begin(), list.end(), sound), list.end());
    }
    {
        // Waits for a fill started elsewhere before the decoder goes. The block ends before the
        // state is deleted, because the mutex is part of that state and must not be destroyed
        // while locked.
        std::lock_guard<std::mutex> fill(sound->stream->fillLock);
        Delete(sound->stream->decoder);
        sound->stream->decoder = nullptr;
    }
    Delete(sound->stream);
    sound->stream = nullptr;
}

// One pass over the open streams. The list stays locked during all the decoding, which keeps the
// sounds alive but makes opening or releasing a stream wait for the pass to end.
void SystemImpl::FillStreams()
{
    std::lock_guard<std::mutex> guard(streamsLock);
    for (SoundImpl* sound : streams)
        FillStream(sound, false);
}

// ---- creation -------------------------------------------------------------------------------------
FMOD_RESULT CreateSound(SystemImpl* system, const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundImpl** out)
{
    // The size field must match exactly; a struct of another size would have its fields in other
    // places.
    if (exinfo && exinfo->cbsize != static_cast<int>(sizeof(FMOD_CREATESOUNDEXINFO)))
        return FMOD_ERR_INVALID_PARAM;
    if (nameOrData == nullptr && !(mode & FMOD_OPENUSER))
        return FMOD_ERR_INVALID_PARAM;
    // A bare pointer carries no size, so memory opens need the length.
    if ((mode & FMOD_OPENMEMORY) && (exinfo == nullptr || exinfo->length == 0))
        return FMOD_ERR_INVALID_PARAM;
    SoundImpl* sound = NewSound(system, mode, nullptr);
    if (sound == nullptr)
        return FMOD_ERR_MEMORY;
    // User sounds are left out here because CreateUserSound stores the value itself.
    if (exinfo && exinfo->userdata && !(mode & FMOD_OPENUSER))
        sound->userData.store(exinfo->userdata);

    FMOD_RESULT result = FMOD_OK;
    // User sounds are created on the calling thread even with the non-blocking flag, as this
    // branch comes first.
    if (mode & FMOD_OPENUSER)
    {
        result = CreateUserSound(system, sound, exinfo);
        if (result != FMOD_OK)
        {
            FreeSoundData(sound);
            Delete(sound);
            return result;
        }
    }
    else
    {
        KitFile* file = nullptr;
        const uint64_t offset = exinfo ? exinfo->fileoffset : 0;
        const uint64_t length = exinfo ? exinfo->length : 0;
        if (mode & FMOD_OPENMEMORY)
        {
            // A non-blocking open or a stream reads the bytes later: it gets its own copy.
            bool keep = (mode & (FMOD_NONBLOCKING | FMOD_CREATESTREAM)) != 0;
            // A blocking sample is completely decoded before this function returns, so it can read
            // the caller's bytes in place.
            SharedBytes* bytes = keep ? SharedBytes::Copy(nameOrData, exinfo->length) : SharedBytes::Wrap(nameOrData, exinfo->length);
            if (bytes == nullptr)
                result = FMOD_ERR_MEMORY;
            else
            {
                result = KitFile::OpenMemory(bytes, offset, 0, &file);
                // Drops only this function's reference; a file that opened on the bytes keeps its
                // own.
                bytes->Release();
            }
        }
        else if (exinfo && exinfo->useropen && exinfo->userread)
        {
            // Sources are tried in a fixed order: memory, the hooks of this call if both open and
            // read are given, the system-wide hooks, then the plain file system.
            FileHooks hooks;
            hooks.open = exinfo->useropen;
            hooks.close = exinfo->userclose;
            hooks.read = exinfo->userread;
            hooks.seek = exinfo->userseek;
            result = KitFile::OpenHooks(hooks, nameOrData, false, exinfo->userdata, offset, length, &file);
        }
        else if (system->fileHooks.IsSet())
            result = KitFile::OpenHooks(system->fileHooks, nameOrData, true, nullptr, offset, length, &file);
        else
            result = KitFile::OpenPlain(nameOrData, offset, length, &file);
        if (result != FMOD_OK)
        {
            // Nothing has been loaded into the sound yet, so deleting it is enough here.
            Delete(sound);
            return result;
        }
        if (mode & FMOD_NONBLOCKING)
        {
            OpenRequest* request = New<OpenRequest>();
            // Without a loader the job would never run, so the open is refused and everything made
            // so far is freed.
            if (request == nullptr || system->loader == nullptr)
            {
                Delete(request);
                Delete(file);
                Delete(sound);
                return system->loader ? FMOD_ERR_MEMORY : FMOD_ERR_UNINITIALIZED;
            }
            request->sound = sound;
            request->file = file;
            if (exinfo)
            {
                request->exinfo = *exinfo;
                request->hasExinfo = true;
            }
            // Set before the job is queued. Stored afterwards, it could overwrite the ready or
            // error state of a loader that had already finished, and release would wait forever.
            sound->openState.store(FMOD_OPENSTATE_LOADING);
            {
                Mutex::AutoLock lock(system->m_Lock);
                // The sound is registered and handed out before it is known to open. A later
                // failure shows only in its open state.
                system->sounds.push_back(sound);
            }
            system->loader->Queue(LoaderJob, request);
            *out = sound;
            return FMOD_OK;
        }
        // The blocking open runs without the kit lock, and the sound joins the system's list only
        // once it has succeeded.
        result = RunOpen(sound, file, exinfo);
        if (result != FMOD_OK)
        {
            FreeSoundData(sound);
            Delete(sound);
            return result;
        }
    }
    Mutex::AutoLock lock(system->m_Lock);
    system->sounds.push_back(sound);
    *out = sound;
    return FMOD_OK;
}

// Removes every use of a sound by voices and by the system's list so that it can be freed. It
// frees nothing itself, which lets release do the slow part without the kit lock.
void DetachSound(SystemImpl* system, SoundImpl* sound)
{
    // Kit lock held. Channels playing it (or a subsound) end; the end callback is still raised.
    for (Voice& voice : system->voices)
    {
        // Skips voices that have no sound; the parent test below reads through that pointer.
        if (voice.generation == 0 || voice.sound == nullptr)
            continue;
        if (voice.sound == sound || voice.sound->parent == sound)
        {
            system->EndVoice(voice, true);
            // Cleared after EndVoice, so the voice keeps no pointer to memory about to be freed.
            voice.sound = nullptr;
        }
    }
    auto& sounds = system->sounds;
    sounds.erase(std::remove(sounds.begin(), sounds.end(), sound), sounds.end());
}

// Call it only after DetachSound, since a voice could otherwise still read the samples or the
// ring.
void FreeSound(SoundImpl* sound)
{
    FreeSoundData(sound);
    Delete(sound);
}

// Unlike Sound::release, it neither refuses subsounds nor waits for the loader. The caller must
// hold the kit lock for DetachSound and must know that no load of this sound is running.
void SystemImpl::DestroySound(SoundImpl* sound)
{
    DetachSound(this, sound);
    FreeSound(sound);
}
} // namespace akit

// ---- the Sound calls --------------------------------------------------------------------------------
namespace FMOD
{
namespace
{
// The downcast holds because the Sound pointers given out by CreateSound and getSubSound are
// SoundImpl objects.
akit::SoundImpl* Impl(Sound* sound) { return static_cast<akit::SoundImpl*>(sound); }
} // namespace

// May block: first until the loader has finished with the sound, then for a running stream pass.
// It also works on a sound whose open failed, which is how such a sound is freed.
FMOD_RESULT Sound::release()
{
    akit::SoundImpl* sound = Impl(this);
    if (sound->parent)
        return FMOD_ERR_SUBSOUNDS; // subsounds go with their container
    // A sound still loading is released once the loader is done with it.
    while (sound->openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_LOADING)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    akit::SystemImpl* system = sound->system;
    {
        Mutex::AutoLock lock(system->m_Lock);
        akit::DetachSound(system, sound);
    }
    // No channel reads it any more. A stream's ring goes once the stream thread has finished its
    // pass, which may take a while (a slow file or PCM callback): the mixer must not wait for it
    // behind the kit lock.
    akit::FreeSound(sound);
    return FMOD_OK;
}

FMOD_RESULT Sound::getSystemObject(System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

// Hands out a window that may wrap round the end of the sample. One lock at a time is allowed, and
// it lasts until an accepted unlock.
FMOD_RESULT Sound::lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2)
{
    akit::SoundImpl* sound = Impl(this);
    if (ptr1 == nullptr || len1 == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    if (sound->IsStream() || sound->data == nullptr || sound->reported != sound->format.storage)
        return FMOD_ERR_BADCOMMAND; // only PCM samples have bytes to hand out
    Mutex::AutoLock guard(sound->system->m_Lock);
    if (sound->staged)
        return FMOD_ERR_ALREADYLOCKED;
    const unsigned int size = static_cast<unsigned int>(sound->dataBytes);
    if (offset >= size || length == 0)
        return FMOD_ERR_INVALID_PARAM;
    if (length > size)
        length = size;
    // The caller writes into a copy; unlock hands it to the sound under the kit lock, so the
    // mixer never reads half-written data.
    sound->staged = static_cast<unsigned char*>(akit::Alloc(length, FMOD_MEMORY_NORMAL));
    if (sound->staged == nullptr)
        return FMOD_ERR_MEMORY;
    // The part up to the end of the data comes first, the rest continues from its start. For 1000
    // bytes, offset 900 and length 300 give 100 bytes and then 200. Both parts lie one after the
    // other in the staged copy.
    unsigned int first = std::min(length, size - offset);
    unsigned int second = length - first;
    unsigned char* bytes = static_cast<unsigned char*>(sound->data);
    // The current samples are copied in, so bytes the caller leaves alone come back unchanged on
    // unlock.
    std::memcpy(sound->staged, bytes + offset, first);
    if (second)
        std::memcpy(sound->staged + first, bytes, second);
    sound->stagedOffset = offset;
    sound->stagedLength = length;
    *ptr1 = sound->staged;
    *len1 = first;
    // The second pointer is null when nothing wraps.
    if (ptr2)
        *ptr2 = second ? sound->staged + first : nullptr;
    if (len2)
        *len2 = second;
    return FMOD_OK;
}

FMOD_RESULT Sound::unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2)
{
    akit::SoundImpl* sound = Impl(this);
    Mutex::AutoLock guard(sound->system->m_Lock);
    // The pointers must be the ones lock gave out, and the two lengths must add up to the locked
    // total, such as 100 and 200 for 300. A refused call changes nothing and the sound stays
    // locked.
    if (sound->staged == nullptr || ptr1 != sound->staged || len1 + len2 != sound->stagedLength ||
        (len2 && ptr2 != sound->staged + len1))
        return FMOD_ERR_INVALID_PARAM;
    unsigned char* bytes = static_cast<unsigned char*>(sound->data);
    const unsigned int size = static_cast<unsigned int>(sound->dataBytes);
    // The first part returns to the locked offset, the wrapped part to the start of the data. The
    // kit lock keeps the mixer out during both copies.
    std::memcpy(bytes + sound->stagedOffset, sound->staged, len1);
    if (len2)
        std::memcpy(bytes, sound->staged + len1, std::min(len2, size));
    akit::Free(sound->staged, FMOD_MEMORY_NORMAL);
    sound->staged = nullptr;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype)
{
    akit::SoundImpl* sound = Impl(this);
    if (length == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    // A container has no samples of its own, so it reports 0 except in raw bytes; lengths in time
    // or frames come from its subsounds.
    const bool container = sound->format.type == FMOD_SOUND_TYPE_CONTAINER;
    switch (lengthtype)
    {
    case FMOD_TIMEUNIT_PCM: *length = container ? 0 : sound->frames; return FMOD_OK;
    // Multiplied in 64 bits, since 32 bits would overflow beyond 4,294,967 frames. 66150 frames at
    // 44100 Hz give 1500 ms.
    case FMOD_TIMEUNIT_MS:
        *length = container || sound->format.rate <= 0 ? 0 : static_cast<unsigned int>(static_cast<uint64_t>(sound->frames) * 1000 / sound->format.rate);
        return FMOD_OK;
    case FMOD_TIMEUNIT_PCMBYTES:
    {
        // Uses the decoded storage format, so for a compressed source this is the size after
        // decoding, capped to what the result can hold.
        int bytes = akit::BytesPerSample(sound->format.storage);
        *length = container ? 0 : static_cast<unsigned int>(std::min<uint64_t>(static_cast<uint64_t>(sound->frames) * bytes * sound->format.channels, 0xFFFFFFFFu));
        return FMOD_OK;
    }
    case FMOD_TIMEUNIT_RAWBYTES: *length = static_cast<unsigned int>(std::min<uint64_t>(sound->rawBytes, 0xFFFFFFFFu)); return FMOD_OK;
    default: return FMOD_ERR_INVALID_PARAM;
    }
}

// Each output may be null. Format and bits describe the reported format, which for streams is the
// codec, while the type names the kind of source.
FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    akit::SoundImpl* sound = Impl(this);
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    if (type)
        *type = sound->format.type;
    if (format)
        *format = sound->reported;
    if (channels)
        *channels = sound->format.channels;
    if (bits)
        *bits = akit::BytesPerSample(sound->reported) * 8;
    return FMOD_OK;
}

// Only the frequency comes from the sound; volume, pan and priority are the same fixed values for
// all sounds.
FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    akit::SoundImpl* sound = Impl(this);
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    if (frequency)
        *frequency = static_cast<float>(sound->format.rate);
    if (volume)
        *volume = 1.0f;
    if (pan)
        *pan = 0.0f;
    if (priority)
        *priority = 128;
    return FMOD_OK;
}

FMOD_RESULT Sound::getNumSubSounds(int* numsubsounds)
{
    akit::SoundImpl* sound = Impl(this);
    if (numsubsounds == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    *numsubsounds = static_cast<int>(sound->subsounds.size());
    return FMOD_OK;
}

// The output is cleared before the later checks, so a failed call leaves null there. The subsound
// stays owned by this sound: release refuses it, and it dies with its parent.
FMOD_RESULT Sound::getSubSound(int index, Sound** subsound)
{
    akit::SoundImpl* sound = Impl(this);
    if (subsound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *subsound = nullptr;
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    if (index < 0 || index >= static_cast<int>(sound->subsounds.size()))
        return FMOD_ERR_INVALID_PARAM;
    *subsound = sound->subsounds[static_cast<size_t>(index)];
    return FMOD_OK;
}

// Gives null for a sound that isn't a subsound. It needs no ready check because the parent is set
// when the sound is made.
FMOD_RESULT Sound::getSubSoundParent(Sound** parentsound)
{
    if (parentsound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *parentsound = Impl(this)->parent;
    return FMOD_OK;
}

// Meant for polling, so it answers while loading and returns FMOD_OK even for a failed open; the
// failure shows in the state.
FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy)
{
    akit::SoundImpl* sound = Impl(this);
    // Pairs with the release store in LoaderJob: once this reads ready, the stream pointer used
    // below is visible too. In other states the stream isn't looked at, as the loader may still be
    // building it.
    int state = sound->openState.load(std::memory_order_acquire);
    if (openstate)
        *openstate = static_cast<FMOD_OPENSTATE>(state);
    bool isStarving = false;
    unsigned int percent = state == FMOD_OPENSTATE_READY ? 100 : 0;
    if (state == FMOD_OPENSTATE_READY && sound->stream)
    {
        std::lock_guard<std::mutex> ring(sound->stream->ringLock);
        // How full the ring is: 12288 of 16384 frames is 75. A ready sound without a stream
        // reports 100.
        percent = static_cast<unsigned int>(static_cast<uint64_t>(sound->stream->count) * 100 / sound->stream->capacity);
        // An empty ring counts as starving only while more data is due, not after the end.
        isStarving = sound->stream->count == 0 && !sound->stream->endOfData;
    }
    if (percentbuffered)
        *percentbuffered = percent;
    if (starving)
        *starving = isStarving;
    if (diskbusy)
        *diskbusy = state == FMOD_OPENSTATE_LOADING;
    return FMOD_OK;
}

FMOD_RESULT Sound::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype)
{
    akit::SoundImpl* sound = Impl(this);
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    if (loopstarttype != FMOD_TIMEUNIT_PCM || loopendtype != FMOD_TIMEUNIT_PCM)
        return FMOD_ERR_UNSUPPORTED;
    // Start and end change together under the kit lock, so code holding that lock never sees a new
    // start with an old end.
    Mutex::AutoLock lock(sound->system->m_Lock);
    // A container's loop points apply to each of its subsounds that is long enough for them.
    if (!sound->subsounds.empty())
    {
        // Subsounds that are too short keep their old points, and the call succeeds even if none
        // was changed.
        for (akit::SoundImpl* sub : sound->subsounds)
            if (loopend < sub->frames && loopstart <= loopend)
            {
                sub->loopStart = loopstart;
                sub->loopEnd = loopend + 1;
            }
        return FMOD_OK;
    }
    // The end is inclusive, as callers give it.
    if (loopstart > loopend || loopend >= sound->frames)
        return FMOD_ERR_INVALID_PARAM;
    sound->loopStart = loopstart;
    // Stored as an exclusive end: 0 to 47999 becomes 0 and 48000, a loop of 48000 frames.
    sound->loopEnd = loopend + 1;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend, FMOD_TIMEUNIT loopendtype)
{
    akit::SoundImpl* sound = Impl(this);
    if (!sound->Ready())
        return FMOD_ERR_NOTREADY;
    if (loopstarttype != FMOD_TIMEUNIT_PCM || loopendtype != FMOD_TIMEUNIT_PCM)
        return FMOD_ERR_UNSUPPORTED;
    if (loopstart)
        *loopstart = sound->loopStart;
    // Turns the exclusive end back into the inclusive one. An empty sound has an end of 0, which
    // is returned as 0 instead of wrapping to the largest unsigned value.
    if (loopend)
        *loopend = sound->loopEnd ? sound->loopEnd - 1 : 0;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    if (mode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mode = Impl(this)->mode;
    return FMOD_OK;
}

FMOD_RESULT Sound::setUserData(void* userdata)
{
    // The release store pairs with the acquire load in getUserData, so a thread that reads the
    // pointer also sees what was written to its target beforehand. Neither call needs the sound to
    // be ready.
    Impl(this)->userData.store(userdata, std::memory_order_release);
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userData.load(std::memory_order_acquire);
    return FMOD_OK;
}
} // namespace FMOD
