/*
 * Turns a terrain's detail prototypes, each a textured quad or a mesh, into geometry whose UVs
 * point into one shared atlas, and transfers and checks the stored detail counts of the patches.
 * PreparePrototypes gathers geometry and textures, packs the atlas and then rewrites the UVs,
 * matching rectangles to prototypes by position. PackPreloadedAtlas can do the packing earlier,
 * during loading; it leaves the atlas with instance ID 0, which tells PreparePrototypes to adopt
 * it instead of packing again. CheckConsistency drops stored patches and layers whose sizes or
 * indices do not agree with the database.
 */
#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Data/VertexChannels.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainTransfer.h"
#include "Runtime/Terrain/TreeCollection.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <set>
#include <vector>

namespace detaildatabase_detail
{
// A Texture2D as the atlas builder sees it. A level is decoded to 32-bit RGBA and blitted
// into the atlas level's sub-image: a copy when the sizes match, bilinear scaling otherwise.
class Texture2DAtlasTexture : public AtlasTexture
{
public:
    explicit Texture2DAtlasTexture(Texture2D& texture) : m_Texture(texture) {}
    int32_t GetDataWidth() const override { return m_Texture.GetDataWidth(); }
    int32_t GetDataHeight() const override { return m_Texture.GetDataHeight(); }
    int32_t GetTextureFormat() const override { return m_Texture.GetTextureFormat(); }
    bool HasMipMap() const override { return m_Texture.HasMipMap(); }
    int32_t GetMipCount() const override { return m_Texture.GetMipCount(); }
    const char* GetName() const override { return m_Texture.GetName(); }
    uint8_t* GetRawImageData() override { return m_Texture.GetRawImageData(); }
    size_t GetRawImageDataSize() const override { return m_Texture.GetImageDataSize(); }
    bool InitTexture(int32_t width, int32_t height, int32_t format, bool mipMaps) override
    {
        return m_Texture.InitTexture(width, height, format, mipMaps ? Texture2D::kInitMipmaps : 0u, 1);
    }
    void UnshareTextureData() override { m_Texture.UnshareTextureData(); }
    void RebuildMipMap() override { m_Texture.RebuildMipMap(); }
    void AwakeAfterLoad() override { m_Texture.AwakeAfterLoad(0); }
    bool BlitLevel(int32_t atlasLevel, int32_t x, int32_t y, int32_t width, int32_t height, AtlasTexture& source, int32_t sourceLevel) override
    {
        // The cast relies on every source being a Texture2DAtlasTexture, which holds because
        // PackAtlas builds no other kind.
        Texture2D& from = static_cast<Texture2DAtlasTexture&>(source).m_Texture;
        // Level sizes halve down to 1, never 0: a 256x64 texture at level 7 gives 2 and 0, and the
        // second is raised to 1.
        const int32_t sw = std::max(from.GetDataWidth() >> sourceLevel, 1), sh = std::max(from.GetDataHeight() >> sourceLevel, 1);
        dynamic_array<Color32> pixels(size_t(sw) * size_t(sh), kMemTempAlloc);
        // An empty target or a level that cannot be decoded fails before the atlas is touched.
        if (width <= 0 || height <= 0 || !from.GetPixels32(sourceLevel, pixels.data(), pixels.size()))
            return false;
        ImageReference atlasLevelImage;
        if (!m_Texture.GetWriteImageReference(atlasLevelImage, 0, atlasLevel))
            return false;
        // The clipped image is a view into the atlas level's own memory, so the blit below writes
        // in place.
        ImageReference target = atlasLevelImage.ClipImage(x, y, width, height);
        // Wraps the decoded pixels without copying them, at four bytes per pixel in a row; pixels
        // must stay alive until the blit is done.
        const ImageReference decoded(sw, sh, sw * 4, kTexFormatRGBA32, pixels.data());
        target.BlitImage(decoded, sw == width && sh == height ? kBlitCopy : kBlitBilinear);
        return true;
    }

private:
    // Not owned: the texture must outlive this adapter.
    Texture2D& m_Texture;
};

// The upper bound asked of the atlas builder; the device's own limit is passed separately, in
// AtlasDeviceCaps.
const int32_t kMaxAtlasSize = 2048;

// The geometry of a mesh prototype, or false at the first check that fails.
bool CopyMeshGeometry(DetailPrototype& prototype, Texture2D*& texture)
{
    // A later check can fail when some arrays are already filled. The caller,
    // SetupPrototypeGeometry, then clears the geometry, so no half-copied mesh remains.
    GameObject* go = prototype.prototype;
    if (go == nullptr)
        return false;
    Renderer* renderer = go->QueryComponent<Renderer>();
    // Exactly one material, because each prototype has a single slot in the atlas.
    if (renderer == nullptr || renderer->GetMaterialCount() != 1)
        return false;
    Material* material = PPtr<Material>::Dereference(renderer->GetMaterial(0));
    if (material == nullptr)
        return false;
    MeshFilter* filter = go->QueryComponent<MeshFilter>();
    Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    if (mesh == nullptr)
        return false;
    mesh->GetVertices(prototype.vertices);
    const size_t count = prototype.vertices.size();
    if (count == 0)
        return false;
    const uint32_t channels = mesh->GetAvailableChannels();
    if ((channels & (1u << kShaderChannelColor)) != 0)
        mesh->GetColors32(prototype.colors);
    else
        {
        // Cleared before the resize because resize gives the fill value only to new elements;
        // colours from an earlier preparation would otherwise stay. The result is one opaque white
        // per vertex.
        prototype.colors.clear();
        prototype.colors.resize(count, Color32(255, 255, 255, 255));
    }
    if ((channels & (1u << kShaderChannelNormal)) != 0)
        mesh->GetNormals(prototype.normals);
    else
        {
        // As for the colours: one upward normal per vertex, with none left from an earlier run.
        prototype.normals.clear();
        prototype.normals.resize(count, Vector3f(0, 1, 0));
    }
    // Without UVs the mesh cannot be mapped into the atlas, so the whole prototype is refused,
    // unlike missing colours or normals, which get defaults.
    if ((channels & (1u << kShaderChannelTexCoord0)) == 0)
        return false;
    dynamic_array<float> uv(kMemTempAlloc);
    mesh->GetUVs(0, 2, uv);
    prototype.uvs.resize_uninitialized(count);
    // The floats are flat pairs, vertex i at 2i and 2i + 1. With 6 floats, vertex 2 reads entries
    // 4 and 5, while vertex 3 would need entry 7 and gets (0, 0).
    for (size_t i = 0; i < count; ++i)
        prototype.uvs[i] = 2 * i + 1 < uv.size() ? Vector2f(uv[2 * i], uv[2 * i + 1]) : Vector2f(0, 0);
    prototype.triangles.clear();
    dynamic_array<int32_t> indices(kMemTempAlloc);
    // All submeshes are merged into one triangle list, as they share the single material.
    for (uint32_t sub = 0; sub < mesh->GetSubMeshCount(); ++sub)
    {
        mesh->GetTriangles(indices, sub);
        for (int32_t index : indices)
            prototype.triangles.push_back(uint16_t(index));
    }
    if (prototype.triangles.empty())
        return false;
    static const FastPropertyName kMainTex("_MainTex");
    Texture* main = material->GetTexture(kMainTex);
    // A mesh without a 2D main texture still succeeds. Its geometry is kept, and its null texture
    // makes PackAtlas skip the slot.
    texture = main != nullptr && main->Is<Texture2D>() ? static_cast<Texture2D*>(main) : nullptr;
    return true;
}

void SetQuadGeometry(DetailPrototype& prototype)
{
    // A quad one unit wide and high, centred on x with its base at y = 0, so scaling its height
    // leaves the base in place. The two triangles share the diagonal from corner 0 to corner 2.
    const Vector3f vertices[4] = { { -0.5f, 0, 0 }, { -0.5f, 1, 0 }, { 0.5f, 1, 0 }, { 0.5f, 0, 0 } };
    const Color32 colors[4] = { { 160, 160, 160, 0 }, { 255, 255, 255, 255 }, { 255, 255, 255, 255 }, { 160, 160, 160, 0 } };
    const Vector2f uvs[4] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
    const uint16_t triangles[6] = { 0, 1, 2, 2, 3, 0 };
    prototype.vertices.assign(vertices, vertices + 4);
    prototype.colors.assign(colors, colors + 4);
    prototype.uvs.assign(uvs, uvs + 4);
    prototype.triangles.assign(triangles, triangles + 6);
}

// Rebuilds the mip levels of an uncompressed atlas (a block-compressed one was packed level by
// level) and uploads it, keeping its pixels.
void UploadAtlas(Texture2D& atlas)
{
    const int32_t format = atlas.GetTextureFormat();
    if (format != kAtlasFormatDXT1 && format != kAtlasFormatDXT5)
        atlas.RebuildMipMap();
    atlas.AwakeAfterLoad(0);
}

// An error raised without an owner carries the ID 0.
int32_t OwnerID(const TerrainData* owner) { return owner != nullptr ? owner->GetInstanceID() : 0; }
} // namespace detaildatabase_detail

