/*
 * Inverts the carousel's last-card flag into the play button's active state. The event is shared
 * and static, so each enable is paired with a disable; choices made in between are missed.
 */
#include "frontend/carousel/coming_soon_card.h"

#include "frontend/carousel/scroll_my_new.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/image.h"

void ComingSoonCard::on_enable() {
    scroll_myNew::OnLastChoosenCard.Add(this, &ComingSoonCard::OnChoosenCard);
}

void ComingSoonCard::on_disable() {
    scroll_myNew::OnLastChoosenCard.Remove(this, &ComingSoonCard::OnChoosenCard);
}

void ComingSoonCard::OnChoosenCard(bool _isLast) {
    if (playBtn) playBtn->game_object().set_active(!_isLast);
}

void ComingSoonCard::remap_references(const platform::ObjectRemap& remap) { remap.remap(playBtn); }
