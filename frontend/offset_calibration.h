#pragma once
// Calibration of the player's offsets: a screen plays a steady beat (a click heard, or a flash
// seen) and asks for taps in time with it. Every tap's offset is its moment less the nearest
// beat's; once 16 taps are in, the median of the last 12 (the first ones find the beat) is the
// offset, in whole milliseconds, stored under "audio_offset_ms" or "visual_offset_ms" and shown
// with steps of 1 ms either way. A positive offset: the player taps after the beat, as a late
// sound or picture (and their own reaction) makes them.
//
// The beat is 100 per minute, a beat every 0.6 s, so offsets up to 300 ms either way find their
// own beat. On a device with a clock of its own the clicks' beats are where the device says they
// are heard (its output latency is the level clock's to take, not the player's offset); on one that
// follows the engine, where they are mixed. Taps carry the moment of their input (the window's time stamps);
// without one, the frame's time.
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/text.h"

// The arithmetic of one calibration, on any clock in seconds.
class offset_taps {
public:
    static constexpr int taps_needed = 16;
    static constexpr int taps_used = 12;  // the last ones

    offset_taps(double first_beat, double period) : first_beat_(first_beat), period_(period) {}

    // A tap at `time`; taps past the 16th are not counted.
    void tap(double time);
    int count() const { return static_cast<int>(offsets_.size()); }
    bool done() const { return count() >= taps_needed; }
    // The offset of the last tap, seconds.
    std::optional<double> last() const;
    // The median of the last 12 offsets, seconds, once 16 taps are in.
    std::optional<double> offset() const;
    // The moment of beat k.
    double beat(long k) const { return first_beat_ + static_cast<double>(k) * period_; }

private:
    double first_beat_, period_;
    std::vector<double> offsets_;
};

class offset_calibration : public platform::ComponentOf<offset_calibration> {
public:
    enum class kind { audio, visual };

    static constexpr double beat_period = 0.6;    // seconds between beats
    static constexpr double flash_seconds = 0.1;  // how long the flash of a beat stays lit
    static constexpr double lead_seconds = 1.2;   // from opening to the first beat
    static constexpr const char* audio_key = "audio_offset_ms";
    static constexpr const char* visual_key = "visual_offset_ms";
    static constexpr int largest_ms = 500;  // stored and stepped offsets stay within this, either way

    platform::Ref<platform::AudioSource> clicks;  // plays the looping click; scene
    platform::Ref<platform::Image> flash;         // lit on each beat of the visual screen; scene
    platform::Ref<platform::Text> title;          // "Audio offset" / "Visual offset"; scene
    platform::Ref<platform::Text> hint;           // what to do; scene
    platform::Ref<platform::Text> progress;       // "Taps: 5 / 16"; scene
    platform::Ref<platform::Text> value;          // "+42 ms"; scene
    platform::Ref<platform::Text> other;          // the caption of the button to the other calibration; scene
    platform::Ref<platform::AudioSource> quiet;   // paused while the screen is open (the menu's music); scene

    // Shows the screen for `which` and starts its beat (and clicks) afresh.
    void open(kind which);
    void close();  // stops the beat and hides the screen
    void again() { open(kind_); }
    void open_audio() { open(kind::audio); }
    void open_visual() { open(kind::visual); }
    // A tap made at `engine_time` (none: at this frame).
    void tap(std::optional<double> engine_time);
    // Moves the stored offset of the open screen by `ms`.
    void nudge(int ms);

    kind current() const { return kind_; }
    const offset_taps& taps() const { return taps_; }
    // The stored offsets, milliseconds (0 when none is stored).
    static int stored_ms(platform::PreferenceStore& prefs, kind which);

    void update() override;
    void remap_references(const platform::ObjectRemap& remap) override;

    // One period of the beat: a short click at its start, then silence; looped it is the beat.
    static std::shared_ptr<const platform::AudioClip> click_clip();

private:
    void show_texts();

    kind kind_ = kind::audio;
    offset_taps taps_{0, beat_period};
    bool quieted_ = false;  // `quiet` was playing when the screen opened
    bool heard_ = false;    // the beats are set where the device hears the first click
};

// The part of the calibration screen that takes taps (the buttons lie outside it).
class offset_tap_area : public platform::ComponentOf<offset_tap_area>, public platform::PointerDownHandler {
public:
    platform::Ref<offset_calibration> screen;

    void on_pointer_down(const platform::PointerEvent& e) override;
    void remap_references(const platform::ObjectRemap& remap) override;
};
