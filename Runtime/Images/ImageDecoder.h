// The image file decoders: PngDecoder (libpng) and JpegDecoder (libjpeg-turbo) behind one small
// interface. A decoder reads its input through a read callback, parses the header (size) and then
// decodes the pixels straight into caller-provided memory in one of a few 8-bit texture formats,
// optionally flipped vertically. Library errors never escape: the decoder marks itself failed,
// reports a 0 x 0 size and releases the library state. One thread per decoder; no shared state.
#pragma once

#include <cstddef>
#include <cstdint>

struct png_struct_def;
struct png_info_def;
struct JpegDecoderState;
struct jpeg_decompress_struct;

// (read context, destination, byte count) -> bytes delivered.
typedef size_t (*ImageDecoderReadFunction)(void* context, void* destination, size_t count);

// A block of memory read front to back: the read context of the load operations.
struct ImageMemorySource
{
    const uint8_t* data;
    size_t remaining;
};
// Copies min(requested, remaining) bytes and advances the source.
size_t MemorySourceRead(void* source, void* destination, size_t count);

// The JPEG source manager's reader: the read function and its context, kept by the caller for
// as long as the decompressor reads.
struct JpegStreamReader
{
    ImageDecoderReadFunction read;
    void* context;
};
enum : size_t { kJpegStreamBufferSize = 65536 };
// Gives a created decompressor our source manager: its record (from the decompressor's permanent
// pool, reused when the decompressor already holds one of ours) takes the reader, then the
// buffer is filled once so the header bytes are there. A fill asks for up to 64 KiB; a short one
// (none included) is followed by an end-of-image marker, so a truncated stream still ends.
void AttachJpegStreamSource(jpeg_decompress_struct* info, const JpegStreamReader* reader);

class ImageDecoder
{
public:
    virtual ~ImageDecoder() = default;
    // Stores the reader, then reads the header.
    void Open(void* readContext, ImageDecoderReadFunction readFunction);
    virtual void ReadHeader() = 0;
    // Rows of rowStride bytes; with flip, the first file row lands in the last destination row.
    // Does nothing once failed.
    virtual void Decode(uint8_t* destination, int32_t rowStride, bool flip, int32_t textureFormat) = 0;

    bool HasFailed() const { return m_Failed; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    // Marks the decoder failed with size 0 x 0 (a load with no data).
    void MarkFailed();

protected:
    size_t Read(void* destination, size_t count) { return m_ReadFunction ? m_ReadFunction(m_ReadContext, destination, count) : 0; }

    bool m_Failed = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    void* m_ReadContext = nullptr;
    ImageDecoderReadFunction m_ReadFunction = nullptr;
};

// Output formats: 4 RGBA32, 5 ARGB32, 14 BGRA32.
class PngDecoder : public ImageDecoder
{
public:
    ~PngDecoder() override;
    void ReadHeader() override;
    void Decode(uint8_t* destination, int32_t rowStride, bool flip, int32_t textureFormat) override;

private:
    static void ReadCallback(png_struct_def* png, uint8_t* destination, size_t count);
    void Fail();
    void DestroyLibrary();
    png_struct_def* m_Png = nullptr;
    png_info_def* m_Info = nullptr;
    uint8_t** m_Rows = nullptr;
};

// Output formats: 3 RGB24, 4 RGBA32, 5 ARGB32, 8 BGR24, 14 BGRA32.
class JpegDecoder : public ImageDecoder
{
public:
    ~JpegDecoder() override;
    void ReadHeader() override;
    void Decode(uint8_t* destination, int32_t rowStride, bool flip, int32_t textureFormat) override;

private:
    void Fail();
    void DestroyLibrary();
    JpegDecoderState* m_State = nullptr;
};