template<class TransferFunction>
void DetailPatch::Transfer(TransferFunction& transfer)
{
    // The order and the names of the fields are the stored format. numberOfObjects holds one block
    // of m_PatchSamples squared cells per entry of layerIndices, in the same order;
    // CheckConsistency relies on this.
    transfer.Transfer(bounds, "bounds");
    transfer.Transfer(layerIndices, "layerIndices");
    transfer.Align();
    transfer.Transfer(numberOfObjects, "numberOfObjects");
    transfer.Align();
}
// The template's body is in this source file, so the versions used elsewhere have to be
// instantiated here.
TERRAIN_INSTANTIATE_TRANSFER(DetailPatch)

template<class TransferFunction>
void DetailPrototype::Transfer(TransferFunction& transfer)
{
    // Version 2 stores usePrototypeMesh. Data of version 1 has it worked out below, after the
    // prototype reference has been read.
    transfer.SetVersion(2);
    transfer.Transfer(prototype, "prototype");
    transfer.Transfer(prototypeTexture, "prototypeTexture");
    transfer.Transfer(minWidth, "minWidth");
    transfer.Transfer(maxWidth, "maxWidth");
    transfer.Transfer(minHeight, "minHeight");
    transfer.Transfer(maxHeight, "maxHeight");
    transfer.Transfer(noiseSpread, "noiseSpread");
    transfer.Transfer(bendFactor, "bendFactor");
    transfer.Transfer(healthyColor, "healthyColor");
    transfer.Transfer(dryColor, "dryColor");
    transfer.Transfer(lightmapFactor, "lightmapFactor");
    transfer.Transfer(renderMode, "renderMode");
    transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
    // Older data decided by the prototype alone: a mesh when it names a live or loadable object.
    if (terrain_transfer::StoredVersionAtMost(transfer, 1))
        usePrototypeMesh = DereferenceInstanceID(prototype.GetInstanceID()) != nullptr ? 1 : 0;
}
TERRAIN_INSTANTIATE_TRANSFER(DetailPrototype)

