#pragma once
// The start of the program, as the SDK starts a game. The scenes in build order:
//
//   0 "SceneCustomCode"  the boot scene: one object carrying the plug-in bootstrap
//   1 "loading"          the transit scene: the scene loader, a loading label with moving dots and,
//                        while a content package is copied, its progress, speed and time left
//   2 "menu"             the level carousel and the levels
//
// The program opens build index 0; the bootstrap reads the configuration, creates the plug-ins
// whose markers exist (content/CustomCode/), completes the start and opens index 1, whose loader
// opens "menu".
#include <string>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/ui/text.h"
#include "sdk/foundation/callback_list.h"

namespace app {

inline constexpr const char* boot_scene_name = "SceneCustomCode";

struct boot_options {
    // the bootstrap's content-package switches for this run (off in the shipped game)
    bool asset_bundles = false;
    std::string asset_bundles_next_scene;  // the scene the package loader opens
};

// The studio's server for this build, as the configuration client reads it from the shipped
// app_config.json (a release build names the studio's own, others the development server); empty
// when the file names none.
std::string studio_server();

// Registers the three scenes (once per engine; later calls change only the options).
void register_boot_scenes(platform::Engine& engine, const boot_options& options = {});

// Registers the scenes, makes the program's own persistent objects (the ad cover "AdScreen") and
// opens build index 0.
void start_game(platform::Engine& engine, const boot_options& options = {});

// Steps `engine` until "menu" is the active scene and has run its first frame, at most
// `max_frames` frames; false when it did not get there.
bool run_until_menu(platform::Engine& engine, long max_frames = 600);

// On the loading scene: shows the package's progress, speed and time left while the package loader
// reports them, and nothing before the first report.
class package_progress : public platform::ComponentOf<package_progress> {
public:
    platform::Ref<platform::Text> progress, speed, time;  // scene references

    void on_enable() override;
    void on_disable() override;
    void remap_references(const platform::ObjectRemap& remap) override;

private:
    void show(bool visible);
    CallbackList<float>::Handle on_progress_ = 0;
    CallbackList<std::string>::Handle on_speed_ = 0, on_time_ = 0;
};

}  // namespace app
