#pragma once
// Where the program keeps the user's data (preferences, log file): the setting "data_dir" if set,
// else $XDG_DATA_HOME/mosaic-realm, else ~/.local/share/mosaic-realm. Created on first use.
#include <filesystem>

namespace platform {

std::filesystem::path user_data_dir();

}  // namespace platform
