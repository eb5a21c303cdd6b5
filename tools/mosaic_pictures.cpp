// mosaic-pictures: draws the game's pictures (carousel cards, buttons, icons, switches, the
// end-of-run pictures, water and tile) into content/pictures/, or with --share-site the share files
// of the development server (tools/server/site/share/). The same program always writes the
// same bytes.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/pictures/pictures.h"
#include "tools/pictures/share.h"

// Runs in one of two modes. With --share-site it writes the share files and returns before the
// picture list is built; otherwise it collects definitions and hands them to write_pictures in one
// call. The exit status is 1 when writing reports an error and 2 for an unknown picture name.
int main(int argc, char** argv) {
    CLI::App cli{"Draws the game's pictures into a content folder"};
    std::string out = MR_CONTENT_DIR;
    std::vector<std::string> only;
    cli.add_option("--out", out, "content folder to write into (pictures go to its pictures/)")
        ->capture_default_str();
    cli.add_option("--only", only, "draw only these pictures (repeatable), e.g. card_0");
    std::string share_site;
    cli.add_option("--share-site", share_site,
                   "write the share files of every level folder into this folder instead "
                   "(tools/server/site/share)");
    CLI11_PARSE(cli, argc, argv);
    // This mode takes precedence: --out and --only have no effect beside it.
    if (!share_site.empty()) {
        std::string error;
        const auto site = pictures::write_share_site(share_site, error);
        std::printf("%d share files, %.2f MB in %s\n", site.files, site.bytes / 1e6, share_site.c_str());
        if (!error.empty()) std::fprintf(stderr, "mosaic-pictures: %s\n", error.c_str());
        return error.empty() ? 0 : 1;
    }

    std::vector<pictures::PictureDef> defs;
    if (only.empty()) {
        defs = pictures::catalogue();
    } else {
        // Names are resolved before anything is written, so one unknown name ends the run with no
        // picture drawn. A name given twice is put into defs twice.
        for (const auto& name : only) {
            const auto* def = pictures::find_picture(name);
            if (!def) {
                std::fprintf(stderr, "mosaic-pictures: no picture named \"%s\"\n", name.c_str());
                return 2;
            }
            defs.push_back(*def);
        }
    }
    std::string error;
    const auto written = pictures::write_pictures(defs, out, error);
    std::uintmax_t total = 0;
    // What was written is listed before the error is looked at, so a run that stopped partway
    // still shows its results.
    for (const auto& w : written) {
        // Sizes are decimal: 1500 bytes print as 1.5 kB.
        std::printf("%-16s %4d x %-4d %8.1f kB\n", w.name.c_str(), w.width, w.height, w.bytes / 1000.0);
        total += w.bytes;
    }
    std::printf("%zu pictures, %.2f MB in %s/pictures\n", written.size(), total / 1e6, out.c_str());
    if (!error.empty()) {
        std::fprintf(stderr, "mosaic-pictures: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
