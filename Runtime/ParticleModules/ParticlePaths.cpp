/*
 * Turns a range of particles into sphere sweeps laid out four to a block, one lane per particle.
 * Each path is rebuilt from the particle's current position and velocity, so nothing is remembered
 * between steps.
 */
#include "Runtime/ParticleModules/ParticlePaths.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <algorithm>
#include <cmath>

float ParticleCollisionSize(const ParticleStorage& storage, size_t i)
{
    float s = storage.size[0][i];
    // Axes 1 and 2 are read only for three-axis sizes; otherwise axis 0 stands for the whole
    // particle.
    if (storage.Has3DSize())
        s = std::max({ s, storage.size[1][i], storage.size[2][i] });
    return s;
}

void FillParticlePaths(const ParticleStorage& storage, size_t from, size_t end, float dt, float radiusFactor, const float* lookAhead, const Matrix4x4f* toWorld,
                       ParticleSweepBlock* blocks)
{
    // Rounds up: 6 particles give (6 + 3) / 4 = 2 blocks, the second with two spare lanes. The
    // comparison comes first because end - from is unsigned and would wrap for a reversed range.
    const size_t groups = end > from ? (end - from + 3) / 4 : 0;
    for (size_t g = 0; g < groups; ++g)
    {
        ParticleSweepBlock& block = blocks[g];
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = from + g * 4 + size_t(lane);
            if (i >= end)
            {
                // Lane 0 of a block is always a real particle and is filled first, so copying it
                // gives spare lanes valid geometry. The index end marks them as no particle.
                block.index[lane] = int32_t(end);
                block.startX[lane] = block.startX[0];
                block.startY[lane] = block.startY[0];
                block.startZ[lane] = block.startZ[0];
                block.endX[lane] = block.endX[0];
                block.endY[lane] = block.endY[0];
                block.endZ[lane] = block.endZ[0];
                block.radius[lane] = block.radius[0];
                continue;
            }
            const Vector3f position(storage.position[0][i], storage.position[1][i], storage.position[2][i]);
            const Vector3f velocity(storage.velocity[0][i] + storage.animatedVelocity[0][i], storage.velocity[1][i] + storage.animatedVelocity[1][i],
                                    storage.velocity[2][i] + storage.animatedVelocity[2][i]);
            Vector3f start = position - velocity * dt;
            Vector3f stop = position;
            if (lookAhead != nullptr)
            {
                const Vector3f along = position - start;
                const float lengthSq = along.x * along.x + along.y * along.y + along.z * along.z;
                // Rescales the motion to the look-ahead length: a motion of 2 with a look-ahead of
                // 0.5 is multiplied by 0.25. The threshold keeps a near-zero length out of the
                // division.
                stop = lengthSq > 1e-5f ? start + along * (*lookAhead / std::sqrt(lengthSq)) : start;
            }
            if (toWorld != nullptr)
            {
                // The look-ahead was measured before this transform, so a scaling matrix scales it
                // too. The radius below gets scale only through radiusFactor.
                start = toWorld->MultiplyPoint3(start);
                stop = toWorld->MultiplyPoint3(stop);
            }
            block.index[lane] = int32_t(i);
            block.startX[lane] = start.x;
            block.startY[lane] = start.y;
            block.startZ[lane] = start.z;
            block.endX[lane] = stop.x;
            block.endY[lane] = stop.y;
            block.endZ[lane] = stop.z;
            block.radius[lane] = ParticleCollisionSize(storage, i) * radiusFactor;
        }
    }
}
