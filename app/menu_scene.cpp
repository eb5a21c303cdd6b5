#include "app/menu_scene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "app/cross_promo_content.h"
#include "app/level_looks.h"
#include "app/no_internet_banner.h"
#include "app/offers_content.h"
#include "app/share_panel.h"
#include "app/small_views.h"
#include "app/startup_profile.h"
#include "app/timing_settings.h"
#include "boot/button_internet_check.h"
#include "frontend/alert_panel.h"
#include "frontend/bh_music_value_bar.h"
#include "frontend/bh_sound_value_bar.h"
#include "frontend/carousel/coming_soon_card.h"
#include "frontend/carousel/re_center_cards.h"
#include "frontend/carousel/scroll_my_new.h"
#include "frontend/class_localization.h"
#include "frontend/localizator.h"
#include "frontend/localize_ui_text.h"
#include "frontend/offset_calibration.h"
#include "game/animation_second_obj.h"
#include "game/animtion_puzzle.h"
#include "game/check_point.h"
#include "game/core_level.h"
#include "game/core_panel.h"
#include "game/pause_script.h"
#include "game/press.h"
#include "game/rewards.h"
#include "game/rotate_load.h"
#include "game/scenery_random.h"
#include "game/state_ground.h"
#include "game/tap_hint.h"
#include "game/water_simple_script.h"
#include "platform/audio/audio_source.h"
#include "platform/base/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/skybox.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/image.h"
#include "platform/ui/picture_loader.h"
#include "platform/ui/ratio_fitter.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "sdk/foundation/button_logger.h"

