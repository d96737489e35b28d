// The art kit's manifest, its deck, the packer and the rasteriser; the resource lines of a content
// description.
#include "Tools/ContentBuilder/ContentArt.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace contentarttests
{
// A manifest (and the SVG files it names) in a folder of its own.
struct KitFolder
{
    // The process id keeps test processes running side by side out of each other's files. Inside
    // one process each KitFolder has the same path, so only one may be alive at a time: the
    // destructor of the first to go would delete the other's files.
    std::string path = testing::TempDir() + "content-art-" + std::to_string(::getpid());
    // Cards is made here because an ofstream creates a file but not its folder; a test writing
    // into another subfolder has to create that first.
    KitFolder() { std::filesystem::create_directories(path + "/Cards"); }
    ~KitFolder() { std::filesystem::remove_all(path); }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // text is on disk before a reader opens it. Binary mode keeps the newlines as given.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(path + "/" + name, std::ios::binary) << text; }
    // Each call overwrites the same Kit.txt, so a manifest has to be read before the next one is
    // written. The returned path is also the start of the reader's error messages.
    std::string Manifest(const std::string& text) const
    {
        Write("Kit.txt", text);
        return path + "/Kit.txt";
    }
};
// The square fills its whole viewBox, so the middle of a picture drawn from it is opaque red at
// whatever size a manifest asks for.
constexpr const char* kSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><rect width="4" height="4" fill="#ff0000"/></svg>)";
} // namespace contentarttests


TEST(ContentArt, ManifestLinesAndTheirFaults)
{
    struct Case
    {
        // Several manifest lines are joined with \n, and the line number in the expected error
        // counts from 1 within this text.
        const char* text;
        // Only the part after the file name is given here; the loop puts the folder's path in
        // front, as that changes with each process.
        const char* error; // empty: read
    };
    // Refused lines mostly differ from an accepted one in a single property. In the border case
    // left and right take 5 + 5 = 10 pixels of a sprite 8 wide, while the accepted 2 + 2 leaves 4
    // for the middle. Border is a property of atlas sprites alone, so texture and file lines
    // report it as a bad property.
    const Case cases[] = {
        { "atlas \"A\" size=64,64\nsprite \"A/Red\" source=Red.svg size=8,8 border=2,2,2,2\n", "" },
        { "texture \"T\" source=Red.svg size=16,8\n", "" },
        { "sprite \"A/Red\" source=Red.svg size=8,8\n", "line 1: a sprite before any atlas line" },
        { "atlas \"A\" size=64,64\nsprite \"A/Red\" source=Red.svg size=8,8 border=5,0,5,0\n", "line 2: the border is wider than the sprite" },
        { "atlas \"A\" size=64,64\nsprite \"A/Red\" source=Missing.svg size=8,8\n", "line 2: cannot read Missing.svg" },
        { "atlas \"A\" size=64,64\nsprite \"A/Red\" source=Red.svg\n", "line 2: no size=" },
        { "atlas \"A\" size=0,64\n", "line 1: bad property \"size=0,64\"" },
        { "atlas \"A\" size=64,64\nsprite \"A/Red\" source=Red.svg size=8,8\nsprite \"A/Red\" source=Red.svg size=8,8\n", "line 3: a second A/Red" },
        { "shape \"A\" size=4,4\n", "line 1: unknown kind \"shape\"" },
        { "atlas \"A\" size=64,64\ndeck \"A\" face=Cards/Face.svg size=8,8\n", "line 2: a deck needs face= and back=" },
        { "texture \"T\" source=Red.svg size=16,8 border=1,1,1,1\n", "line 1: bad property \"border=1,1,1,1\"" },
        { "file \"Raw/Red.png\" source=Red.svg size=8,8\n", "" },
        { "file \"Raw/Red.png\" size=8,8\n", "line 1: no source=" },
        { "file \"../Red.png\" source=Red.svg size=8,8\n", "line 1: a file path must lie inside the data folder" },
        { "file \"/tmp/Red.png\" source=Red.svg size=8,8\n", "line 1: a file path must lie inside the data folder" },
        { "file \"Raw/Red.png\" source=Red.svg size=8,8 border=1,1,1,1\n", "line 1: bad property \"border=1,1,1,1\"" },
    };
    // One folder serves every case: Red.svg is written once and stays, while Missing.svg is never
    // written, which is what its case relies on.
    const contentarttests::KitFolder folder;
    folder.Write("Red.svg", contentarttests::kSquare);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A new kit for each case keeps the sprites of one manifest from counting as duplicates in
        // the next, since many cases use the name A/Red.
        ContentArtKit kit;
        std::string error;
        const bool read = ReadContentArtKit(folder.Manifest(c.text), kit, &error);
        EXPECT_EQ(read, std::string(c.error).empty());
        if (!read)
        {
            EXPECT_EQ(error, folder.path + "/Kit.txt " + c.error);
        }
    }
}

