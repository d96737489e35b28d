// The decoders: WAV and AIFF through libsndfile, Ogg Vorbis through vorbisfile, MPEG through
// libmpg123, tracker modules through libopenmpt, headerless PCM and user PCM callbacks. Each
// reads a KitFile window; none of them trusts a length the data announces for allocation.
#include "Platform/AudioKit/AudioKitInternal.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>

namespace akit
{
void ConvertToFloat(const void* source, FMOD_SOUND_FORMAT format, size_t values, float* destination)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8:
    {
        // 8-bit samples are signed here: -128 gives -1.0 and 64 gives 0.5.
        const int8_t* s = static_cast<const int8_t*>(source);
        for (size_t i = 0; i < values; ++i)
            destination[i] = s[i] * (1.0f / 128.0f);
        break;
    }
    case FMOD_SOUND_FORMAT_PCM16:
    {
        const int16_t* s = static_cast<const int16_t*>(source);
        for (size_t i = 0; i < values; ++i)
            destination[i] = s[i] * (1.0f / 32768.0f);
        break;
    }
    case FMOD_SOUND_FORMAT_PCM24:
    {
        // Read byte by byte, low byte first, since three-byte samples are not aligned for a wider
        // type.
        const unsigned char* s = static_cast<const unsigned char*>(source);
        for (size_t i = 0; i < values; ++i, s += 3)
        {
            // The three bytes go into the top of the word so that the sign bit lands in bit 31,
            // and the shift by 8 then extends the sign. Bytes FF FF FF become 0xFFFFFF00, which
            // shifts down to -1. Assembling them in the low bits would give 16777215 instead.
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(s[0]) << 8 | static_cast<uint32_t>(s[1]) << 16 | static_cast<uint32_t>(s[2]) << 24);
            destination[i] = static_cast<float>(v >> 8) * (1.0f / 8388608.0f);
        }
        break;
    }
    case FMOD_SOUND_FORMAT_PCM32:
    {
        const int32_t* s = static_cast<const int32_t*>(source);
        for (size_t i = 0; i < values; ++i)
            destination[i] = static_cast<float>(s[i]) * (1.0f / 2147483648.0f);
        // A float carries 24 significant bits, so the lowest bits of a 32-bit sample are rounded
        // away and the largest value becomes 1.0.
        break;
    }
    case FMOD_SOUND_FORMAT_PCMFLOAT: std::memcpy(destination, source, values * sizeof(float)); break;
    // A format without a conversion yields silence, so the destination is filled in every case.
    default: std::memset(destination, 0, values * sizeof(float)); break;
    }
}

