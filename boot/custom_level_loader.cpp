/*
 * Carries a scene request across a scene change in static fields. LoadLevel stores it and opens
 * the transit scene, where the waking loader copies it into its own target. Wait then schedules
 * Load, after any release of unused assets.
 */
#include "boot/custom_level_loader.h"

#include "platform/core/engine.h"
#include "platform/core/scene.h"

void CustomLevelLoader::LoadLevel(const std::string& scene_name) {
    SceneNameToLoad = scene_name;
    SceneIndexToLoad = -1;
    RequestStep();
}

void CustomLevelLoader::LoadLevel(int index) {
    // Clearing the name matters because awake prefers a non-empty name over an index.
    SceneNameToLoad.clear();
    SceneIndexToLoad = index;
    RequestStep();
}

void CustomLevelLoader::RequestStep() {
    auto* engine = platform::Engine::current();
    // Without an engine the request stays stored but no scene opens.
    if (!engine) return;
    if (const auto* open = engine->active_scene()) {
        if (open->name() == SceneNameToLoad || open->build_index() == SceneIndexToLoad) IsSameScene = true;
    }
    engine->load_scene(LOADING_SCENE_NAME);
}

void CustomLevelLoader::awake() {
    if (!Instance) Instance = platform::Ref<CustomLevelLoader>(*this);
    NeedPause = AppPause = false;
    if (SceneNameToLoad.empty() && SceneIndexToLoad == -1)
        SceneName = StartScene;
    else if (!SceneNameToLoad.empty())
        SceneName = SceneNameToLoad;
    else
        SceneIndex = SceneIndexToLoad;
    // a game paused at time scale 0 runs at normal time in the next scene
    engine().set_time_scale(1);
    // The invoke in Wait refers to Load by this string, so both spellings must match.
    register_method("Load", [](platform::Component& c, const std::string&) {
        static_cast<CustomLevelLoader&>(c).Load();
    });
    start_routine(Wait());
}

platform::Routine CustomLevelLoader::Wait() {
    if (!IsSameScene) {
        // what the previous scene left behind goes before the next one loads
        auto release = engine().unload_unused_assets();
        while (!release->is_done()) co_await platform::next_frame();
    }
    invoke("Load", LOAD_DELAY);
}

void CustomLevelLoader::Load() {
    // After LoadLevel(3) the name is empty and SceneIndex is 3, so the index is used.
    if (!SceneName.empty())
        engine().load_scene_async(SceneName);
    else
        engine().load_scene_async(SceneIndex);
}

void CustomLevelLoader::ResetForTests() {
    Instance.reset();
    NeedPause = AppPause = IsSameScene = false;
    SceneNameToLoad.clear();
    SceneIndexToLoad = -1;
}
