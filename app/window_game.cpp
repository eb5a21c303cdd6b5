#include "app/window_game.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>

#include "app/autoplay.h"
#include "app/desktop_controls.h"
#include "app/drop_import.h"
#include "app/menu_scene.h"
#include "app/startup_profile.h"
#include "frontend/carousel/re_center_cards.h"
#include "frontend/class_localization.h"
#include "frontend/localizator.h"
#include "game/core_panel.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/sound_output.h"
#include "platform/base/log.h"
#include "platform/base/startup_mode.h"
#include "platform/core/quality_settings.h"
#include "platform/gl/scene_renderer.h"
#include "platform/gui/gui.h"
#include "platform/imgui/font_set.h"
#include "platform/imgui/imgui_gui_backend.h"
#include "platform/imgui/imgui_layer.h"
#include "platform/ui/picture_loader.h"
#include "platform/ui/ui_dump.h"
#include "platform/window/gl_texture_cache.h"
#include "platform/window/window_input.h"

namespace app {

using platform::Log;

namespace {

// Every interface text the device's language can show goes into the font atlas before the first
// frame, so no text appears in the fallback glyph and no frame stops for a rebuild of the atlas.
// The languages the device does not show stay out of it (the earlier, eager way took every
// language's texts, which brought WenQuanYi's glyphs into the atlas on any device).
void request_interface_texts(platform::Engine& engine, platform::FontSet& fonts) {
    auto& resources = engine.resources();
    if (platform::eager_startup()) {
        if (auto table = resources.try_load_text("loc")) fonts.request(*table);
        for (const auto& table : resources.load_all_texts("LanguageLocalization")) fonts.request(table.text);
        return;
    }
    const auto language = engine.device().language();
    if (auto main = resources.try_load_text(Localizator::basic_filename)) {
        std::vector<std::string> extensions;
        for (const auto& name : Localizator::ext_filenames)
            if (auto text = resources.try_load_text(name)) extensions.push_back(std::move(*text));
        fonts.request(Localizator::ShownTexts(*main, extensions, language));
    }
    // the carousel's captions: the table of the device's code, and the English one it stands in for
    for (const auto& code : {ClassLocalization::TableCode(language), std::string("EN")})
        if (auto table = resources.try_load_text("LanguageLocalization/" + code)) fonts.request(*table);
}

}  // namespace

window_game::window_game(platform::Engine& engine, const window_options& options)
    : engine_(engine), options_(options), eager_(platform::eager_startup()) {}

window_game::~window_game() {
    take_sound_output();
    before_menu_build = nullptr;
    engine_.set_gui(nullptr);
    if (window_) window_->make_current();
    // GL objects go while the context is still there
    layer_.reset();
    renderer_.reset();
    textures_.reset();
}

window_game::OpenResult window_game::open(platform::Engine& engine, const window_options& options) {
    OpenResult result;
    std::future<std::unique_ptr<platform::LayerFonts>> fonts_ahead;
    platform::WindowOptions window = options.window;
    if (!platform::eager_startup())
        window.video_started = [&engine, &fonts_ahead] {
            // the font atlas is built on a worker while SDL makes the window and the GL context (the
            // texts it needs are read from the content, which nothing else reads meanwhile)
            fonts_ahead = std::async(std::launch::async, [&engine] {
                auto fonts = std::make_unique<platform::LayerFonts>();
                request_interface_texts(engine, fonts->fonts());
                fonts->fonts().rebuild_if_needed();
                startup::mark("font atlas built");
                return fonts;
            });
        };
    auto opened = platform::Window::open(window);
    if (!opened.window) {
        result.error = opened.error;
        return result;
    }
    startup::mark("window and GL context");
    std::unique_ptr<window_game> game(new window_game(engine, options));
    game->window_ = std::move(opened.window);
    // the menu is laid out for a 1080-pixel-wide portrait screen: any window shows it alike
    game->window_->set_logical_short_side(default_screen_width);
    if (options.fps_from_display) {
        // a 144 Hz display gets 144 frames a second; pacing then never holds a frame the display
        // would have shown
        SDL_DisplayMode mode;
        const int display = SDL_GetWindowDisplayIndex(game->window_->sdl_window());
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
            game->options_.fps = mode.refresh_rate;
    }
    game->textures_ = std::make_unique<platform::GlTextureCache>();
    // the earlier way decoded every picture of a scene as it was built; now each waits for its first use
    platform::set_picture_pixels(game->eager_ ? platform::PicturePixels::decode : platform::PicturePixels::on_first_use);
    game->renderer_ = std::make_unique<platform::SceneRenderer>(
        *game->textures_,
        [&engine](const std::string& name) { return platform::load_texture(engine.resources(), name); });
    startup::mark("scene renderer");
    game->layer_ = std::make_unique<platform::ImGuiLayer>(*game->window_, *game->textures_,
                                                          fonts_ahead.valid() ? fonts_ahead.get() : nullptr);
    startup::mark("interface layer");
    if (game->eager_) request_interface_texts(engine, game->layer_->fonts());
    game->layer_->build_fonts();
    startup::mark("font atlas");
    // pictures the immediate-mode items name (the console's check boxes) are the textures their
    // owners put in the engine's asset cache under that name
    game->layer_->imgui_gui_backend().set_picture_source([&engine](std::string_view name) {
        return engine.resources().assets().get<const platform::Texture>(
            std::string(name), [] { return std::shared_ptr<const platform::Texture>(); });
    });
    game->gui_ = std::make_unique<platform::Gui>(game->layer_->gui_backend());
    engine.set_gui(game->gui_.get());
    game->input_ = std::make_unique<platform::WindowInput>(*game->window_, engine);
    game->input_->sync_screen_size();
    if (options.sound) {
        if (game->eager_) {
            game->sound_device_ = platform::open_sound_output(engine.system<platform::AudioSystem>());
        } else {
            // SDL's audio opens on a thread of its own while the start goes on (a driver may take a
            // tenth of a second to find there is no card); the device is taken before the menu's
            // sources are made, which play on the device they find
            game->sound_opening_ = std::async(std::launch::async, [] {
                auto opened = platform::open_sound_device();
                startup::mark("sound output opened");
                return opened;
            });
            before_menu_build = [g = game.get()] { g->take_sound_output(); };
        }
    }
    startup::mark("sound output");

    auto& controls = engine.create_object("DesktopControls");
    engine.dont_destroy_on_load(controls);
    controls.add_component<DesktopControls>();
    auto& drop = engine.create_object("DropImport");
    engine.dont_destroy_on_load(drop);
    game->drop_ = &drop.add_component<DropImport>();
    game->drop_->use_folder(options.import_folder.empty() ? imported_content_dir() : options.import_folder);
    if (options.autoplay) {
        auto& bot = engine.create_object("autoplay");
        engine.dont_destroy_on_load(bot);
        game->bot_ = &bot.add_component<autoplay>();
    }
    if (options.load_menu) game->open_menu();
    startup::mark("window's game objects");
    result.game = std::move(game);
    return result;
}

void window_game::take_sound_output() {
    if (!sound_opening_.valid()) return;
    sound_device_ = platform::use_sound_output(engine_.system<platform::AudioSystem>(), sound_opening_.get());
}

void window_game::start(const boot_options& boot) {
    start_game(engine_, boot);
    choose_on_menu_ = !options_.level.empty() || options_.card >= 0;
}

void window_game::open_menu() {
    open_menu_scene(engine_);
    choose();
}

void window_game::choose() {
    const bool play = !options_.level.empty();
    const int card = play ? catalogue_index(options_.level) : options_.card;
    if (play && card < 0) {
        // a level of a content folder: the first card's controller plays it
        engine_.run_frames(2);
        if (auto* panel = core_panel::Instance.get();
            panel && point_first_level_at(options_.level, engine_.resources()))
            panel->_whatLevel(0);
        else
            Log::instance().error("no level controller to play \"" + options_.level + "\"");
        return;
    }
    if (card < 0) return;
    // chosen as a player would: the carousel moved card by card, then started as its play button does
    engine_.run_frames(2);
    move_carousel_to(engine_, card, [this] { engine_.step(); });
    if (auto* panel = core_panel::Instance.get(); panel && play) panel->_whatLevel(card);
}

bool window_game::submit_frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (layer_->process_event(e) && e.type != SDL_QUIT && e.type != SDL_WINDOWEVENT) continue;
        if (!input_->handle(e)) running_ = false;
    }
    for (const auto& file : input_->take_dropped_files()) drop_->take(file);
    if (!running_ || engine_.quit_requested()) return false;

    // the debug menus and the console are laid out in screen pixels; their texts stay at least
    // 13 of the window's own pixels high when the screen is shrunk into a small window
    layer_->imgui_gui_backend().set_minimum_text_size(13.0f / window_->screen_scale());
    // outside the interface frame, as a start before the first frame would be
    if (choose_on_menu_ && engine_.active_scene() && engine_.active_scene()->name() == "menu") {
        choose_on_menu_ = false;
        choose();
    }
    const long scene_loads = engine_.scene_loads();
    layer_->begin_frame();
    engine_.step();
    // a level keeps the screen awake while it is played
    if (const bool awake = engine_.device().sleep_timeout() == platform::SleepTimeout::never_sleep;
        awake != screen_kept_awake_) {
        awake ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
        screen_kept_awake_ = awake;
    }
    if (auto* quality = engine_.find_system<platform::QualitySettings>())
        textures_->set_texture_limit(quality->master_texture_limit());
    // A scene opened at the end of this step has not had its first frame: its objects are not
    // started yet, so the last picture stays up one frame more rather than show them unready (and
    // the frame that built the scene is not also made to draw it).
    held_ = engine_.scene_loads() != scene_loads;
    mark_start(false);
    if (held_) {
        layer_->discard_frame();
        // the pictures its first frame shows are decoded on the workers while that frame's step runs
        if (!eager_ && options_.prepare_scenes) layer_->decode_shown_soon(engine_);
        return true;
    }
    const int w = window_->drawable_width(), h = window_->drawable_height();
    if (options_.prepare_scenes && engine_.active_scene() != prepared_scene_) {
        prepared_scene_ = engine_.active_scene();
        const std::string name = prepared_scene_ ? prepared_scene_->name() : std::string("-");
        if (eager_) {
            // the earlier way: a scene opened in this frame, itself a loading frame, puts what its
            // levels and panels will show on the card now rather than in the first frame that shows it
            const int uploaded = renderer_->prepare(engine_) + layer_->prepare(engine_);
            startup::mark("scene " + name + " prepared");
            Log::instance().info("window: " + std::to_string(uploaded) + " meshes and textures of the scene " +
                                 name + " prepared");
        } else {
            // what this frame draws goes on the card as it is drawn; the rest of what the scene's
            // levels and panels will show follows once this frame is shown, decoded on the texture
            // cache's worker and put on the card a few pictures a frame, long before a panel can
            // open or a card slide into view (and one drawn sooner is put on the card as it is drawn)
            prefetch_due_ = true;
            // what the workers began to decode for this frame and is off the screen now goes
            layer_->decode_shown_soon(engine_);
        }
    } else if (prefetch_due_) {
        prefetch_due_ = false;
        prefetching_ = true;
        const int meshes = renderer_->prepare(engine_, false);
        layer_->prepare(engine_, false);
        Log::instance().info("window: " + std::to_string(meshes) + " meshes and " +
                             std::to_string(textures_->prefetches_waiting()) + " textures of the scene " +
                             (prepared_scene_ ? prepared_scene_->name() : std::string("-")) +
                             " prepared after its first frame");
    } else if (!eager_ && options_.prepare_scenes && !prefetching_ && ++frames_since_prefetch_ >= 15) {
        // what came within a screen of the screen since (the carousel's next cards)
        frames_since_prefetch_ = 0;
        layer_->prepare(engine_, false);
        prefetching_ = textures_->prefetches_waiting() > 0;
    }
    if (prefetching_) {
        textures_->upload_prefetched(prefetch_uploads_per_frame);
        if (textures_->prefetches_waiting() == 0) {
            prefetching_ = false;
            if (menu_shown_ && !rest_loaded_) {
                rest_loaded_ = true;
                startup::mark("the menu's other pictures on the card");
                if (!options_.startup_profile.empty()) {
                    startup_profile_failed_ = !write_startup_profile();
                    running_ = false;
                }
            }
        }
    }
    if (!eager_ && layer_->screen_covered(engine_)) {
        // The menu's backdrop hides the 3D view: it is not drawn, nor are its targets kept (an
        // anti-aliased view's are some 17 MB at this size). A level's first frame, which waits for
        // the starting tap, makes them and its shaders as it first draws the view.
        if (!view_hidden_) renderer_->release_view_targets();
        view_hidden_ = true;
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        view_hidden_ = false;
        renderer_->draw(engine_, w, h);
    }
    layer_->draw_widgets(engine_);
    layer_->end_frame();
    textures_->collect();
    return true;
}