namespace
{
// ---- sample conversions -------------------------------------------------------------------------
inline int16_t FloatToS16(float f)
{
    // Scaling by 32768 mirrors ConvertToFloat, so 0.5 becomes 16384. Full scale 1.0 would be
    // 32768, one more than fits, which is why the limits are tested before the narrowing cast.
    // Without them a loud peak would wrap to the opposite sign.
    float v = f * 32768.0f;
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    // Rounds to the nearest integer under the current rounding mode, where a plain cast would cut
    // towards zero.
    return static_cast<int16_t>(std::lrintf(v));
}

void FloatsToS16(const float* source, size_t values, int16_t* destination)
{
    for (size_t i = 0; i < values; ++i)
        destination[i] = FloatToS16(source[i]);
}

// ---- headerless PCM ---------------------------------------------------------------------------------
class PCMDecoder : public Decoder
{
public:
    // Takes over the file, which the destructor deletes. The frame size is a divisor, so pcm and
    // channels must give a size above zero. OpenDecoder checks this for raw data before it comes
    // here. Trailing bytes that do not fill a frame are left out: 4003 bytes of 16-bit stereo, at
    // 4 bytes a frame, make 1000 frames.
    PCMDecoder(KitFile* file, FMOD_SOUND_FORMAT pcm, int channels, int rate, FMOD_SOUND_TYPE type) : m_File(file)
    {
        format.type = type;
        format.codec = pcm;
        format.storage = pcm;
        format.channels = channels;
        format.rate = rate;
        m_FrameBytes = static_cast<uint32_t>(BytesPerSample(pcm) * channels);
        format.frames = file->Size() / m_FrameBytes;
        format.lengthKnown = true;
    }
    ~PCMDecoder() override { Delete(m_File); }
    // Returns whole frames, and 0 at the end. With asFloat false the bytes go straight to the
    // destination in the stored format. With asFloat true they pass through m_Temp and
    // ConvertToFloat.
    int64_t Read(void* destination, uint32_t frames, bool asFloat) override
    {
        if (m_Position >= format.frames)
            return 0;
        // The request is cut to what remains, so data after the last whole frame is not read as
        // sound. With 1000 frames and a position of 900, asking for 512 reads 100.
        uint64_t left = format.frames - m_Position;
        if (frames > left)
            frames = static_cast<uint32_t>(left);
        size_t bytes = static_cast<size_t>(frames) * m_FrameBytes;
        if (!asFloat)
        {
            size_t got = m_File->Read(destination, bytes);
            int64_t whole = static_cast<int64_t>(got / m_FrameBytes);
            m_Position += whole;
            // An error is reported just when no whole frame arrived, the read fell short and the
            // cause was not the end of the file. Frames that did arrive are returned first.
            return whole == 0 && got < bytes && m_File->LastError() != FMOD_ERR_FILE_EOF ? -1 : whole;
        }
        // The buffer grows when needed and is not shrunk, so steady reads of one size do not
        // allocate again.
        if (m_Temp.size() < bytes)
            m_Temp.resize(bytes);
        size_t got = m_File->Read(m_Temp.data(), bytes);
        uint32_t whole = static_cast<uint32_t>(got / m_FrameBytes);
        ConvertToFloat(m_Temp.data(), format.codec, static_cast<size_t>(whole) * format.channels, static_cast<float*>(destination));
        m_Position += whole;
        return whole;
    }
    bool Seek(uint64_t frame) override
    {
        // Seeking to format.frames itself is allowed and puts the decoder at the end. The position
        // changes after the file has moved, so a failed seek leaves it as it was.
        if (frame > format.frames || !m_File->Seek(frame * m_FrameBytes))
            return false;
        m_Position = frame;
        return true;
    }

private:
    KitFile* m_File;
    uint32_t m_FrameBytes;
    uint64_t m_Position = 0;
    Vector<unsigned char> m_Temp;
};

// ---- WAV and AIFF ---------------------------------------------------------------------------------
sf_count_t SfLength(void* user) { return static_cast<sf_count_t>(static_cast<KitFile*>(user)->Size()); }
// Gives the three whence modes a common absolute target: SEEK_END with offset -10 in a file of
// 1000 bytes goes to 990. Any other whence counts from the start. Returns the new position or -1.
// The Vorbis and MPEG callbacks go through this function too.
sf_count_t SfSeek(sf_count_t offset, int whence, void* user)
{
    KitFile* file = static_cast<KitFile*>(user);
    int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(file->Tell()) : whence == SEEK_END ? static_cast<int64_t>(file->Size()) : 0;
    int64_t target = base + offset;
    if (target < 0 || !file->Seek(static_cast<uint64_t>(target)))
        return -1;
    return target;
}
sf_count_t SfRead(void* destination, sf_count_t count, void* user)
{
    // A negative count must be stopped here, because the cast to size_t would turn it into a huge
    // one.
    return count <= 0 ? 0 : static_cast<sf_count_t>(static_cast<KitFile*>(user)->Read(destination, static_cast<size_t>(count)));
}
// Fills the write slot of the callback table. The file is opened with SFM_READ, so nothing is
// written.
sf_count_t SfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t SfTell(void* user) { return static_cast<sf_count_t>(static_cast<KitFile*>(user)->Tell()); }

class SndfileDecoder : public Decoder
{
public:
    // Construction just stores the file, and the work that can fail is in Open. TryOpen relies on
    // this split to get the file back after a failure.
    explicit SndfileDecoder(KitFile* file) : m_File(file) {}
    ~SndfileDecoder() override
    {
        // The libsndfile handle refers to the file through its callbacks, so it is closed before
        // the file is deleted.
        if (m_Sf)
            sf_close(m_Sf);
        Delete(m_File);
    }
    FMOD_RESULT Open()
    {
        SF_VIRTUAL_IO io = { SfLength, SfSeek, SfRead, SfWrite, SfTell };
        SF_INFO info{};
        m_Sf = sf_open_virtual(&io, SFM_READ, &info, m_File);
        if (m_Sf == nullptr)
            return FMOD_ERR_FORMAT;
        // libsndfile recognises many containers. Those other than the WAV family and AIFF are
        // refused even though it could read them.
        int major = info.format & SF_FORMAT_TYPEMASK;
        if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64)
            format.type = FMOD_SOUND_TYPE_WAV;
        else if (major == SF_FORMAT_AIFF)
            format.type = FMOD_SOUND_TYPE_AIFF;
        else
            return FMOD_ERR_FORMAT;
        // The values come from the file, so they are checked before the format is filled in. Later
        // code multiplies by the channel count and divides by the rate.
        if (info.channels < 1 || info.channels > kMaxSourceChannels || info.samplerate < 1 || info.samplerate > 768000 || info.frames < 0)
            return FMOD_ERR_FORMAT;
        // Picks the sample format nearest to the file's own. Unsigned 8-bit data is reported as
        // PCM8 because Read delivers it as signed bytes, and doubles are delivered as floats.
        switch (info.format & SF_FORMAT_SUBMASK)
        {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: format.codec = FMOD_SOUND_FORMAT_PCM8; break;
        case SF_FORMAT_PCM_24: format.codec = FMOD_SOUND_FORMAT_PCM24; break;
        case SF_FORMAT_PCM_32: format.codec = FMOD_SOUND_FORMAT_PCM32; break;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE: format.codec = FMOD_SOUND_FORMAT_PCMFLOAT; break;
        default: format.codec = FMOD_SOUND_FORMAT_PCM16; break; // 16-bit and every decoded subformat
        }
        format.storage = format.codec;
        format.channels = info.channels;
        format.rate = info.samplerate;
        format.frames = static_cast<uint64_t>(info.frames);
        format.lengthKnown = true;
        // Takes the first loop stored in the file, and just when it is not empty and ends within
        // the sound. Otherwise hasLoop is left alone and opening still succeeds.
        SF_INSTRUMENT instrument{};
        if (sf_command(m_Sf, SFC_GET_INSTRUMENT, &instrument, sizeof(instrument)) == SF_TRUE && instrument.loop_count > 0 &&
            instrument.loops[0].end > instrument.loops[0].start && instrument.loops[0].end <= format.frames)
        {
            format.hasLoop = true;
            format.loopStart = instrument.loops[0].start;
            format.loopEnd = instrument.loops[0].end;
        }
        return FMOD_OK;
    }
    // Gives up ownership, so deleting the decoder afterwards leaves the file to the caller. It is
    // for a decoder about to be deleted, not one that will read again.
    void DropFile() { m_File = nullptr; }
    int64_t Read(void* destination, uint32_t frames, bool asFloat) override
    {
        // Counts single samples across channels, which is the size the two temporary buffers need.
        // The libsndfile calls below take frames instead.
        size_t values = static_cast<size_t>(frames) * format.channels;
        if (asFloat || format.storage == FMOD_SOUND_FORMAT_PCMFLOAT)
            return sf_readf_float(m_Sf, static_cast<float*>(destination), frames);
        switch (format.storage)
        {
        case FMOD_SOUND_FORMAT_PCM16: return sf_readf_short(m_Sf, static_cast<short*>(destination), frames);
        case FMOD_SOUND_FORMAT_PCM32: return sf_readf_int(m_Sf, static_cast<int*>(destination), frames);
        // libsndfile has no call for 8-bit items, so it delivers shorts and the upper byte is
        // kept: 0x1234 becomes 0x12.
        case FMOD_SOUND_FORMAT_PCM8:
        {
            m_Shorts.resize(values);
            sf_count_t got = sf_readf_short(m_Sf, m_Shorts.data(), frames);
            int8_t* out = static_cast<int8_t*>(destination);
            for (sf_count_t i = 0; i < got * format.channels; ++i)
                out[i] = static_cast<int8_t>(m_Shorts[static_cast<size_t>(i)] >> 8);
            return got;
        }
        // libsndfile puts a 24-bit sample in the top of an int. Shifting by 8 drops the empty low
        // byte, and the rest is written low byte first: 0x12345600 becomes 56 34 12.
        // ConvertToFloat expects the same order.
        case FMOD_SOUND_FORMAT_PCM24:
        {
            m_Ints.resize(values);
            sf_count_t got = sf_readf_int(m_Sf, m_Ints.data(), frames);
            unsigned char* out = static_cast<unsigned char*>(destination);
            for (sf_count_t i = 0; i < got * format.channels; ++i, out += 3)
            {
                uint32_t v = static_cast<uint32_t>(m_Ints[static_cast<size_t>(i)]) >> 8;
                out[0] = static_cast<unsigned char>(v);
                out[1] = static_cast<unsigned char>(v >> 8);
                out[2] = static_cast<unsigned char>(v >> 16);
            }
            return got;
        }
        default: return -1;
        }
    }
    // The frame is an absolute position. libsndfile answers a seek it cannot do with a negative
    // value.
    bool Seek(uint64_t frame) override { return sf_seek(m_Sf, static_cast<sf_count_t>(frame), SEEK_SET) >= 0; }

private:
    KitFile* m_File;
    SNDFILE* m_Sf = nullptr;
    Vector<short> m_Shorts;
    Vector<int> m_Ints;
};

