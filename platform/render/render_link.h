#pragma once
// A render component's place in its engine's RenderSystem. Runtime state only: copying a component
// (a template copy) gives an unlinked copy, which links itself when it is enabled.
#include <cstdint>

namespace platform {

class RenderSystem;

struct RenderLink {
    RenderSystem* system = nullptr;  // set while registered
    std::uint32_t index = 0;         // the component's place in the system's lists

    RenderLink() = default;
    RenderLink(const RenderLink&) {}
    RenderLink& operator=(const RenderLink&) { return *this; }
    explicit operator bool() const { return system != nullptr; }
};

}  // namespace platform
