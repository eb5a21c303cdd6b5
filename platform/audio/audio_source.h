#pragma once
// A component that plays one clip through the engine's audio device. Settings made before the
// object wakes are kept and applied when its player is made; a copy of a template copies the
// settings, not the playback. With play-on-start set, enabling the component starts the clip;
// disabling it stops the clip. Setting a clip makes its samples ready (an opened clip decodes then, on
// the main thread, unless a prefetch has them ready), so play() never decodes; the source holds them
// until its clip changes or it is destroyed.
#include <memory>

#include "platform/audio/audio_player.h"
#include "platform/core/component.h"

namespace platform {

class AudioSource : public ComponentOf<AudioSource> {
public:
    AudioSource() = default;
    AudioSource(const AudioSource& other);

    void set_clip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& clip() const { return clip_; }

    void play();
    void pause();
    void stop();
    bool is_playing() const { return player_ && player_->is_playing(); }

    double time() const { return player_ ? player_->time() : 0; }  // seconds into the clip
    void set_time(double seconds) { player().set_time(seconds); }
    int time_samples() const { return player_ ? player_->time_samples() : 0; }
    void set_time_samples(int samples) { player().set_time_samples(samples); }
    double length() const { return clip_ ? clip_->length() : 0; }  // seconds
    // The clip as heard now on the engine's device (see AudioPlayer::heard).
    AudioPlayer::Heard heard() const;
    // The engine's device keeps time of its own (see AudioDevice::own_clock).
    bool device_has_own_clock() const;

    float pitch() const { return pitch_; }
    void set_pitch(float pitch);
    float volume() const { return volume_; }
    void set_volume(float volume);
    bool mute() const { return mute_; }
    void set_mute(bool mute);
    bool loop() const { return loop_; }
    void set_loop(bool loop);
    bool play_on_start() const { return play_on_start_; }  // default on
    void set_play_on_start(bool on) { play_on_start_ = on; }

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    AudioPlayer& player();

    std::shared_ptr<const AudioClip> clip_;
    float pitch_ = 1;
    float volume_ = 1;
    bool mute_ = false;
    bool loop_ = false;
    bool play_on_start_ = true;
    std::unique_ptr<AudioPlayer> player_;      // made on first use, on the engine's device
    std::shared_ptr<const AudioBuffer> held_;  // the clip's samples while there is no player yet
};

}  // namespace platform
