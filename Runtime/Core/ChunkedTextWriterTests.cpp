// The chunked writer: chunk boundaries and the number appends.
#include "Runtime/Core/ChunkedTextWriter.h"

#include <gtest/gtest.h>

#include <string>

TEST(ChunkedTextWriter, AppendsFillWholeChunksAndComeBackInOrder)
{
    ChunkedTextWriter writer(kMemTempAlloc);
    writer.Append("", 0);
    EXPECT_EQ(writer.ChunkCount(), 0u);
    std::string expected;
    for (size_t i = 0; i < ChunkedTextWriter::kChunkSize; ++i)
        expected.push_back(static_cast<char>('a' + i % 26));
    writer.Append(expected.c_str(), expected.size());
    EXPECT_EQ(writer.ChunkCount(), 1u);
    writer.Append("!");
    expected += "!";
    EXPECT_EQ(writer.ChunkCount(), 2u);
    // A piece larger than a chunk is split over as many as it needs.
    const std::string big(1300, 'x');
    writer.Append(big.c_str(), big.size());
    expected += big;
    EXPECT_EQ(writer.Size(), expected.size());
    EXPECT_EQ(std::string(writer.ToString().c_str(), writer.Size()), expected);
}

TEST(ChunkedTextWriter, NumbersAreWrittenAsPrintfWritesThem)
{
    ChunkedTextWriter writer(kMemTempAlloc);
    writer.Append(int32_t(-2147483647 - 1)).Append(" ").Append(int32_t(0)).Append(" ").Append(uint32_t(4294967295u)).Append(" ").Append(int32_t(42));
    EXPECT_STREQ("-2147483648 0 4294967295 42", writer.ToString().c_str());
}
