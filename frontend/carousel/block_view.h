#pragma once
// An overlay that blocks the screen while the interstitial scheduler asks for it (a mark with a
// delay): while its object is active it shows `view` when a block starts and hides it when the
// block ends.
#include "platform/core/component.h"
#include "platform/core/game_object.h"

class BlockView : public platform::ComponentOf<BlockView> {
public:
    platform::Ref<platform::GameObject> view;  // the blocking object, set in the scene

    void on_enable() override;
    void on_disable() override;
    void remap_references(const platform::ObjectRemap& remap) override;

private:
    void OnActivateBlock(bool status);
};
