#pragma once
// A text widget: what it says and how it looks. Laying out and drawing the glyphs is the
// renderer's work; sizes are canvas units (pixels at scale 1).
#include <string>

#include "platform/ui/graphic.h"

namespace platform {

enum class FontStyle { normal, bold, italic, bold_italic };

// A second drawing of the glyphs under the text in another colour, so that the text reads over
// light and dark backgrounds alike: a shadow (one copy, moved) or an outline (copies all around).
struct TextEffect {
    enum class Kind { none, shadow, outline };
    Kind kind = Kind::none;
    Color color{0, 0, 0, 0.5f};  // its alpha is multiplied by the text's own
    Vec2 distance{1, -1};        // canvas units: the shadow's offset (x right, y up); the outline's width
};

class Text : public ComponentOf<Text, Graphic> {
public:
    const std::string& text() const { return text_; }  // UTF-8, empty
    void set_text(std::string text) { text_ = std::move(text); }
    int font_size() const { return font_size_; }  // canvas units, 14
    void set_font_size(int size) { font_size_ = size < 0 ? 0 : size; }
    TextAnchor alignment() const { return alignment_; }  // upper_left
    void set_alignment(TextAnchor a) { alignment_ = a; }
    const std::string& font() const { return font_; }  // font name; empty: the default font
    void set_font(std::string name) { font_ = std::move(name); }
    FontStyle font_style() const { return font_style_; }  // normal
    void set_font_style(FontStyle s) { font_style_ = s; }
    const TextEffect& effect() const { return effect_; }  // none
    void set_effect(TextEffect effect) { effect_ = effect; }

private:
    std::string text_;
    int font_size_ = 14;
    TextAnchor alignment_ = TextAnchor::upper_left;
    std::string font_;
    FontStyle font_style_ = FontStyle::normal;
    TextEffect effect_;
};

}  // namespace platform
