// The particle vertex streams: the per-vertex values a particle renderer can feed its shader, and
// the writer that computes, once per particle, the record of every listed stream other than the
// fixed four (position, normal, tangent, colour). The quad and mesh generators copy a particle's
// record into each of its vertices, patching the per-corner fields. Any thread (geometry jobs).
#pragma once

#include <cstdint>

class ParticleStorage;
struct ParticleRenderData;

enum ParticleVertexStream : uint8_t
{
    kParticleStreamPosition = 0,
    kParticleStreamNormal = 1,
    kParticleStreamTangent = 2,
    kParticleStreamColor = 3,
    kParticleStreamUV0 = 4,
    kParticleStreamUV1 = 5,
    kParticleStreamUV2 = 6,
    kParticleStreamUV3 = 7,
    kParticleStreamFrameBlend = 8,
    kParticleStreamFrameIndex = 9,
    kParticleStreamCenter = 10,
    kParticleStreamCornerIndex = 11,
    kParticleStreamSizeX = 12,
    kParticleStreamSizeXY = 13,
    kParticleStreamSizeXYZ = 14,
    kParticleStreamRotation = 15,
    kParticleStreamRotation3D = 16,
    kParticleStreamAngularSpeed = 17,
    kParticleStreamAngularSpeed3D = 18,
    kParticleStreamVelocity = 19,
    kParticleStreamSpeed = 20,
    kParticleStreamNormalizedAge = 21,
    kParticleStreamInverseStartLifetime = 22,
    kParticleStreamFixedRandom1 = 23,
    kParticleStreamFixedRandom4 = 26,
    kParticleStreamAgeRandom1 = 27,
    kParticleStreamAgeRandom4 = 30,
    kParticleStreamCustomA1 = 31,
    kParticleStreamCustomA4 = 34,
    kParticleStreamCustomB1 = 35,
    kParticleStreamCustomB4 = 38,
    kParticleStreamCount = 39,
};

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
