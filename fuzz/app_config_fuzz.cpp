// "app_config.json" (sdk/adsched/gcc_static_data) on any text: the providers, the options and the
// server domains read, or the file refused, and the request body built from what was read.
#include "fuzz/fuzz_input.h"
#include "sdk/adsched/gcc_configs_handler.h"
#include "sdk/adsched/gcc_static_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    GCCStaticData::Reset();
    const bool read = GCCStaticData::parse_app_config_text(std::string(reinterpret_cast<const char*>(data), size));
    if (read) {
        if (GCCStaticData::main_acs_domain.empty() && size == 0) fuzz::broken("an empty file read as a configuration");
        (void)GCCconfigsHandler::RequestBody("test", "00000000-0000-0000-0000-000000000000",
                                             GCCStaticData::options_acs);
    }
    return 0;
}
