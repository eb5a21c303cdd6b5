/*
 * Turns resource names into files by searching an ordered list of folders, where the first match
 * wins. The list runs from mounted packages, newest first, through added folders in the order
 * added, to the constructor's folders; mounted_ and added_ mark the borders. Names pass
 * checked_path() before they are joined to a folder, and text must be valid UTF-8 before it is
 * returned. shared_text() adds a cache on top of load_text().
 */
#include "platform/resources/resources.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Relative, '/'-separated, without empty, "." or ".." parts; `allow_empty` for "everything".
std::string checked_path(std::string_view path, bool allow_empty) {
    while (allow_empty && !path.empty() && path.back() == '/') path.remove_suffix(1);
    // Trailing slashes are already gone when allow_empty is set, so "levels/" goes on as "levels"
    // and "/" alone means everything.
    if (path.empty() && allow_empty) return {};
    // Always throws, so the checks below can rely on the earlier ones; path.front() needs a
    // non-empty path.
    auto refuse = [&](const char* why) {
        throw ResourceError("invalid resource path \"" + std::string(path) + "\": " + why);
    };
    if (path.empty()) refuse("empty");
    if (path.find('\0') != std::string_view::npos) refuse("holds a NUL character");
    if (path.find('\\') != std::string_view::npos) refuse("use '/' between folders");
    // Joining an absolute path to a folder would discard the folder.
    if (path.front() == '/') refuse("must be relative to the content folder");
    std::size_t at = 0;
    // The <= gives a trailing slash one more round: for "a/" the last part starts at the end, is
    // empty and is refused.
    while (at <= path.size()) {
        std::size_t end = std::min(path.find('/', at), path.size());
        std::string_view part = path.substr(at, end - at);
        if (part.empty()) refuse("has an empty folder name");
        if (part == "." || part == "..") refuse("may not hold \".\" or \"..\"");
        at = end + 1;
    }
    return std::string(path);
}

// Byte offset of the first byte that is not part of well-formed UTF-8 (no overlong forms,
// surrogates or values past U+10FFFF), or npos.
std::size_t first_invalid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        // C0 and C1 could only start overlong forms, so two-byte sequences begin at C2.
        if (b >= 0xC2 && b <= 0xDF) {
            n = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2;
            // The narrowed second byte shuts out bad values early: after E0, anything below A0 is
            // overlong; after ED, anything above 9F is a surrogate. F0 and F4 below do the same
            // for overlong forms and for values past U+10FFFF.
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            // Stray continuation bytes and F5 to FF end up here.
            return i;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            // A sequence cut off by the end is reported at its lead byte: 'a' followed by E2 82
            // gives 1.
            if (i + k >= s.size()) return i;
            auto c = static_cast<unsigned char>(s[i + k]);
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return i;
        }
        i += n + 1;
    }
    return std::string_view::npos;
}

std::string read_text_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ResourceError("cannot read " + file.string() + ": " + std::strerror(errno));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ResourceError("cannot read " + file.string() + ": " + std::strerror(errno));
    // The byte order mark is itself valid UTF-8, so it would pass the check below and stay as the
    // text's first character.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    if (auto bad = first_invalid_utf8(text); bad != std::string::npos)
        throw ResourceError(file.string() + " is not valid UTF-8 (at byte " + std::to_string(bad) + ")");
    return text;
}

}  // namespace

Resources::Resources() : Resources(std::vector<fs::path>{fs::path(MR_CONTENT_DIR)}) {}

Resources::Resources(std::vector<fs::path> folders) {
    // Absolute, normalized paths keep lookups independent of later changes to the working
    // directory. Existence is not checked here, and a missing folder simply never matches.
    for (auto& f : folders) folders_.push_back(fs::absolute(f).lexically_normal());
}

void Resources::add_folder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw ResourceError("content folder " + folder.string() + " is not a directory");
    // With one package mounted and one folder added, the new folder goes in at index 2: behind
    // both, ahead of the constructor's folders.
    folders_.insert(folders_.begin() + static_cast<std::ptrdiff_t>(mounted_ + added_++),
                    fs::absolute(folder).lexically_normal());
}

void Resources::mount_package(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw ResourceError("package folder " + folder.string() + " is not a directory");
    // Going in at the front makes the newest package win. Mounting a folder twice gives two
    // entries, and each unmount removes one.
    folders_.insert(folders_.begin(), fs::absolute(folder).lexically_normal());
    ++mounted_;
}

