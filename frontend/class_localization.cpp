/*
 * Turns a key into the text for the device's language: the language picks a table code, the table
 * of that code is loaded and its lines are scanned for the key. start() and HandlerLanguage() put
 * the result in the widget, GetText() returns it to a caller, and both paths read the shared KEY
 * through controll(). A widget already filled changes only when HandlerLanguage() runs again.
 */
#include "frontend/class_localization.h"

#include <string_view>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/text.h"

void ClassLocalization::start() { HandlerLanguage(); }

// Without a text widget on the object nothing is looked up and no table is loaded.
void ClassLocalization::HandlerLanguage() {
    if (auto* widget = game_object().get_component<platform::Text>()) widget->set_text(controll());
}

// KEY keeps the new value after the call, so a later HandlerLanguage() shows this key too.
std::string ClassLocalization::GetText(std::string key) {
    KEY = std::move(key);
    return controll();
}

std::string ClassLocalization::Language_Device() const { return TableCode(engine().device().language()); }

std::string ClassLocalization::TableCode(platform::Language language) {
    using platform::Language;
    // These codes are the ends of resource names; changing one here means renaming its table as
    // well.
    switch (language) {
        case Language::french:
            return "FR";
        case Language::german:
            return "DE";
        case Language::italian:
            return "IT";
        case Language::japanese:
            return "JP";
        case Language::korean:
            return "KR";
        case Language::portuguese:
            return "PT";
        case Language::russian:
            return "RU";
        case Language::spanish:
            return "SP";
        case Language::chinese_simplified:
            return "CN";
        default:
            return "EN";  // Chinese and ChineseTraditional included
    }
}

std::string ClassLocalization::controll() const {
    const std::string table = "LanguageLocalization/" + Language_Device();
    std::string text;
    try {
        text = engine().resources().load_text(table);
    } catch (const std::exception& e) {
        // every code has a shipped table; a missing one is a content fault, shown as no text
        platform::Log::instance().error(std::string("ClassLocalization: ") + e.what());
        return {};
    }
    return TextOf(text, KEY);
}

// The first line with a matching key wins. For the table "a_One\nb_Two_x" and key "b", the first
// line fails, rest becomes "b_Two_x" and the result is "Two".
std::string ClassLocalization::TextOf(std::string_view table, std::string_view key) {
    std::string_view rest(table);
    while (true) {
        const auto end = rest.find('\n');
        // On the last line end is npos and substr takes all that is left, so the table needs no
        // closing line feed.
        const std::string_view line = rest.substr(0, end);
        const auto first = line.find('_');
        if (line.substr(0, first) == key) {
            if (first == std::string_view::npos) return {};  // a key without a text
            const std::string_view after = line.substr(first + 1);
            // Returned as an owned string because the views point into the caller's table, which
            // controll() drops on return.
            return std::string(after.substr(0, after.find('_')));
        }
        if (end == std::string_view::npos) return {};
        rest.remove_prefix(end + 1);
    }
}
