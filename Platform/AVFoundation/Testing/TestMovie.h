// Test support: writes a small movie with FFmpeg's own encoder, so that media tests carry no
// binary files. Each frame is one flat colour whose brightness rises with the frame number: grey
// unless the two colour planes are given (their levels, 128 = none).
#pragma once

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testmovie
{
// frames at fps, w x h, MPEG-4 part 2 in the container the extension names (".mp4", ".avi").
inline bool WriteTestMovie(const std::string& path, int frames, int fps, int w, int h, int blueLevel = 128, int redLevel = 128)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, nullptr, path.c_str()) < 0 || out == nullptr)
        return false;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = encoder != nullptr ? avformat_new_stream(out, nullptr) : nullptr;
    AVCodecContext* c = encoder != nullptr ? avcodec_alloc_context3(encoder) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = stream != nullptr && c != nullptr && frame != nullptr && packet != nullptr;
    if (ok)
    {
        c->width = w;
        c->height = h;
        c->time_base = { 1, fps };
        c->framerate = { fps, 1 };
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->gop_size = 4;
        c->max_b_frames = 0;
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(c, encoder, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, c) >= 0;
        stream->time_base = c->time_base;
    }
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    if (ok)
    {
        frame->format = c->pix_fmt;
        frame->width = w;
        frame->height = h;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    auto drain = [&] {
        while (avcodec_receive_packet(c, packet) == 0)
        {
            packet->duration = 1;
            av_packet_rescale_ts(packet, c->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(out, packet) < 0)
                ok = false;
        }
    };
    for (int i = 0; ok && i < frames; ++i)
    {
        ok = av_frame_make_writable(frame) >= 0;
        for (int y = 0; ok && y < h; ++y)
            for (int x = 0; x < w; ++x)
                frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(16 + i * 20);
        for (int y = 0; ok && y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x)
            {
                frame->data[1][y * frame->linesize[1] + x] = static_cast<uint8_t>(blueLevel);
                frame->data[2][y * frame->linesize[2] + x] = static_cast<uint8_t>(redLevel);
            }
        frame->pts = i;
        ok = ok && avcodec_send_frame(c, frame) >= 0;
        drain();
    }
    if (ok)
    {
        avcodec_send_frame(c, nullptr);
        drain();
        ok = av_write_trailer(out) >= 0;
    }
    if (out->pb != nullptr)
        avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    avformat_free_context(out);
    return ok;
}

// A scratch folder removed with its contents at the end of the scope.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/orvex-media-XXXXXX";
        m_Path = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (m_Path != "/tmp")
            std::filesystem::remove_all(m_Path, ignored);
    }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};
} // namespace testmovie