bool Resources::unmount_package(const fs::path& folder) {
    const fs::path wanted = fs::absolute(folder).lexically_normal();
    // Only the first mounted_ entries are searched, so folders from add_folder() or the
    // constructor cannot be removed this way. Paths are compared as normalized text.
    for (std::size_t i = 0; i < mounted_; ++i) {
        if (folders_[i] != wanted) continue;
        folders_.erase(folders_.begin() + static_cast<std::ptrdiff_t>(i));
        --mounted_;
        return true;
    }
    return false;
}

std::optional<fs::path> Resources::find_file(std::string_view path, std::string_view extension) const {
    // The extension is appended, not substituted, so "level.1" looks for "level.1.txt".
    const std::string relative = checked_path(path, false) + std::string(extension);
    for (const auto& folder : folders_) {
        std::error_code ec;
        fs::path candidate = folder / relative;
        // Anything that exists matches, directories included, so callers that need a regular file
        // check for one. A lookup error counts as absent and the search goes on.
        if (fs::exists(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::try_load_text(std::string_view path) const {
    auto file = find_file(path, ".txt");
    // An empty result only means that no folder has the name; a file that is found but cannot be
    // read as text throws.
    if (!file) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(*file, ec))
        throw ResourceError("text resource \"" + std::string(path) + "\": " + file->string() +
                            " is not a regular file");
    return read_text_file(*file);
}

std::string Resources::load_text(std::string_view path) const {
    if (auto text = try_load_text(path)) return std::move(*text);
    std::string searched;
    for (const auto& folder : folders_) searched += (searched.empty() ? "" : ", ") + folder.string();
    throw ResourceError("text resource \"" + std::string(path) + "\" not found (no " + std::string(path) +
                        ".txt in " + (searched.empty() ? "any content folder" : searched) + ")");
}

bool Resources::exists(std::string_view path) const {
    // The contents are not read, so load_text() can still throw after a true result. An invalid
    // path throws here too.
    auto file = find_file(path, ".txt");
    std::error_code ec;
    return file && fs::is_regular_file(*file, ec);
}

std::vector<TextResource> Resources::load_all_texts(std::string_view folder) const {
    const std::string under = checked_path(folder, true);
    std::map<std::string, fs::path> found;  // resource path -> file; the first folder's stays
    for (const auto& root : folders_) {
        std::error_code ec;
        const fs::path dir = under.empty() ? root : root / under;
        if (!fs::is_directory(dir, ec)) continue;
        // increment(ec) reports a listing failure through ec, which ends the loop and is turned
        // into a ResourceError below.
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".txt") continue;
            // Taken relative to the root, not to dir, so the key is a name load_text() accepts:
            // levels/one.txt under the root becomes "levels/one" once the four characters of
            // ".txt" are cut.
            std::string relative = it->path().lexically_relative(root).generic_string();
            relative.resize(relative.size() - 4);
            found.emplace(std::move(relative), it->path());
        }
        if (ec) throw ResourceError("cannot list " + dir.string() + ": " + ec.message());
    }
    std::vector<TextResource> out;
    out.reserve(found.size());
    // Files are read only after merging, so one hidden by an earlier folder is never opened and
    // cannot fail the call. The map returns them sorted by resource path.
    for (auto& [path, file] : found) out.push_back({path, read_text_file(file)});
    return out;
}

fs::path Resources::raw_file(std::string_view name) const {
    if (folders_.empty()) throw ResourceError("no content folders to hold raw files");
    const std::string path = "raw/" + std::string(name);
    if (auto file = find_file(path, "")) return *file;
    // Nothing was found, so this is where the file would be in the last folder searched; the
    // returned path need not exist.
    return folders_.back() / checked_path(path, false);
}

std::shared_ptr<const std::string> Resources::shared_text(std::string_view path) {
    // A cached text is returned without searching again, so later folder changes affect only names
    // not cached yet. If load_text() throws, nothing is cached and the next call tries again.
    return assets_.get<const std::string>(std::string(path), [&] { return load_text(path); });
}

std::string file_url(const fs::path& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : fs::absolute(path).lexically_normal().generic_string()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::strchr("-._~/", c) != nullptr;
        // strchr also matches the terminating zero, so a zero byte has to be excluded separately.
        if (plain && c != '\0') {
            out += static_cast<char>(c);
        } else {
            // Each remaining byte becomes two hex digits, high half first: a space, 0x20, turns
            // into %20.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    while (out.size() > 8 && out.back() == '/') out.pop_back();
    // Trailing slashes were stripped only above eight characters, so the root folder keeps its
    // single slash.
    return out;
}

}  // namespace platform
