#pragma once
// `mosaic-realm --localize KEY [--language NAME] [--content DIR]...`: prints the text that the game's
// string table gives for KEY on a device set to language NAME, reading the project configuration
// and the tables as the game does.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace app {

struct LocalizeRequest {
    std::string key;
    std::optional<std::string>
        language;  // a language name ("Russian", "ChineseSimplified"); none: the desktop's
    std::vector<std::string> content_dirs;  // searched in this order, before the shipped content
};

// Writes the text and a line feed to `out`. Returns 0 when the table holds the key, 1 when it does
// not (the not-found text is printed all the same), 2 for an unknown language name or a content
// folder that is not a directory (the reason goes to `err`).
int run_localize(const LocalizeRequest& request, std::ostream& out, std::ostream& err);

}  // namespace app
