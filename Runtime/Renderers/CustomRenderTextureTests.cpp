/*
 * Checks custom render textures on three levels: stored fields and computed values alone, draws
 * recorded by a fake device, and pixels read back from a headless OpenGL ES 3 context. A test sets
 * modes, zones and material on a texture first, then calls AwakeAfterLoad, which puts it on the
 * shared manager's lists; the manager's Update then turns those lists into clears (initialisation)
 * and draws (updates). Made owns the textures of a test, and the manager, graphics capabilities,
 * time manager and player loop tables are process-wide, so tests that replace such state put it
 * back.
 */
#include "Runtime/Renderers/CustomRenderTexture.h"

#include "Runtime/Camera/Testing/BlitTestSupport.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/CustomRenderTextureManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Testing/LogCapture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace crttests
{
// Objects made by a test, destroyed with it (newest first, so textures go before materials).
class Made
{
public:
    // Runs before the first Object::Produce, so a test needs only a Made on its stack to be able
    // to create textures.
    Made() { cameratest::EnsureCameraObjectModel(); }
    ~Made()
    {
        // Walks backwards over m_Made, so the order in that vector decides the order of
        // destruction; Sampling relies on this.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
    }
    CustomRenderTexture* Texture(int32_t width, int32_t height, int32_t depth = 1, int32_t dimension = kTexDim2D)
    {
        // The texture is sized but not awakened, so it is on no manager list yet. Tests set modes
        // and zones first and call AwakeAfterLoad themselves when they need it listed.
        CustomRenderTexture* texture = Object::Produce<CustomRenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetVolumeDepth(depth);
        texture->SetDimension(dimension);
        m_Made.push_back(texture);
        return texture;
    }
    // A material sampling the texture under "_MainTex".
    Material* Sampling(CustomRenderTexture* texture)
    {
        Material* material = Object::Produce<Material>();
        material->GetSavedProperties().m_TexEnvs[FastPropertyName::IndexOf("_MainTex")].m_Texture = PPtr<::Texture>(texture);
        // Inserted at the front, not the back: the destructor walks from the end, so a material
        // goes after the textures, even those made before it.
        m_Made.insert(m_Made.begin(), material);
        return material;
    }

    void Destroy(Object* object)
    {
        // Taken out of the list before it is destroyed, or the destructor would destroy it a
        // second time. The object must have come from this Made, as the result of find is erased
        // unchecked.
        m_Made.erase(std::find(m_Made.begin(), m_Made.end(), object));
        DestroyObjectHighLevel(object, true);
    }

private:
    std::vector<Object*> m_Made;
};

// Builds a zone from centre and size, in whichever space the texture uses. A pass of -1 stands for
// the texture's own m_ShaderPass, and rotation keeps the value UpdateZoneInfo gives it.
UpdateZoneInfo Zone(float x, float y, float z, float sx, float sy, float sz, int32_t pass = -1, bool swap = false)
{
    UpdateZoneInfo zone;
    zone.updateZoneCenter = Vector3f(x, y, z);
    zone.updateZoneSize = Vector3f(sx, sy, sz);
    zone.passIndex = pass;
    zone.needSwap = swap;
    return zone;
}

// Compares pointers, so it finds this very texture and not one with equal settings.
bool Contains(const dynamic_array<CustomRenderTexture*>& list, const CustomRenderTexture* texture)
{
    return std::find(list.begin(), list.end(), texture) != list.end();
}
} // namespace crttests

using namespace crttests;

// Awakening changes two things here: the depth format drops from 24 bits to none, and the default
// update mode puts the texture on the pending update list. The default initialisation mode is on
// demand, so the pending initialisation list must not hold it.
TEST(CustomRenderTexture, ANewTextureHasTheDefaultsAndLoadsWithoutADepthBuffer)
{
    Made made;
    CustomRenderTexture* texture = made.Texture(64, 64);
    EXPECT_EQ(texture->m_InitializationMode, CustomRenderTexture::kUpdateOnDemand);
    EXPECT_EQ(texture->m_UpdateMode, CustomRenderTexture::kUpdateOnLoad);
    EXPECT_EQ(texture->m_CubemapFaceMask, 0xFFFFFFFFu);
    EXPECT_EQ(texture->GetDepthFormat(), kDepthFormat24);
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(texture->GetDepthFormat(), kDepthFormatNone);
    // Updated once after load, never initialised on its own.
    CustomRenderTextureManager* manager = GetCustomRenderTextureManagerPtr();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(Contains(manager->GetList(CustomRenderTextureManager::kListPendingUpdate), texture));
    EXPECT_FALSE(Contains(manager->GetList(CustomRenderTextureManager::kListPendingInitialization), texture));

    texture->m_UpdatePeriod = -1.0f;
    // CheckConsistency raises a negative period to 0.
    texture->CheckConsistency();
    EXPECT_EQ(texture->m_UpdatePeriod, 0.0f);
}

