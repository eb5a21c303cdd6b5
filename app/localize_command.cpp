#include "app/localize_command.h"

#include <memory>

#include "frontend/localizator.h"
#include "platform/core/engine.h"
#include "platform/device/device_types.h"
#include "platform/resources/resources.h"
#include "sdk/foundation/vox_parse_json_config.h"

namespace app {
namespace {

std::string known_language_names() {
    std::string names;
    for (int i = 0; i <= static_cast<int>(platform::Language::unknown); ++i) {
        if (!names.empty()) names += ", ";
        names += platform::language_name(static_cast<platform::Language>(i));
    }
    return names;
}

}  // namespace

int run_localize(const LocalizeRequest& request, std::ostream& out, std::ostream& err) {
    std::optional<platform::Language> language;
    if (request.language) {
        language = platform::language_from_name(*request.language);
        if (!language) {
            err << "unknown language \"" << *request.language
                << "\"; the names are: " << known_language_names() << "\n";
            return 2;
        }
    }

    platform::Engine engine(std::make_unique<platform::SimClock>());
    try {
        for (const auto& dir : request.content_dirs) engine.resources().add_folder(dir);
    } catch (const platform::ResourceError& e) {
        err << e.what() << "\n";
        return 2;
    }
    if (language) engine.device().set_language(*language);

    // The project's languages come from its configuration, as in the game; when the reader cannot
    // finish (it quits on a broken file), the table still answers through the device language.
    bool configured = false;
    VoxParseJsonConfig::WaitForConfig([&configured] { configured = true; });
    engine.run_until([&] { return configured || engine.quit_requested(); }, 600);

    Localizator::Init();  // read from this engine's content, also when an earlier run read the table
    out << Localizator::GetString(request.key) << "\n";
    return Localizator::HasString(request.key) ? 0 : 1;
}

}  // namespace app
