/*
 * Draws lens flares as textured camera-facing quads and fades them in and out as their sources
 * become visible or hidden. LensFlare components, and lights through a table of hooks, push their
 * state into entries of the single FlareManager, while a FlareLayer registers its camera there,
 * which gives that camera its own fade value per entry. RenderFlares works on the current camera:
 * it first runs Update, which tests visibility in batches and steps the fades, then copies what is
 * still visible into one memory block, from which fill jobs write the vertices. Entries and fade
 * arrays share the same index, so they must grow and be cleared together.
 */
#include "Runtime/Camera/LensFlare.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderLoopLighting.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Renderers/LineRendererDrawCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <new>

ORVEX_DEFINE_OBJECT_CLASS(Flare)
ORVEX_DEFINE_OBJECT_CLASS(LensFlare)
ORVEX_DEFINE_OBJECT_CLASS(FlareLayer)

namespace lensflare_detail
{
// Update groups the used entries in tens: 25 flares make batches of 10, 10 and 5, while 10 or
// fewer make one batch that runs without the job queue.
constexpr int kFlaresPerVisibilityJob = 10;
// A directional flare has no source position to stop at, so its occlusion ray gets this fixed
// length.
constexpr float kDirectionalRayLength = 10000.0f;

void OnTransformChangedMessage(void* receiver, int32_t, MessageData&) { static_cast<LensFlare*>(receiver)->SendFlareData(); }

// One visibility job's flares, with what the main thread read for it.
struct VisibilityBatch
{
    // Both pointers reach into the manager's own arrays, so no entry or fade may be added or
    // removed until the jobs are complete. The viewport point is worked out beforehand, so that a
    // job never has to touch the Camera.
    struct Item
    {
        const FlareEntry* entry;
        float* fade;
        Vector3f viewport;
    };
    Item items[kFlaresPerVisibilityJob];
    int count;
    float farClip;
    Vector3f cameraPosition;
    float deltaTime;
    // Null when there is no physics to ask; Occluded then reports nothing as hidden.
    PhysicsRaycast* raycast;
};

// Casts a ray from the camera towards the source. For a directional entry the position field holds
// the direction the light travels in, so its negation points back to the source; otherwise the ray
// ends at the flare itself, and colliders behind it do not count.
bool Occluded(const VisibilityBatch& batch, const FlareEntry& entry)
{
    if (batch.raycast == nullptr)
        return false;
    Vector3f direction;
    float distance;
    if (entry.directional)
    {
        direction = -entry.position;
        distance = kDirectionalRayLength;
    }
    else
    {
        direction = entry.position - batch.cameraPosition;
        distance = Magnitude(direction);
    }
    const float length = Magnitude(direction);
    // Guards the division below. A flare sitting exactly on the camera counts as not occluded, and
    // the negated comparison also catches a NaN length.
    if (!(length > 1e-6f))
        return false;
    RaycastHit hit;
    // The entry stores the layers to ignore while the ray wants the layers to hit, hence the
    // inversion: an ignore mask of 6 leaves bits 1 and 2 out and tests against all the others.
    return batch.raycast->Raycast(batch.cameraPosition, direction / length, distance, ~entry.ignoreLayers, 0, hit);
}

// The index names a batch, not a flare. An entry belongs to one batch only, so parallel jobs write
// to different fades and need no lock.
void RunVisibilityJob(void* data, unsigned index)
{
    const VisibilityBatch& batch = static_cast<const VisibilityBatch*>(data)[index];
    for (int i = 0; i < batch.count; ++i)
    {
        const VisibilityBatch::Item& item = batch.items[i];
        float target = FlareOnScreen(item.viewport, item.entry->directional, batch.farClip) ? 1.0f : 0.0f;
        // The ray is cast only for flares that passed the cheap screen test, since an off-screen
        // flare fades out whatever stands in front of it.
        if (target == 1.0f && Occluded(batch, *item.entry))
            target = 0.0f;
        *item.fade = StepFlareFade(*item.fade, target, item.entry->fadeSpeed * batch.deltaTime);
    }
}

void RunFillJob(void* data)
{
    // RenderFlares leaves vertexDestination null; a record that still has no destination when the
    // job runs writes nothing.
    const FlareDrawRecord& record = *static_cast<const FlareDrawRecord*>(data);
    if (record.vertexDestination != nullptr)
        FillFlareVertices(record, static_cast<FlareVertex*>(record.vertexDestination));
}

// The label has to match the one RenderFlares allocates the block with.
void FreeBlock(void* block) { FreeMemory(block, kMemTempJobAlloc); }

// The material is made once for the process, like the other built-in ones.
PPtr<Material> s_FlareMaterial;

// Goes through the 0 to 1 range and back, so 0 and 255 stay as they are and the values between get
// darker.
uint8_t ToLinearByte(uint8_t c) { return NormalizedFloatToByte(GammaToLinearSpace(c / 255.0f)); }

// Alpha is scaled along with the colour channels, here and in Modulated.
ColorRGBA Scaled(const ColorRGBA& c, float k) { return ColorRGBA(c.r * k, c.g * k, c.b * k, c.a * k); }
ColorRGBA Modulated(const ColorRGBA& c, const ColorRGBA& k) { return ColorRGBA(c.r * k.r, c.g * k.g, c.b * k.b, c.a * k.a); }
} // namespace lensflare_detail

