// Must not compile: a closure with a destructor written inside a co_await (see wait_until).
#include <memory>

#include "platform/core/routine.h"

platform::Routine waits_on_a_shared_flag(std::shared_ptr<bool> flag) {
    co_await platform::wait_until([flag] { return *flag; });
}
