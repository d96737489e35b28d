/*
 * Turns raw pixel rows into PNG, JPEG and OpenEXR bytes in a growable array, and rebuilds normals
 * packed into two channels. The PNG and JPEG libraries push their output to callbacks here, which
 * hand the bytes to the caller's append function, while the EXR path builds the whole file in
 * memory and appends it in one go. JPEG and EXR first convert formats their encoder does not take;
 * PNG expects its pixels ready. Errors in the PNG and JPEG libraries come back by long jump, so
 * those paths free by hand what they allocated.
 */
#include "Runtime/Images/ImageEncoder.h"

#include "Runtime/Images/ImageLibraryMessages.h"
#include "Runtime/Images/PixelFormatConversion.h"
#include "Runtime/Memory/MemoryManager.h"

#include <png.h>
#include <tinyexr.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <jpeglib.h>

// The bytes must not lie inside output itself, because the reserve may move its storage before the
// copy. With a full capacity of 100, adding 10 needs 110 and reserves 150; adding 400 more needs
// 510, beyond 225, and reserves 510.
void AppendBytes(ImageByteBuffer& output, const void* bytes, size_t count)
{
    const size_t needed = output.size() + count;
    if (needed > output.capacity())
    {
        const size_t grown = output.capacity() + output.capacity() / 2;
        output.reserve(needed > grown ? needed : grown);
    }
    // Taken before the resize, as it is the offset at which the new bytes start.
    const size_t at = output.size();
    output.resize_uninitialized(needed);
    // memcpy must not get a null pointer even for zero bytes, so an empty append skips it.
    if (count != 0)
        std::memcpy(output.data() + at, bytes, count);
}

namespace imageencoder_png
{
// libpng carries one untyped pointer to its write callback, so the target and the append function
// travel together in this.
struct Writer
{
    ImageByteBuffer* output;
    ImageAppendFunction append;
};

// Runs inside libpng's write calls, once for each piece of output, so a picture reaches the append
// function in many small parts.
void Write(png_structp png, png_bytep data, size_t count)
{
    Writer* writer = static_cast<Writer*>(png_get_io_ptr(png));
    writer->append(*writer->output, data, count);
}

// Does nothing, as nothing is buffered here, but it has to exist: given a null flush function,
// libpng uses its own, which treats the io pointer as a FILE.
void Flush(png_structp) {}
} // namespace imageencoder_png

