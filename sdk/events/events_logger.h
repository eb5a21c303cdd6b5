#pragma once
// The VoxEvents plug-in's logger, shared by the core, the facades and the native bridges so none
// has to reach into another for it.
#include <string_view>

#include "sdk/foundation/vox_logger.h"

namespace VoxEvents {

// The process-wide logger with the prefix "VoxEvents: ". It holds only its prefix, so it needs no
// reset between tests.
inline const VoxLogger& Logger() {
    static const VoxLogger logger("VoxEvents: ");
    return logger;
}

// Booleans in the plug-in's log lines: "True" and "False".
inline std::string_view BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace VoxEvents
