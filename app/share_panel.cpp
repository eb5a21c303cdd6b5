#include "app/share_panel.h"

#include "app/boot_scenes.h"
#include "app/timing_settings.h"

#include "frontend/nu_loading_label.h"
#include "frontend/views/picture_shape_fitter.h"
#include "frontend/views/missing_image_color.h"
#include "frontend/views/nu_rotator.h"
#include "game/core_panel.h"
#include "platform/ui/image.h"
#include "platform/ui/picture_loader.h"
#include "platform/ui/ratio_fitter.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"

namespace app {

using namespace platform;

int share_description_for(int progress_percent) {
    if (progress_percent >= 100) return 3;
    return progress_percent >= 50 ? 2 : 1;
}

std::string share_files_url(const std::string& server) {
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + share_manager::SHARE_PATH;
}

namespace {

// The picture shown when the preview cannot be had; a texture of its size without pixels when the
// file is missing, so the panel still lays out.
std::shared_ptr<const Texture> no_internet_picture(Resources& resources) {
    if (auto t = load_texture(resources, "share_no_internet")) return t;
    auto t = std::make_shared<Texture>();
    t->name = "share_no_internet";
    t->width = 400;
    t->height = 250;
    return t;
}

}  // namespace

share_manager& build_share_panel(Engine& e, GameObject& canvas, GameObject& end_set, const panel_kit& kit) {
    auto& panel = kit.cover(canvas, "_sharePanel");
    auto& backdrop = kit.cover(panel, "backdrop");
    backdrop.add_component<Image>().set_color({0.03f, 0.03f, 0.08f, 0.94f});
    // its rows as on an upright screen, also on a landscape one
    panel.add_component<upright_panel>().backdrop = &rect_transform_of(backdrop);
    auto& share = panel.add_component<share_manager>();
    share.URL = share_files_url(studio_server());
    share.linkAppStore = "https://mosaicrealm.example/ios";
    share.linkGooglePlay = "https://mosaicrealm.example/android";
    share.ImageNoInternet = no_internet_picture(e.resources());

    kit.caption(panel, "shareTitle", {0.5f, 0.88f}, {900, 140}, "share", 90);
    // the preview keeps the picture's shape inside its frame
    auto& frame = kit.place(panel, "previewFrame", {0.5f, 0.62f}, {820, 520});
    // a frame without a picture: a faint rectangle rather than a white one
    frame.add_component<Image>();
    frame.add_component<MissingImageColor>().color = {1, 1, 1, 0.06f};
    auto& preview = kit.cover(frame, "shareImage");
    auto& raw = preview.add_component<RawImage>();
    raw.set_raycast_target(false);
    raw.set_color({1, 1, 1, 0});
    auto& fit = preview.add_component<AspectRatioFitter>();
    fit.set_mode(AspectRatioFitter::Mode::fit_in_parent);
    share.shareImage = &raw;

    auto& lock = kit.cover(frame, "_lockPanel");
    lock.add_component<Image>().set_color({0, 0, 0, 0.5f});
    auto& spinner = kit.place(lock, "spinner", {0.5f, 0.58f}, {110, 110});
    auto& wheel = spinner.add_component<Image>();
    wheel.set_picture(load_picture(e.resources(), "rotate_win"));
    wheel.set_preserve_aspect(true);
    wheel.set_raycast_target(false);
    spinner.add_component<AspectRatioFitter>().set_mode(AspectRatioFitter::Mode::height_controls_width);
    spinner.add_component<AspectRatioHelper>();  // the wheel keeps its picture's shape
    spinner.add_component<NURotator>().SpeedVector = {0, 0, -180};
    auto& waiting = kit.caption(lock, "loadingLabel", {0.5f, 0.3f}, {420, 80}, "loading", 48);
    waiting.set_alignment(TextAnchor::middle_left);
    rect_transform_of(waiting.game_object()).set_anchored_position({60, 0});
    waiting.game_object().add_component<NULoadingLabel>();
    lock.set_active(false);
    share._lockPanel = &lock;

    auto& description = kit.place(panel, "_description", {0.5f, 0.39f}, {940, 200});
    auto& text = description.add_component<Text>();
    text.set_font_size(50);
    text.set_alignment(TextAnchor::middle_center);
    text.set_raycast_target(false);
    share._description = &text;

    // the networks' names are their own in every language (the tables say so)
    const auto network_button = [&](const std::string& name, float x, const std::string& network,
                                    void (share_manager::*start)()) {
        kit.button(panel, name, {x, 0.22f}, {400, 140}, network, share,
                   [start](Component& c) { (static_cast<share_manager&>(c).*start)(); });
    };
    network_button("facebookBtn", 0.28f, "Facebook", &share_manager::_shareToFaceBook);
    network_button("twitterBtn", 0.72f, "Twitter", &share_manager::_shareToTwitter);
    kit.button(panel, "closeShareBtn", {0.5f, 0.08f}, {400, 140}, "close", share,
               [](Component& c) { c.game_object().set_active(false); });
    panel.set_active(false);

    // on the end-of-run panel, top right: the share of the run just ended
    auto& open = kit.button(end_set, "shareBtn", {0.78f, 0.945f}, {420, 110}, "share", share, [](Component& c) {
        auto& s = static_cast<share_manager&>(c);
        s.game_object().set_active(true);
        const auto* level = core_panel::Instance ? core_panel::Instance->_currentLvl.get() : nullptr;
        s._loadImageForShare(share_description_for(level ? level->_progressInt : 0));
    });
    kit.icon(open.game_object(), "share", {0.13f, 0.5f}, 64);
    return share;
}

}  // namespace app