TEST(CustomRenderTexture, ZonesConvertToPixelsAndBackExactly)
{
    Made made;
    CustomRenderTexture* texture = made.Texture(256, 128);
    // On a 256 x 128 texture the centre becomes 0.5 * 256 = 128 and 0.25 * 128 = 32, the size 128
    // and 64. The depth is 1, so the z values stay 0.5 and 1. Rotation, pass and swap have no unit
    // and must come through unchanged.
    texture->m_UpdateZones.push_back(Zone(0.5f, 0.25f, 0.5f, 0.5f, 0.5f, 1.0f, 3, true));
    texture->m_UpdateZones.back().rotation = 0.75f;
    texture->m_UpdateZoneSpace = CustomRenderTexture::kZoneSpacePixel;
    texture->ConvertUpdateZones();
    // This reference is read after each of the three conversions, so it counts on
    // ConvertUpdateZones changing the zones in place rather than rebuilding the vector.
    const UpdateZoneInfo& zone = texture->m_UpdateZones[0];
    EXPECT_EQ(zone.updateZoneCenter, Vector3f(128, 32, 0.5f));
    EXPECT_EQ(zone.updateZoneSize, Vector3f(128, 64, 1));
    EXPECT_EQ(zone.rotation, 0.75f);
    EXPECT_EQ(zone.passIndex, 3);
    EXPECT_TRUE(zone.needSwap);
    EXPECT_EQ(texture->m_CurrentUpdateZoneSpace, CustomRenderTexture::kZoneSpacePixel);
    // m_CurrentUpdateZoneSpace already equals m_UpdateZoneSpace, so this call must do nothing.
    // Scaling again would give an x of 128 * 256.
    texture->ConvertUpdateZones();
    EXPECT_EQ(zone.updateZoneCenter, Vector3f(128, 32, 0.5f)) << "same space: unchanged";

    texture->m_UpdateZoneSpace = CustomRenderTexture::kZoneSpaceNormalized;
    texture->ConvertUpdateZones();
    // Exact comparison works because the scale factors, 256 and 128, are powers of two:
    // multiplying and then dividing by them loses no bits of a float.
    EXPECT_EQ(zone.updateZoneCenter, Vector3f(0.5f, 0.25f, 0.5f));
    EXPECT_EQ(zone.updateZoneSize, Vector3f(0.5f, 0.5f, 1.0f));
}

// A batch is a run of neighbouring zones drawn together. It ends when the next zone uses another
// pass, asks for a swap, or would be the 17th. Zones are never reordered to fill a batch, which is
// why passes -1, 1, 1, -1 give three batches and not two.
TEST(CustomRenderTextureManager, ZonesBatchByPassSwapAndTheLimitOf16)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int32_t, bool>> zones; // pass, needSwap
        // Expected zone count of each batch, in drawing order.
        std::vector<int32_t> counts;
    };
    const std::vector<std::pair<int32_t, bool>> seventeen(17, { -1, false });
    std::vector<std::pair<int32_t, bool>> swapInside(3, { -1, false });
    // Only the middle zone swaps. It opens a new batch and the third zone then joins it, hence
    // counts of 1 and 2.
    swapInside[1].second = true;
    const Case cases[] = {
        { "17 zones of one pass", seventeen, { 16, 1 } },
        { "a swap starts a batch with room left", swapInside, { 1, 2 } },
        { "-1 and the shader pass (2) are both the default", { { -1, false }, { 2, false }, { -1, false } }, { 3 } },
        { "another pass starts a batch", { { -1, false }, { 1, false }, { 1, false }, { -1, false } }, { 1, 2, 1 } },
    };
    Made made;
    CustomRenderTexture* texture = made.Texture(64, 64);
    // Makes pass 2 the texture's default, so zones with pass -1 and pass 2 resolve to the same
    // pass and share a batch.
    texture->m_ShaderPass = 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        texture->m_UpdateZones.clear();
        for (const auto& [pass, swap] : c.zones)
            texture->m_UpdateZones.push_back(Zone(0.5f, 0.5f, 0.5f, 1, 1, 1, pass, swap));
        // Rebuilds the batches and per-zone arrays from m_UpdateZones. The same texture serves all
        // cases, so results of the case before must be replaced, not added to.
        CustomRenderTextureManager::RebuildZones(*texture);
        std::vector<int32_t> counts;
        for (const UpdateZoneBatch& batch : texture->m_ZoneBatches)
            counts.push_back(batch.zoneCount);
        EXPECT_EQ(counts, c.counts);
        ASSERT_EQ(texture->m_ZonePrimitiveIDs.size(), c.zones.size());
        // The ids count on across batches instead of restarting in each: with 17 zones the last id
        // is 16, though that zone is alone in the second batch.
        EXPECT_EQ(texture->m_ZonePrimitiveIDs.back(), float(c.zones.size() - 1));
        EXPECT_FALSE(texture->m_ZonesDirty);
    }
    // Reads what the last case left on the texture, whose middle batch is the one with pass 1.
    // Another case added after it would change what this line sees.
    EXPECT_EQ(texture->m_ZoneBatches[1].passIndex, 1);
}

