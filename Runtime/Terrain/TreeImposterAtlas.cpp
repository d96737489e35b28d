/*
 * Keeps a texture of tree pictures up to date and builds the billboard quads that show them. The
 * constructor lays out one column per prepared prototype, and that prototype index is the key to
 * the columns everywhere else. Update decides whether a redraw is due and into which texture,
 * turns the hidden camera, and has Draw clear the atlas and render each column. BuildBillboardMesh
 * sizes its quads with the same proportions the pictures were taken with, so the two must change
 * together. ReorderCellBatch then supplies the triangles of a leaf mesh built without them. The
 * pitch and matrix recorded by Update feed the billboard shader values, so Update has to run
 * first.
 */
#include "Runtime/Terrain/TreeImposterAtlas.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Terrain/TreeCollection.h"
#include "Runtime/Terrain/TreeRenderSet.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace treeimposteratlas_detail
{
constexpr float kImposterPi = 3.14159265358979f;
constexpr float kTurnThreshold = 0.0017453292f; // 0.1 degrees
constexpr uint32_t kCameraClearSolid = 2;
constexpr uint32_t kCameraClearNothing = 4;
// A mesh holds at most Mesh::kMaxVertexCount vertices (its indices are 16-bit): four per tree.
constexpr size_t kMaximumQuadsPerMesh = Mesh::kMaxVertexCount / 4;

struct BillboardNames
{
    FastPropertyName right{ "_TreeBillboardCameraRight" };
    FastPropertyName up{ "_TreeBillboardCameraUp" };
    FastPropertyName front{ "_TreeBillboardCameraFront" };
    FastPropertyName position{ "_TreeBillboardCameraPos" };
    FastPropertyName distances{ "_TreeBillboardDistances" };
};
// The names are built on the first call rather than during static initialisation, and later calls
// share the same object.
const BillboardNames& BillboardPropertyNames()
{
    static const BillboardNames names;
    return names;
}

// The difference of two angles wrapped into (-pi, pi].
float WrappedDifference(float a, float b)
{
    // fmod keeps the sign of its dividend, so d lies strictly between -2 pi and 2 pi and one
    // correction is enough. Angles of 359 and 1 degrees give 358, which becomes -2, so crossing
    // north does not count as a large turn.
    float d = std::fmod(a - b, 2.0f * kImposterPi);
    if (d > kImposterPi)
        d -= 2.0f * kImposterPi;
    else if (d <= -kImposterPi)
        d += 2.0f * kImposterPi;
    return d;
}

// A prototype's column aspect: its width over height, at most 1 (NaN counts as 1).
float ColumnAspect(float aspect) { return std::isnan(aspect) ? 1.0f : std::min(aspect, 1.0f); }

// Cubic easing that is flat at both ends: 0 gives 0, 0.2 gives 0.104, 0.5 gives 0.5 and 1 gives 1.
// It expects t already clamped to 0..1, since the curve turns back outside that range.
float ImposterSmooth(float t) { return t * t * (3.0f - 2.0f * t); }

RenderTexture* MakeImposterTexture(int32_t width, bool mipMaps)
{
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->ResetToDefaults();
    texture->SetHideFlags(kHideAndDontSave);
    texture->SetName("Tree Imposter Texture");
    texture->SetWidth(width);
    texture->SetHeight(TreeImposterAtlas::kSlotHeight);
    texture->SetColorFormat(0);
    texture->SetDepthFormat(1);
    texture->SetSRGB(false);
    texture->SetUseMipMap(mipMaps);
    // The size, formats and mip setting are all in place before the object is awakened and its
    // surface created.
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->Create();
    // A negative bias makes sampling pick a more detailed mip level, which keeps the pictures
    // sharper at a distance.
    texture->SetMipMapBias(-1.0f);
    return texture;
}

// One channel of the tree's tint: its colour times its lightmap colour, in the project's space.
uint8_t BillboardChannel(uint8_t color, uint8_t lightmap, bool linear, bool isAlpha)
{
    // The two factors are multiplied first and the product is converted once. With 128 and 255 the
    // product is 0.502: gamma space returns 128, linear space 55. Alpha skips the curve because it
    // is not a colour.
    float v = float(color) / 255.0f * (float(lightmap) / 255.0f);
    if (linear && !isAlpha)
        v = GammaToLinearSpace(v);
    // The cast truncates, so adding 0.5 rounds to the nearest step.
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The direction of each view sector: the side of the leaf the camera is on (sector 4: inside).
const Vector3f kSectorDirections[9] = {
    Vector3f(-1, 0, 1), Vector3f(0, 0, 1),  Vector3f(1, 0, 1),  Vector3f(-1, 0, 0), Vector3f(0, 0, 0),
    Vector3f(1, 0, 0),  Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1),
};

// Writes the triangles of count quads in vertex order. Corners run bottom left, bottom right, top
// left, top right, as BuildBillboardMesh lays them out, and both triangles share the edge between
// corners 1 and 2. Quad 1 becomes 4, 5, 6, 6, 5, 7. Vertex numbers fit 16 bits up to
// kMaximumQuadsPerMesh quads, whose last vertex is 65531.
void SetQuadIndices(Mesh& mesh, size_t count)
{
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    indices.resize(count * 6);
    for (size_t k = 0; k < count; ++k)
    {
        const uint16_t b = uint16_t(4 * k);
        uint16_t* t = &indices[6 * k];
        t[0] = b;
        t[1] = uint16_t(b + 1);
        t[2] = uint16_t(b + 2);
        t[3] = uint16_t(b + 2);
        t[4] = uint16_t(b + 1);
        t[5] = uint16_t(b + 3);
    }
    mesh.SetSubMeshCount(1, false);
    mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
}
} // namespace treeimposteratlas_detail

