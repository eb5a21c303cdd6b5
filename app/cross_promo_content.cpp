/*
 * Builds the cross promotion window in code and connects it to the ad scheduler.
 * cross_promo_template() makes the window's tree: a dark cover, a box with the looping video, and
 * on the video a countdown and a close cross, with the sound and open buttons below.
 * add_cross_promo() puts the managers on a root object and gives them the same shared options as
 * the window, so both sides work on one set of settings. The remaining functions set the bottom
 * banner per screen and open a scheduler window by id, at once or when the menu appears.
 */
#include "app/cross_promo_content.h"

#include "app/offers_content.h"
#include "game/core_panel.h"
#include "platform/base/log.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/picture_loader.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/video/video_player.h"
#include "sdk/adsched/interstitial_buttons.h"
#include "sdk/adsched/interstitial_event_manager.h"
#include "sdk/adsched/interstitial_manager.h"

namespace app {

using namespace platform;
using namespace offers_ui;

namespace {

constexpr Color ink{0.16f, 0.18f, 0.24f, 1};
constexpr Vec2 video_size{960, 540};  // the banners are 16:9
constexpr float corner_inset = 80;     // the countdown's and the cross's centres from the video's corners

// An empty point at a corner of `video`, `corner` in fractions, moved inward by the inset.
GameObject& corner_anchor(Engine& e, const std::string& name, GameObject& video, Vec2 corner) {
    auto& o = create_ui_object(e, name, &video);
    auto& rt = rect_transform_of(o);
    rt.set_anchors(corner, corner);
    rt.set_pivot({0.5f, 0.5f});
    rt.set_size_delta({0, 0});
    // The sign turns the inset towards the middle: corner {0, 1}, the top left, gives {80, -80},
    // which is right and down.
    rt.set_anchored_position({corner.x < 0.5f ? corner_inset : -corner_inset,
                              corner.y < 0.5f ? corner_inset : -corner_inset});
    return o;
}

// Waits for the menu, then shows a window of the scheduler and goes.
class window_on_menu : public ComponentOf<window_on_menu> {
public:
    // Set after the component is added, so it is read in update() and not earlier.
    std::string id;
    void update() override {
        auto* panel = core_panel::Instance.get();
        // Tried again every frame until the menu is really visible and the scheduler is
        // initialised; before that there may be no window to find.
        if (!panel || !panel->menuPanel || !panel->menuPanel->active_in_hierarchy() || !InterstitialManager::isInited)
            return;
        if (!show_scheduler_window(id)) Log::instance().error("--show-window: the scheduler has no window \"" + id + "\"");
        // Reached whether or not the window was found, so an unknown id is logged once and not on
        // every frame.
        engine().destroy(game_object());
    }
};

}  // namespace

// Created on the first call and kept for the life of the process. Every caller gets the same three
// objects, so an option changed through one holder is seen by the others.
const cross_promo_options& cross_promo_assets() {
    static const cross_promo_options assets{std::make_shared<VideoOptions>(), std::make_shared<TimerOptions>(),
                                            std::make_shared<CrossOptions>()};
    return assets;
}

// Components are created from the outside in, because the inner ones take pointers to the outer:
// the window needs the player, and both corner users need the anchors on the video. The caller
// gets the window's root object.
GameObject& cross_promo_template(Engine& e, GameObject& parent, std::shared_ptr<InterstitialWindow> offer_popup) {
    const auto& options = cross_promo_assets();
    auto& w = cover(e, cross_promo_window_id, parent);
    w.add_component<window_captions>();
    w.add_component<Image>().set_color({0, 0, 0, 0.85f});  // the game stands still behind it and takes no taps
    w.add_component<AdsEnableBlock>();
    w.add_component<OfferController>();
    w.add_component<BottomBannerManager>().bottomBannerOnEnable = BottomBannerOnEnable::Hide;
    auto& videos = w.add_component<CrossPromoVideoManager>();
    videos.bannersInfo = LoadBannerInfos(e.resources());
    videos.videoOptions = options.video;

    auto& box = widget(e, "box", w, {0.5f, 0.5f}, {1020, 900});
    picture_image(e, box, "button", {0.12f, 0.13f, 0.2f, 0.97f}).set_type(Image::Type::sliced);
    caption(e, "title", box, {0.5f, 0.9f}, {960, 110}, "cross promo title", 60);

    // In the 900-high box the centre is at 468, so the video spans 198 to 738, between the title
    // centred at 810 and the buttons centred at 90.
    auto& video = widget(e, "video", box, {0.5f, 0.52f}, video_size);
    video.add_component<RawImage>().set_raycast_target(false);
    auto& player = video.add_component<VideoPlayer>();
    // A video shorter than the countdown starts again instead of ending before the cross appears.
    player.set_looping(true);
    auto& window = w.add_component<CrossPromoWindow>();
    window.crossPromoVideoManager = &videos;
    window.videoPlayer = &player;

    // The order is top left, top right, bottom left, bottom right, and set_anchors reads it by
    // index, so the two must change together.
    GameObject* corners[4] = {&corner_anchor(e, "topLeft", video, {0, 1}), &corner_anchor(e, "topRight", video, {1, 1}),
                              &corner_anchor(e, "bottomLeft", video, {0, 0}),
                              &corner_anchor(e, "bottomRight", video, {1, 0})};
    // Serves the timer and the cross alike, since both position components are an ElementPosition
    // with the same four corners.
    const auto set_anchors = [&](ElementPosition& p) {
        p.topLeft = corners[0];
        p.topRight = corners[1];
        p.bottomLeft = corners[2];
        p.bottomRight = corners[3];
    };

    // the countdown: a ring emptying itself around the seconds left
    auto& timer = widget(e, "timer", video, {0, 1}, {120, 120});
    // Covers the whole countdown, including the seconds text, whose own raycast flag is not
    // switched off below.
    timer.add_component<CanvasGroup>().set_blocks_raycasts(false);
    auto& ring_back = cover(e, "ringBack", timer);
    picture_image(e, ring_back, "disc", {0, 0, 0, 0.6f}).set_raycast_target(false);
    auto& ring = cover(e, "filler", timer);
    auto& filler = picture_image(e, ring, "disc", {0.3f, 0.85f, 0.4f, 0.95f});
    filler.set_type(Image::Type::filled);
    filler.set_fill_method(Image::FillMethod::radial_360);
    filler.set_fill_origin(2);  // from the top
    filler.set_raycast_target(false);
    auto& seconds = caption(e, "text", timer, {0.5f, 0.5f}, {120, 120}, "", 56);
    auto& countdown = timer.add_component<CrossPromoTimerManager>();
    countdown.timerOptions = options.timer;
    countdown.timerText = &seconds;
    countdown.timerFillerText = &filler;
    set_anchors(timer.add_component<TimerElementPosition>());
    // Fetched again because the line above passed the new component straight to set_anchors and
    // kept no name for it.
    timer.get_component<TimerElementPosition>()->timerOptions = options.timer;

    // the close cross: hidden and inert until the countdown is over
    auto& cross = widget(e, "cross", video, {1, 1}, {110, 110});
    picture_image(e, cross, "disc", {0, 0, 0, 0.6f});  // the cross stays visible over a light video
    cross.add_component<Button>();
    auto& x = widget(e, "x", cross, {0.5f, 0.5f}, {80, 80});
    picture_image(e, x, "close").set_raycast_target(false);
    auto& cross_group = cross.add_component<CanvasGroup>();
    // Alpha alone would only hide the cross; without the two flags below, an invisible button
    // would still take taps.
    cross_group.set_alpha(0);
    cross_group.set_interactable(false);
    cross_group.set_blocks_raycasts(false);
    auto& place = cross.add_component<CrossElementPosition>();
    set_anchors(place);
    place.crossOptions = options.cross;
    auto& closer = cross.add_component<CrossPromoCrossManager>();
    // The cross needs the timer's options as well as its own, because it may appear only when the
    // countdown is over.
    closer.timerOptions = options.timer;
    closer.crossOptions = options.cross;
    // The last use of the parameter, which is empty after the move.
    closer.offerPopupWindow = std::move(offer_popup);

    // the video's sound
    auto& sound = widget(e, "soundBtn", box, {0.12f, 0.1f}, {110, 110});
    // Gets no picture here; the on and off pictures go to the sound settings component on the same
    // object.
    sound.add_component<Image>();
    auto& sound_settings = sound.add_component<CrossPromoSoundSettings>();
    sound_settings.videoPlayer = &player;
    sound_settings.soundOn = load_picture(e.resources(), "sound");
    sound_settings.soundOff = load_picture(e.resources(), "sound_off");
    // The handler sits on the same object as the button, so neither outlives the other.
    sound.add_component<Button>().on_click.bind(sound_settings, &CrossPromoSoundSettings::SoundSwitch);
    rect_transform_of(sound).set_size_delta({110, 110});

    // the promoted page
    auto& open = widget(e, "openBtn", box, {0.58f, 0.1f}, {560, 120});
    picture_image(e, open, "button", {0.3f, 0.85f, 0.4f, 1}).set_type(Image::Type::sliced);
    open.add_component<Button>().on_click.bind(window, &CrossPromoWindow::DownloadApplication);
    caption(e, "label", open, {0.5f, 0.5f}, {540, 120}, "cross promo open", 48, ink);
    return w;
}

void add_cross_promo(Engine&, GameObject& root, const std::vector<InterstitialDataPtr>& records) {
    const auto& options = cross_promo_assets();
    auto& acs = root.add_component<AcsCrossPromoManager>();
    acs.videoOptions = options.video;
    acs.timerOptions = options.timer;
    acs.crossOptions = options.cross;
    auto& manager = root.add_component<CrossPromoManager>();
    // The records must not be null, as each one is dereferenced. There is no break, so the last of
    // several matches wins, and without a match the field stays as it was created, which the test
    // below checks.
    for (const auto& r : records)
        if (r->Id() == cross_promo_record_id) manager.crossPromoInterstitialData = r;
    // the native banner's own cross opens the window, the level paused
    auto& offer = root.add_component<BottomBannerCrossOffer>();
    if (manager.crossPromoInterstitialData) offer.interstitialWindow = manager.crossPromoInterstitialData->interstitialWindow;
}

// The settings screen asks for the banner to be hidden, as the promotion window does; the menu and
// the winner screen ask for it to be shown.
void bottom_banner_screens(GameObject& menu, GameObject& settings, GameObject& winner) {
    menu.add_component<BottomBannerManager>().bottomBannerOnEnable = BottomBannerOnEnable::Show;
    settings.add_component<BottomBannerManager>().bottomBannerOnEnable = BottomBannerOnEnable::Hide;
    winner.add_component<BottomBannerManager>().bottomBannerOnEnable = BottomBannerOnEnable::Show;
}

// Accepts the id of a record or of its window and opens the first match in the container's order.
// Records without data or without a window are passed over. It returns false when the container
// does not exist yet or nothing matches, so a caller at start-up has to wait, as window_on_menu
// does.
bool show_scheduler_window(const std::string& id) {
    auto* container = InterstitialContainer::Instance.get();
    if (!container) return false;
    for (const auto& data : container->interstitialDatas) {
        if (!data || !data->interstitialWindow) continue;
        if (data->Id() == id || data->interstitialWindow->id == id) {
            data->interstitialWindow->ActivateInterstitialWindow(true);
            return true;
        }
    }
    return false;
}

void show_window_on_menu(Engine& e, const std::string& id) {
    auto& o = e.create_object("showWindowOnMenu");
    // The request is made before the menu scene is open, so the object must survive the scene
    // changes on the way; it destroys itself once it has tried.
    e.dont_destroy_on_load(o);
    o.add_component<window_on_menu>().id = id;
}

}  // namespace app
