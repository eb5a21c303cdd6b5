#pragma once
// The remote configuration client writes its lines to the engine log as they are, without a prefix.
#include "sdk/foundation/vox_logger.h"

inline const VoxLogger& GCCLogger() {
    static const VoxLogger logger;
    return logger;
}
