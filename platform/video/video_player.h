#pragma once
// A component that plays a video file: pictures decoded on a worker (video_stream.h) and shown in
// its texture, audio tracks played through the engine's mixer, one voice per track.
//
// Timing follows the engine's real clock (unscaled frame time), as the audio device does, so a
// video plays at its own speed whatever the game's time scale. Each frame, update() shows the
// newest picture whose time has come: its pixels are swapped into the texture (no copy) and the
// texture's revision moves, so the window uploads it once, when it is next drawn. On the simulated
// clock the player waits for the worker when the due picture is not decoded yet, so tests and
// headless runs see the same pictures on the same frames on any machine; headless nothing draws
// the texture, but the pictures and their times are followed all the same (frame(), time()).
//
// A RawImage on the same object shows the texture (handed over when the player is enabled and on
// each play()). Until the first picture, after stop() and when the file cannot be opened or
// decoded, the texture is one clear pixel: nothing is shown. A file that fails is named in an
// error line of the log, once per play().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/ui/texture.h"

namespace platform {

class AudioClip;
class AudioPlayer;
class VideoStream;

class VideoPlayer : public ComponentOf<VideoPlayer> {
public:
    VideoPlayer();
    VideoPlayer(const VideoPlayer& other);  // the settings, not the playback
    ~VideoPlayer() override;

    // The file to play; setting another stops the one playing.
    void set_path(std::string path);
    const std::string& path() const { return path_; }

    // Opens the file (once) and starts or resumes playing. False, with an error line, when the
    // file cannot be opened.
    bool play();
    void pause();  // keeps the picture and the position
    void stop();   // back to the start; the worker ends and the picture is cleared
    bool is_playing() const { return playing_; }
    bool is_paused() const { return paused_; }
    bool is_prepared() const;  // open and ready to show pictures

    bool is_looping() const { return looping_; }
    void set_looping(bool on);  // default off
    bool play_on_awake() const { return play_on_awake_; }
    void set_play_on_awake(bool on) { play_on_awake_ = on; }  // play when enabled; default off

    // Audio tracks of the file ("direct audio tracks"), known once it is open.
    int audio_track_count() const;
    // A track's mute; may be set before the file is open, and holds across stop() and play().
    void set_direct_audio_mute(int track, bool mute);
    bool direct_audio_mute(int track) const;
    void set_direct_audio_volume(int track, float volume);  // 0 to 1, default 1
    float direct_audio_volume(int track) const;
    // Main thread: the track's player in the mixer while playing, else null (tests read it).
    const AudioPlayer* audio_player(int track) const;

    // What is shown: the texture (never null), the shown picture's index in the file (-1 for
    // none), its time in the file and the play time (seconds since play() began, counting loops).
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    long frame() const { return frame_; }
    double time() const { return frame_time_; }
    double play_time() const { return clock_; }
    int loops_done() const { return loop_; }
    long frames_shown() const { return frames_shown_; }  // pictures shown since play()
    int width() const;                                   // pixels, 0 before the file is open
    int height() const;
    double frame_rate() const;
    double length() const;  // seconds, as the file says

    // Called when a video that does not loop has shown its last picture, and on each loop.
    std::function<void()> on_loop_point_reached;
    // Called with the error line when the file fails.
    std::function<void(const std::string&)> on_error;

    void on_enable() override;
    void on_disable() override;
    void update() override;

private:
    struct Media;
    bool open();
    void fail(const std::string& line);
    void clear_picture();
    void show_in_raw_image();
    void start_audio();
    void stop_audio();
    AudioPlayer* track_player(int track);

    std::string path_;
    bool looping_ = false;
    bool play_on_awake_ = false;
    std::vector<bool> mutes_;
    std::vector<float> volumes_;

    std::shared_ptr<Texture> texture_;
    std::unique_ptr<Media> media_;  // the open file, its tracks and the worker
    bool playing_ = false;
    bool paused_ = false;
    bool first_update_ = true;  // the frame play() was called in shows the first picture
    double clock_ = 0;
    long frame_ = -1;
    double frame_time_ = 0;
    double shown_until_ = 0;  // play time at which the shown picture's time is over
    int loop_ = 0;
    long frames_shown_ = 0;
};

}  // namespace platform
