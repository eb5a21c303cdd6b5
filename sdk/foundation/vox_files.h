#pragma once
// The SDK's file helpers: create a text file (its folder too) and delete a file, each with a line
// in the log. One per process, kept across scene changes: the first VoxFiles to start becomes
// `Instance`, later ones remove their object. The helpers are static and need no instance.
#include <cstddef>
#include <string>

#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "sdk/foundation/vox_logger.h"

class VoxFiles : public platform::ComponentOf<VoxFiles> {
public:
    static constexpr std::size_t WRITE_BUFFER_BYTES = 262144;

    static inline platform::Ref<VoxFiles> Instance;  // the live one; null before the first starts
    static inline VoxLogger voxLogger{"VoxFiles: "};

    // Back to the state of a fresh process. Tests only.
    static void Reset() { Instance.reset(); }

    // Writes `fileContent` (UTF-8, no byte-order mark added) to filePath + "/" + fileName,
    // replacing the file and making the folder when missing, then logs "Created file: " + path.
    // Throws std::filesystem::filesystem_error when the folder or file cannot be written (the file
    // is closed first).
    static void Create(const std::string& filePath, const std::string& fileName,
                       const std::string& fileContent);
    // Deletes the file at `path` and logs path + " deleted successfully!"; for a path that is no
    // file (missing, or a folder) it warns path + " not found!" and changes nothing.
    static void Delete(const std::string& path);

    void start() override;
};
