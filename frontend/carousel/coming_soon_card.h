#pragma once
// Hides the play button while the card for levels still to come is chosen: that card cannot be
// played. Listens to scroll_myNew::OnLastChoosenCard while its object is active.
#include "platform/core/component.h"
#include "platform/core/tracked.h"

namespace platform {
class Image;
}

class ComingSoonCard : public platform::ComponentOf<ComingSoonCard> {
public:
    platform::Ref<platform::Image> playBtn;  // scene: the play button

    void on_enable() override;   // listens
    void on_disable() override;  // stops listening

    // The carousel's event: shows the play button's object for false, hides it for true (the last card).
    void OnChoosenCard(bool _isLast);

    void remap_references(const platform::ObjectRemap& remap) override;
};
