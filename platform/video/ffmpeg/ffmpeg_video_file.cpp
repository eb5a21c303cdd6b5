/*
 * Decodes a video through FFmpeg: pictures one at a time as RGBA with a time in seconds, and whole
 * audio tracks as interleaved stereo floats. open() picks one video stream, opens its decoder and
 * records size, rate, duration and the audio streams; it hands out a file only when the needed
 * steps succeed. next_frame() moves data from demuxer to decoder to pixel converter, and shares
 * the read position, decoder and error with rewind(), which resets them for another pass.
 * decode_audio_tracks() opens the path again for itself, so it does not move the picture position.
 */
#include "platform/video/video_file.h"

#include "platform/video/av_handles.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>

namespace platform {
namespace {

using av::CodecPtr;
using av::FramePtr;
using av::PacketPtr;
using FormatPtr = av::InputPtr;
// swr_free() wants the address of a pointer so that it can null it; here it nulls the by-value
// parameter, which is enough as the owner is letting go anyway.
struct SwrFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;

// Opens the container and reads its streams' parameters; an empty pointer with `error` set on failure.
FormatPtr open_format(const std::string& path, std::string& error) {
    // FFmpeg's own messages stay out of standard error: what fails reaches our log as one line
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    AVFormatContext* raw = nullptr;
    // On failure raw stays null and there is nothing to close. Ownership starts only after
    // success, and from then on an early return closes the container.
    if (int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); rc < 0) {
        error = path + ": " + av::error_text(rc);
        return {};
    }
    FormatPtr f(raw);
    if (int rc = avformat_find_stream_info(f.get(), nullptr); rc < 0) {
        error = path + ": " + av::error_text(rc);
        return {};
    }
    return f;
}

// Returns a decoder that is ready for packets, or an empty pointer with the reason in `error`. The
// reason does not name the file; the callers put the path in front.
CodecPtr open_decoder(const AVStream* stream, std::string& error) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id);
        return {};
    }
    CodecPtr c(avcodec_alloc_context3(codec));
    if (!c) {
        error = "out of memory";
        return {};
    }
    // The stream's parameters (size, sample format, codec headers) must be in the context before
    // avcodec_open2(), since decoders read them while opening.
    if (int rc = avcodec_parameters_to_context(c.get(), stream->codecpar); rc < 0) {
        error = av::error_text(rc);
        return {};
    }
    c->thread_count = 1;  // the player's worker is the decoding thread
    if (int rc = avcodec_open2(c.get(), codec, nullptr); rc < 0) {
        error = std::string(codec->name) + ": " + av::error_text(rc);
        return {};
    }
    return c;
}

// FFmpeg's reading of a video file, made by VideoFile::open() through this plug-in's entry below.
class FfmpegVideoFile final : public VideoFile {
public:
    static OpenResult open(const std::string& path);
    bool next_frame(VideoFrame& out) override;
    bool rewind() override;
    std::vector<VideoAudioTrack> decode_audio_tracks(std::string* problem) const override;

private:
    struct Av;
    FfmpegVideoFile();
    bool fail(const std::string& what, int code);
    std::unique_ptr<Av> av_;
};

}  // namespace

// The FFmpeg state of one open file. The sws_ fields remember which input size and pixel format
// the converter was built for; the converter is a plain pointer, so the destructor frees it, and
// null is fine there.
struct FfmpegVideoFile::Av {
    FormatPtr format;
    CodecPtr codec;
    int stream = -1;
    AVRational time_base{1, 1};
    std::int64_t start_pts = 0;
    FramePtr frame{av_frame_alloc()};
    PacketPtr packet{av_packet_alloc()};
    SwsContext* sws = nullptr;
    int sws_w = 0, sws_h = 0, sws_fmt = -1;

    ~Av() { sws_freeContext(sws); }
};

FfmpegVideoFile::FfmpegVideoFile() : av_(std::make_unique<Av>()) {}

VideoFile::OpenResult FfmpegVideoFile::open(const std::string& path) {
    OpenResult result;
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<FfmpegVideoFile> v(new FfmpegVideoFile());
    v->path_ = path;
    std::string error;
    v->av_->format = open_format(path, error);
    if (!v->av_->format) {
        result.error = error;
        return result;
    }
    AVFormatContext* f = v->av_->format.get();
    const int stream = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        result.error = path + ": no video stream";
        return result;
    }
    const AVStream* s = f->streams[stream];
    v->av_->codec = open_decoder(s, error);
    if (!v->av_->codec) {
        result.error = path + ": " + error;
        return result;
    }
    v->av_->stream = stream;
    v->av_->time_base = s->time_base;
    // Streams need not start at timestamp 0; this offset is taken off each timestamp, so that
    // picture times count from the stream's start. An unknown start counts as 0.
    v->av_->start_pts = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
    v->width_ = v->av_->codec->width;
    v->height_ = v->av_->codec->height;
    if (v->width_ <= 0 || v->height_ <= 0) {
        result.error = path + ": the video stream has no picture size";
        return result;
    }
    // The average rate is preferred and r_frame_rate is the fallback. A rate of 30000/1001 becomes
    // about 29.97; 0 means that no rate is known.
    const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    v->frame_rate_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    // The container's duration is in AV_TIME_BASE units, millionths of a second: 2500000 becomes
    // 2.5.
    if (f->duration > 0) v->duration_ = static_cast<double>(f->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < f->nb_streams; ++i)
        if (f->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) v->audio_streams_.push_back(static_cast<int>(i));
    // the format's own streams we do not read are skipped by the demuxer
    for (unsigned i = 0; i < f->nb_streams; ++i)
        if (static_cast<int>(i) != stream) f->streams[i]->discard = AVDISCARD_ALL;
    result.file = std::move(v);
    return result;
}