// The deck fills the template per card: the rank text, the suit's outline and colour, the court
// frame on jacks, queens and kings only; 52 faces under the card records' numbers, then the back.
TEST(ContentArt, TheDeckMakesFiftyTwoFacesAndABackFromTheTemplate)
{
    const contentarttests::KitFolder folder;
    // The template only has to be text, as this test reads and packs but never draws. The bars
    // keep the five filled-in values apart, so that one string comparison checks them all.
    folder.Write("Cards/Face.svg", "<svg>{{RANK}}|{{SUIT}}|{{FILL}}|{{COURT}}|{{PIP}}</svg>");
    folder.Write("Cards/Back.svg", "<svg>back</svg>");
    const char* suits[4] = { "Clubs", "Diamonds", "Hearts", "Spades" };
    // Each suit file carries its own name in its path data, so a filled face shows which file its
    // outline came from: suit 1 must give MClubs. Diamonds and Hearts get #c00, the other two
    // #111.
    for (const char* suit : suits)
        folder.Write(std::string("Cards/") + suit + ".svg", std::string("<svg><path fill=\"#") + (suit[0] == 'D' || suit[0] == 'H' ? "c00" : "111") +
                                                              "\" d=\"M" + suit + "\"/></svg>");
    ContentArtKit kit;
    std::string error;
    // At 1024 by 512 the deck has room to spare: with two pixels between cards, 13 fit along a
    // shelf (13 * 74 - 2 = 960) and five shelves fit in the height (5 * 102 - 2 = 508), giving 65
    // places for 53 sprites.
    ASSERT_TRUE(ReadContentArtKit(folder.Manifest("atlas \"Deck\" size=1024,512\ndeck \"Art/Cards\" face=Cards/Face.svg back=Cards/Back.svg size=72,100\n"), kit,
                                  &error))
        << error;
    // Four suits of 13 ranks and one back: 4 * 13 + 1 = 53.
    ASSERT_EQ(kit.sprites.size(), 53u);
    struct Case
    {
        int suit, rank;
        const char* svg;
    };
    // Ranks count from the Two, so the printed text is one ahead of the number: rank 1 prints 2,
    // rank 9 prints 10, and 10 to 13 print J, Q, K and A. The last two fields are display values
    // that swap: a court card shows its frame and hides the pip, and the ace counts as a pip card.
    const Case cases[] = {
        { 1, 1, "<svg>2|MClubs|#111|none|inline</svg>" },
        { 2, 9, "<svg>10|MDiamonds|#c00|none|inline</svg>" },
        { 3, 10, "<svg>J|MHearts|#c00|inline|none</svg>" },
        { 4, 12, "<svg>K|MSpades|#111|inline|none</svg>" },
        { 4, 13, "<svg>A|MSpades|#111|none|inline</svg>" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.svg);
        const ContentArtSprite* card = kit.Find(ContentArtCardPath("Art/Cards", c.suit, c.rank));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->svg, c.svg);
        EXPECT_EQ(card->width, 72);
        EXPECT_EQ(card->height, 100);
    }
    // A set drops duplicates, so two cards sharing a path would leave fewer than 53 entries.
    std::set<std::string> paths;
    for (const ContentArtSprite& sprite : kit.sprites)
        paths.insert(sprite.path);
    EXPECT_EQ(paths.size(), 53u) << "every card has a name of its own";
    EXPECT_EQ(kit.sprites.back().path, "Art/Cards/Back");
    EXPECT_EQ(kit.sprites.back().svg, "<svg>back</svg>");
    // They all fit one atlas, apart from one another.
    ASSERT_TRUE(PackContentArtKit(kit, &error)) << error;
    // Every pair is compared once. The comparison is strict, so cards that merely touch fail too:
    // a card at x 0 with width 72 passes beside one at 74 (72 < 74) but not beside one at 72. The
    // atlas index needs no check, as the manifest has a single atlas.
    for (size_t i = 0; i < kit.sprites.size(); ++i)
        for (size_t j = i + 1; j < kit.sprites.size(); ++j)
        {
            const ContentArtSprite &a = kit.sprites[i], &b = kit.sprites[j];
            EXPECT_TRUE(a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y || b.y + b.height < a.y) << a.path << " overlaps " << b.path;
        }
    // Half the width is too little: six cards fit along a shelf (6 * 74 - 2 = 442, a seventh would
    // need 516), and five shelves hold 30 of the 53. Reading still succeeds, because room is
    // checked only when packing.
    ContentArtKit tight;
    ASSERT_TRUE(ReadContentArtKit(folder.Manifest("atlas \"Deck\" size=512,512\ndeck \"Art/Cards\" face=Cards/Face.svg back=Cards/Back.svg size=72,100\n"), tight,
                                  &error));
    EXPECT_FALSE(PackContentArtKit(tight, &error));
    EXPECT_NE(error.find("does not fit into the atlas Deck"), std::string::npos) << error;
}