DetailDatabase::DetailDatabase(TerrainData* owner, TreeCollection* trees)
    : m_Owner(owner), m_TreeDatabase(trees), m_Patches(kMemTerrain), m_DetailPrototypes(kMemTerrain), m_RandomRotations(kMemTerrain),
      m_PreloadTextureAtlasData(kMemTerrain), m_PreloadAtlasRects(kMemTerrain)
{
    // A fixed seed, so every database starts from the same random sequence.
    m_PlacementRandom.Seed(0);
}

// The atlas is not destroyed here: the terrain data's clean-up does it (DestroyAtlasTexture).
DetailDatabase::~DetailDatabase() = default;

template<class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Patches, "m_Patches");
    transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
    transfer.Transfer(m_PatchCount, "m_PatchCount");
    transfer.Transfer(m_PatchSamples, "m_PatchSamples");
    transfer.Transfer(m_RandomRotations, "m_RandomRotations");
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
    transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
    transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
    transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
    // The tree fields are stored inline at this point among the database's own, so moving the call
    // changes the layout. m_TreeDatabase must not be null.
    m_TreeDatabase->TransferFields(transfer);
    // Trees of data stored before the prefabs' scale counted are prepared at unit scale.
    if (terrain_transfer::StoredVersionAtMost(transfer, 1))
        m_TreeDatabase->SetIgnorePrefabScale(true);
    // One texture reference per prototype, in prototype order, as PackPreloadedAtlas expects.
    transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
}
TERRAIN_INSTANTIATE_TRANSFER(DetailDatabase)