// ---- Ogg Vorbis ---------------------------------------------------------------------------------------
size_t OvRead(void* destination, size_t size, size_t count, void* user)
{
    // Follows fread: the result counts items of the given size and not bytes. The zero test also
    // keeps the division below valid.
    if (size == 0 || count == 0)
        return 0;
    return static_cast<KitFile*>(user)->Read(destination, size * count) / size;
}
int OvSeek(void* user, ogg_int64_t offset, int whence)
{
    // SfSeek returns a position, while vorbisfile expects 0 for success, so the result is
    // converted.
    return SfSeek(static_cast<sf_count_t>(offset), whence, user) < 0 ? -1 : 0;
}
long OvTell(void* user) { return static_cast<long>(static_cast<KitFile*>(user)->Tell()); }

class VorbisDecoder : public Decoder
{
public:
    explicit VorbisDecoder(KitFile* file) : m_File(file) {}
    ~VorbisDecoder() override
    {
        // ov_clear is called just after a successful open, which m_Open records. It comes before
        // the file is deleted because m_Vf refers to it.
        if (m_Open)
            ov_clear(&m_Vf);
        Delete(m_File);
    }
    FMOD_RESULT Open()
    {
        // The close callback is null, so ov_clear does not close the file. It stays with the
        // decoder until the destructor or DropFile.
        ov_callbacks callbacks = { OvRead, OvSeek, nullptr, OvTell };
        if (ov_open_callbacks(m_File, &m_Vf, nullptr, 0, callbacks) != 0)
            return FMOD_ERR_FORMAT;
        m_Open = true;
        vorbis_info* info = ov_info(&m_Vf, -1);
        if (info == nullptr || info->channels < 1 || info->channels > kMaxSourceChannels || info->rate < 1 || info->rate > 768000)
            return FMOD_ERR_FORMAT;
        format.type = FMOD_SOUND_TYPE_OGGVORBIS;
        format.codec = FMOD_SOUND_FORMAT_VORBIS;
        // Vorbis has no integer sample width of its own. Samples asked for without asFloat come
        // out as 16-bit, which is the else branch in Read.
        format.storage = FMOD_SOUND_FORMAT_PCM16;
        format.channels = info->channels;
        format.rate = static_cast<int>(info->rate);
        // A stream that cannot seek, or whose total cannot be found, is opened with lengthKnown
        // false and 0 frames. Users must look at the flag before trusting the count.
        ogg_int64_t total = ov_seekable(&m_Vf) ? ov_pcm_total(&m_Vf, -1) : OV_EINVAL;
        format.lengthKnown = total >= 0;
        format.frames = total >= 0 ? static_cast<uint64_t>(total) : 0;
        return FMOD_OK;
    }
    // vorbisfile may deliver fewer frames than asked, so this loops until the request is filled or
    // the data ends. If an error follows some good frames, those are returned now, and -1 is
    // returned just when the call produced nothing.
    int64_t Read(void* destination, uint32_t frames, bool asFloat) override
    {
        uint32_t done = 0;
        const int channels = format.channels;
        while (done < frames)
        {
            float** pcm = nullptr;
            int section = 0;
            // The samples arrive as one array per channel in memory owned by vorbisfile, so they
            // are copied out before the next read.
            long got = ov_read_float(&m_Vf, &pcm, static_cast<int>(std::min<uint32_t>(frames - done, 4096)), &section);
            if (got == OV_HOLE)
                continue; // a gap in the data: carry on after it
            if (got < 0)
                return done ? static_cast<int64_t>(done) : -1;
            if (got == 0)
                break;
            // A chained file can change its layout between sections. The section number from the
            // read selects the matching info, and a different channel count would break the
            // interleaving and the size of the destination.
            vorbis_info* info = ov_info(&m_Vf, section);
            if (info == nullptr || info->channels != channels)
                return done ? static_cast<int64_t>(done) : -1; // a chained stream of another layout ends the sound
            for (long i = 0; i < got; ++i)
                for (int c = 0; c < channels; ++c)
                {
                    // Interleaves the channels behind the frames already done. In stereo, with
                    // done 10, i 2 and c 1, the sample goes to (10 + 2) * 2 + 1 = 25.
                    size_t at = (static_cast<size_t>(done) + static_cast<size_t>(i)) * channels + c;
                    if (asFloat)
                        static_cast<float*>(destination)[at] = pcm[c][i];
                    else
                        static_cast<int16_t*>(destination)[at] = FloatToS16(pcm[c][i]);
                }
            done += static_cast<uint32_t>(got);
        }
        return done;
    }
    void DropFile() { m_File = nullptr; }
    // Positions are in PCM frames across the whole file, the unit that ov_pcm_total counts in.
    bool Seek(uint64_t frame) override { return ov_pcm_seek(&m_Vf, static_cast<ogg_int64_t>(frame)) == 0; }

private:
    KitFile* m_File;
    OggVorbis_File m_Vf{};
    bool m_Open = false;
};