// The rasteriser draws the document fitted into the sprite's box, straight alpha; a document that
// is no SVG fails with the reason.
TEST(ContentArt, TheRasteriserDrawsStraightAlphaAndRefusesWhatIsNoSvg)
{
    ContentArtImage image;
    std::string error;
    ASSERT_TRUE(RasteriseSvgText(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><rect width="4" height="8" fill="#3366cc" fill-opacity="0.5"/></svg>)", "",
                                 8, 8, image, &error))
        << error;
    ASSERT_EQ(image.width, 8);
    // Column 1 lies in the half-opaque rectangle, which covers columns 0 to 3. Straight alpha
    // keeps the red at 0x33 = 51, where a premultiplied pixel would hold about 26. The tolerance
    // of 1 allows for rounding on the way through eight-bit premultiplied colour, and for 0.5 *
    // 255 = 127.5.
    const uint8_t* left = image.Pixel(1, 4);
    EXPECT_NEAR(left[0], 0x33, 1);
    EXPECT_NEAR(left[1], 0x66, 1);
    EXPECT_NEAR(left[2], 0xcc, 1);
    EXPECT_NEAR(left[3], 128, 1);
    EXPECT_EQ(image.Pixel(6, 4)[3], 0) << "the right half is empty";
    EXPECT_FALSE(RasteriseSvgText("not an svg", "", 8, 8, image, &error));
    EXPECT_FALSE(error.empty());
}

// A file line draws its SVG at its size into a PNG under the data folder, its folders made, and a
// file of the kit takes no place in an atlas.
TEST(ContentArt, AFileLineWritesItsPictureAsAPngUnderTheDataFolder)
{
    const contentarttests::KitFolder folder;
    folder.Write("Red.svg", contentarttests::kSquare);
    ContentArtKit kit;
    std::string error;
    ASSERT_TRUE(ReadContentArtKit(folder.Manifest("file \"Raw/Pictures/Red.png\" source=Red.svg size=12,6\n"), kit, &error)) << error;
    ASSERT_EQ(kit.files.size(), 1u);
    EXPECT_TRUE(kit.sprites.empty());
    // Nothing has created Data yet, so the writer has to make this folder as well as Raw/Pictures
    // below it.
    const std::string data = folder.path + "/Data";
    ASSERT_TRUE(WriteContentArtFile(kit, kit.files[0], data, &error)) << error;
    imagecheck::Image written;
    ASSERT_TRUE(imagecheck::ReadPng(data + "/Raw/Pictures/Red.png", written));
    EXPECT_EQ(written.width, 12);
    EXPECT_EQ(written.height, 6);
    // The box is twice as wide as high while the drawing is square, so a pixel near the middle is
    // tested: it is covered whether the square keeps its shape or is stretched.
    EXPECT_EQ(written.Pixel(6, 3)[0], 255);
    EXPECT_EQ(written.Pixel(6, 3)[1], 0);
}

