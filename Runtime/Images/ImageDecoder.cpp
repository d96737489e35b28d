/*
 * Two decoders turn PNG and JPEG streams into 8-bit pixel rows, pulling bytes on demand through a
 * stored read callback. Open stores the callback and runs ReadHeader, which creates the library
 * objects and sets the size; Decode continues from that same library state, so it must follow
 * Open, with the read context still alive. Fatal library errors leave by long jump and land in the
 * setjmp of the decoder call in progress, where Fail frees the library state and zeroes the size.
 * The JPEG half also supplies the library's source manager, installed by AttachJpegStreamSource.
 */
#include "Runtime/Images/ImageDecoder.h"

#include "Runtime/Images/ImageLibraryMessages.h"
#include "Runtime/Memory/MemoryManager.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

size_t MemorySourceRead(void* source, void* destination, size_t count)
{
    ImageMemorySource* memory = static_cast<ImageMemorySource*>(source);
    const size_t n = count < memory->remaining ? count : memory->remaining;
    // An empty source may carry a null pointer, which memcpy must not receive even for zero bytes.
    if (n != 0)
        std::memcpy(destination, memory->data, n);
    memory->data += n;
    memory->remaining -= n;
    return n;
}

void ImageDecoder::Open(void* readContext, ImageDecoderReadFunction readFunction)
{
    m_ReadContext = readContext;
    m_ReadFunction = readFunction;
    ReadHeader();
}

void ImageDecoder::MarkFailed()
{
    // Nothing resets this flag, so a failed decoder stays failed.
    m_Failed = true;
    m_Width = 0;
    m_Height = 0;
}

// ---- PNG -----------------------------------------------------------------------------------------

namespace imagedecoder_png
{
enum { kFormatRGBA32 = 4, kFormatARGB32 = 5, kFormatBGRA32 = 14 };
}

PngDecoder::~PngDecoder()
{
    DestroyLibrary();
}

void PngDecoder::DestroyLibrary()
{
    // Still set when a long jump left Decode between allocating the row table and freeing it.
    if (m_Rows != nullptr)
    {
        FreeMemory(m_Rows, kMemTempAlloc);
        m_Rows = nullptr;
    }
    if (m_Png != nullptr)
        png_destroy_read_struct(&m_Png, m_Info != nullptr ? &m_Info : nullptr, nullptr);
    m_Png = nullptr;
    m_Info = nullptr;
}

void PngDecoder::Fail()
{
    DestroyLibrary();
    MarkFailed();
}

// libpng asks for exact byte counts; a short read is the end of a truncated file.
void PngDecoder::ReadCallback(png_struct_def* png, uint8_t* destination, size_t count)
{
    PngDecoder* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
    if (self->Read(destination, count) < count)
        png_error(png, "Read Error");
}

void PngDecoder::ReadHeader()
{
    m_Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngErrorToLog, &PngWarningToLog);
    if (m_Png != nullptr)
        m_Info = png_create_info_struct(m_Png);
    if (m_Png == nullptr || m_Info == nullptr)
    {
        Fail();
        return;
    }
    // Nothing with a destructor lives in this frame: the long jump skips none.
    if (setjmp(png_jmpbuf(m_Png)))
    {
        Fail();
        return;
    }
    png_set_read_fn(m_Png, this, &PngDecoder::ReadCallback);
    png_read_info(m_Png, m_Info);
    m_Width = int32_t(png_get_image_width(m_Png, m_Info));
    m_Height = int32_t(png_get_image_height(m_Png, m_Info));
}