void DetailPrototype::ClearGeometry()
{
    // With these arrays empty, a failed prototype has nothing to draw and no UVs for RemapAtlasUVs
    // to move.
    vertices.clear();
    uvs.clear();
    colors.clear();
    triangles.clear();
}

void DetailDatabase::SetupPrototypeGeometry(Texture2D** textures)
{
    using namespace detaildatabase_detail;
    // The textures array needs one entry per prototype. Every entry is written, with null for a
    // prototype that failed or has no texture.
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        DetailPrototype& prototype = m_DetailPrototypes[i];
        textures[i] = nullptr;
        Texture2D* texture = nullptr;
        bool ok;
        if (prototype.usePrototypeMesh == 0)
        {
            texture = prototype.prototypeTexture;
            // A quad is nothing without its texture, so here a missing one is a failure; a mesh
            // may go without.
            ok = texture != nullptr;
            if (ok)
                SetQuadGeometry(prototype);
        }
        else
            ok = CopyMeshGeometry(prototype, texture);
        if (!ok)
        {
            prototype.ClearGeometry();
            continue;
        }
        textures[i] = texture;
    }
}

// Fills one rectangle per entry of textures, at the same index. Entries with a null texture reach
// the builder as null pointers.
void DetailDatabase::PackAtlas(Texture2D* const* textures, AtlasRect* rects, int32_t count, bool upload)
{
    using namespace detaildatabase_detail;
    // The atlas has a single colour space, so one source with a non-zero stored colour space sets
    // it for the whole atlas.
    bool anySRGB = false;
    std::vector<Texture2DAtlasTexture> sources;
    sources.reserve(size_t(count)); // no reallocation: the pointers below stay valid
    dynamic_array<AtlasTexture*> pointers(size_t(count), nullptr, kMemTempAlloc);
    for (int32_t i = 0; i < count; ++i)
    {
        if (textures[i] == nullptr)
            continue;
        anySRGB |= textures[i]->GetStoredColorSpace() != 0;
        // Equal textures share one source, so the builder packs them once.
        int32_t first = 0;
        // Ends at i at the latest. With textures A, null, A, B, the third entry finds the first
        // and reuses its pointer, and sources ends up holding only A and B.
        while (textures[first] != textures[i])
            ++first;
        if (first < i)
        {
            pointers[i] = pointers[first];
            continue;
        }
        sources.emplace_back(*textures[i]);
        pointers[i] = &sources.back();
    }
    m_AtlasTexture->SetStoredColorSpaceNoDirty(anySRGB ? 1 : 0);
    const GraphicsCaps& gfx = GetGraphicsCapabilities();
    AtlasDeviceCaps caps;
    caps.maxTextureSize = gfx.maxTextureSize;
    caps.supportsFormat2 = gfx.textureFormatSupported[kAtlasFormatARGB4444];
    caps.supportsFormat13 = gfx.textureFormatSupported[kAtlasFormatRGBA4444];
    Texture2DAtlasTexture atlas(*m_AtlasTexture);
    // After a failed build the zero rectangles make RemapAtlasUVs collapse every UV to (0, 0),
    // rather than use partly filled results.
    if (!BuildTextureAtlas(atlas, kMaxAtlasSize, count, pointers.data(), rects, 0, false, caps))
        std::fill(rects, rects + count, AtlasRect{ 0, 0, 0, 0 });
    // The loading-time caller passes false; PreparePrototypes then does the upload when it adopts
    // the atlas.
    if (upload)
        UploadAtlas(*m_AtlasTexture);
}

