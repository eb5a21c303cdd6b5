#include "app/offers_content.h"

#include "frontend/carousel/block_view.h"
#include "frontend/carousel/re_center_cards.h"
#include "frontend/carousel/scroll_my_new.h"
#include "frontend/localizator.h"
#include "frontend/localize_ui_text.h"
#include "game/core_panel.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/picture_loader.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "sdk/adsched/acs_info_manager.h"
#include "sdk/adsched/acs_parse_data.h"
#include "sdk/adsched/cycle_ads_window.h"
#include "sdk/adsched/interstitial_buttons.h"
#include "sdk/adsched/interstitial_manager.h"
#include "sdk/adsched/interstitial_window_controller.h"
#include "sdk/adsched/marks.h"
#include "sdk/adsched/offer_analytics.h"

namespace app {

using namespace platform;

namespace {

constexpr Color ink{0.16f, 0.18f, 0.24f, 1};
constexpr int offered_card = 7;  // the level the offer window shows: Japan

GameObject& widget(Engine& e, const std::string& name, GameObject& parent, Vec2 where, Vec2 size) {
    auto& o = create_ui_object(e, name, &parent);
    auto& rt = rect_transform_of(o);
    rt.set_anchors(where, where);
    rt.set_size_delta(size);
    return o;
}

GameObject& cover(Engine& e, const std::string& name, GameObject& parent) {
    auto& o = create_ui_object(e, name, &parent);
    rect_transform_of(o).set_anchors({0, 0}, {1, 1});
    return o;
}

Image& picture_image(Engine& e, GameObject& o, const std::string& picture, Color tint = {1, 1, 1, 1}) {
    auto& img = o.add_component<Image>();
    img.set_color(tint);
    img.set_picture(load_picture(e.resources(), picture));
    return img;
}

// A text in the device's language: the localization table's text of `key`.
Text& caption(Engine& e, const std::string& name, GameObject& parent, Vec2 where, Vec2 size,
              const std::string& key, int font_size, Color color = {1, 1, 1, 1}) {
    auto& t = widget(e, name, parent, where, size).add_component<Text>();
    t.set_text(key.empty() ? "" : "[" + key + "]");
    t.set_font_size(font_size);
    t.set_alignment(TextAnchor::middle_center);
    t.set_color(color);
    t.set_raycast_target(false);
    if (!key.empty()) t.game_object().add_component<LocalizeUIText>();
    return t;
}

// On a window's root: the copy of a template puts its captions in the device's language as it is
// made, so the window never shows its keys in the frame in which it opens.
class window_captions : public ComponentOf<window_captions> {
public:
    void awake() override {
        if (!Localizator::isInited) Localizator::Init();
        for (auto* caption : game_object().get_components_in_children<LocalizeUIText>(true)) {
            caption->text = caption->game_object().get_component<Text>();  // it takes it when it wakes, later
            caption->localize();
        }
    }
};

// The offer's own part: its action takes the player to the offered level and starts it, from
// wherever the offer came (the menu, the settings panel over it, or a run that Replay began).
class level_offer : public ComponentOf<level_offer> {
public:
    void choose() {
        auto* panel = core_panel::Instance.get();
        auto* canvas = engine().find("Canvas");
        auto* carousel = canvas ? canvas->get_component<scroll_myNew>() : nullptr;
        if (!panel || !carousel) return;
        if (panel->_settingsPanel && panel->_settingsPanel->active_self()) panel->openSettings(false);
        if (!panel->menuPanel || !panel->menuPanel->active_in_hierarchy()) panel->homeBtn();
        carousel->minButtonNum = offered_card;  // the strip on the offered card at once
        carousel->_lostCard();
        carousel->_curLevel = -1;  // its number and the catalogue follow at the next frame, as after a swipe
        // the carousel runs the wait: this window closes with the click, which would stop it
        carousel->start_routine(play_when_chosen(*carousel, *panel));
    }

private:
    static Routine play_when_chosen(scroll_myNew& carousel, core_panel& panel) {
        const std::function<bool()> chosen = [&carousel] { return carousel._curLevel == offered_card; };
        co_await wait_until_fn(chosen);
        panel._whatLevel(offered_card);
    }
};

// The host's native interstitial: the window only holds the ad's place (the host draws it) and
// closes with it; while the ad loads the player sees a dimmed screen with a note.
GameObject& native_ad_template(Engine& e, GameObject& parent, const InterstitialDataPtr& data) {
    auto& w = cover(e, native_ad_window_id, parent);
    w.add_component<window_captions>();
    auto& dim = cover(e, "dim", w);
    auto& dim_image = dim.add_component<Image>();
    dim_image.set_color({0, 0, 0, 0.35f});
    dim_image.set_raycast_target(false);
    caption(e, "note", w, {0.5f, 0.5f}, {900, 120}, "advertisement", 48);
    w.add_component<CycleAdsWindow>().interstitialData = data;
    return w;
}

// An offer of our own: the offered level's card, a title and a line, "Play" (its text from the
// configuration's button texts) and a close button; both start the offer's cool-down.
GameObject& level_offer_template(Engine& e, GameObject& parent, const InterstitialDataPtr& data) {
    auto& w = cover(e, level_offer_window_id, parent);
    w.add_component<window_captions>();
    auto& back = w.add_component<Image>();
    back.set_color({0, 0, 0, 0.8f});  // the game stands still behind it and takes no taps
    w.add_component<AdsEnableBlock>();
    auto& offer = w.add_component<level_offer>();
    auto& box = widget(e, "box", w, {0.5f, 0.5f}, {900, 1300});
    auto& box_image = picture_image(e, box, "button", {0.12f, 0.13f, 0.2f, 0.97f});
    box_image.set_type(Image::Type::sliced);
    caption(e, "title", box, {0.5f, 0.9f}, {820, 130}, "offer title", 72);
    auto& card = widget(e, "card", box, {0.5f, 0.56f}, {420, 630});
    picture_image(e, card, "card_" + std::to_string(offered_card)).set_raycast_target(false);
    caption(e, "line", box, {0.5f, 0.26f}, {820, 110}, "offer line", 44);

    auto& play = widget(e, "playBtn", box, {0.5f, 0.12f}, {460, 140});
    picture_image(e, play, "button", {0.3f, 0.85f, 0.4f, 1}).set_type(Image::Type::sliced);
    auto& play_button = play.add_component<Button>();
    play_button.on_click.bind(offer, &level_offer::choose);
    auto& play_text = caption(e, "label", play, {0.5f, 0.5f}, {440, 140}, "Play", 56, ink);
    // the configuration's text wins over the table's when it has one for this interstitial
    play_text.game_object().add_component<OfferButtonText>().interstitialData = data;
    auto& close = widget(e, "closeBtn", box, {0.92f, 0.95f}, {110, 110});
    picture_image(e, close, "close");
    close.add_component<Button>();
    for (GameObject* b : {&play, &close}) {
        auto& closer = b->add_component<InterstitialButton>();
        closer.interstitialWindow = data->interstitialWindow;
        closer.interstitialAction = InterstitialAction::Close;
        b->add_component<TimeButton>().interstitialData = data;
    }
    return w;
}

}  // namespace

GameObject& make_offers(Engine& e) {
    if (auto* live = InterstitialManager::Instance.get()) return live->game_object();
    Engine::AwakeBatch batch(e);  // wired before anything wakes
    auto& root = create_ui_object(e, "InterstitialManager");
    root.add_component<Canvas>().set_sort_order(10);  // above the menu

    // the windows the records name, their templates kept inactive
    auto& templates = create_ui_object(e, "templates", &root);
    templates.set_active(false);
    std::map<std::string, std::shared_ptr<InterstitialWindow>> windows;
    for (const char* id : {native_ad_window_id, level_offer_window_id}) {
        auto w = std::make_shared<InterstitialWindow>();
        w->id = id;
        windows[id] = w;
    }
    auto records = LoadInterstitialDatas(e.resources(), "ScriptableObject/Interstitial", windows);
    for (const auto& data : records) {
        if (!data->interstitialWindow || data->interstitialWindow->window) continue;
        const std::string& id = data->interstitialWindow->id;
        data->interstitialWindow->window = id == native_ad_window_id
                                               ? &native_ad_template(e, templates, data)
                                               : &level_offer_template(e, templates, data);
    }

    auto& source = root.add_component<AcsInfoManager>();
    source.local = false;  // the configuration server's answer, else the stored one, else the shipped file
    source.interstitialData = records;
    root.add_component<InterstitialManager>();
    root.add_component<InterstitialContainer>().interstitialDatas = records;
    root.add_component<OfferAnalytics>();
    // the overlay of delayed marks: a dimmed screen that takes every tap for a moment
    auto& block = cover(e, "block", root);
    block.add_component<BlockManager>().duration = pause_menu_mark_delay + 0.5f;
    auto& view = cover(e, "view", block);
    view.add_component<Image>().set_color({0, 0, 0, 0.5f});
    caption(e, "wait", view, {0.5f, 0.5f}, {900, 120}, "one moment", 56);
    view.set_active(false);
    block.add_component<BlockView>().view = &view;
    // the windows above the overlay: a window a delayed mark opens takes the taps at once
    cover(e, "windows", root).add_component<InterstitialWindowController>();
    return root;
}

void mark_button(GameObject& button, int index, float delay) {
    auto& mark = button.add_component<ButtonMark>();
    mark.index = index;
    mark.delay = delay;
}

void place_button(Engine& e, GameObject& parent, Vec2 where) {
    auto& o = widget(e, "offersBtn", parent, where, {500, 120});
    picture_image(e, o, "button", {0.95f, 0.95f, 0.95f, 0.9f}).set_type(Image::Type::sliced);
    o.add_component<Button>();
    caption(e, "offersBtn label", o, {0.5f, 0.5f}, {480, 120}, "more levels", 48, ink);
    auto& place = o.add_component<InterstitialPlaceButton>();
    place.interstitialPlaceId = offers_place_settings;
    if (auto* container = InterstitialContainer::Instance.get())
        for (const auto& data : container->interstitialDatas)
            if (data->interstitialWindow && data->interstitialWindow->id == level_offer_window_id)
                place.interstitialWindow = data->interstitialWindow;
}

}  // namespace app
