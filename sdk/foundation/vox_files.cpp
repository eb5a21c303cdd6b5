/*
 * Writes and deletes files through static helpers, while start keeps a single component alive
 * across scenes. Create reports failure by throwing; Delete only warns when there is no file to
 * remove.
 */
#include "sdk/foundation/vox_files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace fs = std::filesystem;

void VoxFiles::start() {
    // The second test lets the registered instance start again without destroying itself.
    if (Instance && Instance.get() != this) {
        engine().destroy(game_object());
        return;
    }
    Instance = this;
    engine().dont_destroy_on_load(game_object());
}

void VoxFiles::Create(const std::string& filePath, const std::string& fileName,
                      const std::string& fileContent) {
    const std::string path = filePath + "/" + fileName;
    if (!filePath.empty() && !fs::exists(filePath)) fs::create_directories(filePath);

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw fs::filesystem_error("VoxFiles: cannot create the file", path,
                                   {errno, std::generic_category()});
    // Must come before the first write to the stream; the null pointer leaves allocation to the
    // library.
    std::setvbuf(file, nullptr, _IOFBF, WRITE_BUFFER_BYTES);
    int error = 0;
    if (std::fwrite(fileContent.data(), 1, fileContent.size(), file) != fileContent.size())
        error = errno ? errno : EIO;
    // Closing flushes what is still buffered, so a short text may fail only here. An earlier write
    // error takes precedence.
    if (std::fclose(file) != 0 && error == 0) error = errno ? errno : EIO;
    if (error)
        throw fs::filesystem_error("VoxFiles: cannot write the file", path, {error, std::generic_category()});
    voxLogger.Log("Created file: " + path);
}

void VoxFiles::Delete(const std::string& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        // This overload throws on failure, so the success line is logged only after a removal that
        // raised no error.
        fs::remove(path);
        voxLogger.Log(path + " deleted successfully!");
    } else {
        voxLogger.LogWarning(path + " not found!");
    }
}
