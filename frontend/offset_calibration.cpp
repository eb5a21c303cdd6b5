/*
 * Turns taps made against a steady beat into a stored offset in milliseconds. open() fixes the
 * time of the first beat and clears the state of the last run; update() then drives the click loop
 * or the flash each frame and passes key presses to tap(). tap() lets offset_taps measure the
 * distance to a beat and, once enough are in, stores the median and ends the beat. nudge() skips
 * the measuring and shifts the stored number. kind_ selects the preference key throughout, and
 * update() may replace taps_ once per audio run, when the device reports where the click is heard.
 */
#include "frontend/offset_calibration.h"

#include <algorithm>
#include <cmath>

#include "frontend/localizator.h"
#include "platform/core/engine.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/input.h"

void offset_taps::tap(double time) {
    if (done()) return;
    // Rounds to the nearest beat, but never to one before beat 0. With a first beat at 10.0 and a
    // period of 0.6, a tap at 11.25 gives 2.08, so k = 2 and the offset is 11.25 - 11.2 = +0.05. A
    // tap at 9.5 would round to -1; it is measured to beat 0 instead and gives -0.5.
    const long k = std::max(0L, std::lround((time - first_beat_) / period_));
    offsets_.push_back(time - beat(k));
}

std::optional<double> offset_taps::last() const {
    if (offsets_.empty()) return std::nullopt;
    return offsets_.back();
}

std::optional<double> offset_taps::offset() const {
    if (!done()) return std::nullopt;
    // done() guarantees 16 entries, so stepping back 12 stays inside the vector. Sorting a copy
    // keeps offsets_ in tap order, which last() relies on.
    std::vector<double> used(offsets_.end() - taps_used, offsets_.end());
    std::sort(used.begin(), used.end());
    // With an even count the median is the mean of the two middle values, here indices 5 and 6.
    return (used[taps_used / 2 - 1] + used[taps_used / 2]) / 2;
}

std::shared_ptr<const platform::AudioClip> offset_calibration::click_clip() {
    // a 15 ms burst of a 1.5 kHz tone, fading out fast, at the start of one beat
    constexpr int rate = 48000;
    // 0.6 s at 48000 Hz is 28800 frames. The clip must last exactly one beat, because looping it
    // is what keeps the clicks in time.
    const auto frames = static_cast<std::size_t>(std::lround(beat_period * rate));
    std::vector<float> samples(frames, 0.0f);
    // 48000 * 15 / 1000 = 720 samples; the rest of the clip keeps its zeros.
    const std::size_t burst = rate * 15 / 1000;
    for (std::size_t i = 0; i < burst; ++i) {
        const double t = static_cast<double>(i) / rate;
        samples[i] = static_cast<float>(0.8 * std::sin(2 * M_PI * 1500 * t) * std::exp(-t / 0.004));
    }
    auto made = platform::AudioClip::from_samples("calibration click", 1, rate, std::move(samples));
    return made.clip;
}

int offset_calibration::stored_ms(platform::PreferenceStore& prefs, kind which) {
    return prefs.get_int(which == kind::audio ? audio_key : visual_key, 0);
}

void offset_calibration::open(kind which) {
    kind_ = which;
    game_object().set_active(true);
    // Only music that was really playing is paused and remembered, so close() does not start music
    // that was silent. When again() reopens an open screen, the music is already paused and
    // quieted_ keeps its earlier true.
    if (quiet && quiet->is_playing()) {
        quiet->pause();
        quieted_ = true;
    }
    // the first beat a little after opening, so the player hears (or sees) it coming
    const double first = engine().time().time + lead_seconds;
    taps_ = offset_taps(first, beat_period);
    heard_ = false;
    if (clicks) {
        // Stopped for both kinds, so that going from the audio screen to the visual one silences
        // the clicks. update() starts them again when the first beat arrives.
        clicks->stop();
        if (which == kind::audio) {
            if (!clicks->clip()) clicks->set_clip(click_clip());
            clicks->set_loop(true);
        }
    }
    if (flash) flash->set_enabled(false);
    show_texts();
}

void offset_calibration::close() {
    if (clicks) clicks->stop();
    if (quiet && quieted_) quiet->play();
    quieted_ = false;
    game_object().set_active(false);
}

