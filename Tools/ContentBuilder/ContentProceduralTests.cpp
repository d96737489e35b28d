// The content's procedural quads: a "procedural" line is written as a package, a procedural
// texture and a procedural material, which load in the Player and show the output generated on
// the generation thread, drawn on a 64 x 64 display through the real device.
#include "Tools/ContentBuilder/ContentBuilder.h"

#include "Platform/EAGL/EAGL.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(ContentProcedural, ALineMustNameItsSizeAndColourRightly)
{
    struct Case
    {
        const char* line;
        bool ok;
    };
    const Case cases[] = {
        { "procedural Quad position=0,0,0 size=1,1 colour=1,1,0,1\n", true },
        { "procedural Quad size=0,1\n", false },
        { "procedural Quad colour=1,1\n", false },
        { "procedural Quad box=1,1\n", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        ContentDescription description;
        std::string error;
        EXPECT_EQ(c.ok, ParseContentDescription(c.line, description, &error)) << error;
    }
}

// Until its first result the quad shows the 1 x 1 placeholder (ARGB bytes FF 00 00 FF: opaque
// blue), then its generated colour.
TEST(HeadlessPlayerProcedural, AProceduralQuadShowsThePlaceholderUntilItsGeneratedColour)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    const std::string content = "camera Camera clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"
                                "procedural Generated position=0,0,0 size=2,2 colour=0.5,0.25,1,1\n";
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(content, &error)) << error;
    }
    LogCapture log;
    headlessplayer::Launch(bundle.Path());
    const int centre = headlessplayer::kDisplaySize / 2;
    auto near = [](const uint8_t* pixel, int r, int g, int b) { return std::abs(pixel[0] - r) <= 2 && std::abs(pixel[1] - g) <= 2 && std::abs(pixel[2] - b) <= 2; };
    bool generated = false;
    for (int frame = 0; frame < 300 && !generated; ++frame)
    {
        headlessplayer::Frame();
        const uint8_t* pixel = headlessplayer::GetDisplay().Pixel(centre, centre);
        generated = near(pixel, 128, 64, 255);
        if (!generated)
        {
            ASSERT_TRUE(near(pixel, 0, 0, 255)) << "frame " << frame << ": " << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2]);
        }
    }
    EXPECT_TRUE(generated);
    // It stays.
    headlessplayer::Frame();
    EXPECT_TRUE(near(headlessplayer::GetDisplay().Pixel(centre, centre), 128, 64, 255));
    EXPECT_TRUE(near(headlessplayer::GetDisplay().Pixel(2, 2), 0, 0, 0));
    EXPECT_FALSE(log.Contains("Error Code")) << "the generation reported an error";
}
