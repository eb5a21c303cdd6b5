#pragma once
// Content packages: a zip archive (libzip) of content files laid out as a content folder holds them
// (midi/, maps/, audio/, raw/ ...), with the manifest entry "manifest.json" naming the scenes the
// package holds:
//   {"scenes": ["scenes/menu"]}
// A scene path's last part is the scene's name; a scene of a package is a scene of the build that,
// once the package is loaded, finds the package's files before the shipped ones. A package without
// a manifest holds no scene.
//
// Beside the package lies its description "info.json": {"size": bytes, "version": N, "checksum":
// CRC-32 of the package file (zlib's)}.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* package_manifest_entry = "manifest.json";

// CRC-32 (zlib's) of a file's bytes; std::runtime_error when it cannot be read.
std::uint32_t file_crc32(const std::filesystem::path& file);
std::uint32_t text_crc32(std::string_view bytes);

// What goes into a new package.
struct PackageContents {
    std::filesystem::path folder;           // every regular file under it, by relative path
    std::vector<std::string> scene_paths;   // the manifest's scenes ("scenes/menu")
    std::vector<std::string> exclude = {};  // relative paths left out
};

struct WrittenPackage {
    std::uintmax_t size = 0;     // bytes of the package file
    std::uint32_t checksum = 0;  // its CRC-32
    std::size_t files = 0;       // content files packed (the manifest not counted)
};

// Writes the package to `out` (through a temporary name beside it, renamed at the end, so a
// reader never meets half a package). Entries are sorted by path and dated 1980-01-01, so the same
// folder gives the same bytes. std::runtime_error naming the file on failure.
WrittenPackage write_package(const PackageContents& contents, const std::filesystem::path& out);

}  // namespace platform
