/*
 * Carries the player between the menu, a run and the end-of-run panel, and keeps the volume and
 * vibration settings. A chosen card becomes `_currentLvl`, the level that taps, pauses, replays
 * and volume changes are then passed to. The level reports back through `Instance`, which has to
 * be claimed in `awake` first: a win or a fall calls `_endGame`, and a respawn calls
 * `close_end_panel`. Settings are read from the preferences in `start` and written back as soon as
 * a slider or the switch changes them. Work spread over frames, such as the menu's growth and the
 * release of a level's memory, runs in routines.
 */
#include "game/core_panel.h"

#include <string>

#include "frontend/alert_panel.h"
#include "frontend/localizator.h"
#include "platform/base/free_memory.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/object_storage.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_system.h"
#include "platform/ui/graphic.h"
#include "sdk/analytics/event_manager.h"
#include "sdk/events/ad.h"

namespace {

// The helpers here skip an empty reference, so callers can switch panels and buttons without
// testing whether the scene has set them.
void show(const platform::Ref<platform::GameObject>& object, bool on) {
    if (object) object->set_active(on);
}

void show_button(const platform::Ref<platform::Button>& button, bool on) {
    if (button) button->game_object().set_active(on);
}

void set_picture(const platform::Ref<platform::Image>& image, std::shared_ptr<const platform::Picture> p) {
    if (image) image->set_picture(std::move(p));
}

// Compares the picture objects by identity, not by content, so it recognises a switch only when
// its picture is the very one held in `_onOff`.
bool shows(const platform::Ref<platform::Image>& image, const std::shared_ptr<const platform::Picture>& p) {
    return image && image->picture() == p;
}

constexpr float turn_step = 1.0f;       // degrees per call of _moved
constexpr double turn_interval = 0.05;  // seconds between two calls: 20 degrees per second
constexpr int menu_steps = 20;          // the menu panel grows in 20 steps of 0.05 in x scale
constexpr float menu_step_scale = 0.05f;
constexpr double menu_step_wait = 0.01;  // seconds
// the music volume, kept for the next start of the program as the other settings are
constexpr const char* volume_key = "mainVolume";

}  // namespace

void core_panel::awake() {
    if (!Instance) Instance = *this;
    // `invoke` and `cancel_invoke` refer to the method by this name, so the string must stay the
    // same in all of them.
    register_method("_moved", &core_panel::_moved);
}

void core_panel::start() {
    auto& prefs = engine().prefs();
    prefs.set_int("stateReward", 0);
    // Until a card is chosen the first level stands in as the current one; with an empty list or
    // an unset first entry there is none.
    _currentLvl = _cLevel.empty() ? platform::Ref<core_level>() : _cLevel[0];
    _mainCanvas = game_object().get_component_in_parent<platform::Canvas>();

    // Without a stored value the current `_MainVolume` is the default, 0.5 unless something has
    // changed it.
    _MainVolume = prefs.get_float(volume_key, _MainVolume);
    if (_sliderVolSettings) _sliderVolSettings->set_value(_MainVolume);
    if (_sliderVolPause) _sliderVolPause->set_value(_MainVolume);

    if (!prefs.has_key("isVibrate") || prefs.get_int("isVibrate") == 0)
        _setVibrate = false;
    else if (prefs.get_int("isVibrate") == 1)
        _setVibrate = true;  // any other stored value leaves the flag as it was

    // Here the flag is forced off after the preference was read, and the switches are greyed with
    // the off picture. The stored value itself is not touched.
    if (on_ipad()) {
        _setVibrate = false;
        set_picture(_vibrateSettings, _onOff[0]);
        set_picture(_vibratePause, _onOff[0]);
        const platform::Color grey = platform::color32(120, 120, 120, 180);
        for (auto* image : {&_vibrateSettings, &_vibratePause, &_iconVibrateSettings, &_iconVibratePause})
            if (*image) (*image)->set_color(grey);
    } else {
        set_picture(_vibrateSettings, _onOff[_setVibrate ? 1 : 0]);
        set_picture(_vibratePause, _onOff[_setVibrate ? 1 : 0]);
    }
}

