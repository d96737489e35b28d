// The renderers a camera may see: every enabled renderer on an active game object joins the
// scene, and a cull returns those whose world bounds lie inside a set of planes. Main thread.
#pragma once

#include "Runtime/Geometry/AABB.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BaseRenderer;

class CullingScene
{
public:
    // A renderer stores its index; removal moves the last renderer into the gap.
    void Add(BaseRenderer& renderer);
    void Remove(BaseRenderer& renderer);
    bool Contains(const BaseRenderer& renderer) const;
    size_t GetCount() const { return m_Renderers.size(); }
    BaseRenderer* GetRenderer(size_t index) const { return m_Renderers[index]; }

    // Appends the renderers whose world bounds are not wholly outside any plane (n . p + d >= 0
    // is inside), in scene order.
    void Cull(const Plane* planes, int planeCount, std::vector<BaseRenderer*>& visible) const;

private:
    std::vector<BaseRenderer*> m_Renderers;
};

// The scene renderer components join when they are enabled.
CullingScene& GetRendererScene();
