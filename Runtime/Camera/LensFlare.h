// Lens flares: textured quads drawn over the image along the line from a light's screen position
// through the screen centre. A `Flare` asset lists the quads (its elements) and the atlas they are
// cut from; a `LensFlare` component puts one flare at its object's position (or, directional, in
// the direction its object faces away from); lights with a flare do the same through the light's
// hooks; a `FlareLayer` on a camera makes that camera draw flares. The process-wide flare manager
// keeps the entries, a fade value per entry and flare camera, tests each entry once per rendering
// of a camera (on screen, no collider between) and draws the visible ones after the camera's
// halos, all of them in one geometry job.
//
// Main thread, except the visibility jobs (job workers, each writing only its own entries' fade
// values) and FillFlareVertices (geometry-job workers, on the draw records' own copies).
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Serialize/SerializedValueTypes.h"

#include <cstdint>
#include <map>

class Camera;
class Material;
class Texture;
struct GlobalShaderContext;

// One quad of a flare.
struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f; // 0 at the flare, 1 at the screen centre, beyond 1 past it
    float m_Size = 0.0f;
    ColorRGBA m_Color{ 0.0f, 0.0f, 0.0f, 0.0f };
    bool m_UseLightColor = false;
    bool m_Rotate = false;
    bool m_Zoom = false;
    bool m_Fade = true; // an appended element fades

    static const char* GetTypeString() { return "FlareElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class Flare : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Flare, NamedObject)
public:
    static constexpr int32_t kClassID = 121;

    explicit Flare(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Flare() override;

    // One element {image 0, position 0, size 0.5, colour (1, 1, 1, 0), light colour, zoom, fade},
    // layout 0, fog on.
    void ResetToDefaults() override;

    // "m_Name", "m_FlareTexture", "m_TextureLayout", "m_Elements", "m_UseFog".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    dynamic_array<FlareElement>& GetElements() { return m_Elements; }
    const dynamic_array<FlareElement>& GetElements() const { return m_Elements; }
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    // How the atlas is cut: 0 one large and eight small images, 1 three large and sixteen small,
    // n >= 2 a grid of n - 1 cells a side; other values count as 0.
    int32_t GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int32_t layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool fog) { m_UseFog = fog; }

    // Puts the flare manager behind the light's flare hooks (the class initialisation does).
    static void InitializeClass();

private:
    dynamic_array<FlareElement> m_Elements;
    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    bool m_UseFog = false;
};

// One manager entry.
struct FlareEntry
{
    ColorRGBA color{ 0.0f, 0.0f, 0.0f, 0.0f };
    Vector3f position{ 0.0f, 0.0f, 0.0f }; // or the direction, for a directional flare
    int32_t flare = 0;                      // the Flare asset's instance ID
    uint32_t ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool used = true;
};

// The vertex layout of the flare quads (the dynamic-geometry layout, 24 bytes).
struct FlareVertex
{
    Vector3f position;
    Color32 color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == 24, "the dynamic-geometry vertex layout");

// One flare's geometry-job record. The first five fields are the device's chunk-job header: it
// reads the vertex count and stride and writes the destinations.
struct FlareDrawRecord
{
    void* vertexDestination;
    void* indexDestination;
    uint32_t vertexCount; // four per element
    uint32_t indexCount;
    uint32_t vertexStride;
    Matrix4x4f worldToCamera;
    Matrix4x4f cameraToWorld;
    float intensity; // the entry's brightness times its fade value
    ColorRGBA color; // the entry's
    int32_t layout;
    float fogDensity;
    float twiceNear;
    bool directional;
    bool useFog;
    bool stereo;
    bool linear; // the project works in linear colour space
    Vector3f position; // or the direction
    float halfTexelU, halfTexelV;
    uint32_t elementCount;
    const FlareElement* elements; // a copy, owned by the job's block
};

