/*
 * Puts the end-of-run score and pictures on screen through references to scene objects. Each is
 * checked before use, so a panel with some of them unset or destroyed still updates the others.
 */
#include "frontend/alert_panel.h"

#include <string>

#include "platform/core/engine.h"

void AlertPanel::awake() {
    if (instance && instance.get() != this) {
        engine().destroy(game_object());  // at the end of the frame
        return;
    }
    instance = *this;
}

// Every Ref member set from the scene needs a line here; the pictures are shared and are not
// remapped.
void AlertPanel::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(normalSet);
    remap.remap(extraLifeSet);
    for (auto& t : scoreTexts) remap.remap(t);
    remap.remap(homeImage);
    remap.remap(rotateImage);
}

void AlertPanel::ChangeViewSet(bool /*normalState*/) {
    // Only the normal set is in use; the extra-life set stays hidden either way.
    if (normalSet) normalSet->set_active(true);
    if (extraLifeSet) extraLifeSet->set_active(false);
}

void AlertPanel::SetWinImages() {
    if (rotateImage) rotateImage->set_picture(winRotateSprite);
    if (homeImage) homeImage->set_picture(winHomeSprite);
}

void AlertPanel::SetLoseImages() {
    if (rotateImage) rotateImage->set_picture(loseRotateSprite);
    if (homeImage) homeImage->set_picture(loseHomeSprite);
}

void AlertPanel::RefreshScore(int scoreValue) {
    // Built once for all the texts and without limits: 73 gives 73%, 120 gives 120%.
    const std::string text = std::to_string(scoreValue) + "%";
    for (auto& t : scoreTexts)
        if (t) t->set_text(text);
}