TEST(CustomRenderTextureManager, WithoutZonesOneCoversTheTextureAndWrappedZonesAreDrawnAgain)
{
    Made made;
    CustomRenderTexture* texture = made.Texture(64, 32, 4, kTexDim3D);
    // With m_UpdateZones empty, one zone is made up: centre 0.5 and size 1 when normalised. In
    // pixels the same zone is the middle of 64 x 32 x 4, that is 32, 16, 2, with the full size.
    CustomRenderTextureManager::RebuildZones(*texture);
    ASSERT_EQ(texture->m_ZoneCenters.size(), 1u);
    EXPECT_EQ(texture->m_ZoneCenters[0].x, 0.5f);
    EXPECT_EQ(texture->m_ZoneSizesAndRotations[0].x, 1.0f);
    // Both fields are set together so that no conversion is pending between the stored and the
    // wanted space.
    texture->m_CurrentUpdateZoneSpace = texture->m_UpdateZoneSpace = CustomRenderTexture::kZoneSpacePixel;
    CustomRenderTextureManager::RebuildZones(*texture);
    EXPECT_EQ(texture->m_ZoneCenters[0].x, 32.0f);
    EXPECT_EQ(texture->m_ZoneCenters[0].y, 16.0f);
    EXPECT_EQ(texture->m_ZoneCenters[0].z, 2.0f);
    EXPECT_EQ(texture->m_ZoneSizesAndRotations[0].y, 32.0f);

    // Near the right and top edges (in pixels): copies moved left, down, and both. The reach is
    // measured in the texture's units on both axes, so a pixel-space zone does not wrap on
    // every side.
    texture->m_WrapUpdateZones = true;
    // Half the size is 4, so the zone ends at 60 + 4 = 64 on x, just at the right edge, and at 30
    // + 4 = 34 on y, past the top at 32. It begins at 56 and 26, far from the left and bottom
    // edges. One zone and three copies make four, in the order original, moved in x, moved in y,
    // moved in both.
    texture->m_UpdateZones.push_back(Zone(60, 30, 0, 8, 8, 1));
    CustomRenderTextureManager::RebuildZones(*texture);
    ASSERT_EQ(texture->m_ZoneCenters.size(), 4u);
    EXPECT_EQ(texture->m_ZoneCenters[1].x, 60.0f - 64.0f);
    EXPECT_EQ(texture->m_ZoneCenters[2].y, 30.0f - 32.0f);
    EXPECT_EQ(texture->m_ZoneCenters[3].x, 60.0f - 64.0f);
    EXPECT_EQ(texture->m_ZoneCenters[3].y, 30.0f - 32.0f);
    EXPECT_EQ(texture->m_ZonePrimitiveIDs[3], 0.0f) << "a copy keeps its zone's index";
}

// Covers which faces or slices an update visits. The range is half open, from begin up to but not
// including end. For a volume it runs from the lowest slice start to the highest slice end over
// the zones, cut to the slices the volume has.
TEST(CustomRenderTextureManager, UpdatesDrawTheElementsTheZonesReach)
{
    struct Case
    {
        const char* what;
        // Space 0 reads the zones as normalised and space 1 as pixels.
        int32_t dimension, depth, space;
        std::vector<UpdateZoneInfo> zones;
        int32_t begin, end; // end == begin: nothing drawn
    };
    // Worked for depth 8: z 0.5 and size 0.5 span 0.25 to 0.75, so slices 2 to 6. The two zones
    // cover 0 to 2 and 5 to 7; the answer is a single range, so the gap between them is drawn too.
    // In pixels, 4 with size 2 gives 3 to 5. The zone centred on 1.0 would reach slice 12 and is
    // cut at 8.
    const Case cases[] = {
        { "2D", kTexDim2D, 1, 0, {}, 0, 1 },
        { "cube", kTexDimCube, 1, 0, {}, 0, 6 },
        { "2D array: one element", kTexDim2DArray, 4, 0, {}, 0, 1 },
        { "volume without zones", kTexDim3D, 8, 0, {}, 0, 8 },
        { "depth 8, z 0.5, size 0.5", kTexDim3D, 8, 0, { Zone(0.5f, 0.5f, 0.5f, 1, 1, 0.5f) }, 2, 6 },
        { "two zones: the union", kTexDim3D, 8, 0, { Zone(0.5f, 0.5f, 0.125f, 1, 1, 0.25f), Zone(0.5f, 0.5f, 0.75f, 1, 1, 0.25f) }, 0, 7 },
        { "pixel space", kTexDim3D, 8, 1, { Zone(1, 1, 4, 1, 1, 2) }, 3, 5 },
        { "a zone past the volume draws the slices it has", kTexDim3D, 8, 0, { Zone(0.5f, 0.5f, 1.0f, 1, 1, 1.0f) }, 4, 8 },
        { "a zone of no depth draws nothing", kTexDim3D, 8, 0, { Zone(0.5f, 0.5f, 0.5f, 1, 1, 0.0f) }, 4, 4 },
    };
    Made made;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CustomRenderTexture* texture = made.Texture(16, 16, c.depth, c.dimension);
        texture->m_UpdateZoneSpace = texture->m_CurrentUpdateZoneSpace = c.space;
        texture->m_UpdateZones.assign(c.zones.begin(), c.zones.end());
        // Begins at -1, which no case expects, so an output left unwritten would show.
        int32_t begin = -1, end = -1;
        const bool any = CustomRenderTextureManager::GetUpdateIndexRange(*texture, begin, end);
        EXPECT_EQ(any, c.begin < c.end);
        // When nothing is to be drawn only the return value counts; begin and end are not checked
        // then.
        if (any)
        {
            EXPECT_EQ(begin, c.begin);
            EXPECT_EQ(end, c.end);
        }
    }
}

