// The projector: its repairs and stored form, the queue it registers at and the camera
// manager's ordered set, its matrices, the node it adds after the renderers' and the draw that
// redraws the receivers with the projector's built-in matrices.
#include "Runtime/Lighting/Projector.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Testing/BlitTestSupport.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace projectortests
{
// Data written before the orthographic fields had their current names.
struct OldStoredProjector
{
    // The values differ from the projector's initial ones (not orthographic, size 10), so finding
    // true and 3.5 after loading shows that both old names were read and not left at their
    // defaults.
    bool orthographic = true;
    float size = 3.5f;
    template<class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(orthographic, "m_IsOrthoGraphic");
        // The bool takes one byte, so the stream is padded before the float that follows; without
        // this the size would be read from the wrong offset.
        t.Align();
        t.Transfer(size, "m_OrthoGraphicSize");
    }
};

// One entry for each call of the receiver callback. The matrices are held by value because the
// device's copies are overwritten when the next receiver is drawn.
struct DrawnSubMesh
{
    int node;
    int subMesh;
    Matrix4x4f projector, distance, clip;
};
// At namespace scope because the draw callback is a plain function with no place for a test's own
// pointer. It outlives a single test, so SetUp empties it.
std::vector<DrawnSubMesh> s_Drawn;

// A receiver's draw notes what it drew with: the built-in matrices as the device holds them.
void RecordReceiverDraw(const BatchRunContext& context, int nodeIndex, uint32_t, int subMesh)
{
    // Read from the device during the call, since the draw sets the matrices anew for each
    // receiver; reading them after DrawProjectorNode returned could not tell the receivers apart.
    BuiltinShaderParamValues& values = context.device->GetBuiltinParamValues();
    s_Drawn.push_back({ nodeIndex, subMesh, values.GetMatrix(renderjob_detail::BuiltinMatrix("orvex_Projector")),
                        values.GetMatrix(renderjob_detail::BuiltinMatrix("orvex_ProjectorDistance")),
                        values.GetMatrix(renderjob_detail::BuiltinMatrix("orvex_ProjectorClip")) });
}

class ProjectorScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        environment.reset(new blittest::BlitEnvironment(device, objects));
        shader = objects.MakeShader(shadertest::ShaderWith("Projector/Test", { { shadertest::SimplePass("") } }));
        material = objects.MakeMaterial(shader);
        // Kept apart from the projector's material so that receivers can hold references of their
        // own without disturbing the reference counts checked on the projector's material.
        receiverMaterial = objects.MakeMaterial(shader);
        s_Drawn.clear();
    }
    void TearDown() override
    {
        // Game objects go newest first and while the environment still exists, which mirrors
        // SetUp, where the environment was made before any of them.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        environment.reset();
    }
    // A perspective projector at the origin looking along +z (90 degrees, near 1, far 11).
    Projector* AddProjector(Material* with, uint32_t layer = 0)
    {
        GameObject* go = CreateGameObject("projector", "Transform", nullptr);
        m_Made.push_back(go);
        go->SetLayer(layer);
        // The queue is taken when the projector registers, so the object stays inactive until its
        // material is set. On an active object AddComponent would register it without a material,
        // at 2501, and a material of queue 3000 would come too late to count.
        go->Deactivate(0);
        Projector* projector = static_cast<Projector*>(AddComponent(*go, Projector::GetTypeStatic()));
        projector->m_Material = PPtr<Material>(with);
        // At 90 degrees the half width of the frustum equals the depth (tan 45 = 1, aspect 1),
        // which keeps the expected coordinates and the inside or outside cases easy to work out by
        // hand.
        projector->m_FieldOfView = 90.0f;
        projector->m_NearClipPlane = 1.0f;
        projector->m_FarClipPlane = 11.0f;
        go->Activate();
        return projector;
    }
    // A plain renderer node with its bounds, layer and material slots.
    uint32_t AddReceiver(RenderNodeQueue& queue, const AABB& bounds, uint32_t layer, std::vector<Material*> slots)
    {
        // Reserving comes before the node reference is taken, because a growing node array can
        // move. The returned index stays usable after later reservations, the reference need not.
        const uint32_t index = queue.ReserveNodes(1);
        RenderNode& node = queue.GetNode(index);
        // The translation follows the bounds, so receivers at different centres have different
        // world matrices; the draw test relies on this to tell their projector matrices apart.
        node.worldMatrix.SetTranslate(bounds.m_Center);
        node.worldAABB = bounds;
        node.layer = layer;
        // DrawProjectorNode redraws a receiver through the receiver's own callback, so putting the
        // recorder here is what makes each redraw visible in s_Drawn.
        node.drawCallback = &RecordReceiverDraw;
        node.materialCount = static_cast<int32_t>(slots.size());
        node.materials = static_cast<RenderNodeMaterial*>(queue.AllocateRenderNodeData(sizeof(RenderNodeMaterial) * slots.size()));
        // Each filled slot acquires its own reference to the shared material data. A null material
        // gives a slot with null data, which the draw test uses as the empty slot.
        for (size_t i = 0; i < slots.size(); ++i)
            node.materials[i] = RenderNodeMaterial{ slots[i] != nullptr ? slots[i]->AcquireSharedMaterialData() : nullptr, -1, 0 };
        return index;
    }

    // The device and the objects are declared before the environment, which is built from both, so
    // they would also outlive it if members were destroyed without TearDown.
    shadertest::ProgramDevice device{ kRendererNone };
    shadertest::Objects objects;
    std::unique_ptr<blittest::BlitEnvironment> environment;
    cameratest::CameraObjects cameras;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Material* receiverMaterial = nullptr;

