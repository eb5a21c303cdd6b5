// The offset calibration as a player meets it: the settings panel's "Calibrate" opens the screen,
// the player taps in time with the clicks (or the flash), and the offset found is stored, shown
// and stepped by 1 ms. The player here is a bot with a latency of its own and some jitter.
#include <random>

#include "frontend/offset_calibration.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_device.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "scenario_fixture.h"

namespace {

using scenario::ScenarioTest;

TEST(OffsetTaps, TheMedianOfTheLastTwelveOffsetsOfSixteenTaps) {
    offset_taps taps(10.0, 0.6);
    // the first four taps find the beat and are far off; then offsets of 30 to 52 ms
    for (int k = 0; k < 4; ++k) taps.tap(taps.beat(k) - 0.2);
    EXPECT_FALSE(taps.offset());
    for (int k = 4; k < 16; ++k) taps.tap(taps.beat(k) + 0.030 + 0.002 * (k - 4));
    ASSERT_TRUE(taps.done());
    EXPECT_NEAR(*taps.offset(), 0.041, 1e-9);  // between the 6th and 7th of 12 sorted
    EXPECT_NEAR(*taps.last(), 0.052, 1e-9);
    taps.tap(taps.beat(17));  // past the sixteenth: not counted
    EXPECT_EQ(taps.count(), 16);

    // a tap before the first beat counts against it; one past half a beat against the next
    offset_taps early(10.0, 0.6);
    early.tap(9.9);
    EXPECT_NEAR(*early.last(), -0.1, 1e-9);
    early.tap(10.0 + 0.6 * 3 + 0.35);
    EXPECT_NEAR(*early.last(), -0.25, 1e-9);
}

// Taps on the calibration screen's tap area through the pointer input, `latency` after each beat
// with up to 5 ms of jitter either way, stamped with their moment as the window stamps them.
struct tapping_bot : platform::ComponentOf<tapping_bot> {
    platform::Ref<offset_calibration> screen;
    double latency = 0;
    std::mt19937 random{7};
    long beat = 0;
    double due = -1;
    // > 0: the device hears each click this long after it is mixed, and the bot taps after what it
    // hears, not after the screen's beats
    double heard_after = 0;
    double mixed_first = -1;  // the first click as the screen set it when it opened, before it heard any

    void late_update() override {
        if (!screen || !screen->game_object().active_in_hierarchy() || screen->taps().done()) return;
        const platform::Time& t = engine().time();
        if (mixed_first < 0) mixed_first = screen->taps().beat(0);
        if (due < 0)
            due = (heard_after > 0 ? mixed_first + heard_after +
                                         static_cast<double>(beat) * offset_calibration::beat_period
                                   : screen->taps().beat(beat)) +
                  latency + jitter();
        if (due > t.time + t.delta_time) return;  // the next frame does not reach it yet
        const auto c = platform::rect_transform_of(*engine().find("calibrationTapArea")).world_corners();
        const platform::Vec2 at{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
        const double moment = t.realtime_since_startup + (due - t.time);
        auto& input = engine().system<platform::Input>();
        input.inject_pointer_down(at.x, at.y, moment);
        input.inject_pointer_up(at.x, at.y, moment);
        ++beat;
        due = -1;
    }
    double jitter() { return std::uniform_real_distribution<double>(-0.005, 0.005)(random); }
};

class Calibration : public ScenarioTest {
protected:
    void SetUp() override {
        open_menu();
        click("Canvas/menuPanel/settingsBtn");
        ASSERT_TRUE(shown("Canvas/_settingsPanel"));
        EXPECT_EQ(text_of("Canvas/_settingsPanel/preciseTapsLabel"), "Precise taps");
        EXPECT_EQ(text_of("Canvas/_settingsPanel/calibrateBtn/calibrateBtn label"), "Calibrate");
        music_before = preview().is_playing();
        click("Canvas/_settingsPanel/calibrateBtn");
        ASSERT_TRUE(shown("Canvas/_calibrationPanel"));
        screen = object("Canvas/_calibrationPanel").get_component<offset_calibration>();
        auto& bot_object = engine.create_object("bot");
        bot = &bot_object.add_component<tapping_bot>();
        bot->screen = screen;
    }
    // Lets the bot tap sixteen times at `latency`; the offset then stored, in ms.
    int calibrate(offset_calibration::kind kind, double latency) {
        bot->latency = latency;
        bot->beat = 0;
        bot->due = -1;
        if (screen->current() != kind)
            click("Canvas/_calibrationPanel/calibrateOtherBtn");
        else
            click("Canvas/_calibrationPanel/calibrateAgainBtn");
        EXPECT_TRUE(wait_until([&] { return screen->taps().done(); }, 20));
        return offset_calibration::stored_ms(engine.prefs(), kind);
    }

