#pragma once
// The plug-in bootstrap on the one object of the boot scene "SceneCustomCode".
//
// The first bootstrap of the process stays for good (later ones remove their object at wake). It
// starts the configuration reader "VoxConfigsParser"; once both configuration files are read it
// takes the project's values, finds the plug-in markers (text resources under "CustomCode/"),
// creates the plug-ins whose marker exists and whose switch is on, the log console last, logs
// "Starts with plugins:" with their list, runs the callbacks waiting in EndInit and opens the scene
// with build index 1. Its switches are pushed into the plug-ins' overrides at wake and every frame.
//
// Its developer menu (while `debugMenu` is on) opens the VoxEvents and Statlane menus; a focus loss
// of the application reaches VoxEvents::OnApplicationInactive.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/tracked.h"
#include "platform/gui/gui_types.h"
#include "sdk/events/vox_events.h"
#include "sdk/foundation/callback_list.h"
#include "sdk/foundation/vox_logger.h"

class CustomResourcesManager : public platform::ComponentOf<CustomResourcesManager> {
public:
    // --- switches, set in the boot scene
    std::string customCodeSceneName = "SceneCustomCode";  // the boot scene's name
    bool shouldLoadNextScene = true;                      // leave the boot scene once started
    bool debugMenu = false;                               // draw the developer menu
    std::string assetBundlesNextSceneName;                // opened by the package loader; empty
    bool statlaneDebugMode = false;
    bool voxEventsAutoInterstitial = true;
    VoxEvents::AutoInterstitialSceneList voxEventsAutoInterstitialScenes;  // none
    bool voxEventsCrossAd = false;
    bool voxEventsAdAtStart = true;
    float voxEventsStartScreenOpacity = 0.95f;
    bool voxEventsDebugMode = false;
    bool voxEventsAutoPause = false;
    bool enableLogConsole = true;
    int consoleFontSize = 25;   // pixels
    int consoleLineSize = 300;  // records
    bool cqsCustomMode = false;
    bool enableAssetBundles = false;
    bool enableStatlane = true;
    bool enableVoxEvents = true;
    bool enableVoxLogger = true;
    bool enableCustomQualitySetup = true;

    // --- inner state
    std::string pluginsNames;                               // the started plug-ins, one indented line each
    std::vector<std::string> classes;                       // marker names found, the console's last
    int debugMenuState = 1;                                 // 1 the main page, 2 VoxEvents', 3 Statlane's
    std::optional<platform::GuiStyle> selectedButtonStyle;  // made on first use
    platform::Rect MenuRect;
    int gridX = 3, gridY = 6;
    int dx = 0, dy = 0;  // a menu cell, pixels
    int btnIdx = -1;     // the highlighted button (0 Statlane, 1 VoxEvents, 100 Exit); none

    // --- process-wide
    static inline platform::Ref<CustomResourcesManager> Instance;
    static inline bool isInit = false;        // the start is complete
    static inline bool isLoadScript = false;  // the plug-ins were created
    static inline bool isLoading = false;     // the plug-in start is running
    static inline CallbackList<> EndInit;     // run once, when the start completes
    static const VoxLogger& voxLogger();      // "CustomResourceManager: "
    static constexpr const char* CUSTOM_ITEM_PATH = "CustomCode";

    // Runs `callback` now when the start is complete, else once it completes.
    static void isInitPlugin(std::function<void()> callback);

    void OnApplicationInactive();

    void awake() override;
    void update() override;
    void on_gui(platform::Gui& gui) override;
    void on_application_focus(bool focused) override;

    static void ResetForTests();

private:
    struct field {
        const char* name;
        bool CustomResourcesManager::*flag;  // null for a switch that is not a boolean
    };
    static const std::vector<field>& public_fields();

    void PushOverrides();
    void StartPlugins();
    void CreatePlugin(const std::string& marker);
    platform::Routine CompleteAfter(double seconds);
    void CompleteStart();
    void DrawMainPage(platform::Gui& gui);
    void DrawExitButton(platform::Gui& gui);
};