private:
    std::vector<GameObject*> m_Made;
};

// A renderer with no component behind it, inside the test projectors' frustum.
class FrustumRenderer : public BaseRenderer
{
public:
    FrustumRenderer() : BaseRenderer(kRendererIntermediate)
    {
        m_RendererData.worldMatrix.SetIdentity();
        m_RendererData.previousWorldMatrix.SetIdentity();
        // Centre and half size: the box spans depth 4 to 6 on the axis, well between the near
        // plane at 1 and the far plane at 11.
        m_RendererData.worldAABB = AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterial(int32_t) const override { return 0; }
};

// The queue under which the manager's set holds the projector, or -1 when it is not in the set;
// the tests use -1 to see that disabling removed it.
int32_t QueueOf(const Projector& projector)
{
    for (const auto& [queue, p] : GetCameraManager().GetProjectors())
        if (p == &projector)
            return queue;
    return -1;
}
} // namespace projectortests

using namespace projectortests;

TEST(ProjectorValues, ConsistencyRepairs)
{
    cameratest::EnsureCameraObjectModel();
    struct Case
    {
        // The name goes into the trace, so a failed check in the shared loop tells which repair it
        // belongs to.
        const char* name;
        std::function<void(Projector&)> set;
        std::function<void(const Projector&)> check;
    };
    const std::vector<Case> cases = {
        { "perspective near 0 far 0", [](Projector& p) { p.m_NearClipPlane = 0; p.m_FarClipPlane = 0; },
          [](const Projector& p) {
              // Far is measured from the repaired near: 0 becomes 0.01, then far becomes 0.01 +
              // 0.01 = 0.02. Measured from the old near it would end at 0.01, equal to near, and
              // the depth range would be empty.
              EXPECT_FLOAT_EQ(p.m_NearClipPlane, 0.01f);
              EXPECT_FLOAT_EQ(p.m_FarClipPlane, 0.02f);
          } },
        { "orthographic far just below near", [](Projector& p) { p.m_Orthographic = true; p.m_NearClipPlane = 5; p.m_FarClipPlane = 4.995f; },
          [](const Projector& p) {
              // Planes closer than 0.01 are pushed apart on the side where far already lies: 4.995
              // is below 5 and goes to 4.99, while in the next case 5.001 is above and goes to
              // 5.01. Near itself stays.
              EXPECT_EQ(p.m_NearClipPlane, 5.0f);
              EXPECT_FLOAT_EQ(p.m_FarClipPlane, 4.99f);
          } },
        { "orthographic far just above near", [](Projector& p) { p.m_Orthographic = true; p.m_NearClipPlane = 5; p.m_FarClipPlane = 5.001f; },
          [](const Projector& p) { EXPECT_FLOAT_EQ(p.m_FarClipPlane, 5.01f); } },
        { "orthographic planes may be negative and reversed", [](Projector& p) { p.m_Orthographic = true; p.m_NearClipPlane = -3; p.m_FarClipPlane = -8; },
          [](const Projector& p) {
              // The lower limit on near holds for perspective only. Here the planes are 5 apart,
              // so neither moves, although far lies below near.
              EXPECT_EQ(p.m_NearClipPlane, -3.0f);
              EXPECT_EQ(p.m_FarClipPlane, -8.0f);
          } },
        { "near magnitudes keep their sign", [](Projector& p) { p.m_FieldOfView = 0; p.m_AspectRatio = -1e-12f; p.m_OrthographicSize = 1e-9f; },
          [](const Projector& p) {
              // The smallest magnitude is 1e-8 and the sign is kept: -1e-12 becomes -1e-8 and 1e-9
              // becomes 1e-8. Zero has no sign to keep and counts as positive. This keeps later
              // divisions by these values finite.
              EXPECT_EQ(p.m_FieldOfView, 0.00000001f);
              EXPECT_EQ(p.m_AspectRatio, -0.00000001f);
              EXPECT_EQ(p.m_OrthographicSize, 0.00000001f);
          } },
        { "values in range stay", [](Projector& p) { p.m_NearClipPlane = 0.5f; p.m_FarClipPlane = 20; p.m_AspectRatio = -2; },
          [](const Projector& p) {
              // Exact comparison, since a value in range must come through unchanged to the bit;
              // the negative aspect of -2 is as valid as a positive one.
              EXPECT_EQ(p.m_NearClipPlane, 0.5f);
              EXPECT_EQ(p.m_FarClipPlane, 20.0f);
              EXPECT_EQ(p.m_AspectRatio, -2.0f);
              EXPECT_EQ(p.m_FieldOfView, 60.0f);
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh projector for each case, so that a repair made in one cannot hide a missing one
        // in the next. It has no game object and never registers; CheckConsistency works on the
        // fields alone.
        Projector* projector = Object::Produce<Projector>();
        projector->ResetToDefaults();
        c.set(*projector);
        projector->CheckConsistency();
        c.check(*projector);
        Object::DestroyAndFree(projector);
    }
}

TEST(ProjectorStoredForm, RoundTripAndTheOldOrthographicNames)
{
    cameratest::EnsureCameraObjectModel();
    Projector* projector = Object::Produce<Projector>();
    projector->ResetToDefaults();
    // The fields set here differ from their initial values, so a match in the copy can only come
    // from the stored bytes.
    projector->m_FarClipPlane = 42.0f;
    projector->m_Orthographic = true;
    projector->m_OrthographicSize = 2.5f;
    projector->m_IgnoreLayers = 0x81u;
    // An instance ID with no material made for it: the test compares only the ID and never
    // resolves the pointer.
    projector->m_Material = PPtr<Material>(1234);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Failures of the write or the read end the test at once, because the checks after them would
    // only compare defaults.
    ASSERT_TRUE(WriteObjectToVector(*projector, bytes, 0));
    Projector* copy = Object::Produce<Projector>();
    copy->ResetToDefaults();
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    EXPECT_EQ(copy->m_FarClipPlane, 42.0f);
    EXPECT_TRUE(copy->m_Orthographic);
    EXPECT_EQ(copy->m_OrthographicSize, 2.5f);
    EXPECT_EQ(copy->m_IgnoreLayers, 0x81u);
    EXPECT_EQ(copy->m_Material.GetInstanceID(), 1234);
    Object::DestroyAndFree(copy);
    Object::DestroyAndFree(projector);

    // The old form is stored under the projector's type name but holds just the two old fields, so
    // the load also has to cope with the other fields being absent. The test owns the loaded
    // object and frees it.
    OldStoredProjector old;
    Object* loaded = transfertest::ReadStoredObject("Projector", old);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(static_cast<Projector*>(loaded)->m_Orthographic);
    EXPECT_EQ(static_cast<Projector*>(loaded)->m_OrthographicSize, 3.5f);
    Object::DestroyAndFree(loaded);
}

TEST_F(ProjectorScene, TheRegistrationQueueAndTheSetsOrder)
{
    Shader* transparent = objects.MakeShader(shadertest::ShaderWith("Projector/Transparent", { { shadertest::SimplePass("") } }));
    transparent->GetRuntimeShader()->queue = 3000;
    Material* custom = objects.MakeMaterial(shader);
    custom->SetCustomRenderQueue(1000);
    Material* custom2000 = objects.MakeMaterial(transparent);
    // The material asks for 2000 on a shader of queue 3000. An expected 2501 therefore shows that
    // the replacement looks at the material's actual queue and not at the shader's.
    custom2000->SetCustomRenderQueue(2000);
    struct Case
    {
        const char* what;
        Material* material;
        int32_t queue;
    };
    // The cases are registered in an order that is not the queue order, so the set has to sort
    // them; three share 2501 to test how equals are placed.
    const Case cases[] = {
        { "a shader of queue 2000", material, 2501 },
        { "a shader of queue 3000", objects.MakeMaterial(transparent), 3000 },
        { "a material's own queue", custom, 1000 },
        { "a material's own queue of 2000", custom2000, 2501 },
        { "no material", nullptr, 2501 },
    };
    std::vector<Projector*> made;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Projector* projector = AddProjector(c.material);
        made.push_back(projector);
        EXPECT_EQ(QueueOf(*projector), c.queue);
    }
    // By queue; equal queues in registration order.
    const auto& set = GetCameraManager().GetProjectors();
    ASSERT_EQ(set.size(), 5u);
    // Queue 1000 comes first, then the three at 2501 as they registered (0, 3, 4), then 3000.
    const std::vector<Projector*> order = { made[2], made[0], made[3], made[4], made[1] };
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(set[i].second, order[i]) << i;

    // The queue is taken at registration: a re-enable moves the projector to its new place.
    made[0]->m_Material = PPtr<Material>(custom);
    // Changing the material of a registered projector does not move it: the set keeps the queue it
    // was given until the projector registers again.
    EXPECT_EQ(QueueOf(*made[0]), 2501);
    made[0]->SetEnabled(false);
    EXPECT_EQ(QueueOf(*made[0]), -1);
    made[0]->SetEnabled(true);
    EXPECT_EQ(QueueOf(*made[0]), 1000);
    // Still five: the re-enable put the projector back once and left no entry at its former place.
    EXPECT_EQ(GetCameraManager().GetProjectors().size(), 5u);
}

TEST_F(ProjectorScene, TheMatricesMapTheFrustumIntoTextureAndDepthCoordinates)
{
    Projector* projector = AddProjector(material);
    // Off the origin, so world z and depth differ by 2 and a matrix that left out the projector's
    // position would fail.
    projector->GetTransformPtr()->SetPosition(Vector3f(0, 0, -2));
    const Projector::Matrices m = projector->CalculateMatrices();
    auto project = [](const Matrix4x4f& matrix, const Vector3f& p) {
        // MultiplyPoint3 leaves out the division, so w is worked out here from the bottom row. The
        // point must not lie in the projector's own plane, where a perspective w is 0.
        const float w = matrix.Get(3, 0) * p.x + matrix.Get(3, 1) * p.y + matrix.Get(3, 2) * p.z + matrix.Get(3, 3);
        const Vector3f q = matrix.MultiplyPoint3(p);
        return Vector3f(q.x / w, q.y / w, q.z / w);
    };
    // 4 in front of the projector, 2 to the right and 1 down: u = 0.5 + 0.5 * 2/4, v = 0.5 - 0.5 * 1/4.
    const Vector3f uv = project(m.projector, Vector3f(2, -1, 2));
    EXPECT_NEAR(uv.x, 0.75f, 1e-5f);
    EXPECT_NEAR(uv.y, 0.375f, 1e-5f);
    // World z 3.5 is depth 5.5. The x and y of 5 show that only the depth along the axis counts,
    // not the distance to the projector.
    EXPECT_NEAR(m.distance.MultiplyPoint3(Vector3f(5, 5, 3.5f)).x, 5.5f / 11.0f, 1e-5f) << "depth along the axis over far";
    // With the projector at z -2, near 1 lies at world z -1 and far 11 at world z 9. The x of this
    // matrix is linear in depth, so no division by w is needed.
    EXPECT_NEAR(m.clip.MultiplyPoint3(Vector3f(0, 0, -1)).x, 0.0f, 1e-5f) << "0 at the near plane";
    EXPECT_NEAR(m.clip.MultiplyPoint3(Vector3f(0, 0, 9)).x, 1.0f, 1e-5f) << "1 at the far plane";

    projector->m_Orthographic = true;
    projector->m_OrthographicSize = 2.0f;
    projector->m_AspectRatio = 2.0f;
    // Calculated again because the earlier matrices are a snapshot of the perspective settings.
    // The size 2 is the half height and times aspect 2 gives the half width 4, so v = 0.5 + 0.5 *
    // 1/2 = 0.75. The depth has no effect on either.
    const Vector3f ortho = project(projector->CalculateMatrices().projector, Vector3f(2, 1, 5));
    EXPECT_NEAR(ortho.x, 0.75f, 1e-5f) << "half of the half width 4";
    EXPECT_NEAR(ortho.y, 0.75f, 1e-5f);
}

// A preparation asked to make room for the projectors sizes the node array once for the
// renderers and the camera manager's projectors: the projectors' nodes follow without moving the
// renderers' nodes. Renderer nodes name their kind; a projector's node stands for no renderer.
TEST_F(ProjectorScene, APreparationMakesRoomForEveryProjectorsNodeAfterTheRenderers)
{
    Camera& camera = cameras.Make(0);
    // Both projectors must be registered before the preparation, which takes its extra room from
    // the size of the manager's set at that moment.
    AddProjector(material);
    AddProjector(material);
    ASSERT_EQ(GetCameraManager().GetProjectors().size(), 2u);
    std::vector<FrustumRenderer> renderers(3);
    std::vector<BaseRenderer*> list;
    for (FrustumRenderer& renderer : renderers)
        list.push_back(&renderer);
    RenderNodeQueue queue(kMemDefault);
    queue.PrepareRenderNodes(list.data(), nullptr, list.size(), kPrepareForProjectorNodes);
    ASSERT_EQ(queue.GetNodeCount(), 3u);
    // Three renderers and two projectors: the spare room is capacity only, the node count stays at
    // 3 until nodes are added.
    EXPECT_GE(queue.GetNodeCapacity(), 5u);
    // Kept to compare addresses afterwards; a changed address would mean the array had been
    // reallocated while the projectors' nodes were added.
    const RenderNode* before = queue.GetNodes();
    AddProjectorRenderNodes(queue, &camera, false);
    ASSERT_EQ(queue.GetNodeCount(), 5u);
    EXPECT_EQ(queue.GetProjectorNodeCount(), 2u);
    EXPECT_EQ(queue.GetNodes(), before) << "the renderers' nodes stayed where the preparation put them";
    for (size_t n = 0; n < 5; ++n)
        EXPECT_EQ(queue.GetNode(n).nodeKind, n < 3 ? static_cast<int32_t>(kRendererIntermediate) : 0) << n;
    // Without the flag the array holds the renderers' nodes alone.
    RenderNodeQueue plain(kMemDefault);
    plain.PrepareRenderNodes(list.data(), nullptr, list.size(), 0);
    EXPECT_EQ(plain.GetNodeCapacity(), 3u);
}

TEST_F(ProjectorScene, ItsNodeFollowsTheRenderersAndListsTheReceiversInItsFrustum)
{
    Camera& camera = cameras.Make(0);
    // Layer 3 matters for the camera's culling mask further down; the ignored layer 5 concerns the
    // receivers.
    Projector* projector = AddProjector(material, 3);
    projector->m_IgnoreLayers = 1u << 5;
    RenderNodeQueue queue(kMemDefault);
    const uint32_t inside = AddReceiver(queue, AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)), 0, { receiverMaterial });
    // Its nearest side is at x 39, while the frustum is only 6 wide to each side at the box's far
    // depth of 6.
    AddReceiver(queue, AABB(Vector3f(40, 0, 5), Vector3f(1, 1, 1)), 0, { receiverMaterial });   // beside the frustum
    AddReceiver(queue, AABB(Vector3f(0, 0, -5), Vector3f(1, 1, 1)), 0, { receiverMaterial });   // behind the projector
    // On the axis and inside the frustum, so the layer bit alone keeps it out.
    AddReceiver(queue, AABB(Vector3f(0, 0, 6), Vector3f(1, 1, 1)), 5, { receiverMaterial });    // an ignored layer
    // Spans depth 10 to 12 around the far plane at 11: touching the frustum is enough, a receiver
    // need not lie wholly inside.
    const uint32_t crossing = AddReceiver(queue, AABB(Vector3f(0, 0, 11), Vector3f(1, 1, 1)), 0, { receiverMaterial }); // across the far plane

    EXPECT_EQ(queue.GetProjectorNodeCount(), 0u);
    AddProjectorRenderNodes(queue, &camera, false);
    ASSERT_EQ(queue.GetNodeCount(), 6u);
    EXPECT_EQ(queue.GetProjectorNodeCount(), 1u);
    const RenderNode& node = queue.GetNode(5);
    EXPECT_EQ(node.reserved, 1u);
    EXPECT_EQ(node.layer, 2501u) << "the render layer carries the queue";
    EXPECT_EQ(node.materialCount, 0) << "the render loops' object lists never take it";
    EXPECT_EQ(node.drawCallback, &DrawProjectorNode);
    const ProjectorRenderData* data = static_cast<const ProjectorRenderData*>(node.customData);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->receiverCount, 2u);
    EXPECT_EQ(data->receivers[0], inside);
    EXPECT_EQ(data->receivers[1], crossing);
    EXPECT_EQ(data->passCount, 1);
    // Noted before the second pass, so the pass's own reference shows up as a difference of one.
    const int32_t references = data->material->GetRefCount();

    // A second camera's pass over the same queue: the first node is no receiver.
    AddProjectorRenderNodes(queue, &camera, false);
    ASSERT_EQ(queue.GetNodeCount(), 7u);
    // Still two, although the first projector node now stands before this one in the queue. The
    // earlier data pointer also remains usable here, because it points into the queue's pages and
    // not into the node array.
    EXPECT_EQ(static_cast<const ProjectorRenderData*>(queue.GetNode(6).customData)->receiverCount, 2u);
    EXPECT_EQ(data->material->GetRefCount(), references + 1);

    // No node: the camera does not see the projector's layer, renders with a replacement shader,
    // the projector has no material, or nothing is in its frustum.
    struct Case
    {
        const char* what;
        // Each case undoes its change, so the next one has just one reason to make no node.
        std::function<void()> set, undo;
        bool replacement;
    };
    const Case cases[] = {
        { "layer not seen", [&] { camera.SetCullingMask(~(1u << 3)); }, [&] { camera.SetCullingMask(~0u); }, false },
        { "replacement shader", [] {}, [] {}, true },
        { "no material", [&] { projector->m_Material = PPtr<Material>(); }, [&] { projector->m_Material = PPtr<Material>(material); }, false },
        { "nothing in the frustum", [&] { projector->GetTransformPtr()->SetPosition(Vector3f(0, 100, 0)); },
          [&] { projector->GetTransformPtr()->SetPosition(Vector3f(0, 0, 0)); }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.set();
        AddProjectorRenderNodes(queue, &camera, c.replacement);
        EXPECT_EQ(queue.GetNodeCount(), 7u) << "no node is left behind";
        // The count belongs to the latest call and is not a running total: it is 0 here while the
        // two earlier projector nodes are still in the queue.
        EXPECT_EQ(queue.GetProjectorNodeCount(), 0u);
        c.undo();
    }
    const int32_t before = data->material->GetRefCount();
    SharedMaterialData* shared = data->material;
    // The extra reference keeps the material data alive past Cleanup, and the pointer was copied
    // out first because the node's data lives in the queue. One retained and two released, one by
    // each projector node, gives before + 1 - 2 = before - 1.
    shared->Retain();
    queue.Cleanup();
    EXPECT_EQ(shared->GetRefCount(), before - 1) << "each node released its reference";
    shared->Release(kMemMaterial);
}