// The atlas rectangle (ua, va, ub, vb) of an image, inset by half a texel, v already flipped.
Vector4f FlareAtlasRect(int32_t layout, uint32_t image, float halfTexelU, float halfTexelV);
// The four vertices of each element of the record's flare, in camera space (world space for stereo).
void FillFlareVertices(const FlareDrawRecord& record, FlareVertex* out);
// Whether a flare at this viewport point (x, y over the camera's rectangle, z its depth) is on
// screen: strictly inside the rectangle, and nearer than the far plane unless directional.
bool FlareOnScreen(const Vector3f& viewport, bool directional, float farClip);
// The fade step towards the target: up by step, at most 1; down by half a step, at least 0.
float StepFlareFade(float fade, float target, float step);

// The flare draws of one camera rendering: consecutive flares of one texture share a draw.
struct FlareDrawRun
{
    const Texture* texture;
    uint32_t firstVertex;
    uint32_t vertexCount;
};
dynamic_array<FlareDrawRun> SplitFlareDraws(const Texture* const* textures, const uint32_t* vertexCounts, uint32_t count);

class FlareManager
{
public:
    // The manager, made on first use; it lives for the process.
    static FlareManager& Get();

    // Takes the first entry not in use (its fade 0 for every camera), else appends one.
    int32_t AddFlare();
    // Unknown handles change nothing.
    void UpdateFlare(int32_t handle, int32_t flare, const Vector3f& positionOrDirection, bool directional, const ColorRGBA& color, uint32_t ignoreLayers,
                     float brightness, float fadeSpeed);
    void DeleteFlare(int32_t handle);
    // A flare camera: its fade values start at 0 for every entry.
    void AddCamera(const Camera& camera);
    void RemoveCamera(int32_t cameraInstanceID);

    // The visibility and fade step for the camera manager's current camera.
    void Update();
    // Draws the visible flares of the current camera (after its scene and halos).
    void RenderFlares(GlobalShaderContext& context, const Matrix4x4f& worldToCamera);

    const dynamic_array<FlareEntry>& GetEntries() const { return m_Entries; }
    // The camera's fade values, one per entry; null while it is no flare camera.
    const dynamic_array<float>* GetFadeValues(const Camera& camera) const;
    // Forgets every entry and camera (tests, the fuzz target).
    void Clear();

private:
    FlareManager();

    std::map<int32_t, dynamic_array<float>> m_Fades; // by camera instance ID
    dynamic_array<FlareEntry> m_Entries;
};

class LensFlare : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(LensFlare, Behaviour)
public:
    static constexpr int32_t kClassID = 123;

    explicit LensFlare(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LensFlare() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Writes the flare, its position (or forward axis) and settings into the entry while registered.
    void SendFlareData();

    Flare* GetFlare() const;
    void SetFlare(Flare* flare) { m_Flare = flare; }
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    float GetBrightness() const { return m_Brightness; }
    void SetBrightness(float brightness) { m_Brightness = brightness; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    void SetFadeSpeed(float speed) { m_FadeSpeed = speed; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    bool GetDirectional() const { return m_Directional; }
    void SetDirectional(bool directional) { m_Directional = directional; }
    int32_t GetHandle() const { return m_Handle; }

    static void InitializeClass();

private:
    PPtr<Flare> m_Flare;
    ColorRGBA m_Color{ 1.0f, 1.0f, 1.0f, 0.0f };
    float m_Brightness = 1.0f;
    float m_FadeSpeed = 3.0f;
    BitField m_IgnoreLayers{ 6 };
    bool m_Directional = false;
    int32_t m_Handle = -1; // not stored
};

// Marks its camera as one that draws flares.
class FlareLayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)
public:
    static constexpr int32_t kClassID = 124;

    explicit FlareLayer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~FlareLayer() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    int32_t m_CameraID = 0; // the camera it registered, not stored
};

// Whether the camera's game object has an enabled FlareLayer.
bool CameraDrawsFlares(const Camera& camera);

void RegisterLensFlareClasses();
