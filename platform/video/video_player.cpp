/*
 * Plays a video against a play clock kept in seconds. play() opens the file on first use, decodes
 * its sound into clips, hands the file to a decoding stream and starts the voices; from then on
 * update() moves the clock, takes due pictures and notices the end or a failure. Failures, a new
 * path and disabling go through stop(), which clears the picture, while a natural end keeps the
 * last one. The opened media outlives stop(), so a replay reuses the sound. Whenever playing_ or
 * paused_ is set, media_ exists; play() and pause() rely on that.
 */
#include "platform/video/video_player.h"

#include <algorithm>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/raw_image.h"
#include "platform/video/video_stream.h"

namespace platform {
namespace {
// Pictures are due this much before their time stamp: frame times summed in floating point land
// a hair before a picture's time as often as after it.
constexpr double due_slack = 1e-4;
}  // namespace

// What open() learns of a file, plus what runs while it plays. Once filled, players has the same
// indices as tracks, with null in both for a track that has no sound.
struct VideoPlayer::Media {
    int width = 0;
    int height = 0;
    double frame_rate = 0;
    double length = 0;
    std::vector<std::shared_ptr<const AudioClip>> tracks;  // null for a track that failed to decode
    std::vector<std::unique_ptr<AudioPlayer>> players;     // while playing, one per track
    std::unique_ptr<VideoStream> stream;                   // while playing or paused
    std::unique_ptr<VideoFile> unread;                     // opened, not yet handed to a stream
};

VideoPlayer::VideoPlayer() : texture_(std::make_shared<Texture>()) { clear_picture(); }

VideoPlayer::VideoPlayer(const VideoPlayer& other)
    : ComponentOf(other),
      path_(other.path_),
      looping_(other.looping_),
      play_on_awake_(other.play_on_awake_),
      mutes_(other.mutes_),
      volumes_(other.volumes_),
      texture_(std::make_shared<Texture>()) {
    // The copy draws into a texture of its own, so two players never overwrite each other's
    // pictures; media, clock and callbacks are not taken over.
    clear_picture();
}

// Defaulted here because destroying media_ needs the full definition of Media, which the header
// only declares.
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::set_path(std::string path) {
    if (path == path_) return;
    // stop() reaches the stream and the voices through media_, so it has to run before media_ is
    // dropped.
    stop();
    media_.reset();
    path_ = std::move(path);
}

bool VideoPlayer::is_prepared() const { return media_ != nullptr; }
int VideoPlayer::audio_track_count() const { return media_ ? static_cast<int>(media_->tracks.size()) : 0; }
int VideoPlayer::width() const { return media_ ? media_->width : 0; }
int VideoPlayer::height() const { return media_ ? media_->height : 0; }
double VideoPlayer::frame_rate() const { return media_ ? media_->frame_rate : 0; }
double VideoPlayer::length() const { return media_ ? media_->length : 0; }

void VideoPlayer::fail(const std::string& line) {
    // Stopped first, so that on_error finds the player idle.
    stop();
    Log::instance().error("VideoPlayer: " + line);
    if (on_error) on_error(line);
}

bool VideoPlayer::open() {
    // media_ is kept until the path changes, so later plays skip the audio decoding.
    if (media_) return true;
    if (path_.empty()) {
        fail("no video file was given");
        return false;
    }
    auto opened = VideoFile::open(path_);
    if (!opened.file) {
        fail("cannot open " + opened.error);
        return false;
    }
    auto media = std::make_unique<Media>();
    const VideoFile& f = *opened.file;
    media->width = f.width();
    media->height = f.height();
    media->frame_rate = f.frame_rate();
    media->length = f.duration();
    // banner videos are seconds long: their sound is decoded whole, once, and played from memory
    std::string problem;
    auto tracks = f.decode_audio_tracks(&problem);
    if (!problem.empty()) Log::instance().warning("VideoPlayer: " + problem);
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        std::shared_ptr<const AudioClip> clip;
        // A track without samples keeps its place as a null entry, so track numbers still match
        // the mute and volume settings.
        if (tracks[t].sample_rate > 0 && !tracks[t].stereo.empty())
            clip = AudioClip::from_samples(path_ + "#" + std::to_string(t), 2, tracks[t].sample_rate,
                                           std::move(tracks[t].stereo))
                       .clip;
        media->tracks.push_back(std::move(clip));
    }
    media->unread = std::move(opened.file);  // the first play reads its pictures from here
    // Set only once everything is read: after a failed open is_prepared() stays false and the next
    // play() tries again.
    media_ = std::move(media);
    return true;
}

