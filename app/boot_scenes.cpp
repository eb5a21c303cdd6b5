/*
 * Builds the boot and loading scenes and starts the program on them. start_game() registers the
 * scenes, creates the ad cover and the process services, and only then opens build index 0; the
 * scene builders run later and read the options kept in current_options. Work that needs the
 * configuration waits in isParseEnd callbacks. package_progress listens to the package loader's
 * callback lists and writes what they report into the loading screen's texts.
 */
#include "app/boot_scenes.h"

#include "app/ad_screen.h"
#include "app/menu_scene.h"
#include "app/offers_content.h"
#include "boot/custom_level_loader.h"
#include "boot/custom_resources_manager.h"
#include "boot/custom_resources_manager_asset_bundles.h"
#include "boot/date_time_utc_request_manager.h"
#include "boot/internet_checker.h"
#include "frontend/localizator.h"
#include "frontend/nu_loading_label.h"
#include "frontend/views/loading_indicator.h"
#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/picture_loader.h"
#include "platform/ui/rect_transform.h"
#include "sdk/adsched/gcc_static_data.h"
#include "sdk/analytics/analitics_bridge.h"
#include "sdk/foundation/vox_parse_json_config.h"

namespace app {

using namespace platform;

namespace {

// Read when the boot scene is built, not when it is registered, so the options must be in place
// before that scene is opened.
boot_options current_options;

// The screen of a wait: the localized "Loading" with its dots and, while a content package is
// copied in, its progress, speed and time.
// `localized_now`: the label's text is taken at once; otherwise once the configuration (which names
// the languages) is read.
void build_loading_screen(Engine& e, bool localized_now) {
    // A device with no size yet gets the default one first, so that the event system below
    // receives usable dimensions.
    if (e.device().screen_width() <= 0 || e.device().screen_height() <= 0)
        e.device().set_screen_size(default_screen_width, default_screen_height);
    auto& events = e.system<EventSystem>();
    events.set_screen_size(e.device().screen_width(), e.device().screen_height());

    auto& canvas = create_ui_object(e, "Canvas");
    canvas.add_component<Canvas>();
    auto& back = create_ui_object(e, "background", &canvas);
    rect_transform_of(back).set_anchors({0, 0}, {1, 1});
    back.add_component<Image>().set_color({0.08f, 0.08f, 0.12f, 1});
    // the dots grow after the text, so the text stands still: laid out from the left, about centred
    auto& loading = label(e, "loadingLabel", canvas, {0.5f, 0.5f}, {520, 90}, "", 60);
    loading.set_alignment(TextAnchor::middle_left);
    if (localized_now)
        loading.set_text(Localizator::GetString("loading"));
    else
        VoxParseJsonConfig::isParseEnd([text = Ref<Text>(loading)] {
            // The callback can run after the scene and its label are gone, so it holds a Ref and
            // tests it before use.
            if (text) text->set_text(Localizator::GetString("loading"));
        });
    rect_transform_of(loading.game_object()).set_anchored_position({160, 0});
    loading.game_object().add_component<NULoadingLabel>();
    // the spinner left of the text
    auto& spinner = create_ui_object(e, "spinner", &canvas);
    auto& spinner_rt = rect_transform_of(spinner);
    spinner_rt.set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
    // With centred pivots the spinner spans -195 to -105 and the 520-wide label starts at 160 -
    // 260 = -100, so they stand five units apart.
    spinner_rt.set_anchored_position({-150, 0});
    spinner_rt.set_size_delta({90, 90});
    auto& wheel = spinner.add_component<Image>();
    wheel.set_picture(load_picture(e.resources(), "rotate_win"));
    wheel.set_preserve_aspect(true);
    wheel.set_raycast_target(false);
    spinner.add_component<LoadingIndicator>().speed = -200;

    auto& package = create_ui_object(e, "package", &canvas);
    rect_transform_of(package).set_anchors({0, 0}, {1, 1});
    auto& view = package.add_component<package_progress>();
    view.progress = Ref<Text>(label(e, "progress", package, {0.5f, 0.42f}, {800, 60}, "", 44));
    view.speed = Ref<Text>(label(e, "speed", package, {0.5f, 0.38f}, {800, 50}, "", 36));
    view.time = Ref<Text>(label(e, "time", package, {0.5f, 0.345f}, {800, 50}, "", 36));
}

// The boot scene: the bootstrap; with content packages also the loading screen, since the package
// is copied in while this scene is open.
void build_boot_scene(Engine& e) {
    auto& boot = e.create_object("CustomResourcesManager");
    auto& manager = boot.add_component<CustomResourcesManager>();
    manager.enableAssetBundles = current_options.asset_bundles;
    manager.assetBundlesNextSceneName = current_options.asset_bundles_next_scene;
    if (current_options.asset_bundles) build_loading_screen(e, false);
}

// The process's analytics session, and once the configuration is read (it says whether this is a
// release build, which names the studio's own server) the server time and the reachability page.
void start_process_services(Engine& engine) {
    // Starting again on the same engine finds the first object and keeps it, so there is one
    // analytics session.
    if (!engine.find("AnaliticsBridge"))
        engine.create_object("AnaliticsBridge").add_component<AnaliticsBridge>();
    VoxParseJsonConfig::isParseEnd([e = &engine] {
        // An existing clock, as after an earlier start, ends the callback before anything is
        // changed, the checker's address included.
        if (DateTimeUTCRequestManager::instance) return;
        const std::string server = studio_server();
        InternetChecker::serverAddress = server;
        auto& clock =
            e->create_object("DateTimeUTCRequestManager").add_component<DateTimeUTCRequestManager>();
        // With no server named the clock keeps the address it was created with.
        if (!server.empty()) clock.url = DateTimeUTCRequestManager::ServiceUrl(server);
    });
}

void build_loading_scene(Engine& e) {
    e.create_object("CustomLevelLoader").add_component<CustomLevelLoader>();
    // The bootstrap has read the configuration before it opens this scene, so the text needs no
    // callback.
    build_loading_screen(e, true);
}

}  // namespace

std::string studio_server() {
    // An empty domain means the file has not been parsed yet. The parsed value "error" stands for
    // no domain and is turned into an empty string, which is what callers test for.
    if (GCCStaticData::main_acs_domain.empty()) GCCStaticData::parse_app_config();
    const std::string& domain = GCCStaticData::main_acs_domain;
    return domain == "error" ? std::string() : domain;
}

void register_boot_scenes(Engine& engine, const boot_options& options) {
    // Stored before the early return, so a repeated call still changes the options.
    current_options = options;
    // The boot scene stands for the whole set: if it is registered, so are the others. On a fresh
    // engine it must be registered first, because start_game() opens index 0.
    if (engine.scene_index(boot_scene_name) >= 0) return;
    engine.register_scene(boot_scene_name, build_boot_scene);
    engine.register_scene(CustomLevelLoader::LOADING_SCENE_NAME, build_loading_scene);
    if (engine.scene_index("menu") < 0) register_menu_scene(engine);
}

void start_game(Engine& engine, const boot_options& options) {
    register_boot_scenes(engine, options);
    if (!engine.find("AdScreen")) {
        auto& cover = engine.create_object("AdScreen");
        // The cover has to outlive the boot and loading scenes, as an ad can appear in any of
        // them; the find above prevents a second one.
        engine.dont_destroy_on_load(cover);
        cover.add_component<AdScreen>();
    }
    start_process_services(engine);
    make_offers(engine);
    // Opened last, so the ad cover and the configuration callbacks are in place before the
    // bootstrap starts reading.
    engine.load_scene(0);
}

bool run_until_menu(Engine& engine, long max_frames) {
    for (long i = 0; i < max_frames && !engine.quit_requested(); ++i) {
        const auto* scene = engine.active_scene();
        // Looked up before the step, so true means that a whole step began with the menu active.
        // If step 40 makes the menu active, the function returns after step 41, and that extra
        // step counts towards max_frames.
        const bool in_menu = scene && scene->name() == "menu";
        engine.step();
        if (in_menu) return true;
    }
    return false;
}

// --- package progress -------------------------------------------------------------------------------

void package_progress::on_enable() {
    show(false);
    using L = CustomResourcesManagerAssetBundles;
    // The handle is kept because it is what Remove takes to find this lambda again. The captured
    // Ref, not a bare this, lets the lambda notice that the view is gone.
    on_progress_ = L::loadingProgress.Add([self = Ref<package_progress>(*this)](float p) {
        if (auto* view = self.get(); view && view->progress) {
            // Only a progress report reveals the texts; a speed or time that comes earlier is
            // written to a hidden label and appears with it.
            view->show(true);
            // Adding 0.5 before the cut to int rounds to the nearest percent: 0.426 gives 43.1 and
            // shows "43%".
            view->progress->set_text(std::to_string(static_cast<int>(p * 100 + 0.5f)) + "%");
        }
    });
    on_speed_ = L::loadingSpeed.Add([self = Ref<package_progress>(*this)](const std::string& s) {
        if (auto* view = self.get(); view && view->speed) view->speed->set_text(s);
    });
    on_time_ = L::loadingTime.Add([self = Ref<package_progress>(*this)](const std::string& t) {
        if (auto* view = self.get(); view && view->time) view->time->set_text(t);
    });
}

void package_progress::on_disable() {
    using L = CustomResourcesManagerAssetBundles;
    L::loadingProgress.Remove(on_progress_);
    L::loadingSpeed.Remove(on_speed_);
    L::loadingTime.Remove(on_time_);
    // Zero is the fields' initial value and means that nothing is registered.
    on_progress_ = on_speed_ = on_time_ = 0;
}

// The three texts belong to other objects, so each reference has to pass through the remap; a new
// reference field needs its own line here.
void package_progress::remap_references(const ObjectRemap& remap) {
    remap.remap(progress);
    remap.remap(speed);
    remap.remap(time);
}

// Unset references are skipped, so a view with only some of its texts works too.
void package_progress::show(bool visible) {
    for (auto* t : {progress.get(), speed.get(), time.get()})
        if (t) t->set_enabled(visible);
}

}  // namespace app