// ---- MPEG -------------------------------------------------------------------------------------------
mpg123_ssize_t MpgRead(void* user, void* destination, size_t bytes)
{
    return static_cast<mpg123_ssize_t>(static_cast<KitFile*>(user)->Read(destination, bytes));
}
// Shares the whence handling of SfSeek and passes the resulting position, or -1, on to mpg123.
off_t MpgSeek(void* user, off_t offset, int whence)
{
    return static_cast<off_t>(SfSeek(static_cast<sf_count_t>(offset), whence, user));
}

class MpegDecoder : public Decoder
{
public:
    explicit MpegDecoder(KitFile* file) : m_File(file) {}
    ~MpegDecoder() override
    {
        // The handle reads through the file, so it goes first. mpg123 does not own the file, as
        // its cleanup callback is null.
        if (m_Handle)
            mpg123_delete(m_Handle);
        Delete(m_File);
    }
    FMOD_RESULT Open(FMOD_MODE mode)
    {
        int error = 0;
        m_Handle = mpg123_new(nullptr, &error);
        if (m_Handle == nullptr)
            return FMOD_ERR_MEMORY;
        // Output is forced to float, so Read has a single decoded form to deal with. The gapless
        // flag removes the padding that encoders record at the start and end, which matters for
        // loops.
        mpg123_param(m_Handle, MPG123_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_GAPLESS, 0.0);
        // A limit of -1 lets mpg123 search without bound for the first valid frame, for data with
        // other content in front.
        if (mode & FMOD_MPEGSEARCH)
            mpg123_param(m_Handle, MPG123_RESYNC_LIMIT, -1, 0.0);
        // Clears the accepted formats and then allows float output, mono or stereo, at each rate
        // mpg123 supports. The stream can then come out at its own rate and channel count.
        mpg123_format_none(m_Handle);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        // The reader callbacks must be installed before the handle is opened, because
        // mpg123_open_handle uses them.
        if (mpg123_replace_reader_handle(m_Handle, MpgRead, MpgSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_Handle, m_File) != MPG123_OK)
            return FMOD_ERR_FORMAT;
        long rate = 0;
        int channels = 0, encoding = 0;
        // Makes mpg123 read as far as the first frame, so data without usable MPEG audio fails
        // here and not in the first Read.
        if (mpg123_getformat(m_Handle, &rate, &channels, &encoding) != MPG123_OK || rate < 1 || channels < 1 || channels > 2)
            return FMOD_ERR_FORMAT;
        mpg123_format_none(m_Handle);
        mpg123_format(m_Handle, rate, channels, MPG123_ENC_FLOAT_32); // the layout stays put for the whole sound
        format.type = FMOD_SOUND_TYPE_MPEG;
        format.codec = FMOD_SOUND_FORMAT_MPEG;
        format.storage = FMOD_SOUND_FORMAT_PCM16;
        format.channels = channels;
        format.rate = static_cast<int>(rate);
        // A scan goes through the whole file to count frames exactly. Without it, mpg123_length
        // may be an estimate, so the scan is done when accurate time is asked for.
        if (mode & FMOD_ACCURATETIME)
            mpg123_scan(m_Handle);
        // Zero and negative answers both mean that no usable length is known.
        off_t length = mpg123_length(m_Handle);
        format.lengthKnown = length > 0;
        format.frames = length > 0 ? static_cast<uint64_t>(length) : 0;
        return FMOD_OK;
    }
    int64_t Read(void* destination, uint32_t frames, bool asFloat) override
    {
        const int channels = format.channels;
        uint32_t done = 0;
        int idle = 0;
        while (done < frames)
        {
            float* out = asFloat ? static_cast<float*>(destination) + static_cast<size_t>(done) * channels : nullptr;
            size_t want = static_cast<size_t>(frames - done) * channels;
            // Decoding is in floats, so 16-bit output goes through m_Floats. Float output is
            // written straight into the destination behind the frames already done.
            if (!asFloat)
            {
                m_Floats.resize(want);
                out = m_Floats.data();
            }
            size_t bytes = 0;
            int result = mpg123_read(m_Handle, out, want * sizeof(float), &bytes);
            // mpg123 counts bytes: 4608 bytes are 1152 floats, or 576 stereo frames. The count is
            // added before the result is looked at, because the read that reports the end can also
            // carry the last samples.
            uint32_t got = static_cast<uint32_t>(bytes / sizeof(float) / channels);
            if (!asFloat)
                FloatsToS16(out, static_cast<size_t>(got) * channels, static_cast<int16_t*>(destination) + static_cast<size_t>(done) * channels);
            done += got;
            if (result == MPG123_DONE)
                break;
            // mpg123 reports a format before delivering its samples, and this is not an error. The
            // read goes on if the channel count still matches, and otherwise the sound ends here.
            if (result == MPG123_NEW_FORMAT)
            {
                long rate = 0;
                int ch = 0, enc = 0;
                if (mpg123_getformat(m_Handle, &rate, &ch, &enc) != MPG123_OK || ch != channels)
                    break;
                continue;
            }
            if (result != MPG123_OK)
                return done ? static_cast<int64_t>(done) : -1;
            // Limits reads that succeed without giving data, so damaged input cannot hold the loop
            // for ever. The counter is not reset by progress, and the 65th such read within one
            // call ends it.
            if (got == 0 && ++idle > 64)
                break; // no progress: treat as the end
        }
        return done;
    }
    void DropFile() { m_File = nullptr; }
    // The offset counts samples per channel, which are frames here. A negative answer means the
    // seek failed.
    bool Seek(uint64_t frame) override { return mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET) >= 0; }

