#pragma once
// The game's own pictures: every one drawn by code into content/pictures/NAME.png, with a slice
// file NAME.slice.txt ("left bottom right top", pixels) beside the ones shown 9-sliced.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/pictures/raster.h"

namespace pictures {

struct PictureDef {
    std::string name;
    int width = 0, height = 0;  // pixels
    void (*draw)(Canvas&) = nullptr;
    std::optional<std::array<int, 4>> slice;  // left, bottom, right, top; none: not sliced
};

// Cards (card_0 ... card_8), buttons, icons, switches, the end-of-run pictures, water and tile.
const std::vector<PictureDef>& catalogue();
const PictureDef* find_picture(const std::string& name);

Canvas draw(const PictureDef& def);

struct Written {
    std::string name;
    int width = 0, height = 0;
    std::uintmax_t bytes = 0;  // of the PNG file
};
// Writes `defs` into `content`/pictures (made if missing); stops at the first failure, with `error`.
std::vector<Written> write_pictures(const std::vector<PictureDef>& defs, const std::filesystem::path& content,
                                    std::string& error);

// Drawing functions, by group (cards.cpp, icons.cpp).
void draw_card_spring(Canvas&);
void draw_card_summer(Canvas&);
void draw_card_autumn(Canvas&);
void draw_card_winter(Canvas&);
void draw_card_france(Canvas&);
void draw_card_england(Canvas&);
void draw_card_germany(Canvas&);
void draw_card_japan(Canvas&);
void draw_card_coming_soon(Canvas&);

void draw_play(Canvas&);
void draw_pause(Canvas&);
void draw_home(Canvas&);
void draw_replay(Canvas&);
void draw_settings(Canvas&);
void draw_close(Canvas&);
void draw_continue_video(Canvas&);
void draw_vibrate(Canvas&);
void draw_music(Canvas&);
void draw_sound(Canvas&);
void draw_volume(Canvas&);
void draw_button(Canvas&);
void draw_switch_off(Canvas&);
void draw_switch_on(Canvas&);
void draw_home_win(Canvas&);
void draw_home_lose(Canvas&);
void draw_rotate_win(Canvas&);
void draw_rotate_lose(Canvas&);
void draw_slider_track(Canvas&);
void draw_slider_handle(Canvas&);
void draw_water(Canvas&);
void draw_tile(Canvas&);
void draw_share(Canvas&);              // share.cpp
void draw_share_no_internet(Canvas&);  // share.cpp

}  // namespace pictures
