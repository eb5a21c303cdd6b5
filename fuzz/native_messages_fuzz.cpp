// Every native message handler of VoxEvents (sdk/events) and of Statlane (sdk/analytics) on any
// argument: the scene is built once as the game builds it (the configuration read, the plug-ins
// started, the desktop native services), and each input is one message, chosen by its first byte,
// sent at once or posted and delivered in the next frame. A handler may not let anything escape.
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/base/settings.h"
#include "platform/core/engine.h"
#include "sdk/analytics/custom_analytics_sender.h"
#include "sdk/analytics/event_manager.h"
#include "sdk/events/ad.h"
#include "sdk/events/vox_events.h"
#include "sdk/foundation/vox_parse_json_config.h"

namespace {

// One row of the dispatch table: the object and method names that send_message and post_message
// are given. The pointers refer to string literals, so a row owns nothing and can be copied
// freely.
struct Receiver {
    const char* object;
    const char* method;
};

// The order of these rows decides which handler a first byte reaches, so adding or moving a row
// makes stored inputs hit other handlers. The last row names a method that is expected to be
// missing, to exercise the undelivered path.
const std::vector<Receiver>& receivers() {
    static const std::vector<Receiver> all{
        {"VoxEvents", "onAdEvent"},
        {"VoxEvents", "onPolicyHandler"},
        {"VoxEvents", "onShareHandler"},
        {"VoxEvents", "onInternetConnection"},
        {"VoxEvents", "onCrossClicked"},
        {"VoxEvents", "AdDisabledMessageHandler"},
        {"VoxEvents", "AdEnabledMessageHandler"},
        {"VoxEvents", "onInterstitialLoaded"},
        {"VoxEvents", "onInterstitialFailed"},
        {"VoxEvents", "CheckStatusPolicy"},
        {"EventManager", "RandomGenerate"},
        {"AnalyticsSender", "Send"},
        {"VoxEvents", "noSuchHandler"},
    };
    return all;
}

// Built on the first call and never deleted; later inputs get the same engine. State left by one
// message is therefore still there for the next, and a failure may depend on the inputs that ran
// before it.
platform::Engine& scene() {
    static platform::Engine* engine = [] {
        const auto& dir = fuzz::scratch_dir("messages");
        // Overwriting matters when the scratch folder still holds copies from an earlier run:
        // without that option copy_file would fail on an existing target.
        for (const char* name : {VoxParseJsonConfig::PROJECT_FILE_NAME, VoxParseJsonConfig::BUILDS_FILE_NAME})
            std::filesystem::copy_file(std::filesystem::path(MR_CONTENT_DIR) / "raw" / name, dir / name,
                                       std::filesystem::copy_options::overwrite_existing);
        VoxParseJsonConfig::configFolder = dir.string();
        platform::settings::set("prefs_file", (dir / "prefs.sqlite3").string());
        auto* e = new platform::Engine(std::make_unique<platform::SimClock>(1.0 / 60.0));
        for (const char* name : {"SceneCustomCode", "menu", "level"})
            e->register_scene(name, [](platform::Engine&) {});
        e->device().set_screen_size(1280, 720);
        e->load_scene("SceneCustomCode");
        {
            // The components and the sender's fields are set up while the batch is open, and its
            // scope closes before run_until starts waiting on them.
            platform::Engine::AwakeBatch batch(*e);
            e->create_object("EventsHolder").add_component<VoxEvents::VoxEvents>().AutoPause = true;
            e->create_object("EventManager").add_component<Statlane::EventManager>();
            auto& sender = e->create_object("AnalyticsSender").add_component<CustomEnableAnalyticsSender>();
            sender.eventName = "fuzz";
            sender.paramKeys = {"level"};
        }
        // Both conditions are needed, since the table addresses VoxEvents as well as EventManager.
        // Returning earlier would let the first inputs reach plug-ins that are still starting.
        if (!e->run_until([] { return VoxEvents::VoxEvents::isInit && static_cast<bool>(Statlane::EventManager::Instance); },
                          600))
            fuzz::broken("the plug-ins never started");
        VoxEvents::Ad::EnableCross(true);
        return e;
    }();
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    platform::Engine& engine = scene();
    fuzz::Input in(data, size);
    const std::uint8_t choice = in.byte();
    // The low seven bits pick the row and the top bit picks the way of delivery. With 13 rows,
    // 0x8c gives 12 % 13 = 12, so noSuchHandler is posted, while 0x0d gives 13 % 13 = 0, so
    // onAdEvent is sent at once.
    const Receiver& r = receivers()[(choice & 0x7f) % receivers().size()];
    const std::string argument(in.rest_text());
    if (choice & 0x80) {
        engine.post_message(r.object, r.method, argument);
    } else if (!engine.send_message(r.object, r.method, argument) && std::string(r.method) != "noSuchHandler") {
        fuzz::broken("a handler that no longer receives its messages");
    }
    // Stepping after the message lets a posted one be delivered within its own input, so that a
    // failure is blamed on the right bytes.
    engine.step();
    if (choice % 16 == 0) VoxEvents::Ad::UnlockCross();
    return 0;
}
