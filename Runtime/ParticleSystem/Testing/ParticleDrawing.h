// The particle drawing tests' draw: the renderers prepared for an identity camera (world space is
// clip space) and their nodes drawn as one run of quad nodes on the given device. Main thread.
#pragma once

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/ParticleSystem/ParticleGeometry.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace particletest
{
inline void DrawParticleRun(GfxDevice& device, const std::vector<BaseRenderer*>& renderers, uint32_t channelMask)
{
    Matrix4x4f view;
    view.SetIdentity();
    ParticleSystemRenderer::PrepareParticleRenderers(renderers.data(), static_cast<uint32_t>(renderers.size()), nullptr, view);
    RenderNodeQueue queue(kMemDefault);
    queue.AddVisibleRenderers(renderers.data(), nullptr, renderers.size());
    ASSERT_EQ(queue.GetNodeCount(), renderers.size());
    std::vector<BatchPair> pairs;
    for (size_t i = 0; i < renderers.size(); ++i)
        pairs.push_back(BatchPair{ static_cast<int32_t>(i), 0 });
    BatchRunContext context;
    context.device = &device;
    context.nodes = queue.GetNodes();
    BatchRun run;
    run.pairs = pairs.data();
    run.count = static_cast<int>(pairs.size());
    DrawParticleQuadNodes(context, run, channelMask);
}
} // namespace particletest