namespace tia = treeimposteratlas_detail;

TreeViewParameters ComputeTreeViewParameters(float pitch)
{
    float a = pitch * (180.0f / tia::kImposterPi);
    // Euler angles may report looking up as nearly a full turn: 350 degrees becomes -10, so the
    // tests on the absolute value below treat looking up and down alike.
    if (a > 90.0f)
        a -= 360.0f;
    TreeViewParameters out;
    out.pitchTerm = 1.0f - std::cos(a * (tia::kImposterPi / 180.0f));
    float t = 0.0f;
    // The ramp starts at 40 degrees and is complete at 90. A pitch of 65 gives (65 - 40) / 50 =
    // 0.5, which eases to 0.5; a pitch of 10 leaves t at 0 and the squash factor at its floor of
    // 0.1.
    if (std::fabs(a) >= 40.0f)
        t = tia::ImposterSmooth(std::clamp((std::fabs(a) - 40.0f) / 50.0f, 0.0f, 1.0f));
    out.value = t;
    out.squashFactor = t > 0.1f ? t : 0.1f;
    return out;
}

// Works in two passes: the first adds up the columns in pixels to choose the texture width, the
// second turns each column into its share of that total. Because the slots are shares, they still
// fit when the width is rounded or capped; the columns are merely stretched or squeezed.
int32_t LayoutTreeImposterSlots(const float* aspects, size_t count, dynamic_array<Rectf>& slots)
{
    const float height = float(TreeImposterAtlas::kSlotHeight);
    float total = 0.0f;
    for (size_t i = 0; i < count; ++i)
        total += height * tia::ColumnAspect(aspects[i]) + 1.0f;
    // Each column added one pixel to its own width, so aspects 0.5 and 2 (held at 1) total 129 +
    // 257 = 386.
    const uint32_t c = uint32_t(total + 0.5f);
    uint32_t d = 1;
    while (d < c)
        d <<= 1;
    // Picks the nearer of the two powers of two around c, and the larger on a tie. 300 is 44 above
    // 256 but 212 below 512, so it gets 256; 386 is 130 above 256 and 126 below 512, so it gets
    // 512.
    uint32_t width = (c - d / 2 < d - c) ? d / 2 : d;
    // With no prototypes c is 0 and the choice above yields 0; the lower bound turns that into a
    // valid width of 1.
    width = std::min<uint32_t>(std::max<uint32_t>(width, 1), TreeImposterAtlas::kMaximumWidth);
    const float w = float(width);
    slots.clear();
    slots.reserve(count);
    float s = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        // The extra pixel per column is in the total but not in g, so the shares add up to
        // slightly less than 1: 384/386 for the two columns above.
        const float g = height * tia::ColumnAspect(aspects[i]) / total;
        // The slot is inset by one texel on both sides while s advances by the whole share, so
        // neighbouring pictures are two texels apart and filtering at a slot's edge does not reach
        // straight into the next one.
        slots.push_back(Rectf(s + 1.0f / w, 0.0f, g - 2.0f / w, 1.0f));
        s += g;
    }
    return int32_t(width);
}

