#pragma once
// The versioned package cache: a folder (by default "packages" in the user's data folder) holding,
// per package address, the package last loaded from there, extracted:
//   <folder>/<hash of the address>/<version>/entry.json   address, version, CRC-32, scene paths
//   <folder>/<hash of the address>/<version>/files/...    the package's files
// A request loads a package from the cache when it holds that address at that version (and, when a
// CRC is given, with that CRC), and otherwise fetches it: a copy from a local path (a plain path or
// a file:// address), or a download from an http(s) address through libcurl. The fetched bytes go
// to a temporary folder beside the entry ("<version>.part-..."), are checked (CRC-32 when the
// request gives one other than 0, then the archive and each entry's own CRC while extracting) and
// only then renamed into place, replacing the address's other versions; a failed request leaves
// the cache as it was.
//
// Packages are extracted rather than read inside the archive: every reader of content files
// (texts, pictures, audio clips) then finds a package's files through Resources the same way it
// finds a content folder's.
//
// Requests advance in poll(): a local copy moves at most `bytes_per_poll` bytes each poll (so a copy
// reports progress frame by frame on any clock), a download runs on a worker thread, and extraction
// again takes `bytes_per_poll` a poll. Main thread only, apart from that worker.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class PackageCache;

// A package loaded from the cache. Its entry stays in the cache while it lives (clear_all keeps it).
class Package {
public:
    const std::string& address() const { return address_; }
    int version() const { return version_; }
    std::uint32_t checksum() const { return checksum_; }
    // The extracted files, laid out as a content folder.
    const std::filesystem::path& folder() const { return folder_; }
    const std::vector<std::string>& scene_paths() const { return scene_paths_; }
    std::vector<std::string> scene_names() const;  // each path's last part

private:
    friend class PackageCache;
    friend class PackageRequest;
    std::string address_;
    int version_ = 0;
    std::uint32_t checksum_ = 0;
    std::filesystem::path folder_;
    std::vector<std::string> scene_paths_;
};

// What the cache holds for an address.
struct CachedPackage {
    std::string address;
    int version = 0;
    std::uint32_t checksum = 0;
    std::filesystem::path folder;  // the entry's folder
    std::vector<std::string> scene_paths;
};

class PackageRequest {
public:
    PackageRequest(const PackageRequest&) = delete;
    PackageRequest& operator=(const PackageRequest&) = delete;
    ~PackageRequest();  // a request dropped while running stops and leaves nothing behind

    // Moves the request on; nothing once it is done.
    void poll();
    bool is_done() const { return done_; }
    // How far the fetch has come, 0 to 1 (0 while a download's size is unknown); 1 when done.
    float progress() const;
    bool from_cache() const { return from_cache_; }  // no fetch was needed
    // Empty on success; otherwise a reason naming the address.
    const std::string& error() const { return error_; }
    // The package once the request succeeded, else null.
    std::shared_ptr<Package> package() const { return package_; }

private:
    friend class PackageCache;
    struct Download;
    PackageRequest() = default;
    void fail(std::string why);
    void poll_copy();
    void poll_download();
    void open_archive();
    void poll_extract();
    void finish();

    enum class Phase { copy, download, extract, done };
    PackageCache* cache_ = nullptr;
    std::weak_ptr<bool> cache_alive_;
    std::string address_;
    int version_ = 0;
    std::uint32_t expected_crc_ = 0;
    std::size_t bytes_per_poll_ = 0;
    Phase phase_ = Phase::done;
    bool done_ = false;
    bool from_cache_ = false;
    std::string error_;
    std::shared_ptr<Package> package_;

    std::filesystem::path part_;  // the temporary entry folder
    std::filesystem::path archive_;
    std::uint32_t crc_ = 0;
    std::uintmax_t fetched_ = 0, total_ = 0;
    std::ifstream source_;
    std::ofstream sink_;
    std::shared_ptr<Download> download_;
    std::thread worker_;
    void* zip_ = nullptr;  // zip_t*
    std::int64_t next_entry_ = 0, entries_ = 0;
    std::vector<std::string> scene_paths_;
};

class PackageCache {
public:
    // The cache in `folder` (created when needed). Temporary folders left by an earlier run that
    // ended while fetching are removed.
    explicit PackageCache(std::filesystem::path folder);
    PackageCache(const PackageCache&) = delete;
    ~PackageCache();

    const std::filesystem::path& folder() const { return folder_; }

    // Removes every entry but those of packages still loaded; true when the cache is empty after.
    bool clear_all();
    // The entry for this address, if the cache holds one.
    std::optional<CachedPackage> find(const std::string& address) const;
    // Loads the package at `address` from the cache or fetches it (see the top). `checksum` 0
    // checks no CRC.
    std::shared_ptr<PackageRequest> load(const std::string& address, int version, std::uint32_t checksum);

    // Bytes a local copy, and extraction, move per poll (at least 1); 8 MiB by default.
    void set_bytes_per_poll(std::size_t bytes) { bytes_per_poll_ = bytes ? bytes : 1; }
    // A download has no overall time limit, but one that moves under 1 KiB a second for this many
    // seconds (a server that stopped answering) fails; 30 by default.
    void set_stall_seconds(long seconds) { stall_seconds_ = seconds > 0 ? seconds : 1; }

private:
    friend class PackageRequest;
    std::filesystem::path address_folder(const std::string& address) const;
    std::shared_ptr<Package> hold(const CachedPackage& entry);

    std::filesystem::path folder_;
    std::size_t bytes_per_poll_ = 8u << 20;
    long stall_seconds_ = 30;
    std::uint64_t next_part_ = 1;
    std::vector<std::weak_ptr<Package>> loaded_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // requests may outlive the cache
};

}  // namespace platform
