#include "game/core_level.h"

#include <cmath>

#include "frontend/alert_panel.h"
#include "frontend/offset_calibration.h"
#include "game/check_point.h"
#include "game/core_panel.h"
#include "game/exg.h"
#include "game/note_track.h"
#include "game/press.h"
#include "game/rewards.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/clip_decoder.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/prefs/preference_store.h"
#include "platform/resources/resources.h"

using platform::Vec3;

int core_level::nearest(float v) {
    if (!std::isfinite(v)) return 0;
    const float below = std::floor(v);
    const float rest = v - below;
    float n = below;
    if (rest > 0.5f || (rest == 0.5f && std::fmod(below, 2.0f) != 0.0f)) n = below + 1;
    return static_cast<int>(n);
}

int core_level::tile_under(const Vec3& p) {
    int cg = nearest(p.x) + nearest(p.z);
    const float f = std::fabs(p.x) + std::fabs(p.z) - static_cast<float>(cg);
    if (f > 0.5f && f < 1.0f) --cg;
    return cg;
}

platform::Rigidbody* core_level::user_body() const {
    return _user ? _user->get_component<platform::Rigidbody>() : nullptr;
}

void core_level::start() { level_start(); }

void core_level::level_start() {
    stop_all_routines();
    if (_user) _userTrans = &_user->transform();
    _progressInt = 0;
    start_routine(Init());
}

void core_level::on_enable() {
    hasExtraLife = true;
    if (auto* alert = AlertPanel::Instance()) alert->ChangeViewSet(true);
}

void core_level::on_disable() {
    ++prepare_generation_;
    if (_player) _player->set_clip(nullptr);
}

void core_level::put_away() {
    game_object().set_active(false);
    if (_parentClones) destroy_track(*_parentClones);
    // the run's lists go with their room: cleared only, every level put away would keep the lists
    // of its longest run while the menu shows
    const auto release = [](auto& list) { std::remove_reference_t<decltype(list)>().swap(list); };
    release(_groundEffects);
    release(_planemas);
    release(_stateEffects);
    release(_wayNotes);
    release(lostPos);
    release(lostSide);
    build_ = track_build{};
    _isDoneCreateMap = false;
}

void core_level::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(_player);
    remap.remap(_cam);
    remap.remap(_jumpArc);
    remap.remap(_clonePlane);
    remap.remap(spawnEffect);
    remap.remap(winEffect);
    remap.remap(_parentClones);
    for (auto& tile : _groundEffects) remap.remap(tile);
    remap.remap(_user);
    remap.remap(checkPoint);
    remap.remap(_userTrans);
    for (auto& tile : _planemas) remap.remap(tile);
    remap.remap(_textProgress);
    remap.remap(_skyBox_main);
    remap.remap(_rewards);
}

platform::Routine core_level::_parseMidi() {
    note_track_result track = note_track::load(engine().resources(), _adressParse);
    prepare_error_ = track.error;
    if (track.ok()) {
        BPMtrack = track.BPMtrack;
        clock_in_frame = track.clock_in_frame;
        ratio = track.ratio;
        _wayNotes = std::move(track._wayNotes);
    }
    engine().unload_unused_assets();
    // A track that cannot be read ends the read at once, so the preparation sends the player back
    // to the menu within the tap that chose the level, before the level's own start would read
    // (and report) the same track a second time.
    if (!track.ok()) co_return;
    co_await platform::next_frame();
}

platform::Routine core_level::_generateClone() {
    track_request request;
    request.level = name();
    request._adressParse = _adressParse;
    request.cif = exg::cif;
    request.note_starts.reserve(_wayNotes.size());
    for (const staff& note : _wayNotes) request.note_starts.push_back(note._startSamples);
    request.scene = {_clonePlane.get(), _parentClones.get(), checkPoint.get()};
    platform::Ref<core_level> self(this);
    request.setup = [self](platform::GameObject& marker, bool side) {
        if (auto* cp = marker.get_component<::checkPoint>()) {
            cp->_cLevel = self;
            cp->_side = side;
        }
    };
    co_await generate_clone(request, build_, build_status_, rng_);
}

