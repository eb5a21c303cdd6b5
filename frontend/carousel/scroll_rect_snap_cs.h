#pragma once
// A self-contained card strip that snaps to the nearest card and scales each card by its distance
// from the centre: ScaleFrom at 20 world units and beyond, growing linearly to ScaleTo at the centre.
// MoveFirstCard() glides it to one card (num_mem_point) and then rests there until the next drag ends.
#include <memory>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/core/tracked.h"

namespace platform {
class Button;
class Image;
class RectTransform;
struct Picture;
}  // namespace platform

class ScrollRectSnap_CS : public platform::ComponentOf<ScrollRectSnap_CS> {
public:
    platform::Ref<platform::RectTransform> panel;       // scene: the strip
    std::vector<platform::Ref<platform::Button>> bttn;  // scene: the cards, at least two
    platform::Ref<platform::RectTransform> center;      // scene: marker at the centre
    platform::Vec2 ScaleTo{1, 1};                       // scale of the centred card; (1, 1)
    platform::Vec2 ScaleFrom{1, 1};                     // scale 20 world units away and beyond; (1, 1)
    std::vector<float> distance;                        // world x distance of each card from center
    std::vector<float> distReposition;                  // kept for the scene; no operation fills it
    bool dragging = false;
    int bttnDistance = 0;                          // card spacing, anchored units of the strip
    int minButtonNum = 0;                          // the card the strip snaps to
    int bttnLength = 0;                            // number of cards
    float factor_scale_X = 0, factor_scale_Y = 0;  // ScaleTo - ScaleFrom
    std::vector<std::shared_ptr<const platform::Picture>> img_state;  // scene; not used
    std::vector<platform::Ref<platform::Image>> image_status;         // scene; not used
    int num_mem_point = 0;         // scene: the card MoveFirstCard() goes to
    bool move_first_card = false;  // an automatic move is under way
    int num_card_for_move = 0;     // its card

    void start() override;
    void update() override;

    void ComputeFactorScale();
    // The strip's anchored x glides towards `position` (frame time * 5 of the way per frame).
    void LerpToBttn(float position);
    void StartDrag();
    void EndDrag();
    void MoveFirstCard();

    void remap_references(const platform::ObjectRemap& remap) override;

private:
    bool ready_ = false;  // started with everything it needs
};
