// Writes small WebM clips with FFmpeg's encoders (libvpx, libvorbis, libopus), so that the video
// tests, the fuzz target's corpus, the benchmark and the content builder carry no binary media:
// flat frames of one colour (the luma level may rise by a step per frame, so that frames can be
// told apart), with an alpha plane when asked for, and audio tracks of a sine tone. The frame rate
// is recorded as the stream's average rate, so that the muxer writes the track's DefaultDuration
// (unless a clip asks for none);
// the muxer writes the cues at the end of the file.
#pragma once

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <string>
#include <vector>

namespace webmwriter
{
struct AudioTrack
{
    const char* encoder = "libvorbis"; // or "libopus"
    int channels = 1;
    int sampleRate = 48000;
    double toneHz = 1000.0;
    float amplitude = 0.5f;
};

struct Clip
{
    // The muxer ("webm", or "mp4" with the "mpeg4" video and "aac" audio encoders for the native
    // back end's tests).
    const char* container = "webm";
    int width = 64, height = 64;
    int frames = 10;
    int fps = 10;
    const char* videoEncoder = "libvpx"; // "libvpx-vp9" for a VP9 track
    // The colour of frame i: luma yLevel + i x yStep, chroma as given.
    int yLevel = 128, yStep = 0, uLevel = 128, vLevel = 128;
    bool alpha = false; // an alpha plane of alphaLevel (yuva420p, alt-ref frames off)
    int alphaLevel = 255;
    int keyInterval = 5;
    // False: the stream gets no average rate, so the track has no DefaultDuration and a reader
    // learns the rate from the frames' timestamps only.
    bool defaultDuration = true;
    std::vector<AudioTrack> audio;
};

namespace detail
{
struct Stream
{
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
};

inline bool Drain(AVFormatContext* out, Stream& s, AVPacket* packet)
{
    bool ok = true;
    while (avcodec_receive_packet(s.codec, packet) == 0)
    {
        av_packet_rescale_ts(packet, s.codec->time_base, s.stream->time_base);
        packet->stream_index = s.stream->index;
        if (av_interleaved_write_frame(out, packet) < 0)
            ok = false;
    }
    return ok;
}
} // namespace detail

// True when the whole clip was written.
inline bool WriteClip(const std::string& path, const Clip& clip)
{
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, clip.container, path.c_str()) < 0 || out == nullptr)
        return false;
    bool ok = true;
    detail::Stream video;
    std::vector<detail::Stream> audio(clip.audio.size());
    const AVCodec* videoCodec = avcodec_find_encoder_by_name(clip.videoEncoder);
    ok = videoCodec != nullptr;
    if (ok)
    {
        video.stream = avformat_new_stream(out, nullptr);
        video.codec = avcodec_alloc_context3(videoCodec);
        AVCodecContext* c = video.codec;
        c->width = clip.width;
        c->height = clip.height;
        c->time_base = AVRational{ 1, clip.fps };
        c->framerate = AVRational{ clip.fps, 1 };
        c->pix_fmt = clip.alpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
        c->max_b_frames = 0;
        c->gop_size = clip.keyInterval;
        c->bit_rate = 200000;
        av_opt_set(c->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(c->priv_data, "cpu-used", 8, 0);
        av_opt_set_int(c->priv_data, "auto-alt-ref", 0, 0);
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(c, videoCodec, nullptr) >= 0 && avcodec_parameters_from_context(video.stream->codecpar, c) >= 0;
        video.stream->time_base = c->time_base;
        if (clip.defaultDuration)
            video.stream->avg_frame_rate = AVRational{ clip.fps, 1 };
    }
    for (size_t i = 0; ok && i < clip.audio.size(); ++i)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name(clip.audio[i].encoder);
        ok = codec != nullptr;
        if (!ok)
            break;
        audio[i].stream = avformat_new_stream(out, nullptr);
        audio[i].codec = avcodec_alloc_context3(codec);
        AVCodecContext* c = audio[i].codec;
        c->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        c->sample_rate = clip.audio[i].sampleRate;
        av_channel_layout_default(&c->ch_layout, clip.audio[i].channels);
        c->bit_rate = 64000;
        c->time_base = AVRational{ 1, clip.audio[i].sampleRate };
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(c, codec, nullptr) >= 0 && avcodec_parameters_from_context(audio[i].stream->codecpar, c) >= 0;
        audio[i].stream->time_base = c->time_base;
    }
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    ok = ok && frame != nullptr && packet != nullptr;

    // Audio first for each video frame's span, so that the tracks interleave by time.
    std::vector<int64_t> audioSamples(clip.audio.size(), 0);
    for (int f = 0; ok && f <= clip.frames; ++f)
    {
        const double until = static_cast<double>(std::min(f + 1, clip.frames)) / clip.fps;
        for (size_t a = 0; ok && a < audio.size(); ++a)
        {
            AVCodecContext* c = audio[a].codec;
            const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
            while (ok && static_cast<double>(audioSamples[a]) / c->sample_rate < until && f < clip.frames)
            {
                AVFrame* af = av_frame_alloc();
                af->format = c->sample_fmt;
                af->sample_rate = c->sample_rate;
                av_channel_layout_copy(&af->ch_layout, &c->ch_layout);
                af->nb_samples = frameSize;
                ok = av_frame_get_buffer(af, 0) >= 0;
                for (int ch = 0; ok && ch < c->ch_layout.nb_channels; ++ch)
                    for (int k = 0; k < frameSize; ++k)
                    {
                        const double t = static_cast<double>(audioSamples[a] + k) / c->sample_rate;
                        const float value = clip.audio[a].amplitude * static_cast<float>(std::sin(2.0 * M_PI * clip.audio[a].toneHz * t));
                        if (c->sample_fmt == AV_SAMPLE_FMT_FLTP)
                            reinterpret_cast<float*>(af->data[ch])[k] = value;
                        else if (c->sample_fmt == AV_SAMPLE_FMT_FLT)
                            reinterpret_cast<float*>(af->data[0])[k * c->ch_layout.nb_channels + ch] = value;
                        else if (c->sample_fmt == AV_SAMPLE_FMT_S16P)
                            reinterpret_cast<int16_t*>(af->data[ch])[k] = static_cast<int16_t>(value * 32767);
                        else if (c->sample_fmt == AV_SAMPLE_FMT_S16)
                            reinterpret_cast<int16_t*>(af->data[0])[k * c->ch_layout.nb_channels + ch] = static_cast<int16_t>(value * 32767);
                    }
                af->pts = audioSamples[a];
                audioSamples[a] += frameSize;
                ok = ok && avcodec_send_frame(c, af) >= 0 && detail::Drain(out, audio[a], packet);
                av_frame_free(&af);
            }
        }
        if (!ok || f == clip.frames)
            break;
        AVCodecContext* c = video.codec;
        av_frame_unref(frame);
        frame->format = c->pix_fmt;
        frame->width = c->width;
        frame->height = c->height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        const int y = std::min(255, std::max(0, clip.yLevel + f * clip.yStep));
        for (int row = 0; ok && row < c->height; ++row)
        {
            std::fill(frame->data[0] + row * frame->linesize[0], frame->data[0] + row * frame->linesize[0] + c->width, static_cast<uint8_t>(y));
            if (clip.alpha)
                std::fill(frame->data[3] + row * frame->linesize[3], frame->data[3] + row * frame->linesize[3] + c->width, static_cast<uint8_t>(clip.alphaLevel));
        }
        for (int row = 0; ok && row < (c->height + 1) / 2; ++row)
        {
            std::fill(frame->data[1] + row * frame->linesize[1], frame->data[1] + row * frame->linesize[1] + (c->width + 1) / 2, static_cast<uint8_t>(clip.uLevel));
            std::fill(frame->data[2] + row * frame->linesize[2], frame->data[2] + row * frame->linesize[2] + (c->width + 1) / 2, static_cast<uint8_t>(clip.vLevel));
        }
        frame->pts = f;
        ok = ok && avcodec_send_frame(c, frame) >= 0 && detail::Drain(out, video, packet);
    }
    if (ok)
    {
        avcodec_send_frame(video.codec, nullptr);
        ok = detail::Drain(out, video, packet);
        for (detail::Stream& s : audio)
        {
            avcodec_send_frame(s.codec, nullptr);
            ok = detail::Drain(out, s, packet) && ok;
        }
        ok = av_write_trailer(out) >= 0 && ok;
    }
    if (out->pb != nullptr)
        avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&video.codec);
    for (detail::Stream& s : audio)
        avcodec_free_context(&s.codec);
    avformat_free_context(out);
    return ok;
}
} // namespace webmwriter