bool VideoPlayer::play() {
    if (playing_ && !paused_) return true;
    // Resuming touches neither the clock nor the stream, so pictures go on from the play time at
    // which they were paused.
    if (paused_) {
        paused_ = false;
        for (auto& p : media_->players)
            if (p) p->play();
        return true;
    }
    if (!open()) return false;
    // Only the first play finds a file here. The stream takes ownership of it, so a replay opens
    // the path again to start from the first picture.
    std::unique_ptr<VideoFile> file = std::move(media_->unread);
    if (!file) {
        auto opened = VideoFile::open(path_);
        if (!opened.file) {
            fail("cannot open " + opened.error);
            return false;
        }
        file = std::move(opened.file);
    }
    media_->stream = std::make_unique<VideoStream>(std::move(file), looping_);
    show_in_raw_image();  // a raw image added after the player shows it too
    playing_ = true;
    paused_ = false;
    // The next frame time may cover time before play(), so the first update leaves the clock at 0.
    first_update_ = true;
    clock_ = 0;
    frame_ = -1;
    frame_time_ = 0;
    loop_ = 0;
    frames_shown_ = 0;
    start_audio();
    return true;
}

void VideoPlayer::start_audio() {
    auto& mixer = engine().system<AudioSystem>().mixer();
    media_->players.clear();
    for (std::size_t t = 0; t < media_->tracks.size(); ++t) {
        auto& player = media_->players.emplace_back();
        if (!media_->tracks[t]) continue;
        player = std::make_unique<AudioPlayer>(mixer);
        player->set_clip(media_->tracks[t]);
        player->set_loop(looping_);
        // Mute and volume may have been set before this voice existed, so they are applied before
        // it starts.
        player->set_mute(direct_audio_mute(static_cast<int>(t)));
        player->set_volume(direct_audio_volume(static_cast<int>(t)));
        player->play();
    }
}

void VideoPlayer::stop_audio() {
    if (media_) media_->players.clear();
}

void VideoPlayer::pause() {
    if (!playing_ || paused_) return;
    // update() returns early while this is set, so the clock stands still; the worker fills its
    // queue and then waits.
    paused_ = true;
    for (auto& p : media_->players)
        if (p) p->pause();
}

void VideoPlayer::stop() {
    const bool had_stream = media_ && media_->stream;
    stop_audio();
    if (media_) media_->stream.reset();  // joins the worker
    playing_ = false;
    paused_ = false;
    clock_ = 0;
    frame_ = -1;
    frame_time_ = 0;
    // After a natural end the stream is gone but the last picture still shows, which frames_shown_
    // tells. A player that never started skips the clear and leaves the texture's revision alone.
    if (had_stream || frames_shown_ > 0) clear_picture();
}

void VideoPlayer::set_looping(bool on) {
    looping_ = on;
    if (!media_) return;
    // The worker reads this flag only on reaching the end of the file, so a change after that does
    // not affect the end already handled.
    if (media_->stream) media_->stream->set_loop(on);
    for (auto& p : media_->players)
        if (p) p->set_loop(on);
}

void VideoPlayer::set_direct_audio_mute(int track, bool mute) {
    if (track < 0) return;
    // Setting track 2 on an empty list makes three entries, with tracks 0 and 1 left unmuted.
    if (mutes_.size() <= static_cast<std::size_t>(track)) mutes_.resize(track + 1, false);
    mutes_[track] = mute;
    if (auto* p = track_player(track)) p->set_mute(mute);
}

bool VideoPlayer::direct_audio_mute(int track) const {
    return track >= 0 && static_cast<std::size_t>(track) < mutes_.size() && mutes_[track];
}

