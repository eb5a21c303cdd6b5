#pragma once
// A widget showing a texture as it is (a video frame, a picture made at run time), without a
// picture's cut: `uv_rect` picks the part of the texture, in fractions of its size.
#include <memory>

#include "platform/ui/graphic.h"
#include "platform/ui/texture.h"
#include "platform/ui/ui_rect.h"

namespace platform {

class RawImage : public ComponentOf<RawImage, Graphic> {
public:
    const std::shared_ptr<const Texture>& texture() const { return texture_; }  // none
    void set_texture(std::shared_ptr<const Texture> texture) { texture_ = std::move(texture); }
    UiRect uv_rect() const { return uv_rect_; }  // (0, 0, 1, 1): the whole texture
    void set_uv_rect(UiRect r) { uv_rect_ = r; }

private:
    std::shared_ptr<const Texture> texture_;
    UiRect uv_rect_{0, 0, 1, 1};
};

}  // namespace platform