// ---- The atlas --------------------------------------------------------------------------------

TreeImposterAtlas::TreeImposterAtlas(TreeCollection& trees)
    : m_Trees(trees), m_LastPitch(std::numeric_limits<float>::infinity()), m_LastYaw(std::numeric_limits<float>::infinity())
{
    m_CameraMatrix.SetIdentity();
    const auto& prepared = trees.GetPreparedPrototypes();
    dynamic_array<float> aspects(kMemTempAlloc);
    // A null prototype still gets a column, which keeps slot numbers equal to prototype indices.
    for (const PreparedTreePrototype* p : prepared)
        aspects.push_back(p != nullptr ? p->treeAspect : 1.0f);
    m_Width = LayoutTreeImposterSlots(aspects.data(), aspects.size(), m_Slots);
    m_Plain = tia::MakeImposterTexture(m_Width, false);
    m_MipMapped = tia::MakeImposterTexture(m_Width, true);

    m_CameraObject = CreateGameObjectWithHideFlags("Imposter Camera", true, kHideAndDontSave, "Transform", "Camera", nullptr);
    m_Camera = m_CameraObject->QueryComponent<Camera>();
    m_Camera->SetHideFlags(kHideAndDontSave);
    // The atlas starts out marked as using mip maps, so this is the mip-mapped texture. The first
    // Update, finding that texture created and the last angles infinite, switches to the plain one
    // and returns true, which tells users to fetch it.
    m_Camera->SetTargetTexture(GetCurrentTexture());
    m_Camera->SetClearFlags(tia::kCameraClearSolid);
    m_Camera->SetBackgroundColor(ColorRGBA(0.2f, 0.2f, 0.2f, 0.0f));
    m_Camera->SetOrthographic(true);
    // With an empty mask the camera picks up no scene objects; RenderPrototype issues the tree
    // draws itself.
    m_Camera->SetCullingMask(0);
    m_Camera->SetEnabled(false); // drawn only by the atlas
    if (IsWorldPlaying())
        GetRuntimeSceneManager().DontDestroyOnLoad(m_CameraObject);
}

TreeImposterAtlas::~TreeImposterAtlas()
{
    // The camera goes before the textures because it still targets one of them.
    if (m_CameraObject != nullptr)
        DestroyObjectHighLevel(m_CameraObject, true);
    if (m_Plain != nullptr)
        Object::DestroyAndFree(m_Plain);
    if (m_MipMapped != nullptr)
        Object::DestroyAndFree(m_MipMapped);
}

void TreeImposterAtlas::SetTarget(RenderTexture* texture)
{
    if (m_Camera != nullptr)
        m_Camera->SetTargetTexture(texture);
}

