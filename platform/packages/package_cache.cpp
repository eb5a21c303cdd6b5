/*
 * Keeps extracted packages on disk by address and version, and brings in those it lacks.
 * PackageCache::load answers at once from a matching entry, or returns a request that the caller
 * drives with poll: a copy or a download, then open_archive, poll_extract over several polls, and
 * finish, which renames the temporary folder into place and gets the Package from hold. Errors go
 * through fail, which removes the temporary folder and ends the request. A download's worker
 * shares only the Download block with the polling thread, and the cache's weak references to
 * loaded packages tell which entries must stay.
 */
#include "platform/packages/package_cache.h"

#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/net/web_request.h"
#include "platform/packages/package.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr const char* entry_file = "entry.json";
constexpr const char* files_folder = "files";

bool starts_with_no_case(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

bool is_download(const std::string& address) {
    return starts_with_no_case(address, "http://") || starts_with_no_case(address, "https://");
}

// The local file of a plain path or a file:// address (percent-escapes decoded); empty for other
// schemes.
fs::path local_file(const std::string& address) {
    if (!starts_with_no_case(address, "file://"))
        return address.find("://") == std::string::npos ? fs::path(address) : fs::path();
    std::string path = address.substr(7);
    if (starts_with_no_case(path, "localhost/")) path.erase(0, 9);
    std::string decoded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Two hex digits must follow the '%': "a%20b" becomes "a b", while "50%" and "%zz" pass
        // through unchanged.
        if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
            decoded += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    return decoded;
}

std::string hex64(std::uint64_t v) {
    // Sixteen digits and the closing zero. Padding gives every value the same length: 255 becomes
    // "00000000000000ff".
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// Tells a request's temporary folder from a finished entry by its name. load puts the same
// ".part-" into the names it makes, so the two must change together.
bool is_part(const fs::path& dir) { return dir.filename().string().find(".part-") != std::string::npos; }

// Reads an entry's description back from disk. A file that is absent, is not JSON, lacks a key or
// holds a wrong type gives nullopt, so callers see such a folder as no entry rather than as an
// error.
std::optional<CachedPackage> read_entry(const fs::path& dir) {
    std::ifstream in(dir / entry_file);
    if (!in) return std::nullopt;
    try {
        const auto j = nlohmann::json::parse(in);
        CachedPackage entry;
        entry.address = j.at("address").get<std::string>();
        entry.version = j.at("version").get<int>();
        entry.checksum = j.at("checksum").get<std::uint32_t>();
        entry.scene_paths = j.at("scenes").get<std::vector<std::string>>();
        entry.folder = dir;
        return entry;
    } catch (const std::exception&) {
        return std::nullopt;  // not an entry this cache wrote: ignored
    }
}

// A relative, '/'-separated path without empty, "." or ".." parts: the only entry names that are
// extracted, so a package can never write outside its own folder.
bool safe_entry_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    std::size_t at = 0;
    // The bound includes name.size() so that an empty last part is seen too: for "maps/" the
    // second round starts at 5, finds an empty part and refuses the name. "maps/a" ends after the
    // parts "maps" and "a".
    while (at <= name.size()) {
        const std::size_t end = std::min(name.find('/', at), name.size());
        const std::string_view part = name.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

// When zip_open fails there is no archive to ask for a message, only a code. The text is copied
// before zip_error_fini releases what it points to.
std::string zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

}  // namespace

std::vector<std::string> Package::scene_names() const {
    std::vector<std::string> names;
    for (const auto& path : scene_paths_) {
        const auto slash = path.rfind('/');
        // A path without a slash is its own name. Order and duplicates are kept, so the names line
        // up with scene_paths() index by index.
        names.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
    }
    return names;
}

// --- the download's worker and the main thread share this

struct PackageRequest::Download {
    // Both threads use these while the transfer runs, hence the atomics: the worker publishes its
    // progress, and the request's destructor sets cancel.
    std::atomic<std::uint64_t> received{0}, total{0};
    std::atomic<bool> cancel{false}, done{false};
    // written by the worker before `done`, read after
    WebResponse response;
    std::uint32_t crc = 0;
    std::string write_error;
};

PackageRequest::~PackageRequest() {
    // Cancel has to come before the join, because the download has no overall time limit and the
    // join would otherwise wait for it to end. The join in turn comes before the folder is
    // removed, since the worker writes its archive there.
    if (download_) download_->cancel = true;
    if (worker_.joinable()) worker_.join();
    if (zip_) zip_discard(static_cast<zip_t*>(zip_));
    source_.close();
    sink_.close();
    if (!part_.empty()) {
        std::error_code ec;
        fs::remove_all(part_, ec);
    }
}

float PackageRequest::progress() const {
    if (done_) return 1.0f;
    // During a download the members are still 0 and the live counts are in the shared block;
    // poll_download copies them over at the end.
    std::uint64_t fetched = fetched_, total = total_;
    if (phase_ == Phase::download) {
        fetched = download_->received;
        total = download_->total;
    } else if (phase_ == Phase::extract) {
        return 1.0f;
    }
    // With 3 MiB of 12 fetched this gives 0.25. A total of 0 means unknown or empty and gives 0,
    // and the cap covers a source file that grows during the copy.
    return total
               ? std::min(1.0f, static_cast<float>(static_cast<double>(fetched) / static_cast<double>(total)))
               : 0.0f;
}

// Ends the request with an error from whichever step it is in. The archive and streams are closed
// before their folder is removed, and clearing part_ leaves the destructor nothing to remove.
// package_ stays null, and further polls return at once.
void PackageRequest::fail(std::string why) {
    if (zip_) zip_discard(static_cast<zip_t*>(zip_));
    zip_ = nullptr;
    source_.close();
    sink_.close();
    std::error_code ec;
    if (!part_.empty()) fs::remove_all(part_, ec);
    part_.clear();
    error_ = "package " + address_ + ": " + why;
    phase_ = Phase::done;
    done_ = true;
}

void PackageRequest::poll() {
    if (done_) return;
    // finish uses the raw cache_ pointer, so each poll first makes sure the cache still exists. A
    // destroyed cache shows either as an expired reference or as a false flag.
    if (auto alive = cache_alive_.lock(); !alive || !*alive) return fail("the package cache was closed");
    switch (phase_) {
        case Phase::copy:
            poll_copy();
            break;
        case Phase::download:
            poll_download();
            break;
        case Phase::extract:
            poll_extract();
            break;
        case Phase::done:
            break;
    }
}

void PackageRequest::poll_copy() {
    std::vector<char> buffer(std::min<std::size_t>(bytes_per_poll_, 1u << 20));
    // With the default of 8 MiB a poll makes up to eight reads of 1 MiB, so a 20 MiB file is
    // copied in three polls of 8, 8 and 4 MiB.
    std::size_t budget = bytes_per_poll_;
    while (budget > 0 && source_) {
        source_.read(buffer.data(), static_cast<std::streamsize>(std::min(budget, buffer.size())));
        const auto n = static_cast<std::size_t>(source_.gcount());
        if (n == 0) break;
        sink_.write(buffer.data(), static_cast<std::streamsize>(n));
        crc_ = static_cast<std::uint32_t>(
            crc32(crc_, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n)));
        fetched_ += n;
        budget -= n;
    }
    if (source_.bad()) return fail("cannot read " + local_file(address_).string());
    if (!sink_) return fail("cannot write " + archive_.string());
    // The copy goes on only while the stream is good and bytes are missing. Reaching the expected
    // size is enough to finish, without first meeting the end of the file.
    if (source_ && fetched_ < total_) return;  // more next poll
    source_.close();
    sink_.close();
    // total_ was taken when the request was made, so a file that has since shrunk ends below it,
    // and one that has grown may end above it.
    if (fetched_ != total_) return fail("the file changed while it was copied");
    open_archive();
}

void PackageRequest::poll_download() {
    // The plain fields of the shared block may be read only after done is seen, and the join then
    // returns promptly because setting done is the worker's last step.
    if (!download_->done) return;
    worker_.join();
    const auto& response = download_->response;
    // A failed write also makes the data callback stop the transfer, so the write error is checked
    // first: it names the cause, while the response would only tell of the stop.
    if (!download_->write_error.empty()) return fail(download_->write_error);
    if (!response.ok()) return fail(response.error);
    crc_ = download_->crc;
    fetched_ = total_ = download_->received;
    open_archive();
}

void PackageRequest::open_archive() {
    // Checked over the whole file before libzip opens it. An expected value of 0 skips the
    // comparison, but crc_ is still recorded in the entry.
    if (expected_crc_ != 0 && crc_ != expected_crc_)
        return fail("CRC-32 mismatch: expected " + std::to_string(expected_crc_) + ", the package has " +
                    std::to_string(crc_) + "; not cached");
    int code = 0;
    zip_t* zip = zip_open(archive_.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip) return fail("not a readable package: " + zip_error_text(code));
    // From here on fail and the destructor discard the archive through this member, so the returns
    // below need not do so.
    zip_ = zip;
    entries_ = zip_get_num_entries(zip, 0);
    next_entry_ = 0;
    // A package without a manifest is accepted and simply has no scenes; one whose manifest cannot
    // be read or parsed fails the request.
    const zip_int64_t manifest = zip_name_locate(zip, package_manifest_entry, 0);
    if (manifest >= 0) {
        zip_stat_t st;
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(manifest), 0);
        if (!file || zip_stat_index(zip, static_cast<zip_uint64_t>(manifest), 0, &st) != 0)
            return fail(std::string("cannot read its manifest: ") + zip_strerror(zip));
        std::string text(static_cast<std::size_t>(st.size), '\0');
        const zip_int64_t n = zip_fread(file, text.data(), text.size());
        // The message belongs to the open file, so it is copied before zip_fclose frees it.
        const std::string read_error = n < 0 ? zip_error_strerror(zip_file_get_error(file)) : "";
        zip_fclose(file);
        if (n != static_cast<zip_int64_t>(text.size()))
            return fail("cannot read its manifest: " + (read_error.empty() ? "short read" : read_error));
        try {
            scene_paths_ = nlohmann::json::parse(text).at("scenes").get<std::vector<std::string>>();
        } catch (const std::exception& e) {
            return fail(std::string("its manifest is not a scene list: ") + e.what());
        }
    }
    phase_ = Phase::extract;
}

