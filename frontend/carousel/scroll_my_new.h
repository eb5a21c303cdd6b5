#pragma once
// The card carousel of the menu: lays the cards out in a strip, carries cards that fall too far behind
// on one side over to the other end (so the strip wraps around and never runs out of cards), turns a
// quick drag into a step of exactly one card, and glides the strip to the chosen card. The catalogue
// hears of a new choice one frame later.
//
// The carousel area's begin-drag and end-drag events call StartDrag and EndDrag (bind_drag_area wires
// an EventTrigger). The in-game panel's Home calls "_lostCard" by name on the object "Canvas".
#include <vector>

#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "sdk/foundation/callback_list.h"

namespace platform {
class EventTrigger;
class Image;
class RectTransform;
class Text;
}  // namespace platform

class reCenter_cards;

class scroll_myNew : public platform::ComponentOf<scroll_myNew> {
    static CallbackList<bool> WithEmptyHandler() {
        CallbackList<bool> list;
        list.Add([](bool) {});
        return list;
    }

public:
    // Raised after every step of the choice: true when the newly chosen card is the last one.
    // Starts with one empty handler, so raising it never finds it empty.
    static inline CallbackList<bool> OnLastChoosenCard = WithEmptyHandler();

    platform::Ref<platform::RectTransform> panel;      // scene: the strip holding the cards
    std::vector<platform::Ref<platform::Image>> bttn;  // scene: the cards in order, each with a ratio fitter
    float positionOffset = 1;                          // card i sits at card width * i * positionOffset; 1
    platform::Ref<platform::RectTransform> center;     // scene: marker at the carousel's centre
    platform::Ref<platform::Text> _numScene;           // scene: "3/9", written when the choice changes
    int startButton = 1;                               // one-based card the strip is put on at start; 1
    std::vector<float> distance;                       // world x distance of each card from center
    std::vector<float> distReposition;                 // the same, signed: center - card
    bool dragging = false;                             // a drag is in progress: no glide
    int bttnDistance = 0;                              // card spacing, anchored units of the strip
    float bttnDistanceWorld = 0;                       // card spacing, world units
    int minButtonNum = 0;                              // the chosen card
    platform::Ref<reCenter_cards> _rCenter;            // scene: the catalogue
    int _curLevel = 0;                                 // the chosen card as last told to the catalogue
    bool _isInit = false;                              // laid out; nothing happens per frame before
    int bttnLenght = 0;                                // number of cards
    float x1 = 0, x2 = 0;                              // pointer x at drag begin and end, screen pixels
    float time_begin = 0;                              // engine time at drag begin, seconds
    // longest drag that still counts as a swipe, seconds; 0.5: an ordinary swipe, of a finger or of a
    // mouse, takes up to about half a second from the drag's begin
    float time_swipe = 0.5f;

    void awake() override;  // registers "_lostCard"
    void start() override;  // the layout; on the card chosen before, when it is not the first
    void update() override;

    // Drag begin and end; the pointer x is the engine's current pointer position, or the event's.
    void StartDrag();
    void StartDrag(float pointer_x);
    void EndDrag();
    void EndDrag(float pointer_x);
    // Moves the choice by one card: true = the next card (to the right), false = the previous one.
    void GoToButton(bool _side);
    // Decides whether the drag that ended at engine time _time_finish (seconds) was a swipe.
    void Swipe(float _time_finish);
    // Back from a level: the strip on the chosen card at once, and its preview from the start.
    void _lostCard();

    // Binds the area's begin-drag and end-drag events to StartDrag/EndDrag with the event's pointer x.
    // The binding is part of the trigger's settings, so copies of the scene keep it.
    void bind_drag_area(platform::EventTrigger& area);

    // The screen changed size: the cards are spaced for it again, the strip staying on the chosen card.
    void screen_changed();

    void remap_references(const platform::ObjectRemap& remap) override;

private:
    void layout();
    void show_number();  // "3/9" for the chosen card
};
