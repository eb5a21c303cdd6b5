#pragma once
// The scene loader of the transit scene "loading". Any code asks for a scene by name or by build
// index (LoadLevel); the request is kept and "loading" opens, whose loader frees the assets that
// nothing holds any more, puts the time scale back to 1 and, 0.1 seconds later, opens the asked
// scene, or its start scene "menu" when nothing was ever asked for. A request stays until the next
// one replaces it, so visiting "loading" again opens the last asked scene again.
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/tracked.h"

class CustomLevelLoader : public platform::ComponentOf<CustomLevelLoader> {
public:
    static constexpr const char* LOADING_SCENE_NAME = "loading";

    // --- process-wide
    static inline platform::Ref<CustomLevelLoader> Instance;  // the first loader that woke
    static inline bool NeedPause = false;
    static inline bool AppPause = false;
    static inline std::string SceneNameToLoad;  // empty when the request is by index
    static inline int SceneIndexToLoad = -1;    // -1 when the request is by name
    static inline bool IsSameScene = false;     // a request named the scene open when it was made

    // --- per loader, set in the loading scene
    std::string StartScene = "menu";  // opened when nothing was asked for
    bool HandleBannerClick = true, HandleFullscreenImpression = true, HandleAppPause = true;
    float LoadWaitTime = 0;  // seconds; the delay inside an editor, which this build has not
    std::string SceneName;   // this loader's target by name
    int SceneIndex = -1;     // this loader's target by build index

    static void LoadLevel(const std::string& scene_name);
    static void LoadLevel(int index);
    // Opens the target now (asynchronously).
    void Load();

    static void SetNeedPause() { NeedPause = true; }
    static void UnsetNeedPause() { NeedPause = false; }
    static void SetNeedAppPause() { NeedPause = AppPause = true; }
    static void UnsetNeedAppPause() { NeedPause = AppPause = false; }

    void awake() override;

    static void ResetForTests();

    static constexpr double LOAD_DELAY = 0.1;  // seconds between the release and the target's load

private:
    static void RequestStep();
    platform::Routine Wait();
};