TEST_F(ProjectorScene, TheDrawRedrawsEachReceiversSubMeshesThatTakeProjectors)
{
    Camera& camera = cameras.Make(0);
    Projector* projector = AddProjector(material);
    Shader* ignoring = objects.MakeShader(shadertest::ShaderWith("Projector/Ignored", { { shadertest::SimplePass("") } }));
    // Set on the shader, so it works per material slot: a receiver can take the projector on some
    // submeshes and ignore it on others.
    ignoring->GetRuntimeShader()->ignoreProjector = true;
    Material* ignored = objects.MakeMaterial(ignoring);
    RenderNodeQueue queue(kMemDefault);
    const uint32_t plain = AddReceiver(queue, AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)), 0, { material, ignored, nullptr });
    const uint32_t batched = AddReceiver(queue, AABB(Vector3f(1, 0, 6), Vector3f(1, 1, 1)), 0, { material, material, material });
    // Three slots but only two submeshes from 4 on: the slots map to 4, 5 and, held at the last
    // one, 5 again. Without that limit the third would draw submesh 6, outside this receiver's
    // range.
    queue.GetNode(batched).data.staticBatchFirstSubMesh = 4;
    queue.GetNode(batched).data.staticBatchSubMeshCount = 2;
    AddProjectorRenderNodes(queue, &camera, false);
    ASSERT_EQ(queue.GetNodeCount(), 3u);

    Matrix4x4f view;
    // View and world get different translations, neither the identity, so a draw that put back an
    // identity or mixed up the two would be noticed.
    view.SetTranslate(Vector3f(7, 8, 9));
    device.SetViewMatrix(view);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(-1, -2, -3));
    device.SetWorldMatrix(world);
    GlobalShaderContext shaderContext;
    BatchRunContext run;
    run.device = &device;
    // Taken after the projector's node was added, as adding nodes can move the array. The draw
    // needs the receivers' nodes as well, since the projector's data names them by index.
    run.nodes = queue.GetNodes();
    run.shaderContext = &shaderContext;
    DrawProjectorNode(run, 2, 0, 0);

    // Slot 1 ignores projectors; an empty slot takes them. The batched receiver's slots past its
    // submesh count draw its last submesh.
    ASSERT_EQ(s_Drawn.size(), 5u);
    // Pairs of receiver (0 plain, 1 batched) and submesh, in queue order and then slot order. The
    // plain receiver is not batched, so its submesh is the slot number and the missing 1 is the
    // ignored slot.
    const int expected[5][2] = { { 0, 0 }, { 0, 2 }, { 1, 4 }, { 1, 5 }, { 1, 5 } };
    for (size_t i = 0; i < s_Drawn.size(); ++i)
    {
        EXPECT_EQ(s_Drawn[i].node, static_cast<int>(expected[i][0] == 0 ? plain : batched)) << i;
        EXPECT_EQ(s_Drawn[i].subMesh, expected[i][1]) << i;
    }
    // The matrices are the projector's times the receiver's world matrix.
    const Projector::Matrices m = projector->CalculateMatrices();
    // The world matrix stands on the right, so a vertex in the receiver's local space goes to
    // world space first and then through the projector's matrix. Entry 2 is the batched receiver's
    // first draw.
    const Matrix4x4f& receiverWorld = queue.GetNode(batched).worldMatrix;
    EXPECT_TRUE(CompareApproximately(s_Drawn[2].projector, m.projector * receiverWorld, 1e-5f));
    EXPECT_TRUE(CompareApproximately(s_Drawn[2].distance, m.distance * receiverWorld, 1e-5f));
    EXPECT_TRUE(CompareApproximately(s_Drawn[2].clip, m.clip * receiverWorld, 1e-5f));
    EXPECT_FALSE(CompareApproximately(s_Drawn[0].projector, s_Drawn[2].projector, 1e-5f)) << "each receiver has its own";
    // Zero tolerance: the saved matrices have to come back exactly, since whatever draws next on
    // this device would use them.
    EXPECT_TRUE(CompareApproximately(device.GetViewMatrix(), view, 0.0f)) << "the view is restored";
    EXPECT_TRUE(CompareApproximately(device.GetWorldMatrix(), world, 0.0f)) << "and the world";
}