// A redraw and a texture switch are separate outcomes: turning on while the plain texture is in
// use redraws it and returns false. The angle test is skipped when the still count has just been
// reached or when the current texture is not created, so both cases draw.
bool TreeImposterAtlas::Update(Camera& renderingCamera)
{
    bool result = false;
    bool forced = false;
    if (m_UnchangedFrames >= kStillFramesForMipMaps && !m_UsingMipMaps)
    {
        m_UsingMipMaps = true;
        SetTarget(m_MipMapped);
        forced = true;
    }
    const Transform* eye = renderingCamera.GetTransformPtr();
    const Vector3f angles = QuaternionToEuler(eye != nullptr ? eye->GetRotation() : Quaternionf(0, 0, 0, 1), kOrderZXY);
    const float pitch = angles.x, yaw = angles.y;
    if (!forced)
    {
        RenderTexture* current = GetCurrentTexture();
        if (current != nullptr && current->IsCreated())
        {
            // The infinite starting angles mean nothing has been drawn yet and fail the finite
            // test, so the first call cannot count as still.
            if (std::isfinite(m_LastPitch) && std::isfinite(m_LastYaw) && std::fabs(tia::WrappedDifference(pitch, m_LastPitch)) < tia::kTurnThreshold &&
                std::fabs(tia::WrappedDifference(yaw, m_LastYaw)) < tia::kTurnThreshold)
            {
                ++m_UnchangedFrames;
                return false;
            }
            // The counter restarts only on a turn. It keeps rising after the switch to mip maps,
            // where the flag prevents a second forced drawing.
            m_UnchangedFrames = 0;
            if (m_UsingMipMaps)
            {
                m_UsingMipMaps = false;
                SetTarget(m_Plain);
                result = true;
            }
        }
    }
    else
        result = true;

    // The angles are stored only when a drawing is due, so slow turns add up: steps of 0.06
    // degrees from 10 leave 10.06 still, but 10.12 is compared with 10 and redraws.
    m_LastPitch = pitch;
    m_LastYaw = yaw;
    if (m_Camera == nullptr)
        return result;
    // Roll is left out, so rolling the rendering camera neither tilts the pictures nor triggers a
    // redraw.
    m_Camera->GetGameObject().GetTransform().SetRotation(EulerToQuaternion(Vector3f(pitch, yaw, 0.0f), kOrderZXY));
    // Must follow the rotation. RenderPrototype later moves the camera for every tree but does not
    // rotate it, so the axes in this matrix hold for all the columns.
    m_CameraMatrix = m_Camera->GetWorldToCameraMatrix();
    Draw(renderingCamera);
    return result;
}

void TreeImposterAtlas::Draw(Camera&)
{
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    RenderTexture* target = GetCurrentTexture();
    // An uncreated target is drawn too: activating it below creates it.
    if (device == nullptr || target == nullptr)
        return;
    if (!device->IsInsideFrame())
        device->BeginFrame();
    CameraManager& cameras = GetCameraManager();
    Camera* previousCamera = cameras.GetCurrentCamera();
    RenderTexture* previousTarget = RenderTexture::GetActive();

    RenderTexture::SetActive(target);
    // RenderPrototype leaves the camera with the last slot's viewport and with clearing off. Both
    // are reset here so that the clear covers the whole atlas, including columns that end up
    // without a picture.
    m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    m_Camera->SetClearFlags(tia::kCameraClearSolid);
    cameras.SetCurrentCamera(m_Camera);
    m_Camera->SetupRender(GetGlobalShaderContext(), m_Camera->GetRenderMatrices(), Camera::kRenderSetViewport);
    m_Camera->ClearNoSkybox(false);
    if (RenderSettings* settings = GetRenderSettings())
        settings->ApplySettings();

    for (size_t i = 0; i < m_Slots.size(); ++i)
        RenderPrototype(m_Slots[i], i);

    cameras.SetCurrentCamera(previousCamera);
    // The set-up with the viewport activates the camera's own target; the target that was
    // active before the atlas comes back after it.
    if (previousCamera != nullptr)
        previousCamera->SetupRender(GetGlobalShaderContext(), previousCamera->GetRenderMatrices(), Camera::kRenderSetViewport);
    RenderTexture::SetActive(previousTarget);
}

