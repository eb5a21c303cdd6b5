#include "platform/base/plugin.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A plug-in that is not there, or lacks what is asked of it, gives a reason instead of a crash; one
// that is there gives its entry (the base library's tests are built after the video plug-in).
TEST(Plugin, LoadsOnDemandAndSaysWhyNot) {
    std::string error;
    EXPECT_EQ(plugin_symbol("mr_no_such_plugin", "anything", &error), nullptr);
    EXPECT_NE(error.find("libmr_no_such_plugin.so"), std::string::npos) << error;

    error.clear();
    EXPECT_NE(plugin_symbol("mr_video_ffmpeg", "mr_open_video_file", &error), nullptr) << error;
    EXPECT_EQ(plugin_symbol("mr_video_ffmpeg", "mr_no_such_entry", &error), nullptr);
    EXPECT_NE(error.find("mr_no_such_entry"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform
