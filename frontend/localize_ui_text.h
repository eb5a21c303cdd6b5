#pragma once
// Localizes the text widget of its object once: every bracketed key in the widget's text
// ("[victory]") is replaced by its text from Localizator, then the result is optionally cased,
// and the component removes itself. When the table is not read yet at start, it waits for
// Localizator's onInitedEvent (and starts the reading).
#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "platform/ui/text.h"

class LocalizeUIText : public platform::ComponentOf<LocalizeUIText> {
public:
    bool upperText = false;              // upper-case the result; off
    bool firstToUpper = false;           // lower-case the result, then upper-case its first character; off
    platform::Ref<platform::Text> text;  // the text widget of the same object, taken when it wakes
    bool subscribed = false;             // waiting on Localizator.onInitedEvent

    void awake() override;
    void start() override;
    void on_destroy() override;

    // Replaces the widget's bracketed keys, applies the casing and removes this component. Does
    // nothing while the table is not read.
    void localize();
};