// Frames one prototype in its column and draws it with the mesh at the origin. A missing
// prototype, mesh or material list returns early, and the column keeps the background colour.
void TreeImposterAtlas::RenderPrototype(const Rectf& slot, size_t index)
{
    const auto& prepared = m_Trees.GetPreparedPrototypes();
    const PreparedTreePrototype* p = index < prepared.size() ? prepared[index] : nullptr;
    if (p == nullptr || p->imposterMaterials.empty())
        return;
    Mesh* mesh = dynamic_pptr_cast<Mesh>(Object::IDToPointer(p->mesh));
    if (mesh == nullptr)
        return;
    const float H = p->treeHeight, W = p->treeWidth, T = p->treeTop;
    Transform& transform = m_Camera->GetGameObject().GetTransform();
    // Steps back along the view direction from the middle of the tree, far enough to stay clear of
    // it at any angle. For H 4, W 2 and T 3 the middle is at height 1 and the camera stands 12
    // units away.
    const Vector3f back = transform.TransformDirection(Vector3f(0, 0, -2.0f * (H + W)));
    transform.SetPosition(Vector3f(0, T - H / 2.0f, 0) + back);
    // The atlas was cleared once in Draw; clearing again for each slot is turned off to keep the
    // columns already drawn.
    m_Camera->SetClearFlags(tia::kCameraClearNothing);
    m_Camera->SetNormalizedViewportRect(slot);
    // The aspect comes from the tree, not from the slot's pixels, whose shape depends on the
    // rounded atlas width. A tree of aspect 0.5 may get about 168 by 256 texels; its picture is
    // stretched to fill them, and the quad's own proportions undo that.
    m_Camera->SetAspect(tia::ColumnAspect(p->treeAspect));
    // The view is max(H, W) tall. A tree wider than it is high therefore has empty space above and
    // below, which BuildBillboardMesh accounts for as pad.
    m_Camera->SetOrthographicSize(std::max(H, W) / 2.0f);
    m_Camera->SetupRender(GetGlobalShaderContext(), m_Camera->GetRenderMatrices(), Camera::kRenderSetViewport);

    GfxDevice& device = *GetMainGfxDevice();
    Matrix4x4f identity;
    identity.SetIdentity();
    for (size_t i = 0; i < p->imposterMaterials.size(); ++i)
    {
        Material* material = p->imposterMaterials[i];
        // Material i belongs to submesh i, so materials beyond the last submesh have nothing to
        // draw.
        if (material == nullptr || i >= mesh->GetSubMeshCount())
            continue;
        Shader* shader = material->GetShader();
        const int32_t subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
        for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
        {
            const int32_t channels = material->SetPass(pass, GetGlobalShaderContext(), subShader);
            // A negative result from SetPass means the pass could not be set, and it is skipped.
            if (channels >= 0)
                DrawMeshNowWithMatrix(device, uint32_t(channels), *mesh, identity, int32_t(i));
        }
    }
}

// ---- Billboard meshes -------------------------------------------------------------------------

