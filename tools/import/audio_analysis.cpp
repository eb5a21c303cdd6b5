// Placeholder until the aubio analysis lands: song files are refused with a clear line.
#include "tools/import/audio_analysis.h"

#include "tools/import/import_error.h"

namespace importer {

SongAnalysis analyse_song(const std::filesystem::path& file) {
    throw ImportError(file.string() + ": song files cannot be imported by this build yet");
}

}  // namespace importer