void PackageRequest::poll_extract() {
    auto* zip = static_cast<zip_t*>(zip_);
    std::size_t budget = bytes_per_poll_;
    std::vector<char> buffer(1u << 16);
    // The budget is tested between entries only, and an entry is extracted whole. With a budget of
    // 8 MiB, a 20 MiB entry still goes out in one poll, and the next entry waits for the following
    // one.
    while (budget > 0 && next_entry_ < entries_) {
        const auto index = static_cast<zip_uint64_t>(next_entry_++);
        zip_stat_t st;
        if (zip_stat_index(zip, index, 0, &st) != 0)
            return fail(std::string("unreadable entry: ") + zip_strerror(zip));
        const std::string name = st.name;
        if (name == package_manifest_entry) continue;
        if (!name.empty() && name.back() == '/') continue;  // folders come with their files
        // One such name fails the whole package instead of being skipped, so no partly extracted
        // package reaches the cache.
        if (!safe_entry_name(name)) return fail("refused entry name \"" + name + "\"");
        const fs::path target = part_ / files_folder / name;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        zip_file_t* file = zip_fopen_index(zip, index, 0);
        // An error from create_directories is not looked at by itself: without the folder the
        // output file does not open, and that is reported here.
        if (!out || !file) {
            if (file) zip_fclose(file);
            return fail("cannot extract " + name + ": " +
                        (file ? "cannot write " + target.string() : zip_strerror(zip)));
        }
        zip_int64_t n = 0;
        // Reading until 0 matters beyond getting the data, because libzip compares the entry's CRC
        // at its end and returns a negative count on a mismatch.
        while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) {
            out.write(buffer.data(), static_cast<std::streamsize>(n));
            // The subtraction stops at 0; the budget is unsigned and would otherwise wrap to a
            // huge value on a large entry.
            budget -= std::min<std::size_t>(budget, static_cast<std::size_t>(n));
        }
        const std::string read_error = n < 0 ? zip_error_strerror(zip_file_get_error(file)) : "";
        zip_fclose(file);
        if (n < 0) return fail("cannot extract " + name + ": " + read_error);
        if (!out) return fail("cannot write " + target.string());
    }
    if (next_entry_ < entries_) return;
    // Nothing was changed, so the archive is dropped without writing. It is closed before finish
    // deletes its file.
    zip_discard(zip);
    zip_ = nullptr;
    finish();
}