private:
    KitFile* m_File;
    mpg123_handle* m_Handle = nullptr;
    Vector<float> m_Floats;
};

// ---- tracker modules ------------------------------------------------------------------------------
const int kModuleRate = 48000;
// The module is loaded whole into memory, so this cap bounds the allocation. It is 64 MiB.
const size_t kModuleFileCap = 64 * 1024 * 1024;
// A module plays at most ten minutes: its patterns can jump back on themselves for ever.
const uint64_t kModuleMaxFrames = 600ull * kModuleRate;

class ModuleDecoder : public Decoder
{
public:
    explicit ModuleDecoder(KitFile* file) : m_File(file) {}
    ~ModuleDecoder() override
    {
        // The other decoders' rule of closing the library handle first is kept here, although the
        // module was built from memory and does not read the file later.
        if (m_Module)
            openmpt_module_destroy(m_Module);
        Delete(m_File);
    }
    FMOD_RESULT Open()
    {
        Vector<unsigned char> bytes;
        // ReadAll fails both for files over the cap and for read errors. The size tells them
        // apart: too large is a format error, anything else a bad file.
        if (!m_File->ReadAll(bytes, kModuleFileCap))
            return m_File->Size() > kModuleFileCap ? FMOD_ERR_FORMAT : FMOD_ERR_FILE_BAD;
        int error = 0;
        // The byte buffer is local. libopenmpt does not need the data once the module has been
        // created, so it can be released when Open returns.
        m_Module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, nullptr, nullptr, &error,
                                                      nullptr, nullptr);
        if (m_Module == nullptr)
            return FMOD_ERR_FORMAT;
        // The string belongs to libopenmpt and has to be released with openmpt_free_string, after
        // the last comparison.
        const char* kind = openmpt_module_get_metadata(m_Module, "type");
        FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
        if (kind)
        {
            if (std::strcmp(kind, "it") == 0)
                type = FMOD_SOUND_TYPE_IT;
            else if (std::strcmp(kind, "xm") == 0)
                type = FMOD_SOUND_TYPE_XM;
            else if (std::strcmp(kind, "s3m") == 0)
                type = FMOD_SOUND_TYPE_S3M;
            else if (std::strcmp(kind, "mod") == 0)
                type = FMOD_SOUND_TYPE_MOD;
            openmpt_free_string(kind);
        }
        if (type == FMOD_SOUND_TYPE_UNKNOWN)
            return FMOD_ERR_FORMAT; // a module format that is none of the four tracker types
        format.type = type;
        format.codec = FMOD_SOUND_FORMAT_MODULE;
        format.storage = FMOD_SOUND_FORMAT_PCM16;
        format.channels = 2;
        format.rate = kModuleRate;
        double seconds = openmpt_module_get_duration_seconds(m_Module);
        // Infinite, zero and day-long durations count as unknown. The frame count is also capped,
        // so it agrees with where Read stops: 125.5 seconds give 6,024,000 frames, while 20
        // minutes are cut to 28,800,000.
        format.lengthKnown = std::isfinite(seconds) && seconds > 0.0 && seconds < 24 * 3600.0;
        format.frames = format.lengthKnown ? std::min<uint64_t>(static_cast<uint64_t>(seconds * kModuleRate), kModuleMaxFrames) : 0;
        return FMOD_OK;
    }
    int64_t Read(void* destination, uint32_t frames, bool asFloat) override
    {
        // The cap is enforced here as well as in the reported length, since a module of unknown
        // length would have no other end. The remaining frames limit the request, so the total
        // stops exactly at the cap.
        if (m_Position >= kModuleMaxFrames)
            return 0;
        frames = static_cast<uint32_t>(std::min<uint64_t>(frames, kModuleMaxFrames - m_Position));
        // libopenmpt renders stereo at the rate passed in, which matches the channels and rate
        // reported by Open. A result of 0 means the module has ended.
        size_t got = asFloat ? openmpt_module_read_interleaved_float_stereo(m_Module, kModuleRate, frames, static_cast<float*>(destination))
                             : openmpt_module_read_interleaved_stereo(m_Module, kModuleRate, frames, static_cast<int16_t*>(destination));
        m_Position += got;
        return static_cast<int64_t>(got);
    }
    void DropFile() { m_File = nullptr; }
    bool Seek(uint64_t frame) override
    {
        // libopenmpt seeks in seconds, so frame 96000 becomes 2.0. The position is set as well
        // because Read measures the ten-minute cap from it.
        openmpt_module_set_position_seconds(m_Module, static_cast<double>(frame) / kModuleRate);
        m_Position = frame;
        return true;
    }