void offset_calibration::tap(std::optional<double> engine_time) {
    if (taps_.done()) return;
    const double now = engine().time().time;
    // A time stamp later than the current frame is cut back to the frame's time; an earlier one is
    // kept, as it is closer to the real press.
    taps_.tap(std::min(engine_time.value_or(now), now));
    if (const auto found = taps_.offset()) {
        // A median of 0.0424 s becomes 42 ms. Taps well before the first beat can lie further from
        // it than half a period, so the result is clamped.
        const int ms = std::clamp(static_cast<int>(std::lround(*found * 1000)), -largest_ms, largest_ms);
        engine().prefs().set_int(kind_ == kind::audio ? audio_key : visual_key, ms);
        if (clicks) clicks->stop();
        if (flash) flash->set_enabled(false);
    }
    show_texts();
}

void offset_calibration::nudge(int ms) {
    auto& prefs = engine().prefs();
    const int now = std::clamp(stored_ms(prefs, kind_) + ms, -largest_ms, largest_ms);
    prefs.set_int(kind_ == kind::audio ? audio_key : visual_key, now);
    show_texts();
}

void offset_calibration::show_texts() {
    const bool audio = kind_ == kind::audio;
    if (title) title->set_text(Localizator::GetString(audio ? "audio offset" : "visual offset"));
    if (other) other->set_text(Localizator::GetString(audio ? "visual offset" : "audio offset"));
    if (hint)
        hint->set_text(Localizator::GetString(taps_.done() ? "calibration done"
                                              : audio      ? "tap with the clicks"
                                                           : "tap with the flash"));
    if (progress)
        progress->set_text(Localizator::GetString("taps") + ": " + std::to_string(taps_.count()) + " / " +
                           std::to_string(offset_taps::taps_needed));
    if (value) {
        const int ms = stored_ms(engine().prefs(), kind_);
        value->set_text((ms > 0 ? "+" : "") + std::to_string(ms) + " " + Localizator::GetString("ms"));
    }
}

void offset_calibration::update() {
    const double now = engine().time().time;
    const double first = taps_.beat(0);
    if (!taps_.done()) {
        // the clicks start on the first beat and loop one beat long from there
        if (kind_ == kind::audio && clicks && !clicks->is_playing() && now + 1e-9 >= first) {
            // Runs once per opening as long as the loop keeps playing. If the first beat was at
            // 10.0 and this frame is at 10.015, playback starts 0.015 s into the clip.
            clicks->play();
            // the frame that starts them comes at most a frame after the beat: start that far in
            clicks->set_time(std::fmod(now - first, beat_period));
        }
        if (kind_ == kind::audio && clicks && clicks->is_playing() && !heard_ &&
            clicks->device_has_own_clock()) {
            // the first reading past the click's start moves the beats to where they are heard
            const platform::AudioPlayer::Heard h = clicks->heard();
            if (h.playing && h.heard && h.seconds > 0) {
                heard_ = true;
                // Steps back from now by the position within the current loop. With first = 10.0,
                // now = 10.9 and 0.18 s into the loop, the beat was heard at 10.72; that is 1.2
                // periods after first, so k = 1 and the new first beat is 10.72 - 0.6 = 10.12.
                const double heard_beat = now - std::fmod(h.seconds, beat_period);
                const long k = std::lround((heard_beat - first) / beat_period);
                taps_ =
                    offset_taps(heard_beat - static_cast<double>(std::max(k, 0L)) * beat_period, beat_period);
                // The rebuilt taps_ is empty, so taps made before this moment are dropped and the
                // shown count returns to 0.
                show_texts();
            }
        }
        if (kind_ == kind::visual && flash) {
            // The phase is negative during the lead time, which keeps the flash dark. At 1.25 s
            // the remainder is 0.05, below 0.1, so it is lit.
            const double phase = now - first;
            flash->set_enabled(phase >= 0 && std::fmod(phase, beat_period) < flash_seconds);
        }
    }
    // Read even after the last tap, so that escape still closes the finished screen; tap() ignores
    // further presses by itself.
    auto& input = engine().system<platform::Input>();
    if (input.key_down(platform::Key::space)) tap(input.key_down_time(platform::Key::space));
    if (input.key_down(platform::Key::escape)) close();
}

void offset_calibration::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(clicks);
    remap.remap(flash);
    remap.remap(title);
    remap.remap(hint);
    remap.remap(progress);
    remap.remap(value);
    remap.remap(other);
    remap.remap(quiet);
}

void offset_tap_area::on_pointer_down(const platform::PointerEvent& e) {
    if (screen) screen->tap(e.time);
}

void offset_tap_area::remap_references(const platform::ObjectRemap& remap) { remap.remap(screen); }
