#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <gtest/gtest.h>

// Other tests of the program install modules of their own, so the pointers are compared with
// what they held before rather than with null.
TEST(ModuleInterfaces, PointersHoldWhatIsStoredEachOnItsOwn)
{
    AudioModule* savedAudio = GetAudioModule();
    auto* savedCloth = GetClothModule();
    struct TestAudio : AudioModule
    {
    } audio;
    SetAudioModule(&audio);
    EXPECT_EQ(&audio, GetAudioModule());
    EXPECT_EQ(savedCloth, GetClothModule()); // pointers are separate
    SetAudioModule(nullptr);
    EXPECT_EQ(nullptr, GetAudioModule());
    SetAudioModule(savedAudio);
}

TEST(ModuleInterfaces, BoxOverlapCountsTouchingBoxes)
{
    // Four unit boxes at x = 0, 10, 20, 30.
    BoxesSoA4 four = {};
    for (int k = 0; k < 4; ++k)
    {
        four.centerX[k] = 10.0f * k;
        four.extentX[k] = four.extentY[k] = four.extentZ[k] = 1.0f;
    }
    struct Case
    {
        const char* name;
        float box[6];
        bool overlaps;
    };
    const Case kCases[] = {
        { "inside the second", { 10.5f, 0, 0, 0.1f, 0.1f, 0.1f }, true },
        { "touching on x", { 32.0f, 0, 0, 1, 1, 1 }, true },
        { "just apart on x", { 32.01f, 0, 0, 1, 1, 1 }, false },
        { "between on x", { 5.0f, 0, 0, 1, 1, 1 }, false },
        { "overlapping x, apart on y", { 0, 2.5f, 0, 1, 1, 1 }, false },
        { "touching on z", { 20.0f, 0, -2.0f, 1, 1, 1 }, true },
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.overlaps, AnyBoxOverlapsFour(four, c.box, 1));
    }
    // One hit among several is enough; no boxes, no hit.
    const float list[12] = { 5.0f, 0, 0, 1, 1, 1, 29.5f, 0.5f, 0.5f, 0.1f, 0.1f, 0.1f };
    EXPECT_TRUE(AnyBoxOverlapsFour(four, list, 2));
    EXPECT_FALSE(AnyBoxOverlapsFour(four, list, 1));
    EXPECT_FALSE(AnyBoxOverlapsFour(four, list, 0));
}