void DetailDatabase::RemapAtlasUVs(const AtlasRect* rects)
{
    // Maps the 0 to 1 range of each prototype onto its rectangle: with x = 0.5 and width = 0.25, u
    // = 1 becomes 0.75. The UVs are changed in place, so this must run once per rebuilt geometry;
    // a second run would shrink them again.
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        const AtlasRect& r = rects[i];
        for (Vector2f& uv : m_DetailPrototypes[i].uvs)
            uv = Vector2f(r.x + r.width * uv.x, r.y + r.height * uv.y);
    }
}

void DetailDatabase::PreparePrototypes()
{
    const size_t count = m_DetailPrototypes.size();
    dynamic_array<Texture2D*> textures(count, nullptr, kMemTempAlloc);
    // Geometry is rebuilt even when a preloaded atlas is adopted, since the remapping needs fresh
    // UVs.
    if (count > 0)
        SetupPrototypeGeometry(textures.data());

    // ID 0 marks an atlas made by PackPreloadedAtlas. Assigning an ID below ends that state, so a
    // later call repacks into the same texture instead of adopting it again.
    if (m_AtlasTexture != nullptr && m_AtlasTexture->GetInstanceID() == 0)
    {
        // Packed while loading: adopt it; the textures just collected are not packed again.
        Object::AssignNewInstanceID(m_AtlasTexture);
        m_AtlasTexture->SetWrapMode(1);
        RemapAtlasUVs(m_PreloadAtlasRects.data());
        // The rectangles are used only for this adoption, so their memory is released as well.
        m_PreloadAtlasRects.clear_dealloc();
        detaildatabase_detail::UploadAtlas(*m_AtlasTexture);
        m_PrototypesDirty = false;
        return;
    }
    if (m_AtlasTexture == nullptr)
    {
        m_AtlasTexture = CreateTexture2DObject(4, kMemTexture);
        // Returns with m_PrototypesDirty as it was, since the prototypes have no atlas yet.
        if (m_AtlasTexture == nullptr)
            return;
        // A small valid image is in place before packing, because PackAtlas uploads the atlas
        // whether or not the builder succeeds.
        m_AtlasTexture->InitTexture(2, 2, kAtlasFormatRGBA32, Texture2D::kInitMipmaps, 1);
        m_AtlasTexture->SetHideFlags(kHideAndDontSave);
        m_AtlasTexture->SetWrapMode(1);
    }
    dynamic_array<AtlasRect> rects(count, AtlasRect{ 0, 0, 0, 0 }, kMemTempAlloc);
    PackAtlas(textures.data(), rects.data(), int32_t(count), true);
    RemapAtlasUVs(rects.data());
    m_PrototypesDirty = false;
}

void DetailDatabase::PackPreloadedAtlas()
{
    const size_t count = m_PreloadTextureAtlasData.size();
    // The rectangles are applied by prototype position: another count leaves the atlas to the
    // main thread.
    if (count == 0 || count != m_DetailPrototypes.size() || m_AtlasTexture != nullptr)
        return;
    // All references are resolved before the atlas is created. If one does not lead to a
    // Texture2D, m_AtlasTexture stays null and PreparePrototypes packs from the start.
    dynamic_array<Texture2D*> textures(count, nullptr, kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        Object* object = gameobjecttransfer_detail::ResolveStoredReference(m_PreloadTextureAtlasData[i].GetInstanceID());
        if (object == nullptr || !object->Is<Texture2D>())
            return;
        textures[i] = static_cast<Texture2D*>(object);
    }
    // Created through the type's factory for use off the main thread. No instance ID is assigned
    // here; the type index, defaults and awake step are applied by hand below.
    Object* made = Texture2D::GetTypeStatic()->factory(kMemTexture, kCreateObjectFromNonMainThread);
    if (made == nullptr)
        return;
    m_AtlasTexture = static_cast<Texture2D*>(made);
    m_AtlasTexture->SetRuntimeTypeIndex(Texture2D::GetTypeStatic()->runtimeTypeIndex);
    m_AtlasTexture->ResetToDefaults();
    m_AtlasTexture->AwakeOnLoadingThread();
    m_AtlasTexture->SetHideFlags(kHideAndDontSave);
    m_PreloadAtlasRects.clear();
    // Kept in a member, not a temporary, because the UVs are remapped only later, in
    // PreparePrototypes.
    m_PreloadAtlasRects.resize(count, AtlasRect{ 0, 0, 0, 0 });
    PackAtlas(textures.data(), m_PreloadAtlasRects.data(), int32_t(count), false);
}

