#pragma once
// Shows one key of a plain-text table in the text widget of its object. The table is the text
// resource "LanguageLocalization/" + the device's code (FR DE IT JP KR PT RU SP CN, every other
// language EN): one "key_text" per line. The text runs from the first underscore to the next one
// or to the end of the line; a carriage return before the line feed stays part of it. The table is
// read anew on every lookup (keep these tables small). Used by the level carousel for the level
// names and "Play".
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/device/device_types.h"

class ClassLocalization : public platform::ComponentOf<ClassLocalization> {
public:
    std::string KEY;  // the key to show; empty

    void start() override;  // HandlerLanguage()

    // The widget of the same object shows the text of KEY (the empty text when the table lacks it).
    void HandlerLanguage();
    // Sets KEY and returns its text.
    std::string GetText(std::string key);
    // The table code of the device language.
    std::string Language_Device() const;
    // The table code of `language`.
    static std::string TableCode(platform::Language language);
    // The text of `key` in a table's text (see the top); empty when the table lacks it.
    static std::string TextOf(std::string_view table, std::string_view key);

private:
    std::string controll() const;
};