platform::Routine core_level::Init() {
    // A preparation started while another one runs replaces it: the older one sees a newer
    // generation at its next resumption and ends there.
    const unsigned generation = ++prepare_generation_;
    const platform::Ref<core_level> self(this);
    auto replaced = [&] { return !self || generation != prepare_generation_; };

    prepare_failed_ = false;
    build_status_ = track_status::building;
    _isDoneCreateMap = false;
    _wayNotes.clear();
    if (!_user) {
        prepare_failed_ = true;
        co_return;
    }
    _userTrans = &_user->transform();

    // Two points over the start, so the second-to-last point always exists. They travel along +x
    // as the start does: `_side` still holds the axis the previous run ended on.
    lostSide.clear();
    lostPos.clear();
    for (int i = 0; i < 2; ++i) {
        lostPos.push_back(Vec3(0, 23, 0));
        lostSide.push_back(true);
    }

    platform::Rigidbody* body = user_body();
    if (body) {
        body->set_kinematic(true);
        body->set_use_gravity(false);
    }
    _userTrans->set_local_euler_angles(Vec3(0));

    if (_skyBox_main) _skyBox_main->set_material(_skyBox_level);

    _inGame = false;
    _onGround = false;
    _setPosCam = true;

    if (_firstStart) {
        game_object().add_component<platform::AudioSource>().set_play_on_start(false);
        _firstStart = false;
        _player = game_object().get_component<platform::AudioSource>();
    }
    _lostPoint = 0;
    if (_parentClones) destroy_track(*_parentClones);

    // The song decodes on the audio worker while the track is read and the path is built; the
    // preparation waits frames for it below instead of decoding it within one frame.
    auto* audio = engine().find_system<platform::AudioSystem>();
    const platform::ClipPrefetch song =
        _clipLevel && audio ? _clipLevel->prefetch(audio->decoder()) : platform::ClipPrefetch{};

    co_await _parseMidi();
    if (replaced()) co_return;
    if (!prepare_error_.empty()) {
        // The note track could not be read; the reader has logged why. Back to the menu.
        prepare_failed_ = true;
        if (core_panel::Instance) core_panel::Instance->homeBtn();
        co_return;
    }

    co_await _generateClone();
    if (replaced()) co_return;
    if (build_status_ != track_status::built) {
        // The builder has logged the level, the file and the reason.
        prepare_failed_ = true;
        if (core_panel::Instance) core_panel::Instance->homeBtn();
        co_return;
    }
    if (!song.ready()) {
        const auto decoded = [&song] { return song.ready(); };
        co_await platform::wait_until(decoded);
        if (replaced()) co_return;
    }
    _stateEffects = std::move(build_._stateEffects);
    _groundEffects = std::move(build_._groundEffects);
    _planemas = std::move(build_._planemas);

    const bool from_checkpoint = _stateCP._isGoToCheckPoint;
    if (from_checkpoint) {
        _goToChechPoint();
    } else {
        _userTrans->set_local_position(Vec3(0, -1, 0));
        restart_clock();
        _samplesPlay = 0;
        _side = true;
        if (_player) _player->set_time_samples(0);
    }

    if (core_panel::Instance) core_panel::Instance->close_end_panel();

    if (_player) {
        _player->stop();
        _player->set_clip(_clipLevel);
        _player->set_play_on_start(false);
        _player->set_pitch(1);
    }

    _timeStep = 60.0f / static_cast<float>(BPMtrack) * 0.125f;
    _progressInt = 0;
    _timeMoved = _timeStep * static_cast<float>(_lenghtForward) * 2;

    if ((body = user_body())) {
        body->set_kinematic(false);
        body->set_use_gravity(true);
    }
    _FirstClick = true;

    if (core_panel::Instance) core_panel::Instance->setPause(false);
    _pause = false;

    // Our audio player rewinds on stop() and on a new clip, so the checkpoint's song time set by
    // the continue is gone by now; set it again so the song goes on from the checkpoint at the
    // next tap.
    if (from_checkpoint && _player) _player->set_time(_stateCP._timePlayerCheckPoint);

    _setVol();
    // the player's calibrated audio offset, as the settings' calibration stored it
    clock_.set_offset_seconds(
        offset_calibration::stored_ms(engine().prefs(), offset_calibration::kind::audio) / 1000.0);

    co_await platform::wait_seconds(0.2);
    if (replaced()) co_return;

    if (_userTrans) start_routine(CreateEffect(spawnEffect, _userTrans, EFFECT_DELAY));
    _inGame = true;
    _onGround = true;
    _isDoneCreateMap = true;

    if (core_panel::Instance && core_panel::Instance->_press) core_panel::Instance->_press->_cLevel = this;

    show_progress_display();
    SetProgress();
    engine().unload_unused_assets();
    co_await platform::next_frame();
}