void PackageRequest::finish() {
    std::error_code ec;
    fs::remove(archive_, ec);  // the extracted files are what the cache keeps
    // A package with no files beside its manifest has not created this folder during extraction,
    // yet Package::folder points to it.
    fs::create_directories(part_ / files_folder, ec);
    {
        // The description is written while the folder still has its temporary name, so the rename
        // brings files and description into place together. The block closes the stream before
        // that rename.
        std::ofstream out(part_ / entry_file);
        out << nlohmann::json{{"address", address_},
                              {"version", version_},
                              {"checksum", crc_},
                              {"scenes", scene_paths_}}
                   .dump(2)
            << "\n";
        if (!out) return fail("cannot write " + (part_ / entry_file).string());
    }
    const fs::path home = cache_->address_folder(address_);
    const fs::path entry = home / std::to_string(version_);
    // A folder cannot be renamed onto one that has contents, so an entry of the same version, such
    // as one with another checksum, goes first.
    fs::remove_all(entry, ec);
    fs::rename(part_, entry, ec);
    if (ec) return fail("cannot put the package in the cache: " + ec.message());
    part_.clear();
    // the address's other versions go, unless a loaded package still uses one
    for (const auto& other : fs::directory_iterator(home, ec)) {
        // Temporary folders here belong to other requests for the same address that are still
        // running, so they are left alone.
        if (other.path() == entry || is_part(other.path())) continue;
        // A loaded package's folder is ".../<version>/files", so its parent is compared with the
        // version folder.
        bool in_use = false;
        for (const auto& w : cache_->loaded_)
            if (auto p = w.lock(); p && p->folder().parent_path() == other.path()) in_use = true;
        if (!in_use) fs::remove_all(other.path(), ec);
    }
    // The package is built from what was written to disk, the same way a later load from the cache
    // would build it.
    auto cached = read_entry(entry);
    if (!cached) return fail("cannot read back " + (entry / entry_file).string());
    package_ = cache_->hold(*cached);
    phase_ = Phase::done;
    done_ = true;
}

