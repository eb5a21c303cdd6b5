/*
 * Walks the object trees of the open scenes and the immediate-mode interface's last items, and
 * collects them into one JSON object. add_widgets() goes down each tree, handing an object's path
 * to its children, and widget_rect() turns corners measured upwards into a box measured downwards.
 * write_ui_dump() builds the same object and writes it as text.
 */
#include "platform/ui/ui_dump.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace platform {

namespace {

using json = nlohmann::ordered_json;

// Hundredths of a pixel are as fine as any reader needs, and keep the file readable.
double rounded(float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; }

json rect_json(float x, float y, float width, float height) {
    return json::array({rounded(x), rounded(y), rounded(width), rounded(height)});
}

json widget_rect(const GameObject& object) {
    const auto* rt = object.get_component<RectTransform>();
    const Canvas* canvas = nullptr;
    // The walk goes on to the root without stopping, so the outermost canvas wins when canvases
    // are nested; one on the object itself counts too.
    for (const GameObject* o = &object; o; o = o->parent())
        if (auto* c = o->get_component<Canvas>()) canvas = c;
    if (!rt || !canvas) return nullptr;
    // world units under a canvas are screen pixels from the lower-left corner
    const auto corners = rt->world_corners();
    // A turned widget's corners have no fixed left-to-right order, so the box comes from the
    // smallest and largest coordinates of them all.
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const auto& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    const float screen_height = canvas->screen_size().y;
    // The top edge is the largest y: on a screen 600 high, a box from y 450 to 500 gets top 100
    // and height 50.
    return rect_json(x0, screen_height - y1, x1 - x0, y1 - y0);
}

void add_widgets(const GameObject& object, const std::string& parent_path, json& out) {
    const std::string path = parent_path.empty() ? object.name() : parent_path + "/" + object.name();
    const auto* text = object.get_component<Text>();
    const auto* image = object.get_component<Image>();
    const auto* raw = object.get_component<RawImage>();
    const auto* button = object.get_component<Button>();
    const auto* slider = object.get_component<Slider>();
    // An object without these components gets no entry, but its children are still visited below,
    // with its name in their path.
    if (text || image || raw || button || slider) {
        json kinds = json::array();
        if (text) kinds.push_back("text");
        if (image) kinds.push_back("image");
        if (raw) kinds.push_back("raw image");
        if (button) kinds.push_back("button");
        if (slider) kinds.push_back("slider");
        json entry{{"path", path}, {"kinds", std::move(kinds)}, {"active", object.active_in_hierarchy()}};
        if (text) entry["text"] = text->text();
        if (image) {
            entry["picture"] = image->picture() ? json(image->picture()->name) : json(nullptr);
            if (image->type() == Image::Type::filled) entry["fill"] = rounded(image->fill_amount());
        }
        if (slider) entry["value"] = rounded(slider->value());
        entry["rect"] = widget_rect(object);
        out.push_back(std::move(entry));
    }
    for (const auto& child : object.children()) add_widgets(*child, path, out);
}

}  // namespace

json ui_dump(const Engine& engine) {
    json scenes = json::array(), widgets = json::array(), gui = json::array();
    for (const Scene* scene : engine.open_scenes()) {
        scenes.push_back(scene->name());
        for (const GameObject* root : scene->root_objects()) add_widgets(*root, "", widgets);
    }
    // Without a Gui the list stays an empty array, so the key is present either way.
    if (const Gui* g = engine.gui())
        for (const GuiCommand& item : g->last_frame_items())
            gui.push_back({{"kind", to_string(item.kind)},
                           {"text", item.content.text},
                           {"rect", rect_json(item.rect.x, item.rect.y, item.rect.width, item.rect.height)}});
    return json{{"scenes", std::move(scenes)}, {"widgets", std::move(widgets)}, {"gui", std::move(gui)}};
}

bool write_ui_dump(const Engine& engine, const std::filesystem::path& file, std::string* error) {
    // Binary mode keeps each line end a bare newline on every platform.
    std::ofstream out(file, std::ios::binary);
    if (out) out << ui_dump(engine).dump(2) << '\n';
    // The stream is in a failed state here both when the file did not open and when writing to it
    // set an error.
    if (!out) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace platform