// Any format other than 3 is written as RGBA, so its pixels must take 4 bytes each. rowStride is
// in bytes and may exceed the width of the pixels.
bool EncodePNG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride, int32_t textureFormat, ImageByteBuffer& output,
               ImageAppendFunction append)
{
    using namespace imageencoder_png;
    if (pixels == nullptr || width <= 0 || height <= 0 || append == nullptr)
        return false;
    png_structp png = png_create_write_struct(kPngEncoderLibraryVersion, nullptr, &PngErrorToLog, &PngWarningToLog);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        // There is no info struct to release yet, hence the null second argument.
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    Writer writer{ &output, append };
    // Errors in the libpng calls below land here with a nonzero value. png and info got their
    // values before this point and do not change until the destroy, so both are still valid to
    // release after the jump.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &writer, &Write, &Flush);
    // Level 1 is zlib's fastest setting. It costs file size, not picture quality, since PNG
    // compression is lossless.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, textureFormat == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The picture's top is the last stored row.
    for (int32_t row = height - 1; row >= 0; --row)
        png_write_row(png, const_cast<png_bytep>(pixels + ptrdiff_t(rowStride) * row));
    // Flushes what the compressor still holds and writes the closing chunk, so it has to precede
    // the destroy.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

namespace imageencoder_jpeg
{
enum { kBufferSize = 65535 };

// base must stay the first member: libjpeg hands the callbacks a pointer to it, and they cast that
// pointer back to the whole struct.
struct Destination
{
    jpeg_destination_mgr base;
    ImageByteBuffer* output;
    ImageAppendFunction append;
    JOCTET* buffer;
};

// Keeps the jump buffer beside the libjpeg struct, so that ErrorExit can find it from the one
// pointer it receives.
struct Compressor
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    jmp_buf jump;
};

// libjpeg requires that this never returns. It logs first, while the message details are still in
// info, then steps back from the info member to its Compressor and jumps into EncodeRGB24.
void ErrorExit(j_common_ptr info)
{
    LogJpegError(info);
    Compressor* c = reinterpret_cast<Compressor*>(reinterpret_cast<char*>(info) - offsetof(Compressor, info));
    longjmp(c->jump, 1);
}

// Called from jpeg_start_compress, before any output is produced.
void InitDestination(j_compress_ptr info)
{
    Destination* d = reinterpret_cast<Destination*>(info->dest);
    d->base.next_output_byte = d->buffer;
    d->base.free_in_buffer = kBufferSize;
}

// Each full buffer goes out whole and the buffer is reused.
boolean EmptyOutputBuffer(j_compress_ptr info)
{
    Destination* d = reinterpret_cast<Destination*>(info->dest);
    // libjpeg calls this when the buffer is full and does not keep the two base fields up to date
    // for it, so the fixed size is used instead of a count worked out from free_in_buffer.
    d->append(*d->output, d->buffer, kBufferSize);
    d->base.next_output_byte = d->buffer;
    d->base.free_in_buffer = kBufferSize;
    return TRUE;
}

// Called from jpeg_finish_compress, so an error jump skips it and the unsent rest is dropped. With
// 65000 bytes still free, 535 are appended.
void TermDestination(j_compress_ptr info)
{
    Destination* d = reinterpret_cast<Destination*>(info->dest);
    const size_t used = kBufferSize - d->base.free_in_buffer;
    if (used != 0)
        d->append(*d->output, d->buffer, used);
}

// Out of line: with the temporary stack's inline allocation path inside the function that
// calls setjmp, the optimiser cannot tell which of its values a long jump may clobber
// (-Wclobbered), though every block is taken before the jump is set.
__attribute__((noinline)) void* AllocateTemp(size_t size, size_t alignment, int line)
{
    return AllocateMemory(size, alignment, kMemTempAlloc, 0, __FILE__, line);
}

// RGB24 rows stored bottom-up.
bool EncodeRGB24(const ImageReference& image, ImageByteBuffer& output, int32_t quality, ImageAppendFunction append)
{
    // Long jumps skip destructors: everything below is plain memory released by hand.
    Compressor* c = static_cast<Compressor*>(AllocateTemp(sizeof(Compressor), alignof(Compressor), __LINE__));
    Destination* destination = static_cast<Destination*>(AllocateTemp(sizeof(Destination), alignof(Destination), __LINE__));
    JOCTET* buffer = static_cast<JOCTET*>(AllocateTemp(kBufferSize, 16, __LINE__));
    if (c == nullptr || destination == nullptr || buffer == nullptr)
    {
        // Any of the three may have failed, so the ones that succeeded are released one by one.
        for (void* block : { static_cast<void*>(buffer), static_cast<void*>(destination), static_cast<void*>(c) })
            if (block != nullptr)
                FreeMemory(block, kMemTempAlloc);
        return false;
    }
    std::memset(c, 0, sizeof(Compressor));
    destination->output = &output;
    destination->append = append;
    destination->buffer = buffer;
    destination->base.init_destination = &InitDestination;
    destination->base.empty_output_buffer = &EmptyOutputBuffer;
    destination->base.term_destination = &TermDestination;
    // Set before jpeg_CreateCompress, which can already report an error through it.
    c->info.err = InitJpegErrorManager(&c->error, &ErrorExit);
    // Volatile because it changes between setjmp and a possible long jump; without it the value
    // read afterwards would be indeterminate.
    volatile bool created = false;
    if (setjmp(c->jump) == 0)
    {
        jpeg_CreateCompress(&c->info, 62, sizeof(jpeg_compress_struct));
        created = true;
        // Has to follow the create call, which clears the struct apart from its error manager and
        // client data.
        c->info.dest = &destination->base;
        c->info.image_width = JDIMENSION(image.width);
        c->info.image_height = JDIMENSION(image.height);
        c->info.input_components = 3;
        c->info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c->info);
        // FALSE leaves quantisation values above 255 possible at very low qualities, rather than
        // capping them to baseline JPEG.
        jpeg_set_quality(&c->info, quality, FALSE);
        jpeg_start_compress(&c->info, TRUE);
        while (c->info.next_scanline < c->info.image_height)
        {
            // next_scanline advances with each written row: in a picture 8 rows high, scanline 0
            // takes stored row 7 and scanline 7 takes row 0.
            JSAMPROW row = image.GetRowPtr(image.height - 1 - int32_t(c->info.next_scanline));
            jpeg_write_scanlines(&c->info, &row, 1);
        }
        jpeg_finish_compress(&c->info);
    }
    // Reached after success and after an error alike. A jump out of the create call itself leaves
    // created false, and the destroy is skipped.
    if (created)
        jpeg_destroy_compress(&c->info);
    // The buffer pointer is read from destination, so destination is freed after it.
    FreeMemory(destination->buffer, kMemTempAlloc);
    FreeMemory(destination, kMemTempAlloc);
    FreeMemory(c, kMemTempAlloc);
    return true;
}
} // namespace imageencoder_jpeg

