#pragma once
// The view part of the end-of-run panel: writes the run's score into every score text, shows the
// win or the lose pictures on the home and turning images, and keeps the normal set of controls
// visible. One panel lives in the level scene and is reachable process-wide; a second one removes
// its own object when it wakes.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/tracked.h"
#include "platform/ui/image.h"
#include "platform/ui/picture.h"
#include "platform/ui/text.h"

class AlertPanel : public platform::ComponentOf<AlertPanel> {
public:
    using Sprite = std::shared_ptr<const platform::Picture>;

    // The first panel that woke; none until then. A weak reference, so it empties by itself when
    // that panel is destroyed and a later panel can take its place.
    static inline platform::Ref<AlertPanel> instance;
    // The panel, or null when there is none (or it was destroyed).
    static AlertPanel* Instance() { return instance.get(); }

    platform::Ref<platform::GameObject> normalSet;          // controls shown at the end of a run; scene
    platform::Ref<platform::GameObject> extraLifeSet;       // a second set of controls, kept hidden; scene
    std::vector<platform::Ref<platform::Text>> scoreTexts;  // every text that shows the score; empty
    platform::Ref<platform::Image> homeImage;               // the picture on the home button; scene
    platform::Ref<platform::Image> rotateImage;             // the turning picture; scene
    Sprite winHomeSprite, winRotateSprite;                  // win pictures of the two images; scene
    Sprite loseHomeSprite, loseRotateSprite;                // lose pictures of the two images; scene

    void awake() override;  // claims `instance`, or removes this panel's object when it is taken
    void remap_references(const platform::ObjectRemap& remap) override;

    // Shows the normal set and hides the extra-life set, whatever `normalState` says.
    void ChangeViewSet(bool normalState);
    // The turning and home images show the win pictures.
    void SetWinImages();
    // The turning and home images show the lose pictures (at the end of a run that is not a win).
    void SetLoseImages();
    // Every score text, in list order, shows `scoreValue` followed by "%" ("73%").
    void RefreshScore(int scoreValue);
};
