#pragma once
// Packaged resources: content folders searched in order, the shipped content/ folder last.
//
// A text resource at path P ("midi/Spring", "loc", "CustomCode/VoxEvents") is the file P + ".txt"
// in the first content folder that has P + ".txt". Paths use '/', are relative and
// case-sensitive; "." and ".." parts are refused. Text is UTF-8 (a leading byte-order mark is
// dropped). Raw files are shipped as they are under "raw/" ("raw/vox_project.txt",
// "raw/AssetBundles/..."), read by file path or file:// address rather than as text resources; like
// every other file, each one is taken from the first content folder that has it, so a folder that
// holds only some of them overlays the rest.
// Main thread only.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/asset_cache.h"

namespace platform {

// A missing or unreadable resource, or a refused path; the message names the path and the
// folders searched, or the file and the reason.
class ResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TextResource {
    std::string path;  // resource path, without ".txt"
    std::string text;
};

class Resources {
public:
    // Searches only the shipped content folder (MR_CONTENT_DIR).
    Resources();
    // Searches these folders in this order (made absolute); none of them needs to exist.
    explicit Resources(std::vector<std::filesystem::path> folders);

    // Searched after folders added earlier and before the shipped one (`--content DIR`).
    // ResourceError when `folder` is not a directory.
    void add_folder(const std::filesystem::path& folder);
    // The files of a loaded content package, extracted into the package cache: searched before
    // every other folder (the latest mounted first) until unmounted, so a package's levels, texts,
    // pictures and raw files take the place of the shipped ones per file. Texts already shared
    // through assets() stay as they were loaded until released. ResourceError when `folder` is not
    // a directory.
    void mount_package(const std::filesystem::path& folder);
    bool unmount_package(const std::filesystem::path& folder);  // false when it was not mounted
    // Searched in this order: mounted packages, added folders, the shipped folder.
    const std::vector<std::filesystem::path>& folders() const { return folders_; }

    // The text of resource `path`; ResourceError when missing, not a regular file, unreadable or
    // not UTF-8.
    std::string load_text(std::string_view path) const;
    std::optional<std::string> try_load_text(std::string_view path) const;  // nothing when missing
    bool exists(std::string_view path) const;
    // Every text resource under `folder` ("" for all), recursively, sorted by path; where two
    // content folders hold the same path, the earlier folder's wins.
    std::vector<TextResource> load_all_texts(std::string_view folder) const;

    // The file of resource `path` with `extension` (".png") in the first folder that has it.
    std::optional<std::filesystem::path> find_file(std::string_view path, std::string_view extension) const;

    // The raw file `name` ("vox_builds.txt", "AssetBundles/Linux/info.json") of the first content
    // folder that has it, absolute; when none has it, its place in the shipped folder, so that
    // reading it fails with that name. ResourceError for a refused name ("..", absolute).
    std::filesystem::path raw_file(std::string_view name) const;

    // Assets shared through the engine's cache. shared_text loads through it (key: the path).
    AssetCache& assets() { return assets_; }
    std::shared_ptr<const std::string> shared_text(std::string_view path);

private:
    std::vector<std::filesystem::path> folders_;
    std::size_t mounted_ = 0;  // package folders, which come first
    std::size_t added_ = 0;    // folders from add_folder, which follow the packages
    AssetCache assets_;
};

// "file://" + the absolute path, with bytes other than letters, digits, "-._~/" percent-encoded.
std::string file_url(const std::filesystem::path& path);

}  // namespace platform
