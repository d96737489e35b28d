/*
 * Checks the texture pool on its own and then through a Metal device that draws its records from
 * the process-wide pool. The first test drives a local pool through filling, reuse, refusal and
 * clearing; the second compares the number of records in use around a device's lifetime. The last
 * two follow native textures behind the records, where references and autorelease scopes decide
 * how long a found texture lives. The device tests build on MetalDeviceScope, which also expects
 * no validation errors when it is destroyed.
 */
#include "Runtime/GfxDevice/metal/MetalTexturePool.h"

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalTestDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

TEST(MetalTexturePool, PagesHold255RecordsAndFreedRecordsAreReusedFirst)
{
    metal::TexturePool pool;
    std::vector<TextureMetal*> records;
    std::set<TextureMetal*> distinct;
    for (uint32_t i = 0; i < metal::TexturePool::kRecordsPerPage; ++i)
    {
        TextureMetal* r = pool.Allocate();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 16, 0u);
        EXPECT_EQ(r->texture, nullptr);
        // The previous occupant's bytes (a free record keeps its next index in byte 0) are gone.
        for (uint8_t b : r->samplerKey)
            EXPECT_EQ(b, 0);
        // A mark in each record lets the reuse check below show that old contents are wiped.
        r->samplerKey[5] = 0xAB;
        records.push_back(r);
        distinct.insert(r);
    }
    EXPECT_EQ(distinct.size(), records.size());
    EXPECT_EQ(pool.PageCount(), 1u);
    EXPECT_EQ(pool.FreeCount(), 0u);

    TextureMetal* second = pool.Allocate(); // the first page is full: a second is chained
    EXPECT_EQ(pool.PageCount(), 2u);
    // The full first page adds nothing; the second has 254 left after one allocation.
    EXPECT_EQ(pool.FreeCount(), metal::TexturePool::kRecordsPerPage - 1);

    // Records go back to their own page and come out again last-in first-out.
    EXPECT_TRUE(pool.Free(records[7]));
    EXPECT_TRUE(pool.Free(records[200]));
    // Both pages have room here, but the frees just above made the first page the last used one,
    // so the slot comes from there and not from the second page.
    EXPECT_EQ(pool.Allocate(), records[200]);
    TextureMetal* again = pool.Allocate();
    EXPECT_EQ(again, records[7]);
    EXPECT_EQ(again->samplerKey[5], 0);

    // What is not a record of this pool is refused and changes nothing.
    TextureMetal outside;
    const size_t before = pool.FreeCount();
    EXPECT_FALSE(pool.Free(&outside));
    // This address lies inside a page but 4 bytes into a slot, so the pool's stride check refuses
    // it.
    EXPECT_FALSE(pool.Free(reinterpret_cast<TextureMetal*>(reinterpret_cast<unsigned char*>(records[3]) + 4)));
    EXPECT_FALSE(pool.Free(nullptr));
    EXPECT_EQ(pool.FreeCount(), before);

    EXPECT_TRUE(pool.Free(second));
    // Slots 7 and 200 are taken again, so the 255 free slots are the whole second page.
    EXPECT_EQ(pool.FreeCount(), metal::TexturePool::kRecordsPerPage);
    pool.Clear();
    EXPECT_EQ(pool.PageCount(), 0u);
}