void VideoPlayer::set_direct_audio_volume(int track, float volume) {
    if (track < 0) return;
    if (volumes_.size() <= static_cast<std::size_t>(track)) volumes_.resize(track + 1, 1.0f);
    volumes_[track] = std::clamp(volume, 0.0f, 1.0f);
    if (auto* p = track_player(track)) p->set_volume(volumes_[track]);
}

float VideoPlayer::direct_audio_volume(int track) const {
    return track >= 0 && static_cast<std::size_t>(track) < volumes_.size() ? volumes_[track] : 1.0f;
}

const AudioPlayer* VideoPlayer::audio_player(int track) const {
    return const_cast<VideoPlayer*>(this)->track_player(track);
}

AudioPlayer* VideoPlayer::track_player(int track) {
    // Null also while stopped or for a track without sound; the setters have stored their value by
    // then, and start_audio() applies it later.
    if (!media_ || track < 0 || static_cast<std::size_t>(track) >= media_->players.size()) return nullptr;
    return media_->players[track].get();
}

void VideoPlayer::clear_picture() {
    texture_->name = "video " + path_;
    texture_->width = 1;
    texture_->height = 1;
    texture_->format = PixelFormat::rgba8;
    texture_->mipmaps = false;  // a new picture every frame, shown near its own size
    // Four zero bytes are one fully transparent pixel; the new revision makes a texture cache
    // replace what it uploaded.
    texture_->pixels.assign(4, 0);
    ++texture_->revision;
}

void VideoPlayer::show_in_raw_image() {
    if (auto* raw = game_object().get_component<RawImage>()) raw->set_texture(texture_);
}

void VideoPlayer::on_enable() {
    show_in_raw_image();
    // An empty path is passed over quietly here, while a direct play() reports it as an error.
    if (play_on_awake_ && !path_.empty()) play();
}

void VideoPlayer::on_disable() { stop(); }

void VideoPlayer::update() {
    if (!playing_ || paused_ || !media_ || !media_->stream) return;
    if (first_update_)
        first_update_ = false;
    else
        clock_ += engine().time().unscaled_delta_time;
    VideoStream& stream = *media_->stream;
    StreamFrame f;
    // With the slack, a picture stamped 0.1 is due at clock 0.09995, since 0.09995 + 0.0001
    // reaches it.
    if (stream.take_due(clock_ + due_slack, engine().sim_clock() != nullptr, f)) {
        // The swap leaves the previously shown pixels in f, and recycle() below offers that buffer
        // to the worker for a later picture.
        std::swap(texture_->pixels, f.frame.rgba);
        texture_->width = media_->width;
        texture_->height = media_->height;
        ++texture_->revision;
        stream.recycle(std::move(f.frame.rgba));
        frame_ = f.frame.index;
        frame_time_ = f.frame.time;
        // A picture at play time 1.96 in a 25 per second file is over at 2.0; with no known rate
        // it is over at once.
        shown_until_ = f.play_time + (media_->frame_rate > 0 ? 1 / media_->frame_rate : 0);
        ++frames_shown_;
        // If one update passes several short loops, they are handled together with one callback.
        // The voices go to the picture's own file time, not 0, because earlier pictures of the
        // pass may have been skipped.
        if (f.loop > loop_) {
            loop_ = f.loop;
            // the sound starts its pass again with the pictures', however their lengths differ
            for (auto& p : media_->players)
                if (p) p->set_time(f.frame.time);
            if (on_loop_point_reached) on_loop_point_reached();
        }
        return;
    }
    // Having no picture due is normal between pictures; the end matters only once the worker is
    // done and its queue is empty.
    if (!stream.finished()) return;
    // A copy of the message is needed, as fail() destroys the stream that holds it.
    if (const std::string error = stream.error(); !error.empty()) {
        fail(error);
    } else if (frames_shown_ == 0) {
        fail(path_ + ": no picture could be decoded");
    } else if (clock_ + due_slack >= shown_until_) {
        // the end of a video that does not loop, once its last picture has had its time: it stays
        media_->stream.reset();
        stop_audio();
        // stop() is not used here, so frame, time and clock keep their last values. Clearing
        // playing_ before the callback lets a play() made there start afresh.
        playing_ = false;
        if (on_loop_point_reached) on_loop_point_reached();
    }
}

}  // namespace platform