    offset_calibration* screen = nullptr;
    tapping_bot* bot = nullptr;
    bool music_before = false;  // the menu's music played when the calibration opened
};

TEST_F(Calibration, TheClicksFindTheBotsLatencyWithinThreeMilliseconds) {
    EXPECT_EQ(text_of("Canvas/_calibrationPanel/calibrationTitle"), "Audio offset");
    EXPECT_EQ(text_of("Canvas/_calibrationPanel/calibrationHint"), "Tap in time with the clicks");
    EXPECT_EQ(text_of("Canvas/_calibrationPanel/calibrateOtherBtn/calibrateOtherBtn label"), "Visual offset");
    // the menu's music keeps quiet while the clicks play, and comes back afterwards
    ASSERT_TRUE(music_before);
    EXPECT_FALSE(preview().is_playing());
    // the clicks play from the first beat on, one a beat
    ASSERT_TRUE(wait_until([&] { return screen->clicks->is_playing(); }, 3));
    EXPECT_NEAR(engine.time().time, screen->taps().beat(0), 1 / fps + 1e-9);
    for (const int ms : {0, 40, 120, 250}) {
        SCOPED_TRACE(ms);
        EXPECT_NEAR(calibrate(offset_calibration::kind::audio, ms / 1000.0), ms, 3);
        EXPECT_EQ(text_of("Canvas/_calibrationPanel/calibrationTaps"), "Taps: 16 / 16");
        EXPECT_FALSE(screen->clicks->is_playing());
    }
    EXPECT_EQ(text_of("Canvas/_calibrationPanel/calibrationHint"), "Done! Your offset is saved");

    // shown, and moved by 1 ms a press, kept in the preference store
    const int found = offset_calibration::stored_ms(engine.prefs(), offset_calibration::kind::audio);
    EXPECT_EQ(text_of("Canvas/_calibrationPanel/calibrationOffset"), "+" + std::to_string(found) + " ms");
    click("Canvas/_calibrationPanel/offsetUpBtn");
    click("Canvas/_calibrationPanel/offsetUpBtn");
    click("Canvas/_calibrationPanel/offsetDownBtn");
    EXPECT_EQ(engine.prefs().get_int(offset_calibration::audio_key), found + 1);
    EXPECT_EQ(text_of("Canvas/_calibrationPanel/calibrationOffset"), "+" + std::to_string(found + 1) + " ms");
    click("Canvas/_calibrationPanel/closeCalibrationBtn");
    EXPECT_FALSE(shown("Canvas/_calibrationPanel"));
    EXPECT_TRUE(shown("Canvas/_settingsPanel"));
    EXPECT_TRUE(preview().is_playing());
}

TEST_F(Calibration, OnADeviceWithItsOwnClockTheBeatsAreWhereTheClicksAreHeard) {
    // 100 ms between mixing and hearing, and readings 1 ms off either way: the device's latency is
    // the level clock's to take, so the player's offset is only their own
    auto& device = static_cast<platform::NullAudioDevice&>(engine.system<platform::AudioSystem>().device());
    device.set_clock({.drift_ppm = 0, .jitter_ms = 1, .latency_frames = device.sample_rate() / 10});
    bot->heard_after = 0.1;
    bot->latency = 0.040;
    EXPECT_TRUE(wait_until([&] { return screen->taps().done(); }, 20));
    EXPECT_NEAR(offset_calibration::stored_ms(engine.prefs(), offset_calibration::kind::audio), 40, 3);
}

TEST_F(Calibration, TheFlashFindsTheVisualOffsetAndLeavesTheAudioOneAlone) {
    click("Canvas/_calibrationPanel/calibrateOtherBtn");
    EXPECT_EQ(text_of("Canvas/_calibrationPanel/calibrationTitle"), "Visual offset");
    // lit for a tenth of a second from each beat, dark between
    auto lit = [&] { return screen->flash->enabled(); };
    ASSERT_TRUE(wait_until(lit, 3));
    const double first = engine.time().time;
    EXPECT_NEAR(first, screen->taps().beat(0), 1 / fps + 1e-9);
    ASSERT_TRUE(wait_until([&] { return !lit(); }, 1));
    EXPECT_NEAR(engine.time().time - first, offset_calibration::flash_seconds, 1 / fps + 1e-9);
    for (const int ms : {40, 120}) {
        SCOPED_TRACE(ms);
        EXPECT_NEAR(calibrate(offset_calibration::kind::visual, ms / 1000.0), ms, 3);
    }
    EXPECT_FALSE(engine.prefs().has_key(offset_calibration::audio_key));
}

// The screen's corners in canvas units, lower left and upper right.
struct box {
    float x0, y0, x1, y1;
    bool overlaps(const box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
box box_of(const platform::GameObject& o) {
    const auto c = platform::rect_transform_of(const_cast<platform::GameObject&>(o)).world_corners();
    return {c[0].x, c[0].y, c[2].x, c[2].y};
}

// On a wide screen (the window turned to landscape) the settings panel and the calibration screen
// keep the rows of the upright screen, scaled down to its height: nothing overlaps, everything is on
// the screen, and the buttons take the pointer where they are drawn.
TEST_F(ScenarioTest, OnALandscapeScreenTheSettingsAndTheCalibrationKeepTheirRowsApart) {
    engine.device().set_screen_size(1920, 1080);
    open_menu();
    engine.step();
    ASSERT_EQ(engine.system<platform::EventSystem>().screen_size(), platform::Vec2(1920, 1080));
    const auto check_rows = [&](const std::vector<std::string>& rows) {
        std::vector<box> boxes;
        for (const auto& path : rows) {
            SCOPED_TRACE(path);
            const box b = box_of(object(path));
            EXPECT_GE(b.x0, 0);
            EXPECT_GE(b.y0, 0);
            EXPECT_LE(b.x1, 1920);
            EXPECT_LE(b.y1, 1080);
            for (std::size_t k = 0; k < boxes.size(); ++k)
                EXPECT_FALSE(b.overlaps(boxes[k])) << "over " << rows[k];
            boxes.push_back(b);
        }
    };
    click("Canvas/menuPanel/settingsBtn");
    ASSERT_TRUE(shown("Canvas/_settingsPanel"));
    engine.step();
    check_rows({"Canvas/_settingsPanel/soundBar", "Canvas/_settingsPanel/preciseTapsLabel",
                "Canvas/_settingsPanel/calibrateBtn", "Canvas/_settingsPanel/offersBtn",
                "Canvas/_settingsPanel/closeSettingsBtn"});
    // the backdrop still covers the whole screen
    const box backdrop = box_of(object("Canvas/_settingsPanel/backdrop"));
    EXPECT_LE(backdrop.x0, 0);
    EXPECT_GE(backdrop.x1, 1920);
    click("Canvas/_settingsPanel/calibrateBtn");
    ASSERT_TRUE(shown("Canvas/_calibrationPanel"));
    engine.step();
    check_rows({"Canvas/_calibrationPanel/calibrationTitle", "Canvas/_calibrationPanel/calibrationHint",
                "Canvas/_calibrationPanel/calibrationTapArea", "Canvas/_calibrationPanel/calibrationTaps",
                "Canvas/_calibrationPanel/offsetDownBtn", "Canvas/_calibrationPanel/calibrationOffset",
                "Canvas/_calibrationPanel/offsetUpBtn", "Canvas/_calibrationPanel/calibrateAgainBtn",
                "Canvas/_calibrationPanel/calibrateOtherBtn", "Canvas/_calibrationPanel/closeCalibrationBtn"});
    click("Canvas/_calibrationPanel/offsetUpBtn");
    EXPECT_EQ(engine.prefs().get_int(offset_calibration::audio_key), 1);
    click("Canvas/_calibrationPanel/closeCalibrationBtn");
    EXPECT_FALSE(shown("Canvas/_calibrationPanel"));
    click("Canvas/_settingsPanel/closeSettingsBtn");
    EXPECT_FALSE(shown("Canvas/_settingsPanel"));
}

}  // namespace