void core_level::restart_clock() {
    // while paused the clock holds its time; the restart then only drops the time paused so far,
    // which the next paused frame counts again
    _timeInPause = 0;
    if (!_pause) clock_.reset(engine().time().time);
}

LevelClock::Song core_level::song_reading() const {
    LevelClock::Song song;
    if (!_player || _player->pitch() != 1.0f) return song;
    song.own_clock = _player->device_has_own_clock();
    if (!song.own_clock) {
        song.playing = _player->is_playing();
        return song;
    }
    // asked to play counts as playing: until the device has started it, the clock waits for it
    const platform::AudioPlayer::Heard heard = _player->heard();
    song.playing = _player->is_playing();
    song.heard = heard.playing && heard.heard;
    song.seconds = heard.seconds;
    return song;
}

void core_level::update() {
    clock_.update(engine().time().time, _pause, song_reading());
    _TimeInGame = static_cast<float>(clock_.time());
    _timeInPause = static_cast<float>(clock_.paused_seconds());

    if (!_FirstClick && _inGame && !_pause && _userTrans) {
        if (_userTrans->local_position().y < -4 && _inGame) {
            _onGround = false;
            if (_cam) _cam->send_message("Rotate");  // the camera's shake
            if (hasExtraLife)
                UseExtraLife();
            else
                start_routine(_pitchDown());
        }
        if (_onGround) SetPositionUser();
        if (_isNewPosition() && _inGame) start_routine(_getStateUpdate());
    }
    if (_setPosCam) SetPositionCam();
}

void core_level::_click() {
    if (!_inGame || !core_panel::_setLevel || !_userTrans) return;
    taps_taken_.push_back(
        {_TimeInGame, tile_under(_userTrans->local_position()), _userTrans->local_position()});
    _currentTimeMoved = _TimeInGame;
    if (_FirstClick) {
        if (_player) {
            clock_.song_started(_player->time());
            _player->play();
        }
        core_panel::_iRun = true;
        _FirstClick = false;
    } else {
        start_routine(_getState());
    }
    if (core_panel::_setVibrate) engine().device().vibrate();
    const Vec3 p = _userTrans->local_position();
    _UserFrom = _side ? p.x : p.z;
    _UserTo = _UserFrom + static_cast<float>(_lenghtForward);
    SetPositionUser();
}

void core_level::tap_at(double engine_time) {
    if (!_preciseTaps || _pause || !_inGame || !core_panel::_setLevel || !_userTrans) {
        _click();
        return;
    }
    // The game clock at the tap, between the clock of the last frame step and this frame's
    // (input arrives before the level's step of the frame that sees it).
    const float frame_clock = static_cast<float>(engine().time().time) - _timeInPause;
    float at = std::min(static_cast<float>(engine_time) - _timeInPause, frame_clock);
    const bool moving = !_FirstClick && _onGround;
    if (moving) at = std::max(at, _currentTimeMoved);  // not before the travel it turns began
    const float clock = _TimeInGame;
    _TimeInGame = at;
    if (moving) SetPositionUser();  // where the object was at the tap
    _click();
    _TimeInGame = clock;
}