// RefreshDependencies reads the textures named by a texture's material and records the link on
// both sides by instance id: m_DependsOn on the reader, m_Dependents on the texture read.
// SortByDependencies then orders by those sets, so they must be filled before sorting.
TEST(CustomRenderTextureManager, ATextureIsUpdatedAfterTheTexturesItSamples)
{
    Made made;
    CustomRenderTexture* a = made.Texture(8, 8);
    CustomRenderTexture* b = made.Texture(8, 8);
    CustomRenderTexture* c = made.Texture(8, 8);
    CustomRenderTexture* d = made.Texture(8, 8);
    a->SetMaterial(made.Sampling(b)); // A samples B
    c->SetMaterial(made.Sampling(a)); // C samples A, so B as well
    d->SetMaterial(made.Sampling(d)); // D samples only itself
    for (CustomRenderTexture* texture : { a, b, c, d })
        texture->RefreshDependencies();
    EXPECT_EQ(a->m_DependsOn, std::set<int32_t>{ b->GetInstanceID() });
    EXPECT_EQ(b->m_Dependents, std::set<int32_t>{ a->GetInstanceID() });
    EXPECT_TRUE(d->m_DependsOn.empty()) << "sampling itself is no dependency";
    EXPECT_NE(a->m_MaterialCRC, 0u);

    // The input order c, a, d, b puts both readers ahead of what they read, so leaving the list as
    // it is would fail.
    dynamic_array<CustomRenderTexture*> order(kMemTempAlloc);
    for (CustomRenderTexture* texture : { c, a, d, b })
        order.push_back(texture);
    CustomRenderTextureManager::SortByDependencies(order);
    const auto position = [&order](CustomRenderTexture* texture) { return std::find(order.begin(), order.end(), texture) - order.begin(); };
    EXPECT_LT(position(b), position(a));
    EXPECT_LT(position(a), position(c));
    EXPECT_LT(position(d), position(a)) << "textures sampling none come first";

    // A sampled texture that goes makes its readers refresh, without it.
    a->RefreshDependencies();
    // Destroyed through made so that it is also dropped from its list. Afterwards a must hold no
    // id of b, and its material CRC, non-zero once refreshed, must be back at 0.
    made.Destroy(b);
    EXPECT_TRUE(a->m_DependsOn.empty());
    EXPECT_EQ(a->m_MaterialCRC, 0u);
}

// The two modes are independent and each picks at most one list: 0 the pending list, handled once,
// 1 the every-frame list, 2 neither. The list of all textures holds the texture whatever its
// modes.
TEST(CustomRenderTextureManager, TheModesChooseTheLists)
{
    using M = CustomRenderTextureManager;
    struct Case
    {
        int32_t init, update;
        bool pendingInit, everyFrameInit, pendingUpdate, everyFrameUpdate;
    };
    const Case cases[] = {
        { 0, 0, true, false, true, false },
        { 1, 1, false, true, false, true },
        { 2, 2, false, false, false, false },
    };
    Made made;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "init " << c.init << ", update " << c.update);
        CustomRenderTexture* texture = made.Texture(8, 8);
        texture->m_InitializationMode = c.init;
        texture->m_UpdateMode = c.update;
        texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        M& manager = *GetCustomRenderTextureManagerPtr();
        EXPECT_TRUE(Contains(manager.GetList(M::kListAll), texture));
        EXPECT_EQ(Contains(manager.GetList(M::kListPendingInitialization), texture), c.pendingInit);
        EXPECT_EQ(Contains(manager.GetList(M::kListInitializeEveryFrame), texture), c.everyFrameInit);
        EXPECT_EQ(Contains(manager.GetList(M::kListPendingUpdate), texture), c.pendingUpdate);
        EXPECT_EQ(Contains(manager.GetList(M::kListUpdateEveryFrame), texture), c.everyFrameUpdate);
        // Registering again, or scheduling again, lists it once.
        manager.Register(*texture);
        texture->CheckConsistency();
        EXPECT_EQ(std::count(manager.GetList(M::kListAll).begin(), manager.GetList(M::kListAll).end(), texture), 1);
        // At most one rather than exactly one, as only update mode 0 puts the texture on this list
        // at all.
        EXPECT_LE(std::count(manager.GetList(M::kListPendingUpdate).begin(), manager.GetList(M::kListPendingUpdate).end(), texture), 1);
        made.Destroy(texture);
        // The lists hold raw pointers, so a destroyed texture must leave every one of them or the
        // next Update would follow a dangling pointer. The pointer is only compared here, not read
        // through.
        for (int list = 0; list < M::kListCount; ++list)
            EXPECT_FALSE(Contains(manager.GetList(M::List(list)), texture)) << "list " << list;
    }
}

// Writes a texture, reads the bytes into a new one and writes that again. The single checks name
// the field that went wrong, while the byte comparison at the end also covers fields without a
// check of their own.
TEST(CustomRenderTexture, TheStoredFormReadsBackAndWritesTheSameBytes)
{
    Made made;
    CustomRenderTexture* texture = made.Texture(96, 48, 3, kTexDim3D);
    texture->SetFlags(texture->GetFlags() | RenderTexture::kFlagSRGB); // as loaded, whatever the colour space
    texture->m_InitSource = CustomRenderTexture::kInitSourceMaterial;
    texture->m_InitColor = ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f);
    texture->m_UpdateMode = CustomRenderTexture::kUpdateRealtime;
    texture->m_InitializationMode = CustomRenderTexture::kUpdateOnLoad;
    texture->m_UpdateZoneSpace = texture->m_CurrentUpdateZoneSpace = CustomRenderTexture::kZoneSpacePixel;
    // The numbers all differ, so two fields swapped in reading would show: centre 1, 2, 3, size 4,
    // 5, 6, pass 7.
    texture->m_UpdateZones.push_back(Zone(1, 2, 3, 4, 5, 6, 7, true));
    texture->m_UpdatePeriod = 0.5f;
    texture->m_ShaderPass = 2;
    texture->m_CubemapFaceMask = 5;
    texture->m_DoubleBuffered = true;
    texture->m_WrapUpdateZones = true;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*texture, bytes, 0));

    {
        // Starts as a 1 x 1 texture of the default dimension, so the size, depth and dimension
        // checked below can only have come from the bytes.
        CustomRenderTexture* read = made.Texture(1, 1);
        ASSERT_TRUE(ReadObjectFromVector(*read, bytes, 0));
        EXPECT_EQ(read->GetDataWidth(), 96);
        EXPECT_EQ(read->GetDataHeight(), 48);
        EXPECT_EQ(read->GetImageDepth(), 3);
        EXPECT_EQ(read->GetDimension(), kTexDim3D);
        EXPECT_TRUE(read->GetSRGBReadWrite());
        EXPECT_EQ(read->m_InitSource, CustomRenderTexture::kInitSourceMaterial);
        EXPECT_EQ(read->m_InitColor, texture->m_InitColor);
        EXPECT_EQ(read->m_UpdateMode, CustomRenderTexture::kUpdateRealtime);
        EXPECT_EQ(read->m_InitializationMode, CustomRenderTexture::kUpdateOnLoad);
        EXPECT_EQ(read->m_CurrentUpdateZoneSpace, CustomRenderTexture::kZoneSpacePixel);
        ASSERT_EQ(read->m_UpdateZones.size(), 1u);
        EXPECT_EQ(read->m_UpdateZones[0].updateZoneSize, Vector3f(4, 5, 6));
        EXPECT_EQ(read->m_UpdateZones[0].passIndex, 7);
        EXPECT_TRUE(read->m_UpdateZones[0].needSwap);
        EXPECT_EQ(read->m_UpdatePeriod, 0.5f);
        EXPECT_EQ(read->m_ShaderPass, 2u);
        EXPECT_EQ(read->m_CubemapFaceMask, 5u);
        EXPECT_TRUE(read->m_DoubleBuffered);
        EXPECT_TRUE(read->m_WrapUpdateZones);
        dynamic_array<uint8_t> again(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*read, again, 0));
        EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
}

