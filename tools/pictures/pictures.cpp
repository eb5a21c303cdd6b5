/*
 * Keeps the table of pictures and turns its entries into files. Each entry ties a name and a pixel
 * size to a drawing function; drawing one makes a canvas of that size and hands it to the
 * function, and writing encodes the result as a PNG. Entries with a border also get a small slice
 * file beside the image. Writing follows the order of the list it is given and ends at the first
 * picture that fails.
 */
#include "tools/pictures/pictures.h"

#include <fstream>
#include <system_error>

namespace pictures {

const std::vector<PictureDef>& catalogue() {
    // Built once, on the first call, and not changed afterwards, so the pointers find_picture
    // hands out stay valid until the program ends.
    static const std::vector<PictureDef> all{
        {"card_0", 512, 768, draw_card_spring, {}},
        {"card_1", 512, 768, draw_card_summer, {}},
        {"card_2", 512, 768, draw_card_autumn, {}},
        {"card_3", 512, 768, draw_card_winter, {}},
        {"card_4", 512, 768, draw_card_france, {}},
        {"card_5", 512, 768, draw_card_england, {}},
        {"card_6", 512, 768, draw_card_germany, {}},
        {"card_7", 512, 768, draw_card_japan, {}},
        {"card_8", 512, 768, draw_card_coming_soon, {}},
        {"play", 128, 128, draw_play, {}},
        {"pause", 128, 128, draw_pause, {}},
        {"home", 128, 128, draw_home, {}},
        {"replay", 128, 128, draw_replay, {}},
        {"settings", 128, 128, draw_settings, {}},
        {"close", 128, 128, draw_close, {}},
        {"continue_video", 128, 128, draw_continue_video, {}},
        {"vibrate", 128, 128, draw_vibrate, {}},
        {"music", 128, 128, draw_music, {}},
        {"sound", 128, 128, draw_sound, {}},
        {"volume", 128, 128, draw_volume, {}},
        {"button", 96, 96, draw_button, std::array<int, 4>{36, 36, 36, 36}},
        {"switch_off", 200, 100, draw_switch_off, {}},
        {"switch_on", 200, 100, draw_switch_on, {}},
        {"home_win", 150, 150, draw_home_win, {}},
        {"home_lose", 150, 150, draw_home_lose, {}},
        {"rotate_win", 300, 300, draw_rotate_win, {}},
        {"rotate_lose", 300, 300, draw_rotate_lose, {}},
        {"slider_track", 64, 32, draw_slider_track, std::array<int, 4>{16, 15, 16, 15}},
        {"slider_handle", 64, 64, draw_slider_handle, {}},
        {"water", 256, 256, draw_water, {}},
        {"tile", 128, 128, draw_tile, std::array<int, 4>{12, 12, 12, 12}},
        {"share", 128, 128, draw_share, {}},
        {"share_no_internet", 400, 250, draw_share_no_internet, {}},
    };
    return all;
}

// Compares whole names, case included; an unknown name gives null, which the caller has to check
// for.
const PictureDef* find_picture(const std::string& name) {
    for (const auto& def : catalogue())
        if (def.name == name) return &def;
    return nullptr;
}

Canvas draw(const PictureDef& def) {
    // The canvas starts fully transparent, so whatever the drawing function leaves alone stays
    // see-through.
    Canvas canvas(def.width, def.height);
    def.draw(canvas);
    return canvas;
}

std::vector<Written> write_pictures(const std::vector<PictureDef>& defs, const std::filesystem::path& content,
                                    std::string& error) {
    const auto folder = content / "pictures";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make " + folder.string() + ": " + ec.message();
        return {};
    }
    std::vector<Written> out;
    for (const auto& def : defs) {
        const auto file = folder / (def.name + ".png");
        // On failure the result still lists the pictures finished before this one, and their files
        // stay on disk.
        if (!draw(def).write_png(file.string(), error)) return out;
        const auto slice_file = folder / (def.name + ".slice.txt");
        if (def.slice) {
            // The border is written in its stored order: slider_track gives the line "16 15 16
            // 15".
            const auto& s = *def.slice;
            std::ofstream(slice_file, std::ios::binary)
                << s[0] << ' ' << s[1] << ' ' << s[2] << ' ' << s[3] << '\n';
        } else {
            std::filesystem::remove(slice_file, ec);  // a picture no longer sliced loses its old border
        }
        out.push_back({def.name, def.width, def.height, std::filesystem::file_size(file, ec)});
    }
    return out;
}

}  // namespace pictures