// ---- The asset --------------------------------------------------------------------------------
template<class TransferFunction>
void FlareElement::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the fields in the binary data, so reordering them
    // changes how stored flares are read. The closing alignment pads after the run of flags.
    transfer.Transfer(m_ImageIndex, "m_ImageIndex");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    transfer.Transfer(m_Fade, "m_Fade");
    transfer.Align();
}

Flare::Flare(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_Elements(label) {}
Flare::~Flare() = default;

// Leaves one element, however often it is called, because the list is cleared before the push. The
// texture is not touched, and a flare without a texture is skipped when drawing.
void Flare::ResetToDefaults()
{
    NamedObject::ResetToDefaults();
    FlareElement element;
    element.m_Size = 0.5f;
    element.m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 0.0f);
    element.m_UseLightColor = true;
    element.m_Zoom = true;
    element.m_Fade = true;
    m_Elements.clear();
    m_Elements.push_back(element);
    m_TextureLayout = 0;
    m_UseFog = true;
}

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture");
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    transfer.Transfer(m_Elements, "m_Elements");
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}
ORVEX_DEFINE_BINARY_TRANSFERS(Flare)

Texture* Flare::GetTexture() const { return m_FlareTexture; }
void Flare::SetTexture(Texture* texture) { m_FlareTexture = texture; }

// Gives the light code access to the manager through plain function pointers. The lambdas fetch
// the manager when called, so registering the class does not create it. Flares added this way
// share the entries and handles with those of LensFlare components; the unnamed argument of
// updateFlare is ignored.
void Flare::InitializeClass()
{
    LightHaloFlareManagers& hooks = GetLightHaloFlareManagers();
    hooks.addFlare = [] { return FlareManager::Get().AddFlare(); };
    hooks.updateFlare = [](int32_t handle, int32_t flare, const Vector3f& positionOrAxis, bool directional, const ColorRGBA& color, uint32_t,
                           uint32_t ignoreMask, float brightness, float fadeSpeed) {
        FlareManager::Get().UpdateFlare(handle, flare, positionOrAxis, directional, color, ignoreMask, brightness, fadeSpeed);
    };
    hooks.freeFlare = [](int32_t handle) { FlareManager::Get().DeleteFlare(handle); };
}