// Returns false so that callers can end with `return fail(...)`. The message stays in error_ and
// keeps next_frame() from going on until rewind() clears it. A code of 0 means that FFmpeg gave no
// reason of its own.
bool FfmpegVideoFile::fail(const std::string& what, int code) {
    error_ = path_ + ": " + what + (code < 0 ? ": " + av::error_text(code) : std::string());
    return false;
}

bool FfmpegVideoFile::next_frame(VideoFrame& out) {
    Av& a = *av_;
    if (!error_.empty()) return false;
    for (;;) {
        // The decoder is asked for a picture before it is fed: one packet may yield none or
        // several, and EAGAIN says that it needs more input.
        int rc = avcodec_receive_frame(a.codec.get(), a.frame.get());
        if (rc == 0) break;
        // The end of the video leaves error_ empty, which is how it differs from a failure.
        if (rc == AVERROR_EOF) return false;
        if (rc != AVERROR(EAGAIN)) return fail("cannot decode a picture", rc);
        if (draining_) return false;
        // feed the decoder the next packet of the video stream
        for (;;) {
            rc = av_read_frame(a.format.get(), a.packet.get());
            if (rc == AVERROR_EOF) {
                draining_ = true;
                // A null packet tells the decoder that no more input comes. It then gives out the
                // pictures it still holds, and the outer loop collects them until AVERROR_EOF.
                avcodec_send_packet(a.codec.get(), nullptr);
                break;
            }
            if (rc < 0) return fail("cannot read", rc);
            if (a.packet->stream_index != a.stream) {
                av_packet_unref(a.packet.get());
                continue;
            }
            rc = avcodec_send_packet(a.codec.get(), a.packet.get());
            // The decoder keeps its own reference to the data it needs, so ours is dropped at
            // once, whether or not the send succeeded.
            av_packet_unref(a.packet.get());
            if (rc < 0 && rc != AVERROR(EAGAIN)) return fail("cannot decode a picture", rc);
            break;
        }
    }
    AVFrame* f = a.frame.get();
    if (f->width != width_ || f->height != height_) {
        av_frame_unref(f);
        return fail("the picture size changed inside the stream", 0);
    }
    // The converter is built on the first picture and again only when the input changes, as it is
    // costly to set up for each one.
    if (!a.sws || a.sws_w != f->width || a.sws_h != f->height || a.sws_fmt != f->format) {
        sws_freeContext(a.sws);
        a.sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), width_, height_,
                               AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        a.sws_w = f->width;
        a.sws_h = f->height;
        a.sws_fmt = f->format;
        if (!a.sws) {
            av_frame_unref(f);
            return fail("cannot convert the pictures' pixel format", 0);
        }
    }
    // Rows are packed without padding, 4 bytes a pixel: a picture 640 wide has a stride of 2560.
    out.rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
    std::uint8_t* dst[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    int dst_stride[4] = {width_ * 4, 0, 0, 0};
    sws_scale(a.sws, f->data, f->linesize, 0, f->height, dst, dst_stride);
    // With a time base of 1/90000 and a start of 9000, timestamp 99000 is second 1. A picture
    // without a timestamp is placed by its index: number 50 at 25 pictures a second is second 2.
    const std::int64_t pts = f->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE)
        out.time = static_cast<double>(pts - a.start_pts) * av_q2d(a.time_base);
    else
        out.time = frame_rate_ > 0 ? static_cast<double>(next_index_) / frame_rate_ : 0;
    out.index = next_index_++;
    av_frame_unref(f);
    return true;
}

bool FfmpegVideoFile::rewind() {
    Av& a = *av_;
    error_.clear();
    // The backward flag allows landing on a keyframe at or before the start, from which decoding
    // can begin.
    if (int rc = av_seek_frame(a.format.get(), a.stream, a.start_pts, AVSEEK_FLAG_BACKWARD); rc < 0)
        return fail("cannot go back to the start", rc);
    // Flushing drops pictures left from the old position and also ends draining; a drained decoder
    // would refuse new packets without it.
    avcodec_flush_buffers(a.codec.get());
    draining_ = false;
    next_index_ = 0;
    return true;
}

