#pragma once
// The game in a window: the menu scene in an SDL2 window, drawn with OpenGL (the 3D view, then the
// widgets and the immediate-mode items through Dear ImGui), with the window's input, focus and size
// reaching the engine. One frame of the loop:
//
//   events     to Dear ImGui first (debug menus, the log console), the rest to the engine's input
//   step       the engine's frame: input, routines, components, physics, particles, on_gui
//   draw       the 3D view of every live camera, the widgets of every canvas, the immediate-mode items
//   capture    a screenshot when one is due (before the swap, so it is exactly what is shown)
//   swap       shown on the next refresh when vsync is on; otherwise paced to `fps`
//
// Input of a frame reaches the components in the step right after it, and that step's result is
// drawn in the same frame, so a tap shows its turn on the next picture on screen.
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "app/boot_scenes.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/core/engine.h"
#include "platform/ui/texture.h"
#include "platform/window/window.h"

namespace platform {
class Gui;
class GlTextureCache;
class ImGuiLayer;
class SceneRenderer;
class WindowInput;
}  // namespace platform

namespace app {

class autoplay;
class DropImport;

struct window_options {
    platform::WindowOptions window;
    bool autoplay = false;             // a bot taps in every level that is played
    std::string level;                 // chosen on the carousel at start and played; empty: the menu waits
    int card = -1;                     // chosen on the carousel at start, not played (from 0); -1: none
    std::filesystem::path screenshot;  // a PNG of the window, written once after `screenshot_after`
    double screenshot_after = 3;       // seconds of the engine's clock after start, counted while the game is stopped too
    bool quit_after_screenshot = true;
    // the interface as data (platform/ui/ui_dump.h), written at the screenshot, else when the game ends
    std::filesystem::path ui_dump;
    bool sound = true;      // SDL's audio output (else the engine's device stays, the null one in tests)
    bool load_menu = true;  // open the menu scene at once (else start() or open_menu())
    // put every texture and mesh of a scene on the card in the frame it opens (else at first sight)
    bool prepare_scenes = true;
    double fps = 60;  // frames a second at most (a swap that does not wait would run faster); 0: no pacing
    bool fps_from_display = false;        // pace to the display's refresh rate instead, when it reports one
    std::filesystem::path import_folder;  // where dropped files are imported; empty: <user data>/imported
    // the start's breakdown (app/startup_profile.h), written once the menu's first frame is shown
    // and the loading left for after it is done, then the game quits; "-": standard output
    std::filesystem::path startup_profile;
};

class window_game {
public:
    struct OpenResult {
        std::unique_ptr<window_game> game;
        std::string error;
    };
    // Opens the window, the sound output (the null device when there is no sound card), the
    // drawing and the menu scene. `engine` has its content folders and plug-ins set up already.
    static OpenResult open(platform::Engine& engine, const window_options& options);
    ~window_game();
    window_game(const window_game&) = delete;
    window_game& operator=(const window_game&) = delete;

    // The program's start: opens the boot scene, which passes through "loading" to the menu; once
    // the menu is open, `level` starts (or `card` is chosen) when one is given.
    void start(const boot_options& boot = {});
    // Registers and opens the menu scene, and starts `level` (or chooses `card`) when one is given.
    void open_menu();
    // One frame as above; false once the window was closed or the game quit.
    bool frame() { return submit_frame() && present_frame(); }
    // The frame in two halves, for measuring what the CPU submits apart from waiting on the
    // picture: events, step, draw and widgets (false as frame() would be, nothing drawn then) ...
    bool submit_frame();
    // ... then the capture and screenshot when due, the swap, pacing and the frame's time.
    bool present_frame();
    // Runs frames until quit; 0, or 1 when the screenshot or the interface dump could not be written.
    int run();

    // Keeps the picture of the next frame (read back before its swap).
    void capture_next_frame() { capture_ = true; }
    const std::optional<platform::Texture>& captured() const { return captured_; }

