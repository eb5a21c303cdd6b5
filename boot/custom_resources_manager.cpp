/*
 * Boots the SDK plug-ins from a single object that outlives scene loads. Waking claims the
 * process-wide instance, creates the configuration reader and registers StartPlugins(), which
 * moves the project's values into the fields, creates the plug-ins named by markers and ends in
 * CompleteStart(). The fields are the source of truth: PushOverrides() copies them into the
 * plug-ins' static overrides, so it must run before a plug-in is created. Callers that depend on
 * the finished start queue through isInitPlugin(). The developer menu is a small state machine
 * that hands drawing to a plug-in and takes it back on exit.
 */
#include "boot/custom_resources_manager.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "boot/custom_quality_setup.h"
#include "boot/custom_resources_manager_asset_bundles.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/gui/gui.h"
#include "sdk/analytics/event_manager.h"
#include "sdk/foundation/vox_config.h"
#include "sdk/foundation/vox_logger_console.h"
#include "sdk/foundation/vox_parse_json_config.h"

namespace {

// The parameter is an unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The plug-ins a marker can name: its switch, its object, the line it adds to the start message.
struct plugin_kind {
    const char* marker;
    // A pointer to member, so CreatePlugin() reads the switch from the object at creation time,
    // not a value frozen in this table.
    bool CustomResourcesManager::*enabled;
    const char* object_name;
    const char* line;
};
// Marker and object name may differ: the marker "EventManager" creates an object called
// "Statlane". A new plug-in needs a row here and also its own add_component line in
// CreatePlugin().
const plugin_kind plugin_kinds[] = {
    {"VoxEvents", &CustomResourcesManager::enableVoxEvents, "VoxEvents", "    Vox Events\n"},
    {"CustomQualitySetup", &CustomResourcesManager::enableCustomQualitySetup, "CustomQualitySetup",
     "    Custom Quality Setup\n"},
    {"EventManager", &CustomResourcesManager::enableStatlane, "Statlane", "    Statlane\n"},
    {"VoxLoggerConsole", &CustomResourcesManager::enableVoxLogger, "VoxLogger", "    Vox Logger\n"},
};

}  // namespace

const VoxLogger& CustomResourcesManager::voxLogger() {
    static const VoxLogger log("CustomResourceManager: ");
    return log;
}

// The public fields in declaration order, as the plug-in debug switches of the project file look
// them up by name.
const std::vector<CustomResourcesManager::field>& CustomResourcesManager::public_fields() {
    using C = CustomResourcesManager;
    // StartPlugins() stops at the first name containing the text it looks for, so the order
    // decides between several matches. Fields that are not booleans carry a null flag and can be
    // matched but not set.
    static const std::vector<field> fields{
        {"customCodeSceneName", nullptr},
        {"shouldLoadNextScene", &C::shouldLoadNextScene},
        {"debugMenu", &C::debugMenu},
        {"assetBundlesNextSceneName", nullptr},
        {"statlaneDebugMode", &C::statlaneDebugMode},
        {"voxEventsAutoInterstitial", &C::voxEventsAutoInterstitial},
        {"voxEventsAutoInterstitialScenes", nullptr},
        {"voxEventsCrossAd", &C::voxEventsCrossAd},
        {"voxEventsAdAtStart", &C::voxEventsAdAtStart},
        {"voxEventsStartScreenOpacity", nullptr},
        {"voxEventsDebugMode", &C::voxEventsDebugMode},
        {"voxEventsAutoPause", &C::voxEventsAutoPause},
        {"enableLogConsole", &C::enableLogConsole},
        {"consoleFontSize", nullptr},
        {"consoleLineSize", nullptr},
        {"cqsCustomMode", &C::cqsCustomMode},
        {"enableAssetBundles", &C::enableAssetBundles},
        {"enableStatlane", &C::enableStatlane},
        {"enableVoxEvents", &C::enableVoxEvents},
        {"enableVoxLogger", &C::enableVoxLogger},
        {"enableCustomQualitySetup", &C::enableCustomQualitySetup},
        {"pluginsNames", nullptr},
        {"classes", nullptr},
        {"debugMenuState", nullptr},
        {"selectedButtonStyle", nullptr},
        {"MenuRect", nullptr},
        {"gridX", nullptr},
        {"gridY", nullptr},
        {"dx", nullptr},
        {"dy", nullptr},
        {"btnIdx", nullptr},
    };
    return fields;
}

