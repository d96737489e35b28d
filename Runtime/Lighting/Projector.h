// Projector (class 119): projects a material onto every renderer inside its view frustum. While
// enabled on an active game object it is in the camera manager's projector set, ordered by the
// render queue it registered at; each camera render then turns it into one callback node after
// the renderers' nodes, whose draw redraws the receivers' geometry with the projector's material
// and the projector's three matrices as built-in shader matrices ("orvex_Projector",
// "orvex_ProjectorDistance", "orvex_ProjectorClip"). Main thread; the node's draw runs where the
// render loop draws.
#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>

class Camera;
class Material;
class RenderNodeQueue;
class SharedMaterialData;
struct BatchRunContext;

class Projector : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Projector, Behaviour)
public:
    static constexpr int32_t kClassID = 119;

    explicit Projector(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void CheckConsistency() override;
    void ResetToDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();

    // The queue the projector registers at: the material's actual queue, 2501 for 2000 (the
    // geometry queue would draw before the receivers) and without a material.
    int32_t GetRegistrationQueue() const;

    struct Matrices
    {
        Matrix4x4f projector; // world to texture space (u, v in 0..1 after the division by w)
        Matrix4x4f distance;  // x: depth along the axis / far
        Matrix4x4f clip;      // x: (depth - near) / (far - near)
        Matrix4x4f frustum;   // culling only
    };
    Matrices CalculateMatrices() const;

    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f;
    uint32_t m_IgnoreLayers = 0;
    PPtr<Material> m_Material;
};

// What a projector's node carries (in the queue's pages; the node releases the material data).
struct ProjectorRenderData
{
    SharedMaterialData* material; // one reference
    Matrix4x4f projector, distance, clip, frustum;
    int32_t subShader;
    int32_t passCount;
    uint32_t receiverCount;
    const uint32_t* receivers; // node indices, in queue order
};

// Fills the empty node at nodeIndex (reserved at the queue's end) for one projector: 1 when
// made, 0 (the node left empty) when there is no material, the camera does not see the
// projector's layer or renders with a replacement shader, or nothing in the frustum receives it.
// Receivers are the renderer nodes before nodeIndex.
int32_t AddProjectorRenderNode(int32_t renderQueue, uint32_t nodeIndex, Projector& projector, RenderNodeQueue& queue, const Camera* camera,
                               bool replacementShader);
// Every registered projector's node after the queue's nodes, in the set's order; the node of a
// projector that made none is dropped again.
void AddProjectorRenderNodes(RenderNodeQueue& queue, const Camera* camera, bool replacementShader);
// The node's draw: each receiver redrawn with the material's passes of its first subshader.
void DrawProjectorNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh);

void RegisterProjectorClass();
