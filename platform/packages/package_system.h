#pragma once
// The package cache as a part of the engine: `engine.system<PackageSystem>()`. Its requests are
// polled once a frame, and a package that loads stays loaded for the rest of the run with its
// files mounted in the engine's resources (searched before every content folder), so the scenes
// opened after it find the package's levels, texts and pictures first.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/packages/package_cache.h"

namespace platform {

class PackageSystem : public EngineSystem {
public:
    explicit PackageSystem(Engine& engine);
    ~PackageSystem() override;

    // The cache, opened on first use in "packages" of the user's data folder (or the folder given
    // to set_cache_folder before that).
    PackageCache& cache();
    void set_cache_folder(std::filesystem::path folder);

    // Like PackageCache::load, polled by the engine every frame; on success the package is kept and
    // mounted. A package of the same address already loaded is unloaded first.
    std::shared_ptr<PackageRequest> load(const std::string& address, int version, std::uint32_t checksum);
    const std::vector<std::shared_ptr<Package>>& loaded() const { return loaded_; }
    void unload_all();

    void frame(float dt, float unscaled_dt) override;

private:
    void keep(const std::shared_ptr<Package>& package);
    Engine& engine_;
    std::filesystem::path folder_;
    std::unique_ptr<PackageCache> cache_;
    std::vector<std::weak_ptr<PackageRequest>> running_;
    std::vector<std::shared_ptr<Package>> loaded_;
};

}  // namespace platform
