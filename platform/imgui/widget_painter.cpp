#include "platform/imgui/widget_painter.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/core/game_object.h"
#include "platform/imgui/font_set.h"
#include "platform/imgui/text_layout.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/window/gl_texture_cache.h"

namespace platform {

namespace {

constexpr float pi = 3.14159265358979f;

// A parallelogram on the screen in ImGui's space: unit point (s, t) (y up) is at origin + s ex + t ey.
struct Frame {
    ImVec2 origin, ex, ey;
    ImVec2 at(float s, float t) const {
        return {origin.x + s * ex.x + t * ey.x, origin.y + s * ex.y + t * ey.y};
    }
    Frame sub(float s0, float t0, float s1, float t1) const {
        ImVec2 o = at(s0, t0);
        return {o, {ex.x * (s1 - s0), ex.y * (s1 - s0)}, {ey.x * (t1 - t0), ey.y * (t1 - t0)}};
    }
};

// Texture coordinates across the unit square: u from u0 to u1, v from v0 (t = 0) to v1 (t = 1).
struct UvMap {
    float u0 = 0, v0 = 1, u1 = 1, v1 = 0;
    ImVec2 at(float s, float t) const { return {u0 + s * (u1 - u0), v0 + t * (v1 - v0)}; }
    UvMap sub(float s0, float t0, float s1, float t1) const {
        ImVec2 a = at(s0, t0), b = at(s1, t1);
        return {a.x, a.y, b.x, b.y};
    }
};

// Textures hold their rows from the top, so GL's v = 0 is the top row; pictures measure from the
// lower-left.
UvMap picture_uv(const Picture& picture) {
    const auto& tex = picture.texture;
    if (!tex || tex->width <= 0 || tex->height <= 0) return {};
    const float w = static_cast<float>(tex->width), h = static_cast<float>(tex->height);
    const UiRect& r = picture.rect;
    return {r.x / w, 1 - r.y / h, (r.x + r.width) / w, 1 - (r.y + r.height) / h};
}

ImU32 to_imgui(Color c, float alpha) {
    auto byte = [](float v) { return static_cast<ImU32>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha));
}

ImTextureID texture_id(unsigned int gl_name) {
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(gl_name));
}

// A polygon that is a fan around its first point, in unit coordinates.
void fan(ImDrawList& dl, const std::vector<Vec2>& points, const Frame& frame, const UvMap& uv, ImU32 col) {
    const int n = static_cast<int>(points.size());
    if (n < 3) return;
    dl.PrimReserve((n - 2) * 3, n);
    const auto base = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
    for (const Vec2& p : points) dl.PrimWriteVtx(frame.at(p.x, p.y), uv.at(p.x, p.y), col);
    for (int i = 1; i + 1 < n; ++i) {
        dl.PrimWriteIdx(base);
        dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
    }
}

const std::vector<Vec2> unit_square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

std::vector<Vec2> unit_rect(float s0, float t0, float s1, float t1) {
    return {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
}

// Where a ray from `c` inside (or on the edge of) the unit square leaves it.
Vec2 leave_square(Vec2 c, float degrees) {
    const float a = degrees * pi / 180.f;
    const Vec2 d{std::cos(a), std::sin(a)};
    constexpr float eps = 1e-6f;
    float t = 1e9f;
    if (d.x > eps) t = std::min(t, (1 - c.x) / d.x);
    if (d.x < -eps) t = std::min(t, -c.x / d.x);
    if (d.y > eps) t = std::min(t, (1 - c.y) / d.y);
    if (d.y < -eps) t = std::min(t, -c.y / d.y);
    return {std::clamp(c.x + t * d.x, 0.f, 1.f), std::clamp(c.y + t * d.y, 0.f, 1.f)};
}

}  // namespace

