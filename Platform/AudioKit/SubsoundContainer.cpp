// The subsound container's layout checks and its writer.
#include "Platform/AudioKit/SubsoundContainer.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace AudioKit
{
namespace
{
// Values are assembled byte by byte, lowest byte first, so neither the host's byte order nor the
// pointer's alignment matters: bytes 0x01 0x02 read as 0x0201.
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened to uint32_t before the shift; as a plain int, a top byte of 0x80 or more
// shifted by 24 would reach the sign bit.
uint32_t Get32(const unsigned char* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint64_t Get64(const unsigned char* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }
// The Put helpers overwrite bytes in place and never grow the vector, so it must already reach
// past the last byte written.
void Put16(std::vector<unsigned char>& v, size_t at, uint16_t x)
{
    v[at] = static_cast<unsigned char>(x);
    v[at + 1] = static_cast<unsigned char>(x >> 8);
}
void Put32(std::vector<unsigned char>& v, size_t at, uint32_t x)
{
    // Lowest byte first, the mirror of Get32: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<unsigned char>(x >> (8 * i));
}
void Put64(std::vector<unsigned char>& v, size_t at, uint64_t x)
{
    Put32(v, at, static_cast<uint32_t>(x));
    Put32(v, at + 4, static_cast<uint32_t>(x >> 32));
}

// Returns false so that a check can set its reason and leave in one statement; a null why just
// drops the text.
bool Fail(const char** why, const char* text)
{
    if (why)
        *why = text;
    return false;
}

// Zero means the codec has no fixed size per value. ParseContainerEntry then skips its length
// check, as it must for Vorbis.
uint32_t BytesPerValue(SubsoundCodec codec)
{
    switch (codec)
    {
    case kSubsoundPCM16: return 2;
    case kSubsoundPCM8: return 1;
    case kSubsoundPCMFloat: return 4;
    default: return 0;
    }
}
} // namespace

// Header: "OXSC", u16 version, u16 header size (32), u32 count, u32 entry size (48), u64 data
// offset, u64 total size. Entry: u8 codec, u8 channels, u16 flags, u32 rate, u32 frames, u32 loop
// start, u32 loop end, u32 reserved, u64 offset, u64 length, u64 reserved.
bool ParseContainerHeader(const unsigned char* bytes, size_t size, ContainerHeader* out, const char** why)
{
    // The size test comes first: it covers the magic compare and the fixed-offset reads below,
    // which end at byte 31.
    if (size < kContainerHeaderSize || std::memcmp(bytes, "OXSC", 4) != 0)
        return Fail(why, "no container magic");
    if (Get16(bytes + 4) != kContainerVersion)
        return Fail(why, "unsupported container version");
    // Both sizes must match exactly, because the entry offsets are fixed in code and not taken
    // from the header.
    if (Get16(bytes + 6) != kContainerHeaderSize || Get32(bytes + 12) != kContainerEntrySize)
        return Fail(why, "unexpected header or entry size");
    // The fields are filled in before they are checked, so *out means something only when the
    // function returns true.
    out->count = Get32(bytes + 8);
    out->dataOffset = Get64(bytes + 16);
    out->totalSize = Get64(bytes + 24);
    if (out->count == 0 || out->count > kContainerMaxSubsounds)
        return Fail(why, "bad subsound count");
    // Computed in 64 bits. At the limit of 4096 subsounds the table ends at 32 + 4096 * 48 =
    // 196640.
    uint64_t tableEnd = kContainerHeaderSize + static_cast<uint64_t>(out->count) * kContainerEntrySize;
    // Keeping dataOffset at or below totalSize also lets ParseContainerEntry subtract one from the
    // other without wrapping.
    if (out->dataOffset < tableEnd || out->dataOffset > out->totalSize)
        return Fail(why, "data offset outside the container");
    return true;
}

// The caller passes 48 readable bytes and a header that ParseContainerHeader accepted; nothing
// here checks either. As there, *out is filled before the later checks.
bool ParseContainerEntry(const unsigned char* bytes, const ContainerHeader& header, ContainerEntry* out, const char** why)
{
    uint8_t codec = bytes[0];
    // Checked before the cast, so the enum only ever holds one of its named values.
    if (codec > kSubsoundVorbis)
        return Fail(why, "unknown codec");
    out->codec = static_cast<SubsoundCodec>(codec);
    out->channels = bytes[1];
    out->flags = Get16(bytes + 2);
    out->rate = Get32(bytes + 4);
    out->frames = Get32(bytes + 8);
    out->loopStart = Get32(bytes + 12);
    out->loopEnd = Get32(bytes + 16);
    out->offset = Get64(bytes + 24);
    out->length = Get64(bytes + 32);
    if (out->channels < 1 || out->channels > kContainerMaxChannels)
        return Fail(why, "bad channel count");
    if (out->rate < 1000 || out->rate > 384000)
        return Fail(why, "bad sample rate");
    uint64_t dataSize = header.totalSize - header.dataOffset;
    // Written as a subtraction because offset + length could wrap in 64 bits. With 1000 data
    // bytes, offset 900 and length 200, only 100 bytes remain and the entry is refused.
    if (out->length == 0 || out->offset > dataSize || out->length > dataSize - out->offset)
        return Fail(why, "byte range outside the container");
    // For PCM the length follows from the frames: 100 stereo 16-bit frames must be exactly 100 * 2
    // * 2 = 400 bytes. The product is taken in 64 bits, so a large frame count cannot wrap to a
    // matching value.
    if (uint32_t bytesPerValue = BytesPerValue(out->codec))
        if (static_cast<uint64_t>(out->frames) * out->channels * bytesPerValue != out->length)
            return Fail(why, "PCM length does not match the frame count");
    // The end is exclusive, so it may equal the frame count. Without the loop flag the two points
    // are not looked at.
    if ((out->flags & kContainerFlagLoop) && (out->loopEnd <= out->loopStart || out->loopEnd > out->frames))
        return Fail(why, "loop points outside the subsound");
    return true;
}

// Appends to out and does not clear it. When the encoder refuses the format it returns false
// before any byte is added.
bool EncodeOggVorbis(const float* samples, size_t frames, uint32_t channels, uint32_t rate, float quality, std::vector<unsigned char>& out)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(rate), quality) != 0)
    {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial keeps the content builder's output the same from run to run.
    ogg_stream_init(&stream, 0x4F585343);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    auto append = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    // Flushing forces the three header packets out now, so the first audio packet starts on a new
    // page, as Ogg Vorbis requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);
    const size_t chunk = 1024;
    size_t done = 0;
    bool finished = false;
    while (!finished)
    {
        // 2500 frames go in as 1024, 1024 and 452, followed by a round with n == 0.
        size_t n = frames - done < chunk ? frames - done : chunk;
        // Writing zero frames tells libvorbis the input has ended. It then releases its last
        // blocks and marks the final packet as end of stream.
        if (n == 0)
            vorbis_analysis_wrote(&dsp, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            // The encoder wants one array per channel, so the interleaved input is split here.
            for (size_t i = 0; i < n; ++i)
                for (uint32_t c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c];
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    append(page);
                    if (ogg_page_eos(&page))
                        finished = true;
                }
            }
        }
        // Ends the loop after the closing round even if no end-of-stream page came out above; the
        // flush below collects what is left.
        if (n == 0)
            finished = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);
    // Torn down in reverse order of set-up; vorbis_info goes last because the dsp state refers to
    // it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

