// The content package reader (platform/packages: the zip archive, its manifest and the
// extraction into the versioned cache) on any bytes, as a package file reaches the cache: the
// package cached, or refused with a reason; either way nothing is written outside the cache, and a
// refused package leaves nothing in it.
#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_input.h"
#include "platform/packages/package_cache.h"

namespace fs = std::filesystem;

namespace {

const fs::path& work() {
    static const fs::path dir = [] {
        fs::create_directories(fuzz::scratch_dir("package") / "in");
        return fuzz::scratch_dir("package");
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    static platform::PackageCache cache(work() / "cache");
    const fs::path file = work() / "in" / "package";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    cache.set_bytes_per_poll(1u << 14);
    auto request = cache.load(file.string(), 1, 0);
    for (int polls = 0; !request->is_done(); ++polls) {
        if (polls > 100000) fuzz::broken("a package request that never ends");
        request->poll();
    }
    if (request->error().empty() == !request->package()) fuzz::broken("a request neither loaded nor refused");
    if (const auto package = request->package()) {
        const fs::path inside = fs::weakly_canonical(cache.folder());
        for (const auto& entry : fs::recursive_directory_iterator(package->folder())) {
            const fs::path where = fs::weakly_canonical(entry.path());
            if (where.string().rfind(inside.string() + "/", 0) != 0) fuzz::broken("a file extracted outside the cache");
        }
    }
    std::size_t top = 0;
    for (const auto& entry : fs::directory_iterator(work())) {
        (void)entry;
        ++top;
    }
    if (top != 2) fuzz::broken("something written beside the cache");
    // each run starts on an empty cache, so a refused package must leave it empty
    if (!request->package() && fs::exists(cache.folder()))
        for (const auto& entry : fs::recursive_directory_iterator(cache.folder()))
            if (!entry.is_directory()) fuzz::broken("a refused package left files in the cache");
    request.reset();
    if (!cache.clear_all()) fuzz::broken("the cache cannot be emptied");
    return 0;
}
