/*
 * Opens a video by looking up the plug-in's open function by name and letting it fill the result;
 * a failed lookup becomes the error text.
 */
#include "platform/video/video_file.h"

#include "platform/base/plugin.h"

namespace platform {

VideoFile::OpenResult VideoFile::open(const std::string& path) {
    using Open = void (*)(const std::string*, OpenResult*);
    std::string error;
    const auto open = reinterpret_cast<Open>(plugin_symbol("mr_video_ffmpeg", "mr_open_video_file", &error));
    OpenResult result;
    if (!open) {
        result.error = path + ": " + error;
        return result;
    }
    open(&path, &result);
    return result;
}

}  // namespace platform