// Every refusal comes before out is first touched, so a failed call leaves the caller's old bytes
// in place.
bool WriteSubsoundContainer(const std::vector<SubsoundSource>& subsounds, std::vector<unsigned char>& out, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (subsounds.empty() || subsounds.size() > kContainerMaxSubsounds)
        return fail("a container holds 1 to 4096 subsounds");
    // All subsounds are encoded before anything is laid out, since the offsets and the total size
    // depend on the encoded lengths.
    std::vector<std::vector<unsigned char>> encoded(subsounds.size());
    for (size_t i = 0; i < subsounds.size(); ++i)
    {
        const SubsoundSource& s = subsounds[i];
        // The same limits as in ParseContainerEntry, so what is written here can be read back.
        if (s.channels < 1 || s.channels > kContainerMaxChannels || s.rate < 1000 || s.rate > 384000)
            return fail("subsound " + std::to_string(i) + ": bad channel count or rate");
        if (s.samples.empty() || s.samples.size() % s.channels != 0)
            return fail("subsound " + std::to_string(i) + ": no whole frames");
        size_t frames = s.samples.size() / s.channels;
        if (s.loop && (s.loopEnd <= s.loopStart || s.loopEnd > frames))
            return fail("subsound " + std::to_string(i) + ": loop points outside the sound");
        std::vector<unsigned char>& bytes = encoded[i];
        switch (s.codec)
        {
        case kSubsoundVorbis:
            if (!EncodeOggVorbis(s.samples.data(), frames, s.channels, s.rate, s.vorbisQuality, bytes))
                return fail("subsound " + std::to_string(i) + ": the Vorbis encoder refused the format");
            break;
        case kSubsoundPCM16:
            bytes.resize(s.samples.size() * 2);
            for (size_t k = 0; k < s.samples.size(); ++k)
            {
                // Clamped before scaling so the result fits in 16 bits: 1.0 gives 32767, -1.0
                // gives -32767 and 3.0 also gives 32767.
                float v = std::fmax(-1.0f, std::fmin(1.0f, s.samples[k])) * 32767.0f;
                int16_t x = static_cast<int16_t>(std::lrintf(v));
                bytes[2 * k] = static_cast<unsigned char>(x);
                bytes[2 * k + 1] = static_cast<unsigned char>(static_cast<uint16_t>(x) >> 8);
            }
            break;
        case kSubsoundPCM8:
            bytes.resize(s.samples.size());
            // Stored as signed bytes, not as the unsigned form WAV files use: -1.0 becomes -127,
            // which is byte 0x81.
            for (size_t k = 0; k < s.samples.size(); ++k)
                bytes[k] = static_cast<unsigned char>(static_cast<int8_t>(std::lrintf(std::fmax(-1.0f, std::fmin(1.0f, s.samples[k])) * 127.0f)));
            break;
        case kSubsoundPCMFloat:
            bytes.resize(s.samples.size() * 4);
            std::memcpy(bytes.data(), s.samples.data(), bytes.size());
            break;
        }
    }
    // Two subsounds of 400 and 250 bytes put the data at 32 + 2 * 48 = 128 and make the total 778.
    uint64_t dataOffset = kContainerHeaderSize + static_cast<uint64_t>(subsounds.size()) * kContainerEntrySize;
    uint64_t total = dataOffset;
    for (const auto& bytes : encoded)
        total += bytes.size();
    // Replaces any earlier content with zeros, which also leaves the reserved fields at zero.
    out.assign(static_cast<size_t>(dataOffset), 0);
    std::memcpy(out.data(), "OXSC", 4);
    Put16(out, 4, kContainerVersion);
    Put16(out, 6, kContainerHeaderSize);
    Put32(out, 8, static_cast<uint32_t>(subsounds.size()));
    Put32(out, 12, kContainerEntrySize);
    Put64(out, 16, dataOffset);
    Put64(out, 24, total);
    // Counted from the data offset, not from the container's start, so the first entry has 0 and
    // the next one the first's length.
    uint64_t offset = 0;
    for (size_t i = 0; i < subsounds.size(); ++i)
    {
        const SubsoundSource& s = subsounds[i];
        size_t at = kContainerHeaderSize + i * kContainerEntrySize;
        out[at] = s.codec;
        out[at + 1] = static_cast<unsigned char>(s.channels);
        Put16(out, at + 2, static_cast<uint16_t>(s.loop ? kContainerFlagLoop : 0u));
        Put32(out, at + 4, s.rate);
        Put32(out, at + 8, static_cast<uint32_t>(s.samples.size() / s.channels));
        Put32(out, at + 12, s.loop ? s.loopStart : 0);
        Put32(out, at + 16, s.loop ? s.loopEnd : 0);
        Put64(out, at + 24, offset);
        Put64(out, at + 32, encoded[i].size());
        offset += encoded[i].size();
    }
    // Must follow the order of the table, because the offsets above were added up in that order.
    for (const auto& bytes : encoded)
        out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}
} // namespace AudioKit