// The project's own kit: every sprite reads, packs and draws; its deck's hearts are red and its
// spades black in the middle of their aces.
TEST(ContentArt, TheProjectsKitDrawsAndItsSuitsHaveTheirColours)
{
    ContentArtKit kit;
    std::string error;
    ASSERT_TRUE(imagecheck::ReadProjectKit(kit, &error)) << error;
    // Packing has to come before rendering, since it sets the x and y at which the sprites are
    // drawn into their atlases.
    ASSERT_TRUE(PackContentArtKit(kit, &error)) << error;
    std::vector<ContentArtImage> atlases, own;
    ASSERT_TRUE(RenderContentArtKit(kit, atlases, own, &error)) << error;
    EXPECT_EQ(atlases.size(), kit.atlases.size());
    // Each sprite lies in its atlas as it is drawn alone (its drawn pixels; the bleed colours only
    // the empty ones round it).
    for (const char* path : { "Art/Cards/Back", "Art/Cards/Card_3_13", "Art/Frames/Panel" })
    {
        SCOPED_TRACE(path);
        const ContentArtSprite& sprite = *kit.Find(path);
        ContentArtImage alone;
        ASSERT_TRUE(RasteriseContentArt(kit, sprite, alone, &error)) << error;
        const ContentArtImage& atlas = atlases[size_t(sprite.atlas)];
        // Mismatches are counted and checked once, so a misplaced sprite gives one failure with a
        // total instead of one for each pixel. All four bytes must match exactly.
        int differing = 0;
        for (int y = 0; y < sprite.height; ++y)
            for (int x = 0; x < sprite.width; ++x)
                if (alone.Pixel(x, y)[3] != 0)
                    differing += !std::equal(alone.Pixel(x, y), alone.Pixel(x, y) + 4, atlas.Pixel(sprite.x + x, sprite.y + y));
        EXPECT_EQ(differing, 0);
    }
    for (int suit = 1; suit <= 4; ++suit)
    {
        SCOPED_TRACE(suit);
        ContentArtImage ace;
        ASSERT_TRUE(RasteriseContentArt(kit, *kit.Find(ContentArtCardPath("Art/Cards", suit, 13)), ace, &error)) << error;
        // The position is in absolute pixels, so it meets the suit's shape only while the card
        // size and the ace's artwork keep it there.
        const uint8_t* middle = ace.Pixel(36, 52);
        const bool red = suit == 2 || suit == 3;
        // The limits leave room for the exact shade to change: a red of 200,20,30 passes, and so
        // does a dark grey of 40,40,40. The channels are cast to int for the message because a
        // uint8_t would print as a character.
        if (red)
            EXPECT_TRUE(middle[0] > 150 && middle[1] < 60 && middle[2] < 80) << int(middle[0]) << "," << int(middle[1]) << "," << int(middle[2]);
        else
            EXPECT_TRUE(middle[0] < 60 && middle[1] < 60 && middle[2] < 60) << int(middle[0]) << "," << int(middle[1]) << "," << int(middle[2]);
        // Without this check an undrawn pixel, 0,0,0,0, would pass as black for clubs and spades.
        EXPECT_EQ(middle[3], 255);
    }
}

