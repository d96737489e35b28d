// Grab passes: a pass that draws nothing and copies what has been rendered so far into a
// temporary render texture ("GrabPass Temp"), bound as a global shader property under the pass's
// grab texture name (or "_GrabTexture") for the passes after it. The cameras and render textures
// live above this library; the rendering library installs what the grabs need of them
// (GrabPassServices) at start-up. Main thread (the thread that records rendering); the named
// list and the default texture are process-wide and unlocked.
#pragma once

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Memory/MemoryLabels.h"

#include <cstdint>
#include <map>

class Camera;
class GfxDevice;
class ShaderPropertySheet;
class Texture;
struct GlobalShaderContext;

struct GrabPassServices
{
    // The camera rendering now, or null.
    Camera* (*getCurrentCamera)() = nullptr;
    // The whole active render texture when one is active, else the camera's pixel rectangle
    // rounded to integers.
    RectInt (*getGrabRect)(Camera& camera) = nullptr;
    // The rectangle a cached grab copies: the single target's size when rendering stereo into
    // one texture, else the camera's target rectangle rounded to integers.
    RectInt (*getCachedGrabRect)(Camera& camera) = nullptr;
    // A temporary render texture of that size, no depth buffer, in the format the camera's HDR
    // setting needs, named "GrabPass Temp"; null when the pool has none.
    Texture* (*getTempTexture)(Camera& camera, int32_t width, int32_t height) = nullptr;
    void (*releaseTempTexture)(Texture* texture) = nullptr;
    // Makes the texture's surfaces, orients it as an image copied from the screen and filters it
    // bilinearly; with copyNow copies the rectangle from the current target (clamped to the texture).
    void (*setUpTexture)(Texture& texture, const RectInt& rect, bool copyNow) = nullptr;
    // The texture's colour surface, null when it has none.
    RenderSurfaceBase* (*getColorSurface)(Texture& texture) = nullptr;
};
GrabPassServices& GetGrabPassServices();

namespace ShaderLab
{
class Pass;

// One per forward render loop: the grab textures prepared for its queue, by property name.
class GrabTextureCache
{
public:
    enum : uint8_t
    {
        kFlagDefaultName = 1u << 0,
        kFlagGrabbed = 1u << 1, // copied already, or the texture taken over from an earlier grab
    };
    struct Record
    {
        ShaderPropertySheet* sheet = nullptr; // the one texture property
        RenderSurfaceBase* colorSurface = nullptr;
        RectInt rect;
        uint8_t flags = 0;
    };

    explicit GrabTextureCache(MemLabelIdentifier label) : m_Label(label) {}
    ~GrabTextureCache();
    GrabTextureCache(const GrabTextureCache&) = delete;
    GrabTextureCache& operator=(const GrabTextureCache&) = delete;

    MemLabelIdentifier GetMemLabel() const { return m_Label; }
    const Record* Find(int32_t name) const;
    Record* Find(int32_t name);
    void Add(int32_t name, const Record& record) { m_Records[name] = record; }
    size_t GetCount() const { return m_Records.size(); }
    // The device the cached grabs copy through: the one that runs the draws around them (a
    // render job's), the main device when none is set.
    void SetCopyDevice(GfxDevice* device) { m_CopyDevice = device; }
    GfxDevice* GetCopyDevice() const { return m_CopyDevice; }

private:
    MemLabelIdentifier m_Label;
    GfxDevice* m_CopyDevice = nullptr;
    std::map<int32_t, Record> m_Records;
};
} // namespace ShaderLab

namespace GrabPass
{
// "_GrabTexture": the name of a grab pass that names none.
FastPropertyName GetDefaultGrabName();
RectInt GetGrabRect(Camera& camera);
// The grab texture of the name: a fresh temporary for the default name (the previous one goes
// back to the pool), else the one the name already has (reused set), else a fresh one kept
// under the name. A fresh texture is set up, and filled from the current target when copyNow.
Texture* GetGrabTexture(Camera& camera, FastPropertyName name, bool isDefault, bool copyNow, bool& reused);
// The grab of a pass applied without a cache (name -1: the default name).
void GrabImmediate(FastPropertyName name, GlobalShaderContext& context);
// Prepares the pass's grab in the cache and binds its texture globally; false when no texture
// with a colour surface could be had.
bool PrepareCached(ShaderLab::GrabTextureCache& cache, const ShaderLab::Pass& pass, Camera& camera);
// The grab of a pass applied with a cache: a named texture is copied once per render loop,
// "_GrabTexture" each time, through the cache's copy device. Touches only the cache and the
// context: the forward loop's single render job calls it wherever the device runs that job.
void GrabCached(FastPropertyName name, GlobalShaderContext& context, ShaderLab::GrabTextureCache& cache);
// The default and every named grab texture back to the pool; the named list emptied.
void ReleaseTextures();
// Player shutdown: the textures are forgotten without releasing (the pool goes separately).
void ForgetTextures();
} // namespace GrabPass