// ---- Atlas, vertices, fading ------------------------------------------------------------------
Vector4f FlareAtlasRect(int32_t layout, uint32_t image, float hu, float hv)
{
    // The rectangle is worked out with v running down from the top of the image and turned over in
    // the return statement. The half-texel insets hu and hv pull edges inwards so that filtering
    // does not pick up the neighbouring image.
    float ua, va, ub, vb;
    if (layout >= 2)
    {
        // Layouts from 2 up are square grids with layout - 1 images per side, numbered row by row.
        // Layout 5 has k = 4, so image 6 lies in column 2, row 1, covering u 0.5 to 0.75 and v
        // 0.25 to 0.5 from the top, before the insets.
        const uint32_t k = static_cast<uint32_t>(layout - 1);
        const float cx = static_cast<float>(image % k), cy = static_cast<float>(image / k), n = static_cast<float>(k);
        ua = cx / n + hu;
        va = cy / n + hv;
        ub = (cx + 1.0f) / n - hu;
        vb = (cy + 1.0f) / n - hv;
    }
    else if (layout == 1)
    {
        // Layout 1 mixes sizes: image 0 takes the whole upper half, images 1 and 2 are stacked in
        // the lower left quarter, and later ones are small tiles in the lower right quarter.
        if (image == 0)
        {
            ua = 0.0f, va = 0.0f, ub = 1.0f - hu, vb = 0.5f - hv;
        }
        else if (image == 1)
        {
            ua = 0.0f, va = 0.5f, ub = 0.5f - hu, vb = 0.75f - hv;
        }
        else if (image == 2)
        {
            ua = 0.0f, va = 0.75f, ub = 0.5f - hu, vb = 1.0f - hv;
        }
        else
        {
            // Tiles of 0.25 by 0.125, two to a row, so images 3 to 10 fill the quarter. Image 6
            // gives c = 1 and r = 1: u from 0.75 to 1, v from 0.625 to 0.75.
            const float c = static_cast<float>((image - 3) % 2), r = static_cast<float>((image - 3) / 2);
            ua = 0.5f + 0.25f * c + hu;
            va = 0.5f + 0.125f * r + hv;
            ub = 0.5f + 0.25f * (c + 1.0f) - hu;
            vb = 0.5f + 0.125f * (r + 1.0f) - hv;
        }
    }
    else if (image == 0)
    {
        ua = hu, va = hv, ub = 1.0f - hu, vb = 0.5f - hv;
    }
    else
    {
        // Below the wide image 0, images 1 to 4 form a two by two grid in the lower half; image 4
        // gets u 0.5 to 1 and v 0.75 to 1.
        const float c = static_cast<float>((image - 1) % 2), r = static_cast<float>((image - 1) / 2);
        ua = 0.5f * c + hu;
        va = 0.5f + 0.25f * r + hv;
        ub = 0.5f * (c + 1.0f) - hu;
        vb = 0.5f + 0.25f * (r + 1.0f) - hv;
    }
    // Turned to v running upwards, so y is the upper edge and is larger than w, the lower edge.
    return Vector4f(ua, 1.0f - va, ub, 1.0f - vb);
}

