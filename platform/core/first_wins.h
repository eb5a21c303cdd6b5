#pragma once
// Process-wide components where the first one to wake wins: it becomes the instance, later copies
// remove their own object. The instance slot empties by itself when the instance is destroyed, so
// no one reads a dangling instance.
//
//   class AlertPanel : public ComponentOf<AlertPanel>, public FirstWins<AlertPanel> {
//       void awake() override { if (!claim_instance_or_destroy(*this)) return; ... }
//   };
#include "platform/core/engine.h"
#include "platform/core/tracked.h"

namespace platform {

template <class T>
class FirstWins {
public:
    static T* instance() { return slot().get(); }

protected:
    // True when `self` is (now) the instance.
    static bool claim_instance(T& self) {
        if (auto* current = slot().get()) return current == &self;
        slot() = Ref<T>(self);
        return true;
    }
    // Claims the slot, or destroys the latecomer's object (at the end of the frame) and returns false.
    static bool claim_instance_or_destroy(T& self) {
        if (claim_instance(self)) return true;
        self.engine().destroy(self.game_object());
        return false;
    }

private:
    static Ref<T>& slot() {
        static Ref<T> r;
        return r;
    }
};

}  // namespace platform
