#pragma once
// What kind of build this is. A development build (the default; configure with
// -DMR_DEVELOPMENT_BUILD=OFF for a release build) shows the developers' overlays, such as the
// quality decision at the top left.
#include <string>

namespace platform {

bool is_development_build();
// Tests pose as the other kind of build; the program never calls this.
void set_development_build(bool on);

// The application's version text (the project's version, "0.1"). The setting "app_version"
// (MR_APP_VERSION) stands in for it, so that a run can pose as an updated application.
std::string app_version();

}  // namespace platform