// Writes four vertices per element, so out must have room for elementCount * 4. It reads nothing
// but the record and the elements the record points to, which lets it run as a job while the
// assets change.
void FillFlareVertices(const FlareDrawRecord& r, FlareVertex* out)
{
    using namespace lensflare_detail;
    // The flare's centre in camera space: e its screen offset, d its depth.
    const Vector3f centre = r.directional ? r.worldToCamera.MultiplyVector3(-r.position * r.twiceNear) : r.worldToCamera.MultiplyPoint3(r.position);
    const Vector2f e(centre.x, centre.y);
    const float d = centre.z;
    const float length = std::sqrt(e.x * e.x + e.y * e.y);
    // The unit direction from the screen centre to the flare, which rotated elements line up with.
    // A flare at the very centre has no direction, so a fixed one avoids dividing by zero.
    const Vector2f g = length > 0.00001f ? Vector2f(e.x / length, e.y / length) : Vector2f(1.0f, 0.0f);
    float base = r.intensity;
    // The first fog factor is taken as the share lost to fog: 0.25 leaves three quarters of the
    // intensity.
    if (r.useFog)
    {
        float fog[2];
        ComputeExpSquaredFogFactor(r.fogDensity, d, fog);
        base *= 1.0f - fog[0];
    }
    // Colours are scaled by this gamma-encoded value, whereas the zoom below uses the plain base.
    const float brightness = LinearToGammaSpace(base);

    // Read only for a stereo camera; set either way, so no path reads them unset.
    Vector3f cameraPosition(0.0f, 0.0f, 0.0f), cameraUp(0.0f, 1.0f, 0.0f);
    if (r.stereo)
    {
        // The camera's origin and up axis in world space, used only to turn the quads towards it.
        cameraPosition = r.cameraToWorld.MultiplyPoint3(Vector3f(0, 0, 0));
        cameraUp = Normalize(r.cameraToWorld.MultiplyVector3(Vector3f(0, 1, 0)));
    }
    for (uint32_t i = 0; i < r.elementCount; ++i)
    {
        const FlareElement& element = r.elements[i];
        const Vector4f uv = FlareAtlasRect(r.layout, element.m_ImageIndex, r.halfTexelU, r.halfTexelV);
        const float ua = uv.x, va = uv.y, ub = uv.z, vb = uv.w;
        // Half the quad's size, as a percentage of the depth, so an element covers the same share
        // of the screen at any distance: size 50 at depth 10 gives 5. The sign of d carries over,
        // and a negative depth turns the corners half a turn.
        float s = d * element.m_Size * 0.01f;
        // The element shrinks as the flare fades or sinks into fog, reaching size zero together
        // with the intensity.
        if (element.m_Zoom)
            s *= base;
        // The offset from centre to corner. The factor 1.4 is close to the square root of two, the
        // length of (1, 1), so rotated and unrotated elements come out about equally large.
        const Vector2f a = element.m_Rotate ? Vector2f(1.4f * s * g.x, 1.4f * s * g.y) : Vector2f(s, s);

        ColorRGBA c = element.m_Color;
        // An element with its own colour always dims with the flare. One tinted by the light dims
        // only when m_Fade is set; otherwise it keeps full colour, and only the zoom can make it
        // vanish gradually.
        if (!element.m_UseLightColor)
            c = Scaled(c, brightness);
        else
        {
            c = Modulated(c, r.color);
            if (element.m_Fade)
                c = Scaled(c, brightness);
        }
        // Converted last, after all scaling was done on gamma values; alpha is not a colour and
        // stays unconverted.
        Color32 color = ToColor32(c);
        if (r.linear)
            color = Color32(ToLinearByte(color.r), ToLinearByte(color.g), ToLinearByte(color.b), color.a);

        // Position slides the element along the line through the screen centre: 0 is on the
        // source, 1 on the centre, 2 mirrored on the far side. With e = (4, 2) and position 1.5
        // the centre becomes (-2, -1).
        const Vector3f quadCentre(e.x * (1.0f - element.m_Position), e.y * (1.0f - element.m_Position), d);
        // Each corner is the previous one turned by 90 degrees, so the quad stays square for any
        // a. With a = (1.4, 0) it is a diamond with one corner pointing along the flare line.
        const Vector2f offsets[4] = { Vector2f(-a.x, -a.y), Vector2f(a.y, -a.x), Vector2f(a.x, a.y), Vector2f(-a.y, a.x) };
        // Index k pairs these with offsets[k]; the three arrays must be reordered together or the
        // image is mirrored.
        const float us[4] = { ub, ua, ua, ub };
        const float vs[4] = { va, va, vb, vb };
        FlareVertex* v = out + i * 4;
        if (r.stereo)
        {
            // The eyes apply their own views: the quad is built in world space, facing the camera.
            const Vector3f world = r.cameraToWorld.MultiplyPoint3(quadCentre);
            Vector3f toCamera = cameraPosition - world;
            const float distance = Magnitude(toCamera);
            // A quad centred on the camera has no facing direction, so a fixed axis replaces the
            // division by zero.
            toCamera = distance > 1e-6f ? toCamera / distance : Vector3f(0, 0, 1);
            // Rotated elements take world up as reference, the others the camera's up. Where that
            // is parallel to the view line the cross product vanishes, so the camera's up is tried
            // next and the world x axis last.
            Vector3f side = Cross(element.m_Rotate ? Vector3f(0, 1, 0) : cameraUp, toCamera);
            if (SqrMagnitude(side) < 1e-12f)
                side = Cross(cameraUp, toCamera);
            const Vector3f right = SqrMagnitude(side) < 1e-12f ? Vector3f(1, 0, 0) : Normalize(side);
            // Already of unit length, being the cross product of two perpendicular unit vectors.
            const Vector3f up = Cross(toCamera, right);
            for (int k = 0; k < 4; ++k)
                v[k] = FlareVertex{ world + right * offsets[k].x + up * offsets[k].y, color, us[k], vs[k] };
        }
        else
            for (int k = 0; k < 4; ++k)
                v[k] = FlareVertex{ Vector3f(quadCentre.x + offsets[k].x, quadCentre.y + offsets[k].y, d), color, us[k], vs[k] };
    }
}

// Expects viewport coordinates, with depth in z. Directional flares skip the depth test because
// their point only stands for a direction; any other flare at or beyond the far plane is out of
// sight.
bool FlareOnScreen(const Vector3f& p, bool directional, float farClip)
{
    // The viewport border itself counts as off screen.
    return (directional || p.z < farClip) && p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f;
}

// Fades in at the full step and out at half of it. At speed 3 and 0.02 seconds per frame the step
// is 0.06, so it takes 17 frames to appear and 34 to vanish. The limits are 1 and 0 rather than
// the target, so the target has to be one of those two.
float StepFlareFade(float fade, float target, float step)
{
    if (target > fade)
        return std::min(fade + step, 1.0f);
    if (target < fade)
        return std::max(fade - step * 0.5f, 0.0f);
    return fade;
}

