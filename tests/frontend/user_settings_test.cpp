/*
 * Checks the player's sound and music settings and the helper that stores booleans, vectors and
 * rotations under plain preference keys. The settings are process-wide values: ReadPrefs fills
 * them from the store, and the setters change them, write the store and raise an event. The tests
 * look at both sides, the value in memory and the entry in the store. Because the values outlive
 * an engine, a new run is played by resetting them and opening the engine again on the same file.
 */
#include "frontend/user_settings.h"

#include <string>
#include <vector>

#include "frontend/player_prefs_helper.h"
#include "settings_fixture.h"

namespace {

using UserSettingsTest = SettingsFixture;

// Three states are told apart: values not yet read are off and 0, a read from an empty store gives
// on and 0.5, and that read leaves the store empty, so the defaults are not saved as if the player
// had chosen them.
TEST_F(UserSettingsTest, BeforeReadingTheValuesAreOffAndZeroAFreshInstallReadsOnAndHalf) {
    EXPECT_FALSE(UserSettings::SoundEnabled());
    EXPECT_FALSE(UserSettings::MusicEnabled());
    EXPECT_EQ(UserSettings::SoundVolume(), 0.0f);
    EXPECT_EQ(UserSettings::MusicVolume(), 0.0f);

    UserSettings::ReadPrefs();
    EXPECT_TRUE(UserSettings::SoundEnabled());
    EXPECT_TRUE(UserSettings::MusicEnabled());
    EXPECT_EQ(UserSettings::SoundVolume(), 0.5f);
    EXPECT_EQ(UserSettings::MusicVolume(), 0.5f);
    // reading writes nothing
    for (const char* key : {"sound", "music", "sound_vol", "music_vol"})
        EXPECT_FALSE(prefs().has_key(key)) << key;
}

TEST_F(UserSettingsTest, StoredSwitchesReadAsOnOnlyAboveZero) {
    struct Case {
        int stored;
        bool on;
    };
    // The cases share one store and one set of values, so each read has to overwrite the result of
    // the one before; 7 must switch on again what -3 left off.
    for (const Case c : {Case{1, true}, Case{0, false}, Case{-3, false}, Case{7, true}}) {
        prefs().set_int("sound", c.stored);
        prefs().set_int("music", c.stored);
        UserSettings::ReadPrefs();
        EXPECT_EQ(UserSettings::SoundEnabled(), c.on) << c.stored;
        EXPECT_EQ(UserSettings::MusicEnabled(), c.on) << c.stored;
    }
}

TEST_F(UserSettingsTest, EveryChangeIsStoredAtOnceAndReadBackByTheNextRun) {
    UserSettings::ReadPrefs();
    UserSettings::SetSoundEnabled(false);
    UserSettings::SetMusicEnabled(true);
    UserSettings::SetSoundVolume(0.25f);
    UserSettings::SetMusicVolume(0.8f);
    // The fallback of -1 is a value no setter here stores, so a missing entry cannot pass for a
    // stored 0.
    EXPECT_EQ(prefs().get_int("sound", -1), 0);
    EXPECT_EQ(prefs().get_int("music", -1), 1);
    EXPECT_EQ(prefs().get_float("sound_vol", -1), 0.25f);
    // 0.8 has no exact binary form, yet the comparison is exact: the store has to give back the
    // same float, here and after reopening.
    EXPECT_EQ(prefs().get_float("music_vol", -1), 0.8f);

    // a new run: the process-wide values start over and the store is opened again
    UserSettings::ResetForTests();
    open_engine();
    UserSettings::ReadPrefs();
    EXPECT_FALSE(UserSettings::SoundEnabled());
    EXPECT_TRUE(UserSettings::MusicEnabled());
    EXPECT_EQ(UserSettings::SoundVolume(), 0.25f);
    EXPECT_EQ(UserSettings::MusicVolume(), 0.8f);
}

// What a listener of each event finds in the store while the event is raised: the switches raise
// before they write, the volumes write before they raise.
TEST_F(UserSettingsTest, SwitchesRaiseBeforeWritingVolumesWriteBeforeRaising) {
    // Afterwards both switches are on and the store is still empty, which is why the first lines
    // recorded below end in "stored -1".
    UserSettings::ReadPrefs();
    std::vector<std::string> seen;
    UserSettings::SoundChanged.Add([&] {
        seen.push_back("sound " + std::to_string(UserSettings::SoundEnabled()) + " stored " +
                       std::to_string(prefs().get_int("sound", -1)));
    });
    UserSettings::MusicChanged.Add([&] {
        seen.push_back("music " + std::to_string(UserSettings::MusicEnabled()) + " stored " +
                       std::to_string(prefs().get_int("music", -1)));
    });
    UserSettings::SoundVolumeChanged.Add(
        [&] { seen.push_back("sound_vol stored " + std::to_string(prefs().get_float("sound_vol", -1))); });
    UserSettings::MusicVolumeChanged.Add(
        [&] { seen.push_back("music_vol stored " + std::to_string(prefs().get_float("music_vol", -1))); });

    UserSettings::SetSoundEnabled(false);
    UserSettings::SetMusicEnabled(false);
    UserSettings::SetMusicEnabled(true);
    UserSettings::SetSoundVolume(0.25f);
    UserSettings::SetMusicVolume(0.75f);
    // Switching music off raises while nothing is stored and then writes 0; switching it on
    // therefore still finds that 0, giving "music 1 stored 0". The volumes already find their new
    // value, printed with the six decimals of std::to_string.
    EXPECT_EQ(seen, (std::vector<std::string>{"sound 0 stored -1", "music 0 stored -1", "music 1 stored 0",
                                              "sound_vol stored 0.250000", "music_vol stored 0.750000"}));
}

TEST_F(UserSettingsTest, EventsStartWithOneEmptyCallbackAndListenersCanLeave) {
    // The count of 1 is the baseline for other tests that count listeners: each real listener adds
    // one to it.
    for (auto* e : {&UserSettings::SoundChanged, &UserSettings::MusicChanged,
                    &UserSettings::SoundVolumeChanged, &UserSettings::MusicVolumeChanged})
        EXPECT_EQ(e->Count(), 1u);
    int calls = 0;
    // The handle from Add is what Remove needs later. The change to 0.1 is counted and the one to
    // 0.2 comes after the removal, so calls stays at 1.
    const auto h = UserSettings::MusicVolumeChanged.Add([&] { ++calls; });
    UserSettings::SetMusicVolume(0.1f);
    EXPECT_TRUE(UserSettings::MusicVolumeChanged.Remove(h));
    UserSettings::SetMusicVolume(0.2f);
    EXPECT_EQ(calls, 1);
}

TEST_F(UserSettingsTest, PrefsHelperStoresBooleansVectorsAndRotationsByComponent) {
    // A key that was never stored reads as false.
    EXPECT_FALSE(PlayerPrefsHelper::GetBool("flag"));
    PlayerPrefsHelper::SetBool("flag", true);
    EXPECT_EQ(prefs().get_int("flag", -1), 1);
    EXPECT_TRUE(PlayerPrefsHelper::GetBool("flag"));
    prefs().set_int("flag", -2);  // any non-zero integer
    EXPECT_TRUE(PlayerPrefsHelper::GetBool("flag"));
    PlayerPrefsHelper::SetBool("flag", false);
    EXPECT_EQ(prefs().get_int("flag", -1), 0);

    EXPECT_EQ(PlayerPrefsHelper::GetVector3("pos"), platform::Vec3(0, 0, 0));
    PlayerPrefsHelper::SetVector3("pos", {1.5f, -2, 3});
    // A vector is spread over three float entries, the key followed by .x, .y and .z; deleting
    // "pos" itself would not name any of them.
    EXPECT_EQ(prefs().get_float("pos.x"), 1.5f);
    EXPECT_EQ(prefs().get_float("pos.y"), -2.0f);
    EXPECT_EQ(prefs().get_float("pos.z"), 3.0f);

    const platform::Quat q = platform::quat_from_euler({10, 20, 30});
    PlayerPrefsHelper::SetQuaternion("rot", q);
    // Only w and x are looked up by name; y and z are covered by the comparison of the whole
    // rotation after reopening.
    EXPECT_EQ(prefs().get_float("rot.w"), q.w);
    EXPECT_EQ(prefs().get_float("rot.x"), q.x);

    // written through: a reopened store has them
    open_engine();
    // The helper takes no engine or store, so this call has to reach the store of the engine just
    // opened, not the closed one.
    EXPECT_EQ(PlayerPrefsHelper::GetVector3("pos"), platform::Vec3(1.5f, -2, 3));
    EXPECT_EQ(PlayerPrefsHelper::GetQuaternion("rot"), q);
    EXPECT_EQ(PlayerPrefsHelper::GetQuaternion("none"), platform::Quat(1, 0, 0, 0));

    PlayerPrefsHelper::SetString("name", "Мозаика");
    EXPECT_EQ(PlayerPrefsHelper::GetString("name"), "Мозаика");
    PlayerPrefsHelper::DeleteKey("name");
    EXPECT_FALSE(PlayerPrefsHelper::HasKey("name"));
    EXPECT_EQ(PlayerPrefsHelper::GetString("name", "none"), "none");
    PlayerPrefsHelper::DeleteAll();
    EXPECT_FALSE(PlayerPrefsHelper::HasKey("pos.x"));
    // "flag" was last stored as 0, so the answer 9 proves that the entry is gone and was not
    // merely zeroed.
    EXPECT_EQ(PlayerPrefsHelper::GetInt("flag", 9), 9);
}

}  // namespace