void core_panel::on_application_focus(bool focused) {
    // Only losing focus acts. When focus returns the run stays paused until the player resumes it.
    if (!focused) setPause(true);
}

// Covers each object reference the panel holds, including the level list, so a new reference field
// needs its own line here. The static `Instance` and the shared pictures in `_onOff` are not part
// of it.
void core_panel::remap_references(const platform::ObjectRemap& remap) {
    for (auto* r :
         {&menuPanel, &pausePanel, &gamePanel, &_settingsPanel, &_winnerPanel, &_winnerPanel_andShare,
          &_rewardForPlaying, &_alertHaventLifes, &_camera, &_btnRewardVideo, &_panelAlertNoVibrate})
        remap.remap(*r);
    remap.remap(winTitle);
    remap.remap(pauseBtn);
    remap.remap(_menuPanel);
    remap.remap(_currentLvl);
    for (auto& level : _cLevel) remap.remap(level);
    remap.remap(_sliderVolSettings);
    remap.remap(_sliderVolPause);
    remap.remap(_menuASource);
    for (auto* r :
         {&_vibrateSettings, &_vibratePause, &_iconVibrateSettings, &_iconVibratePause, &_rotateImage})
        remap.remap(*r);
    remap.remap(_rCenter);
    remap.remap(_mainCanvas);
    remap.remap(_press);
}

bool core_panel::on_ipad() const { return engine().device().model().find("iPad") != std::string::npos; }

// --- the play flow ---------------------------------------------------------------------------------

void core_panel::_whatLevel(int _l) {
    if (_l < 0 || _l >= static_cast<int>(_cLevel.size()) || !_cLevel[static_cast<std::size_t>(_l)]) {
        // A card without a level: nothing to start, the menu stays as it is.
        platform::Log::instance().error("core_panel: no level controller for card " + std::to_string(_l));
        return;
    }
    // The carousel's preview has to stop first, or it would go on playing under the level's own
    // song.
    if (_rCenter)
        if (auto* preview = _rCenter->game_object().get_component<platform::AudioSource>()) preview->stop();
    _currentLvl = _cLevel[static_cast<std::size_t>(_l)];
    Statlane::EventManager::LogEvent("LogStartScene_" + _currentLvl->name());
    // Drops a checkpoint request left from an earlier run, so that this start is not taken for a
    // continue.
    _currentLvl->_stateCP._isGoToCheckPoint = false;
    _currentLvl->game_object().set_active(true);
    show(menuPanel, false);
    show(gamePanel, true);
    start_routine(_currentLvl->Init());
    _setLevel = true;
}

void core_panel::setPause(bool a) {
    // Nothing is paused while both end panels are open, nor without an active level that is in
    // play. `_inGame` is off from the moment of a fall or a win, so a focus loss then leaves the
    // panels alone.
    if (_winnerPanel && _winnerPanel_andShare && _winnerPanel->active_self() &&
        _winnerPanel_andShare->active_self())
        return;
    if (!_currentLvl || !_currentLvl->game_object().active_in_hierarchy() || !_currentLvl->_inGame) return;
    _currentLvl->SetPause(a);
    show(pausePanel, a);
    show_button(pauseBtn, !a);
}

void core_panel::resumeGame() {
    if (!_currentLvl) return;
    _currentLvl->SetPause(false);
    // Arms the first tap again: the run waits for it after the pause panel closes.
    // `setPause(false)` does not do this, and unlike it, this method does not test `_inGame`.
    _currentLvl->_FirstClick = true;
    show(pausePanel, false);
    show_button(pauseBtn, true);
}

// Prepares the same level again from its start. Both end panels and the pause panel are closed, so
// a replay works from either place.
void core_panel::replayGame() {
    if (!_currentLvl) return;
    _currentLvl->SetPause(false);
    _currentLvl->_FirstClick = true;
    show(_winnerPanel, false);
    show(_winnerPanel_andShare, false);
    _currentLvl->_stateCP._isGoToCheckPoint = false;
    show_button(pauseBtn, true);
    // the level may be put away still (a share sheet not answered yet): a replay plays it
    _currentLvl->game_object().set_active(true);
    start_routine(_currentLvl->Init());
    show(pausePanel, false);
}