// Merges only neighbours with the same texture and so keeps the drawing order. Textures A, A, B, A
// with 4, 8, 4 and 4 vertices give three runs: A from 0 with 12, B from 12 with 4, A from 16 with
// 4.
dynamic_array<FlareDrawRun> SplitFlareDraws(const Texture* const* textures, const uint32_t* vertexCounts, uint32_t count)
{
    dynamic_array<FlareDrawRun> runs(kMemTempAlloc);
    uint32_t vertex = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (runs.empty() || runs.back().texture != textures[i])
            runs.push_back(FlareDrawRun{ textures[i], vertex, 0 });
        runs.back().vertexCount += vertexCounts[i];
        vertex += vertexCounts[i];
    }
    return runs;
}

// ---- The manager ------------------------------------------------------------------------------
FlareManager::FlareManager() : m_Entries(kMemRenderer) {}

FlareManager& FlareManager::Get()
{
    static FlareManager s_Manager;
    return s_Manager;
}

// The handle is the index of the entry. Freed slots are reused first, and the fade for the slot is
// zeroed for every camera, so a new flare does not start at its predecessor's visibility.
// Otherwise entries and all fade arrays grow by one together.
int32_t FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i].used)
        {
            m_Entries[i].used = true;
            for (auto& camera : m_Fades)
                camera.second[i] = 0.0f;
            return static_cast<int32_t>(i);
        }
    m_Entries.push_back(FlareEntry());
    for (auto& camera : m_Fades)
        camera.second.push_back(0.0f);
    return static_cast<int32_t>(m_Entries.size() - 1);
}

// Overwrites the whole entry; an out-of-range handle, such as -1, is ignored. It also marks the
// slot as used, even after DeleteFlare, so an owner must drop its handle once it has freed it.
void FlareManager::UpdateFlare(int32_t handle, int32_t flare, const Vector3f& positionOrDirection, bool directional, const ColorRGBA& color,
                               uint32_t ignoreLayers, float brightness, float fadeSpeed)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Entries.size())
        return;
    FlareEntry& e = m_Entries[static_cast<size_t>(handle)];
    e.flare = flare;
    e.position = positionOrDirection;
    e.directional = directional;
    e.color = color;
    e.ignoreLayers = ignoreLayers;
    e.brightness = brightness;
    e.fadeSpeed = fadeSpeed;
    e.used = true;
}

// Only clears the flag: removing the element would shift the handles of all later flares.
void FlareManager::DeleteFlare(int32_t handle)
{
    if (handle >= 0 && static_cast<size_t>(handle) < m_Entries.size())
        m_Entries[static_cast<size_t>(handle)].used = false;
}

