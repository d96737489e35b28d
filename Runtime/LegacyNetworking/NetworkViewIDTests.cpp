/*
 * Checks the packed and text forms of view IDs and the batch arithmetic of the allocator. The ID
 * tests are mostly tables of values on both sides of a format limit, run through the real
 * BitStream. The allocator test sets up a client and a server separately, because FindOwner takes
 * a different path for each.
 */
#include "Runtime/LegacyNetworking/NetworkViewID.h"

#include <gtest/gtest.h>

#include <string>

using netkit::BitStream;

TEST(NetworkViewID, CompactFormsTakeSixteenOrThirtyTwoBitsAndRoundTrip)
{
    struct Case
    {
        NetworkViewID id;
        size_t bits;
    };
    // The pairs sit on the edges of the short forms: scene prefix 15 against 16, scene ID 1023
    // against 1024, allocated ID 16383 against 16384. The largest values of the long forms are
    // included too.
    const Case cases[] = {
        { NetworkViewID::Scene(15, 1023), 16 },
        { NetworkViewID::Scene(16, 1023), 32 },
        { NetworkViewID::Scene(0, 1024), 32 },
        { NetworkViewID::Scene(0x7FFF, 0x3FFF), 32 },
        { NetworkViewID::Allocated(0), 16 },
        { NetworkViewID::Allocated(16383), 16 },
        { NetworkViewID::Allocated(16384), 32 },
        { NetworkViewID::Allocated(0x1FFFFFFF), 32 },
    };
    for (const Case& c : cases)
    {
        char text[128];
        c.id.ToString(text);
        SCOPED_TRACE(text);
        BitStream s;
        ASSERT_TRUE(WriteViewIDCompact(c.id, s));
        EXPECT_EQ(c.bits, s.GetNumberOfBitsUsed());
        // Starts from an ID that is not in the table, so a read that changed nothing could not
        // pass.
        NetworkViewID back = NetworkViewID::Allocated(99);
        ASSERT_TRUE(ReadViewIDCompact(back, s));
        EXPECT_EQ(c.id, back);
    }
    // Beyond every form: refused, nothing written.
    for (const NetworkViewID& id : { NetworkViewID::Allocated(0x20000000), NetworkViewID::Scene(0x8000, 1), NetworkViewID::Scene(0, 0x4000) })
    {
        // Each of these IDs is one past a limit: 2^29 for allocated IDs, 0x8000 for the prefix and
        // 0x4000 for the scene ID.
        BitStream s;
        EXPECT_FALSE(WriteViewIDCompact(id, s));
        EXPECT_EQ(0u, s.GetNumberOfBitsUsed());
    }
}

TEST(NetworkViewID, ReaderWithTooFewBitsFailsWithTheIDZeroed)
{
    struct Case
    {
        const char* name;
        uint64_t bits;
        int count;
        bool ok;
        NetworkViewID expected;
    };
    // The 29-bit case passes the first 16-bit check, then fails because 27 bits remain after the
    // two size bits and 30 are needed. In the last two cases the third bit alone decides between
    // allocated and scene.
    const Case cases[] = {
        { "15 bits", 0x1FFF, 15, false, NetworkViewID() },
        { "long form cut at 29 bits", uint64_t(0x5) << 26, 29, false, NetworkViewID() },
        { "64-bit form: typed, no payload", uint64_t(0x7) << 61, 64, true, NetworkViewID::Allocated(0) },
        { "64-bit scene form", uint64_t(0x6) << 61, 64, true, NetworkViewID::Scene(0, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitStream s;
        s.WriteBits(c.bits, c.count);
        // Non-zero at the start, so the comparison shows that the reader clears the ID even when
        // it fails.
        NetworkViewID id = NetworkViewID::Scene(3, 4);
        EXPECT_EQ(c.ok, ReadViewIDCompact(id, s));
        EXPECT_EQ(c.expected, id);
    }
}

TEST(NetworkViewID, TextForms)
{
    char text[128];
    // Scene takes the prefix first, but the text shows the ID first.
    NetworkViewID::Scene(2, 7).ToString(text);
    EXPECT_EQ(std::string("SceneID: 7 Level Prefix: 2"), text);
    NetworkViewID::Allocated(150).ToString(text);
    EXPECT_EQ(std::string("AllocatedID: 150"), text);
}

TEST(ViewIDAllocator, OwnersFollowTheBatches)
{
    ViewIDAllocator client;
    client.Initialize(50, 100, 0, 4);
    client.AddBatch(3);
    struct Case
    {
        NetworkViewID id;
        int32_t owner;
    };
    // Batch 3 spans 150 to 199, so 149 and 200 fall to the server player. The scene ID 160 lies
    // inside that span and still belongs to the server, because the type is tested before the
    // number.
    const Case clientCases[] = {
        { NetworkViewID::Allocated(149), 0 }, { NetworkViewID::Allocated(150), 4 }, { NetworkViewID::Allocated(199), 4 },
        { NetworkViewID::Allocated(200), 0 }, { NetworkViewID::Scene(1, 160), 0 },
    };
    for (const Case& c : clientCases)
    {
        SCOPED_TRACE(c.id.m_ID);
        EXPECT_EQ(c.owner, client.FindOwner(c.id));
    }
    NetworkViewID id;
    ASSERT_TRUE(client.AllocateViewID(id));
    EXPECT_EQ(NetworkViewID::Allocated(150), id);

    ViewIDAllocator server;
    server.Initialize(50, 100, 0, 0);
    // (100 - 1) / 50 + 1 = 2 batches cover the minimum of 100 IDs.
    EXPECT_EQ(2u, server.InitialBatchCount());
    EXPECT_EQ(0u, server.AllocateBatch(0));
    EXPECT_EQ(1u, server.AllocateBatch(7));
    // 99 / 50 = 1, the batch given to player 7. ID 100 would be batch 2, and only two have been
    // handed out.
    EXPECT_EQ(7, server.FindOwner(NetworkViewID::Allocated(99)));
    EXPECT_EQ(0, server.FindOwner(NetworkViewID::Allocated(10)));
    EXPECT_EQ(-1, server.FindOwner(NetworkViewID::Allocated(100))) << "beyond the handed-out batches";

    ViewIDAllocator noBatchSize;
    noBatchSize.Initialize(0, 100, 0, 0);
    noBatchSize.AllocateBatch(5);
    EXPECT_EQ(5, noBatchSize.FindOwner(NetworkViewID::Allocated(1234))) << "batch size 0 maps to batch 0";
}
