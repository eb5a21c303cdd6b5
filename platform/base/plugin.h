#pragma once
// The program's own libraries that bring large third-party ones with them (FFmpeg's, which load a
// hundred more; the importer's audio analysis and synthesizer) are loaded when first used, not at
// start: a run that never plays a video nor imports a song does not carry some 16 MB of their
// pages. They are built into the build's plug-in folder.
#include <string>

namespace platform {

// The address of `symbol` in the plug-in library `name` (its base name, e.g. "mr_video_ffmpeg" for
// libmr_video_ffmpeg.so), loading it the first time. Looked for in the build's plug-in folder, then
// in "plugins" beside the program's folder, then beside the program. Null when it cannot be loaded
// or lacks the symbol; `error` then says why. Any thread.
void* plugin_symbol(const std::string& name, const char* symbol, std::string* error = nullptr);

// True when the settings ask for the plug-ins at start, as when they were linked into the program:
// MR_LIBRARIES=eager (the earlier way, kept for comparisons).
bool plugins_eager_from_environment();

}  // namespace platform