// After the start the callback runs at once, inside this call; before it, the callback is moved
// into EndInit. An empty callback is dropped, so the list holds only callable entries.
void CustomResourcesManager::isInitPlugin(std::function<void()> callback) {
    if (!callback) return;
    if (isInit)
        callback();
    else
        EndInit.Add(std::move(callback));
}

// --- wake -------------------------------------------------------------------------------------------

void CustomResourcesManager::awake() {
    // A later bootstrap leaves before it touches any static state, so it cannot create a second
    // configuration reader or replace the live overrides.
    if (Instance) {
        engine().destroy(game_object());
        return;
    }
    Instance = platform::Ref<CustomResourcesManager>(*this);
    engine().dont_destroy_on_load(game_object());

    auto& parser = engine().create_object(VoxParseJsonConfig::OBJECT_NAME);
    // kept from the start: a scene opened before its first frame must not take it along
    engine().dont_destroy_on_load(parser);
    parser.add_component<VoxParseJsonConfig>();
    // StartPlugins() is a member call made later by the reader, so the reference is checked first;
    // if the bootstrap has gone, nothing starts.
    VoxParseJsonConfig::isParseEnd([self = platform::Ref<CustomResourcesManager>(*this)] {
        if (auto* boot = self.get()) boot->StartPlugins();
    });
    pluginsNames += "    Vox Configs Parser\n";

    // from now on these plug-ins take their switches from here and leave their menus to this one
    VoxLoggerConsole::customCodeEnable = true;
    VoxEvents::VoxEvents::customCodeEnable = true;
    Statlane::EventManager::customCodeEnable = true;
    CustomQualitySetup::customCodeEnable = true;
    // Without this push the overrides would keep their former values until the first update().
    PushOverrides();
}

void CustomResourcesManager::update() {
    // A bootstrap that is not the live one must not overwrite the shared overrides with its own
    // field values.
    if (Instance.get() != this) return;
    PushOverrides();
}

// The copy goes one way, from fields to statics, and repeats every frame. A value written straight
// into one of these overrides is lost at the next push, so a lasting change has to be made to the
// field.
void CustomResourcesManager::PushOverrides() {
    using VE = VoxEvents::VoxEvents;
    CustomResourcesManagerAssetBundles::nextSceneName = assetBundlesNextSceneName;
    Statlane::EventManager::ccDebugMode = statlaneDebugMode;
    VE::ccDebugMode = voxEventsDebugMode;
    VE::ccAutoInterstitial = voxEventsAutoInterstitial;
    VE::ccAutoInterstitialScenes = voxEventsAutoInterstitialScenes;
    VE::ccCrossAd = voxEventsCrossAd;
    VE::ccAdAtStart = voxEventsAdAtStart;
    VE::ccStartScreenOpacity = voxEventsStartScreenOpacity;
    VE::ccAutoPause = voxEventsAutoPause;
    VoxLoggerConsole::ccEnableConsole = enableLogConsole;
    VoxLoggerConsole::ccFontSize = consoleFontSize;
    VoxLoggerConsole::ccLineSize = consoleLineSize;
    CustomQualitySetup::ccCustomMode = cqsCustomMode;
}

// --- plug-in start ----------------------------------------------------------------------------------

