#include "Runtime/Core/Identifiers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(IdentifiersTest, HexTextsOrderNibblesAsDocumented)
{
    struct Case
    {
        uint8_t bytes[16];
        const char* uuidText;
        const char* hashText;
    };
    const Case cases[] = {
        { { 0x12, 0x34 }, "21430000000000000000000000000000", "12340000000000000000000000000000" },
        { { 0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F }, "ba0000000000000000000000000000f0", "ab00000000000000000000000000000f" },
        { { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF },
          "ffffffffffffffffffffffffffffffff", "ffffffffffffffffffffffffffffffff" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hashText);
        OrvexUUID uuid;
        std::memcpy(uuid.words, c.bytes, 16);
        EXPECT_EQ(UUIDToHexString(uuid), c.uuidText);
        const core::string hash = HashToHexString(c.bytes);
        EXPECT_EQ(hash, c.hashText);
        EXPECT_EQ(hash.get_memory_label(), kMemString);
    }
}

TEST(IdentifiersTest, GeneratedUUIDsAreRandomVersion4)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        OrvexUUID uuid;
        GenerateUUID(uuid);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(uuid.words);
        EXPECT_EQ(bytes[6] >> 4, 4);          // version 4
        EXPECT_EQ(bytes[8] & 0xC0, 0x80);     // RFC 4122 variant
        const core::string text = UUIDToHexString(uuid);
        EXPECT_EQ(text.size(), 32u);
        seen.insert(text.c_str());
    }
    EXPECT_EQ(seen.size(), 64u);
}
