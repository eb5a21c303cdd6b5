// The importer as a plug-in library (see platform/base/plugin.h): the game loads it, with the audio
// analysis and the synthesizer it brings, on the first file a player drops on the window.
#include <exception>

#include "tools/import/import.h"

// Imports `file` into `out_dir` as importer::import_file does; what it throws comes back as `error`.
extern "C" __attribute__((visibility("default"))) void mr_import_file(const std::filesystem::path* file,
                                                                      const std::filesystem::path* out_dir,
                                                                      const importer::ImportOptions* options,
                                                                      importer::ImportResult* result,
                                                                      std::string* error) {
    try {
        *result = importer::import_file(*file, *out_dir, *options);
    } catch (const std::exception& e) {
        *error = e.what();
    }
}