void CustomResourcesManager::StartPlugins() {
    if (isLoading) return;
    isLoading = true;

    using P = VoxProjectInfoInside;
    // The project file states this one as a "disable" flag, hence the negation.
    voxEventsAutoInterstitial = !P::disableAutoInterstitial;
    voxEventsCrossAd = P::crossAd;
    voxEventsAdAtStart = P::advertisingAtTheStart;
    voxEventsStartScreenOpacity = P::startScreenOpacity;
    // The project can only turn the console on here; a false value leaves the boot scene's setting
    // as it was.
    if (P::enableVoxLoggerConsole) enableLogConsole = true;
    // An empty text keeps the boot scene's choice. Otherwise "true" in any letter case turns the
    // menu on and any other text turns it off.
    if (!P::customCodeDebug.empty()) debugMenu = lower(P::customCodeDebug) == "true";
    for (const auto& plugin : P::debugModeForPlugins.value_or(std::vector<std::string>{})) {
        // The entry "Statlane" becomes "statlanedebugmode", which matches the field
        // statlaneDebugMode once that is lowered too. An entry with no matching field is skipped
        // silently.
        const std::string wanted = lower(plugin) + "debugmode";
        for (const auto& f : public_fields()) {
            if (lower(f.name).find(wanted) == std::string::npos) continue;
            if (f.flag) Instance.get()->*f.flag = true;
            break;
        }
    }
    if (voxEventsAutoInterstitial && P::autoInterstitialScenes)
        voxEventsAutoInterstitialScenes =
            VoxEvents::AutoInterstitialScene::UpdateList(voxEventsAutoInterstitialScenes, false);

    classes.clear();
    for (const auto& marker : engine().resources().load_all_texts(CUSTOM_ITEM_PATH)) {
        // Only the last path segment names the plug-in: "CustomCode/VoxEvents" gives "VoxEvents",
        // and a path without a slash is taken whole.
        const auto slash = marker.path.rfind('/');
        classes.push_back(slash == std::string::npos ? marker.path : marker.path.substr(slash + 1));
    }
    // the console comes last, so it sees every plug-in's start
    if (auto it = std::find(classes.begin(), classes.end(), "VoxLoggerConsole"); it != classes.end()) {
        classes.erase(it);
        classes.push_back("VoxLoggerConsole");
    }

    // the plug-ins take the values just read as they start
    PushOverrides();
    // The loader is added to the bootstrap's own object, so it must later remove only itself and
    // never that object.
    if (enableAssetBundles) game_object().add_component<CustomResourcesManagerAssetBundles>();
    for (const auto& name : classes) {
        // Each plug-in is created in its own try block, so one that throws is logged and the
        // following ones still start.
        try {
            CreatePlugin(name);
        } catch (const std::exception& e) {
            voxLogger().LogException(e);
        }
    }

    // Each entry ends in a newline; the last one is dropped so that the message does not end in an
    // empty line.
    if (!pluginsNames.empty()) pluginsNames.pop_back();
    voxLogger().Log("Starts with plugins:\n" + pluginsNames);

    if (isLoadScript) return;
    isLoadScript = true;
    // A test build with the event console on completes 0.2 seconds later through a routine; any
    // other build completes within this call.
    if (VoxProjectInfoInside::eventConsole && VoxBuildParamsInside::build_type == "test")
        start_routine(CompleteAfter(0.2));
    else
        CompleteStart();
    isLoading = false;
}

// Looks the marker up by exact, case-sensitive name, checks the row's switch on this object, then
// builds the object with the matching component. The line for the start message is added last, so
// a plug-in that threw on the way is not listed as started.
void CustomResourcesManager::CreatePlugin(const std::string& marker) {
    const plugin_kind* kind = nullptr;
    for (const auto& k : plugin_kinds)
        if (marker == k.marker) kind = &k;
    if (!kind || !(this->*kind->enabled)) return;  // a marker of no plug-in, or switched off
    auto& o = engine().create_object(kind->object_name);
    const std::string name = kind->marker;
    if (name == "VoxEvents") o.add_component<VoxEvents::VoxEvents>();
    if (name == "CustomQualitySetup") o.add_component<CustomQualitySetup>();
    if (name == "EventManager") o.add_component<Statlane::EventManager>();
    if (name == "VoxLoggerConsole") o.add_component<VoxLoggerConsole>();
    // the plug-ins keep one live instance: the copy removes itself
    engine().instantiate(o);
    pluginsNames += kind->line;
}

platform::Routine CustomResourcesManager::CompleteAfter(double seconds) {
    co_await platform::wait_seconds(seconds);
    CompleteStart();
}

void CustomResourcesManager::CompleteStart() {
    // When the package loader is on and has a scene name of its own, that loader opens the next
    // scene, so the bootstrap stays out of it.
    if (shouldLoadNextScene && (!enableAssetBundles || assetBundlesNextSceneName.empty())) {
        try {
            const auto* scene = engine().active_scene();
            // Scene 1 is loaded only while the boot scene is still active; a scene opened in the
            // meantime is not replaced.
            if (scene && scene->name() == customCodeSceneName) engine().load_scene(1);
        } catch (...) {
            // the start completes all the same
        }
    }
    // The callbacks run after the scene load was requested and while isInit is still false.
    EndInit.Invoke();
    isInit = true;
    VoxLoggerConsole::customCodeIsInit = true;
}

void CustomResourcesManager::OnApplicationInactive() { VoxEvents::VoxEvents::OnApplicationInactive(); }

void CustomResourcesManager::on_application_focus(bool focused) {
    if (!focused && Instance.get() == this) OnApplicationInactive();
}

// --- developer menu ---------------------------------------------------------------------------------

