/*
 * Packs the vertex streams a particle renderer asks for into per-particle records of floats.
 * WriteParticleStreams walks the list of stream ids in order, takes each field's width from the
 * component table, notes where the field starts and lets Fill write it for all particles before
 * going on to the next. Fixed channels take no room and are only marked as present. Texture
 * coordinates, centre and corner index get room but no values, since the geometry generators write
 * them later. Random streams are computed from each particle's seed and not stored, so they come
 * out the same whenever they are written again.
 */
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleRenderData.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"

#include <cmath>
#include <cstring>

namespace particlestreams_detail
{
// Keeps these draws apart from draws made with the same seed and another second argument.
// Component c adds c to it, so the components of one stream differ, while the first component of
// FixedRandom1 and of FixedRandom4 is the same number.
constexpr uint32_t kStreamRandomSalt = 0x3FB09A55u;

// Indexed by stream id, so the order must follow the ids of ParticleVertexStream. The numbers
// count floats, and 0 means the stream takes no room in the record.
constexpr uint8_t kComponents[kParticleStreamCount] = {
    0, 0, 0, 0,             // position, normal, tangent, colour: fixed channels
    2, 2, 2, 2,             // UV0-UV3
    1, 1, 3, 1,             // frame blend, frame index, centre, corner index
    1, 2, 3,                // sizes
    1, 3, 1, 3,             // rotation, rotation 3D, angular speed, angular speed 3D
    3, 1, 1, 1,             // velocity, speed, normalised age, inverse start lifetime
    1, 2, 3, 4, 1, 2, 3, 4, // fixed and age randoms
    1, 2, 3, 4, 1, 2, 3, 4, // custom data
};

// Writes value(i, c) for each particle i and component c < n at offset within each record.
template<class F>
void Fill(uint8_t* field, uint32_t stride, size_t count, int n, F value)
{
    // Goes down one field across all records, stepping by the whole record size; other fields are
    // left alone, and with no particles nothing is written. The field must be aligned for floats,
    // which holds when base and stride are multiples of 4, since offsets grow by 4 per component.
    for (size_t i = 0; i < count; ++i)
    {
        float* out = reinterpret_cast<float*>(field + i * stride);
        for (int c = 0; c < n; ++c)
            out[c] = value(i, c);
    }
}
} // namespace particlestreams_detail

// An id past the table gives 0, the same answer as a fixed channel, so the result alone does not
// tell the two apart.
int GetParticleStreamComponents(uint8_t id) { return id < kParticleStreamCount ? particlestreams_detail::kComponents[id] : 0; }

float ParticleStreamRandom(uint32_t s) { return ParticleRandom01(s, 0); }

