#pragma once
// The controller of one level: prepares it (reads the note track, builds the path, places the
// player's object), then every frame keeps the game clock (engine time minus paused time), moves
// the object one tile per sixteenth note along the current axis, turns taps into tile actions,
// runs the lookahead on every new tile, records respawn points, notices a fall and keeps the camera
// above the object. Failures (extra life, slow-down) and the checkpoint continue live in
// core_level_failure.cpp; tile actions, the lookahead and the win in core_level_actions.cpp.
//
// Positions are the object's local position under its parent. Tiles lie at y = -2 and tile k in
// its regular place has x + z = k, so the tile under the object is nearest(x) + nearest(z).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/level_clock.h"
#include "game/staff.h"
#include "game/state_check_point.h"
#include "frontend/views/spline_move.h"
#include "game/track_builder.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/tracked.h"
#include "platform/core/transform.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/render/skybox.h"
#include "platform/ui/text.h"

class Rewards;

// A tap the level took: the game clock then, the tile under the object and its local position.
struct level_tap {
    float time = 0;
    int tile = 0;
    platform::Vec3 position{0};
};

class core_level : public platform::ComponentOf<core_level> {
public:
    std::vector<platform::Vec3> lostPos;  // respawn points, world positions at y = 23
    std::vector<bool> lostSide;           // the `_side` of each respawn point
    static constexpr int DELAY = 5;       // a respawn point is recorded once `delay` exceeds this
    int delay = 0;                        // new tiles since the last respawn point; outlives preparations
    static constexpr float EFFECT_DELAY = 0.16f;            // seconds before the spawn effect shows
    static constexpr float RESTART_DISTANCE = 10.0f;        // units: length of the downward respawn probe
    std::shared_ptr<const platform::AudioClip> _clipLevel;  // the song; scene
    platform::Ref<platform::AudioSource> _player;           // added to this object on the first preparation
    platform::Ref<platform::GameObject> _cam;               // the camera object; scene
    platform::Ref<SplineMove> _jumpArc;                     // the preview of the next jump; scene, may be absent
    int _jumpArcTile = -1;                                  // the jump tile the preview shows; -1: none
    platform::Ref<platform::GameObject> _clonePlane;        // the template tile; scene
    platform::Ref<platform::GameObject> spawnEffect, winEffect;       // effect templates; scene
    platform::Ref<platform::GameObject> _parentClones;                // parent of tiles and markers; scene
    std::vector<std::int32_t> _stateEffects;                          // tile type code per tile (tile_code)
    std::vector<platform::Ref<platform::GameObject>> _groundEffects;  // tile k at index k
    platform::Ref<platform::GameObject> _user;                        // the player's object "_user"; scene
    platform::Ref<platform::GameObject> checkPoint;                   // the marker template; scene
    platform::Transform* _userTrans = nullptr;                        // `_user`'s transform
    bool _side = true;                     // travel axis: true along +x, false along +z
    std::string _adressParse;              // names the note track and the ground map ("Spring" ...); scene
    int BPMtrack = 0, clock_in_frame = 0;  // quarter notes per minute; ticks per quarter note
    float ratio = 0;                       // seconds per tick
    std::vector<staff> _wayNotes;
    std::vector<platform::Ref<platform::GameObject>> _planemas;  // the note tiles
    float _timeStep = 0;  // seconds of a thirty-second note: 60 / BPMtrack × 0.125
    bool _firstStart = true, _FirstClick = true, _inGame = false, _onGround = false;
    float _UserFrom = 0, _UserTo = 0;             // travel start and end coordinate on the axis of `_side`
    static constexpr int _lenghtForward = 128;    // tiles of one travel
    float _timeMoved = 0;                         // seconds of one travel: _timeStep × 128 × 2
    float _currentTimeMoved = 0;                  // game-clock time the current travel began
    bool _pause = true;                           // the game clock stands still
    float _timeInPause = 0, _TimeInGame = 0;      // engine time minus the game clock; the game clock
    int _samplesPlay = 0;                         // audio position saved by a pause, samples
    int _progressInt = 0;                         // percent of the song
    platform::Ref<platform::Text> _textProgress;  // its parent object is the progress display; scene
    std::shared_ptr<platform::Material> _skyBox_level;  // this level's sky; scene
    platform::Ref<platform::Skybox> _skyBox_main;       // the camera's sky; scene
    std::string _key_bestString;                        // preference key of the best percent; scene
    bool _setPosCam = true;                             // the camera follows the object
    _stateCheckPoint _stateCP;
    platform::Ref<Rewards> _rewards;  // the rewarded-video continue; scene
    int _lostPoint = 0;               // highest tile index entered in this preparation
    bool _isDoneCreateMap = false;    // the path is built and the level is ready
    bool hasExtraLife = false;        // the next fall respawns instead of ending the run

