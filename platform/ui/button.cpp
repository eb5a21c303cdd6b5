/*
 * Turns a click into an on_click call, dropped while not interactable.
 */
#include "platform/ui/button.h"

namespace platform {

void Button::click() {
    if (is_interactable()) on_click.invoke();
}

}  // namespace platform