// --- the cache

PackageCache::PackageCache(fs::path folder) : folder_(fs::absolute(std::move(folder)).lexically_normal()) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    for (const auto& home : fs::directory_iterator(folder_, ec)) {
        if (!home.is_directory(ec)) continue;
        std::error_code inner;
        for (const auto& dir : fs::directory_iterator(home.path(), inner))
            if (is_part(dir.path())) fs::remove_all(dir.path(), inner);
    }
}

PackageCache::~PackageCache() { *alive_ = false; }

fs::path PackageCache::address_folder(const std::string& address) const {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    // Every byte of the address shapes the folder's name, so changing this calculation would leave
    // existing entries unfound. Different addresses could still meet in one folder, which is why
    // find compares the stored address as well.
    for (unsigned char c : address) h = (h ^ c) * 1099511628211ull;
    return folder_ / hex64(h);
}

// Goes through the version folders of each address folder and deletes those that neither a loaded
// package nor a running request needs. Keeping even one makes the result false.
bool PackageCache::clear_all() {
    std::error_code ec;
    bool empty = true;
    for (const auto& home : fs::directory_iterator(folder_, ec)) {
        std::error_code inner;
        for (const auto& dir : fs::directory_iterator(home.path(), inner)) {
            bool in_use = false;
            for (const auto& w : loaded_)
                if (auto p = w.lock(); p && p->folder().parent_path() == dir.path()) in_use = true;
            if (in_use || is_part(dir.path())) {  // a running request's folder goes with the request
                empty = false;
                continue;
            }
            fs::remove_all(dir.path(), inner);
        }
        fs::remove(home.path(), inner);  // only when nothing is left in it
    }
    return empty;
}

std::optional<CachedPackage> PackageCache::find(const std::string& address) const {
    std::optional<CachedPackage> found;
    std::error_code ec;
    for (const auto& dir : fs::directory_iterator(address_folder(address), ec)) {
        if (is_part(dir.path())) continue;
        auto entry = read_entry(dir.path());
        // The highest version wins. load then wants exactly the version asked for: with 3 cached,
        // a request for 2 fetches again, and finish afterwards removes 3 unless a package loaded
        // from it is alive.
        if (entry && entry->address == address && (!found || entry->version > found->version)) found = entry;
    }
    return found;
}

