// The albedo and emission images the realtime GI solver needs per system: every object of the
// system is drawn with the "META" pass of its materials, which places each vertex at its
// lightmap coordinate, so the object's surface lands in its own rectangle of the system's
// image. The render driver of the render glue (RenderMetaPassToImage) owns the render target
// and the read-back and calls back into RenderMetaPassObjects for the draws; this unit then
// fills the gaps around covered texels (dilation) and halves the image to the requested size.
// Also the services the driver runs over: the render-target entries plus the main device.
// Main thread only: the global shader properties and the device are shared with rendering.
#pragma once

#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Renderers/MetaPassRenderTargets.h"

#include <cstddef>
#include <cstdint>

class Light;
class Material;
class MeshRenderer;
class Object;
namespace ShaderLab
{
class Pass;
}

// One object of a system and its place in the system's image.
struct MetaPassObject
{
    int32_t m_InstanceID;           // a MeshRenderer or a terrain
    float m_LightmapST[4];          // scale (x, y) and offset (z, w) into the system's image
    float m_TerrainTextureScale[2]; // terrains only: the base map's texture scale for the draw
    float m_TerrainTextureOffset[2];
};

// What travels through the render driver as its opaque object list; the caller owns both.
struct MetaPassObjectList
{
    const MetaPassObject* objects;
    size_t count;
};

enum MetaPassKind : int32_t
{
    kMetaPassKindAlbedo = 0,
    kMetaPassKindEmission = 1,
};

// The flags word of the two renders.
enum : uint32_t
{
    kMetaPassFlagAlbedo = 1u << 0,
    kMetaPassFlagRealtimeEmission = 1u << 1,
};

// width x height rendered; the destination gets (width >> downsampleCount) x (height >>
// downsampleCount) RGBA texels, or width x height unprocessed when postProcess is false. The
// texel identifier grid (optional, full resolution) keeps the dilation inside each chart.
// False (destination untouched) without a graphics device or when the render failed.
bool RenderGIAlbedo(int32_t width, int32_t height, const MetaPassObjectList& objects, uint8_t* destination, int32_t downsampleCount,
                    int32_t dilationPasses, uint32_t flags, bool postProcess, const TexelIdGrid* texelIds);
bool RenderGIEmission(int32_t width, int32_t height, const MetaPassObjectList& objects, uint8_t* destination, int32_t downsampleCount,
                      int32_t dilationPasses, uint32_t flags, bool postProcess, const TexelIdGrid* texelIds);

// The draw step, with the render target bound (the render driver calls it).
void RenderMetaPassObjects(uint32_t flags, const MetaPassObjectList& objects, int32_t kind);

// The last "META" pass of the material's active subshader and its index, or null and -1.
ShaderLab::Pass* FindMetaPass(Material& material, int32_t& index);

// Instance-ID lookups that never load: the object, or only of exactly that type.
Object* FindLoadedObject(int32_t instanceID);
MeshRenderer* FindLoadedMeshRenderer(int32_t instanceID);
// A terrain as the terrain module knows it; null without one.
Object* FindLoadedTerrain(int32_t instanceID);
Light* FindLoadedLight(int32_t instanceID);

// The image steps, on RGBA texels (alpha 0: not covered). DilateAndDownsample leaves the image
// alone and writes (w >> downsampleCount) x (h >> downsampleCount) texels to the destination.
void DilateAndDownsample(const Image& image, int32_t downsampleCount, int32_t dilationPasses, uint8_t* destination, const TexelIdGrid* texelIds);
// One pass from source to target (w x h, row length w); covered texels are copied, uncovered
// ones become the alpha-weighted average of their covered neighbours (of the same chart when a
// grid is given) or keep the target's value when there are none.
void DilationPass(const uint32_t* source, uint32_t* target, int32_t width, int32_t height, const TexelIdGrid* texelIds);
// In place: the average of each 2x2 block, rows of rowLength / 2 from the buffer's start.
void Downsample2x2(uint32_t* pixels, int32_t width, int32_t height, int32_t rowLength);

// The meta-pass services over the main device: the render-target entries of the temporary pool
// and the draw step above. Installed by the GI module's start.
class GIMetaPassServices : public MetaPassRenderTargets
{
public:
    bool IsInsideFrame() const override;
    void BeginFrame() override;
    void EndFrame() override;
    bool GetSRGBWrite() const override;
    void SetSRGBWrite(bool enable) override;
    void Clear(uint32_t clearFlags, const ColorRGBA& color, float depth, uint32_t stencil) override;
    Matrix4x4f GetWorldMatrix() const override;
    Matrix4x4f GetViewMatrix() const override;
    Matrix4x4f GetProjectionMatrix() const override;
    void SetWorldMatrix(const Matrix4x4f& m) override;
    void SetViewMatrix(const Matrix4x4f& m) override;
    void SetProjectionMatrix(const Matrix4x4f& m) override;
    void SetInvertProjectionMatrix(bool invert) override;
    bool GetWireframe() const override;
    void SetWireframe(bool enable) override;
    bool ReadbackImage(Image& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY) override;
    void RenderMetaPassObjects(uint32_t drawFlags, const void* objects, int32_t mode) override;
};
GIMetaPassServices& GetGIMetaPassServices();
