#pragma once
// How the window's start loads what its first frame does not need. The setting "startup" (MR_STARTUP)
// = "eager" keeps the earlier way, for comparing start-up time and memory: every language's glyphs
// in the font atlas before the first frame, every picture of the scene decoded and on the card in
// the frame it opens, mipmaps made by the driver. Otherwise those wait for their first use or for
// the frames after the first one.
#include "platform/base/settings.h"

namespace platform {

inline bool eager_startup() { return settings::get_or("startup", "") == "eager"; }

}  // namespace platform