namespace imageencoder_detail
{
// The image itself when it already has the format, else a copy of it in that format through the
// pixel converters; an invalid view when the format has no converter.
ImageReference ConvertedView(const ImageReference& image, TextureFormat format, Image& converted)
{
    if (image.format == format)
        return image;
    converted.SetImage(image.width, image.height, format, true);
    if (!ConvertImagePixels(image, converted))
        return ImageReference();
    // The pixels belong to the caller's Image, which must outlive the view returned here.
    return converted;
}
} // namespace imageencoder_detail

bool EncodeJPG(const ImageReference& image, ImageByteBuffer& output, int32_t quality, ImageAppendFunction append)
{
    using namespace imageencoder_detail;
    if (!image.IsValidImage() || append == nullptr)
        return false;
    Image converted;
    const ImageReference rgb = ConvertedView(image, kTexFormatRGB24, converted);
    if (!rgb.IsValidImage())
        return false;
    // Success is judged by growth, from the size before the call, as output may already hold
    // bytes. An error raised before the first buffer goes out leaves the size unchanged and gives
    // false.
    const size_t before = output.size();
    imageencoder_jpeg::EncodeRGB24(rgb, output, quality, append);
    return output.size() > before;
}

bool EncodeEXR(const ImageReference& image, ImageByteBuffer& output, uint32_t flags)
{
    using namespace imageencoder_detail;
    if (!image.IsValidImage())
        return false;
    // RGBAFloat and RGB float are taken as they are; anything else converts to the one of them
    // with or without alpha, as its format has.
    const bool alpha = image.format == kTexFormatRGBAFloat || (image.format != kTexFormatRGBFloat && HasAlphaTextureFormat(image.format));
    // Declared outside the conversion because floats may refer to its pixels until the planes are
    // filled.
    Image converted;
    const ImageReference floats =
        image.format == kTexFormatRGBAFloat || image.format == kTexFormatRGBFloat ? image : ConvertedView(image, alpha ? kTexFormatRGBAFloat : kTexFormatRGBFloat, converted);
    if (!floats.IsValidImage())
        return false;

    // One plane per channel, in the file's channel order (alphabetical: A, B, G, R), top row first.
    const int channels = alpha ? 4 : 3;
    // Widened before multiplying, so large pictures do not overflow 32-bit arithmetic.
    const size_t pixelCount = static_cast<size_t>(floats.width) * static_cast<size_t>(floats.height);
    std::vector<float> planes(pixelCount * static_cast<size_t>(channels));
    for (int32_t y = 0; y < floats.height; ++y)
    {
        const uint8_t* row = floats.GetRowPtr(floats.height - 1 - y);
        for (int32_t x = 0; x < floats.width; ++x)
        {
            float rgba[4];
            // Copies 12 or 16 bytes; without alpha rgba[3] stays unset and is not read.
            std::memcpy(rgba, row + static_cast<size_t>(x) * static_cast<size_t>(channels) * 4, static_cast<size_t>(channels) * 4);
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(floats.width) + static_cast<size_t>(x);
            // With alpha, R goes to plane 3, G to 2 and B to 1, leaving plane 0 for A. Without it
            // they go to 2, 1 and 0.
            for (int c = 0; c < 3; ++c) // R, G, B go to the last three planes in reverse
                planes[static_cast<size_t>(channels - 1 - c) * pixelCount + at] = rgba[c];
            if (alpha)
                planes[at] = rgba[3];
        }
    }

    static const char* const kNames[4] = { "A", "B", "G", "R" };
    EXRChannelInfo channelInfo[4];
    int pixelTypes[4], requestedTypes[4];
    unsigned char* planePointers[4];
    std::memset(channelInfo, 0, sizeof(channelInfo));
    for (int c = 0; c < channels; ++c)
    {
        // Three channels start at index 1 of the names and so skip "A".
        std::strcpy(channelInfo[c].name, kNames[c + 4 - channels]);
        pixelTypes[c] = TINYEXR_PIXELTYPE_FLOAT;
        // The planes hold floats in either case; tinyexr narrows them to halves while saving.
        requestedTypes[c] = (flags & kEXRFlagOutputAsFloat) ? TINYEXR_PIXELTYPE_FLOAT : TINYEXR_PIXELTYPE_HALF;
        planePointers[c] = reinterpret_cast<unsigned char*>(planes.data() + static_cast<size_t>(c) * pixelCount);
    }
    // The header points at local arrays, so it must not be given to FreeEXRHeader, which would
    // free them.
    EXRHeader header;
    InitEXRHeader(&header);
    header.num_channels = channels;
    header.channels = channelInfo;
    header.pixel_types = pixelTypes;
    header.requested_pixel_types = requestedTypes;
    header.compression_type = (flags & kEXRFlagCompressZIP)   ? TINYEXR_COMPRESSIONTYPE_ZIP
                              : (flags & kEXRFlagCompressRLE) ? TINYEXR_COMPRESSIONTYPE_RLE
                              : (flags & kEXRFlagCompressPIZ) ? TINYEXR_COMPRESSIONTYPE_PIZ
                                                              : TINYEXR_COMPRESSIONTYPE_NONE;
    EXRImage exrImage;
    InitEXRImage(&exrImage);
    exrImage.num_channels = channels;
    exrImage.images = planePointers;
    exrImage.width = floats.width;
    exrImage.height = floats.height;

    unsigned char* memory = nullptr;
    const char* error = nullptr;
    const size_t bytes = SaveEXRImageToMemory(&exrImage, &header, &memory, &error);
    if (error != nullptr)
        FreeEXRErrorMessage(error);
    if (memory == nullptr)
        return false;
    if (bytes != 0)
        AppendBytes(output, memory, bytes);
    // tinyexr allocates the file with malloc, so it is released with free and not through the
    // engine's allocator.
    std::free(memory);
    return bytes != 0;
}

void UnpackNormalMapAG(ImageReference& image)
{
    if (!image.IsValidImage() || GetBytesFromTextureFormat(image.format) != 4)
        return;
    for (int32_t y = 0; y < image.height; ++y)
    {
        uint8_t* p = image.GetRowPtr(y);
        for (int32_t x = 0; x < image.width; ++x, p += 4)
        {
            // Both are read before the writes below, which overwrite alpha.
            const uint8_t nx = p[3], ny = p[1];
            const float fx = 2.0f * nx / 255.0f - 1.0f, fy = 2.0f * ny / 255.0f - 1.0f;
            // From x² + y² + z² = 1. Bytes 128 and 128 give about 0.0039 each, so zz is 0.99997
            // and z becomes 254 after truncation. Bytes 0 and 0 give -1 each and zz = -1, which
            // has no root, so z stays 0.
            const float zz = 1.0f - fx * fx - fy * fy;
            uint32_t z = 0;
            if (zz >= 0.0f)
            {
                const uint32_t scaled = static_cast<uint32_t>(std::sqrt(zz) * 255.0f);
                z = scaled > 255 ? 255 : scaled;
            }
            p[0] = nx;
            p[2] = static_cast<uint8_t>(z);
            p[3] = 255;
        }
    }
}