// Makes the Package for an entry and remembers it weakly, so it lives only as long as callers hold
// it. Expired references are dropped on each call, which keeps the list from growing with every
// load.
std::shared_ptr<Package> PackageCache::hold(const CachedPackage& entry) {
    std::erase_if(loaded_, [](const std::weak_ptr<Package>& w) { return w.expired(); });
    auto package = std::make_shared<Package>();
    package->address_ = entry.address;
    package->version_ = entry.version;
    package->checksum_ = entry.checksum;
    package->folder_ = entry.folder / files_folder;
    package->scene_paths_ = entry.scene_paths;
    loaded_.push_back(package);
    return package;
}

std::shared_ptr<PackageRequest> PackageCache::load(const std::string& address, int version,
                                                   std::uint32_t checksum) {
    // The constructor is private, open to this class as a friend but not to make_shared, hence the
    // plain new.
    std::shared_ptr<PackageRequest> r(new PackageRequest());
    r->cache_ = this;
    r->cache_alive_ = alive_;
    r->address_ = address;
    r->version_ = version;
    r->expected_crc_ = checksum;
    // The request keeps its own copy, so a later set_bytes_per_poll affects only new requests.
    r->bytes_per_poll_ = bytes_per_poll_;

    if (auto entry = find(address);
        entry && entry->version == version && (checksum == 0 || entry->checksum == checksum)) {
        r->package_ = hold(*entry);
        r->from_cache_ = true;
        r->done_ = true;
        return r;
    }

    std::error_code ec;
    const fs::path home = address_folder(address);
    // The folder lies beside the final entry, so finish can move it with a plain rename. Process
    // id and counter keep simultaneous requests for one version apart, as in "3.part-4121-1" and
    // "3.part-4121-2".
    r->part_ = home / (std::to_string(version) + ".part-" + std::to_string(::getpid()) + "-" +
                       std::to_string(next_part_++));
    fs::create_directories(r->part_, ec);
    if (ec) {
        r->fail("cannot create " + r->part_.string() + ": " + ec.message());
        return r;
    }
    r->archive_ = r->part_ / "package.zip";
    r->crc_ = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));

    // Tested before local_file, which returns an empty path for these addresses.
    if (is_download(address)) {
        r->phase_ = PackageRequest::Phase::download;
        r->download_ = std::make_shared<PackageRequest::Download>();
        r->worker_ =
            std::thread([d = r->download_, url = address, file = r->archive_, stall = stall_seconds_] {
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                uLong crc = crc32(0L, Z_NULL, 0);
                WebRequest request;
                request.url = url;
                request.timeout_ms = 0;         // a big package on a slow line may take long; cancel ends it
                request.stall_seconds = stall;  // but a line that has stopped moving ends it too
                request.buffer_bytes = 256 * 1024;
                d->response = web_request_to(
                    request,
                    [&](const char* data, std::size_t size) {
                        out.write(data, static_cast<std::streamsize>(size));
                        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size));
                        d->received += size;
                        if (!out) d->write_error = "cannot write " + file.string();
                        // Returning false ends the transfer, either because the disk write failed
                        // or because the request is being destroyed.
                        return static_cast<bool>(out) && !d->cancel;
                    },
                    [&](std::size_t, std::size_t total) {
                        d->total = total;
                        return !d->cancel.load();
                    });
                out.close();
                d->crc = static_cast<std::uint32_t>(crc);
                // Set last, after the file is closed and the CRC stored: this is what lets
                // poll_download read the other fields without a lock.
                d->done = true;
            });
        return r;
    }

    const fs::path source = local_file(address);
    if (source.empty()) {
        r->fail("unsupported address (local paths, file://, http:// and https:// are)");
        return r;
    }
    r->source_.open(source, std::ios::binary);
    r->total_ = fs::file_size(source, ec);
    // ec here is file_size's result, tested before is_regular_file reuses it. The last test
    // matters because a folder can sometimes be opened as a stream.
    if (!r->source_ || ec || !fs::is_regular_file(source, ec)) {
        r->fail("cannot read " + source.string());
        return r;
    }
    r->sink_.open(r->archive_, std::ios::binary | std::ios::trunc);
    if (!r->sink_) {
        r->fail("cannot write " + r->archive_.string());
        return r;
    }
    // No bytes have moved yet; the copy starts with the caller's first poll.
    r->phase_ = PackageRequest::Phase::copy;
    return r;
}

}  // namespace platform