    platform::Window& window() { return *window_; }
    platform::SceneRenderer& renderer() { return *renderer_; }
    platform::ImGuiLayer& interface_layer() { return *layer_; }
    platform::GlTextureCache& textures() { return *textures_; }
    platform::WindowInput& input() { return *input_; }
    app::autoplay* bot() const { return bot_; }
    app::DropImport& drop_import() { return *drop_; }    // files dropped onto the window
    bool sound_device() const { return sound_device_; }  // a real sound card is playing
    // Every picture and mesh the open scene's levels and panels show is on the card (after the
    // scene's first frames, which put the rest there a few a frame).
    bool scene_prepared() const { return !prefetch_due_ && !prefetching_ && prepared_scene_ == engine_.active_scene(); }
    // "N frames, M ms a frame on average, longest L ms, K over 25 ms", of the real clock
    std::string frame_summary() const;

private:
    window_game(platform::Engine& engine, const window_options& options);
    void choose();  // the level or card of the options, on the open menu
    bool write_screenshot();
    bool write_ui_dump();
    // Notes the start's phases as the scenes of the start open and show their first frames.
    void mark_start(bool shown);
    bool write_startup_profile();
    // Makes the sound output opened on its own thread the engine's audio device (waits for it).
    void take_sound_output();

    platform::Engine& engine_;
    window_options options_;
    bool screen_kept_awake_ = false;  // the screen saver is off because the device asks it never to sleep
    std::unique_ptr<platform::Window> window_;
    std::unique_ptr<platform::GlTextureCache> textures_;
    std::unique_ptr<platform::SceneRenderer> renderer_;
    std::unique_ptr<platform::ImGuiLayer> layer_;
    std::unique_ptr<platform::Gui> gui_;
    std::unique_ptr<platform::WindowInput> input_;
    app::autoplay* bot_ = nullptr;
    app::DropImport* drop_ = nullptr;
    bool sound_device_ = false;
    std::future<platform::SdlAudioDevice::OpenResult> sound_opening_;  // SDL's audio, opening
    bool capture_ = false;
    bool held_ = false;  // this frame drew nothing: the last picture stays up
    platform::Scene* prepared_scene_ = nullptr;  // the active scene whose textures are on the card
    std::optional<platform::Texture> captured_;
    bool screenshot_done_ = false;
    bool screenshot_failed_ = false;
    bool ui_dump_done_ = false;
    bool ui_dump_failed_ = false;
    double shot_clock_ = 0;  // seconds toward the screenshot
    double next_frame_due_ = 0;  // real seconds, for pacing
    double last_frame_end_ = 0;
    struct frame_times {
        long count = 0;
        double total = 0, longest = 0;  // seconds
        long late = 0;                  // frames over 1.5 frames at 60 a second
        void add(double seconds);
    } frame_times_;
    bool running_ = true;
    bool choose_on_menu_ = false;  // the level or card is chosen once the boot reaches the menu
    const platform::Scene* marked_scene_ = nullptr;  // the last scene whose opening was marked
    const platform::Scene* shown_scene_ = nullptr;   // the last scene whose first frame was marked
    bool menu_shown_ = false;                        // the menu's first frame was shown
    bool rest_loaded_ = false;  // the menu's pictures not drawn in its first frame are on the card too
    const bool eager_;          // the earlier start (MR_STARTUP=eager): a scene's pictures all at its opening
    bool prefetch_due_ = false;  // the scene opened: what it did not draw is prefetched after its first frame
    bool prefetching_ = false;   // prefetched pictures are still to go on the card
    static constexpr int prefetch_uploads_per_frame = 2;
    // a frame started for work due at a moment starts this much after it, so that its game time
    // has surely reached the moment
    static constexpr double due_work_margin = 0.0002;
    int frames_since_prefetch_ = 0;
    bool view_hidden_ = false;  // the last frame left the 3D view out, a backdrop hiding it  // frames since the open scene's pictures near the screen were last asked for
    bool startup_profile_failed_ = false;
};

}  // namespace app
