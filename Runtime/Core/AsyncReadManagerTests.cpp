/*
 * These tests run real reads on small files in a temporary directory made for each test. They
 * follow a command from never issued to done or failed, through the worker and through the
 * synchronous path, and check the file cache by the paths it reports. Each test builds its own
 * manager, so no cached file carries over from one test to the next.
 */
#include "Runtime/Core/AsyncReadManager.h"

#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace asyncreadmanager_tests
{
class AsyncReadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char name[] = "/tmp/orvex-asyncread-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        m_Root = name;
    }
    // The test's own manager is a local of the test body, so it has closed its files before the
    // directory is deleted.
    void TearDown() override { DeletePathRecursive(m_Root); }
    core::string MakeFile(const std::string& name, const std::string& content)
    {
        const core::string path = JoinPath(m_Root.view(), name.c_str());
        WriteBytesToFile(content.data(), content.size(), path);
        return path;
    }
    core::string m_Root;
};

// Leaves status and cancelled alone, so a fresh command stays never issued until it reaches the
// manager.
void Prepare(AsyncReadCommand& command, const core::string& path, uint64_t offset, uint64_t size, void* buffer)
{
    command.path = path;
    command.offset = offset;
    command.size = size;
    command.buffer = buffer;
}
} // namespace asyncreadmanager_tests

using namespace asyncreadmanager_tests;

TEST_F(AsyncReadManagerTest, ReadsRangesAndReportsFailures)
{
    const core::string path = MakeFile("data", "0123456789");
    AsyncReadManager manager;
    struct Case
    {
        const char* name;
        uint64_t offset;
        uint64_t size;
        bool missing;
        int32_t status;
        // Null when the read should fail; the buffer is then not compared.
        const char* bytes;
    };
    // The file holds ten bytes: offset 2 with size 4 gives "2345", while offset 8 leaves only 2 of
    // the 4 bytes asked for.
    const Case cases[] = {
        { "middle", 2, 4, false, kAsyncReadDone, "2345" },
        { "past the end", 8, 4, false, kAsyncReadFailed, nullptr },
        { "missing file", 0, 1, true, kAsyncReadFailed, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the message count below belongs to that case alone.
        LogCapture capture;
        char buffer[8] = {};
        AsyncReadCommand command;
        Prepare(command, c.missing ? JoinPath(m_Root.view(), "nothing") : path, c.offset, c.size, buffer);
        // A command not yet issued says so, and waiting on it returns at once.
        EXPECT_EQ(kAsyncReadNeverIssued, command.status.load());
        manager.WaitForCompletion(command);
        manager.Request(command);
        manager.WaitForCompletion(command);
        EXPECT_EQ(c.status, command.status.load());
        if (c.bytes != nullptr)
        {
            EXPECT_EQ(std::string(c.bytes), std::string(buffer, c.size));
        }
        // Only a failed open logs this message; the read past the end fails without it.
        EXPECT_EQ(c.missing ? 1u : 0u, capture.Count("Could not open file "));
        // Waiting on a finished command returns at once.
        manager.WaitForCompletion(command);
    }
}

TEST_F(AsyncReadManagerTest, CancelledCommandsFailWithoutReading)
{
    const core::string path = MakeFile("data", "abcdef");
    AsyncReadManager manager;
    // The x bytes are a marker: had the worker read the file, they would have become "abcd".
    char buffer[4] = { 'x', 'x', 'x', 'x' };
    AsyncReadCommand command;
    Prepare(command, path, 0, 4, buffer);
    // Set before the request, so the worker is certain to see it when it takes the command.
    command.cancelled.store(true);
    manager.Request(command);
    manager.WaitForCompletion(command);
    EXPECT_EQ(kAsyncReadFailed, command.status.load());
    EXPECT_EQ(std::string("xxxx"), std::string(buffer, 4));
}

TEST_F(AsyncReadManagerTest, OpenFilesAreCachedAndTheLeastRecentlyUsedIsEvicted)
{
    AsyncReadManager manager;
    std::vector<core::string> paths;
    // Eleven files are one more than the cache has slots. Each holds at least eight bytes, so the
    // 7-byte reads below are complete.
    for (int i = 0; i < 11; ++i)
        paths.push_back(MakeFile("file" + std::to_string(i), "content" + std::to_string(i)));
    char buffer[8];
    for (const core::string& path : paths)
    {
        AsyncReadCommand command;
        Prepare(command, path, 0, 7, buffer);
        // Synchronous reads keep the order of use fixed, and the eviction order depends on it.
        manager.ReadSynchronously(command);
        ASSERT_EQ(kAsyncReadDone, command.status.load());
    }
    std::vector<core::string> cached = manager.GetCachedPaths();
    EXPECT_EQ(0, std::count(cached.begin(), cached.end(), paths[0])); // the eleventh evicted the first
    EXPECT_EQ(1, std::count(cached.begin(), cached.end(), paths[10]));

    // Reading the first file again is the twelfth use. The second file now has the oldest stamp,
    // 2, so its slot is the one taken.
    AsyncReadCommand again;
    Prepare(again, paths[0], 0, 7, buffer);
    manager.ReadSynchronously(again);
    EXPECT_EQ(kAsyncReadDone, again.status.load());
    cached = manager.GetCachedPaths();
    EXPECT_EQ(1, std::count(cached.begin(), cached.end(), paths[0]));
    EXPECT_EQ(0, std::count(cached.begin(), cached.end(), paths[1]));

    manager.CloseCachedFile(paths[0]);
    cached = manager.GetCachedPaths();
    EXPECT_EQ(0, std::count(cached.begin(), cached.end(), paths[0]));
    manager.CloseAllCachedFiles();
    cached = manager.GetCachedPaths();
    // Closed slots are still listed, with empty paths, so the count of empty paths must equal the
    // whole list.
    EXPECT_EQ(static_cast<long>(cached.size()), std::count(cached.begin(), cached.end(), core::string()));
}
