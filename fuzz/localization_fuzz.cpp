// The localization tables on any text, chosen by the first byte: the XML string table
// (frontend/localizator) as the main table or as an extension table of the shipped main table,
// then lookups and the bracket replacement over the input's own text; or a plain "key_text" table
// (frontend/class_localization) with lookups of its keys.
#include <fstream>
#include <iterator>

#include "frontend/class_localization.h"
#include "frontend/localizator.h"
#include "fuzz/fuzz_input.h"

namespace {

const std::string& shipped_main_table() {
    static const std::string text = [] {
        std::ifstream in(std::string(MR_CONTENT_DIR) + "/loc.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    fuzz::Input in(data, size);
    const std::uint8_t kind = in.byte() % 3;
    const std::string text(in.rest_text());
    if (kind == 2) {
        for (const char* key : {"Play", "Spring", "", "_", "Japan\r"}) (void)ClassLocalization::TextOf(text, key);
        const std::string first_key = text.substr(0, text.find_first_of("_\n"));
        if (text.find('_') < text.find('\n') && ClassLocalization::TextOf(text, first_key) !=
                                                   text.substr(first_key.size() + 1, text.find_first_of("_\n", first_key.size() + 1) - first_key.size() - 1))
            fuzz::broken("the first line's key does not give the first line's text");
        return 0;
    }
    const bool extension = kind == 1;
    Localizator::DebugMode = false;
    if (extension)
        Localizator::ReadTableTexts(shipped_main_table(), {{"user_loc", text}});
    else
        Localizator::ReadTableTexts(text, {});
    Localizator::isInited = true;  // lookups read this table, not the resources'
    int budget = 64;
    for (const auto& [key, texts] : Localizator::GetStrings()) {
        if (--budget < 0) break;
        for (const auto& [language, value] : texts) {
            if (!Localizator::HasString(key, language)) fuzz::broken("a stored text that HasString denies");
            (void)Localizator::GetString(key, language);
        }
    }
    (void)Localizator::Localize(text.substr(0, 512));
    return 0;
}