bool window_game::present_frame() {
    // the game's clock without its time scale: a window that stops the game does not stop this
    const auto& t = engine_.time();
    shot_clock_ += std::min(t.unscaled_delta_time, t.maximum_delta_time);
    const bool screenshot_due = !held_ && !options_.screenshot.empty() && !screenshot_done_ &&
                                shot_clock_ >= options_.screenshot_after;
    if (!held_ && (capture_ || screenshot_due)) {
        captured_ = window_->read_pixels();
        capture_ = false;
    }
    if (screenshot_due) {
        screenshot_done_ = true;
        screenshot_failed_ = !write_screenshot();
        if (!options_.ui_dump.empty()) ui_dump_failed_ = !write_ui_dump();
        if (options_.quit_after_screenshot) running_ = false;
    }
    if (!held_) {
        window_->swap();
        mark_start(true);
    }

    if (options_.fps > 0) {
        // A swap that returns at once (no vsync, or a virtual display that reports it without a
        // refresh to wait for) would run frames as fast as the machine goes: hold the rate instead.
        const double now = engine_.realtime_now();
        if (next_frame_due_ <= 0 || now - next_frame_due_ > 0.25) next_frame_due_ = now;
        next_frame_due_ += 1.0 / options_.fps;
        double next = next_frame_due_;
        if (!eager_) {
            // A scene opened in this frame shows at once; a scheduled call or a scene's activation
            // due before the next frame boundary gets its frame when it is due, and the frames
            // after are paced from there. (The earlier way waited out every frame.)
            if (held_) next = now;
            next = std::min(next, engine_.next_work_due_realtime() + due_work_margin);
            if (next < next_frame_due_) next_frame_due_ = std::max(next, now);
        }
        const double wait = next - engine_.realtime_now();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    const double end = engine_.realtime_now();
    if (last_frame_end_ > 0) frame_times_.add(end - last_frame_end_);
    last_frame_end_ = end;
    return running_;
}

void window_game::frame_times::add(double seconds) {
    ++count;
    total += seconds;
    longest = std::max(longest, seconds);
    if (seconds > 1.5 / 60) ++late;
}

std::string window_game::frame_summary() const {
    const auto& t = frame_times_;
    if (t.count == 0) return "no frames";
    char line[160];
    std::snprintf(line, sizeof line,
                  "%ld frames, %.1f ms a frame on average, longest %.1f ms, %ld over 25 ms", t.count,
                  1000 * t.total / static_cast<double>(t.count), 1000 * t.longest, t.late);
    return line;
}

bool window_game::write_screenshot() {
    std::string error;
    if (!captured_ || !platform::write_png(*captured_, options_.screenshot, &error)) {
        Log::instance().error("cannot write the screenshot " + options_.screenshot.string() + ": " + error);
        return false;
    }
    Log::instance().info("screenshot written to " + options_.screenshot.string());
    return true;
}

bool window_game::write_ui_dump() {
    ui_dump_done_ = true;
    std::string error;
    if (!platform::write_ui_dump(engine_, options_.ui_dump, &error)) {
        Log::instance().error("cannot write the interface dump: " + error);
        return false;
    }
    Log::instance().info("interface dump written to " + options_.ui_dump.string());
    return true;
}

void window_game::mark_start(bool shown) {
    if (menu_shown_) return;
    const platform::Scene* scene = engine_.active_scene();
    if (!scene) return;
    if (!shown && scene != marked_scene_) {
        marked_scene_ = scene;
        startup::mark("scene " + scene->name() + " built");
    }
    if (!shown || scene == shown_scene_) return;
    shown_scene_ = scene;
    startup::mark("first frame of " + scene->name() + " shown");
    if (scene->name() != "menu") return;
    menu_shown_ = true;
    if (!options_.startup_profile.empty() && (eager_ || !options_.prepare_scenes)) {
        startup_profile_failed_ = !write_startup_profile();
        running_ = false;
    }
}

bool window_game::write_startup_profile() {
    const std::string text = startup::report();
    if (options_.startup_profile == "-") {
        std::cout << text << std::flush;
        return true;
    }
    std::ofstream out(options_.startup_profile, std::ios::binary);
    out << text;
    if (out.flush()) return true;
    Log::instance().error("cannot write the start's breakdown to " + options_.startup_profile.string());
    return false;
}

int window_game::run() {
    while (frame()) {
    }
    Log::instance().info("window: " + frame_summary());
    if (!options_.ui_dump.empty() && !ui_dump_done_) ui_dump_failed_ = !write_ui_dump();
    return screenshot_failed_ || ui_dump_failed_ || startup_profile_failed_ ? 1 : 0;
}

}  // namespace app