std::vector<Vec2> fill_polygon(Image::FillMethod method, int origin, bool clockwise, float amount) {
    amount = std::clamp(amount, 0.f, 1.f);
    if (!(amount > 0)) return {};
    using M = Image::FillMethod;
    if (method == M::horizontal)
        return origin == 1 ? unit_rect(1 - amount, 0, 1, 1) : unit_rect(0, 0, amount, 1);
    if (method == M::vertical)
        return origin == 1 ? unit_rect(0, 1 - amount, 1, 1) : unit_rect(0, 0, 1, amount);

    // Radial fills sweep around a centre; origins count clockwise from the bottom: the corners
    // lower-left, upper-left, upper-right, lower-right (90), or the edges bottom, left, top, right.
    const int o = ((origin % 4) + 4) % 4;
    Vec2 centre{0.5f, 0.5f};
    float start = 0, range = 360;
    if (method == M::radial_360) {
        static constexpr float from_edge[] = {-90, 180, 90, 0};
        start = from_edge[o];
    } else {
        static constexpr Vec2 corners[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        static constexpr float corner_mid[] = {45, -45, -135, 135};
        static constexpr Vec2 edges[] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        static constexpr float edge_mid[] = {90, 0, -90, 180};
        const bool quarter = method == M::radial_90;
        range = quarter ? 90 : 180;
        centre = quarter ? corners[o] : edges[o];
        const float mid = quarter ? corner_mid[o] : edge_mid[o];
        start = clockwise ? mid + range / 2 : mid - range / 2;
    }
    const float sign = clockwise ? -1.f : 1.f;
    const float sweep = range * amount;

    // the square's corners that the sweep passes, in the order it passes them
    std::vector<std::pair<float, Vec2>> passed;
    for (Vec2 q : unit_square) {
        const Vec2 d = q - centre;
        if (std::abs(d.x) < 1e-6f && std::abs(d.y) < 1e-6f) continue;
        float progress = (std::atan2(d.y, d.x) * 180.f / pi - start) * sign;
        progress = std::fmod(std::fmod(progress, 360.f) + 360.f, 360.f);
        if (progress > 1e-3f && progress < sweep - 1e-3f) passed.push_back({progress, q});
    }
    std::sort(passed.begin(), passed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<Vec2> polygon{centre, leave_square(centre, start)};
    for (const auto& [progress, q] : passed) polygon.push_back(q);
    polygon.push_back(leave_square(centre, start + sign * sweep));
    return polygon;
}

void WidgetPainter::paint(const EventSystem& events, ImDrawList& draw_list) {
    painted_ = 0;
    const float height = events.screen_size().y;
    screen_width_ = events.screen_size().x;
    for (Graphic* g : events.graphics_in_draw_order()) {
        paint(*g, draw_list, height);
        ++painted_;
    }
}

void WidgetPainter::paint(const Graphic& graphic, ImDrawList& dl, float screen_height) {
    const RectTransform& rt = graphic.rect_transform();
    const auto corners = rt.world_corners();  // lower-left, upper-left, upper-right, lower-right
    auto flip = [&](const Vec3& p) { return ImVec2(p.x, screen_height - p.y); };
    const ImVec2 ll = flip(corners[0]), ul = flip(corners[1]), lr = flip(corners[3]);
    const Frame frame{ll, {lr.x - ll.x, lr.y - ll.y}, {ul.x - ll.x, ul.y - ll.y}};
    const float alpha = graphic.group_alpha();
    const ImU32 col = to_imgui(graphic.color(), alpha);
    if ((col & IM_COL32_A_MASK) == 0) return;
    const UiRect local = rt.rect();
    // Nothing is drawn of a widget wholly off the screen (a carousel's other cards): its picture
    // is not put on the card for it, nor its vertices made. Its text's glyphs are still asked
    // for, so they are in the atlas before it comes into view. A margin keeps outlines and shadows.
    bool off_screen = false;
    if (screen_width_ > 0) {
        constexpr float margin = 64;
        float x0 = ll.x, x1 = ll.x, y0 = ll.y, y1 = ll.y;
        for (const auto& p : corners) {
            const ImVec2 q = flip(p);
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        off_screen = x1 < -margin || x0 > screen_width_ + margin || y1 < -margin || y0 > screen_height + margin;
    }

    if (const auto* text = dynamic_cast<const Text*>(&graphic)) {
        if (text->text().empty() || text->font_size() <= 0) return;
        fonts_.request(text->text());
        if (off_screen) return;
        const ImFont* font = fonts_.large(text->font_style());
        const float width_px = std::hypot(frame.ex.x, frame.ex.y);
        const float height_px = std::hypot(frame.ey.x, frame.ey.y);
        // canvas units to pixels: the canvas's scale, and any scale of the widget itself
        float scale = 1;
        if (std::abs(local.height) > 1e-6f)
            scale = height_px / std::abs(local.height);
        else if (std::abs(local.width) > 1e-6f)
            scale = width_px / std::abs(local.width);
        else if (const Canvas* canvas = graphic.canvas())
            scale = canvas->scale();
        const float size = static_cast<float>(text->font_size()) * scale;
        if (!(size > 0)) return;
        const auto lines = layout_text(*font, size, text->text(), width_px);
        // the text's own axes on the screen, one pixel long: right along the rectangle, down from its top
        ImVec2 ax{1, 0}, ay{0, 1};
        if (width_px > 1e-6f) ax = {frame.ex.x / width_px, frame.ex.y / width_px};
        if (height_px > 1e-6f) ay = {-frame.ey.x / height_px, -frame.ey.y / height_px};
        const ImVec2 top_left = ul;
        auto at = [&](float x, float y) {
            return ImVec2(top_left.x + x * ax.x + y * ay.x, top_left.y + x * ax.y + y * ay.y);
        };
        const float glyph_scale = size / font->FontSize;
        const float top = align_y(text->alignment(), height_px, size * static_cast<float>(lines.size()));
        // the glyphs once, moved by (dx, dy) pixels along the text's axes (y down)
        auto glyphs = [&](float dx, float dy, ImU32 colour) {
            for (std::size_t i = 0; i < lines.size(); ++i) {
                float pen = align_x(text->alignment(), width_px, lines[i].width) + dx;
                const float y = top + size * static_cast<float>(i) + dy;
                for (char32_t c : decode_utf8(lines[i].text)) {
                    const ImFontGlyph* glyph =
                        font->FindGlyph(static_cast<ImWchar>(c <= 0xFFFF ? c : 0xFFFD));
                    if (!glyph) continue;
                    if (glyph->Visible) {
                        const float x0 = pen + glyph->X0 * glyph_scale, x1 = pen + glyph->X1 * glyph_scale;
                        const float y0 = y + glyph->Y0 * glyph_scale, y1 = y + glyph->Y1 * glyph_scale;
                        dl.PrimReserve(6, 4);
                        dl.PrimQuadUV(at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1), {glyph->U0, glyph->V0},
                                      {glyph->U1, glyph->V0}, {glyph->U1, glyph->V1}, {glyph->U0, glyph->V1},
                                      colour);
                    }
                    pen += glyph->AdvanceX * glyph_scale;
                }
            }
        };
        dl.PushTextureID(font->ContainerAtlas->TexID);
        const TextEffect& effect = text->effect();
        if (effect.kind != TextEffect::Kind::none) {
            Color under = effect.color;
            under.a *= graphic.color().a;
            const ImU32 under_col = to_imgui(under, alpha);
            const float ex = effect.distance.x * scale, ey = -effect.distance.y * scale;  // y down
            if (effect.kind == TextEffect::Kind::shadow) {
                glyphs(ex, ey, under_col);
            } else {
                // eight copies around the glyphs: a ring as wide as the distance on every side
                const float wx = std::abs(ex), wy = std::abs(ey);
                for (const auto& [sx, sy] :
                     {std::pair{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}})
                    glyphs(static_cast<float>(sx) * wx, static_cast<float>(sy) * wy, under_col);
            }
        }
        glyphs(0, 0, col);
        dl.PopTextureID();
        return;
    }
    if (off_screen) return;

    if (const auto* raw = dynamic_cast<const RawImage*>(&graphic)) {
        const UiRect r = raw->uv_rect();
        const UvMap uv{r.x, 1 - r.y, r.x + r.width, 1 - (r.y + r.height)};
        dl.PushTextureID(texture_id(textures_.get(raw->texture())));
        fan(dl, unit_square, frame, uv, col);
        dl.PopTextureID();
        return;
    }

    const auto* image = dynamic_cast<const Image*>(&graphic);
    if (!image) return;
    const auto& picture = image->picture();
    const UvMap uv = picture ? picture_uv(*picture) : UvMap{};
    Frame shown = frame;
    if (picture && image->preserve_aspect() && image->type() != Image::Type::sliced &&
        picture->rect.width > 0 && picture->rect.height > 0 && local.width > 0 && local.height > 0) {
        // shrink one side to the picture's proportions, placed by the pivot as layout places it
        const float want = picture->rect.width / picture->rect.height;
        const float have = local.width / local.height;
        const Vec2 pivot = rt.pivot();
        if (have > want) {
            const float w = want / have;
            shown = frame.sub((1 - w) * pivot.x, 0, (1 - w) * pivot.x + w, 1);
        } else {
            const float h = have / want;
            shown = frame.sub(0, (1 - h) * pivot.y, 1, (1 - h) * pivot.y + h);
        }
    }
    dl.PushTextureID(texture_id(textures_.get(picture ? picture->texture : nullptr)));
    switch (image->type()) {
        case Image::Type::simple:
            fan(dl, unit_square, shown, uv, col);
            break;
        case Image::Type::filled:
            fan(dl,
                fill_polygon(image->fill_method(), image->fill_origin(), image->fill_clockwise(),
                             image->fill_amount()),
                shown, uv, col);
            break;
        case Image::Type::sliced: {
            const Vec4 b = picture ? picture->border : Vec4{0, 0, 0, 0};  // left, bottom, right, top
            if (!picture || (b.x <= 0 && b.y <= 0 && b.z <= 0 && b.w <= 0) || local.width <= 0 ||
                local.height <= 0) {
                fan(dl, unit_square, shown, uv, col);
                break;
            }
            // borders keep their size; when they do not fit they shrink together
            const float fit_x = std::min(1.f, local.width / std::max(b.x + b.z, 1e-6f));
            const float fit_y = std::min(1.f, local.height / std::max(b.y + b.w, 1e-6f));
            const std::array<float, 4> s{0, b.x * fit_x / local.width, 1 - b.z * fit_x / local.width, 1};
            const std::array<float, 4> t{0, b.y * fit_y / local.height, 1 - b.w * fit_y / local.height, 1};
            const Vec2 size = picture->rect.size();
            const std::array<float, 4> us{0, b.x / size.x, 1 - b.z / size.x, 1};
            const std::array<float, 4> vt{0, b.y / size.y, 1 - b.w / size.y, 1};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    if (s[i + 1] - s[i] <= 0 || t[j + 1] - t[j] <= 0) continue;
                    fan(dl, unit_square, shown.sub(s[i], t[j], s[i + 1], t[j + 1]),
                        uv.sub(us[i], vt[j], us[i + 1], vt[j + 1]), col);
                }
            break;
        }
    }
    dl.PopTextureID();
}

}  // namespace platform