namespace app {

using namespace platform;

int catalogue_index(std::string_view level) {
    for (std::size_t i = 0; i < level_names.size(); ++i)
        if (level == level_names[i]) return static_cast<int>(i);
    return -1;
}

std::string best_key(std::string_view level) {
    std::string key = "best_";
    for (char c : level) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::shared_ptr<const AudioClip> load_clip(const Resources& resources, std::string_view path) {
    for (const char* ext : {".ogg", ".flac", ".wav"})
        if (auto file = resources.find_file(path, ext)) {
            // only the header now (a broken file fails here and is logged by open): songs and
            // previews stream from their files as they play; with MR_SONGS=decoded they are decoded
            // whole, ahead on the audio worker (the carousel's previews, the level's song) or when
            // a source first takes the clip, and freed when none holds it any more
            static const AudioClip::Playback playback = AudioClip::song_playback_from_environment();
            return AudioClip::open_as(file->string(), playback).clip;
        }
    Log::instance().error("no audio for \"" + std::string(path) +
                          "\" (.ogg, .flac or .wav) in the content folders");
    return nullptr;
}

menu_rows menu_rows_for(Vec2 screen) {
    // a landscape screen has less height: lower cards, and the rows under them closer together
    if (screen.x > screen.y) return {0.55f, 0.85f, 0.19f, 0.085f, 0.925f};
    return {0.63f, 0.87f, 0.12f, 0.06f, 0.95f};
}

Vec2 card_size(Vec2 screen) {
    // Cards a little narrower than the screen's own shape, so the carousel spaces them one screen
    // width apart and shows one card at a time; on a landscape screen they keep the upright shape
    // of their pictures (2 : 3).
    const float h = screen.y * menu_rows_for(screen).card;
    return {std::min(screen.x * 0.65f, h * std::min(2.0f / 3.0f, screen.x / screen.y * 0.999f)), h};
}

void menu_screen_fit::remap_references(const platform::ObjectRemap& remap) {
    for (auto* r : {&number, &progress, &play, &coming_soon}) remap.remap(*r);
    for (auto& r : corners) remap.remap(r);
}

void menu_screen_fit::start() { laid_out_ = engine().system<EventSystem>().screen_size(); }

void menu_screen_fit::update() {
    const Vec2 screen = engine().system<EventSystem>().screen_size();
    if (screen == laid_out_ || screen.x <= 0 || screen.y <= 0) return;
    laid_out_ = screen;
    const menu_rows rows = menu_rows_for(screen);
    const auto place = [](const Ref<RectTransform>& rt, float y) {
        if (rt) rt->set_anchors({rt->anchor_min().x, y}, {rt->anchor_max().x, y});
    };
    place(number, rows.number);
    place(progress, rows.progress);
    place(play, rows.play);
    place(coming_soon, rows.play);
    for (const auto& rt : corners) place(rt, rows.corner);
    auto* carousel = game_object().get_component<scroll_myNew>();
    if (!carousel) return;
    const Vec2 card = card_size(screen);
    for (const auto& image : carousel->bttn) {
        if (!image) continue;
        rect_transform_of(image->game_object()).set_size_delta(card);
        if (auto* fit = image->game_object().get_component<AspectRatioFitter>())
            fit->set_aspect_ratio(card.x / card.y);
    }
    carousel->screen_changed();
}

bool move_carousel_to(Engine& engine, int card, const std::function<void()>& step) {
    auto* canvas = engine.find("Canvas");
    auto* carousel = canvas ? canvas->get_component<scroll_myNew>() : nullptr;
    if (!carousel) return false;
    for (int i = 0; i < card; ++i) {
        carousel->GoToButton(true);
        step();
    }
    return true;
}

void point_level_at(core_level& controller, std::string_view level, const Resources& resources) {
    controller._adressParse = std::string(level);
    controller._key_bestString = best_key(level);
    controller._clipLevel = load_clip(resources, "audio/" + std::string(level));
}

core_level* point_first_level_at(std::string_view level, const Resources& resources) {
    auto* panel = core_panel::Instance.get();
    core_level* first = panel && !panel->_cLevel.empty() ? panel->_cLevel[0].get() : nullptr;
    if (!first) return nullptr;
    first->game_object().set_name(std::string(level));
    point_level_at(*first, level, resources);
    return first;
}

namespace {

// Captions and icons on the light buttons.
constexpr Color ink{0.16f, 0.18f, 0.24f, 1};

// White texts over what changes under them (the level's tiles and water, the progress bar) keep a
// dark outline, so they read on light and dark alike.
void outline(Text& text, float width) {
    text.set_effect({TextEffect::Kind::outline, {0.05f, 0.06f, 0.1f, 0.85f}, {width, width}});
}

// A widget: anchors as fractions of the parent, position and size in pixels.
GameObject& widget(Engine& e, const std::string& name, GameObject& parent, Vec2 anchor_min, Vec2 anchor_max,
                   Vec2 position = {0, 0}, Vec2 size = {0, 0}) {
    auto& o = create_ui_object(e, name, &parent);
    auto& rt = rect_transform_of(o);
    rt.set_anchors(anchor_min, anchor_max);
    rt.set_anchored_position(position);
    rt.set_size_delta(size);
    return o;
}

// A widget covering its parent.
GameObject& cover(Engine& e, const std::string& name, GameObject& parent) {
    return widget(e, name, parent, {0, 0}, {1, 1});
}

// A widget of `size` pixels centred on a point of the parent given in fractions.
GameObject& at(Engine& e, const std::string& name, GameObject& parent, Vec2 where, Vec2 size) {
    return widget(e, name, parent, where, where, {0, 0}, size);
}

Image& image(GameObject& o, Color color = {1, 1, 1, 1}) {
    auto& img = o.add_component<Image>();
    img.set_color(color);
    return img;
}

Text& text(GameObject& o, const std::string& s, int size, TextAnchor align = TextAnchor::middle_center) {
    auto& t = o.add_component<Text>();
    t.set_text(s);
    t.set_font_size(size);
    t.set_alignment(align);
    t.set_raycast_target(false);  // labels never take the pointer from what lies under them
    return t;
}

}  // namespace

Text& label(Engine& e, const std::string& name, GameObject& parent, Vec2 where, Vec2 size,
            const std::string& s, int font_size) {
    return text(at(e, name, parent, where, size), s, font_size);
}

namespace {

// The picture content/pictures/NAME.png; when it is missing or broken (the loader has logged why),
// a picture of `w` x `h` pixels without a texture, so layout and the panels' picture swaps still work.
std::shared_ptr<const Picture> picture(Resources& resources, const std::string& name, float w, float h) {
    if (auto loaded = load_picture(resources, name)) return loaded;
    auto p = std::make_shared<Picture>();
    p->name = name;
    p->rect = {0, 0, w, h};
    return p;
}

// A white picture sliced over the widget and tinted by its colour (buttons, slider tracks).
Image& sliced(Engine& e, Image& img, const std::string& name) {
    img.set_picture(picture(e.resources(), name, 96, 96));
    img.set_type(Image::Type::sliced);
    return img;
}

// A white icon of `size` pixels at a point of `parent` (fractions), tinted `tint`; it never takes the
// pointer from the button under it.
Image& icon(Engine& e, GameObject& parent, const std::string& name, Vec2 where, float size,
            Color tint = ink) {
    auto& img = image(at(e, parent.name() + " icon", parent, where, {size, size}), tint);
    img.set_picture(picture(e.resources(), name, 128, 128));
    img.set_preserve_aspect(true);
    img.set_raycast_target(false);
    // a button's caption moves into the room right of an icon at its left, so that a longer
    // translation wraps there rather than running under the icon
    const auto& children = parent.children();
    const auto caption = std::find_if(children.begin(), children.end(),
                                      [&](const auto& c) { return c->name() == parent.name() + " label"; });
    if (caption != children.end() && where.x < 0.5f) {
        auto& rt = rect_transform_of(**caption);
        const Vec2 button = rect_transform_of(parent).size_delta();
        const float left = where.x * button.x + size / 2 + 6, right = button.x - 12;
        rt.set_anchored_position({(left + right - button.x) / 2, 0});
        rt.set_size_delta({right - left, button.y});
    }
    return img;
}

// A panel's vibration switch ("_vibrate" + `panel_name`; the panel shows it on or off) at height
// `y` of the panel, with the vibration icon ("_iconVibrate" + `panel_name`) to its left.
std::pair<Image*, Image*> vibration_switch(Engine& e, GameObject& parent, const std::string& panel_name,
                                           float y, core_panel& panel) {
    auto& switch_object = at(e, "_vibrate" + panel_name, parent, {0.6f, y}, {200, 100});
    auto& on_off = image(switch_object);
    switch_object.add_component<Button>().on_click.bind(panel, &core_panel::_setVib);
    auto& icon = image(at(e, "_iconVibrate" + panel_name, parent, {0.4f, y}, {100, 100}));
    icon.set_picture(picture(e.resources(), "vibrate", 128, 128));
    icon.set_preserve_aspect(true);
    return {&on_off, &icon};
}

// On the scene's canvas: the captions of the panels not shown yet are put in the device's language
// in the scene's first frame (the configuration, which names the languages, is read by then), so a
// panel never shows its keys in the frame in which it opens. Shown captions localize themselves.
class hidden_captions : public ComponentOf<hidden_captions> {
public:
    void start() override {
        if (!Localizator::isInited) Localizator::Init();
        std::vector<GameObject*> open{&game_object()};
        while (!open.empty()) {
            GameObject* o = open.back();
            open.pop_back();
            if (!o->active_in_hierarchy())
                for (auto* caption : o->get_components<LocalizeUIText>()) {
                    caption->text = o->get_component<Text>();  // it takes it when it wakes, later
                    caption->localize();
                }
            for (const auto& child : o->children()) open.push_back(child.get());
        }
    }
};

// A caption in the device's language: the text of `key` of the localization tables.
Text& caption(Engine& e, const std::string& name, GameObject& parent, Vec2 where, Vec2 size,
              const std::string& key, int font_size) {
    Text& t = label(e, name, parent, where, size, "[" + key + "]", font_size);
    t.game_object().add_component<LocalizeUIText>();
    return t;
}

template <class T, class F>
Button& button(Engine& e, const std::string& name, GameObject& parent, Vec2 where, Vec2 size,
               const std::string& caption_key, T& target, F call) {
    auto& o = at(e, name, parent, where, size);
    sliced(e, image(o, {0.95f, 0.95f, 0.95f, 0.9f}), "button");
    auto& b = o.add_component<Button>();
    b.on_click.bind(target, call);
    if (!caption_key.empty())
        caption(e, name + " label", o, {0.5f, 0.5f}, size, caption_key, 48).set_color(ink);
    return b;
}

Slider& slider(Engine& e, const std::string& name, GameObject& parent, Vec2 where, Vec2 size) {
    auto& o = at(e, name, parent, where, size);
    sliced(e, image(o, {0.3f, 0.3f, 0.3f, 0.8f}), "slider_track");
    auto& s = o.add_component<Slider>();
    auto& area = cover(e, name + " fill area", o);
    auto& fill = cover(e, name + " fill", area);
    sliced(e, image(fill, {1, 0.8f, 0.2f, 1}), "slider_track").set_raycast_target(false);
    auto& handle_area = cover(e, name + " handle area", o);
    auto& handle = widget(e, name + " handle", handle_area, {0, 0}, {0, 1}, {0, 0}, {size.y, 0});
    auto& knob = image(handle);
    knob.set_picture(picture(e.resources(), "slider_handle", 64, 64));
    knob.set_preserve_aspect(true);
    knob.set_raycast_target(false);
    s.set_fill_rect(fill.get_component<RectTransform>());
    s.set_handle_rect(handle.get_component<RectTransform>());
    return s;
}

// The calibration screen of the player's offsets (hidden), over the whole canvas: its title, what
// to do, the tap area with the flash in it, the taps so far, the stored offset with its 1 ms
// steps, and a row of buttons (again, the other calibration, close).
offset_calibration& calibration_screen(Engine& e, GameObject& canvas) {
    auto& screen = cover(e, "_calibrationPanel", canvas);
    auto& backdrop = cover(e, "backdrop", screen);
    image(backdrop, {0.03f, 0.03f, 0.08f, 1});
    screen.add_component<app::upright_panel>().backdrop = &rect_transform_of(backdrop);
    auto& calibration = screen.add_component<offset_calibration>();
    calibration.clicks = &screen.add_component<AudioSource>();
    calibration.clicks->set_play_on_start(false);
    calibration.title = &label(e, "calibrationTitle", screen, {0.5f, 0.88f}, {900, 140}, "", 80);
    calibration.hint = &label(e, "calibrationHint", screen, {0.5f, 0.79f}, {900, 120}, "", 48);
    auto& area = at(e, "calibrationTapArea", screen, {0.5f, 0.52f}, {900, 700});
    sliced(e, image(area, {1, 1, 1, 0.08f}), "button");
    area.add_component<offset_tap_area>().screen = &calibration;
    auto& flash = image(at(e, "calibrationFlash", area, {0.5f, 0.5f}, {360, 360}), {1, 0.85f, 0.3f, 1});
    flash.set_picture(picture(e.resources(), "button", 96, 96));
    flash.set_type(Image::Type::sliced);
    flash.set_raycast_target(false);
    flash.set_enabled(false);
    calibration.flash = &flash;
    calibration.progress = &label(e, "calibrationTaps", screen, {0.5f, 0.29f}, {900, 100}, "", 56);
    calibration.value = &label(e, "calibrationOffset", screen, {0.5f, 0.2f}, {400, 120}, "", 64);
    for (const int step : {-1, 1}) {
        const std::string name = step < 0 ? "offsetDownBtn" : "offsetUpBtn";
        auto& b = button(e, name, screen, {step < 0 ? 0.18f : 0.82f, 0.2f}, {180, 120}, "", calibration,
                         [step](offset_calibration& c) { c.nudge(step); });
        label(e, name + " label", b.game_object(), {0.5f, 0.5f}, {180, 120}, step < 0 ? "-1" : "+1", 56)
            .set_color(ink);
    }
    button(e, "calibrateAgainBtn", screen, {0.18f, 0.07f}, {300, 130}, "try again", calibration,
           &offset_calibration::again);
    auto& other =
        button(e, "calibrateOtherBtn", screen, {0.5f, 0.07f}, {300, 130}, "", calibration,
               [](offset_calibration& c) {
                   c.open(c.current() == offset_calibration::kind::audio ? offset_calibration::kind::visual
                                                                         : offset_calibration::kind::audio);
               });
    calibration.other =
        &label(e, "calibrateOtherBtn label", other.game_object(), {0.5f, 0.5f}, {280, 130}, "", 44);
    calibration.other->set_color(ink);
    button(e, "closeCalibrationBtn", screen, {0.82f, 0.07f}, {300, 130}, "close", calibration,
           &offset_calibration::close);
    screen.set_active(false);
    return calibration;
}

// The settings panel's timing rows: the "Precise taps" switch at height `switch_y` and the
// button that opens the calibration at `calibrate_y`.
void timing_controls(Engine& e, GameObject& settings, offset_calibration& calibration, float switch_y,
                     float calibrate_y) {
    caption(e, "preciseTapsLabel", settings, {0.36f, switch_y}, {520, 100}, "precise taps", 48);
    auto& switch_object = at(e, "_preciseTapsSwitch", settings, {0.78f, switch_y}, {200, 100});
    auto& precise = switch_object.add_component<precise_taps_switch>();
    precise.on_off = &image(switch_object);
    precise.look = {picture(e.resources(), "switch_off", 200, 100),
                    picture(e.resources(), "switch_on", 200, 100)};
    switch_object.add_component<Button>().on_click.bind(precise, &precise_taps_switch::toggle);
    button(e, "calibrateBtn", settings, {0.5f, calibrate_y}, {500, 130}, "calibrate", calibration,
           &offset_calibration::open_audio);
}

// The icon that says what a slider sets, white, just left of its track.
void slider_icon(Engine& e, Slider& s, const std::string& picture_name) {
    auto& img = image(widget(e, s.game_object().name() + " icon", s.game_object(), {0, 0.5f}, {0, 0.5f},
                             {-75, 0}, {100, 100}));
    img.set_picture(picture(e.resources(), picture_name, 128, 128));
    img.set_preserve_aspect(true);
    img.set_raycast_target(false);
}

// A one-shot burst of particles that removes itself when done.
ParticleSystem& burst(GameObject& o, Color color, int count) {
    auto& ps = o.add_component<ParticleSystem>();
    ps.main.duration = 0.5f;
    ps.main.looping = false;
    ps.main.start_lifetime = MinMax(0.4f, 0.8f);
    ps.main.start_speed = MinMax(2, 4);
    ps.main.start_size = MinMax(0.1f, 0.25f);
    ps.main.start_color = color;
    ps.main.stop_action = StopAction::destroy;
    ps.emission.rate_over_time = 0;
    ps.emission.bursts = {ParticleSystem::Burst{0, count, 1, 0.01f}};
    return ps;
}

// A short soft tone: the preview of the card for levels to come.
std::shared_ptr<const AudioClip> coming_soon_clip() {
    const int rate = 22050;
    std::vector<float> s(static_cast<std::size_t>(rate) * 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        s[i] = 0.1f * std::sin(2 * 3.14159265f * 330.0f * t) * std::exp(-1.5f * t);
    }
    return AudioClip::from_samples("coming_soon_preview", 1, rate, std::move(s)).clip;
}

// The menu's builders for panels made elsewhere (the share panel, the privacy button).
panel_kit menu_kit(Engine& e) {
    return {[&e](GameObject& parent, const std::string& name, Vec2 where, Vec2 size, const std::string& key,
                 Component& target, std::function<void(Component&)> call) -> Button& {
                return button(e, name, parent, where, size, key, target, std::move(call));
            },
            [&e](GameObject& parent, const std::string& name, Vec2 where, Vec2 size, const std::string& key,
                 int font_size) -> Text& { return caption(e, name, parent, where, size, key, font_size); },
            [&e](GameObject& parent, const std::string& name, Vec2 where, Vec2 size) -> GameObject& {
                return at(e, name, parent, where, size);
            },
            [&e](GameObject& parent, const std::string& name) -> GameObject& { return cover(e, name, parent); },
            [&e](GameObject& parent, const std::string& name, Vec2 where, float size) {
                icon(e, parent, name, where, size);
            }};
}

struct shared_parts {
    GameObject* camera = nullptr;
    Skybox* sky = nullptr;
    GameObject* user = nullptr;
    Text* progress = nullptr;
    Rewards* rewards = nullptr;
};

// One level controller with its own templates and tile parent, inactive until its card is chosen.
core_level& build_level(Engine& e, int index, const shared_parts& shared) {
    const std::string name = level_names[static_cast<std::size_t>(index)];
    const level_look& look = level_looks[static_cast<std::size_t>(index)];
    auto& level = e.create_object(name);
    auto& lvl = level.add_component<core_level>();

    // Templates live under an inactive holder: they are never seen or hit themselves, while their
    // copies (made under active parents) come alive.
    auto& templates = e.create_object("templates", &level);
    templates.set_active(false);

    // The template tile: a box 1 high at y = -2 (its top at -1.5, where the 1-high player's object
    // resting at y = -1 stands). One step before tile 0, so a map that does not begin with a turn
    // still puts tile k at x + z = k.
    auto& plane = e.create_object("plane", &templates);
    plane.transform().set_local_position({0, -2, -1});
    auto& piece = e.create_object("piece", &plane);
    piece.transform().set_local_euler_angles({-90, 0, 0});  // the pose the assembling tiles end in
    // The builder scales every tile by 1.8 across; the piece narrows it back: it shows 0.98 wide
    // (hairline seams between tiles) and its box is exactly 1 wide, so neighbours touch without
    // overlapping: a tile let go after a jump tile falls free of them, and the respawn probe at a
    // tile's edge still finds one. (Turned by -90 about x, the piece's y runs along the path's z.)
    constexpr float shown = 0.98f;
    piece.transform().set_local_scale({shown / 1.8f, shown / 1.8f, 1});
    auto& body = piece.add_component<Rigidbody>();
    body.set_kinematic(true);
    body.set_use_gravity(false);
    piece.add_component<BoxCollider>().set_size({1 / shown, 1 / shown, 1});
    piece.add_component<state_ground>();
    auto& tile_look = piece.add_component<MeshRenderer>();
    tile_look.set_mesh(Mesh::cube());
    tile_look.set_shared_material(Material::make(name + " tile", ShaderKind::lit, look.tile));

    // The checkpoint marker: a tall trigger over the tile (the marker stands at y = 0, the object
    // passes at y = -1), with two particle systems for its burst.
    auto& marker = e.create_object("checkPoint", &templates);
    marker.add_component<checkPoint>()._color = Color{1, 0.95f, 0.4f, 1};
    auto& trigger = marker.add_component<BoxCollider>();
    trigger.set_size({0.6f, 4, 0.6f});
    trigger.set_trigger(true);
    for (const char* part : {"glow", "sparks"}) {
        auto& effect = e.create_object(part, &marker);
        // The burst sets the sparks' start size to 30 and speed to 12: the sparks' object is scaled
        // down so that they come out 1.5 units wide at 0.6 units a second, a glow around the tile
        // rather than a screen of yellow.
        if (std::string_view(part) == "sparks") effect.transform().set_local_scale({0.05f, 0.05f, 0.05f});
        auto& ps = effect.add_component<ParticleSystem>();
        ps.main.start_lifetime = MinMax(0.5f, 1);
        ps.main.start_speed = MinMax(0.5f, 1.5f);
        ps.main.start_size = MinMax(0.1f, 0.3f);
        ps.emission.rate_over_time = 8;
    }

    auto& spawn = e.create_object("spawnEffect", &templates);
    burst(spawn, {0.6f, 0.9f, 1, 1}, 24);
    auto& win = e.create_object("winEffect", &templates);
    burst(win, {1, 0.85f, 0.2f, 1}, 80);

    auto& tiles = e.create_object("tiles", &level);

    // The level's own scenery, seen while it is played: the water its path lies on, 4 units below
    // the tiles, and a rock standing in it, both in the level's colours.
    auto& scenery = e.create_object("scenery", &level);
    auto& water = e.create_object("water", &scenery);
    water.transform().set_local_position({0, -6, 0});
    // wide enough to lie under the longest path (about 1,400 tiles out along x and z), its
    // texture repeating every 40 units
    water.transform().set_local_scale({600, 1, 600});
    auto& water_look = water.add_component<MeshRenderer>();
    water_look.set_mesh(Mesh::plane());
    auto water_material = Material::make(name + " water", ShaderKind::unlit, look.water);
    water_material->main_texture = "water";
    water_material->main_texture_scale = {15, 15};
    water_look.set_shared_material(water_material);
    auto& waves = water.add_component<WaterSimpleScript>();
    waves.rend = &water_look;
    waves.offestValue = {0.0005f, 0.0002f};
    auto& island = e.create_object("island", &scenery);
    island.transform().set_local_position({-6, -5.6f, 8});
    island.transform().set_local_scale({2.4f, 0.8f, 1.6f});
    auto& island_look = island.add_component<MeshRenderer>();
    island_look.set_mesh(Mesh::cube());
    island_look.set_shared_material(Material::make(name + " island", ShaderKind::lit, look.island));
    island.add_component<_animationSecondObj>()._rotate2 = true;

    lvl._cam = shared.camera;
    lvl._clonePlane = &plane;
    lvl.spawnEffect = &spawn;
    lvl.winEffect = &win;
    lvl._parentClones = &tiles;
    lvl._user = shared.user;
    lvl.checkPoint = &marker;
    lvl._textProgress = shared.progress;
    lvl._skyBox_level = Material::make(name + " sky", ShaderKind::sky, look.sky);
    lvl._skyBox_level->secondary_color = look.horizon;
    lvl._skyBox_main = shared.sky;
    lvl._rewards = shared.rewards;
    lvl._jumpArc = &build_jump_arc(e, level, templates, {1, 1, 1, 0.85f});
    attach_level_views(e, level, scenery, look.island);
    point_level_at(lvl, name, e.resources());
    level.set_active(false);
    return lvl;
}

}  // namespace

void build_menu_scene(Engine& e) {
    startup::mark("the menu's building begins");
    if (before_menu_build) before_menu_build();
    if (e.device().screen_width() <= 0 || e.device().screen_height() <= 0)
        e.device().set_screen_size(default_screen_width, default_screen_height);
    auto& events = e.system<EventSystem>();
    events.set_screen_size(e.device().screen_width(), e.device().screen_height());
    const Vec2 screen = events.screen_size();
    scenery_random::of(e).seed(20240611u);  // the scenery sways the same way in every run

    // --- world: camera with its sky, the player's object, scenery
    auto& camera = e.create_object("Camera");
    camera.transform().set_local_position({0, 14, 0});
    camera.transform().set_local_euler_angles({90, 45, 0});  // straight down, the path running up the screen
    // the view reaches the water 20 units below; a near far plane keeps the view's box (and so the
    // search for what it sees) to the part of the level around the object
    camera.add_component<Camera>().far_clip = 100;
    auto& sky = camera.add_component<Skybox>();
    sky.set_material(Material::make("menu sky", ShaderKind::sky, {0.3f, 0.5f, 0.8f, 1}));

    auto& user = e.create_object("_user");
    user.transform().set_local_position({0, -1, 0});
    auto& user_body = user.add_component<Rigidbody>();
    user_body.set_kinematic(true);  // held in the menu; the preparation lets it go
    // Narrower than a tile, so a tile that fell away leaves a gap it drops into; as high as one,
    // so resting at y = -1 it stands on the tiles' top at -1.5.
    user.add_component<BoxCollider>().set_size({0.4f, 1, 0.4f});
    auto& user_look = user.add_component<MeshRenderer>();
    user_look.set_mesh(Mesh::sphere());
    user_look.set_shared_material(Material::make("_user", ShaderKind::lit, {1, 1, 1, 1}));

    // the interstitial scheduler, when the boot scene did not make it (a menu opened alone)
    make_offers(e);

    // --- interface
    auto& canvas_object = create_ui_object(e, "Canvas");
    canvas_object.add_component<Canvas>();
    auto& carousel = canvas_object.add_component<scroll_myNew>();
    auto& screen_fit = canvas_object.add_component<menu_screen_fit>();
    canvas_object.add_component<hidden_captions>();
    auto& panel_object = cover(e, "core_panel", canvas_object);
    auto& panel = panel_object.add_component<core_panel>();

    // the menu: carousel strip, catalogue, play button
    auto& menu = cover(e, "menuPanel", canvas_object);
    image(menu, {0.08f, 0.08f, 0.12f, 1}).set_raycast_target(false);
    auto& area = widget(e, "carouselArea", menu, {0, 0.15f}, {1, 0.85f});
    image(area, {1, 1, 1, 0});  // invisible, but takes the drags
    carousel.bind_drag_area(area.add_component<EventTrigger>());
    auto& strip = widget(e, "strip", area, {0.5f, 0}, {0.5f, 1}, {0, 0}, {0, 0});
    // while a drag lasts the strip follows the finger; on release the carousel takes it on
    auto& scroll_view = area.add_component<ScrollRect>();
    scroll_view.set_content(strip.get_component<RectTransform>());
    scroll_view.set_vertical(false);
    auto& center = at(e, "center", area, {0.5f, 0.5f}, {10, 10});
    std::vector<Ref<Image>> cards;
    const Vec2 card = card_size(screen);
    const float card_w = card.x, card_h = card.y;
    for (int i = 0; i < card_count; ++i) {
        auto& card = at(
            e, i < 8 ? std::string("card ") + level_names[static_cast<std::size_t>(i)] : "card coming soon",
            strip, {0.5f, 0.5f}, {card_w, card_h});
        // the card's picture is drawn in the level's colours; without one the card is a plain
        // rectangle of its tile colour
        auto card_picture = picture(e.resources(), "card_" + std::to_string(i), card_w, card_h);
        const Color plain =
            i < 8 ? level_looks[static_cast<std::size_t>(i)].tile : Color{0.4f, 0.4f, 0.45f, 1};
        auto& img = image(card, card_picture->texture ? Color{1, 1, 1, 1} : plain);
        img.set_raycast_target(false);  // the area behind takes the drag
        img.set_picture(std::move(card_picture));
        auto& fit = card.add_component<AspectRatioFitter>();
        fit.set_aspect_ratio(card_w / card_h);
        fit.set_mode(AspectRatioFitter::Mode::width_controls_height);
        cards.emplace_back(img);
    }
    startup::mark("menu: the cards");
    const menu_rows rows = menu_rows_for(screen);
    auto& number = label(e, "_numScene", menu, {0.5f, rows.number}, {300, 70}, "1/9", 40);

    auto& catalogue_object = cover(e, "catalogue", menu);
    auto& preview = catalogue_object.add_component<AudioSource>();
    preview.set_loop(true);
    preview.set_play_on_start(false);
    auto& catalogue = catalogue_object.add_component<reCenter_cards>();
    auto& title = label(e, "_sceneName", catalogue_object, {0.5f, 0.93f}, {900, 130}, "Spring", 90);
    title.game_object().add_component<ClassLocalization>().KEY = "Spring";
    auto& progress_group = at(e, "_panelProgress", catalogue_object, {0.5f, rows.progress}, {700, 60});
    // the bar's track, so a small best result still reads as a part of the whole
    image(cover(e, "_progressTrack", progress_group), {1, 1, 1, 0.15f}).set_raycast_target(false);
    auto& bar = image(cover(e, "_progressImage", progress_group), {1, 0.8f, 0.2f, 1});
    bar.set_type(Image::Type::filled);
    bar.set_fill_method(Image::FillMethod::horizontal);
    bar.set_raycast_target(false);
    auto& progress_text = label(e, "_progressText", progress_group, {0.5f, 0.5f}, {700, 60}, "", 40);
    outline(progress_text, 4);
    progress_text.game_object().add_component<ClassLocalization>().KEY = "Play";
    catalogue._sceneName = &title;
    catalogue._progressImage = &bar;
    catalogue._progressText = &progress_text;
    catalogue._panelProgress = &progress_group;
    for (const char* name : level_names)
        catalogue._clips.push_back(load_clip(e.resources(), std::string("audio/") + name + "_preview"));
    catalogue._clips.push_back(coming_soon_clip());
    startup::mark("menu: the previews' headers");

    auto& play = at(e, "playBtn", menu, {0.5f, rows.play}, {420, 160});
    auto& play_image = sliced(e, image(play, {0.3f, 0.85f, 0.4f, 1}), "button");
    play.add_component<Button>().on_click.bind(catalogue, &reCenter_cards::_loadLevel);
    auto& play_caption = label(e, "playBtn label", play, {0.5f, 0.5f}, {420, 160}, "Play", 60);
    play_caption.set_color(ink);
    play_caption.game_object().add_component<ClassLocalization>().KEY = "Play";
    auto& coming_soon = at(e, "comingSoon", menu, {0.5f, rows.play}, {0, 0});
    coming_soon.add_component<ComingSoonCard>().playBtn = &play_image;
    auto& settings_button = button(e, "settingsBtn", menu, {0.9f, rows.corner}, {140, 140}, "", panel,
                                   [](core_panel& p) { p.openSettings(true); });
    icon(e, settings_button.game_object(), "settings", {0.5f, 0.5f}, 96);
    // the log console's hidden button in the menu's top-left corner: six taps ask for the console
    auto& console_button = at(e, "consoleButton", menu, {0.07f, rows.corner}, {150, 150});
    console_button.add_component<Image>();
    console_button.add_component<Button>();
    console_button.add_component<ButtonLogger>();

    screen_fit.number = number.game_object().get_component<RectTransform>();
    screen_fit.progress = progress_group.get_component<RectTransform>();
    screen_fit.play = play.get_component<RectTransform>();
    screen_fit.coming_soon = coming_soon.get_component<RectTransform>();
    screen_fit.corners = {settings_button.game_object().get_component<RectTransform>(),
                          console_button.get_component<RectTransform>()};
    carousel.panel = strip.get_component<RectTransform>();
    carousel.bttn = cards;
    carousel.center = center.get_component<RectTransform>();
    carousel._numScene = &number;
    carousel._rCenter = &catalogue;

    // the game panel: the tap area under everything else, the progress display, the pause button
    auto& game = cover(e, "gamePanel", canvas_object);
    auto& tap_area = cover(e, "press", game);
    image(tap_area, {1, 1, 1, 0});
    auto& tap = tap_area.add_component<press>();
    auto& display = at(e, "progressDisplay", game, {0.5f, 0.93f}, {400, 120});
    auto& progress = text(cover(e, "_textProgress", display), "0%", 80);
    outline(progress, 6);
    display.set_active(false);
    auto& hint = at(e, "tapHint", game, {0.5f, 0.3f}, {1000, 120});
    auto& hint_label = caption(e, "label", hint, {0.5f, 0.5f}, {1000, 120}, "tap to start", 64).game_object();
    hint_label.set_active(false);
    hint.add_component<tap_hint>().hint = &hint_label;
    auto& pause_button = button(e, "pauseBtn", game, {0.9f, rows.corner}, {140, 140}, "", panel,
                                [](core_panel& p) { p.setPause(true); });
    icon(e, pause_button.game_object(), "pause", {0.5f, 0.5f}, 96);
    screen_fit.corners.push_back(pause_button.game_object().get_component<RectTransform>());

    // the pause panel
    auto& pause = cover(e, "pausePanel", canvas_object);
    image(pause, {0, 0, 0, 0.7f});
    caption(e, "pauseTitle", pause, {0.5f, 0.8f}, {800, 140}, "pause", 90);
    button(e, "resumeBtn", pause, {0.5f, 0.6f}, {500, 150}, "resume", panel, &core_panel::resumeGame);
    auto& pause_replay =
        button(e, "replayBtn", pause, {0.3f, 0.45f}, {300, 150}, "replay", panel, &core_panel::replayGame);
    icon(e, pause_replay.game_object(), "replay", {0.14f, 0.5f}, 64);
    auto& pause_home =
        button(e, "homeBtn", pause, {0.7f, 0.45f}, {300, 150}, "home", panel, &core_panel::homeBtn);
    icon(e, pause_home.game_object(), "home", {0.14f, 0.5f}, 64);
    auto& pause_menu =
        button(e, "menuBtn", pause, {0.5f, 0.35f}, {300, 120}, "menu", panel, &core_panel::openPanelMenu);
    mark_button(pause_menu.game_object(), mark_pause_menu, pause_menu_mark_delay);
    auto& pause_volume = slider(e, "_sliderVolPause", pause, {0.5f, 0.25f}, {700, 60});
    pause_volume.on_value_changed.bind(panel, [](core_panel& p, float) { p._setVolume(false); });
    slider_icon(e, pause_volume, "volume");
    const auto [pause_switch, pause_icon] = vibration_switch(e, pause, "Pause", 0.15f, panel);
    pause.set_active(false);

    // the settings panel: the game's music volume and vibration, and the sound and music bars
    auto& settings = cover(e, "_settingsPanel", canvas_object);
    auto& settings_backdrop = cover(e, "backdrop", settings);
    image(settings_backdrop, {0.05f, 0.05f, 0.1f, 0.95f});
    settings.add_component<app::upright_panel>().backdrop = &rect_transform_of(settings_backdrop);
    caption(e, "settingsTitle", settings, {0.5f, 0.85f}, {800, 140}, "settings", 90);
    auto& settings_volume = slider(e, "_sliderVolSettings", settings, {0.5f, 0.7f}, {700, 60});
    settings_volume.on_value_changed.bind(panel, [](core_panel& p, float) { p._setVolume(true); });
    slider_icon(e, settings_volume, "volume");
    const auto [settings_switch, settings_icon] = vibration_switch(e, settings, "Settings", 0.6f, panel);
    auto& music_bar = slider(e, "musicBar", settings, {0.5f, 0.45f}, {700, 60});
    music_bar.game_object().add_component<BHMusicValueBar>().bar = &music_bar;
    slider_icon(e, music_bar, "music");
    auto& sound_bar = slider(e, "soundBar", settings, {0.5f, 0.35f}, {700, 60});
    sound_bar.game_object().add_component<BHSoundValueBar>().bar = &sound_bar;
    slider_icon(e, sound_bar, "sound");
    auto& calibration = calibration_screen(e, canvas_object);
    calibration.quiet = &preview;
    timing_controls(e, settings, calibration, 0.27f, 0.2f);
    const panel_kit kit = menu_kit(e);
    place_button(e, settings, {0.29f, 0.13f});
    build_privacy_button(e, settings, {0.76f, 0.13f}, kit);
    button(e, "closeSettingsBtn", settings, {0.5f, 0.05f}, {400, 140}, "close", panel,
           [](core_panel& p) { p.openSettings(false); });
    settings.set_active(false);

    // the end-of-run panel and its alert view
    auto& winner = cover(e, "_winnerPanel", canvas_object);
    image(winner, {0, 0, 0, 0.75f});
    auto& win_title = label(e, "winTitle", winner, {0.5f, 0.82f}, {1000, 160}, "", 90);
    auto& normal = cover(e, "normalSet", winner);
    auto& score = label(e, "score", normal, {0.5f, 0.68f}, {600, 140}, "0%", 110);
    auto& rotating = image(at(e, "_rotateImage", normal, {0.5f, 0.5f}, {300, 300}), {1, 1, 1, 0.6f});
    rotating.set_raycast_target(false);
    auto& end_replay =
        button(e, "replayBtn", normal, {0.3f, 0.3f}, {300, 150}, "replay", panel, &core_panel::replayGame);
    icon(e, end_replay.game_object(), "replay", {0.14f, 0.5f}, 64);
    auto& home = button(e, "homeBtn", normal, {0.7f, 0.3f}, {300, 150}, "home", panel, &core_panel::homeBtn);
    mark_button(end_replay.game_object(), mark_end_replay);
    mark_button(home.game_object(), mark_end_home);
    auto& reward = button(e, "_btnRewardVideo", normal, {0.5f, 0.15f}, {500, 150}, "continue", panel,
                          &core_panel::_showReward);
    reward.game_object().add_component<ButtonInternetCheck>();  // the video needs the network
    // inside the button's edge while it wobbles
    auto& reward_icon = at(e, "_iconRwewardAfterDie", reward.game_object(), {0.13f, 0.5f}, {100, 100});
    auto& reward_picture = image(reward_icon, {0.16f, 0.18f, 0.24f, 1});
    reward_picture.set_picture(picture(e.resources(), "continue_video", 128, 128));
    reward_picture.set_preserve_aspect(true);
    reward_picture.set_raycast_target(false);
    auto& wobble = reward_icon.add_component<animtionPuzzle>();
    wobble._isAnimScale = true;
    wobble._isAnimRotate = true;
    auto& extra = cover(e, "extraLifeSet", winner);
    auto& extra_score = label(e, "score", extra, {0.5f, 0.68f}, {600, 140}, "0%", 110);
    extra.set_active(false);
    winner.set_active(false);
    build_share_panel(e, canvas_object, normal, kit);

    auto& share = cover(e, "_winnerPanel_andShare", canvas_object);
    image(share, {0, 0, 0, 0.75f});
    share.set_active(false);
    auto& reward_for_playing = cover(e, "_rewardForPlaying", canvas_object);
    reward_for_playing.set_active(false);
    auto& no_lives = cover(e, "_alertHaventLifes", canvas_object);
    image(no_lives, {0, 0, 0, 0.8f});
    button(e, "closeBtn", no_lives, {0.5f, 0.4f}, {400, 140}, "ok", panel,
           [](core_panel& p) { p._openAlert(false); });
    no_lives.set_active(false);
    auto& no_vibration = cover(e, "_panelAlertNoVibrate", canvas_object);
    image(no_vibration, {0, 0, 0, 0.8f});
    caption(e, "message", no_vibration, {0.5f, 0.6f}, {900, 200}, "vibration unavailable", 50);
    button(e, "closeBtn", no_vibration, {0.5f, 0.4f}, {400, 140}, "ok", panel,
           [](core_panel& p) { p._closeAlertVibrate(false); });
    no_vibration.set_active(false);

    auto& alert_object = cover(e, "AlertPanel", canvas_object);
    auto& alert = alert_object.add_component<AlertPanel>();
    alert.normalSet = &normal;
    alert.extraLifeSet = &extra;
    alert.scoreTexts = {Ref<Text>(score), Ref<Text>(extra_score)};
    // the end-of-run badge (won or lost) is a square icon on the button, beside its caption and
    // inside the button's edge; the end of each run gives it its picture
    alert.homeImage = &icon(e, home.game_object(), "home_lose", {0.14f, 0.5f}, 72, {1, 1, 1, 1});
    alert.rotateImage = &rotating;
    alert.winHomeSprite = picture(e.resources(), "home_win", 150, 150);
    alert.winRotateSprite = picture(e.resources(), "rotate_win", 300, 300);
    alert.loseHomeSprite = picture(e.resources(), "home_lose", 150, 150);
    alert.loseRotateSprite = picture(e.resources(), "rotate_lose", 300, 300);

    // the continue view of the rewarded video, hidden until the video flow shows it
    auto& continue_view = cover(e, "Rewards", canvas_object);
    image(continue_view, {0, 0, 0, 0.85f});
    caption(e, "message", continue_view, {0.5f, 0.5f}, {900, 200}, "continue from checkpoint", 80);
    continue_view.transform().set_local_scale({0, 0, 0});
    auto& rewards = continue_view.add_component<Rewards>();
    rewards._cPanel = &panel;

    auto& spinner = at(e, "loading", canvas_object, {0.5f, 0.5f}, {120, 120});
    image(spinner, {1, 1, 1, 0.5f}).set_raycast_target(false);
    spinner.add_component<rotateLoad>()._delta = 0.05f;
    spinner.set_active(false);

    build_no_internet_banner(e, canvas_object);

    // the ad mute lives across scenes
    e.create_object("pauseScript").add_component<pauseScript>();

    startup::mark("menu: the panels");
    // --- the level controllers
    const shared_parts shared{&camera, &sky, &user, &progress, &rewards};
    for (int i = 0; i < static_cast<int>(level_names.size()); ++i)
        panel._cLevel[static_cast<std::size_t>(i)] = &build_level(e, i, shared);

    panel.menuPanel = &menu;
    panel.pausePanel = &pause;
    panel.gamePanel = &game;
    panel._settingsPanel = &settings;
    panel._winnerPanel = &winner;
    panel._winnerPanel_andShare = &share;
    bottom_banner_screens(menu, settings, winner);  // the native banner per screen
    panel._rewardForPlaying = &reward_for_playing;
    panel._alertHaventLifes = &no_lives;
    panel.winTitle = &win_title;
    panel.pauseBtn = &pause_button;
    panel._camera = &camera;
    panel._menuPanel = menu.get_component<RectTransform>();
    panel._sliderVolSettings = &settings_volume;
    panel._sliderVolPause = &pause_volume;
    panel._menuASource = &preview;
    panel._vibrateSettings = settings_switch;
    panel._vibratePause = pause_switch;
    panel._iconVibrateSettings = settings_icon;
    panel._iconVibratePause = pause_icon;
    panel._onOff = {picture(e.resources(), "switch_off", 200, 100),
                    picture(e.resources(), "switch_on", 200, 100)};
    panel._rotateImage = &rotating;
    panel._rCenter = &catalogue;
    panel._btnRewardVideo = &reward.game_object();
    panel._panelAlertNoVibrate = &no_vibration;
    panel._press = &tap;
    game.set_active(false);
    attach_menu_views(e, camera, canvas_object);
    startup::mark("menu: the level controllers and views");
}

int register_menu_scene(Engine& engine) { return engine.register_scene("menu", build_menu_scene); }

void open_menu_scene(Engine& engine) {
    if (const auto* open = engine.active_scene(); open && open->name() == "menu") return;
    if (engine.scene_index("menu") < 0) register_menu_scene(engine);
    engine.load_scene("menu");
}

}  // namespace app
