// The folder picker: scaling to the maximum size, the PNG it writes, the names and settings it
// refuses, and the answer it queues for the receiving object.
#include "Platform/ImagePicker/ImagePicker.h"

#include "Runtime/Core/NativeSendMessage.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Images/ImageDecoder.h"
#include "Runtime/Images/ImageFileLoading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace imagepickertests
{
namespace fs = std::filesystem;

// A width and height of 0 mean the decoder refused the file, so a caller that checks the size
// first also catches a failed decode.
struct Decoded
{
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba; // bottom-up rows
};

// Decodes the written file itself, so the checks rest on its real size and pixels and not on what
// the picker reports about them.
Decoded DecodePng(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PngDecoder decoder;
    // The source refers to the vector's storage, so the bytes must stay alive and unchanged until
    // Decode has returned.
    ImageMemorySource source{ bytes.data(), bytes.size() };
    decoder.Open(&source, &MemorySourceRead);
    Decoded out;
    if (decoder.HasFailed())
        return out;
    out.width = decoder.GetWidth();
    out.height = decoder.GetHeight();
    out.rgba.resize(size_t(out.width) * out.height * 4);
    decoder.Decode(out.rgba.data(), out.width * 4, true, kTexFormatRGBA32);
    return out;
}

// A picture whose top half is red and bottom half blue, written bottom-up as textures keep rows.
void WritePicture(const fs::path& path, int32_t width, int32_t height)
{
    Image image(width, height, kTexFormatRGBA32);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            // Rows are stepped by the image's own rowBytes, so the offset stays right even if a
            // row is longer than width * 4.
            uint8_t* p = image.pixels + size_t(y) * image.rowBytes + size_t(x) * 4;
            // Row 0 is the bottom, so the larger y values are the top half: at height 150, rows 0
            // to 74 are blue and 75 to 149 red. A picture of height 1 is all red, since 0 >= 0.
            const bool top = y >= height / 2;
            p[0] = top ? 255 : 0;
            p[1] = 0;
            p[2] = top ? 0 : 255;
            p[3] = 255;
        }
    // A failed ASSERT returns only from this helper, which must therefore return void; the calling
    // test goes on.
    ASSERT_TRUE(EncodeImageToPNGFile(image.pixels, width, height, image.rowBytes, kTexFormatRGBA32, core::string(path.string().c_str())));
}

// Gives each test its own input and output folders and points the picker at them. The picker's
// settings outlive a test, so TearDown puts back their empty start values.
struct PickerFolder : testing::Test
{
    fs::path root;
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("orvex-picker-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier run under the same name would change which picture comes first
        // or fill the output folder.
        fs::remove_all(root);
        fs::create_directories(root / "in");
        fs::create_directories(root / "out");
        imagepicker::SetPickerFolder((root / "in").string());
        imagepicker::SetPickerOutputDirectory((root / "out").string());
    }
    void TearDown() override
    {
        imagepicker::SetPickerFolder("");
        imagepicker::SetPickerOutputDirectory("");
        fs::remove_all(root);
    }
};
} // namespace imagepickertests

using namespace imagepickertests;

TEST_F(PickerFolder, ScalesThePictureToFitTheMaximumSizeKeepingItsProportions)
{
    struct Case
    {
        // The longer side becomes maxSize and the other follows: 300x150 at most 100 gives 150 *
        // 100 / 300 = 50, and 90x240 at most 120 gives 90 * 120 / 240 = 45. For 1000x1 at most 10
        // the height would be 0.01, so it is held at 1.
        int32_t width, height, maxSize, expectedWidth, expectedHeight;
    } cases[] = {
        { 300, 150, 100, 100, 50 }, // wide: the width is the limit
        { 90, 240, 120, 45, 120 },  // tall: the height is the limit
        { 40, 30, 1024, 40, 30 },   // small pictures are never enlarged
        { 1000, 1, 10, 10, 1 },     // a side never rounds to nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at most " + std::to_string(c.maxSize));
        // Starts each case with an empty input folder, so the picture just written is the only
        // candidate.
        fs::remove_all(root / "in");
        fs::create_directories(root / "in");
        WritePicture(root / "in" / "photo.png", c.width, c.height);
        const imagepicker::PickResult result = imagepicker::PickImage("picked.png", c.maxSize);
        ASSERT_TRUE(result.picked) << result.text;
        EXPECT_EQ(fs::path(result.text), root / "out" / "picked.png");
        const Decoded decoded = DecodePng(result.text);
        ASSERT_EQ(decoded.width, c.expectedWidth);
        ASSERT_EQ(decoded.height, c.expectedHeight);
        // A result one row high has the same row as top and bottom, so the colours are compared
        // only where the halves are apart. The limits of 200 and 55 leave room for blending by the
        // scaler.
        if (c.expectedHeight >= 4)
        {
            // The top stays on top: the last row (the picture's top) is red, the first blue.
            const uint8_t* top = decoded.rgba.data() + size_t(decoded.height - 1) * decoded.width * 4;
            const uint8_t* bottom = decoded.rgba.data();
            EXPECT_GT(top[0], 200);
            EXPECT_LT(top[2], 55);
            EXPECT_LT(bottom[0], 55);
            EXPECT_GT(bottom[2], 200);
        }
    }
}

