#include "frontend/localize_ui_text.h"

#include "frontend/localizator.h"
#include "frontend/text_case.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"

void LocalizeUIText::awake() { text = game_object().get_component<platform::Text>(); }

void LocalizeUIText::start() {
    if (Localizator::isInited) {
        localize();
        return;
    }
    Localizator::onInitedEvent.Add(this, &LocalizeUIText::localize);
    Localizator::Init();  // raises the event, which localizes
    subscribed = true;
}

void LocalizeUIText::localize() {
    if (!Localizator::isInited) return;  // outside an editor the table is never read from here
    if (text) {
        std::string localized = Localizator::Localize(text->text());
        if (upperText) localized = frontend::to_upper(localized);
        if (firstToUpper) localized = frontend::first_to_upper(localized);
        text->set_text(std::move(localized));
    }
    engine().destroy(*this);  // each widget is localized once
}

void LocalizeUIText::on_destroy() {
    if (subscribed) Localizator::onInitedEvent.Remove(this, &LocalizeUIText::localize);
}
