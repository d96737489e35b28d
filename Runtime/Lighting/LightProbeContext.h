// What the render loops read of the scene's light probes, taken once per camera render (and per
// proxy-volume fill): the ambient probe of the render settings, which lights every object the
// probes do not reach, the realtime scale of the lightmap settings and the current probes with
// their blends. A plain copy: job workers each take their own and read the probes, which do not
// change while a frame renders.
#pragma once

#include "Runtime/GfxDevice/RenderNode.h"

#include <cstdint>

class LightProbes;

struct LightProbeContext
{
    float ambient[27] = {}; // the render settings' ambient probe for rendering (zero without them)
    float realtimeScale = 1.0f;
    const LightProbes* probes = nullptr; // null when the scene has none
    bool hasProbes = false;
    bool hasTetrahedra = false;

    // From the current render settings, lightmap settings and light probes (main thread).
    void Init();
    void Init(const float ambientProbe[27], const LightProbes* lightProbes, float scale);

    // False (cell -1) without probes or tetrahedra; otherwise walks from startCell and stores the cell found.
    bool FindTetrahedron(const Vector3f& position, int32_t startCell, LightProbeSample& result) const;
    // One probe's baked set (zero past the array) plus its realtime set times the scale.
    void GetProbeCoefficients(int32_t probe, float out[27]) const;
    // The corners' sets with the sample's weights; zero for a sample without a cell.
    void GetInterpolatedCoefficients(const LightProbeSample& sample, float out[27]) const;
    // Shadow-mask occlusion per channel; all 1 without occlusion data or a cell, and a channel no
    // corner writes keeps its value in.
    void GetInterpolatedOcclusion(const LightProbeSample& sample, float inOut[4]) const;
    // How much of the light reaches the sample: per corner the slot of that light, else 1.
    float GetLightOcclusion(const LightProbeSample& sample, int32_t lightIndex) const;
    float GetProbeLightOcclusion(int32_t probe, int32_t lightIndex) const;

    // The coefficients a node's forward-base pass takes: the probes' blend for a probe-lit node
    // whose sample found a cell, else the ambient probe.
    void GetNodeCoefficients(const RenderNode& node, float out[27]) const;
};
