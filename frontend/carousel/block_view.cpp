/*
 * Relays the block manager's shared event to one object's active state; a block that starts or
 * ends while this component is disabled changes nothing here.
 */
#include "frontend/carousel/block_view.h"

#include "platform/core/engine.h"
#include "sdk/adsched/marks.h"

void BlockView::on_enable() { BlockManager::OnActivateBlock.Add(this, &BlockView::OnActivateBlock); }

void BlockView::remap_references(const platform::ObjectRemap& remap) { remap.remap(view); }

void BlockView::on_disable() { BlockManager::OnActivateBlock.Remove(this, &BlockView::OnActivateBlock); }

void BlockView::OnActivateBlock(bool status) {
    if (view) view->set_active(status);
}
