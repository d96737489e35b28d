#include "Runtime/Images/ImageEncoder.h"

#include "Runtime/Images/ImageLibraryMessages.h"
#include "Runtime/Memory/MemoryManager.h"

#include <png.h>

#include <csetjmp>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

void AppendBytes(ImageByteBuffer& output, const void* bytes, size_t count)
{
    const size_t needed = output.size() + count;
    if (needed > output.capacity())
    {
        const size_t grown = output.capacity() + output.capacity() / 2;
        output.reserve(needed > grown ? needed : grown);
    }
    const size_t at = output.size();
    output.resize_uninitialized(needed);
    if (count != 0)
        std::memcpy(output.data() + at, bytes, count);
}

namespace imageencoder_png
{
struct Writer
{
    ImageByteBuffer* output;
    ImageAppendFunction append;
};

void Write(png_structp png, png_bytep data, size_t count)
{
    Writer* writer = static_cast<Writer*>(png_get_io_ptr(png));
    writer->append(*writer->output, data, count);
}

void Flush(png_structp) {}
} // namespace imageencoder_png

bool EncodePNG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride, int32_t textureFormat, ImageByteBuffer& output,
               ImageAppendFunction append)
{
    using namespace imageencoder_png;
    if (pixels == nullptr || width <= 0 || height <= 0 || append == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngErrorToLog, &PngWarningToLog);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    Writer writer{ &output, append };
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &writer, &Write, &Flush);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, textureFormat == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The picture's top is the last stored row.
    for (int32_t row = height - 1; row >= 0; --row)
        png_write_row(png, const_cast<png_bytep>(pixels + ptrdiff_t(rowStride) * row));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

namespace imageencoder_jpeg
{
enum { kBufferSize = 65535 };

struct Destination
{
    jpeg_destination_mgr base;
    ImageByteBuffer* output;
    JOCTET* buffer;
};

struct Compressor
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    jmp_buf jump;
};

void ErrorExit(j_common_ptr info)
{
    LogJpegError(info);
    Compressor* c = reinterpret_cast<Compressor*>(reinterpret_cast<char*>(info) - offsetof(Compressor, info));
    longjmp(c->jump, 1);
}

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
    AppendBytes(*d->output, d->buffer, kBufferSize);
    d->base.next_output_byte = d->buffer;
    d->base.free_in_buffer = kBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    Destination* d = reinterpret_cast<Destination*>(info->dest);
    const size_t used = kBufferSize - d->base.free_in_buffer;
    if (used != 0)
        AppendBytes(*d->output, d->buffer, used);
}
} // namespace imageencoder_jpeg

bool EncodeJPG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride, ImageByteBuffer& output, int32_t quality)
{
    using namespace imageencoder_jpeg;
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    const size_t before = output.size();
    // Long jumps skip destructors: everything below is plain memory released by hand.
    Compressor* c = static_cast<Compressor*>(AllocateMemory(sizeof(Compressor), alignof(Compressor), kMemTempAlloc, 0, __FILE__, __LINE__));
    Destination* destination =
        static_cast<Destination*>(AllocateMemory(sizeof(Destination), alignof(Destination), kMemTempAlloc, 0, __FILE__, __LINE__));
    JOCTET* buffer = static_cast<JOCTET*>(AllocateMemory(kBufferSize, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    if (c == nullptr || destination == nullptr || buffer == nullptr)
    {
        for (void* block : { static_cast<void*>(buffer), static_cast<void*>(destination), static_cast<void*>(c) })
            if (block != nullptr)
                FreeMemory(block, kMemTempAlloc);
        return false;
    }
    std::memset(c, 0, sizeof(Compressor));
    destination->output = &output;
    destination->buffer = buffer;
    destination->base.init_destination = &InitDestination;
    destination->base.empty_output_buffer = &EmptyOutputBuffer;
    destination->base.term_destination = &TermDestination;
    c->info.err = InitJpegErrorManager(&c->error, &ErrorExit);
    volatile bool created = false;
    if (setjmp(c->jump) == 0)
    {
        jpeg_CreateCompress(&c->info, 62, sizeof(jpeg_compress_struct));
        created = true;
        c->info.dest = &destination->base;
        c->info.image_width = JDIMENSION(width);
        c->info.image_height = JDIMENSION(height);
        c->info.input_components = 3;
        c->info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c->info);
        jpeg_set_quality(&c->info, quality, FALSE);
        jpeg_start_compress(&c->info, TRUE);
        while (c->info.next_scanline < c->info.image_height)
        {
            JSAMPROW row = const_cast<JSAMPROW>(pixels + ptrdiff_t(rowStride) * (height - 1 - int32_t(c->info.next_scanline)));
            jpeg_write_scanlines(&c->info, &row, 1);
        }
        jpeg_finish_compress(&c->info);
    }
    if (created)
        jpeg_destroy_compress(&c->info);
    FreeMemory(destination->buffer, kMemTempAlloc);
    FreeMemory(destination, kMemTempAlloc);
    FreeMemory(c, kMemTempAlloc);
    return output.size() > before;
}
