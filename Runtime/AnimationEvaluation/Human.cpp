/*
 * Fills in a new Human with -1 in its bone and collider tables and default masses that sum to 1,
 * and shifts the bone table to open the upper chest slot.
 */
#include "Runtime/AnimationEvaluation/Human.h"

namespace vudarav
{
namespace human_detail
{
const float kRawBoneMass[human::kLastBone] = {12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f, 12.0f, 12.0f, 1.0f, 4.0f, 0.5f,
                                              0.5f,  2.0f,  2.0f,  1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0.0f,  0.0f,  0.0f};

struct NormalisedMasses
{
    float mass[human::kLastBone];
    NormalisedMasses()
    {
        float sum = 0.0f;
        for (float raw : kRawBoneMass)
            sum += raw;
        // The raw values sum to 82.5, so the hips get 12 / 82.5, about 0.145.
        for (int i = 0; i < human::kLastBone; ++i)
            mass[i] = kRawBoneMass[i] / sum;
    }
};
} // namespace human_detail

float GetDefaultHumanBoneMass(int bone)
{
    static const human_detail::NormalisedMasses masses;
    return masses.mass[bone];
}

Human::Human()
{
    for (int i = 0; i < human::kLastBone; ++i)
    {
        m_HumanBoneIndex[i] = -1;
        m_HumanBoneMass[i] = GetDefaultHumanBoneMass(i);
        m_ColliderIndex[i] = -1;
    }
}

void Human::InsertUpperChestBone()
{
    // Runs from the top down so that no entry is overwritten before it is copied.
    for (int i = human::kJaw; i > human::kUpperChest; --i)
        m_HumanBoneIndex[i] = m_HumanBoneIndex[i - 1];
    m_HumanBoneIndex[human::kUpperChest] = -1;
}
} // namespace vudarav
