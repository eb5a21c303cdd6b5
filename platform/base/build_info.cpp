/*
 * Answers what kind of build is running and its version text, from compile-time macros that a
 * setter or a setting can override at run time.
 */
#include "platform/base/build_info.h"

#include "platform/base/settings.h"

#ifndef MR_APP_VERSION
#define MR_APP_VERSION "0.0"
#endif
#ifndef MR_DEVELOPMENT_BUILD
#define MR_DEVELOPMENT_BUILD 1
#endif

namespace platform {
namespace {
bool development = MR_DEVELOPMENT_BUILD != 0;
}  // namespace

bool is_development_build() { return development; }
void set_development_build(bool on) { development = on; }

std::string app_version() { return settings::get_or("app_version", MR_APP_VERSION); }

}  // namespace platform