void core_panel::homeBtn() {
    show_button(pauseBtn, true);
    if (_currentLvl) {
        // The level is put away before the routine starts, since the routine counts on the path
        // being destroyed by the end of this frame. Without a level only the panels change.
        _currentLvl->put_away();
        start_routine(give_back_level_memory());
    }
    show(_winnerPanel, false);
    show(_winnerPanel_andShare, false);
    show(pausePanel, false);
    show(gamePanel, false);
    show(menuPanel, true);
    if (auto* canvas = engine().find("Canvas")) canvas->send_message("_lostCard");
}

platform::Routine core_panel::give_back_level_memory() {
    co_await platform::next_frame();  // the path's objects go at the end of the frame they were destroyed in
    // the menu builds nothing: a level's next build takes its blocks from the heap again, and makes
    // the physics grid's cells for its path anew
    platform::ObjectStorageGroup::release_kept_blocks();
    if (auto* physics = engine().find_system<platform::PhysicsSystem>()) physics->world().release_free_room();
    platform::give_back_free_memory();  // the path's, the song's and the lists' pages
}

// Both a win and a fall end here, and only the level's percent tells them apart: 99 shows the
// progress title with the continue button, 100 the victory title without it.
void core_panel::_endGame() {
    if (!_currentLvl) return;
    if (_currentLvl->_textProgress)
        if (auto* display = _currentLvl->_textProgress->transform().parent())
            display->game_object().set_active(false);
    const bool won = _currentLvl->_progressInt >= 100;
    if (winTitle) winTitle->set_text(Localizator::GetString(won ? WIN_KEY : PROGRESS_KEY));
    // `_moved` schedules itself again on each call. Without this cancel, a second end of run would
    // add another chain and the picture would turn at 40 degrees per second instead of 20.
    cancel_invoke("_moved");
    invoke("_moved", 0.001);
    if (auto* alert = AlertPanel::Instance()) {
        alert->RefreshScore(_currentLvl->_progressInt);
        if (won)
            alert->SetWinImages();
        else
            alert->SetLoseImages();
    }
    // a won level has nothing left to continue
    show(_btnRewardVideo, !won);
    show(_winnerPanel, true);
    show_button(pauseBtn, false);  // under the panel it could only be pressed by mistake
    _iRun = false;
    // On an iPad this flag stays off, because `start` clears it and `_setVib` returns before
    // setting it.
    if (_setVibrate) engine().device().vibrate();
    if (_rCenter) _rCenter->call_method("ChangeLevel");
}

void core_panel::close_end_panel() {
    show(_winnerPanel, false);
    show_button(pauseBtn, true);
}

// Reschedules itself whether or not there is a picture, so it goes on until `cancel_invoke`. One
// full turn takes 360 calls, about 18 seconds.
void core_panel::_moved() {
    if (_rotateImage) {
        auto& t = _rotateImage->transform();
        const platform::Vec3 e = t.local_euler_angles();
        t.set_local_euler_angles(platform::Vec3(e.x, e.y, e.z + turn_step));
    }
    invoke("_moved", turn_interval);
}

void core_panel::_showReward() {
    // Written before the readiness test, so it records the press even when no video can be shown.
    engine().prefs().set_int("stateReward", 1);
    if (VoxEvents::Ad::RewardedVideo::IsReady()) {
        VoxEvents::Ad::RewardedVideo::Show();  // the close is decided by Rewards
        return;
    }
    if (!_btnRewardVideo) return;
    // No video: the button is dimmed and takes no more input for the rest of the panel's life.
    if (auto* image = _btnRewardVideo->get_component<platform::Image>()) {
        image->set_color(platform::color32(255, 255, 255, 50));
        image->set_raycast_target(false);
    }
    if (auto* button = _btnRewardVideo->get_component<platform::Button>()) button->set_interactable(false);
}