void TreeImposterAtlas::BuildBillboardMesh(const TreeCells& cells, bool linearColorSpace, Mesh& mesh, const uint32_t* list, size_t count,
                                           bool withIndices) const
{
    // A longer list is cut off, since vertex numbers past the limit would not fit the 16-bit
    // indices.
    count = std::min(count, tia::kMaximumQuadsPerMesh);
    const auto& instances = m_Trees.GetTreeInstances();
    const auto& prepared = m_Trees.GetPreparedPrototypes();
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<Color32> colors(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
    positions.resize(count * 4);
    colors.resize(count * 4);
    uv0.resize(count * 4);
    uv1.resize(count * 4);
    MinMaxAABB bounds;
    for (size_t k = 0; k < count; ++k)
    {
        const uint32_t i = list[k];
        const TreeInstance& instance = instances[i];
        // An instance with an invalid prototype gets zero sizes and an empty slot. Its quad has no
        // area but keeps its four vertices, so quad k always belongs to list[k], which
        // ReorderCellBatch depends on.
        const PreparedTreePrototype* p =
            instance.index >= 0 && size_t(instance.index) < prepared.size() ? prepared[size_t(instance.index)] : nullptr;
        const Rectf slot = instance.index >= 0 && size_t(instance.index) < m_Slots.size() ? m_Slots[size_t(instance.index)] : Rectf();
        const float W = p != nullptr ? p->treeWidth : 0.0f, H = p != nullptr ? p->treeHeight : 0.0f, T = p != nullptr ? p->treeTop : 0.0f;
        const Vector3f scale = p != nullptr ? p->scale : Vector3f(1, 1, 1);
        // m is the height the picture covers and pad the empty strip at its top and bottom: W 4
        // and H 2 give m 4 and pad 1, while a tree at least as high as wide has no pad.
        const float m = std::max(H, W), pad = (m - H) / 2.0f;
        const float w = instance.widthScale * scale.x, h = instance.heightScale * scale.y;
        const Vector3f world = cells.WorldPosition(m_Trees, i);
        const Color32 color(tia::BillboardChannel(instance.color.r, instance.lightmapColor.r, linearColorSpace, false),
                            tia::BillboardChannel(instance.color.g, instance.lightmapColor.g, linearColorSpace, false),
                            tia::BillboardChannel(instance.color.b, instance.lightmapColor.b, linearColorSpace, false),
                            tia::BillboardChannel(instance.color.a, instance.lightmapColor.a, linearColorSpace, true));
        for (int corner = 0; corner < 4; ++corner)
        {
            const bool right = (corner & 1) != 0, top = (corner & 2) != 0;
            const size_t v = 4 * k + size_t(corner);
            // All four corners sit at the tree's foot; their offsets travel in the texture
            // coordinates, so the positions alone span no area.
            positions[v] = world;
            colors[v] = color;
            uv0[v] = Vector2f(right ? slot.x + slot.width : slot.x, (top ? 1.0f : -1.0f) * m * w / 2.0f);
            // The vertical offsets span h * m around the foot. H 4, T 3, pad 0 and h 2 give -2 at
            // the bottom and 6 at the top.
            uv1[v] = Vector2f((right ? 1.0f : -1.0f) * W * w / 2.0f, top ? h * (T + pad) : -h * (H - T + pad));
        }
        const Vector3f centre(world.x, world.y + h * (T - H / 2.0f), world.z);
        // The bounds are built from the tree sizes because the vertices, all at the feet, would
        // give a box without the crowns. The width is used for z as well, as the quad may face any
        // way.
        const Vector3f extent(W * w / 2.0f, H * h / 2.0f, W * w / 2.0f);
        bounds.Encapsulate(centre - extent);
        bounds.Encapsulate(centre + extent);
    }
    mesh.Clear(false);
    mesh.SetVertices(positions.data(), uint32_t(positions.size()));
    mesh.SetColors32(colors.data(), uint32_t(colors.size()));
    mesh.SetUVs(0, &uv0.data()->x, 2, uint32_t(uv0.size()));
    mesh.SetUVs(1, &uv1.data()->x, 2, uint32_t(uv1.size()));
    if (withIndices)
        tia::SetQuadIndices(mesh, count);
    // An empty list never grows the bounds, so a zero box is set in their place.
    mesh.SetBounds(count != 0 ? bounds.ToAABB() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    mesh.SetChannelsDirty(mesh.GetAvailableChannels(), withIndices);
}

void TreeImposterAtlas::ReorderCellBatch(TreeCell& cell) const
{
    // A missing mesh returns before previousSector is updated, so the ordering stays due until
    // there is one. A mesh rebuilt without indices gets triangles here only if previousSector
    // differs from the current sector.
    if (cell.sector == cell.previousSector || cell.batchMesh == nullptr)
        return;
    cell.previousSector = cell.sector;
    if (cell.sector != 4 && cell.sector >= 0 && cell.sector < 9)
    {
        const Vector3f direction = tia::kSectorDirections[cell.sector];
        const auto& instances = m_Trees.GetTreeInstances();
        dynamic_array<float> keys(kMemTempAlloc);
        dynamic_array<uint32_t> order(kMemTempAlloc);
        for (size_t k = 0; k < cell.instances.size(); ++k)
        {
            const uint32_t i = cell.instances[k];
            // The direction points towards the camera's side, so the smallest key is the farthest
            // tree. In sector 3, with the camera on the low x side, positions x 0.1, 0.3 and 0.2
            // give keys -0.1, -0.3 and -0.2 and the order 1, 2, 0.
            keys.push_back(i < instances.size() ? Dot(direction, instances[i].position) : 0.0f);
            order.push_back(uint32_t(k));
        }
        std::sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        // The quads keep their vertices; the triangles name them in the sorted order.
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        indices.reserve(order.size() * 6);
        for (uint32_t k : order)
        {
            const uint16_t b = uint16_t(4 * k);
            const uint16_t quad[6] = { b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3) };
            indices.insert(indices.end(), quad, quad + 6);
        }
        cell.batchMesh->SetSubMeshCount(1, false);
        cell.batchMesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        return;
    }
    // Inside the leaf no single direction is far, so the triangles return to instance order,
    // replacing any earlier sorting.
    tia::SetQuadIndices(*cell.batchMesh, cell.instances.size());
}

// Needs an earlier Update: until then the last pitch is infinite and the pitch term is not a
// finite number.
void TreeImposterAtlas::SetBillboardCameraParameters(ShaderPropertySheet& sheet, const Vector3f& cameraPosition, float treeDistanceSq) const
{
    const tia::BillboardNames& names = tia::BillboardPropertyNames();
    const TreeViewParameters view = ViewParameters();
    const Matrix4x4f& m = m_CameraMatrix;
    sheet.Clear(true);
    sheet.ReserveProperties(5);
    const float right[4] = { m[0], m[1], m[2], 0.0f };
    // The spare fourth components carry scalars: the squash factor here and the pitch term beside
    // the position.
    const float up[4] = { m[4], m[5], m[6], view.squashFactor };
    const float front[4] = { m[8], m[9], m[10], 0.0f };
    const float position[4] = { cameraPosition.x, cameraPosition.y, cameraPosition.z, view.pitchTerm };
    const float distances[4] = { treeDistanceSq, 0.0f, 0.0f, 0.0f };
    sheet.SetVector(names.right, right);
    sheet.SetVector(names.up, up);
    sheet.SetVector(names.front, front);
    sheet.SetVector(names.position, position);
    sheet.SetVector(names.distances, distances);
    // The hash is computed last, once all five vectors are in the sheet.
    sheet.ComputeHash();
}

void DrawTreeBillboardMesh(Mesh& mesh, Material* material, int32_t layer, Camera& camera, const ShaderPropertySheet& sheet)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    // A null material is passed as instance ID 0, and when no renderer is created the mesh is left
    // out for this frame.
    MeshIntermediateRenderer* renderer = MeshIntermediateRenderer::Create(identity, &mesh, material != nullptr ? material->GetInstanceID() : 0, layer, 1,
                                                                         true, 0, &camera.GetIntermediateRenderers());
    if (renderer != nullptr)
        renderer->SetPropertyBlock(sheet);
}
