// The Player's --screenshot moments and its summary line.
#include "Classes/main/PlayerWiring.h"

#include <gtest/gtest.h>

#include <string>

TEST(PlayerOptions, AScreenshotNamesItsMomentAfterItsLastAt)
{
    struct Case
    {
        const char* text;
        bool ok;
        PlayerScreenshot::When when;
        const char* path;
        long frame;
        const char* scene;
    };
    const Case cases[] = {
        { "shot.png", true, PlayerScreenshot::kLastFrame, "shot.png", 0, "" },
        { "shot.png@120", true, PlayerScreenshot::kAfterFrame, "shot.png", 120, "" },
        { "home.png@Home+30", true, PlayerScreenshot::kAfterScene, "home.png", 30, "Home" },
        { "start.png@Start+0", true, PlayerScreenshot::kAfterScene, "start.png", 0, "Start" },
        // Only the last '@' can name the moment; one that names none is part of the file's name.
        { "a@b/shot.png@7", true, PlayerScreenshot::kAfterFrame, "a@b/shot.png", 7, "" },
        { "shot@2x.png", true, PlayerScreenshot::kLastFrame, "shot@2x.png", 0, "" },
        { "shot.png@Home+", true, PlayerScreenshot::kLastFrame, "shot.png@Home+", 0, "" },
        { "shot.png@+3", true, PlayerScreenshot::kLastFrame, "shot.png@+3", 0, "" },
        { "shot.png@0", false, PlayerScreenshot::kAfterFrame, "", 0, "" },
        { "@12", false, PlayerScreenshot::kAfterFrame, "", 0, "" },
        { "", false, PlayerScreenshot::kLastFrame, "", 0, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        PlayerScreenshot shot;
        std::string why;
        ASSERT_EQ(ParsePlayerScreenshot(c.text, shot, &why), c.ok) << why;
        if (!c.ok)
        {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(shot.when, c.when);
        EXPECT_EQ(shot.path, c.path);
        EXPECT_EQ(shot.frame, c.frame);
        EXPECT_EQ(shot.scene, c.scene);
    }
}

TEST(PlayerOptions, TheSummaryLineGivesFramesTimesAndTheShotsWritten)
{
    EXPECT_EQ(PlayerSummaryLine(300, 12.345, 80.0, { "a.png", "b.png" }),
              "Player: 300 frames, main-thread CPU a frame 12.3 ms mean, 80.0 ms worst; screenshots written: a.png, b.png");
    EXPECT_EQ(PlayerSummaryLine(0, 0.0, 0.0, {}), "Player: 0 frames, main-thread CPU a frame 0.0 ms mean, 0.0 ms worst; screenshots written: none");
}
