/*
 * Checks the device queries in two ways. Two tests feed fixed model texts to the lookup tables and
 * touch no kept state, while the last one asks the caching queries about the machine it runs on.
 * That last test needs a machine name outside the table's families.
 */
#include "Classes/Orvex/DeviceInfo.h"
#include "Runtime/Threads/JobQueue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(DeviceInfo, GenerationAndDensityTables)
{
    struct Case
    {
        const char* model;
        int generation;
        float dpi;
    };
    // Several rows sit on both sides of a range limit, such as "iPad2,4" and "iPad2,5". Others,
    // like "iPad6,5", just miss the specific entries and must get the family code.
    const Case cases[] = {
        { "iPhone7,2", 21, 326 }, { "iPhone7,1", 22, 401 }, { "iPhone2,1", 3, 163 }, { "iPhone2,2", 10001, 326 },
        { "iPhone5,2", 13, 326 }, { "iPhone5,3", 17, 326 }, { "iPhone10,3", 39, 458 }, { "iPad4,5", 20, 326 },
        { "iPad4,8", 23, 326 }, { "iPad4,3", 19, 264 }, { "iPad6,5", 10002, 264 }, { "iPad5,9", 24, 264 },
        { "iPad2,5", 15, 163 }, { "iPad2,4", 10, 132 }, { "iPod4,1", 9, 326 }, { "iPod4,2", 10003, 326 },
        { "iPod7,1", 33, 326 }, { "x86_64", 0, 0 }, { "", 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        const int generation = DeviceGenerationForModel(c.model);
        EXPECT_EQ(generation, c.generation);
        // Uses the computed generation, so one wrong code can fail both expectations.
        EXPECT_EQ(ScreenDpiForGeneration(generation), c.dpi);
    }
    // Codes that no model maps to must reach the default branch.
    for (int g : { 4, 5, 6, 7, 10004 })
        EXPECT_EQ(ScreenDpiForGeneration(g), 0.0f) << g;
}

TEST(DeviceInfo, ProTablets)
{
    for (const char* model : { "iPad6,7", "iPad6,3", "iPad7,1", "iPad7,4" })
    {
        const int g = DeviceGenerationForModel(model);
        EXPECT_TRUE(g == 27 || g == 30 || g == 35 || g == 36) << model;
    }
    // Same "iPad6," family, but its code is not among the four.
    EXPECT_EQ(DeviceGenerationForModel("iPad6,11"), 34);
}

TEST(DeviceInfo, ThisMachineIsASimulatorIdentifier)
{
    // Nothing above this test set an override, so the model is uname's machine name.
    ASSERT_NE(DeviceModel(), nullptr);
    // The table knows only names beginning with "iPhone", "iPad" or "iPod", so any other name
    // gives the zeros expected below.
    EXPECT_EQ(std::strncmp(DeviceModel(), "iP", 2) == 0, false);
    EXPECT_EQ(DeviceGeneration(), 0);
    EXPECT_EQ(DeviceScreenDpi(), 0.0f);
    EXPECT_FALSE(DeviceIsProTablet());
    EXPECT_GT(DeviceProcessorCount(), 0);
    EXPECT_EQ(DeviceProcessorCount(), GetAllowedProcessorCount()) << "the processors this process may run on";
    // The vendor identifier is a stable UUID-shaped text that the unique identifier repeats.
    ASSERT_NE(DeviceVendorIdentifier(), nullptr);
    EXPECT_EQ(std::strlen(DeviceVendorIdentifier()), 36u);
    EXPECT_STREQ(DeviceUniqueIdentifier(), DeviceVendorIdentifier());
    EXPECT_EQ(DeviceAdvertisingIdentifier(), nullptr);
    EXPECT_FALSE(DeviceIsAdvertisingTrackingEnabled());
}
} // namespace
