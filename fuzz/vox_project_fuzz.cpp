// The readers of "vox_project.txt" and "vox_builds.txt" (sdk/foundation/vox_parse_json_config) on
// any text, chosen by the first byte; then the snapshots the rest of the SDK reads. A reader may
// throw std::exception only (its loader logs that as a reading error).
#include <exception>

#include "fuzz/fuzz_input.h"
#include "sdk/foundation/vox_parse_json_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    fuzz::Input in(data, size);
    const bool project = in.byte() & 1;
    const std::string text(in.rest_text());
    VoxParseJsonConfig::ResetForTests();
    try {
        if (project)
            VoxParseJsonConfig::ParseProject(text);
        else
            VoxParseJsonConfig::ParseBuilds(text);
    } catch (const std::exception&) {
        return 0;
    }
    if (project) {
        if (const auto info = VoxParseJsonConfig::GetVoxProjectInfo())
            for (const auto& language : info->availableLanguages)
                (void)VoxParseJsonConfig::IsValid(language, info->availableLanguages);
    } else if (const auto params = VoxParseJsonConfig::GetVoxBuildParams()) {
        (void)VoxParseJsonConfig::IsValid(params->platform, params->language);
    }
    return 0;
}
