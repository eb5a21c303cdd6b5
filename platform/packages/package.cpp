/*
 * Packs a content folder into a zip archive and computes zlib CRC-32 values over texts and files.
 * write_package lists the folder, drops excluded paths, sorts the rest, and hands the generated
 * manifest and then the files to libzip, which writes a temporary file when the archive is closed.
 * That file is renamed to its final name, and file_crc32 reads it back there, so the returned
 * checksum describes the bytes on disk.
 */
#include "platform/packages/package.h"

#include <zip.h>
#include <zlib.h>

#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

std::uint32_t text_crc32(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (!bytes.empty()) {
        // zlib takes a 32-bit length, so a long text goes in pieces of at most 1 GiB: 2.5 GiB
        // takes three calls. An empty text keeps the start value 0.
        const auto n = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), n);
        bytes.remove_prefix(n);
    }
    return static_cast<std::uint32_t>(crc);
}

std::uint32_t file_crc32(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    uLong crc = crc32(0L, Z_NULL, 0);
    std::vector<char> buffer(1u << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto n = static_cast<uInt>(in.gcount());
        // A short last read puts the stream in a failed state, yet gcount still counts its bytes,
        // so they enter the CRC before the loop ends.
        if (n) crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), n);
    }
    if (in.bad()) throw std::runtime_error("cannot read " + file.string());
    return static_cast<std::uint32_t>(crc);
}

WrittenPackage write_package(const PackageContents& contents, const fs::path& out) {
    std::error_code ec;
    if (!fs::is_directory(contents.folder, ec))
        throw std::runtime_error(contents.folder.string() + " is not a folder");
    std::vector<std::string> files;
    for (fs::recursive_directory_iterator it(contents.folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string relative = it->path().lexically_relative(contents.folder).generic_string();
        if (relative == package_manifest_entry) continue;  // the manifest is written here
        // A trailing '/' drops a whole subtree: "raw/" leaves out "raw/a/b.wav", while "raw"
        // matches only a file of exactly that path.
        if (std::any_of(contents.exclude.begin(), contents.exclude.end(), [&](const std::string& e) {
                return relative == e || (e.ends_with('/') && relative.starts_with(e));
            }))
            continue;
        files.push_back(std::move(relative));
    }
    if (ec) throw std::runtime_error("cannot list " + contents.folder.string() + ": " + ec.message());
    std::sort(files.begin(), files.end());

    if (!out.parent_path().empty()) fs::create_directories(out.parent_path());
    const fs::path part = out.string() + ".part-" + std::to_string(::getpid());
    int code = 0;
    zip_t* zip = zip_open(part.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    auto fail = [&](const std::string& why) {
        if (zip) zip_discard(zip);
        fs::remove(part, ec);
        throw std::runtime_error("cannot write the package " + out.string() + ": " + why);
    };
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        fail(why);
    }
    const time_t fixed_date = 315619200;  // 1980-01-02 UTC: the first day a zip date holds in any zone
    auto add = [&](const std::string& name, zip_source_t* source) {
        if (!source) fail("cannot read " + name + ": " + zip_strerror(zip));
        const zip_int64_t index =
            zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // The archive owns a source only once it is added, so a refused one is freed here.
            zip_source_free(source);
            fail("cannot add " + name + ": " + zip_strerror(zip));
        }
        zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), fixed_date, 0);
    };
    const std::string manifest = nlohmann::json{{"scenes", contents.scene_paths}}.dump(2) + "\n";
    // libzip does not copy this buffer and reads it in zip_close, so the manifest string must live
    // until then.
    add(package_manifest_entry, zip_source_buffer(zip, manifest.data(), manifest.size(), 0));
    for (const auto& name : files) add(name, zip_source_file(zip, (contents.folder / name).c_str(), 0, 0));
    if (zip_close(zip) != 0) {
        fail(zip_strerror(zip));
    }
    // A successful zip_close has freed the archive; null keeps fail from discarding it again when
    // the rename fails.
    zip = nullptr;
    fs::rename(part, out, ec);
    if (ec) fail(ec.message());
    WrittenPackage written;
    written.size = fs::file_size(out);
    written.checksum = file_crc32(out);
    written.files = files.size();
    return written;
}

}  // namespace platform
