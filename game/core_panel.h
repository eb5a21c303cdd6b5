#pragma once
// The in-game panel: runs the play flow of the level scene. It starts the level chosen on the
// carousel, routes taps to it, pauses, resumes and replays it, opens the end-of-run panel with its
// localized title and score, offers the rewarded-video continue, keeps the music volume and the
// vibration switch, and goes back to the menu.
//
// The carousel builds on this panel, so the panel reaches it only by name: its catalogue
// component `_rCenter` gets call_method("ChangeLevel"), its preview player is the AudioSource on
// `_rCenter`'s object, and home sends "_lostCard" to the object named "Canvas".
//
// Preference keys: "isVibrate" (1 on, 0 off; read at start, written by the switch),
// "mainVolume" (the music volume, a float 0 to 1; read at start, written by the volume sliders) and
// "stateReward" (0 at start, 1 once the reward button was pressed).
#include <array>
#include <memory>
#include <vector>

#include "game/core_level.h"
#include "game/press.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/tracked.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/picture.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

class core_panel : public platform::ComponentOf<core_panel> {
public:
    // Localization keys of the end panel's title: the level not completed, and completed.
    static constexpr const char* PROGRESS_KEY = "progress hunting";
    static constexpr const char* WIN_KEY = "victory";
    static inline platform::Ref<core_panel> Instance;           // the first panel that woke; none
    platform::Ref<platform::GameObject> menuPanel;              // the menu with the carousel; scene
    platform::Ref<platform::GameObject> pausePanel;             // scene
    platform::Ref<platform::GameObject> gamePanel;              // the in-game interface; scene
    platform::Ref<platform::GameObject> _settingsPanel;         // scene
    platform::Ref<platform::GameObject> _winnerPanel;           // the end-of-run panel; scene
    platform::Ref<platform::GameObject> _winnerPanel_andShare;  // second end panel: hidden by replay and home
    platform::Ref<platform::GameObject> _rewardForPlaying;      // kept with the scene; unused
    platform::Ref<platform::GameObject> _alertHaventLifes;      // shown and hidden by _openAlert
    platform::Ref<platform::Text> winTitle;                     // the end panel's title; scene
    platform::Ref<platform::Button> pauseBtn;                   // scene
    platform::Ref<platform::GameObject> _camera;                // kept with the scene; unused
    platform::Ref<platform::RectTransform> _menuPanel;          // animated by openPanelMenu; scene
    platform::Ref<core_level> _currentLvl;                      // the level being played; none
    // The level controllers, indexed like the carousel's cards; the scene fills it.
    std::vector<platform::Ref<core_level>> _cLevel = std::vector<platform::Ref<core_level>>(19);
    static inline bool _setLevel = false;                                    // taps are passed to the level
    static inline bool _inSettings = false;                                  // the settings panel is open
    static inline float _MainVolume = 0.5f;                                  // music volume, 0 to 1
    platform::Ref<platform::Slider> _sliderVolSettings, _sliderVolPause;     // scene
    platform::Ref<platform::AudioSource> _menuASource;                       // the menu music; scene
    platform::Ref<platform::Image> _vibrateSettings, _vibratePause;          // the vibration switches; scene
    platform::Ref<platform::Image> _iconVibrateSettings, _iconVibratePause;  // their icons; scene
    std::array<std::shared_ptr<const platform::Picture>, 2> _onOff;  // switch pictures: 0 off, 1 on; scene
    static inline bool _setVibrate = false;       // vibrate on taps and at the end of a run
    static inline bool _iRun = false;             // a run is going (set by the starting tap)
    platform::Ref<platform::Image> _rotateImage;  // the picture that turns on the end panel; scene
    // The carousel's catalogue component (reCenter_cards). It builds on this panel, so the panel calls it
    // by name: _rCenter->call_method("ChangeLevel"); its preview player is the AudioSource on its object.
    platform::Ref<platform::Component> _rCenter;
    platform::Ref<platform::GameObject> _btnRewardVideo;       // dimmed when no video is ready; scene
    platform::Ref<platform::GameObject> _panelAlertNoVibrate;  // shown where vibration is not offered
    platform::Ref<platform::Canvas> _mainCanvas;               // the panel's own canvas, taken at start
    static inline bool _onMenuPanel = true;                    // cleared while `_alertHaventLifes` is shown
    static inline bool _isNewRecord = false;                   // kept for the scene; unused
    platform::Ref<press> _press;                               // the tap area; scene

    void awake() override;                             // claims Instance; registers "_moved"
    void start() override;                             // volume sliders, vibration switch from the store
    void on_application_focus(bool focused) override;  // losing focus pauses
    void remap_references(const platform::ObjectRemap& remap) override;

    void _whatLevel(int _l);  // starts the level at card index `_l`
    void setPause(bool a);
    void resumeGame();
    void replayGame();
    void homeBtn();
    void _endGame();  // opens the end-of-run panel for the current level's percent
    // Hides the end-of-run panel and brings back the pause button that it covered (a new
    // preparation or a respawn takes the player back to the run).
    void close_end_panel();
    void _showReward();     // asks for a rewarded video, or dims the button when none is ready
    void openPanelMenu();   // back to the menu as homeBtn does, the menu growing to its full width
    void ClosePanelMenu();  // does nothing
    void openSettings(bool _a);
    void _setVolume(bool _a);  // true: from the settings slider, false: from the pause slider
    void _setVib();
    void _closeAlertVibrate(bool _a);
    void _openAlert(bool _a);
    void _click();
    void _moved();  // turns `_rotateImage` by 1 degree and schedules itself in 0.05 s

private:
    platform::Routine menu_animation();
    // A frame after a level was put away, once its path is destroyed: what the path's storage kept
    // for the next build goes back to the heap, and the heap's free pages to the system.
    platform::Routine give_back_level_memory();
    bool on_ipad() const;  // vibration is not offered on this device
};