    // Taps act at the moment they were made (their input's time stamp) instead of at the frame that
    // sees them, so the same taps make the same run at any frame rate; the jump then follows the
    // game clock too. Process-wide: the window reads it from the preference store (on unless the
    // player switched it off), headless runs set it from their command line.
    static inline bool _preciseTaps = false;
    static constexpr const char* precise_taps_key = "precise_taps";  // 1 or 0; absent: on in the window

    void start() override;  // the level start, on the first activation
    // Stops every routine of the controller and starts a new preparation (also the continue after
    // a rewarded video).
    void level_start();
    void on_enable() override;  // hasExtraLife = true; the alert panel shows its normal set
    // Put away (the menu took the run's place): a preparation under way ends, and the song's
    // samples are let go, so only the level being played holds a decoded song (tens of megabytes);
    // the next preparation decodes it again.
    void on_disable() override;
    // The menu takes the run's place for good: put away as above, and the built path goes too (its
    // tiles are children of this object, unseen while it is away); the next preparation builds it
    // anew. A level only hidden for a while (a share sheet up) keeps its path.
    void put_away();
    void update() override;     // game clock + frame step
    void remap_references(const platform::ObjectRemap& remap) override;

    platform::Routine Init();            // the preparation
    platform::Routine _parseMidi();      // reads the note track "midi/" + `_adressParse`
    platform::Routine _generateClone();  // builds the path from "maps/state_ground" + `_adressParse`
    void _click();                       // a tap
    // A tap made at `engine_time` (engine seconds, no later than this frame's time): with precise
    // taps on, the object is first put where its travel had it then, and the tap acts from there
    // at that game-clock time; otherwise the same as _click().
    void tap_at(double engine_time);
    void SetPause(bool _a);
    // The game clock behind `_TimeInGame`: follows the song as heard, takes the player's audio offset.
    LevelClock& clock() { return clock_; }
    const LevelClock& clock() const { return clock_; }
    void _setVol();
    void SetProgress();
    void SetPositionUser();
    void SetPositionCam();
    bool _isNewPosition();
    platform::Routine CreateEffect(platform::Ref<platform::GameObject> effect, platform::Transform* parent,
                                   float delay);
    void UseExtraLife();
    platform::Routine Restart();
    platform::Routine _pitchDown();
    void _goToChechPoint();
    platform::Routine _getState();        // tap action
    platform::Routine _getStateUpdate();  // lookahead four tiles ahead
    platform::Routine jump();
    // The jump preview over tile `tile`'s gap (to tile + 2), and its end.
    void show_jump_arc(int tile);
    void hide_jump_arc();

    // What the last preparation's build reported (`building` until it got that far, also when the
    // note track could not be read).
    track_status last_build_status() const { return build_status_; }
    // The last preparation stopped because the note track or the ground map could not be read.
    bool last_prepare_failed() const { return prepare_failed_; }
    // The error the note track read gave, empty when it was read (the build's goes to the log).
    const std::string& last_prepare_error() const { return prepare_error_; }

    // Every tap the level took, in order, across its preparations.
    const std::vector<level_tap>& taps_taken() const { return taps_taken_; }

    // Nearest integer, a half going to the even neighbour.
    static int nearest(float v);
    // The tile index under a local position for a tap: nearest(x) + nearest(z), one less when
    // |x| + |z| lies more than half a tile (and less than a whole one) beyond that sum.
    static int tile_under(const platform::Vec3& local);

private:
    platform::Rigidbody* user_body() const;
    void save_best(int value);  // stores `value` under `_key_bestString` unless a higher one is there
    void show_progress_display();
    platform::Routine win_sequence();
    platform::Routine slide(int from_tile);
    platform::Routine assemble(int tile);

    LevelClock::Song song_reading() const;
    void restart_clock();  // the game clock reads the engine's time again, nothing paused

    LevelClock clock_;
    track_build build_;  // what the last build made, until the preparation takes it over
    track_status build_status_ = track_status::building;
    unsigned prepare_generation_ = 0;  // counts preparations; a newer one replaces an older one
    bool prepare_failed_ = false;
    std::string prepare_error_;
    std::mt19937 rng_{20240611u};    // draws the assembling tiles' rotations
    std::optional<int> best_known_;  // the best stored under best_known_key_, as last read or written
    std::string best_known_key_;
    std::uint64_t best_known_changes_ = 0;  // the store's change count at that moment
    std::vector<level_tap> taps_taken_;
};