// Sizes the fades to the current entries, which the indexing in AddFlare relies on. Adding a
// camera that is already known resets its fades, so its flares fade in again from zero.
void FlareManager::AddCamera(const Camera& camera)
{
    auto found = m_Fades.try_emplace(camera.GetInstanceID(), kMemRenderer).first;
    dynamic_array<float>& fades = found->second;
    fades.clear_dealloc();
    fades.resize_initialized(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(int32_t cameraInstanceID) { m_Fades.erase(cameraInstanceID); }

// Null for a camera that was not added. The result points into m_Fades, so it must not be kept
// across RemoveCamera or Clear.
const dynamic_array<float>* FlareManager::GetFadeValues(const Camera& camera) const
{
    const auto found = m_Fades.find(camera.GetInstanceID());
    return found != m_Fades.end() ? &found->second : nullptr;
}

// Indices start again at 0 afterwards, so handles given out earlier must not be used any more.
void FlareManager::Clear()
{
    m_Fades.clear();
    m_Entries.clear();
}

// Steps the fades of the current camera only; a camera without registered fades is left alone.
// Everything the jobs need from the camera, the clock and physics is read here first.
void FlareManager::Update()
{
    using namespace lensflare_detail;
    Camera* camera = GetCameraManager().GetCurrentCamera();
    if (camera == nullptr)
        return;
    const auto found = m_Fades.find(camera->GetInstanceID());
    if (found == m_Fades.end())
        return;
    dynamic_array<float>& fades = found->second;
    const Transform* transform = camera->GetGameObjectPtr() != nullptr ? camera->GetGameObject().QueryComponent<Transform>() : nullptr;
    const Vector3f cameraPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const TimeManager* time = GetTimeManagerIfExists();
    // Outside play a step of one whole second is used: at the default speed of 3 even the halved
    // fade-out step is 1.5, so flares switch on or off at once.
    const float deltaTime = IsWorldPlaying() && time != nullptr ? time->GetDeltaTime() : 1.0f;

    dynamic_array<VisibilityBatch> batches(kMemTempJobAlloc);
    for (size_t i = 0; i < m_Entries.size() && i < fades.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        if (!entry.used)
            continue;
        if (batches.empty() || batches.back().count == kFlaresPerVisibilityJob)
        {
            // Value initialisation sets count to zero, which the item indexing below starts from.
            VisibilityBatch batch{};
            batch.farClip = camera->GetFar();
            batch.cameraPosition = cameraPosition;
            batch.deltaTime = deltaTime;
            batch.raycast = GetPhysXRaycast();
            batches.push_back(batch);
        }
        VisibilityBatch& batch = batches.back();
        const Vector3f world = entry.directional ? cameraPosition + entry.position : entry.position;
        batch.items[batch.count++] = VisibilityBatch::Item{ &entry, &fades[i], camera->WorldToViewportPoint(world) };
    }
    if (batches.empty())
        return;
    if (HasJobQueue() && batches.size() > 1)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &RunVisibilityJob, batches.data(), static_cast<int>(batches.size()), nullptr);
        // The wait is required: the batches live on in this function only, and RenderFlares reads
        // the fades straight after it returns.
        CompleteJobFence(fence);
    }
    else
        for (size_t i = 0; i < batches.size(); ++i)
            RunVisibilityJob(batches.data(), static_cast<unsigned>(i));
}