void DetailDatabase::CheckConsistency()
{
    using detaildatabase_detail::OwnerID;
    // Widened to 64 bits so that the square cannot overflow: a stored count of 70000 gives
    // 4,900,000,000. A valid count of 16 needs exactly 256 patches.
    const int64_t patchCount = m_PatchCount;
    if (m_PatchSamples < 1 || m_PatchSamples > 1000 || patchCount < 0 || int64_t(m_Patches.size()) != patchCount * patchCount)
    {
        // With no patches stored there is nothing to lose, so bad counts pass without a message.
        if (!m_Patches.empty())
            ErrorStringObject(FormatString("Detail patches removed: %u patches stored for a patch count of %d and %d samples per patch",
                unsigned(m_Patches.size()), m_PatchCount, m_PatchSamples).c_str(), OwnerID(m_Owner));
        m_Patches.clear();
    }
    // The check above limits the samples to 1000 whenever patches remain, so this is at most
    // 1,000,000.
    const size_t cells = size_t(m_PatchSamples) * size_t(m_PatchSamples);
    for (size_t i = 0; i < m_Patches.size(); ++i)
    {
        DetailPatch& patch = m_Patches[i];
        // With 8 samples a layer has 64 cells, so 3 layers need 192. A patch that differs loses
        // its layers but keeps its place in the grid, and the other patches are untouched.
        if (patch.numberOfObjects.size() == patch.layerIndices.size() * cells)
            continue;
        ErrorStringObject(FormatString("Detail layers removed from patch %u: %u cells stored for %u layers", unsigned(i),
            unsigned(patch.numberOfObjects.size()), unsigned(patch.layerIndices.size())).c_str(), OwnerID(m_Owner));
        patch.layerIndices.clear();
        patch.numberOfObjects.clear();
    }
    // Runs after the size check, so that each layer's block of cells lies where the removal
    // expects it.
    RemoveInvalidLayers();
}

void DetailDatabase::RemoveInvalidLayers()
{
    const size_t prototypes = m_DetailPrototypes.size();
    // A negative sample count is taken as 0 before the conversion to size_t, which would otherwise
    // make it huge.
    const size_t cells = size_t(std::max(m_PatchSamples, 0)) * size_t(std::max(m_PatchSamples, 0));
    // A set, so that an index found in many patches is reported once.
    std::set<int32_t> removed;
    for (DetailPatch& patch : m_Patches)
        for (size_t position = 0; position < patch.layerIndices.size(); ++position)
            while (position < patch.layerIndices.size() && patch.layerIndices[position] >= prototypes)
            {
                removed.insert(patch.layerIndices[position]);
                // The next layer moves into this position, so the while loop tests the same
                // position again before the for loop advances.
                patch.layerIndices.erase(patch.layerIndices.begin() + position);
                // With 2 prototypes, 4 cells per layer and layers 0, 5, 1, position 1 is invalid
                // and cells 4 to 7 go; the cells of layer 1 move down to 4 to 7, matching its new
                // position. Both ends are clamped to the stored size, so a short array is never
                // erased past its end.
                const size_t begin = std::min(position * cells, patch.numberOfObjects.size());
                const size_t end = std::min(begin + cells, patch.numberOfObjects.size());
                patch.numberOfObjects.erase(patch.numberOfObjects.begin() + begin, patch.numberOfObjects.begin() + end);
            }
    for (int32_t index : removed)
        ErrorStringObject(FormatString("Detail removed: invalid detail layer %d", index).c_str(), detaildatabase_detail::OwnerID(m_Owner));
}

void DetailDatabase::DestroyAtlasTexture()
{
    if (m_AtlasTexture != nullptr)
        Object::DestroyAndFree(m_AtlasTexture);
    // A null pointer lets PreparePrototypes create a new atlas and allows PackPreloadedAtlas to
    // run again.
    m_AtlasTexture = nullptr;
    m_PreloadAtlasRects.clear();
}
