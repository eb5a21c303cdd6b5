/*
 * Checks the sliders that set the music and sound volume, running each test once for either bar. A
 * bar reads the settings when it wakes and shows the stored volume when it starts, one step later.
 * From then on a slider movement goes through the bar to the setting and the store, while the
 * setting's on/off event makes the bar move its slider to 0 or back to the volume kept in
 * prevValue. Tests that need a stored volume must therefore write it before the bar is built.
 */
#include <string>

#include "frontend/bh_music_value_bar.h"
#include "frontend/bh_sound_value_bar.h"
#include "settings_fixture.h"

namespace {

// The two bars differ only in the setting they serve; each test runs for both.
struct MusicBar {
    using Bar = BHMusicValueBar;
    static constexpr const char* key = "music_vol";
    static float volume() { return UserSettings::MusicVolume(); }
    static void set_volume(float v) { UserSettings::SetMusicVolume(v); }
    static void set_enabled(bool on) { UserSettings::SetMusicEnabled(on); }
    // The event of the on/off switch, not of the volume: this is the one a bar listens to, so the
    // tests count its callbacks.
    static ChangeSettingsEvent& changed() { return UserSettings::MusicChanged; }
    static ChangeSettingsEvent& other() { return UserSettings::SoundChanged; }
    static void set_other_enabled(bool on) { UserSettings::SetSoundEnabled(on); }
};
struct SoundBar {
    using Bar = BHSoundValueBar;
    static constexpr const char* key = "sound_vol";
    static float volume() { return UserSettings::SoundVolume(); }
    static void set_volume(float v) { UserSettings::SetSoundVolume(v); }
    static void set_enabled(bool on) { UserSettings::SetSoundEnabled(on); }
    static ChangeSettingsEvent& changed() { return UserSettings::SoundChanged; }
    static ChangeSettingsEvent& other() { return UserSettings::MusicChanged; }
    static void set_other_enabled(bool on) { UserSettings::SetMusicEnabled(on); }
};

template <class S>
class ValueBarTest : public SettingsFixture {
protected:
    // Built on first use and not in SetUp, so that a test can fill the store before the bar wakes
    // and reads it. The pointer is not cleared when the bar or its engine goes away; a test that
    // destroys either must reset it or not call this again.
    typename S::Bar& bar() {
        if (!bar_) bar_ = &make_bar<typename S::Bar>();
        return *bar_;
    }
    platform::Slider& slider() { return *bar().bar; }
    typename S::Bar* bar_ = nullptr;
};

using Bars = testing::Types<MusicBar, SoundBar>;
TYPED_TEST_SUITE(ValueBarTest, Bars);

TYPED_TEST(ValueBarTest, WakingReadsTheSettingsAndStartingShowsTheStoredVolumeWithoutWritingIt) {
    this->prefs().set_float(TypeParam::key, 0.3f);
    auto& bar = this->bar();
    EXPECT_EQ(TypeParam::volume(), 0.3f);  // read when the bar woke
    // Waking and starting are separate: the setting already holds 0.3 while the slider keeps its
    // initial 0 until the step.
    EXPECT_EQ(bar.bar->value(), 0.0f);     // not yet started
    EXPECT_EQ(bar.prevValue, 0.5f);
    this->engine->step();
    EXPECT_EQ(this->slider().value(), 0.3f);
    EXPECT_EQ(TypeParam::changed().Count(), 2u);  // the empty callback and the bar

    // a fresh install shows 0.5 and stores nothing until the player moves the bar
    this->prefs().delete_all();
    // The second bar reads the emptied store as it wakes, so the volume goes from 0.3 to the
    // default 0.5 before this slider takes it over.
    auto& fresh = this->template make_bar<typename TypeParam::Bar>("fresh");
    this->engine->step();
    EXPECT_EQ(fresh.bar->value(), 0.5f);
    EXPECT_FALSE(this->prefs().has_key(TypeParam::key));
}

TYPED_TEST(ValueBarTest, EveryPointerMovementIsStoredBeforeTheNextFrame) {
    this->bar();
    this->engine->step();
    // The slider spans x 100 to 300, so the value is (150 - 100) / 200 = 0.25.
    this->input().inject_pointer_down(150, 110);  // a quarter along the bar
    this->engine->step();
    EXPECT_FLOAT_EQ(this->slider().value(), 0.25f);
    EXPECT_FLOAT_EQ(this->prefs().get_float(TypeParam::key, -1), 0.25f);
    // (260 - 100) / 200 = 0.8; the new y of 115 plays no part, as the slider is horizontal.
    this->input().inject_pointer_move(260, 115);
    this->engine->step();
    EXPECT_FLOAT_EQ(TypeParam::volume(), 0.8f);
    EXPECT_FLOAT_EQ(this->prefs().get_float(TypeParam::key, -1), 0.8f);
    // (400 - 100) / 200 would be 1.5, which is held at 1.
    this->input().inject_pointer_move(400, 110);  // past the end: clamped
    this->engine->step();
    this->input().inject_pointer_up(400, 110);
    this->engine->step();
    EXPECT_EQ(this->prefs().get_float(TypeParam::key, -1), 1.0f);

    // and a new run reads what was dragged last
    UserSettings::ResetForTests();
    this->open_engine();
    // Opening the engine again destroyed the old bar, so the pointer is dropped to make bar()
    // build a new one.
    this->bar_ = nullptr;
    this->bar();
    this->engine->step();
    EXPECT_EQ(this->slider().value(), 1.0f);
}

TYPED_TEST(ValueBarTest, SwitchingOffDropsTheVolumeToZeroAndSwitchingOnRestoresIt) {
    this->bar();
    this->engine->step();
    // The bar passes this on to the setting, so the volume is 0.8 when the switch goes off. The
    // bar then keeps 0.8 in prevValue and sets the slider to 0, which in turn writes 0 to the
    // setting and the store.
    this->slider().set_value(0.8f);
    TypeParam::set_enabled(false);
    EXPECT_EQ(TypeParam::volume(), 0.0f);
    EXPECT_EQ(this->slider().value(), 0.0f);
    EXPECT_EQ(this->prefs().get_float(TypeParam::key, -1), 0.0f);
    EXPECT_EQ(this->bar().prevValue, 0.8f);
    // If prevValue were taken again at this point it would become 0, and switching on could no
    // longer bring back 0.8.
    TypeParam::set_enabled(false);  // off again: the slider is at 0, nothing changes
    EXPECT_EQ(this->bar().prevValue, 0.8f);

    TypeParam::set_enabled(true);
    EXPECT_EQ(TypeParam::volume(), 0.8f);
    EXPECT_EQ(this->slider().value(), 0.8f);
    EXPECT_EQ(this->prefs().get_float(TypeParam::key, -1), 0.8f);
    TypeParam::set_enabled(true);  // on again above 0: nothing changes
    EXPECT_EQ(TypeParam::volume(), 0.8f);

    // the other setting's switch leaves this bar alone
    TypeParam::set_other_enabled(false);
    EXPECT_EQ(this->slider().value(), 0.8f);
}

TYPED_TEST(ValueBarTest, WithTheSliderAlreadyAtZeroSwitchingOffKeepsTheRememberedVolume) {
    this->bar();
    this->engine->step();
    this->slider().set_value(0.6f);
    TypeParam::set_enabled(false);  // remembers 0.6
    TypeParam::set_enabled(true);
    this->slider().set_value(0.0f);  // the player drags it to 0 while on
    // The slider is already at 0, so prevValue keeps the 0.6 from the first switching off instead
    // of taking the 0.
    TypeParam::set_enabled(false);
    EXPECT_EQ(this->bar().prevValue, 0.6f);
    TypeParam::set_enabled(true);
    EXPECT_EQ(TypeParam::volume(), 0.6f);
    EXPECT_EQ(this->slider().value(), 0.6f);
}

TYPED_TEST(ValueBarTest, SwitchingOnWithNothingRememberedRestoresHalf) {
    this->prefs().set_float(TypeParam::key, 0.0f);
    this->bar();
    this->engine->step();
    // No volume above 0 was ever switched off, so prevValue still has its initial 0.5 and that
    // becomes the volume.
    TypeParam::set_enabled(true);
    EXPECT_EQ(TypeParam::volume(), 0.5f);
    EXPECT_EQ(this->slider().value(), 0.5f);
}

TYPED_TEST(ValueBarTest, ADestroyedBarNoLongerListens) {
    this->bar();
    this->engine->step();
    // Taken while the bar is alive: only the bar component is destroyed, the slider stays on its
    // object, and slider() would go through the dead bar.
    platform::Slider& slider = this->slider();
    this->engine->destroy(this->bar());
    // The count is checked after a step, as the destroyed bar leaves by the end of the frame.
    this->engine->step();
    EXPECT_EQ(TypeParam::changed().Count(), 1u);
    EXPECT_EQ(slider.on_value_changed.listener_count(), 0u);
    TypeParam::set_volume(0.7f);
    TypeParam::set_enabled(false);  // would have moved a live bar's slider to 0
    EXPECT_EQ(TypeParam::volume(), 0.7f);
    slider.set_value(0.2f);  // no longer written
    EXPECT_EQ(this->prefs().get_float(TypeParam::key, -1), 0.7f);
}

TYPED_TEST(ValueBarTest, ABarWithoutASliderStillReadsTheSettingsAndIgnoresTheSwitch) {
    this->prefs().set_float(TypeParam::key, 0.4f);
    {
        // Waking waits until the batch goes out of scope, so the inner block has to close before
        // the step.
        platform::Engine::AwakeBatch batch(*this->engine);
        platform::create_ui_object(*this->engine, "bare", this->canvas)
            .template add_component<typename TypeParam::Bar>();
    }
    this->engine->step();
    EXPECT_EQ(TypeParam::volume(), 0.4f);
    // The drop to 0 goes by way of the slider; with none attached, the volume stays at 0.4.
    TypeParam::set_enabled(false);
    EXPECT_EQ(TypeParam::volume(), 0.4f);
}

TYPED_TEST(ValueBarTest, ACopiedBarServesTheCopiedSliderAndListensOnItsOwn) {
    auto& original = this->bar();
    // Differs from the initial 0.5, so finding 0.7 in the copy shows that the field was really
    // copied.
    original.prevValue = 0.7f;
    this->engine->step();
    platform::GameObject& copy = this->engine->instantiate(original.game_object(), this->canvas);
    this->engine->step();
    auto* bar = copy.get_component<typename TypeParam::Bar>();
    ASSERT_NE(bar, nullptr);
    // The reference must lead to the copy's own slider; if it still led to the original's, moving
    // one bar would move the other.
    EXPECT_EQ(bar->bar.get(), copy.get_component<platform::Slider>());
    EXPECT_EQ(bar->prevValue, 0.7f);
    // The empty callback, the original and the copy; destroying the copy takes it back to 2.
    EXPECT_EQ(TypeParam::changed().Count(), 3u);
    bar->bar->set_value(0.9f);
    EXPECT_EQ(TypeParam::volume(), 0.9f);
    this->engine->destroy(copy);
    this->engine->step();
    EXPECT_EQ(TypeParam::changed().Count(), 2u);
}

}  // namespace