namespace crtdrawingtests
{
// Records which target each procedural draw and clear went to.
class DrawRecordingDevice : public shadertest::ProgramDevice
{
public:
    // One recorded call: the first colour target with the face and slice bound at that moment.
    // Clears record 0 vertices.
    struct Drawn
    {
        RenderSurfaceBase* target;
        int32_t face, slice, vertices;
    };
    DrawRecordingDevice() : ProgramDevice(kRendererNone) {}
    // Keeps a copy of the binding, since a draw or clear call does not say where it goes. The
    // recorded target is the binding applied last before the call.
    void ApplyRenderTargets(const RenderTargetBinding& binding) override
    {
        ProgramDevice::ApplyRenderTargets(binding);
        m_Current = binding;
    }
    // Only records; the base class is not called, unlike in the two other overrides. Topology and
    // the last argument are not kept.
    void DrawWithoutVertices(PrimitiveTopology, int vertexCount, int) override
    {
        draws.push_back(Drawn{ m_Current.color[0], m_Current.cubemapFace, m_Current.depthSlice, vertexCount });
    }
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        ProgramDevice::Clear(flags, color, depth, stencil);
        clears.push_back(Drawn{ m_Current.color[0], m_Current.cubemapFace, m_Current.depthSlice, 0 });
    }
    std::vector<Drawn> draws, clears;

private:
    RenderTargetBinding m_Current;
};

// Draws through the real manager onto the recording device, so tests can check the order, targets
// and vertex counts of updates without a graphics context.
class CustomRenderTextureDrawing : public testing::Test
{
protected:
    // The device these tests draw on renders to cubes and volumes; a device test run before in
    // the same process may have left the capabilities of a smaller one.
    void SetUp() override
    {
        GraphicsCaps& caps = GetGraphicsCapabilities();
        // Copied before the three changes below, because the capabilities are global and TearDown
        // puts this copy back.
        savedCaps = caps;
        caps.hasRenderToCubemap = true;
        caps.hasRenderTo3D = true;
        caps.hasRenderTo3DOnlyRandomWrite = false;
        environment.reset(new blittest::BlitEnvironment(device, objects));
    }
    void TearDown() override
    {
        // The textures go first, while the environment they were drawn in is still set up. The
        // capabilities are restored last, once nothing made under the changed ones remains in use.
        made.reset();
        environment.reset();
        GetGraphicsCapabilities() = savedCaps;
    }
    // Each call makes a new shader with two empty passes and a material on it. Both come from
    // objects, not from made.
    Material* UpdateMaterial()
    {
        SerializedShader parsed = shadertest::ShaderWith("Test/CustomRenderTextureUpdate", { { shadertest::SimplePass(""), shadertest::SimplePass("") } });
        return objects.MakeMaterial(objects.MakeShader(parsed));
    }
    CustomRenderTexture* Loaded(int32_t init, int32_t update, int32_t dimension = kTexDim2D, int32_t depth = 1)
    {
        CustomRenderTexture* texture = made->Texture(16, 16, depth, dimension);
        texture->SetMaterial(UpdateMaterial());
        texture->m_InitializationMode = init;
        // Modes and material must be set before AwakeAfterLoad, which sorts the texture into the
        // manager's lists by its modes.
        texture->m_UpdateMode = update;
        texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return texture;
    }
    // Passing true runs the update even if the frame count has not moved, so each call stands for
    // a new frame. With false, a second call in the same frame is skipped.
    static void Frame() { GetCustomRenderTextureManagerPtr()->Update(true); }

    GraphicsCaps savedCaps;
    DrawRecordingDevice device;
    shadertest::Objects objects;
    // Declared after device and objects, so it is destroyed before them, as members go in reverse
    // order.
    std::unique_ptr<blittest::BlitEnvironment> environment;
    std::unique_ptr<Made> made{ new Made() };
};