// Returns early whenever there is nothing to draw, before any device state is changed. Once the
// block is handed to the device, there is no early exit until the matrices are restored.
void FlareManager::RenderFlares(GlobalShaderContext& context, const Matrix4x4f& worldToCamera)
{
    using namespace lensflare_detail;
    GraphicsSettings* settings = GetGraphicsSettings();
    GfxDevice* device = GetMainGfxDevice();
    Camera* camera = GetCameraManager().GetCurrentCamera();
    if (settings == nullptr || device == nullptr || camera == nullptr)
        return;
    Material* material = settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).CreateMaterial(s_FlareMaterial, 1);
    if (material == nullptr || material->GetShader() == nullptr)
        return;
    const RenderSettings* renderSettings = GetRenderSettings();
    // Flares that use fog get density 0 while the scene's fog is off.
    const float fogDensity = renderSettings != nullptr && renderSettings->m_Fog ? renderSettings->m_FogDensity : 0.0f;
    const float near = camera->GetNear();
    // Has to precede the selection, which drops flares by their new fade. Each call moves the
    // camera's fades on by one step.
    Update();
    if (m_Entries.empty())
        return;
    const dynamic_array<float>* fades = GetFadeValues(*camera);
    if (fades == nullptr)
        return;

    // The visible flares, in entry order.
    struct Selected
    {
        const FlareEntry* entry;
        const Flare* flare;
        Texture* texture;
        float fade;
    };
    dynamic_array<Selected> selected(kMemTempAlloc);
    size_t elements = 0;
    for (size_t i = 0; i < m_Entries.size() && i < fades->size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        if (!entry.used || !((*fades)[i] > 0.0f))
            continue;
        // The entry holds an instance ID rather than a pointer, so a flare asset that cannot be
        // resolved yields null and is skipped here.
        const Flare* flare = PPtr<Flare>(entry.flare);
        Texture* texture = flare != nullptr ? flare->GetTexture() : nullptr;
        if (texture == nullptr)
            continue;
        selected.push_back(Selected{ &entry, flare, texture, (*fades)[i] });
        elements += flare->GetElements().size();
    }
    if (selected.empty())
        return;

    // One block for the job: the records, the element copies, then the pointers the device
    // takes (one per record and the block itself last, for the clean-up).
    const uint32_t count = static_cast<uint32_t>(selected.size());
    // Both sizes are rounded up to a multiple of 16, so the section that follows starts aligned:
    // 200 bytes become 208.
    const size_t recordBytes = (sizeof(FlareDrawRecord) * count + 15) & ~size_t(15);
    const size_t elementBytes = (sizeof(FlareElement) * elements + 15) & ~size_t(15);
    uint8_t* block = static_cast<uint8_t*>(
        AllocateMemory(recordBytes + elementBytes + sizeof(void*) * (count + 1), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    FlareDrawRecord* records = reinterpret_cast<FlareDrawRecord*>(block);
    FlareElement* copies = reinterpret_cast<FlareElement*>(block + recordBytes);
    void** pointers = reinterpret_cast<void**>(block + recordBytes + elementBytes);
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(worldToCamera, cameraToWorld);
    const bool stereo = camera->GetStereoEnabled();
    const bool linear = GetColorSpace() == 1;
    dynamic_array<const Texture*> textures(kMemTempAlloc);
    dynamic_array<uint32_t> vertexCounts(kMemTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Selected& s = selected[i];
        const dynamic_array<FlareElement>& source = s.flare->GetElements();
        FlareDrawRecord& r = records[i];
        // The block is raw memory, so the record is constructed in place. FreeBlock releases it
        // without running destructors, so a record must not own anything.
        new (&r) FlareDrawRecord();
        // No indices are requested, as the chunk is made of quads.
        r.vertexDestination = r.indexDestination = nullptr;
        r.vertexCount = static_cast<uint32_t>(source.size()) * 4;
        r.indexCount = 0;
        r.vertexStride = sizeof(FlareVertex);
        r.worldToCamera = worldToCamera;
        r.cameraToWorld = cameraToWorld;
        r.intensity = s.entry->brightness * s.fade;
        r.color = s.entry->color;
        r.layout = s.flare->GetTextureLayout();
        r.fogDensity = fogDensity;
        // Puts a directional flare's centre at twice the near distance, given a unit direction:
        // with a near plane of 0.3 it lies 0.6 from the camera, and straight ahead it clears the
        // near plane.
        r.twiceNear = 2.0f * near;
        r.directional = s.entry->directional;
        r.useFog = s.flare->GetUseFog();
        r.stereo = stereo;
        r.linear = linear;
        r.position = s.entry->position;
        // Half a texel in texture coordinates: a texel size of 1/512 gives an inset of 1/1024.
        r.halfTexelU = 0.5f * s.texture->GetTexelSizeX();
        r.halfTexelV = 0.5f * s.texture->GetTexelSizeY();
        r.elementCount = static_cast<uint32_t>(source.size());
        // Copied so the jobs do not read the asset's own list. The copies lie one after another
        // and add up to the total counted during selection.
        std::copy(source.begin(), source.end(), copies);
        r.elements = copies;
        copies += source.size();
        pointers[i] = &r;
        textures.push_back(s.texture);
        vertexCounts.push_back(r.vertexCount);
    }
    // Sits one past the count records, as the clean-up argument. From the next call on, the jobs
    // may use and free the block, which is why the draw loop reads textures and vertexCounts
    // instead of the records.
    pointers[count] = block;
    DynamicVBOChunkHandle chunk;
    device->StartChunkGeometryJobs(&RunFillJob, &FreeBlock, nullptr, pointers, count, kPrimitiveQuads, &chunk);

    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    // The vertices are already in camera space, so world and view must both be identity. With
    // stereo they are in world space, and the view matrix stays in place.
    SetWorldMatrixAndTypeOnDevice(identity, 0);
    if (!stereo)
        device->SetViewMatrix(identity);
    const Shader* shader = material->GetShader();
    const int32_t subShader = shader->GetActiveSubShaderIndex();
    DynamicVBO* vbo = device->TryGetDynamicVBO();
    VertexDeclaration* declaration = GetDynamicGeometryVertexFormat()->GetVertexDeclaration(*device, kDynamicGeometryChannels);
    static const FastPropertyName kFlareTexture("_FlareTexture");
    // A new texture draws what came before it, then binds itself; quads are six indices each.
    for (const FlareDrawRun& run : SplitFlareDraws(textures.data(), vertexCounts.data(), count))
    {
        // Set before SetPass so that the pass is applied with this run's texture.
        context.properties.SetTexture(kFlareTexture, const_cast<Texture*>(run.texture));
        const int32_t channels = material->SetPass(0, context, subShader);
        if (vbo == nullptr || channels < 0 || run.vertexCount == 0)
            continue;
        // Vertices are counted from the start of the chunk and only the index range moves. A run
        // of 8 vertices after 12 others gets vertexCount 20, firstIndex 18 and indexCount 12.
        DynamicVBODrawRange range;
        range.stride = sizeof(FlareVertex);
        range.firstVertex = 0;
        range.vertexCount = run.firstVertex + run.vertexCount;
        range.firstIndex = run.firstVertex / 4 * 6;
        range.indexCount = run.vertexCount / 4 * 6;
        vbo->DrawChunk(chunk, static_cast<uint32_t>(channels), kDynamicGeometryChannels, declaration, &range, 1);
    }
    // Later drawing expects the matrices it had before.
    device->SetViewMatrix(savedView);
    SetWorldMatrixAndTypeOnDevice(savedWorld, 0);
}

// ---- The components ---------------------------------------------------------------------------
LensFlare::LensFlare(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
LensFlare::~LensFlare() = default;

template<class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
    transfer.Align();
}
ORVEX_DEFINE_BINARY_TRANSFERS(LensFlare)

void LensFlare::ResetToDefaults()
{
    Behaviour::ResetToDefaults();
    m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 0.0f);
    m_Brightness = 1.0f;
    m_FadeSpeed = 3.0f;
    m_IgnoreLayers.m_Bits = 6;
    m_Directional = false;
}