private:
    KitFile* m_File;
    openmpt_module* m_Module = nullptr;
    uint64_t m_Position = 0;
};

// ---- user PCM callbacks -------------------------------------------------------------------------------
class UserDecoder : public Decoder
{
public:
    // There is no file behind this decoder. The source is copied, and its frame count is taken as
    // the known length. Its format and channel count fix the size of a frame in bytes.
    explicit UserDecoder(const UserSoundSource& source) : m_Source(source)
    {
        format.type = FMOD_SOUND_TYPE_USER;
        format.codec = source.format;
        format.storage = source.format;
        format.channels = source.channels;
        format.rate = source.rate;
        format.frames = source.frames;
        format.lengthKnown = true;
        m_FrameBytes = static_cast<uint32_t>(BytesPerSample(source.format) * source.channels);
    }
    int64_t Read(void* destination, uint32_t frames, bool asFloat) override
    {
        if (m_Position >= format.frames)
            return 0;
        frames = static_cast<uint32_t>(std::min<uint64_t>(frames, format.frames - m_Position));
        // The callback is handed at most one chunk at a time, the size it was promised.
        uint32_t chunk = m_Source.chunkFrames ? m_Source.chunkFrames : frames;
        uint32_t done = 0;
        while (done < frames)
        {
            // The last chunk can be shorter. A request for 2500 frames with chunks of 1024 makes
            // calls of 1024, 1024 and 452.
            uint32_t n = std::min(chunk, frames - done);
            size_t bytes = static_cast<size_t>(n) * m_FrameBytes;
            unsigned char* target;
            // The temporary buffer is needed just when floats are wanted from an integer source.
            // Otherwise the callback writes into the destination directly, which saves a copy.
            if (asFloat && format.storage != FMOD_SOUND_FORMAT_PCMFLOAT)
            {
                m_Temp.resize(bytes);
                target = m_Temp.data();
            }
            else
                target = static_cast<unsigned char*>(destination) + static_cast<size_t>(done) * (asFloat ? format.channels * sizeof(float) : m_FrameBytes);
            // Zero is silence in the signed and float formats. Clearing first means that a
            // callback that writes less than asked, or no callback at all, leaves silence and not
            // old memory.
            std::memset(target, 0, bytes);
            if (m_Source.read)
                m_Source.read(m_Source.sound, target, static_cast<unsigned int>(bytes));
            if (asFloat && format.storage != FMOD_SOUND_FORMAT_PCMFLOAT)
                ConvertToFloat(target, format.storage, static_cast<size_t>(n) * format.channels,
                               static_cast<float*>(destination) + static_cast<size_t>(done) * format.channels);
            // The chunk counts in full whatever the callback did, since its result is not looked
            // at. The sound therefore ends by its frame count.
            done += n;
        }
        m_Position += done;
        return done;
    }
    bool Seek(uint64_t frame) override
    {
        // Seeking to the very end is allowed. The user's callback is told the frame after the
        // position has been stored, and a source without that callback just continues from the new
        // count.
        if (frame > format.frames)
            return false;
        m_Position = frame;
        if (m_Source.setPosition)
            m_Source.setPosition(m_Source.sound, 0, static_cast<unsigned int>(frame), FMOD_TIMEUNIT_PCM);
        return true;
    }

private:
    UserSoundSource m_Source;
    uint32_t m_FrameBytes;
    uint64_t m_Position = 0;
    Vector<unsigned char> m_Temp;
};

