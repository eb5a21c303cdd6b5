// mosaic-pack DIR OUT_DIR [--scene NAME]... [--version N]: packs the content folder DIR into
// OUT_DIR/package and writes OUT_DIR/info.json beside it (see tools/pack/pack.h).
#include <CLI/CLI.hpp>
#include <iostream>

#include "tools/pack/pack.h"

// Turns the command line into PackOptions, lets make_pack do the work and prints its result. The
// scenes are gathered in a list of their own, because options.scenes already holds its default.
int main(int argc, char** argv) {
    CLI::App cli{"Makes a content package of a content folder: OUT_DIR/package and OUT_DIR/info.json"};
    tools::pack::PackOptions options;
    std::vector<std::string> scenes;
    cli.add_option("DIR", options.folder, "the content folder to pack (midi/, maps/, audio/ ...)")
        ->required();
    cli.add_option("OUT_DIR", options.out, "where the package and its info.json go")->required();
    cli.add_option("--scene", scenes, "a scene the package holds (repeatable; default: menu)")
        ->option_text("NAME");
    cli.add_option("--version", options.version, "the package's version (default 1)")->option_text("N");
    CLI11_PARSE(cli, argc, argv);
    // Names given replace the default instead of adding to it: with --scene a the package lists a
    // alone, and menu must be named too if it is wanted.
    if (!scenes.empty()) options.scenes = scenes;
    try {
        const auto r = tools::pack::make_pack(options);
        std::string names;
        // The separator goes in front of each name but the first, giving "menu, a".
        for (const auto& s : options.scenes) names += (names.empty() ? "" : ", ") + s;
        std::cout << "package written to " << r.package.string() << ": " << r.files << " files, scenes "
                  << names << ", " << r.size << " bytes, version " << options.version << ", CRC-32 "
                  << r.checksum << "\n"
                  << "description written to " << r.info.string() << "\n";
        return 0;
    } catch (const std::exception& e) {
        // make_pack reports its failures by throwing, and the text of the exception names the
        // folder or file concerned.
        std::cerr << "mosaic-pack: " << e.what() << "\n";
        return 1;
    }
}
