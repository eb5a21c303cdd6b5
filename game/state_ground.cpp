/*
 * Records where a tile stood when its piece started; parentless pieces keep `_posPlatform`.
 */
#include "game/state_ground.h"

#include "platform/core/transform.h"

void state_ground::start() {
    if (auto* tile = transform().parent()) _posPlatform = tile->local_position();
    _isDoneMove = false;
}
