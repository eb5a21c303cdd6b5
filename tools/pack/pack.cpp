/*
 * Checks the options, gathers what the package is to hold and leave out, has
 * platform::write_package write it, then describes the result in info.json. The package comes
 * first because the description needs its size and checksum. Failures found here are thrown as
 * std::runtime_error, and one in the package step leaves info.json untouched.
 */
#include "tools/pack/pack.h"

#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "platform/packages/package.h"

namespace tools::pack {
namespace fs = std::filesystem;

std::string scene_path(const std::string& name) { return "scenes/" + name; }

PackResult make_pack(const PackOptions& options) {
    std::error_code ec;
    if (!fs::is_directory(options.folder, ec))
        throw std::runtime_error(options.folder.string() + " is not a folder");
    for (const auto& name : options.scenes)
        if (name.empty() || name.find('/') != std::string::npos)
            throw std::runtime_error("scene name \"" + name + "\": a scene name is one word without '/'");

    platform::PackageContents contents;
    contents.folder = options.folder;
    for (const auto& name : options.scenes) contents.scene_paths.push_back(scene_path(name));
    contents.exclude.push_back("raw/AssetBundles/");
    // weakly_canonical accepts paths whose last parts do not exist yet, as OUT_DIR is created
    // further down.
    const fs::path folder = fs::weakly_canonical(options.folder);
    const fs::path out = fs::weakly_canonical(options.out);
    const fs::path inside = out.lexically_relative(folder);
    // For folder /c, an output /c/build gives "build" and excludes "build/", while /tmp/x gives
    // "../tmp/x" and needs no exclusion.
    if (!inside.empty() && *inside.begin() != "..") contents.exclude.push_back(inside.generic_string() + "/");

    fs::create_directories(options.out, ec);
    if (ec) throw std::runtime_error("cannot create " + options.out.string() + ": " + ec.message());
    PackResult result;
    result.package = options.out / "package";
    result.info = options.out / "info.json";
    const auto written = platform::write_package(contents, result.package);
    result.size = written.size;
    result.checksum = written.checksum;
    result.files = written.files;

    nlohmann::ordered_json info;
    info["size"] = result.size;
    info["version"] = options.version;
    info["checksum"] = result.checksum;
    // The process id keeps two runs apart, and staying in the same folder lets the rename replace
    // info.json in one step.
    const fs::path part = result.info.string() + ".part-" + std::to_string(::getpid());
    {
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        file << info.dump(2) << "\n";
        if (!file) throw std::runtime_error("cannot write " + part.string());
    }
    fs::rename(part, result.info, ec);
    if (ec) throw std::runtime_error("cannot write " + result.info.string() + ": " + ec.message());
    return result;
}

}  // namespace tools::pack
