#pragma once
// A picture (sprite): a named area of a texture. Images show pictures; several pictures may cut
// from one texture (an atlas). Shared through std::shared_ptr; two images show the same picture
// when they hold the same pointer.
#include <memory>
#include <string>

#include "platform/base/math.h"
#include "platform/ui/texture.h"
#include "platform/ui/ui_rect.h"

namespace platform {

struct Picture {
    std::string name;
    std::shared_ptr<const Texture> texture;  // may be empty in headless runs that only need sizes
    UiRect rect;                             // pixels in the texture, from its lower-left corner
    Vec4 border{0, 0, 0, 0};  // pixels kept unstretched by sliced images: left, bottom, right, top

    Vec2 size() const { return rect.size(); }  // pixels; a widget's native size

    // The whole of `texture`.
    static std::shared_ptr<Picture> of_texture(std::shared_ptr<const Texture> texture,
                                               std::string name = {}) {
        auto p = std::make_shared<Picture>();
        p->name = name.empty() && texture ? texture->name : std::move(name);
        if (texture)
            p->rect = {0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
        p->texture = std::move(texture);
        return p;
    }
};

}  // namespace platform
