// Our subsound container (sound type 8): a header with the magic "OXSC", a table of subsounds
// and their encoded bytes (docs/subsound-container.md). The kit reads it; this header offers the
// layout and the writer, which the content builder and the tests use (Ogg Vorbis through
// libvorbisenc, or PCM). Any thread; no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace AudioKit
{
enum SubsoundCodec : uint8_t
{
    kSubsoundPCM16 = 0,
    kSubsoundPCM8 = 1,
    kSubsoundPCMFloat = 2,
    kSubsoundVorbis = 3,
};

enum : uint32_t
{
    kContainerHeaderSize = 32,
    kContainerEntrySize = 48,
    kContainerVersion = 1,
    kContainerMaxSubsounds = 4096,
    kContainerMaxChannels = 8,
    kContainerFlagLoop = 1,
};

struct ContainerHeader
{
    uint32_t count = 0;
    uint64_t dataOffset = 0; // from the container's first byte
    uint64_t totalSize = 0;
};

struct ContainerEntry
{
    SubsoundCodec codec = kSubsoundPCM16;
    uint32_t channels = 0;
    uint32_t flags = 0;
    uint32_t rate = 0;
    uint32_t frames = 0;
    uint32_t loopStart = 0, loopEnd = 0; // frames, end exclusive
    uint64_t offset = 0; // from the data offset
    uint64_t length = 0;
};

// Each false means the bytes are not a usable container (the reason in *why when given).
bool ParseContainerHeader(const unsigned char* bytes, size_t size, ContainerHeader* out, const char** why = nullptr);
bool ParseContainerEntry(const unsigned char* bytes, const ContainerHeader& header, ContainerEntry* out, const char** why = nullptr);

// One subsound to write: interleaved frames, and how to encode them.
struct SubsoundSource
{
    std::vector<float> samples; // frames * channels, -1..1
    uint32_t channels = 1;
    uint32_t rate = 48000;
    SubsoundCodec codec = kSubsoundPCM16;
    float vorbisQuality = 0.4f; // -0.1 .. 1
    bool loop = false;
    uint32_t loopStart = 0, loopEnd = 0;
};

// The container's bytes; false with the reason in *error.
bool WriteSubsoundContainer(const std::vector<SubsoundSource>& subsounds, std::vector<unsigned char>& out, std::string* error);
// One Ogg Vorbis stream of interleaved frames (also what a Vorbis subsound holds).
bool EncodeOggVorbis(const float* samples, size_t frames, uint32_t channels, uint32_t rate, float quality,
                     std::vector<unsigned char>& out);
} // namespace AudioKit
