/*
 * Turns pictures drawn on demand and finished float tracks into one MP4. For each picture,
 * encode_video asks the source for RGBA, converts it to YUV 4:2:0, encodes it and then tops up
 * every track to the same moment, so sound and pictures advance together. Both kinds of data leave
 * through encode, which drains a codec and hands its packets to the muxer. The order is fixed:
 * open a codec, copy its parameters to its stream, write the header once all streams exist, and
 * flush every codec before the trailer. Output and Codec release everything on an early return.
 */
#include "tools/promo/video_encoder.h"

#include "platform/video/av_handles.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>

namespace promo {
namespace {

using platform::av::error_text;

// Owns the muxer and, once `opened` is set, its file. The file is closed first because `pb` is a
// field of the context freed after it.
struct Output {
    AVFormatContext* format = nullptr;
    bool opened = false;
    ~Output() {
        if (format && opened) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};
// Owns the encoder only; the stream belongs to the format context and is freed with it.
struct Codec {
    AVCodecContext* c = nullptr;
    AVStream* stream = nullptr;
    ~Codec() { avcodec_free_context(&c); }
};
// Sends `frame` (null: the end) and writes every packet the encoder gives back.
int encode(Codec& k, AVFrame* frame, AVFormatContext* out, AVPacket* pkt) {
    int rc = avcodec_send_frame(k.c, frame);
    if (rc < 0) return rc;
    for (;;) {
        rc = avcodec_receive_packet(k.c, pkt);
        // EAGAIN means the encoder wants another frame first, EOF that it is drained after a null
        // frame; both end this call normally.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
        if (rc < 0) return rc;
        // a picture lasts one tick of the picture clock; the encoder leaves that to the caller
        if (pkt->duration == 0 && k.c->codec_type == AVMEDIA_TYPE_VIDEO) pkt->duration = 1;
        // The muxer may replace the stream's time base when the header is written, so times are
        // converted per packet: with a base of 1/15360, picture 2 at 30 a second becomes 1024.
        av_packet_rescale_ts(pkt, k.c->time_base, k.stream->time_base);
        pkt->stream_index = k.stream->index;
        // This call takes over the packet's data and leaves `pkt` blank, so the loop can reuse it.
        rc = av_interleaved_write_frame(out, pkt);
        if (rc < 0) return rc;
    }
}

}  // namespace

bool encode_video(const std::string& path, const VideoSpec& spec, const PictureSource& pictures,
                  const std::vector<std::vector<float>>& tracks, std::string& error) {
    auto failed = [&](const std::string& what, int rc) {
        error = path + ": " + what + (rc < 0 ? ": " + error_text(rc) : std::string());
        return false;
    };
    // 4:2:0 keeps one colour sample per 2×2 pixels, hence the even sizes; a positive rate also
    // guards the divisions by spec.fps below.
    if (spec.width <= 0 || spec.height <= 0 || spec.width % 2 || spec.height % 2 || spec.fps <= 0 || spec.frames <= 0)
        return failed("the picture size must be even and positive, with a positive rate and length", 0);
    // the encoders' statistics are not ours to print (a program that asked for less keeps it)
    if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
    Output out;
    if (int rc = avformat_alloc_output_context2(&out.format, nullptr, "mp4", path.c_str()); rc < 0)
        return failed("cannot make an MP4 file", rc);
    out.format->flags |= AVFMT_FLAG_BITEXACT;

    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!vcodec || !acodec) return failed("FFmpeg has no MPEG-4 or AAC encoder", 0);

    Codec video;
    video.c = avcodec_alloc_context3(vcodec);
    video.c->width = spec.width;
    video.c->height = spec.height;
    video.c->time_base = {1, spec.fps};
    video.c->framerate = {spec.fps, 1};
    video.c->pix_fmt = AV_PIX_FMT_YUV420P;
    video.c->gop_size = spec.fps;  // a key picture every second: cheap seeking back to the start
    video.c->max_b_frames = 0;
    video.c->thread_count = 1;
    video.c->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_GLOBAL_HEADER;
    // With the QSCALE flag this sets the quantizer in place of a bit rate, in lambda units:
    // quality 4 gives 4 × 118 = 472. The clamp turns 0 into 2.
    video.c->global_quality = FF_QP2LAMBDA * std::clamp(spec.quality, 2, 31);
    if (int rc = avcodec_open2(video.c, vcodec, nullptr); rc < 0) return failed("cannot open the MPEG-4 encoder", rc);
    video.stream = avformat_new_stream(out.format, nullptr);
    // Copied after opening, because opening fills in the codec's global header, which the MP4
    // header needs.
    avcodec_parameters_from_context(video.stream->codecpar, video.c);
    video.stream->time_base = video.c->time_base;

