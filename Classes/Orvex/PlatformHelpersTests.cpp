#include "Classes/Orvex/PlatformHelpers.h"

#include "Runtime/Core/LocalFileSystem.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(PlatformHelpers, PathsAreComputedOnceAndKept)
{
    for (const char* (*path)() : { &BundlePathCString, &DocumentsPathCString, &LibraryPathCString, &CachesPathCString })
    {
        const char* first = path();
        EXPECT_EQ(path(), first); // the same pointer: not asked again
    }
    ASSERT_NE(BundlePathCString(), nullptr);
    ASSERT_NE(DocumentsPathCString(), nullptr);
    EXPECT_NE(std::string(DocumentsPathCString()).find("Documents"), std::string::npos);
}

// The launch's bundle is the one the folders follow (the Player's content runs from a bundle of
// its own); without one, the program's folder.
TEST(PlatformHelpers, TheBundleIsTheLaunchesOnceItNamesOne)
{
    // An application test before this one may have launched: its bundle is put back after.
    const std::string before = BundlePathCString();
    SetLaunchBundlePath("/tmp/orvex-bundle");
    EXPECT_STREQ(BundlePathCString(), "/tmp/orvex-bundle");
    SetLaunchBundlePath(nullptr);
    EXPECT_EQ(std::string(BundlePathCString()), std::string(GetMainBundlePath().c_str()));
    SetLaunchBundlePath(before.c_str());
}

TEST(PlatformHelpers, FallbackFontOrderFollowsTheLanguage)
{
    struct Case
    {
        const char* language;
        const char* first;
    };
    for (const Case& c : { Case{ "zh-Hant", "Heiti TC" }, Case{ "ko-KR", "Apple SD Gothic Neo" }, Case{ "ja", "Hiragino Kaku Gothic ProN" },
                           Case{ nullptr, "Hiragino Kaku Gothic ProN" } })
    {
        SCOPED_TRACE(c.language ? c.language : "(none)");
        const char* names[4];
        ChooseCJKFallbackFontOrder(c.language, names);
        EXPECT_STREQ(names[0], c.first);
    }
    EXPECT_EQ(CJKFallbackFontNames(), CJKFallbackFontNames());
}

TEST(PlatformHelpers, NoCameraIsEverFound)
{
    int calls = 0;
    CameraEnumerateDevices(&calls, [](void* list, const CameraDeviceInfo*) { ++*static_cast<int*>(list); });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(CameraStartCapture(nullptr, 640, 480, 30, nullptr), nullptr);
    int width = 7, height = 9;
    CameraFrameSize(nullptr, &width, &height);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 9);
    EXPECT_EQ(CameraRotationAngle(nullptr), 0);
    EXPECT_FALSE(CameraIsMirrored(nullptr));
}
} // namespace