TEST_F(CustomRenderTextureDrawing, ACubeInitialisesAndUpdatesOnlyTheFacesOfItsMask)
{
    CustomRenderTexture* cube = Loaded(CustomRenderTexture::kUpdateOnLoad, CustomRenderTexture::kUpdateOnLoad, kTexDimCube);
    // Bits 0 and 2 are set, so only faces 0 and 2 are cleared and drawn. The mask is changed after
    // loading and still counts, because it is read when the frame runs.
    cube->m_CubemapFaceMask = 0b000101;
    Frame();
    ASSERT_EQ(device.clears.size(), 2u);
    EXPECT_EQ(device.clears[0].face, 0);
    EXPECT_EQ(device.clears[1].face, 2);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].face, 0);
    EXPECT_EQ(device.draws[1].face, 2);
    EXPECT_EQ(device.draws[0].target, cube->GetColorSurface());
    EXPECT_EQ(device.draws[0].vertices, 6) << "one default zone";

    // Both lists were for once: the next frame draws nothing, and a second call in one frame
    // does not run at all.
    device.draws.clear();
    device.clears.clear();
    Frame();
    GetCustomRenderTextureManagerPtr()->Update(false);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_TRUE(device.clears.empty());
}

// The frame count belongs to its time manager: one made anew (a new player run) starts its
// count again, and its first frame still updates though the count equals the last one seen.
TEST_F(CustomRenderTextureDrawing, ATimeManagerMadeAnewAtTheSameFrameCountStillUpdates)
{
    Object* previousTime = FindGameManager(kTimeManagerSlot);
    // Both runs start from a new TimeManager at its default count, so the second sees the number
    // the first ended with. Comparing counts alone would take it for a repeat of the same frame
    // and skip it.
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        TimeManager* time = Object::Produce<TimeManager>();
        time->ResetToDefaults();
        SetGameManager(kTimeManagerSlot, time);
        Loaded(CustomRenderTexture::kUpdateOnLoad, CustomRenderTexture::kUpdateOnLoad);
        device.draws.clear();
        // Called with false so that the check for a repeated frame is in force. The texture of the
        // first run was pending only once, so the second run also draws exactly one.
        GetCustomRenderTextureManagerPtr()->Update(false);
        EXPECT_EQ(device.draws.size(), 1u) << "the run's first frame at count " << time->GetFrameCount();
        // The slot gets its former manager back before time is freed, so it never points at a
        // freed object.
        SetGameManager(kTimeManagerSlot, previousTime);
        Object::DestroyAndFree(time);
    }
}

TEST_F(CustomRenderTextureDrawing, ZonesDrawInBatchesAndVolumeSlicesFollowTheZones)
{
    CustomRenderTexture* volume = Loaded(CustomRenderTexture::kUpdateOnDemand, CustomRenderTexture::kUpdateRealtime, kTexDim3D, 8);
    for (int i = 0; i < 17; ++i)
        volume->m_UpdateZones.push_back(Zone(0.5f, 0.5f, 0.5f, 1, 1, 0.5f));
    // The zones were pushed straight into the field after loading; the flag tells the next frame
    // to rebuild the batches from them.
    volume->m_ZonesDirty = true;
    Frame();
    std::vector<std::pair<int32_t, int32_t>> drawn; // slice, vertices
    for (const DrawRecordingDevice::Drawn& d : device.draws)
        drawn.push_back({ d.slice, d.vertices });
    // A depth of 8 with z 0.5 and size 0.5 gives slices 2 to 5. On each slice 17 zones make
    // batches of 16 and 1, at 6 vertices a zone 96 and 6. All batches of one slice are drawn
    // before the next slice begins.
    const std::vector<std::pair<int32_t, int32_t>> expected = { { 2, 96 }, { 2, 6 }, { 3, 96 }, { 3, 6 }, { 4, 96 }, { 4, 6 }, { 5, 96 }, { 5, 6 } };
    EXPECT_EQ(drawn, expected);
    EXPECT_TRUE(device.clears.empty()) << "initialised only on request";
}

// A stored zone of no number covers no slice of a volume, nor one whose endless start and length
// cancel out (their sum, cast to a slice, was no number); the finite zone beside them still counts.
TEST_F(CustomRenderTextureDrawing, ZonesOfNoNumberOrOfEndlessExtentCoverNoSlice)
{
    CustomRenderTexture* volume = Loaded(CustomRenderTexture::kUpdateOnDemand, CustomRenderTexture::kUpdateRealtime, kTexDim3D, 8);
    const float endless = std::numeric_limits<float>::infinity();
    volume->m_UpdateZones.push_back(Zone(0.5f, 0.5f, -endless, 1, 1, endless));
    volume->m_UpdateZones.push_back(Zone(0.5f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 1, 1, 0.5f));
    // The only zone that counts: 0.375 * 8 = 3 and 0.625 * 8 = 5. If either zone above took part,
    // the range would not be 3 to 5.
    volume->m_UpdateZones.push_back(Zone(0.5f, 0.5f, 0.5f, 1, 1, 0.25f));
    int32_t begin = 0, end = 0;
    EXPECT_TRUE(CustomRenderTextureManager::GetUpdateIndexRange(*volume, begin, end));
    EXPECT_EQ(begin, 3);
    EXPECT_EQ(end, 5);
}

TEST_F(CustomRenderTextureDrawing, ARealtimeTextureWithAPeriodUpdatesOnceItsTimeHasAccumulated)
{
    struct Case
    {
        float accumulated;
        bool updates;
    };
    // Reaching the period exactly is enough. At 0.75 the accumulator goes to 0 and not to the 0.25
    // left over, so surplus time is dropped.
    const Case cases[] = { { 0.49f, false }, { 0.5f, true }, { 0.75f, true } };
    CustomRenderTexture* texture = Loaded(CustomRenderTexture::kUpdateOnDemand, CustomRenderTexture::kUpdateRealtime);
    texture->m_UpdatePeriod = 0.5f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.accumulated);
        device.draws.clear();
        texture->m_TimeAccumulator = c.accumulated; // no time manager: the frame adds nothing
        Frame();
        EXPECT_EQ(device.draws.size(), c.updates ? 1u : 0u);
        EXPECT_EQ(texture->m_TimeAccumulator, c.updates ? 0.0f : c.accumulated);
    }
}