void CustomResourcesManager::on_gui(platform::Gui& gui) {
    if (Instance.get() != this || !debugMenu) return;
    // Made here because the skin is reachable only through the gui argument. It is a copy, so
    // changing its background leaves the skin's button as it was.
    if (!selectedButtonStyle) {
        selectedButtonStyle = gui.skin().button;
        selectedButtonStyle->background = selectedButtonStyle->hover_background;
    }
    switch (debugMenuState) {
        case 2:
            // The plug-in may have no live instance. The exit button is drawn regardless, so the
            // user can still get back to the main page.
            if (auto* events = VoxEvents::VoxEvents::Instance.get()) events->DrawDebugMenu(gui);
            DrawExitButton(gui);
            break;
        case 3:
            if (auto* analytics = Statlane::EventManager::Instance.get()) analytics->DrawDebugMenu(gui);
            DrawExitButton(gui);
            break;
        default:
            DrawMainPage(gui);
            break;
    }
}

// Lays out the menu in the right half of the screen and stores the cell size and rectangle that
// DrawExitButton() reuses. The menu state starts at 1, so this page is drawn before any plug-in
// page needs them. On a 1920 by 1080 screen with the default grid, dx is 320, dy is 135 and
// MenuRect is 960 wide and 675 high.
void CustomResourcesManager::DrawMainPage(platform::Gui& gui) {
    // Showing this page switches both debug modes on; the next PushOverrides() carries them to the
    // plug-ins.
    statlaneDebugMode = true;
    voxEventsDebugMode = true;
    const int w = gui.screen_width(), h = gui.screen_height();
    dx = w / (2 * gridX);
    dy = h / (gridY + 2);
    MenuRect = {static_cast<float>(w / 2), 0, static_cast<float>(gridX * dx), static_cast<float>(5 * dy)};
    platform::GuiStyle box = gui.skin().box;
    // The font follows the shorter side of the menu: 675 / 18 gives 37 after truncation.
    box.font_size = static_cast<int>(std::min(MenuRect.width, MenuRect.height) / 18);
    box.align = platform::Align::upper_left;
    gui.box(MenuRect, "Custom Code Debug Menu\nPlugin: Custom Code\nCurrent Position: Plugins", box);
    const float fdx = static_cast<float>(dx), fdy = static_cast<float>(dy);
    if (enableStatlane && gui.button({MenuRect.x, MenuRect.y + fdy, fdx, fdy}, "Statlane")) {
        debugMenuState = 3;
        Statlane::EventManager::ccDebugMenu = true;
    }
    if (enableVoxEvents && gui.button({MenuRect.x + fdx, MenuRect.y + fdy, fdx, fdy}, "VoxEvents")) {
        debugMenuState = 2;
        VoxEvents::VoxEvents::ccDebugMenu = true;
    }
    if (!enableStatlane && !enableVoxEvents) {
        platform::GuiStyle label = gui.skin().label;
        label.font_size = box.font_size;
        label.align = platform::Align::upper_center;
        gui.label({MenuRect.x, 2 * fdy, MenuRect.width, 4 * fdy}, "No compatible plugins enabled", label);
    }
}

void CustomResourcesManager::DrawExitButton(platform::Gui& gui) {
    const float fdx = static_cast<float>(dx), fdy = static_cast<float>(dy);
    // The bottom right cell of the menu. MenuRect.y is 0, so the height alone gives the lower
    // edge: with the 1920 by 1080 figures the button sits at 1600, 540.
    if (!gui.button({MenuRect.x + MenuRect.width - fdx, MenuRect.height - fdy, fdx, fdy}, "Exit")) return;
    if (debugMenuState == 2) {
        if (auto* events = VoxEvents::VoxEvents::Instance.get()) events->CloseDebugMenu();
    } else if (debugMenuState == 3) {
        if (auto* analytics = Statlane::EventManager::Instance.get()) analytics->CloseDebugMenu();
    }
    // The state returns to the main page even if the plug-in's instance has gone and there was
    // nothing to close.
    debugMenuState = 1;
}

void CustomResourcesManager::ResetForTests() {
    // A remaining instance would make the next bootstrap destroy its own object in awake().
    Instance.reset();
    isInit = isLoadScript = isLoading = false;
    EndInit = {};
    VoxLoggerConsole::customCodeEnable = false;
    VoxEvents::VoxEvents::customCodeEnable = false;
    Statlane::EventManager::customCodeEnable = false;
    CustomQualitySetup::customCodeEnable = false;
}
