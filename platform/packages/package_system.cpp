/*
 * Loads packages through a cache opened on first use and keeps their folders mounted in the
 * engine's resources. A request already done in load has its package kept at once; otherwise frame
 * polls it until it is done. Both paths end in keep, so loaded_ lists what is mounted, and
 * unload_all, also run on destruction, works from that list.
 */
#include "platform/packages/package_system.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/base/paths.h"

namespace platform {

PackageSystem::PackageSystem(Engine& engine) : engine_(engine) {}

PackageSystem::~PackageSystem() { unload_all(); }

PackageCache& PackageSystem::cache() {
    if (!cache_)
        cache_ = std::make_unique<PackageCache>(folder_.empty() ? user_data_dir() / "packages" : folder_);
    return *cache_;
}

void PackageSystem::set_cache_folder(std::filesystem::path folder) {
    // Packages in loaded_ stay mounted; the next cache() call opens one at the new folder, or at
    // the default when it is empty.
    folder_ = std::move(folder);
    cache_.reset();
}

std::shared_ptr<PackageRequest> PackageSystem::load(const std::string& address, int version,
                                                    std::uint32_t checksum) {
    // the loaded one gives its place (and its hold on the cache entry) to the new request
    for (auto it = loaded_.begin(); it != loaded_.end();) {
        if ((*it)->address() != address) {
            ++it;
            continue;
        }
        engine_.resources().unmount_package((*it)->folder());
        it = loaded_.erase(it);
    }
    auto request = cache().load(address, version, checksum);
    if (request->is_done()) {
        if (auto package = request->package()) keep(package);
    } else {
        // Held weakly, so this list does not keep the request alive.
        running_.push_back(request);
    }
    return request;
}

void PackageSystem::keep(const std::shared_ptr<Package>& package) {
    try {
        // Mounting comes first: if it throws, loaded_ never gets the package, and unload_all will
        // not unmount it.
        engine_.resources().mount_package(package->folder());
        loaded_.push_back(package);
    } catch (const ResourceError& e) {
        Log::instance().error(std::string("package ") + package->address() +
                              " cannot be mounted: " + e.what());
    }
}

void PackageSystem::unload_all() {
    for (const auto& package : loaded_) engine_.resources().unmount_package(package->folder());
    loaded_.clear();
}

void PackageSystem::frame(float, float) {
    // requests whose owner dropped them are gone: they cleaned up after themselves
    std::erase_if(running_, [this](const std::weak_ptr<PackageRequest>& w) {
        auto request = w.lock();
        if (!request) return true;
        request->poll();
        if (!request->is_done()) return false;
        if (auto package = request->package()) keep(package);
        return true;
    });
}

}  // namespace platform