TEST_F(PickerFolder, RefusesWhatItCannotPickWithAMessage)
{
    WritePicture(root / "in" / "b.png", 8, 8);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // first pick. By name this file comes before b.png, and the pick fails instead of moving on to
    // the valid picture.
    std::ofstream(root / "in" / "a.png") << "not a picture";
    std::ofstream(root / "in" / "notes.txt") << "ignored";
    struct Case
    {
        const char* name;
        const char* outputName;
        int32_t maxSize;
    } cases[] = {
        { "the first picture by name does not decode", "picked.png", 64 },
        { "a zero maximum size", "picked.png", 0 },
        { "a negative maximum size", "picked.png", -5 },
        { "a name reaching out of the output directory", "../escaped.png", 64 },
        { "an absolute name", "/tmp/escaped.png", 64 },
        { "an empty name", "", 64 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const imagepicker::PickResult result = imagepicker::PickImage(c.outputName, c.maxSize);
        EXPECT_FALSE(result.picked);
        EXPECT_FALSE(result.text.empty());
    }
    // From the output folder, "../escaped.png" would land in root. The output folder itself must
    // also stay empty: a refused pick leaves no file behind.
    EXPECT_FALSE(fs::exists(root / "escaped.png"));
    EXPECT_TRUE(fs::is_empty(root / "out"));

    imagepicker::SetPickerFolder("");
    EXPECT_FALSE(imagepicker::IsPickerAvailable());
    EXPECT_FALSE(imagepicker::PickImage("picked.png", 64).picked);
    // The output folder was just shown to be empty, so it serves as a folder without pictures.
    imagepicker::SetPickerFolder((root / "out").string());
    EXPECT_FALSE(imagepicker::PickImage("picked.png", 64).picked) << "a folder without pictures";
}

namespace imagepickertests
{
// The delivery hooks below capture nothing, so what they record or return needs static storage.
std::vector<std::string> g_Answers;
}

TEST_F(PickerFolder, ShowQueuesThePathOrTheFailureForTheReceiver)
{
    WritePicture(root / "in" / "photo.jpg.png", 20, 10);
    NativeMessageDelivery d;
    static int receiver = 0;
    // Only the name "Bridge" resolves; the address of the static int is just a non-null handle.
    d.findGameObject = [](const char* path) -> void* { return std::string(path) == "Bridge" ? &receiver : nullptr; };
    d.sendMessageToScripts = [](void*, const char* method, void* value) {
        g_Answers.push_back(std::string(method) + ":" + *static_cast<std::string*>(value));
        return true;
    };
    // Each string value is a heap std::string here, read by the send hook and deleted by
    // releaseValue.
    d.newString = [](const char* utf8, int32_t length) -> void* { return new std::string(utf8, size_t(length)); };
    d.boxInt32 = [](int32_t) -> void* { return nullptr; };
    d.boxSingle = [](float) -> void* { return nullptr; };
    d.releaseValue = [](void* value) { delete static_cast<std::string*>(value); };
    SetNativeMessageDelivery(d);
    g_Answers.clear();
    const imagepicker::PickerReceiver receiverNames{ "Bridge", "OnPicked", "OnFailed" };
    imagepicker::ShowPicker(receiverNames, "Choose a photo", "picked.png", 16);
    imagepicker::ShowPicker(receiverNames, "Choose a photo", "../picked.png", 16);
    // Both calls have returned, one picked and one refused, yet nothing may arrive before the
    // queue is delivered.
    EXPECT_TRUE(g_Answers.empty()) << "answers wait for the delivery";
    DeliverNativeSendMessages();
    // Removes the hooks before the checks, as a failing ASSERT would leave the test early with
    // them still installed.
    SetNativeMessageDelivery(NativeMessageDelivery());
    ASSERT_EQ(g_Answers.size(), 2u);
    EXPECT_EQ(g_Answers[0], "OnPicked:" + (root / "out" / "picked.png").string());
    // Tests only the prefix, which leaves the wording of the message free.
    EXPECT_EQ(g_Answers[1].rfind("OnFailed:", 0), 0u);
}
