// Small PNG and JPEG files made in memory for the image and texture tests, written with libpng
// and libjpeg directly so the engine's own encoders are not what the decoders are checked with.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace imagetest
{
struct PngImageDesc
{
    int width = 2;
    int height = 2;
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    // Rows top-down, packed as libpng expects for the colour type and depth.
    std::vector<uint8_t> rows;
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency; // tRNS entries for palette images
    bool interlaced = false;
};

inline void PngAppend(png_structp png, png_bytep data, size_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}
inline void PngFlush(png_structp) {}

inline std::vector<uint8_t> MakePng(const PngImageDesc& desc)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &PngAppend, &PngFlush);
    png_set_IHDR(png, info, desc.width, desc.height, desc.bitDepth, desc.colorType,
                 desc.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!desc.palette.empty())
        png_set_PLTE(png, info, desc.palette.data(), int(desc.palette.size()));
    if (!desc.transparency.empty())
        png_set_tRNS(png, info, desc.transparency.data(), int(desc.transparency.size()), nullptr);
    png_write_info(png, info);
    if (desc.bitDepth == 16)
        png_set_swap(png); // rows are given little-endian
    const size_t rowBytes = desc.rows.size() / size_t(desc.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < desc.height; ++y)
        rows.push_back(const_cast<png_bytep>(desc.rows.data() + rowBytes * size_t(y)));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An RGB JPEG of one flat colour (flat colours survive the compression nearly exactly).
inline std::vector<uint8_t> MakeJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b, int quality = 95)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int x = 0; x < width; ++x)
    {
        row[size_t(x) * 3] = r;
        row[size_t(x) * 3 + 1] = g;
        row[size_t(x) * 3 + 2] = b;
    }
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// A 2 x 2 RGBA PNG: top row red, green; bottom row blue, half-transparent white.
inline std::vector<uint8_t> MakeQuadPng()
{
    PngImageDesc desc;
    desc.rows = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128 };
    return MakePng(desc);
}
} // namespace imagetest
