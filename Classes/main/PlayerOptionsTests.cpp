// The Player's --screenshot moments and its summary line.
#include "Classes/main/PlayerWiring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        // A moment that begins with '/' counts from a UI text's first showing, not from a scene.
        { "won.png@/Canvas/Winner Panel/Text+22", true, PlayerScreenshot::kAfterShown, "won.png", 22, "/Canvas/Winner Panel/Text" },
        { "won.png@/Canvas/Pot=1+500+3", true, PlayerScreenshot::kAfterShown, "won.png", 3, "/Canvas/Pot=1+500" },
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

// A tap's point and moment: pixels from the upper left, a frame or a scene's count; a tap
// without a moment, a point that is not two numbers or a negative one is refused.
TEST(PlayerOptions, TapsReadTheirPointAndTheirMoment)
{
    struct Case
    {
        const char* text;
        bool ok;
        float x, y;
        PlayerScreenshot::When when;
        long frame;
        const char* scene;
    };
    const Case cases[] = {
        { "95,160@40", true, 95.0f, 160.0f, PlayerScreenshot::kAfterFrame, 40, "" },
        { "10.5,2@Home+25", true, 10.5f, 2.0f, PlayerScreenshot::kAfterScene, 25, "Home" },
        { "95,160", false, 0, 0, PlayerScreenshot::kLastFrame, 0, "" },
        { "95,160@0", false, 0, 0, PlayerScreenshot::kLastFrame, 0, "" },
        { "95@4", false, 0, 0, PlayerScreenshot::kLastFrame, 0, "" },
        { "-1,4@4", false, 0, 0, PlayerScreenshot::kLastFrame, 0, "" },
        { "a,4@4", false, 0, 0, PlayerScreenshot::kLastFrame, 0, "" },
        { ",4@4", false, 0, 0, PlayerScreenshot::kLastFrame, 0, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        PlayerTap tap;
        std::string why;
        ASSERT_EQ(ParsePlayerTap(c.text, tap, &why), c.ok) << why;
        if (!c.ok)
        {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(tap.x, c.x);
        EXPECT_EQ(tap.y, c.y);
        EXPECT_EQ(tap.when, c.when);
        EXPECT_EQ(tap.frame, c.frame);
        EXPECT_EQ(tap.scene, c.scene);
    }
}

// A drag reads its two points and its steps before its moment; a tap's point alone, a step
// count out of 1 to 100 or a point off the window is refused with its reason.
TEST(PlayerOptions, ADragReadsItsTwoPointsItsStepsAndItsMoment)
{
    struct Case
    {
        const char* text;
        bool ok;
        float x, y, toX, toY;
        int steps;
        long frame;
        const char* scene;
    };
    const Case cases[] = {
        { "254,390,254,291,4@Lobby+22", true, 254.0f, 390.0f, 254.0f, 291.0f, 4, 22, "Lobby" },
        { "1.5,2,3,4,1@9", true, 1.5f, 2.0f, 3.0f, 4.0f, 1, 9, "" },
        { "254,390@Lobby+22", false, 0, 0, 0, 0, 0, 0, "" },
        { "254,390,254,291@22", false, 0, 0, 0, 0, 0, 0, "" },
        { "254,390,254,291,0@22", false, 0, 0, 0, 0, 0, 0, "" },
        { "254,390,254,291,101@22", false, 0, 0, 0, 0, 0, 0, "" },
        { "254,390,254,-1,4@22", false, 0, 0, 0, 0, 0, 0, "" },
        { "254,390,254,291,4", false, 0, 0, 0, 0, 0, 0, "" },
        { "254,390,254,291,4x@22", false, 0, 0, 0, 0, 0, 0, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        PlayerTap drag;
        std::string why;
        ASSERT_EQ(ParsePlayerDrag(c.text, drag, &why), c.ok) << why;
        if (!c.ok)
        {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(drag.x, c.x);
        EXPECT_EQ(drag.y, c.y);
        EXPECT_EQ(drag.toX, c.toX);
        EXPECT_EQ(drag.toY, c.toY);
        EXPECT_EQ(drag.steps, c.steps);
        EXPECT_EQ(drag.frame, c.frame);
        EXPECT_EQ(drag.scene, c.scene);
    }
}

// A conditional tap's text runs to its first '@' (an object path holds none); its point and
// moment follow as a tap's.
TEST(PlayerOptions, AConditionalTapReadsItsTextBeforeItsTap)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* condition;
        float x;
        long frame;
    };
    const Case cases[] = {
        { "/Canvas/Bar/Label=CALL@465,448@Table+60", true, "/Canvas/Bar/Label=CALL", 465.0f, 60 },
        { "Call 10@5,6@7", true, "Call 10", 5.0f, 7 },
        { "@465,448@60", false, "", 0, 0 },
        { "465,448@60", false, "", 0, 0 },
        { "Call@465@60", false, "", 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        PlayerTap tap;
        std::string why;
        ASSERT_EQ(ParsePlayerConditionalTap(c.text, tap, &why), c.ok) << why;
        if (!c.ok)
        {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(tap.condition, c.condition);
        EXPECT_EQ(tap.x, c.x);
        EXPECT_EQ(tap.frame, c.frame);
    }
}

// A hold names its text and its moment after the last '@' (the text may hold '@' itself).
TEST(PlayerOptions, AHoldReadsItsTextAndItsMoment)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* wanted;
        PlayerScreenshot::When when;
        long frame;
        const char* scene;
    };
    const Case cases[] = {
        { "InitialDeal@Table+20", true, "InitialDeal", PlayerScreenshot::kAfterScene, 20, "Table" },
        { "a@b: c@12", true, "a@b: c", PlayerScreenshot::kAfterFrame, 12, "" },
        { "dealt@Table1+0", true, "dealt", PlayerScreenshot::kAfterScene, 0, "Table1" },
        { "Round 2@/Canvas/Winner/Text+30", true, "Round 2", PlayerScreenshot::kAfterShown, 30, "/Canvas/Winner/Text" },
        { "@Table+20", false, "", PlayerScreenshot::kAfterFrame, 0, "" },
        { "dealt", false, "", PlayerScreenshot::kAfterFrame, 0, "" },
        { "dealt@0", false, "", PlayerScreenshot::kAfterFrame, 0, "" },
        { "dealt@Table+", false, "", PlayerScreenshot::kAfterFrame, 0, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        PlayerHold hold;
        std::string why;
        ASSERT_EQ(ParsePlayerHold(c.text, hold, &why), c.ok) << why;
        EXPECT_EQ(why.empty(), c.ok);
        EXPECT_EQ(hold.text, c.wanted);
        EXPECT_EQ(hold.when, c.when);
        EXPECT_EQ(hold.frame, c.frame);
        EXPECT_EQ(hold.scene, c.scene);
    }
}

// A moment's snapshot reads its moment as a screenshot does and is marked a snapshot; a text
// that names no moment (the last frame's, which a screenshot may have) is refused.
TEST(PlayerOptions, ASnapshotAtReadsItsMoment)
{
    struct Case
    {
        const char* text;
        bool ok;
        PlayerScreenshot::When when;
        long frame;
        const char* scene;
    };
    const Case cases[] = {
        { "TableScreen+12", true, PlayerScreenshot::kAfterScene, 12, "TableScreen" },
        { "120", true, PlayerScreenshot::kAfterFrame, 120, "" },
        { "ThreeCardScreen+0", true, PlayerScreenshot::kAfterScene, 0, "ThreeCardScreen" },
        { "/Room Canvas/Winner/Text=ANN+22", true, PlayerScreenshot::kAfterShown, 22, "/Room Canvas/Winner/Text=ANN" },
        { "/Room Canvas/Winner/Text", false, PlayerScreenshot::kLastFrame, 0, "" },
        { "", false, PlayerScreenshot::kLastFrame, 0, "" },
        { "0", false, PlayerScreenshot::kLastFrame, 0, "" },
        { "TableScreen", false, PlayerScreenshot::kLastFrame, 0, "" },
        { "TableScreen+", false, PlayerScreenshot::kLastFrame, 0, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        PlayerScreenshot shot;
        std::string why;
        ASSERT_EQ(ParsePlayerSnapshotAt(c.text, shot, &why), c.ok) << why;
        EXPECT_EQ(why.empty(), c.ok);
        EXPECT_EQ(shot.snapshot, c.ok);
        EXPECT_EQ(shot.when, c.when);
        EXPECT_EQ(shot.frame, c.frame);
        EXPECT_EQ(shot.scene, c.scene);
    }
}

TEST(PlayerOptions, TheSummaryLineGivesFramesTimesAndTheShotsWritten)
{
    EXPECT_EQ(PlayerSummaryLine(300, 12.345, 80.0, { "a.png", "b.png" }),
              "Player: 300 frames, main-thread CPU a frame 12.3 ms mean, 80.0 ms worst; screenshots written: a.png, b.png");
    EXPECT_EQ(PlayerSummaryLine(0, 0.0, 0.0, {}), "Player: 0 frames, main-thread CPU a frame 0.0 ms mean, 0.0 ms worst; screenshots written: none");
    // A run of snapshots alone says how many it wrote and where.
    EXPECT_EQ(PlayerSummaryLine(600, 1.0, 2.0, {}, 10, "runs/1/dealer"),
              "Player: 600 frames, main-thread CPU a frame 1.0 ms mean, 2.0 ms worst; screenshots written: none; snapshots written: 10 in runs/1/dealer");
}

// The slow-frame line: the start's worst apart, then the slowest five after it, slowest first.
TEST(PlayerOptions, TheSlowFramesLineKeepsTheStartApartAndTheFiveSlowestAfterIt)
{
    PlayerSlowFrames slow;
    EXPECT_EQ(PlayerSlowFramesLine(slow), "Player: slowest frames (main-thread CPU): the first 60, 0.0 ms at frame -1; after them: none");
    const double times[] = { 900.0, 20.0, 5.0 };
    for (long frame = 0; frame < 3; ++frame)
        slow.Add(frame, times[frame]);
    for (long frame = 3; frame < 200; ++frame)
        slow.Add(frame, frame == 130 ? 41.0 : frame == 61 ? 30.5 : frame == 199 ? 41.0 : double(frame % 7));
    EXPECT_EQ(PlayerSlowFramesLine(slow), "Player: slowest frames (main-thread CPU): the first 60, 900.0 ms at frame 0; after them: "
                                          "41.0 ms at frame 130, 41.0 ms at frame 199, 30.5 ms at frame 61, 6.0 ms at frame 62, 6.0 ms at frame 69");
}

// The window's size: two whole numbers in the sizes a window can take; anything else leaves the
// size as it was.
TEST(PlayerOptions, TheWindowSizeIsWidthByHeight)
{
    struct Case
    {
        const char* text;
        bool ok;
        int32_t width, height;
    };
    const Case cases[] = {
        { "1280x720", true, 1280, 720 }, { "64x8192", true, 64, 8192 }, { "640x480", true, 640, 480 }, { "63x480", false, 1, 2 },
        { "640x8193", false, 1, 2 },     { "640", false, 1, 2 },        { "x480", false, 1, 2 },        { "640x", false, 1, 2 },
        { "640X480", false, 1, 2 },      { "-640x480", false, 1, 2 },   { "640x480x2", false, 1, 2 },   { " 640x480", false, 1, 2 },
        { "99999999999x480", false, 1, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int32_t width = 1, height = 2;
        std::string why;
        EXPECT_EQ(ParsePlayerWindowSize(c.text, width, height, &why), c.ok) << why;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(why.empty(), c.ok);
    }
}

// Taps written for one window moved into another: the same shape scales every point (a drag's
// end too), another shape keeps the centred layout's spot, the same size moves nothing.
TEST(PlayerOptions, TapsWrittenForOneWindowLandOnTheSameSpotOfAnother)
{
    struct Case
    {
        int32_t fromWidth, fromHeight, toWidth, toHeight;
        float x, y, wantX, wantY;
    };
    const Case cases[] = {
        { 640, 480, 960, 720, 95, 160, 142.5f, 240 },
        { 640, 480, 960, 720, 0, 0, 0, 0 },
        { 640, 480, 960, 720, 640, 480, 960, 720 },
        { 640, 480, 1280, 720, 320, 240, 640, 360 },
        { 640, 480, 1280, 720, 0, 0, 160, 0 },
        { 640, 480, 320, 240, 465, 448, 232.5f, 224 },
        { 640, 480, 640, 480, 465, 448, 465, 448 },
        { 0, 0, 960, 720, 465, 448, 465, 448 }, // no --tap-space
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.toWidth) + "x" + std::to_string(c.toHeight) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        PlayerTap tap;
        tap.x = c.x;
        tap.y = c.y;
        PlayerTap drag = tap;
        drag.steps = 3;
        drag.toX = c.x;
        drag.toY = c.y;
        std::vector<PlayerTap> taps = { tap, drag };
        ScalePlayerTaps(taps, c.fromWidth, c.fromHeight, c.toWidth, c.toHeight);
        EXPECT_FLOAT_EQ(taps[0].x, c.wantX);
        EXPECT_FLOAT_EQ(taps[0].y, c.wantY);
        EXPECT_FLOAT_EQ(taps[0].toX, 0.0f) << "a tap that is no drag has no end point";
        EXPECT_FLOAT_EQ(taps[1].toX, c.wantX);
        EXPECT_FLOAT_EQ(taps[1].toY, c.wantY);
    }
}

// Snapshots every N frames into a folder: N a whole number from 1, the folder named; the files
// carry the frame's number, zero-padded so that they sort in frame order.
TEST(PlayerOptions, SnapshotsTakeACountOfFramesAndAFolder)
{
    struct Case
    {
        const char* count;
        const char* folder;
        bool ok;
        long every;
    };
    const Case cases[] = {
        { "10", "shots", true, 10 },  { "1", "/tmp/a b", true, 1 }, { "0", "shots", false, 0 },   { "-5", "shots", false, 0 },
        { "12abc", "shots", false, 0 }, { "", "shots", false, 0 },  { "+3", "shots", false, 0 },  { "10", "", false, 0 },
        { " 7", "shots", false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.count) + " " + c.folder);
        PlayerSnapshots snapshots;
        std::string why;
        ASSERT_EQ(ParsePlayerSnapshots(c.count, c.folder, snapshots, &why), c.ok) << why;
        EXPECT_EQ(snapshots.every, c.every);
        EXPECT_EQ(snapshots.folder, c.ok ? c.folder : "");
        EXPECT_EQ(why.empty(), c.ok);
    }
    EXPECT_EQ(PlayerSnapshotName(30), "frame-000030");
    EXPECT_EQ(PlayerSnapshotName(1234567), "frame-1234567");
    EXPECT_LT(PlayerSnapshotName(990), PlayerSnapshotName(1020));
}

// A hold's text of two lines is quoted on one line in the Player's notes: a road's stall check
// reads the log line by line, and a hold it never saw ("not seen in") went unreported when its
// note broke over two lines.
TEST(PlayerOptions, AHoldsTextIsQuotedOnOneLine)
{
    EXPECT_EQ(PlayerNoteText("Buy-in\nrange"), "Buy-in\\nrange");
    EXPECT_EQ(PlayerNoteText("a\r\nb"), "a\\r\\nb");
    EXPECT_EQ(PlayerNoteText("Balance 10,000"), "Balance 10,000");
    EXPECT_EQ(PlayerNoteText("two\nlines").find('\n'), std::string::npos);
}
