#pragma once
// mosaic-pack: makes a content package of a content folder (midi/, maps/, audio/, loc ...): the
// package OUT_DIR/package and its description OUT_DIR/info.json ({"size", "version", "checksum"}),
// ready to lie in a content folder's raw/AssetBundles/Linux/.
//
// Every regular file of the folder goes in, by its path in the folder, except the folder's own
// raw/AssetBundles/ (the packages it may already carry) and, when OUT_DIR lies inside the folder,
// what is in OUT_DIR. Both files are written under temporary names and renamed when complete.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools::pack {

struct PackOptions {
    std::filesystem::path folder;             // the content folder to pack
    std::filesystem::path out;                // where package and info.json go (created if missing)
    std::vector<std::string> scenes{"menu"};  // names of the scenes the package holds
    int version = 1;                          // the version the game's package cache keys it by
};

struct PackResult {
    std::filesystem::path package, info;
    std::uintmax_t size = 0;
    std::uint32_t checksum = 0;  // CRC-32 of the package (zlib's)
    std::size_t files = 0;
};

// std::runtime_error with a reason naming the folder or file.
PackResult make_pack(const PackOptions& options);

// "scenes/" + name: the scene path the package's manifest lists for a scene name.
std::string scene_path(const std::string& name);

}  // namespace tools::pack
