#pragma once
// The share files of the studio's file server, drawn by code: for every level folder and each
// description n (1 to 3) a preview "icon<n>.png", a picture "<n>.png" and a page "h_<n>.html" that
// shows the picture (its Open Graph tags name it, for networks that read the page). PNGs are 8-bit
// RGBA, the format the game's share panel takes.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/pictures/raster.h"

namespace pictures {

// The level folders, by card index (the order of the game's share panel).
inline constexpr std::array<const char*, 19> share_folders{
    "Spring", "Summer", "France", "England", "Germany", "Japan", "Autumn", "Winter", "Australia", "Brasil",
    "China",  "Egypt",  "India",  "Italy",   "Korea",   "Mexico", "Russia", "Turkey", "USA"};

// A share picture of folder `folder` (an index of share_folders) for description `n`: the level's
// path of tiles over its colour, with n stars.
void draw_share_picture(Canvas& c, int folder, int n);

struct ShareSite {
    int files = 0;
    std::uintmax_t bytes = 0;
};
// Writes every folder's files under `share_dir` (made if missing); stops at the first failure,
// with `error`.
ShareSite write_share_site(const std::filesystem::path& share_dir, std::string& error);

}  // namespace pictures