void core_level::SetPause(bool _a) {
    if (_a) {
        if (_player && !_pause) {
            _samplesPlay = _player->time_samples();
            _player->stop();
            _pause = true;
        }
    } else if (_pause) {
        if (_player) _player->set_time_samples(_samplesPlay);
        _pause = false;
    }
}

void core_level::_setVol() {
    if (_player) _player->set_volume(core_panel::_MainVolume);
}

void core_level::save_best(int value) {
    if (_key_bestString.empty()) return;
    // The rule runs on every new tile: while the store is unchanged since the best was last read
    // or written here, a value that is not higher needs no query.
    auto& prefs = engine().prefs();
    if (best_known_ && best_known_key_ == _key_bestString && best_known_changes_ == prefs.changes() &&
        value <= *best_known_)
        return;
    int stored = value;
    if (!prefs.has_key(_key_bestString) || (stored = prefs.get_int(_key_bestString)) < value) {
        prefs.set_int(_key_bestString, value);
        stored = value;
    }
    best_known_ = stored;
    best_known_key_ = _key_bestString;
    best_known_changes_ = prefs.changes();
}

void core_level::SetProgress() {
    if (_player && _player->length() > 0)
        _progressInt = static_cast<int>(_player->time() * 100.0 / _player->length());
    if (_textProgress) _textProgress->set_text(std::to_string(_progressInt) + "%");
    save_best(_progressInt);
}

void core_level::show_progress_display() {
    if (!_textProgress) return;
    if (auto* display = _textProgress->game_object().parent()) display->set_active(true);
}

void core_level::SetPositionUser() {
    if (!_userTrans) return;
    float t = _timeMoved > 0 ? (_TimeInGame - _currentTimeMoved) / _timeMoved : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float c = _UserFrom + (_UserTo - _UserFrom) * t;
    Vec3 p = _userTrans->local_position();
    if (_side) {
        _userTrans->set_local_euler_angles(Vec3(0, 0, 0));
        p.x = c;
    } else {
        _userTrans->set_local_euler_angles(Vec3(0, -90, 0));
        p.z = c;
    }
    _userTrans->set_local_position(p);
}

void core_level::SetPositionCam() {
    if (!_cam || !_userTrans) return;
    const Vec3 user = _userTrans->local_position();
    auto& cam = _cam->transform();
    cam.set_local_position(Vec3(user.x, cam.local_position().y, user.z));
}

bool core_level::_isNewPosition() {
    if (!_userTrans) return false;
    const Vec3 p = _userTrans->local_position();
    const int tile = nearest(p.x) + nearest(p.z);
    if (_stateEffects.empty() || !_isDoneCreateMap || _lostPoint >= tile) return false;
    _lostPoint = tile;
    if (delay > DELAY && _onGround) {
        // Markers are triggers above the tiles; the probe wants the tile itself.
        auto hit = engine().system<platform::PhysicsSystem>().raycast_down(_userTrans->position(),
                                                                           RESTART_DISTANCE, false);
        if (hit && hit->collider) {
            const Vec3 at = hit->collider->game_object().transform().position();
            lostPos.push_back(Vec3(at.x, 23, at.z));
            lostSide.push_back(_side);
            delay = 0;
        }
    }
    ++delay;
    return true;
}

platform::Routine core_level::CreateEffect(platform::Ref<platform::GameObject> effect,
                                           platform::Transform* parent, float delay_seconds) {
    // The parent may be gone by the time the effect is due.
    platform::Ref<platform::GameObject> target = parent ? &parent->game_object() : nullptr;
    co_await platform::wait_seconds(delay_seconds);
    if (!effect || !target) co_return;
    auto& copy = engine().instantiate(*effect, target.get());
    copy.transform().set_local_position(Vec3(0));
}