TEST(MetalTexturePool, TheDeviceTakesItsRecordsFromThePoolAndGivesThemBack)
{
    mtl::AutoreleasePool autorelease;
    metal::TexturePool& pool = metal::GetTexturePool();
    // Making the map here, before the device, keeps MetalDeviceScope from owning it; the map then
    // outlives the device, which the checks after the scope need.
    const bool ownsMap = GetTextureIdMapTable() == nullptr;
    if (ownsMap)
        CreateTextureIdMap();
    const size_t freeBefore = pool.FreeCount(), pagesBefore = pool.PageCount();
    const uint8_t texel[4] = { 1, 2, 3, 4 };
    const TextureID kept = CreateTextureIDGlobal(), deleted = CreateTextureIDGlobal();
    {
        metaltesting::MetalDeviceScope device;
        device->UploadTexture2D(kept, kTexDim2D, texel, 4, 1, 1, 4, 1, 0, 0, kTexColorSpaceLinear);
        device->SetTextureSampling(kept, kTexDim2D, kTexFilterTrilinear, kTexWrapClamp, kTexWrapClamp, kTexWrapClamp, 8, 0, true,
                                   kTexColorSpaceLinear, 2);
        device->UploadTexture2D(deleted, kTexDim2D, texel, 4, 1, 1, 4, 1, 0, 0, kTexColorSpaceLinear);
        // Pages times 255 minus free slots gives the records in use, and stays right when the pool
        // grows: one record on one new page is 255 - 254 = 1.
        const size_t inUse = pool.PageCount() * metal::TexturePool::kRecordsPerPage - pool.FreeCount();
        EXPECT_GE(inUse, 2u);
        device->DeleteTexture(deleted);
        EXPECT_EQ(QueryTextureRecord(deleted), nullptr);
        EXPECT_EQ(pool.PageCount() * metal::TexturePool::kRecordsPerPage - pool.FreeCount(), inUse - 1);

        // A second texture under the same ID replaces the first and keeps the sampler bytes.
        TextureMetal* record = QueryTextureRecordAs<TextureMetal>(kept);
        ASSERT_NE(record, nullptr);
        const uint8_t sampler[8] = { record->samplerKey[0], record->samplerKey[1], record->samplerKey[2], record->samplerKey[3],
                                     record->samplerKey[4], record->samplerKey[5], record->samplerKey[6], record->samplerKey[7] };
        // The test holds its own reference to this texture and gives it up with Release at the end
        // of the scope.
        mtl::Texture* other = device.Native()->NewTextureWithDescriptor(mtl::TextureDescriptor());
        device->AdoptNativeTexture(kept, static_cast<mtl::Object*>(other), kTexDim2D);
        EXPECT_EQ(QueryTextureRecordAs<TextureMetal>(kept), record);
        EXPECT_EQ(device->GetNativeTextureHandle(kept), static_cast<void*>(static_cast<mtl::Object*>(other)));
        EXPECT_EQ(std::memcmp(record->samplerKey, sampler, 8), 0);
        // Fixed values show that the sampling was really stored; the comparison above would also
        // pass on bytes that had stayed zero.
        EXPECT_EQ(record->samplerKey[6], 8);
        EXPECT_EQ(record->samplerKey[7] & 1, 1);
        other->Release();
    }
    // The device went while the map stayed: its records left the map and went back to the pool.
    EXPECT_EQ(QueryTextureRecord(kept), nullptr);
    EXPECT_EQ(pool.PageCount() * metal::TexturePool::kRecordsPerPage - pool.FreeCount(),
              pagesBefore * metal::TexturePool::kRecordsPerPage - freeBefore);
    if (ownsMap)
        DestroyTextureIdMap();
}

// A found texture is the caller's until its pool drains, even when the ID goes meanwhile.
TEST(GfxDeviceMetalTextures, AFoundTextureOutlivesItsIDUntilThePoolDrains)
{
    // Declared before the device, so it drains after the device is destroyed.
    mtl::AutoreleasePool outer;
    metaltesting::MetalDeviceScope device;
    const TextureID id = CreateTextureIDGlobal();
    EXPECT_EQ(device->FindTexture(id), nullptr);
    device->CreatePlaceholderTexture(id);
    mtl::Texture* registered = QueryTextureRecordAs<TextureMetal>(id)->texture;
    // The count is taken as a baseline because the placeholder texture can have other owners.
    const int held = registered->RetainCount();
    {
        mtl::AutoreleasePool inner;
        mtl::Texture* found = device->FindTexture(id);
        EXPECT_EQ(found, registered);
        EXPECT_EQ(found->RetainCount(), held + 1);
        // Deleting takes away the record's reference while the autoreleased one remains, so the
        // count goes from held + 1 back to held.
        device->DeleteTexture(id);
        EXPECT_EQ(found->RetainCount(), held) << "the pool's reference keeps it alive";
    }
    EXPECT_EQ(device->FindTexture(id), nullptr);
}

TEST(GfxDeviceMetalTextures, PlaceholderIDsShareOneSmallTexture)
{
    mtl::AutoreleasePool pool;
    metaltesting::MetalDeviceScope device;
    const TextureID first = CreateTextureIDGlobal(), second = CreateTextureIDGlobal();
    device->CreatePlaceholderTexture(first);
    device->CreatePlaceholderTexture(second);
    TextureMetal* a = QueryTextureRecordAs<TextureMetal>(first);
    TextureMetal* b = QueryTextureRecordAs<TextureMetal>(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a->texture, nullptr);
    // Two records, one native texture: the pointers themselves must match, not just size and
    // format.
    EXPECT_EQ(a->texture, b->texture);
    EXPECT_EQ(a->texture->Width(), 4u);
    EXPECT_EQ(a->texture->GetPixelFormat(), mtl::PixelFormatRGBA8Unorm);
    const uint8_t sampler[8] = { 0, 0, 0, 0, 1, 1, 1, 0 };
    EXPECT_EQ(std::memcmp(a->samplerKey, sampler, 8), 0);
    // Deleting one ID leaves the other's texture in place.
    device->DeleteTexture(first);
    EXPECT_EQ(QueryTextureRecord(first), nullptr);
    EXPECT_EQ(QueryTextureRecordAs<TextureMetal>(second)->texture->Width(), 4u);
    device->DeleteTexture(second);
}