// Fields are packed in list order: SizeXYZ followed by Speed puts the size at byte 0 and the speed
// at byte 12, 16 bytes in all. The caller's stride must hold the sum, as it is not checked here.
// The list ends at StreamListEnd or after kParticleStreamCount entries, whichever comes first.
void WriteParticleStreams(const uint8_t* streams, uint8_t* base, uint32_t stride, uint32_t flags, const ParticleStreamSource& source,
                          ParticleStreamLocations& locations)
{
    using namespace particlestreams_detail;
    // An id that is not in the list keeps a null entry, which is how a reader tells it from one
    // that is present.
    std::memset(locations.entry, 0, sizeof(locations.entry));
    // A non-null mark for the fixed streams even when there is no record at all.
    static uint8_t s_PresenceMark;
    uint8_t* mark = base != nullptr ? base : &s_PresenceMark;
    const ParticleStorage& st = *source.storage;
    const ParticleRenderData& render = *source.render;
    const size_t count = st.GetCount();
    const bool turns3D = (flags & 1u) != 0;
    // Without sheet positions both frame streams are written as zero, and the empty array is not
    // read.
    const bool hasFrames = !render.sheetPositions.empty();
    const float* sx = render.sizes[0].data();
    // Uniform sizes have x alone, so y and z read the same array: a size of 2 comes out as 2, 2,
    // 2.
    const float* sy = render.sizes3D ? render.sizes[1].data() : sx;
    const float* sz = render.sizes3D ? render.sizes[2].data() : sx;
    uint32_t offset = 0;
    for (int k = 0; k < kParticleStreamCount && streams[k] != ParticleVertexStream::StreamListEnd; ++k)
    {
        const uint8_t id = streams[k];
        // An unknown id is logged and skipped before the offset moves, so the fields after it
        // close up as if it were not listed.
        if (id >= kParticleStreamCount)
        {
            LogMessage(FormatString("Unexpected Particle System vertex stream (%d)", id).c_str(), 0, __FILE__, __LINE__, kLogModeError);
            continue;
        }
        const int n = kComponents[id];
        if (n == 0)
        {
            locations.entry[id] = mark;
            continue;
        }
        uint8_t* field = base + offset;
        locations.entry[id] = field;
        // Moves on for every stream with components, including those the switch leaves unwritten,
        // so later fields land where the record layout expects them. An id listed twice gets two
        // fields, and its location points at the last.
        offset += 4u * static_cast<uint32_t>(n);
        switch (id)
        {
        case ParticleVertexStream::FrameBlend:
            Fill(field, stride, count, 1, [&](size_t i, int) {
                if (!hasFrames)
                    return 0.0f;
                // A sheet position of 0.3 over 8 frames is 2.4: the blend is the fraction, 0.4,
                // while the frame index stream carries the full 2.4 without rounding.
                const float v = render.sheetPositions[i] * source.frameCount;
                return v - std::trunc(v);
            });
            break;
        case ParticleVertexStream::FrameIndex:
            Fill(field, stride, count, 1, [&](size_t i, int) { return hasFrames ? render.sheetPositions[i] * source.frameCount : 0.0f; });
            break;
        case ParticleVertexStream::SizeX:
        case ParticleVertexStream::SizeXY:
        case ParticleVertexStream::SizeXYZ:
            // One lambda serves all three size streams; n decides how many of the axes are asked
            // for.
            Fill(field, stride, count, n, [&](size_t i, int c) { return c == 0 ? sx[i] : c == 1 ? sy[i] : sz[i]; });
            break;
        case ParticleVertexStream::Rotation:
            Fill(field, stride, count, 1, [&](size_t i, int) { return st.rotation[2][i]; });
            break;
        case ParticleVertexStream::Rotation3D:
            // Rotation about z is there for all particles. The x and y arrays are read only when
            // the caller's flag asks for 3D and the storage keeps them; otherwise those components
            // are 0.
            Fill(field, stride, count, 3, [&](size_t i, int c) { return c == 2 || (turns3D && st.Has3DRotation()) ? st.rotation[c][i] : 0.0f; });
            break;
        case ParticleVertexStream::AngularSpeed:
            Fill(field, stride, count, 1, [&](size_t i, int) { return st.HasAngularVelocity() ? st.angularVelocity[2][i] : 0.0f; });
            break;
        case ParticleVertexStream::AngularSpeed3D:
            Fill(field, stride, count, 3, [&](size_t i, int c) {
                // Tested before the axis, because without angular velocity not even the z array
                // may be read.
                if (!st.HasAngularVelocity())
                    return 0.0f;
                return c == 2 || (turns3D && st.Has3DRotation()) ? st.angularVelocity[c][i] : 0.0f;
            });
            break;
        case ParticleVertexStream::Velocity:
            // The particle's own velocity and the part added by animation are kept apart in the
            // storage; the streams show their sum, and the speed stream takes its length from the
            // same sum.
            Fill(field, stride, count, 3, [&](size_t i, int c) { return st.velocity[c][i] + st.animatedVelocity[c][i]; });
            break;
        case ParticleVertexStream::Speed:
            Fill(field, stride, count, 1, [&](size_t i, int) {
                const float x = st.velocity[0][i] + st.animatedVelocity[0][i];
                const float y = st.velocity[1][i] + st.animatedVelocity[1][i];
                const float z = st.velocity[2][i] + st.animatedVelocity[2][i];
                return std::sqrt(x * x + y * y + z * z);
            });
            break;
        case ParticleVertexStream::NormalizedAge:
            // Age is stored as a percentage of the lifetime, so 50 becomes 0.5.
            Fill(field, stride, count, 1, [&](size_t i, int) { return st.age[i] * 0.01f; });
            break;
        case ParticleVertexStream::InverseStartLifetime:
            Fill(field, stride, count, 1, [&](size_t i, int) { return st.invStartLifetime[i]; });
            break;
        default:
            // The range tests rely on the ids of each family being consecutive, and n from the
            // table supplies the 1 to 4 components.
            if (id >= ParticleVertexStream::FixedRandom1 && id <= ParticleVertexStream::FixedRandom4)
                Fill(field, stride, count, n, [&](size_t i, int c) { return ParticleRandom01(st.randomSeed[i], kStreamRandomSalt + static_cast<uint32_t>(c)); });
            else if (id >= ParticleVertexStream::AgeRandom1 && id <= ParticleVertexStream::AgeRandom4)
                Fill(field, stride, count, n, [&](size_t i, int c) {
                    // The draw changes whenever the age moves by a hundred-thousandth: an age of
                    // 12.5 adds 1250000 to the seed. At an age of 100 the step is 10 million, well
                    // within 32 bits, and the unsigned addition to the seed may wrap without harm.
                    const int32_t ageStep = static_cast<int32_t>(st.age[i] * 100000.0f);
                    return ParticleRandom01(st.randomSeed[i] + static_cast<uint32_t>(ageStep), kStreamRandomSalt + static_cast<uint32_t>(c));
                });
            else if (id >= ParticleVertexStream::CustomA1 && id <= ParticleVertexStream::CustomB4)
            {
                // The second custom set follows the first in the ids, so one comparison picks the
                // set.
                const int stream = id >= ParticleVertexStream::CustomB1 ? 1 : 0;
                // A set the storage does not keep is written as zeros, so the field holds defined
                // values and the missing arrays are not touched.
                const bool kept = st.HasCustomData(stream);
                Fill(field, stride, count, n, [&](size_t i, int c) { return kept ? st.customData[stream][c][i] : 0.0f; });
            }
            // UV0-UV3, Center and CornerIndex: written by the generators per particle or corner.
            // UV2 and UV3 get the corner coordinates of UV0 there.
            break;
        }
    }
}
