/*
 * Feeds bundle bytes and junk through real downloads and checks when each one becomes done, leaves
 * the live list and yields a bundle. The tests act as the creator and release that reference
 * themselves, while finishing drops the list's. The main-thread side is driven either by
 * UpdateStreamedBundleDownloads or by WaitUntilComplete. Counts are compared with a value taken
 * beforehand, because the list is shared by the whole process.
 */
#include "Runtime/PlatformLayer/iOS/StreamedBundleDownload.h"

#include "Runtime/AssetBundles/AssetBundleLoad.h"
#include "Runtime/AssetBundles/AssetBundleUnload.h"
#include "Runtime/AssetBundles/Testing/BundleTestSupport.h"
#include "Runtime/Assets/AssetCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace bundletest;

namespace streamedbundledownload_test
{
// Runs the player-loop step until the download is done; bounded so a fault cannot hang.
bool PumpUntilDone(StreamedBundleDownload& download)
{
    // At most 20000 rounds of at least 1 ms, so about 20 seconds or more before giving up. The
    // caller must hold a reference, as a step may drop the list's.
    for (int i = 0; i < 20000 && !download.IsDone(); ++i)
    {
        UpdateStreamedBundleDownloads();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A failure makes IsDone true before any step has unlinked the download, so one more step
    // takes it off the list.
    UpdateStreamedBundleDownloads();
    return download.IsDone();
}
} // namespace streamedbundledownload_test

using namespace streamedbundledownload_test;

TEST(StreamedBundleDownload, BlocksFedOnTheDownloadThreadBecomeABundleFinishedOnTheMainThread)
{
    BundleTestScope scope;
    const BundleBytes bytes = ReadFileBytes(scope.WriteBundle("b", "CAB-download"));
    const size_t listedBefore = GetStreamedBundleDownloadCount();
    StreamedBundleDownload* download = ORVEX_NEW(StreamedBundleDownload, kMemFile)("http://127.0.0.1/b.bundle", 0, 0, 2, false, 0);
    EXPECT_EQ(listedBefore + 1, GetStreamedBundleDownloadCount());
    // Blocks of 1024 bytes with a shorter last one: 2500 bytes would go as 1024, 1024 and 452. The
    // end is then signalled by a call without bytes.
    std::thread feeder([&] {
        for (size_t at = 0; at < bytes.size(); at += 1024)
            download->Feed(bytes.data() + at, std::min<size_t>(1024, bytes.size() - at), false);
        download->Feed(nullptr, 0, true);
    });
    const bool done = PumpUntilDone(*download);
    // Joined before the fatal assertion: ASSERT_TRUE returns from the test, and destroying a
    // thread that is still joinable ends the process.
    feeder.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(download->IsFinished());
    EXPECT_TRUE(download->GetError().empty()) << download->GetError().c_str();
    EXPECT_EQ(bytes.size(), download->GetBytesFed());
    EXPECT_FALSE(download->IsListed()) << "finished downloads leave the list";
    EXPECT_EQ(listedBefore, GetStreamedBundleDownloadCount());
    ASSERT_TRUE(download->HasBundle());
    AssetBundle* bundle = download->GetBundle();
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(bundle, download->GetBundle()) << "the bundle is made once";
    EXPECT_EQ(101, dynamic_pptr_cast<StoredProbe>(static_cast<Object*>(bundle->GetFileNameLookup().find("probe1.asset")->second.asset))->m_Value);
    download->Release(); // the last reference: the list's went with the finish
    // The bundle outlives the download that made it, so it is unloaded separately.
    UnloadAssetBundle(bundle, true);
}

TEST(StreamedBundleDownload, ADownloadWhoseDataNeverCompletesStaysListedAndUnfinished)
{
    BundleTestScope scope;
    const BundleBytes bytes = ReadFileBytes(scope.WriteBundle("b", "CAB-partial"));
    StreamedBundleDownload* download = ORVEX_NEW(StreamedBundleDownload, kMemFile)("http://127.0.0.1/p", 0, 0, 0, false, 0);
    download->Feed(bytes.data(), bytes.size() / 2, false);
    // Without a last block m_DataComplete stays false, so these steps return early and change
    // nothing.
    for (int frame = 0; frame < 3; ++frame)
        UpdateStreamedBundleDownloads();
    EXPECT_FALSE(download->IsDone());
    EXPECT_FALSE(download->IsFinished());
    EXPECT_TRUE(download->IsListed());
    EXPECT_FALSE(download->HasBundle());
    download->Release(); // the creator lets go; the list still holds it
    EXPECT_TRUE(download->IsListed());
    // Subtracting the half keeps odd sizes whole: 5 bytes go as 2, then 3.
    download->Feed(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2, true);
    UpdateStreamedBundleDownloads(); // finished, unlinked and, with no other holder, destroyed
}

TEST(StreamedBundleDownload, AFailedDownloadIsDoneAtOnceAndLeavesTheList)
{
    BundleTestScope scope;
    const size_t listedBefore = GetStreamedBundleDownloadCount();
    StreamedBundleDownload* download = ORVEX_NEW(StreamedBundleDownload, kMemFile)("http://127.0.0.1/junk", 0, 0, 0, false, 0);
    const BundleBytes junk(4096, 0x33);
    // The converter works on its own thread: its refusal shows at a feed after it parsed the
    // bytes, long before any last block.
    for (int i = 0; i < 20000 && !download->IsDone(); ++i)
    {
        // Fed repeatedly because the refusal comes from another thread; a single feed could return
        // before the junk was parsed.
        download->Feed(junk.data(), junk.size(), false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(download->IsDone()) << "no need to wait for the last block";
    EXPECT_FALSE(download->HasBundle());
    EXPECT_STREQ("Failed to decompress data for the AssetBundle 'http://127.0.0.1/junk'.", download->GetError().c_str());
    // No update step runs in this test, so this call is what unlinks the download. Its loop ends
    // through HasFailed, since no block was marked last.
    download->WaitUntilComplete(); // returns: the data will never complete
    EXPECT_FALSE(download->IsListed());
    EXPECT_EQ(listedBefore, GetStreamedBundleDownloadCount());
    EXPECT_EQ(nullptr, download->GetBundle());
    download->Release();
}

TEST(StreamedBundleDownload, ACachedDownloadWritesIntoTheFolderNamedAfterItsUrlAndVersion)
{
    BundleTestScope scope;
    // The manager is dropped and the folder set before the cache is asked for, so the test works
    // in its own directory.
    CleanupCachingManager();
    SetCachingLibraryFolder(core::string(scope.Path("library").c_str()));
    GetCachingManager().GetCurrentCache()->WaitForIndex();
    const BundleBytes bytes = ReadFileBytes(scope.WriteBundle("b", "CAB-cached"));
    const char* url = "http://127.0.0.1/bundles/tables.bundle?v=3";
    StreamedBundleDownload* download = ORVEX_NEW(StreamedBundleDownload, kMemFile)(url, 7, 9, 0, true, 0);
    // Built from the same address and the same version pair, 7 and 9, as in the constructor, so
    // both paths must agree.
    const core::string cachePath = GetCachedFileName(core::string(url), Hash128(7, 9));
    EXPECT_STREQ(cachePath.c_str(), download->GetOperation()->m_CachePath.c_str());
    // The whole bundle goes in one call on this thread, so the data is already complete and the
    // wait below only has to finish it.
    download->Feed(bytes.data(), bytes.size(), true);
    download->WaitUntilComplete();
    ASSERT_TRUE(download->IsDone());
    AssetBundle* bundle = download->GetBundle();
    ASSERT_NE(nullptr, bundle);
    EXPECT_TRUE(bundle->m_ArchiveInCache);
    EXPECT_STREQ(GetCacheFolderPath(*GetCachingManager().GetCurrentCache(), cachePath, false).c_str(), bundle->m_ArchivePath.c_str());
    download->Release();
    UnloadAssetBundle(bundle, true);
    // The caching state is process-wide and is reset for the tests that follow.
    CleanupCachingManager();
    SetCachingLibraryFolder(core::string());
}
