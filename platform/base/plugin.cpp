/*
 * Finds a plug-in library by its base name, loads it and looks up symbols in it. The first request
 * for a name runs the folder search and stores the outcome, handle or error, in a map; later
 * requests use what is stored. One mutex covers the map, the loading and the symbol lookup.
 */
#include "platform/base/plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#ifndef MR_PLUGIN_DIR
#define MR_PLUGIN_DIR ""
#endif

namespace platform {
namespace {

std::filesystem::path program_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

struct Loaded {
    void* handle = nullptr;
    std::string error;
};

Loaded load(const std::string& name) {
    const std::string file = "lib" + name + ".so";
    std::vector<std::filesystem::path> places;
    if (*MR_PLUGIN_DIR) places.emplace_back(MR_PLUGIN_DIR);
    if (const auto folder = program_folder(); !folder.empty()) {
        // For a program at /opt/x/bin/app this adds /opt/x/plugins, and the next line /opt/x/bin.
        places.push_back(folder.parent_path() / "plugins");
        places.push_back(folder);
    }
    Loaded loaded;
    for (const auto& place : places) {
        std::error_code ec;
        const auto path = place / file;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        // kept for the program's life: what it made may be in use anywhere
        if ((loaded.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))) return loaded;
        // The first folder that holds the file decides: if it will not load from there, later
        // folders are not tried.
        const char* why = ::dlerror();
        loaded.error = "cannot load " + path.string() + ": " + (why ? why : "unknown error");
        return loaded;
    }
    loaded.error = "no " + file + " in the plug-in folders";
    return loaded;
}

}  // namespace

void* plugin_symbol(const std::string& name, const char* symbol, std::string* error) {
    static std::mutex mutex;
    static std::map<std::string, Loaded, std::less<>> libraries;
    std::lock_guard lock(mutex);
    auto it = libraries.find(name);
    // A failed load is stored too, so a library that appears later is not picked up in this run.
    if (it == libraries.end()) it = libraries.emplace(name, load(name)).first;
    if (!it->second.handle) {
        if (error) *error = it->second.error;
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(it->second.handle, symbol);
    if (!address && error) *error = "no " + std::string(symbol) + " in lib" + name + ".so";
    return address;
}

bool plugins_eager_from_environment() {
    const char* libraries = std::getenv("MR_LIBRARIES");
    return libraries && std::string_view(libraries) == "eager";
}

}  // namespace platform