TEST_F(CustomRenderTextureDrawing, ATextureSamplingAnotherIsUpdatedAfterIt)
{
    // Registered (and listed) before the texture it samples.
    CustomRenderTexture* a = made->Texture(16, 16);
    CustomRenderTexture* b = Loaded(CustomRenderTexture::kUpdateOnDemand, CustomRenderTexture::kUpdateRealtime);
    Material* samplesB = UpdateMaterial();
    // The dependency is found through this material property; nothing else links a to b.
    samplesB->GetSavedProperties().m_TexEnvs[FastPropertyName::IndexOf("_MainTex")].m_Texture = PPtr<Texture>(b);
    a->SetMaterial(samplesB);
    a->m_InitializationMode = CustomRenderTexture::kUpdateOnDemand;
    a->m_UpdateMode = CustomRenderTexture::kUpdateRealtime;
    // b first in the every-frame list, then a: reorder so a would come first unsorted.
    GetCustomRenderTextureManagerPtr()->Unregister(*b);
    a->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    b->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // The second frame shows that the order holds without anything being loaded again.
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        device.draws.clear();
        Frame();
        ASSERT_EQ(device.draws.size(), 2u);
        EXPECT_EQ(device.draws[0].target, b->GetColorSurface());
        EXPECT_EQ(device.draws[1].target, a->GetColorSurface());
    }
}

// A new (or recovered) device runs its creation list: every texture initialises again and every
// one not updated each frame updates again, once, at the next frame.
TEST_F(CustomRenderTextureDrawing, ANewDeviceInitialisesAndUpdatesEveryTextureAgain)
{
    CustomRenderTexture* once = Loaded(CustomRenderTexture::kUpdateOnLoad, CustomRenderTexture::kUpdateOnLoad);
    CustomRenderTexture* onDemand = Loaded(CustomRenderTexture::kUpdateOnDemand, CustomRenderTexture::kUpdateOnDemand);
    CustomRenderTexture* realtime = Loaded(CustomRenderTexture::kUpdateOnDemand, CustomRenderTexture::kUpdateRealtime);
    // Sorted on both sides because the order of unrelated textures does not matter here.
    // Duplicates are kept, so a texture drawn twice would still fail the comparison.
    auto targets = [](const std::vector<DrawRecordingDevice::Drawn>& drawn) {
        std::vector<RenderSurfaceBase*> out;
        for (const DrawRecordingDevice::Drawn& d : drawn)
            out.push_back(d.target);
        std::sort(out.begin(), out.end());
        return out;
    };
    auto sorted = [](std::vector<RenderSurfaceBase*> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    Frame();
    // Only once asked to be initialised on load. On demand means neither a clear nor a draw, and
    // the realtime texture is drawn without having been cleared.
    EXPECT_EQ(targets(device.clears), sorted({ once->GetColorSurface() }));
    EXPECT_EQ(targets(device.draws), sorted({ once->GetColorSurface(), realtime->GetColorSurface() }));

    // Stands in for the making of a new device by running its creation callbacks; the recording
    // device itself stays the same.
    g_GfxDeviceCreatedCallbacks.Invoke();
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        device.clears.clear();
        device.draws.clear();
        Frame();
        if (frame == 0)
        {
            EXPECT_EQ(targets(device.clears), sorted({ once->GetColorSurface(), onDemand->GetColorSurface(), realtime->GetColorSurface() }));
            EXPECT_EQ(targets(device.draws), sorted({ once->GetColorSurface(), onDemand->GetColorSurface(), realtime->GetColorSurface() }))
                << "the realtime texture once, not twice";
        }
        else
        {
            // The extra work was for one frame: from here on only the realtime texture is drawn.
            EXPECT_TRUE(device.clears.empty());
            EXPECT_EQ(targets(device.draws), sorted({ realtime->GetColorSurface() }));
        }
    }
}

namespace
{
// The clock the player loop reads in the test below. At namespace scope the lambda can reach it
// without a capture, and the test moves it by hand.
double s_LoopClock = 0.0;
}

