#pragma once
// The analytics plug-in's logger, shared by the facade and the native bridges so neither has to
// reach into the other for it.
#include "sdk/foundation/vox_logger.h"

namespace Statlane {

// The process-wide logger with the prefix "Statlane: ". It holds only its prefix, so it needs no
// reset between tests.
inline const VoxLogger& Logger() {
    static const VoxLogger logger("Statlane: ");
    return logger;
}

}  // namespace Statlane
