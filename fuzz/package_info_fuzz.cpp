// The description "info.json" beside a content package (boot/custom_resources_manager_asset_bundles)
// on any text: size, version and checksum taken or kept, the size normalized to a unit, and the
// size line written.
#include "boot/custom_resources_manager_asset_bundles.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    CustomResourcesManagerAssetBundles loader;
    loader.TakeInfo(std::string(reinterpret_cast<const char*>(data), size));
    using Unit = CustomResourcesManagerAssetBundles::SizeUnit;
    if (loader.sizeUnit != Unit::GB && loader.size / 1024 >= 1) fuzz::broken("a size left above 1024 of its unit");
    (void)loader.SpeedText(0.5f);
    (void)loader.TimeText(0.5f);
    return 0;
}
