/*
 * Stands in for a picture dialog by taking the first picture, in path order, from a configured
 * folder. PickImage decodes it, shrinks it to fit the asked size and writes it as a PNG under the
 * asked name; ShowPicker does the same and passes the outcome to a receiver by message. The folder
 * and the output directory are process-wide settings, and picking fails until a folder is set.
 * Failures come back as a PickResult whose text is the reason, where a success carries the output
 * path.
 */
#include "Platform/ImagePicker/ImagePicker.h"

#include "Runtime/Core/NativeSendMessage.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Images/ImageDecoder.h"
#include "Runtime/Images/ImageFileLoading.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

namespace imagepicker
{
namespace fs = std::filesystem;

namespace
{
// A local static is built on first use, so a setter called while other globals are being
// initialised still finds a constructed string.
std::string& Folder()
{
    static std::string folder;
    return folder;
}

std::string& OutputDirectory()
{
    static std::string directory;
    return directory;
}

PickResult Failure(std::string message)
{
    return PickResult{ false, std::move(message) };
}

std::string LowerExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, so the bytes pass as unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

// The first picture of the folder by file name, or an empty path.
fs::path FirstPicture(const fs::path& folder)
{
    std::vector<fs::path> pictures;
    std::error_code error;
    // The error_code forms do not throw: a missing or unreadable folder ends the loop and yields
    // an empty path.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string extension = LowerExtension(it->path());
        if (it->is_regular_file(error) && (extension == ".png" || extension == ".jpg" || extension == ".jpeg"))
            pictures.push_back(it->path());
    }
    // Directory order is unspecified, so sorting makes the choice repeatable. The comparison is by
    // character, which puts img10.png before img2.png.
    std::sort(pictures.begin(), pictures.end());
    return pictures.empty() ? fs::path() : pictures.front();
}

// The size that fits within maxSize on both sides, proportions kept, never larger than the source.
void FittedSize(int32_t width, int32_t height, int32_t maxSize, int32_t& outWidth, int32_t& outHeight)
{
    outWidth = width;
    outHeight = height;
    if (width <= maxSize && height <= maxSize)
        return;
    if (width >= height)
    {
        outWidth = maxSize;
        // Adding half the divisor rounds to nearest: 1000 x 667 at a maximum of 500 gives (333500
        // + 500) / 1000 = 334. The 64-bit product cannot overflow, and the floor of 1 keeps a very
        // thin picture from losing a side.
        outHeight = std::max<int32_t>(1, int32_t((int64_t(height) * maxSize + width / 2) / width));
    }
    else
    {
        outHeight = maxSize;
        outWidth = std::max<int32_t>(1, int32_t((int64_t(width) * maxSize + height / 2) / height));
    }
}
} // namespace

void SetPickerFolder(std::string folder)
{
    Folder() = std::move(folder);
}

const std::string& GetPickerFolder()
{
    return Folder();
}

bool IsPickerAvailable()
{
    return !Folder().empty();
}

void SetPickerOutputDirectory(std::string directory)
{
    OutputDirectory() = std::move(directory);
}

PickResult PickImage(const std::string& outputName, int32_t maxSize)
{
    if (!IsPickerAvailable())
        return Failure("No picture folder is configured.");
    if (maxSize <= 0)
        return Failure("The maximum size must be positive.");
    // A name, not a path: an answer must not write outside the output directory.
    const fs::path name(outputName);
    // has_parent_path catches names such as sub/x.png; "." and ".." have no parent part, so they
    // are compared by name.
    if (outputName.empty() || name.has_parent_path() || name.is_absolute() || outputName == "." || outputName == "..")
        return Failure("The output name is not a file name: " + outputName);

    const fs::path source = FirstPicture(Folder());
    if (source.empty())
        return Failure("The picture folder holds no picture: " + Folder());
    std::ifstream in(source, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without end-of-file, so it is refused
    // here.
    if (!in.good() && !in.eof())
        return Failure("The picture could not be read: " + source.string());

    std::unique_ptr<ImageDecoder> decoder;
    // Chosen by extension, not content. FirstPicture lets only .png, .jpg and .jpeg through, so
    // the other branch means JPEG.
    if (LowerExtension(source) == ".png")
        decoder = std::make_unique<PngDecoder>();
    else
        decoder = std::make_unique<JpegDecoder>();
    // Holds a bare pointer into bytes, which must stay unchanged until decoding is done.
    ImageMemorySource memory{ bytes.data(), bytes.size() };
    decoder->Open(&memory, &MemorySourceRead);
    const int32_t width = decoder->GetWidth();
    const int32_t height = decoder->GetHeight();
    if (decoder->HasFailed() || width <= 0 || height <= 0)
        return Failure("The picture could not be decoded: " + source.string());
    // Tested before the pixel buffer is allocated, so an oversized header does not cost its
    // memory.
    if (width > kMaxSourceSide || height > kMaxSourceSide)
        return Failure("The picture is too large: " + source.string());
    Image decoded(width, height, kTexFormatRGBA32);
    // Bottom-up, as textures and the PNG encoder keep rows: the picture's top is the last row.
    decoder->Decode(decoded.pixels, decoded.rowBytes, true, kTexFormatRGBA32);
    // Asked again because pixel data can turn out broken after a header that read well.
    if (decoder->HasFailed())
        return Failure("The picture could not be decoded: " + source.string());

    int32_t outWidth = 0, outHeight = 0;
    FittedSize(width, height, maxSize, outWidth, outHeight);
    Image scaled(outWidth, outHeight, kTexFormatRGBA32);
    // A picture that already fits is copied as it is, without the resampling filter.
    if (outWidth == width && outHeight == height)
        scaled.BlitImage(decoded, kBlitCopy);
    else
        scaled.BlitImage(decoded, kBlitHighQuality);

    std::error_code error;
    const fs::path directory = OutputDirectory().empty() ? fs::temp_directory_path(error) : fs::path(OutputDirectory());
    // Only the temporary directory lookup can set this; a configured directory leaves it clear.
    if (error)
        return Failure("No directory to write the picture to.");
    const fs::path output = directory / name;
    if (!EncodeImageToPNGFile(scaled.pixels, outWidth, outHeight, scaled.rowBytes, kTexFormatRGBA32, core::string(output.string().c_str())))
        return Failure("The picture could not be written: " + output.string());
    return PickResult{ true, output.string() };
}

void ShowPicker(const PickerReceiver& receiver, const std::string&, const std::string& outputName, int32_t maxSize)
{
    // The second parameter is ignored. Each call sends one message: the path to pickedMethod or
    // the reason to failedMethod.
    const PickResult result = PickImage(outputName, maxSize);
    NativeSendMessage(receiver.objectName.c_str(), (result.picked ? receiver.pickedMethod : receiver.failedMethod).c_str(), result.text.c_str());
}
} // namespace imagepicker
