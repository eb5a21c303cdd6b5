#pragma once
// A hidden window without vsync on the tests' private X display (virtual_display.h), for the tests
// and benchmarks that draw off screen and read back what they drew.
#include "platform/window/window.h"
#include "virtual_display.h"

namespace test_support {

inline platform::Window::OpenResult open_hidden_window(int width, int height) {
    VirtualDisplay::ensure();
    platform::WindowOptions options;
    options.width = width;
    options.height = height;
    options.hidden = true;
    options.vsync = false;
    return platform::Window::open(options);
}

}  // namespace test_support
