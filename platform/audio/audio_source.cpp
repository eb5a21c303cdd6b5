/*
 * Keeps a clip and its settings in the component and makes the mixer player only when playback or
 * a position is first asked for. Setters store the value and pass it on to a player if there is
 * one; player() applies the stored values when it makes one. Decoded samples are held by held_
 * before that and by the player afterwards.
 */
#include "platform/audio/audio_source.h"

#include "platform/audio/audio_system.h"

namespace platform {

// The copy gets no player, but shares the samples the other source's player or held_ keeps, so
// they stay in memory for it.
AudioSource::AudioSource(const AudioSource& o)
    : ComponentOf<AudioSource>(o),
      clip_(o.clip_),
      pitch_(o.pitch_),
      volume_(o.volume_),
      mute_(o.mute_),
      loop_(o.loop_),
      play_on_start_(o.play_on_start_),
      held_(o.player_ ? o.player_->buffer() : o.held_) {}

AudioPlayer& AudioSource::player() {
    if (!player_) {
        player_ = std::make_unique<AudioPlayer>(engine().system<AudioSystem>().mixer());
        player_->set_clip(clip_);
        player_->set_pitch(pitch_);
        player_->set_volume(volume_);
        player_->set_mute(mute_);
        player_->set_loop(loop_);
        player_->set_play_on_start(play_on_start_);
        // Released only after set_clip() above: letting go earlier could free the samples and make
        // the player decode them again.
        held_.reset();  // the player holds them now
    }
    return *player_;
}

// The old held_ is replaced only once acquire() has returned, so setting the same clip again finds
// its samples still in memory.
void AudioSource::set_clip(std::shared_ptr<const AudioClip> clip) {
    clip_ = std::move(clip);
    if (player_)
        player_->set_clip(clip_);
    else
        held_ = clip_ && !clip_->streamed() ? clip_->acquire() : nullptr;  // a stream opens with its player
}

AudioPlayer::Heard AudioSource::heard() const {
    if (!player_) return {};
    return player_->heard(engine().system<AudioSystem>().device().played_frames());
}

bool AudioSource::device_has_own_clock() const { return engine().system<AudioSystem>().device().own_clock(); }

void AudioSource::play() { player().play(); }

void AudioSource::pause() {
    if (player_) player_->pause();
}

void AudioSource::stop() {
    if (player_) player_->stop();
}

void AudioSource::set_pitch(float pitch) {
    pitch_ = pitch;
    if (player_) player_->set_pitch(pitch);
}

void AudioSource::set_volume(float volume) {
    volume_ = volume < 0 ? 0 : volume > 1 ? 1 : volume;
    if (player_) player_->set_volume(volume_);
}

void AudioSource::set_mute(bool mute) {
    mute_ = mute;
    if (player_) player_->set_mute(mute);
}

void AudioSource::set_loop(bool loop) {
    loop_ = loop;
    if (player_) player_->set_loop(loop);
}

void AudioSource::on_enable() {
    // Without a clip no player is made, so no voice is taken.
    if (play_on_start_ && clip_) play();
}

void AudioSource::on_disable() { stop(); }

void AudioSource::on_destroy() {
    player_.reset();
    held_.reset();
}

}  // namespace platform
