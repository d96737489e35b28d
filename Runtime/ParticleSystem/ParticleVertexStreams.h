// The particle vertex streams: the per-vertex values a particle renderer can feed its shader, and
// the writer that computes, once per particle, the record of every listed stream other than the
// fixed four (position, normal, tangent, colour). The quad and mesh generators copy a particle's
// record into each of its vertices, patching the per-corner fields. Any thread (geometry jobs).
#pragma once

#include <cstdint>

class ParticleStorage;
struct ParticleRenderData;

// The stream identifiers, one byte each in a stream list; StreamListEnd ends a list early.
// Scoped by the struct so that names such as Color stay out of the global scope, while an
// identifier still reads as the byte it is stored as.
struct ParticleVertexStream
{
    enum Id : uint8_t
    {
        Position = 0,
        Normal = 1,
        Tangent = 2,
        Color = 3,
        UV0 = 4,
        UV1 = 5,
        UV2 = 6,
        UV3 = 7,
        FrameBlend = 8,
        FrameIndex = 9,
        Center = 10,
        CornerIndex = 11,
        SizeX = 12,
        SizeXY = 13,
        SizeXYZ = 14,
        Rotation = 15,
        Rotation3D = 16,
        AngularSpeed = 17,
        AngularSpeed3D = 18,
        Velocity = 19,
        Speed = 20,
        NormalizedAge = 21,
        InverseStartLifetime = 22,
        FixedRandom1 = 23,
        FixedRandom2 = 24,
        FixedRandom3 = 25,
        FixedRandom4 = 26,
        AgeRandom1 = 27,
        AgeRandom2 = 28,
        AgeRandom3 = 29,
        AgeRandom4 = 30,
        CustomA1 = 31,
        CustomA2 = 32,
        CustomA3 = 33,
        CustomA4 = 34,
        CustomB1 = 35,
        CustomB2 = 36,
        CustomB3 = 37,
        CustomB4 = 38,
        StreamListEnd = 39,
    };
};
constexpr int kParticleStreamCount = ParticleVertexStream::StreamListEnd;

// Float components a stream packs into the texture channels: 0 for the fixed four and for
// identifiers outside the vocabulary.
int GetParticleStreamComponents(uint8_t id);

// The first draw of the generator seeded with s, in [0, 1] (the streams' random values).
float ParticleStreamRandom(uint32_t s);

// What the writer reads beside the storage.
struct ParticleStreamSource
{
    const ParticleStorage* storage = nullptr;
    const ParticleRenderData* render = nullptr; // sizes and sheet positions
    float frameCount = 1.0f;                    // tiles x * tiles y
};

// Where each listed stream lives in particle 0's record (null: not listed); Position, Normal,
// Tangent and Colour get a non-null mark only. Particle i's field is entry + i * stride.
struct ParticleStreamLocations
{
    uint8_t* entry[kParticleStreamCount];
    bool Has(int id) const { return entry[id] != nullptr; }
};

// Walks the list (at most 39 entries, to the end marker) and writes every listed stream of every
// particle into the records at base (rows of stride bytes). flags bit 0: the generator turns
// particles in 3D (Rotation3D, AngularSpeed3D). Unknown identifiers are logged and skipped.
void WriteParticleStreams(const uint8_t* streams, uint8_t* base, uint32_t stride, uint32_t flags, const ParticleStreamSource& source,
                          ParticleStreamLocations& locations);
