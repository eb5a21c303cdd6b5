/*
 * Tries each source for the data folder in turn, treating an empty value as unset, with the
 * system's temporary folder as the last resort.
 */
#include "platform/base/paths.h"

#include <cstdlib>
#include <system_error>

#include "platform/base/settings.h"

namespace platform {

std::filesystem::path user_data_dir() {
    std::filesystem::path dir;
    if (auto v = settings::get("data_dir"); v && !v->empty()) {
        dir = *v;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        dir = std::filesystem::path(xdg) / "mosaic-realm";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = std::filesystem::path(home) / ".local" / "share" / "mosaic-realm";
    } else {
        dir = std::filesystem::temp_directory_path() / "mosaic-realm";
    }
    std::error_code ec;
    // The error code keeps a failed creation from throwing; the path is returned either way.
    std::filesystem::create_directories(dir, ec);
    return dir;
}

}  // namespace platform