// ---- MPEG frame headers, for detection ----------------------------------------------------------------
// The length of the frame whose header starts at h, or 0 when h is no valid header.
uint32_t MpegFrameLength(const unsigned char* h)
{
    // The header begins with eleven set bits. Three bytes are read from h, so the caller must have
    // at least that many.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    int version = (h[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    int layer = (h[1] >> 1) & 3;   // 1: III, 2: II, 3: I
    int bitrateIndex = h[2] >> 4;
    int rateIndex = (h[2] >> 2) & 3;
    int padding = (h[2] >> 1) & 1;
    // These are the reserved values, plus bitrate index 0, which gives no fixed rate to compute a
    // length from. Rejecting them also keeps the table lookups in range: layer 0 would give layer
    // index 3, and rate index 3 lies past the end of kRates.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    // Indexed by MPEG 1 or later, then by layerIndex, then by the bitrate index. The values are in
    // kilobits per second, hence the factor of 1000 below.
    static const int kBitrates[2][3][15] = {
        { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
          { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
          { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
        { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } },
    };
    static const int kRates[3] = { 44100, 48000, 32000 };
    bool mpeg1 = version == 3;
    int layerIndex = 3 - layer; // 0: I, 1: II, 2: III
    int bitrate = kBitrates[mpeg1 ? 0 : 1][layerIndex][bitrateIndex] * 1000;
    // The later versions use half and a quarter of the MPEG 1 rates: 44100 becomes 22050 and then
    // 11025.
    int rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    if (layerIndex == 0)
        return static_cast<uint32_t>((12 * bitrate / rate + padding) * 4);
    // Layer III frames outside MPEG 1 hold half as many samples, hence 72 and not 144. At 64000
    // bit/s and 22050 Hz the length is 208 bytes without padding.
    if (layerIndex == 2 && !mpeg1)
        return static_cast<uint32_t>(72 * bitrate / rate + padding);
    // The bytes FF FB 90 mean MPEG 1, layer III, 128000 bit/s and 44100 Hz: 144 * 128000 / 44100
    // gives 417 after integer division. A set padding bit makes it 418.
    return static_cast<uint32_t>(144 * bitrate / rate + padding);
}
} // namespace

// Judges by content alone. The longer, more distinctive marks are tested before the MPEG frame
// header, which is short enough to turn up by chance in other data. head holds the first size
// bytes, while fileSize is the length of the whole file.
FMOD_SOUND_TYPE DetectType(const unsigned char* head, size_t size, uint64_t fileSize)
{
    auto at = [&](size_t offset, const char* text) {
        // The length is checked before the comparison, so a short head simply does not match.
        size_t n = std::strlen(text);
        return size >= offset + n && std::memcmp(head + offset, text, n) == 0;
    };
    if (at(0, "OXSC"))
        return FMOD_SOUND_TYPE_CONTAINER;
    if ((at(0, "RIFF") || at(0, "RF64")) && at(8, "WAVE"))
        return FMOD_SOUND_TYPE_WAV;
    if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC")))
        return FMOD_SOUND_TYPE_AIFF;
    if (at(0, "OggS"))
    {
        // The first Vorbis packet starts with a byte of 1 followed by the codec name, a little way
        // into the first page. The bound i + 7 covers both. Ogg data with another codec ends as
        // unknown and is not tried as anything else.
        for (size_t i = 0; i + 7 <= size && i < 128; ++i)
            if (head[i] == 1 && std::memcmp(head + i + 1, "vorbis", 6) == 0)
                return FMOD_SOUND_TYPE_OGGVORBIS;
        return FMOD_SOUND_TYPE_UNKNOWN;
    }
    if (at(0, "Extended Module: "))
        return FMOD_SOUND_TYPE_XM;
    if (at(0, "IMPM"))
        return FMOD_SOUND_TYPE_IT;
    if (at(44, "SCRM"))
        return FMOD_SOUND_TYPE_S3M;
    // The tag sits in bytes 1080 to 1083, so 1084 bytes are needed before t[0] to t[3] may be
    // read.
    if (size >= 1084)
    {
        static const char* const kTags[] = { "M.K.", "M!K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN", "CD81", "OKTA" };
        for (const char* tag : kTags)
            if (at(1080, tag))
                return FMOD_SOUND_TYPE_MOD;
        const unsigned char* t = head + 1080;
        // Covers tags that spell out the channel count, with one digit as in 6CHN or two as in
        // 12CH.
        if (t[0] >= '1' && t[0] <= '9' && ((t[1] == 'C' && t[2] == 'H' && t[3] == 'N') || (t[1] >= '0' && t[1] <= '9' && t[2] == 'C' && t[3] == 'H')))
            return FMOD_SOUND_TYPE_MOD;
    }
    // A tag at the front can be longer than the head, so no frame header is looked for behind it.
    // Whether there is audio is settled when the decoder opens.
    if (at(0, "ID3"))
        return FMOD_SOUND_TYPE_MPEG;
    // An MPEG stream: a valid frame header at the start, and another where that frame ends
    // (or the frame ends exactly at the end of the file).
    if (size >= 4)
    {
        uint32_t length = MpegFrameLength(head);
        // For a frame of 417 bytes the head must hold at least 421, so that the second header lies
        // inside it. The test for length against fileSize accepts a file made of a single frame.
        if (length >= 4 && (length == fileSize || (length + 4 <= size && MpegFrameLength(head + length) != 0)))
            return FMOD_SOUND_TYPE_MPEG;
    }
    return FMOD_SOUND_TYPE_UNKNOWN;
}

namespace
{
// A failed open hands the file back to the caller, which may try another decoder on it.
template <class D, class... A>
FMOD_RESULT TryOpen(KitFile* file, Decoder** out, A... arguments)
{
    // If the allocation fails, no decoder has taken the file and it remains with the caller.
    D* decoder = New<D>(file);
    if (decoder == nullptr)
        return FMOD_ERR_MEMORY;
    FMOD_RESULT result = decoder->Open(arguments...);
    if (result == FMOD_OK)
    {
        *out = decoder;
        return FMOD_OK;
    }
    // The order matters: the destructor deletes the file it still holds, so it has to be dropped
    // before the decoder is deleted.
    decoder->DropFile();
    Delete(decoder);
    return result;
}
} // namespace

FMOD_RESULT OpenDecoder(FMOD_SOUND_TYPE type, KitFile* file, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, Decoder** out)
{
    *out = nullptr;
    // Detection or an earlier failed attempt may have moved the file, and the decoders expect to
    // start at its beginning.
    file->Seek(0);
    switch (type)
    {
    case FMOD_SOUND_TYPE_WAV:
    case FMOD_SOUND_TYPE_AIFF:
    {
        FMOD_RESULT result = TryOpen<SndfileDecoder>(file, out);
        // libsndfile decides for itself what the file is. If it finds AIFF where WAV was asked
        // for, the decoder is undone as in TryOpen, and the caller keeps the file.
        if (result == FMOD_OK && (*out)->format.type != type)
        {
            static_cast<SndfileDecoder*>(*out)->DropFile();
            Delete(*out);
            *out = nullptr;
            return FMOD_ERR_FORMAT;
        }
        return result;
    }
    case FMOD_SOUND_TYPE_OGGVORBIS: return TryOpen<VorbisDecoder>(file, out);
    // The mode is passed along because Open reads the search and accurate-time flags from it.
    case FMOD_SOUND_TYPE_MPEG: return TryOpen<MpegDecoder>(file, out, mode);
    case FMOD_SOUND_TYPE_IT:
    case FMOD_SOUND_TYPE_MOD:
    case FMOD_SOUND_TYPE_S3M:
    case FMOD_SOUND_TYPE_XM: return TryOpen<ModuleDecoder>(file, out);
    case FMOD_SOUND_TYPE_RAW:
    {
        // Headerless data says nothing about itself, so the caller has to supply format, channels
        // and rate. They are checked here because the PCM decoder divides by the frame size they
        // give.
        if (exinfo == nullptr || !IsPCMFormat(exinfo->format) || exinfo->numchannels < 1 || exinfo->numchannels > kMaxSourceChannels ||
            exinfo->defaultfrequency < 1)
            return FMOD_ERR_INVALID_PARAM;
        *out = OpenPCMDecoder(file, exinfo->format, exinfo->numchannels, exinfo->defaultfrequency, FMOD_SOUND_TYPE_RAW);
        return *out ? FMOD_OK : FMOD_ERR_MEMORY;
    }
    default: return FMOD_ERR_FORMAT;
    }
}

Decoder* OpenPCMDecoder(KitFile* file, FMOD_SOUND_FORMAT format, int channels, int rate, FMOD_SOUND_TYPE reportAs)
{
    // Does no checking of its own, so callers pass values that are already valid. On success the
    // decoder owns the file; when the result is null the caller still does.
    return New<PCMDecoder>(file, format, channels, rate, reportAs);
}

// Only the description is copied. Whatever source.sound points to must outlive the decoder,
// because the callbacks are given it.
Decoder* OpenUserDecoder(const UserSoundSource& source) { return New<UserDecoder>(source); }
} // namespace akit