// One frame of the core player loop on headless OpenGL ES 3: slot 80 initialises a texture
// loaded with initialisation once after load, and its pixels hold the initial colour.
TEST(CustomRenderTextureGLES, SlotEightyInitialisesATextureOnItsFirstFrame)
{
    GFX_REQUIRE_EGL();
    Made made;
    gfxtest::DeviceScope scope(3);
    if (scope.Device() == nullptr)
        GTEST_SKIP() << "no OpenGL ES 3 context";
    // Callbacks, services, clock and time manager are global to the process; these copies go back
    // at the end of the test.
    const PlayerLoopCallbacks savedCallbacks = GetPlayerLoopCallbacks();
    const PlayerLoopServices savedServices = GetPlayerLoopServices();
    SetElapsedSecondsFunction([] { return s_LoopClock; });
    s_LoopClock = 1.0;
    TimeManager time(kMemDefault);
    time.ResetToDefaults();
    SetGameManager(kTimeManagerSlot, &time);
    // Emptied first so that only the core callbacks run, not those registered by others in the
    // process.
    GetPlayerLoopCallbacks().Clear();
    RegisterCorePlayerLoopCallbacks();
    GetPlayerLoopCallbacks()[kPlayerLoopMemoryFrameMaintenance] = nullptr; // the process's allocators are not this test's
    PlayerLoopServices services;
    // This service is how the player loop reaches the custom render textures; the test never calls
    // their manager itself.
    services.renderTargetsFrameUpdate = &UpdateCustomRenderTexturesForFrame;
    SetPlayerLoopServices(services);
    SetIsRenderingFrame(true);

    CustomRenderTexture* texture = made.Texture(64, 64);
    texture->m_InitColor = ColorRGBA(0, 0, 1, 1);
    texture->m_InitializationMode = CustomRenderTexture::kUpdateOnLoad;
    // Realtime, but without a material: the update in the same frame must leave the initial colour
    // in place.
    texture->m_UpdateMode = CustomRenderTexture::kUpdateRealtime;
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Moves the clock on by a sixtieth of a second, so the loop sees time pass since the time
    // manager was reset.
    s_LoopClock += 1.0 / 60.0;
    PlayerLoop();

    ASSERT_TRUE(texture->IsCreated());
    Texture2D* read = Object::Produce<Texture2D>();
    ASSERT_TRUE(read->InitTexture(64, 64, kTexFormatRGBA32, 0));
    // ReadPixels reads from the active render texture, so this one must be active for the copy and
    // is released again right after it.
    RenderTexture::SetActive(texture);
    read->ReadPixels(0, 0, 0, 64, 64, 0, 0, false, false);
    RenderTexture::SetActive(nullptr);
    std::vector<Color32> pixels(64 * 64);
    ASSERT_TRUE(read->GetPixels32(0, pixels.data(), pixels.size()));
    // Samples the first pixel, one inside (row 32, column 17) and the last. Blue 1.0 is stored as
    // 255 in eight bits.
    for (size_t i : { size_t(0), size_t(64 * 32 + 17), pixels.size() - 1 })
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(pixels[i].r, 0);
        EXPECT_EQ(pixels[i].g, 0);
        EXPECT_EQ(pixels[i].b, 255);
        EXPECT_EQ(pixels[i].a, 255);
    }
    Object::DestroyAndFree(read);

    GetPlayerLoopCallbacks() = savedCallbacks;
    SetPlayerLoopServices(savedServices);
    // time is a local variable, so the slot must let go of its address before the test returns.
    SetGameManager(kTimeManagerSlot, nullptr);
    SetElapsedSecondsFunction(nullptr);
}

namespace
{
// The texture's pixels read back through a 2D texture of its size.
std::vector<Color32> ReadCustomTexture(CustomRenderTexture& texture)
{
    const int32_t w = texture.GetDataWidth(), h = texture.GetDataHeight();
    Texture2D* read = Object::Produce<Texture2D>();
    std::vector<Color32> pixels(static_cast<size_t>(w * h));
    // If the 2D texture cannot be set up the read is skipped; the result still has w * h entries,
    // and the temporary texture is freed either way.
    if (read->InitTexture(w, h, kTexFormatRGBA32, 0))
    {
        RenderTexture::SetActive(&texture);
        read->ReadPixels(0, 0, 0, w, h, 0, 0, false, false);
        RenderTexture::SetActive(nullptr);
        read->GetPixels32(0, pixels.data(), pixels.size());
    }
    Object::DestroyAndFree(read);
    return pixels;
}
} // namespace

// A texture initialised once on one device holds its initial colour again on the device made
// after it: the new device's creation list re-initialises every texture, whose surfaces went
// with the old device.
TEST(CustomRenderTextureGLES, ANewDeviceInitialisesTheTexturesAgain)
{
    GFX_REQUIRE_EGL();
    // Outlives the first device scope below: the same texture object must be seen on both devices.
    Made made;
    CustomRenderTexture* texture = made.Texture(16, 16);
    texture->m_InitColor = ColorRGBA(0, 0, 1, 1);
    texture->m_InitializationMode = CustomRenderTexture::kUpdateOnLoad;
    // On demand means no update is drawn, so blue pixels can only come from the initialisation.
    texture->m_UpdateMode = CustomRenderTexture::kUpdateOnDemand;
    // Counts the wrong pixels and checks the sum, so a failure reports one number instead of up to
    // 256 messages.
    auto expectBlue = [&texture]() {
        size_t wrong = 0;
        for (const Color32& p : ReadCustomTexture(*texture))
            if (p.r != 0 || p.g != 0 || p.b != 255 || p.a != 255)
                ++wrong;
        EXPECT_EQ(wrong, 0u);
    };
    {
        // The block ends the first device's life at its closing brace, before the second one is
        // made.
        gfxtest::DeviceScope scope(3);
        if (scope.Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context";
        texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        GetCustomRenderTextureManagerPtr()->Update(true);
        ASSERT_TRUE(texture->IsCreated());
        SCOPED_TRACE("the first device");
        expectBlue();
    }
    EXPECT_FALSE(texture->IsCreated()) << "the surfaces went with the device";
    gfxtest::DeviceScope scope(3);
    // An assertion and not a skip: the first scope has shown that a context can be had here.
    ASSERT_NE(scope.Device(), nullptr);
    // AwakeAfterLoad is not called again, and the one-time initialisation was used up on the first
    // device. The colour can only return if making this device put the texture back on the pending
    // list.
    GetCustomRenderTextureManagerPtr()->Update(true);
    ASSERT_TRUE(texture->IsCreated());
    SCOPED_TRACE("the next device");
    expectBlue();
}

} // namespace crtdrawingtests