    // Held by pointer: a growing vector would copy Codec's raw pointer, and two destructors would
    // free the same encoder.
    std::vector<std::unique_ptr<Codec>> audio;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        auto& a = *audio.emplace_back(std::make_unique<Codec>());
        a.c = avcodec_alloc_context3(acodec);
        a.c->sample_rate = spec.sample_rate;
        a.c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&a.c->ch_layout, 2);
        a.c->bit_rate = static_cast<std::int64_t>(spec.audio_kbps) * 1000;
        a.c->time_base = {1, spec.sample_rate};
        a.c->thread_count = 1;
        a.c->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int rc = avcodec_open2(a.c, acodec, nullptr); rc < 0) return failed("cannot open the AAC encoder", rc);
        a.stream = avformat_new_stream(out.format, nullptr);
        avcodec_parameters_from_context(a.stream->codecpar, a.c);
        a.stream->time_base = a.c->time_base;
    }

    if (int rc = avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE); rc < 0)
        return failed("cannot write", rc);
    out.opened = true;
    if (int rc = avformat_write_header(out.format, nullptr); rc < 0) return failed("cannot write the header", rc);

    const auto pkt = platform::av::new_packet();
    const auto picture = platform::av::new_frame();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = spec.width;
    picture->height = spec.height;
    if (int rc = av_frame_get_buffer(picture.get(), 0); rc < 0) return failed("out of memory", rc);
    SwsContext* sws = sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGBA, spec.width, spec.height,
                                     AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_BITEXACT | SWS_ACCURATE_RND, nullptr,
                                     nullptr, nullptr);
    if (!sws) return failed("cannot convert pictures to YUV", 0);
    std::unique_ptr<SwsContext, decltype(&sws_freeContext)> sws_owner(sws, sws_freeContext);

    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(spec.width) * spec.height * 4);
    // Multiplied before dividing, in 64 bits, so no fraction is lost early: 120 pictures at 30 a
    // second and 44100 Hz make 176400 samples.
    const std::int64_t total_samples = static_cast<std::int64_t>(spec.frames) * spec.sample_rate / spec.fps;
    std::vector<std::int64_t> sent(audio.size(), 0);
    const auto chunk = platform::av::new_frame();

    // audio up to `until` samples, in whole encoder frames (the last one padded with silence)
    auto feed_audio = [&](std::int64_t until) -> int {
        for (std::size_t t = 0; t < audio.size(); ++t) {
            Codec& a = *audio[t];
            const int n = a.c->frame_size > 0 ? a.c->frame_size : 1024;
            // At 1470 samples a picture, the first one sends two frames of 1024 (sent = 2048) and
            // the second, up to 2940, just one more.
            while (sent[t] < until && sent[t] < total_samples) {
                av_frame_unref(chunk.get());
                chunk->format = AV_SAMPLE_FMT_FLTP;
                chunk->sample_rate = spec.sample_rate;
                av_channel_layout_default(&chunk->ch_layout, 2);
                chunk->nb_samples = n;
                if (int rc = av_frame_get_buffer(chunk.get(), 0); rc < 0) return rc;
                auto* left = reinterpret_cast<float*>(chunk->data[0]);
                auto* right = reinterpret_cast<float*>(chunk->data[1]);
                const auto& src = tracks[t];
                for (int i = 0; i < n; ++i) {
                    const std::int64_t s = sent[t] + i;
                    // Past the end of the track or of the pictures, silence fills the frame: for
                    // 176400 samples the last frame starts at 176128 and holds 272 samples and 752
                    // zeros.
                    const bool inside = s < total_samples && static_cast<std::size_t>(s * 2 + 1) < src.size();
                    left[i] = inside ? src[s * 2] : 0.0f;
                    right[i] = inside ? src[s * 2 + 1] : 0.0f;
                }
                chunk->pts = sent[t];
                sent[t] += n;
                if (int rc = encode(a, chunk.get(), out.format, pkt.get()); rc < 0) return rc;
            }
        }
        return 0;
    };

    for (int i = 0; i < spec.frames; ++i) {
        pictures(i, rgba);
        // The encoder may still hold the previous picture's buffer; this gives a new one in that
        // case instead of overwriting it.
        if (int rc = av_frame_make_writable(picture.get()); rc < 0) return failed("out of memory", rc);
        const std::uint8_t* src[1] = {rgba.data()};
        const int stride[1] = {spec.width * 4};
        sws_scale(sws, src, stride, 0, spec.height, picture->data, picture->linesize);
        picture->pts = i;
        picture->quality = video.c->global_quality;  // the fixed quantizer is read per picture
        if (int rc = encode(video, picture.get(), out.format, pkt.get()); rc < 0) return failed("cannot encode a picture", rc);
        if (int rc = feed_audio(static_cast<std::int64_t>(i + 1) * spec.sample_rate / spec.fps); rc < 0)
            return failed("cannot encode the sound", rc);
    }
    if (int rc = encode(video, nullptr, out.format, pkt.get()); rc < 0) return failed("cannot encode a picture", rc);
    for (auto& a : audio)
        if (int rc = encode(*a, nullptr, out.format, pkt.get()); rc < 0) return failed("cannot encode the sound", rc);
    // Writes the MP4's index of samples, without which players cannot read the file.
    if (int rc = av_write_trailer(out.format); rc < 0) return failed("cannot finish the file", rc);
    return true;
}

}  // namespace promo