void PngDecoder::Decode(uint8_t* destination, int32_t rowStride, bool flip, int32_t textureFormat)
{
    using namespace imagedecoder_png;
    if (m_Failed || m_Png == nullptr)
        return;
    // The jump buffer still refers to ReadHeader's frame, which has returned, so it must be armed
    // again before libpng can raise an error.
    if (setjmp(png_jmpbuf(m_Png)))
    {
        Fail();
        return;
    }
    const int bitDepth = png_get_bit_depth(m_Png, m_Info);
    const int colorType = png_get_color_type(m_Png, m_Info);
    // Looks at the colour type alone: a palette or grey image with a tRNS chunk counts as having
    // no alpha here and gains it further down.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    switch (textureFormat)
    {
    case kFormatBGRA32:
        png_set_bgr(m_Png);
        if (!hasAlpha)
            png_set_filler(m_Png, 0xFF, PNG_FILLER_AFTER);
        break;
    case kFormatARGB32:
        if (!hasAlpha)
            png_set_filler(m_Png, 0xFF, PNG_FILLER_BEFORE);
        // Turns RGBA into ARGB for files with real alpha. Rows given a filler keep an RGB colour
        // type, so the swap passes over them and their 0xFF stays first.
        png_set_swap_alpha(m_Png);
        break;
    case kFormatRGBA32:
        if (!hasAlpha)
            png_set_filler(m_Png, 0xFF, PNG_FILLER_AFTER);
        break;
    default:
        Fail();
        return;
    }
    // Keeps the high byte of each 16-bit sample: 0x1234 becomes 0x12.
    png_set_strip_16(m_Png);
    png_set_packing(m_Png);
    // A chunk with a wrong checksum is used as it stands, without a warning; damaged compressed
    // data still fails in the inflater.
    png_set_crc_action(m_Png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(m_Png);
    // Scales small grey samples to the full range, so a 1-bit 1 becomes 255 rather than 1.
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth <= 7)
        png_set_expand_gray_1_2_4_to_8(m_Png);
    if (png_get_valid(m_Png, m_Info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(m_Png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(m_Png);
    double fileGamma = 0.0;
    // The correction depends on the product of both values: a file gamma of 0.5 gives 2.0 * 0.5 =
    // 1 and leaves the samples unchanged.
    if (png_get_gAMA(m_Png, m_Info, &fileGamma))
        png_set_gamma(m_Png, 2.0, fileGamma);
    const int passes = png_set_interlace_handling(m_Png);
    // Fixes the transformations requested above, so every png_set call has to come before it.
    png_read_update_info(m_Png, m_Info);

    const int32_t height = m_Height;
    // Kept in a member, not a local, so that Fail can free it after a long jump out of
    // png_read_rows.
    m_Rows = static_cast<uint8_t**>(AllocateMemory(sizeof(uint8_t*) * size_t(height > 0 ? height : 1), alignof(uint8_t*), kMemTempAlloc, 0,
                                                   __FILE__, __LINE__));
    // With flip and a height of 4, file row 0 goes to row 3 and file row 3 to row 0. The cast
    // keeps the offset from overflowing 32 bits.
    for (int32_t i = 0; i < height; ++i)
        m_Rows[i] = destination + ptrdiff_t(rowStride) * (flip ? height - 1 - i : i);
    // An interlaced file takes seven passes over the same rows, each adding pixels to those
    // already there; other files take one.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(m_Png, m_Rows, nullptr, png_uint_32(height));
    FreeMemory(m_Rows, kMemTempAlloc);
    m_Rows = nullptr;
    // Reads the chunks after the pixels; an error here still fails the decoder although the
    // destination is already filled.
    png_read_end(m_Png, nullptr);
}

// ---- JPEG ----------------------------------------------------------------------------------------

struct JpegDecoderState
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    jmp_buf jump;
    // The source record stores a pointer to this, so it has to outlast ReadHeader.
    JpegStreamReader reader;
    // Tells DestroyLibrary whether there is a decompressor to destroy; it stays false when
    // creation itself fails.
    bool created;
};

namespace imagedecoder_jpeg
{
enum { kFormatRGB24 = 3, kFormatRGBA32 = 4, kFormatARGB32 = 5, kFormatBGR24 = 8, kFormatBGRA32 = 14 };

// The source record: the library's permanent pool holds it, the input buffer included, so it
// lives exactly as long as the decompressor.
struct Source
{
    // Must stay the first member: info->src is cast to and from Source.
    jpeg_source_mgr base;
    const JpegStreamReader* reader;
    JOCTET buffer[kJpegStreamBufferSize + 2]; // two spare bytes for the end-of-image marker
};

void ErrorExit(j_common_ptr info)
{
    LogJpegError(info);
    // Works because info is embedded in JpegDecoderState: stepping back by its offset gives the
    // state holding the jump buffer.
    JpegDecoderState* state = reinterpret_cast<JpegDecoderState*>(reinterpret_cast<char*>(info) - offsetof(JpegDecoderState, info));
    longjmp(state->jump, 1);
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// A short read is the end of the data: an end-of-image marker follows what arrived, so the
// library finishes instead of waiting for bytes that never come.
boolean FillInputBuffer(j_decompress_ptr info)
{
    Source* source = reinterpret_cast<Source*>(info->src);
    const JpegStreamReader* reader = source->reader;
    size_t got = reader != nullptr && reader->read != nullptr ? reader->read(reader->context, source->buffer, kJpegStreamBufferSize) : 0;
    // Ten bytes received put the marker at indices 10 and 11 and report 12. At the end of input
    // each further fill delivers the marker alone.
    if (got < kJpegStreamBufferSize)
    {
        source->buffer[got] = 0xFF;
        source->buffer[got + 1] = JPEG_EOI;
        got += 2;
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = got;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    Source* source = reinterpret_cast<Source*>(info->src);
    // Ends even past the end of the input, since a fill supplies at least the two marker bytes. A
    // count equal to the buffered bytes leaves the buffer empty for the library to refill.
    while (count > long(source->base.bytes_in_buffer))
    {
        count -= long(source->base.bytes_in_buffer);
        FillInputBuffer(info);
    }
    source->base.next_input_byte += count;
    source->base.bytes_in_buffer -= size_t(count);
}
} // namespace imagedecoder_jpeg

void AttachJpegStreamSource(jpeg_decompress_struct* info, const JpegStreamReader* reader)
{
    using namespace imagedecoder_jpeg;
    // Only a record of our own is reused: one another source manager left there has another
    // size and would be written past its end.
    Source* source = info->src != nullptr && info->src->fill_input_buffer == &FillInputBuffer ? reinterpret_cast<Source*>(info->src) : nullptr;
    if (source == nullptr)
    {
        source = static_cast<Source*>((*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(Source)));
        info->src = &source->base;
    }
    source->reader = reader;
    source->base.init_source = &InitSource;
    source->base.fill_input_buffer = &FillInputBuffer;
    source->base.skip_input_data = &SkipInputData;
    source->base.resync_to_restart = &jpeg_resync_to_restart;
    source->base.term_source = &TermSource;
    // On a repeated attach this also discards whatever was buffered from the previous reader.
    FillInputBuffer(info);
}

JpegDecoder::~JpegDecoder()
{
    DestroyLibrary();
}

void JpegDecoder::DestroyLibrary()
{
    if (m_State == nullptr)
        return;
    if (m_State->created)
        jpeg_destroy_decompress(&m_State->info);
    FreeMemory(m_State, kMemTempAlloc);
    m_State = nullptr;
}

void JpegDecoder::Fail()
{
    DestroyLibrary();
    MarkFailed();
}

void JpegDecoder::ReadHeader()
{
    using namespace imagedecoder_jpeg;
    m_State = static_cast<JpegDecoderState*>(AllocateMemory(sizeof(JpegDecoderState), alignof(JpegDecoderState), kMemTempAlloc, 0, __FILE__, __LINE__));
    if (m_State == nullptr)
    {
        MarkFailed();
        return;
    }
    // Clears created before anything can jump to Fail.
    std::memset(m_State, 0, sizeof(JpegDecoderState));
    // Creation already reports errors through this manager, so it and the jump buffer must be
    // ready first.
    m_State->info.err = InitJpegErrorManager(&m_State->error, &ErrorExit);
    if (setjmp(m_State->jump))
    {
        Fail();
        return;
    }
    jpeg_CreateDecompress(&m_State->info, 62, sizeof(jpeg_decompress_struct));
    m_State->created = true;

    m_State->reader.read = m_ReadFunction;
    m_State->reader.context = m_ReadContext;
    AttachJpegStreamSource(&m_State->info, &m_State->reader);

    const int result = jpeg_read_header(&m_State->info, TRUE);
    if (result != JPEG_HEADER_OK || m_State->info.image_height == 0)
    {
        Fail();
        return;
    }
    m_Width = int32_t(m_State->info.image_width);
    m_Height = int32_t(m_State->info.image_height);
}

void JpegDecoder::Decode(uint8_t* destination, int32_t rowStride, bool flip, int32_t textureFormat)
{
    using namespace imagedecoder_jpeg;
    if (m_Failed || m_State == nullptr)
        return;
    if (setjmp(m_State->jump))
    {
        Fail();
        return;
    }
    J_COLOR_SPACE space;
    switch (textureFormat)
    {
    case kFormatRGB24: space = JCS_RGB; break;
    case kFormatRGBA32: space = JCS_EXT_RGBA; break;
    case kFormatARGB32: space = JCS_EXT_ARGB; break;
    case kFormatBGR24: space = JCS_EXT_BGR; break;
    case kFormatBGRA32: space = JCS_EXT_BGRA; break;
    default:
        Fail();
        return;
    }
    // jpeg_read_header chose a default colour space, so the override belongs after it and before
    // jpeg_start_decompress.
    m_State->info.out_color_space = space;
    if (!jpeg_start_decompress(&m_State->info))
    {
        Fail();
        return;
    }
    const int32_t height = int32_t(m_State->info.output_height);
    while (m_State->info.output_scanline < m_State->info.output_height)
    {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const int32_t line = int32_t(m_State->info.output_scanline);
        JSAMPROW row = destination + ptrdiff_t(rowStride) * (flip ? height - 1 - line : line);
        jpeg_read_scanlines(&m_State->info, &row, 1);
    }
    jpeg_finish_decompress(&m_State->info);
    // The null state makes a second Decode return at once, while the size stays readable and
    // HasFailed stays false.
    DestroyLibrary();
}
