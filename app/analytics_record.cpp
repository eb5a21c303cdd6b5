/*
 * Installs the recording bridge around the host's own and hands back a reference to it.
 */
#include "app/analytics_record.h"

namespace app {

AnalyticsRecord& record_analytics() {
    auto& bridge = Statlane::NativeBridge::Use(
        std::make_unique<AnalyticsRecord>(Statlane::NativeBridge::CreateForHost()));
    return static_cast<AnalyticsRecord&>(bridge);
}

}  // namespace app