TEST(ContentResources, ResourceLinesAndTheirFaults)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // These errors carry no file name, as the parser is given text and not a path. The last
    // streaming asset case has its \"..\" parts in the middle, so looking at the start of the path
    // alone would not be enough to refuse it.
    const Case cases[] = {
        { "kit source=Art/Kit.txt\n", "" },
        { "kit\n", "line 1: a kit line needs source=<manifest>" },
        { "kit source=A.txt\nkit source=B.txt\n", "line 2: a second kit line" },
        { "textasset \"Text/Localization\" source=Text/Localization.csv\n", "" },
        { "textasset \"Text/Localization\"\n", "line 1: a textasset line needs source=<file>" },
        { "textasset \"/Text\" source=a\n", "line 1: a textasset line names its resource path first" },
        { "font \"Fonts/Bold\" weight=bold\n", "" },
        { "font \"Fonts/Bold\"\n", "line 1: a font line needs weight=<regular|bold>" },
        { "font \"Fonts/Bold\" weight=heavy\n", "line 1: bad property \"weight=heavy\"" },
        { "prefab \"Prefabs/EffectsPlayer\" audio=on script=AudioHelpers\n", "" },
        { "prefab \"Prefabs/Empty\"\n", "line 1: a prefab line needs audio=on or script=<class>" },
        { "sound \"Sound1\" notes=880,1320 seconds=0.2 resource=Sounds/Sound1\n", "" },
        { "sound \"Sound1\" notes=880,x seconds=0.2\n", "line 1: bad property \"notes=880,x\"" },
        { "animclip \"Animation/Open\" source=Animation/Open.clip\n", "" },
        { "animcontroller \"Animation/Menu\" source=Animation/Menu.controller\n", "" },
        { "animclip \"Animation/Open\"\n", "line 1: an animation resource is animclip \"<path>\" source=<file>" },
        { "animclip \"Animation/Open\" source=\n", "line 1: an animation resource is animclip \"<path>\" source=<file>" },
        { "animcontroller \"/Menu\" source=a\n", "line 1: an animation resource is animcontroller \"<path>\" source=<file>" },
        { "animclip \"Animation/Open\" source=a extra=1\n", "line 1: an animation resource is animclip \"<path>\" source=<file>" },
        { "streamingasset \"webtest.html\" source=StreamingAssets/webtest.html\n", "" },
        { "streamingasset \"pages/help.html\" source=a.html\n", "" },
        { "streamingasset \"webtest.html\"\n", "line 1: a streaming asset is streamingasset \"<file>\" source=<file>" },
        { "streamingasset \"/etc/page.html\" source=a.html\n", "line 1: a streaming asset is streamingasset \"<file>\" source=<file>" },
        { "streamingasset \"../page.html\" source=a.html\n", "line 1: a streaming asset is streamingasset \"<file>\" source=<file>" },
        { "streamingasset \"pages/../../page.html\" source=a.html\n", "line 1: a streaming asset is streamingasset \"<file>\" source=<file>" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ContentDescription description;
        std::string error;
        EXPECT_EQ(ParseContentDescription(c.text, description, &error), std::string(c.error).empty());
        // The text is compared for accepted lines too, so a successful parse must leave the error
        // empty.
        EXPECT_EQ(error, c.error);
    }
    // A resource's sound goes with the resources, not with the first scene's; so do the animation
    // resources, in their order, while a scene's clip stays the scene's.
    ContentDescription description;
    std::string error;
    ASSERT_TRUE(ParseContentDescription("clip Idle source=Animation/Idle.clip\nanimclip \"Animation/Open\" source=Animation/Open.clip\n"
                                        "animcontroller \"Animation/Menu\" source=Animation/Menu.controller\n",
                                        description, &error))
        << error;
    ASSERT_EQ(description.animations.size(), 1u);
    // Clips and controllers share one list, which keeps the order of the lines; the controller
    // flag tells them apart.
    ASSERT_EQ(description.resources.animations.size(), 2u);
    EXPECT_FALSE(description.resources.animations[0].controller);
    EXPECT_EQ(description.resources.animations[0].path, "Animation/Open");
    EXPECT_EQ(description.resources.animations[0].source, "Animation/Open.clip");
    EXPECT_TRUE(description.resources.animations[1].controller);
    // Emptied so that the counts below come from the next text alone.
    description = {};
    ASSERT_TRUE(ParseContentDescription("sound \"Tone\" tone=440\nsound \"Sound1\" notes=880 resource=Sounds/Sound1\n", description, &error));
    // The resource= property decides where a sound goes: Tone has none and stays with the scene's
    // sounds, while Sound1 has one and is found only among the resources.
    ASSERT_EQ(description.sounds.size(), 1u);
    ASSERT_EQ(description.resources.sounds.size(), 1u);
    EXPECT_EQ(description.resources.sounds[0].resourcePath, "Sounds/Sound1");
    EXPECT_EQ(description.resources.sounds[0].notes, std::vector<float>{ 880.0f });
}

// A "scene" line before any object names the first scene; after objects it starts the next one.
TEST(ContentResources, ASceneLineBeforeAnyObjectNamesTheFirstScene)
{
    ContentDescription description;
    std::string error;
    ASSERT_TRUE(ParseContentDescription("scene Start\ncamera \"A\"\nscene Home\ncamera \"B\"\n", description, &error)) << error;
    EXPECT_EQ(description.firstSceneName, "Start");
    // The first scene's name is kept apart, so sceneNames begins with the second scene. An
    // object's scene number is therefore one ahead of that list: scene 1 is sceneNames[0], Home,
    // and scene 0 is firstSceneName.
    ASSERT_EQ(description.sceneNames.size(), 1u);
    EXPECT_EQ(description.sceneNames[0], "Home");
    ASSERT_EQ(description.objects.size(), 2u);
    EXPECT_EQ(description.objects[0].scene, 0);
    EXPECT_EQ(description.objects[1].scene, 1);
    EXPECT_FALSE(ParseContentDescription("scene Start\nscene Start\n", description, &error));
    EXPECT_EQ(error, "line 2: a second scene named Start");
}
