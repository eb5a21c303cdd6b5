#pragma once
// An image widget showing a picture, tinted by its colour. A filled image shows only the part
// `fill_amount` (0 to 1) of its picture, cut by the fill method: progress bars, countdown rings.
#include <memory>

#include "platform/ui/graphic.h"
#include "platform/ui/picture.h"

namespace platform {

class Image : public ComponentOf<Image, Graphic> {
public:
    enum class Type { simple, sliced, filled };
    enum class FillMethod { horizontal, vertical, radial_90, radial_180, radial_360 };

    const std::shared_ptr<const Picture>& picture() const { return picture_; }  // none: a plain rectangle
    void set_picture(std::shared_ptr<const Picture> picture) { picture_ = std::move(picture); }
    Type type() const { return type_; }  // simple
    void set_type(Type t) { type_ = t; }
    FillMethod fill_method() const { return fill_method_; }  // radial_360
    void set_fill_method(FillMethod m) { fill_method_ = m; }
    // Where the fill starts: 0 left / bottom / the first corner or edge clockwise from the bottom
    // (0 to 3 for radial fills); 0.
    int fill_origin() const { return fill_origin_; }
    void set_fill_origin(int origin) { fill_origin_ = origin; }
    bool fill_clockwise() const { return fill_clockwise_; }  // radial fills; true
    void set_fill_clockwise(bool on) { fill_clockwise_ = on; }
    float fill_amount() const { return fill_amount_; }  // 0 to 1, 1
    void set_fill_amount(float amount);
    bool preserve_aspect() const { return preserve_aspect_; }  // draw the picture unstretched; false
    void set_preserve_aspect(bool on) { preserve_aspect_ = on; }

    // Sizes the rectangle to the picture's pixels and gathers the anchors to a point (the lower-left
    // anchor), as the usual engines do. Nothing without a picture.
    void set_native_size();

private:
    std::shared_ptr<const Picture> picture_;
    Type type_ = Type::simple;
    FillMethod fill_method_ = FillMethod::radial_360;
    int fill_origin_ = 0;
    bool fill_clockwise_ = true;
    float fill_amount_ = 1;
    bool preserve_aspect_ = false;
};

}  // namespace platform
