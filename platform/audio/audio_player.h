#pragma once
// One sound source: a clip played by one voice of a mixer. Main thread only.
//
// Position rules: play() after pause() resumes where it paused; stop() rewinds to 0, and play() after
// it starts from 0 unless a position was set while stopped, which is then where play() starts; setting
// the position while playing jumps; a one-shot clip that reaches its end stops the player and rewinds
// it. time() and is_playing() read what the mixer has actually reached, so they move as the device
// mixes; a position or state set here reads back at once, before the mixer has caught up.
#include <cstdint>
#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"

namespace platform {

class AudioPlayer {
public:
    // Takes a voice of `mixer`, kept alive by the player. Without a free voice the player stays silent.
    explicit AudioPlayer(std::shared_ptr<AudioMixer> mixer);
    ~AudioPlayer();  // gives the voice back; the mixer lets go of the clip's samples safely
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Setting a clip (even the same one) stops the player and rewinds it. Null clears it. The player
    // holds the clip's samples from here on, so an opened clip decodes now if nobody holds them yet
    // (or waits for its prefetch to finish them; see clip_decoder.h); a streamed clip gets a stream
    // of its own instead (see song_stream.h), kept while the same clip is set again.
    void set_clip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
    // The samples held for the clip; null without a clip or without a voice.
    const std::shared_ptr<const AudioBuffer>& buffer() const { return buffer_; }
    // The stream of a streamed clip; null otherwise.
    const std::shared_ptr<SongStream>& stream() const { return stream_; }

    void play();              // from the current position; nothing without a clip; already playing: goes on
    void pause();             // keeps the position
    void stop();              // rewinds to 0
    bool is_playing() const;  // false when paused or stopped; stays true under the listener's pause

    double time() const;                 // seconds into the clip, 0 without a clip
    void set_time(double seconds);       // clamped to [0, length()]
    int time_samples() const;            // clip sample frames (at the clip's rate), rounded down
    void set_time_samples(int samples);  // clamped to [0, frames]
    double length() const;               // clip length in seconds, 0 without a clip

    // The clip's position as the listener hears it, when the device has played `played_frames` output
    // frames (see AudioDevice::played_frames()): the mixed position minus what is still on its way
    // to the speaker.
    struct Heard {
        bool playing = false;  // the mixer plays the voice (and the listener is not paused)
        bool heard = false;    // the current stretch of play has reached the speaker
        double seconds = 0;    // clip seconds
    };
    Heard heard(double played_frames) const;

    float pitch() const { return pitch_; }
    void set_pitch(float pitch);  // playback speed, 1 = normal (default); <= 0 is silent and stands still
    float volume() const { return volume_; }
    void set_volume(float volume);  // 0 to 1 (clamped), default 1
    bool mute() const { return mute_; }
    void set_mute(bool mute);  // silent but still advancing; default off
    bool loop() const { return loop_; }
    void set_loop(bool loop);  // wrap at the end instead of stopping; default off
    bool play_on_start() const { return play_on_start_; }
    void set_play_on_start(bool on) { play_on_start_ = on; }  // stored for the owner; default on

private:
    using Kind = AudioMixer::Command::Kind;
    std::uint64_t post(Kind kind, double value = 0, const AudioBuffer* buffer = nullptr,
                       SongStream* stream = nullptr);
    void seek(double frames);
    double position_frames() const;

    std::shared_ptr<AudioMixer> mixer_;
    int voice_ = -1;
    std::shared_ptr<const AudioClip> clip_;
    std::shared_ptr<const AudioBuffer> buffer_;  // what the voice reads: these samples ...
    std::shared_ptr<SongStream> stream_;         // ... or this stream
    float pitch_ = 1;
    float volume_ = 1;
    bool mute_ = false;
    bool loop_ = false;
    bool play_on_start_ = true;
    // what this side last asked for, trusted until the mixer has applied the command numbered so
    bool playing_ = false;
    std::uint64_t playing_seq_ = 0;
    double position_ = 0;  // clip frames
    std::uint64_t position_seq_ = 0;
};

}  // namespace platform