// --- menu, settings and switches ---------------------------------------------------------------------

void core_panel::openPanelMenu() {
    Statlane::EventManager::LogEvent("LogOpenMenu");
    _setLevel = false;
    // The menu takes the run's place, as home does (the level put away, the carousel on the chosen
    // card), and opens from nothing to its full width.
    homeBtn();
    if (_menuPanel) {
        auto& t = _menuPanel->transform();
        platform::Vec3 s = t.local_scale();
        // The width is set to 0 before the routine starts, because the routine adds to whatever
        // scale it finds.
        s.x = 0;
        t.set_local_scale(s);
    }
    start_routine(menu_animation());
}

// Adds 0.05 to the x scale 20 times, from 0 to 1, with waits of 0.01 seconds that make up at least
// 0.2 seconds in all. The panel is tested in each step and the scale read anew, so y and z are
// kept.
platform::Routine core_panel::menu_animation() {
    for (int i = 0; i < menu_steps; ++i) {
        if (_menuPanel) {
            auto& t = _menuPanel->transform();
            platform::Vec3 s = t.local_scale();
            s.x += menu_step_scale;
            t.set_local_scale(s);
        }
        co_await platform::wait_seconds(menu_step_wait);
    }
    setPause(false);
    if (_menuPanel) {
        auto& t = _menuPanel->transform();
        platform::Vec3 s = t.local_scale();
        // Set outright, as 0.05 has no exact float value and twenty additions may end slightly
        // beside 1.
        s.x = 1;
        t.set_local_scale(s);
    }
}

void core_panel::ClosePanelMenu() {}

void core_panel::openSettings(bool _a) {
    _inSettings = _a;
    show(_settingsPanel, _a);
}

// The slider that was moved is the source and the other one follows it. Moving the pause slider to
// 0.3 calls this with false: 0.3 is stored, the settings slider shows it, and the menu music takes
// it. Without the source slider nothing changes.
void core_panel::_setVolume(bool _a) {
    const auto& from = _a ? _sliderVolSettings : _sliderVolPause;
    const auto& other = _a ? _sliderVolPause : _sliderVolSettings;
    if (!from) return;
    _MainVolume = from->value();
    engine().prefs().set_float(volume_key, _MainVolume);
    if (other) other->set_value(_MainVolume);
    if (_menuASource) _menuASource->set_volume(_MainVolume);
    // Called last, when `_MainVolume` already holds the new value.
    if (_currentLvl) _currentLvl->_setVol();
}

void core_panel::_setVib() {
    if (on_ipad()) {
        show(_panelAlertNoVibrate, true);
        return;
    }
    auto& prefs = engine().prefs();
    // The state is read from the pictures rather than from `_setVibrate`. One switch showing the
    // off picture is enough to turn vibration on, so two switches that disagree both end up on. If
    // neither shows a known picture, nothing changes.
    if (shows(_vibrateSettings, _onOff[0]) || shows(_vibratePause, _onOff[0])) {
        prefs.set_int("isVibrate", 1);
        set_picture(_vibrateSettings, _onOff[1]);
        set_picture(_vibratePause, _onOff[1]);
        _setVibrate = true;
    } else if (shows(_vibrateSettings, _onOff[1]) || shows(_vibratePause, _onOff[1])) {
        prefs.set_int("isVibrate", 0);
        set_picture(_vibrateSettings, _onOff[0]);
        set_picture(_vibratePause, _onOff[0]);
        _setVibrate = false;
    }
}

void core_panel::_closeAlertVibrate(bool _a) { show(_panelAlertNoVibrate, _a); }

void core_panel::_openAlert(bool _a) {
    if (_a) {
        _onMenuPanel = false;
        show(_alertHaventLifes, true);
    } else {
        show(_alertHaventLifes, false);
        _onMenuPanel = true;
    }
}

// `_setLevel` is not tested here; only a missing level keeps the tap from being passed on.
void core_panel::_click() {
    if (_currentLvl) _currentLvl->_click();
}
