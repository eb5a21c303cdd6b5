/*
 * Turns calls on a player into commands for one mixer voice and answers questions about that
 * voice. The player notes the sequence numbers of its last state change and last position change;
 * until the mixer's applied_seq() reaches them it answers from its own copies, afterwards from
 * what the mixer publishes. The voice gets raw pointers, so the player owns the samples or stream
 * and hands them to retire() with the number of the command that ends their use.
 */
#include "platform/audio/audio_player.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"

namespace platform {

AudioPlayer::AudioPlayer(std::shared_ptr<AudioMixer> mixer) : mixer_(std::move(mixer)) {
    voice_ = mixer_->add_voice();
    if (voice_ < 0) {
        Log::instance().warning("audio: all " + std::to_string(AudioMixer::max_voices) +
                                " voices are in use; this player stays silent");
        return;
    }
    // Reads answer with the local stopped state and position 0 until the mixer reaches this
    // number.
    playing_seq_ = position_seq_ = mixer_->next_seq_;
}

AudioPlayer::~AudioPlayer() {
    if (voice_ < 0) return;
    const std::uint64_t seq = mixer_->remove_voice(voice_);
    mixer_->retire(std::move(buffer_), seq);
    mixer_->retire(std::move(stream_), seq);
}

std::uint64_t AudioPlayer::post(Kind kind, double value, const AudioBuffer* buffer, SongStream* stream) {
    if (voice_ < 0) return 0;
    return mixer_->post({kind, voice_, value, buffer, stream});
}

void AudioPlayer::set_clip(std::shared_ptr<const AudioClip> clip) {
    // the new samples first: setting the clip already held never lets go of them, nor decodes again
    std::shared_ptr<const AudioBuffer> buffer;
    std::shared_ptr<SongStream> stream;
    if (clip && voice_ >= 0) {
        if (!clip->streamed())
            buffer = clip->acquire();
        else if (clip == clip_ && stream_)
            stream = stream_;
        else
            stream = mixer_->open_stream(clip->file());
    }
    auto old = std::move(buffer_);
    auto old_stream = std::move(stream_);
    clip_ = std::move(clip);
    buffer_ = std::move(buffer);
    stream_ = std::move(stream);
    // The command is posted before the old samples and stream are retired, because retire() needs
    // its number: until the mixer applies it, the voice may still read them.
    const std::uint64_t seq = post(Kind::clip, 0, buffer_.get(), stream_.get());
    mixer_->retire(std::move(old), seq);
    mixer_->retire(std::move(old_stream), seq);
    playing_ = false;
    position_ = 0;
    playing_seq_ = position_seq_ = seq;
}

void AudioPlayer::play() {
    if (!clip_) return;
    playing_ = true;
    playing_seq_ = post(Kind::play);
}

void AudioPlayer::pause() {
    playing_ = false;
    playing_seq_ = post(Kind::pause);
}

void AudioPlayer::stop() {
    playing_ = false;
    position_ = 0;
    playing_seq_ = position_seq_ = post(Kind::stop);
}

bool AudioPlayer::is_playing() const {
    if (voice_ < 0) return false;
    if (mixer_->applied_seq() < playing_seq_) return playing_;
    // A one-shot clip that reaches its end shows only here, since nothing on this side clears
    // playing_ for it.
    return mixer_->published_playing(voice_);
}

double AudioPlayer::position_frames() const {
    if (voice_ < 0 || !clip_) return 0;
    if (mixer_->applied_seq() < position_seq_) return position_;
    return mixer_->published_position(voice_);
}

void AudioPlayer::seek(double frames) {
    if (!clip_ || !std::isfinite(frames)) return;
    // With a clip of 88200 frames at 44100 per second, set_time(3) asks for frame 132300 and lands
    // on 88200.
    position_ = std::clamp(frames, 0.0, static_cast<double>(clip_->frames()));
    position_seq_ = post(Kind::seek, position_);
}

double AudioPlayer::time() const { return clip_ ? position_frames() / clip_->sample_rate() : 0; }
void AudioPlayer::set_time(double seconds) {
    if (clip_) seek(seconds * clip_->sample_rate());
}
int AudioPlayer::time_samples() const { return static_cast<int>(std::floor(position_frames())); }
void AudioPlayer::set_time_samples(int samples) { seek(samples); }
double AudioPlayer::length() const { return clip_ ? clip_->length() : 0; }

AudioPlayer::Heard AudioPlayer::heard(double played_frames) const {
    Heard h;
    if (voice_ < 0 || !clip_) return h;
    // The stamp has to reflect both the last state change and the last position change, so the
    // later number decides.
    if (mixer_->applied_seq() < std::max(playing_seq_, position_seq_)) {
        h.seconds = position_ / clip_->sample_rate();  // the mixer has not started what was asked yet
        return h;
    }
    const AudioMixer::VoiceStamp s = mixer_->stamp(voice_);
    h.playing = s.playing;
    double frames = s.position;
    if (s.playing) {
        h.heard = played_frames > static_cast<double>(s.stretch_frame);
        const double behind = static_cast<double>(s.frames_mixed) - played_frames;
        // Steps back from the mixed position by the output frames not yet heard, in clip frames.
        // With position 10000, frames_mixed 20000, played_frames 18000 and step 0.5, behind is
        // 2000 and the result 9000. The clamp keeps it from falling before the start of this
        // stretch or passing what is mixed.
        frames = h.heard ? std::clamp(s.position - behind * s.step, s.stretch_position, s.position)
                         : s.stretch_position;
    }
    h.seconds = frames / clip_->sample_rate();
    return h;
}

void AudioPlayer::set_pitch(float pitch) {
    // Checked for finiteness first, since std::max would let a NaN through to the mixer.
    pitch_ = std::isfinite(pitch) ? std::max(pitch, 0.0f) : 0.0f;
    post(Kind::pitch, pitch_);
}

void AudioPlayer::set_volume(float volume) {
    // Infinity becomes 0 here, not 1, because the finite check comes before the clamp.
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    post(Kind::volume, volume_);
}

void AudioPlayer::set_mute(bool mute) {
    mute_ = mute;
    post(Kind::mute, mute ? 1 : 0);
}

void AudioPlayer::set_loop(bool loop) {
    loop_ = loop;
    post(Kind::loop, loop ? 1 : 0);
}

}  // namespace platform