// The result has one entry per audio stream, in the order of audio_streams_, even when something
// fails: a track that cannot be opened stays in its place without samples, so indexes keep
// matching.
std::vector<VideoAudioTrack> FfmpegVideoFile::decode_audio_tracks(std::string* problem) const {
    std::vector<VideoAudioTrack> tracks(audio_streams_.size());
    if (audio_streams_.empty()) return tracks;
    std::string error;
    FormatPtr f = open_format(path_, error);
    auto note = [&](const std::string& p) {
        // Only the first problem is kept, and only if the caller's string was empty to begin with.
        if (problem && problem->empty()) *problem = p;
    };
    if (!f) {
        note(error);
        return tracks;
    }
    struct Track {
        CodecPtr codec;
        SwrPtr swr;
    };
    std::vector<Track> decoders(audio_streams_.size());
    for (std::size_t t = 0; t < audio_streams_.size(); ++t) {
        const AVStream* s = f->streams[audio_streams_[t]];
        decoders[t].codec = open_decoder(s, error);
        if (!decoders[t].codec) {
            note(path_ + ": audio track " + std::to_string(t) + ": " + error);
            continue;
        }
        AVCodecContext* c = decoders[t].codec.get();
        SwrContext* swr = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // The sample rate is the same on both sides, so only the channel layout and the sample
        // format are converted.
        if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, c->sample_rate, &c->ch_layout, c->sample_fmt,
                                c->sample_rate, 0, nullptr) < 0 ||
            swr_init(swr) < 0) {
            swr_free(&swr);
            // An empty codec marks the track as unusable; the loops below pass over it.
            decoders[t].codec.reset();
            note(path_ + ": audio track " + std::to_string(t) + ": cannot convert its samples");
            continue;
        }
        decoders[t].swr.reset(swr);
        tracks[t].sample_rate = c->sample_rate;
    }
    // Everything is switched off and then the audio streams on again, so the demuxer does not hand
    // out the video's packets.
    for (unsigned i = 0; i < f->nb_streams; ++i) f->streams[i]->discard = AVDISCARD_ALL;
    for (int s : audio_streams_) f->streams[s]->discard = AVDISCARD_DEFAULT;

    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    auto drain = [&](std::size_t t) {
        Track& d = decoders[t];
        while (avcodec_receive_frame(d.codec.get(), frame.get()) == 0) {
            const int out_max = swr_get_out_samples(d.swr.get(), frame->nb_samples);
            auto& out = tracks[t].stereo;
            const std::size_t at = out.size();
            // The buffer grows by the most the resampler may give and is then cut to what came,
            // two values per stereo sample. From 2000 values with out_max 1040 it grows to 4080,
            // and 1024 samples received leave 4048.
            out.resize(at + static_cast<std::size_t>(std::max(out_max, 0)) * 2);
            auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
            const int got = swr_convert(d.swr.get(), &dst, out_max, const_cast<const std::uint8_t**>(frame->extended_data),
                                        frame->nb_samples);
            out.resize(at + static_cast<std::size_t>(std::max(got, 0)) * 2);
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(f.get(), packet.get()) >= 0) {
        for (std::size_t t = 0; t < audio_streams_.size(); ++t) {
            if (packet->stream_index != audio_streams_[t] || !decoders[t].codec) continue;
            // A packet the decoder rejects is noted, but the track goes on with the next one.
            if (avcodec_send_packet(decoders[t].codec.get(), packet.get()) < 0)
                note(path_ + ": audio track " + std::to_string(t) + ": a damaged packet was skipped");
            drain(t);
        }
        av_packet_unref(packet.get());
    }
    for (std::size_t t = 0; t < audio_streams_.size(); ++t) {
        if (!decoders[t].codec) continue;
        // As with the pictures, a null packet brings out the frames the decoder still holds; this
        // has to come before the resampler is emptied.
        avcodec_send_packet(decoders[t].codec.get(), nullptr);
        drain(t);
        // what the resampler still holds
        auto& out = tracks[t].stereo;
        const std::size_t at = out.size();
        out.resize(at + 4096 * 2);
        auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
        // Null input asks the resampler for its remaining samples, at most 4096 here; a negative
        // result adds nothing.
        const int got = swr_convert(decoders[t].swr.get(), &dst, 4096, nullptr, 0);
        out.resize(at + static_cast<std::size_t>(std::max(got, 0)) * 2);
    }
    return tracks;
}

}  // namespace platform

// The plug-in's entry: VideoFile::open() of the program calls it.
extern "C" __attribute__((visibility("default"))) void mr_open_video_file(const std::string* path,
                                                                          platform::VideoFile::OpenResult* out) {
    *out = platform::FfmpegVideoFile::open(*path);
}
