#include "platform/base/build_info.h"

#ifndef MR_DEVELOPMENT_BUILD
#define MR_DEVELOPMENT_BUILD 1
#endif

namespace platform {
namespace {
bool development = MR_DEVELOPMENT_BUILD != 0;
}  // namespace

bool is_development_build() { return development; }
void set_development_build(bool on) { development = on; }

}  // namespace platform