// Passes loaded or changed fields on, unless the lowest bit of awakeMode is set. Before
// AddToManager this has no effect, as there is no handle yet.
void LensFlare::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    if ((awakeMode & 1) == 0)
        SendFlareData();
}

// The handle must come first, because SendFlareData does nothing while it is -1.
void LensFlare::AddToManager()
{
    m_Handle = FlareManager::Get().AddFlare();
    SendFlareData();
}

// Resetting the handle stops later transform messages from writing into a slot that may by then
// belong to another flare.
void LensFlare::RemoveFromManager()
{
    FlareManager::Get().DeleteFlare(m_Handle);
    m_Handle = -1;
}

Flare* LensFlare::GetFlare() const { return m_Flare; }

// The manager keeps copies, not a link to this component, so each change has to be pushed again. A
// directional flare sends its forward axis, the way its light travels; any other sends its
// position.
void LensFlare::SendFlareData()
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    if (m_Handle == -1 || transform == nullptr)
        return;
    const Vector3f where = m_Directional ? transform->TransformDirection(Vector3f(0, 0, 1)) : transform->GetPosition();
    FlareManager::Get().UpdateFlare(m_Handle, m_Flare.GetInstanceID(), where, m_Directional, m_Color, m_IgnoreLayers.m_Bits, m_Brightness, m_FadeSpeed);
}

void LensFlare::InitializeClass()
{
    // Keeps the manager's copy of the position or direction current when the object moves.
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &lensflare_detail::OnTransformChangedMessage,
                                                &BuiltinTypes::Int);
}

FlareLayer::FlareLayer(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
FlareLayer::~FlareLayer() = default;

template<class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
}
ORVEX_DEFINE_BINARY_TRANSFERS(FlareLayer)

void FlareLayer::AddToManager()
{
    // The layer serves the camera on its own game object. An ID of 0 records that there was none,
    // and RemoveFromManager then has nothing to undo.
    const Camera* camera = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Camera>() : nullptr;
    m_CameraID = camera != nullptr ? camera->GetInstanceID() : 0;
    if (camera != nullptr)
        FlareManager::Get().AddCamera(*camera);
}

// By the instance ID it registered: the camera may already be gone when the layer goes.
void FlareLayer::RemoveFromManager()
{
    if (m_CameraID != 0)
        FlareManager::Get().RemoveCamera(m_CameraID);
    m_CameraID = 0;
}

// Asks for an enabled layer on the camera's object; it does not look at whether the manager holds
// fades for it.
bool CameraDrawsFlares(const Camera& camera)
{
    const FlareLayer* layer = camera.GetGameObjectPtr() != nullptr ? camera.GetGameObject().QueryComponent<FlareLayer>() : nullptr;
    return layer != nullptr && layer->GetEnabled();
}

// The class initialisers connect the light hooks and the transform message; FlareLayer needs
// neither.
void RegisterLensFlareClasses()
{
    RegisterObjectClass<Flare>("Flare", Flare::kClassID, ObjectClassOptions{ .initializeClass = &Flare::InitializeClass });
    RegisterObjectClass<LensFlare>("LensFlare", LensFlare::kClassID, ObjectClassOptions{ .initializeClass = &LensFlare::InitializeClass });
    RegisterObjectClass<FlareLayer>("FlareLayer", FlareLayer::kClassID);
}
