// The aspect-ratio search: where it stops, in both argument forms, and what the logged forms log.
#include "Game/Shared/WholeNumberRatio.h"

#include "Game/Testing/GameTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(AspectRatioUtil, StopsAtTheFirstMultipleWithinTwoPlacesOfAWholeNumber)
{
    struct Case
    {
        int32_t width, height;
        float first, k;
    };
    const Case cases[] = {
        { 1920, 1080, 16, 9 },
        { 2048, 1536, 4, 3 },
        { 1280, 800, 8, 5 },
        { 700, 700, 1, 1 },
        { 1334, 750, 217, 122 }, // not the exact 667 : 375
        { 2732, 2048, 4, 3 },    // 1.333984 * 3 is within 0.005 of 4
        { 750, 1334, 9, 16 },    // 8.9955 rounds to 9.00 at two places
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const OrvexEngine::Vector2 ints = Game::AspectRatioUtil::Reduce(c.width, c.height);
        EXPECT_EQ(ints.x, c.first);
        EXPECT_EQ(ints.y, c.k);
        const OrvexEngine::Vector2 floats = Game::AspectRatioUtil::Reduce(float(c.width), float(c.height));
        EXPECT_EQ(floats.x, ints.x);
        EXPECT_EQ(floats.y, ints.y);
    }
}

TEST(AspectRatioUtil, ARatioThatIsNotANumberEndsTheSearchAtOnce)
{
    const OrvexEngine::Vector2 result = Game::AspectRatioUtil::Reduce(0, 0);
    EXPECT_TRUE(std::isnan(result.x));
    EXPECT_EQ(result.y, 1.0f);
}

TEST(AspectRatioUtil, TheLoggedFormsLogOneLineOnlyWhenAsked)
{
    gametest::GameScope scope;
    struct Case
    {
        bool logged;
        size_t lines;
    };
    for (const Case& c : { Case{ true, 1 }, Case{ false, 0 } })
    {
        SCOPED_TRACE(c.logged);
        LogCapture log;
        const OrvexEngine::Vector2 ints = Game::AspectRatioUtil::ReduceLogged(1920, 1080, c.logged);
        const OrvexEngine::Vector2 floats = Game::AspectRatioUtil::ReduceLogged(c.logged, 1280.0f, 800.0f);
        EXPECT_EQ(ints.x, 16.0f);
        EXPECT_EQ(floats.y, 5.0f);
        EXPECT_EQ(log.Count("1920 x 1080"), c.lines);
        EXPECT_EQ(log.Count("1280 x 800"), c.lines);
        if (c.logged)
        {
            EXPECT_EQ(log.Count("16 : 9"), 1u) << "v and k come first";
        }
    }
}
